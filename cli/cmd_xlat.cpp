// txfile table: prints the translation table between two character sets.
// txfile xlat: translates standard input to standard output, like iconv.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli_util.h"
#include "commands.h"
#include "detect_xlat.h"
#include "txfile.h"
#include "txfile_ext.h"
#include "xlat_options.h"

namespace {

const char kTableHelp[] =
    "usage: txfile table [options] SRC DST\n"
    "\n"
    "Prints the table that translates bytes of character set SRC into set DST: entry i\n"
    "is the byte of DST that stands for byte i of SRC. SRC and DST are numbers or names\n"
    "(see txfile charsets).\n"
    "  --default=HEX      the byte for characters DST lacks (default 20)\n"
    "  --build-flags=HEX  1 = fallbacks, 2 = keep unmatched controls (default 3)\n"
    "  --binary           write the 256 bytes themselves instead of a grid\n"
    "\n"
    "Example: txfile table CP1252 CP437\n";

const char kXlatHelp[] =
    "usage: txfile xlat --from=SET --to=SET [options] < IN > OUT\n"
    "\n"
    "Translates standard input to standard output between two character sets with the\n"
    "library's tables and fallbacks, as a translating file would. Dead keys and shift\n"
    "sequences act within their line (a line over 6000 bytes is taken in pieces).\n"
    "\n"
    "Options:\n" XLAT_OPTIONS_HELP
    "\n"
    "Example: txfile xlat --from=CP1252 --to=CP437 < letter.txt > letter.437\n";

bool SetArgument(const std::string &text, txfile_charset *out) {
    if (cli::FindCharSet(text, out)) return true;
    cli::UsageError("table", "unknown character set '%s' (see txfile charsets)", text.c_str());
    return false;
}

int RunTable(int argc, char **argv) {
    std::string defaultText = "20", buildText = "3";
    bool binary = false;
    std::vector<std::string> sets;
    cli::Options options("table", kTableHelp);
    options.value("default", &defaultText).value("build-flags", &buildText).flag("binary", &binary);
    if (int status = options.parse(argc, argv, &sets, 2, 2); status >= 0) return status;
    long long defaultByte = 0, buildFlags = 0;
    if (!cli::ParseNumber("0x" + defaultText, 0, 0xFF, &defaultByte))
        return cli::UsageError("table", "--default wants a hexadecimal byte, not '%s'",
                               defaultText.c_str());
    if (!cli::ParseNumber("0x" + buildText, 0, 0xFFFF, &buildFlags))
        return cli::UsageError("table", "--build-flags wants a hexadecimal word, not '%s'",
                               buildText.c_str());
    txfile_charset srcSet, dstSet;
    if (!SetArgument(sets[0], &srcSet) || !SetArgument(sets[1], &dstSet)) return EXIT_USAGE;
    const txfile_charset *src = &srcSet, *dst = &dstSet;

    uint8_t table[256];
    TXFILEERRORCLEAR();
    if (!TXFILESETUPXLAT(src->id, dst->id, table, 256, static_cast<uint16_t>(defaultByte),
                         static_cast<uint16_t>(buildFlags))) {
        std::fprintf(stderr, "txfile: table: no table from %s to %s (a set without one)\n",
                     src->name, dst->name);
        return EXIT_LIBRARY;
    }
    if (binary) {
        std::fwrite(table, 1, sizeof table, stdout);
        return std::fflush(stdout) == 0 ? EXIT_OK : EXIT_LIBRARY;
    }
    std::printf("# %s (%u) to %s (%u)\n   ", src->name, src->id, dst->name, dst->id);
    for (int c = 0; c < 16; ++c) std::printf(" _%X", c);
    std::printf("\n");
    for (int r = 0; r < 16; ++r) {
        std::printf("%X_:", r);
        for (int c = 0; c < 16; ++c) std::printf(" %02X", table[r * 16 + c]);
        std::printf("\n");
    }
    return EXIT_OK;
}

// The buffer translation keeps no state between calls, so input goes in pieces that end
// at a line end (or at the piece limit), with each 0 byte alone: a piece through the
// reader is measured by its NUL, and a 0 byte alone always gives one byte.
constexpr size_t kPiece = 6000;   // input bytes per call
constexpr int16_t kRoom = 32767;  // output room per call

// Whether TXFILETRANSLATEBUFFEREXT maps byte for byte (its plain table path).
bool OneToOne(const XlatOptions &o) {
    for (uint16_t id : {o.source, o.target})
        if (id == 51 || id == 59 || id == 61 || id == 62) return false;
    return o.variant == 0 || (o.flags == 0 && o.source == o.target);
}

int RunXlat(int argc, char **argv) {
    XlatOptionText text;
    std::vector<std::string> args;
    cli::Options options("xlat", kXlatHelp);
    AddXlatOptions(options, &text);
    if (int status = options.parse(argc, argv, &args, 0, 0); status >= 0) return status;
    if (text.from.empty() || text.to.empty())
        return cli::UsageError("xlat", "both --from and --to are needed");
    XlatOptions o;
    if (!ResolveXlatOptions(text, &o, "xlat")) return EXIT_USAGE;
    // Only a file's writer detects, converts through Unicode and checks strictly.
    const bool unicode = o.source == 47 || o.source == TXFILE_CHARSET_UTF8 || o.target == 47 ||
                         o.target == TXFILE_CHARSET_UTF8;
    if ((o.flags & XF_DETECT) || unicode || o.extOptions != 0) return XlatThroughFile(o);

    const bool oneToOne = OneToOne(o);
    std::vector<char> in(kPiece + 1), out(static_cast<size_t>(kRoom));
    size_t have = 0;
    bool eof = false;
    TXFILEERRORCLEAR();
    while (!eof || have > 0) {
        if (!eof && have < kPiece) {
            size_t got = std::fread(in.data() + have, 1, kPiece - have, stdin);
            have += got;
            if (got == 0) eof = true;
            if (std::ferror(stdin)) {
                std::perror("txfile: xlat: standard input");
                return EXIT_LIBRARY;
            }
            if (!eof && have < kPiece) continue;
        }
        if (have == 0) break;
        size_t n = have;
        if (!oneToOne) {
            // A 0 byte goes alone; a piece ends before the next 0 byte, else after its last
            // line end when more input follows.
            const void *nul = std::memchr(in.data(), 0, have);
            if (in[0] == 0) {
                n = 1;
            } else if (nul) {
                n = static_cast<size_t>(static_cast<const char *>(nul) - in.data());
            } else if (!eof) {
                for (size_t k = have; k > 0; --k)
                    if (in[k - 1] == '\n') {
                        n = k;
                        break;
                    }
            }
        }
        int16_t error = TXFILETRANSLATEBUFFEREXT(in.data(), static_cast<int16_t>(n), out.data(),
                                                 kRoom, o.source, o.target, o.flags, o.variant);
        if (error != 0) return cli::LibraryFailure();
        size_t produced = oneToOne ? n : (n == 1 && in[0] == 0 ? 1 : std::strlen(out.data()));
        if (!oneToOne && produced >= static_cast<size_t>(kRoom) - 1) {
            std::fprintf(stderr, "txfile: xlat: a line grew past %d bytes\n", kRoom - 1);
            return EXIT_LIBRARY;
        }
        if (std::fwrite(out.data(), 1, produced, stdout) != produced) {
            std::perror("txfile: xlat: standard output");
            return EXIT_LIBRARY;
        }
        std::memmove(in.data(), in.data() + n, have - n);
        have -= n;
    }
    return std::fflush(stdout) == 0 ? EXIT_OK : EXIT_LIBRARY;
}

}  // namespace

extern const Command kCommand_table = {"table", "print the translation table between two sets",
                                       RunTable, kTableHelp};
extern const Command kCommand_xlat = {"xlat", "translate standard input to standard output",
                                      RunXlat, kXlatHelp};

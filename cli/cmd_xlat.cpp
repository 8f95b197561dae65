// txfile table: prints the translation table between two character sets.
// txfile xlat: translates standard input to standard output, like iconv.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli_util.h"
#include "commands.h"
#include "detect_input.h"
#include "txfile.h"
#include "txfile_ext.h"
#include "xlat_file.h"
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
    "Into UTF-8 or UTF-16LE (an extension) the grid shows the character of each byte.\n"
    "\n"
    "Example: txfile table CP1252 CP437\n";

const char kXlatHelp[] =
    "usage: txfile xlat [--from=SET] [--to=SET] [options] < IN > OUT\n"
    "       txfile xlat --detect [--from=SET] --to=SET [options] < IN > OUT\n"
    "\n"
    "Translates standard input to standard output between two character sets with the\n"
    "library's tables and fallbacks, as a translating file would: double-byte characters,\n"
    "shift states and dead keys come through as send and receive give them.\n"
    "\n"
    "Options:\n" XLAT_OPTIONS_HELP
    "\n"
    "Example: txfile xlat --from=CP1252 --to=CP437 < letter.txt > letter.437\n";

// Reports an unknown set itself, so the caller only has to return EXIT_USAGE. The message always
// names the table command, so the function fits no other command as it stands.
bool SetArgument(const std::string &text, txfile_charset *out) {
    if (cli::FindCharSet(text, out)) return true;
    cli::UsageError("table", "unknown character set '%s' (see txfile charsets)", text.c_str());
    return false;
}

// Checks the options, looks up both sets, and then takes one of two ways: code points when a byte
// set goes into a Unicode set, otherwise a table of 256 bytes from TXFILESETUPXLAT.
int RunTable(int argc, char **argv) {
    std::string defaultText = "20", buildText = "3";
    bool binary = false;
    std::vector<std::string> sets;
    cli::Options options("table", kTableHelp);
    options.value("default", &defaultText).value("build-flags", &buildText).flag("binary", &binary);
    if (int status = options.parse(argc, argv, &sets, 2, 2); status >= 0) return status;
    long long defaultByte = 0, buildFlags = 0;
    // The prefix makes the text read as hexadecimal, so the default "20" gives 32, the space. The
    // ranges of this check and the next make the later casts to 16 bits lossless.
    if (!cli::ParseNumber("0x" + defaultText, 0, 0xFF, &defaultByte))
        return cli::UsageError("table", "--default wants a hexadecimal byte, not '%s'",
                               defaultText.c_str());
    if (!cli::ParseNumber("0x" + buildText, 0, 0xFFFF, &buildFlags))
        return cli::UsageError("table", "--build-flags wants a hexadecimal word, not '%s'",
                               buildText.c_str());
    txfile_charset srcSet, dstSet;
    // The or stops at the first unknown set, so a command line with two bad names reports only
    // SRC.
    if (!SetArgument(sets[0], &srcSet) || !SetArgument(sets[1], &dstSet)) return EXIT_USAGE;
    const txfile_charset *src = &srcSet, *dst = &dstSet;

    // Two Unicode sets do not enter this branch; they go on to the table call below, whose failure
    // is reported there. The default byte and the build flags play no part in this branch.
    if (dst->kind == TXFILE_CHARSET_UNICODE && src->kind != TXFILE_CHARSET_UNICODE) {
        // Into a Unicode set a byte becomes a character: the grid shows its code point.
        uint32_t u[256];
        // A code point can need more than one byte, so there is no 256-byte form to write and
        // --binary is refused before any output.
        if (binary)
            return cli::UsageError("table", "--binary writes a byte table; %s takes characters",
                                   dst->name);
        if (!txfile_unicode_of_bytes(src->id, u)) {
            std::fprintf(stderr, "txfile: table: %s has no bytes of its own to show\n", src->name);
            return EXIT_LIBRARY;
        }
        std::printf("# %s (%u) to %s (%u): the character of each byte\n   ", src->name, src->id,
                    dst->name, dst->id);
        for (int c = 0; c < 16; ++c) std::printf("     _%X", c);
        std::printf("\n");
        for (int r = 0; r < 16; ++r) {
            std::printf("%X_:", r);
            // The row is the high half of the byte and the column the low half: byte 41 hex is in
            // row 4, column 1, at index 4 * 16 + 1 = 65. Four digits are the minimum, so a larger
            // code point widens its cell.
            for (int c = 0; c < 16; ++c) std::printf(" U+%04X", u[r * 16 + c]);
            std::printf("\n");
        }
        return EXIT_OK;
    }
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

// A translation that maps byte for byte (the buffer translation's plain table path)
// goes through TXFILETRANSLATEBUFFEREXT in pieces; any other needs one state for the
// whole input and goes through a translating file.
constexpr size_t kPiece = 32767;  // bytes per call

// Both sets must be found and be single-byte or identity sets; an unknown number gives false,
// which sends the input through a file instead.
bool OneToOne(const XlatOptions &o) {
    for (uint16_t id : {o.source, o.target}) {
        txfile_charset set;
        if (!txfile_charset_find(id, &set) ||
            (set.kind != TXFILE_CHARSET_SINGLE_BYTE && set.kind != TXFILE_CHARSET_IDENTITY))
            return false;
    }
    // A nonzero variant passes only when there are no flags and both sets are equal; any other use
    // of a variant goes through a translating file.
    return o.variant == 0 || (o.flags == 0 && o.source == o.target);
}

// Input takes one of three ways: detection and then a translating file, a translating file
// directly, or the loop below for plain byte-for-byte tables. The loop may cut the input anywhere,
// because no byte depends on the one before it.
int RunXlat(int argc, char **argv) {
    XlatOptionText text;
    std::vector<std::string> args;
    cli::Options options("xlat", kXlatHelp);
    AddXlatOptions(options, &text);
    if (int status = options.parse(argc, argv, &args, 0, 0); status >= 0) return status;
    if (text.from.empty() && text.to.empty())
        return cli::UsageError("xlat", "--from or --to is needed");
    XlatOptions o;
    if (!ResolveXlatOptions(text, &o, "xlat")) return EXIT_USAGE;
    if (text.detect) {
        // The detector looks at as much as receive's does, then the translating file
        // takes the held bytes and the rest.
        cli::DetectedInput held;
        // The two helpers report differently: nonzero from DetectInput ends the command, while
        // UseDetection ends it with zero or more and goes on with a negative value. UseDetection
        // also gets a pointer to o, so the options must not be used for translating before it has
        // run.
        if (int s = cli::DetectInput("xlat", STDIN_FILENO, &held)) return s;
        if (int s = cli::UseDetection("xlat", held, (o.extOptions & TXFILE_XLAT_STRICT) != 0, &o);
            s >= 0)
            return s;
        // The held bytes have already been read from standard input and a pipe cannot give them
        // again, so they have to be handed over along with the options.
        return XlatThroughFile(o, held.held, held.ended);
    }
    // Only a file's writer detects (XF_DETECT), only a file keeps one state throughout,
    // and only a file converts through Unicode and checks strictly.
    if ((o.flags & XF_DETECT) || !OneToOne(o) || o.extOptions != 0) return XlatThroughFile(o);

    std::vector<char> in(kPiece + 1), out(kPiece + 1);
    TXFILEERRORCLEAR();
    // fread returns 0 both at the end of the input and on an error, so the loop ends the same way
    // for both and ferror tells them apart afterwards.
    while (size_t n = std::fread(in.data(), 1, kPiece, stdin)) {
        if (TXFILETRANSLATEBUFFEREXT(in.data(), static_cast<int16_t>(n), out.data(),
                                     static_cast<int16_t>(n + 1), o.source, o.target, o.flags,
                                     o.variant) != 0)
            return cli::LibraryFailure();
        // Each input byte gives one output byte, so exactly n bytes are written. Pieces written
        // before a later failure stay in the output.
        if (std::fwrite(out.data(), 1, n, stdout) != n) {
            std::perror("txfile: xlat: standard output");
            return EXIT_LIBRARY;
        }
    }
    if (std::ferror(stdin)) {
        std::perror("txfile: xlat: standard input");
        return EXIT_LIBRARY;
    }
    // Output is buffered, so a full disk may show only at the flush; the exit status waits for it.
    return std::fflush(stdout) == 0 ? EXIT_OK : EXIT_LIBRARY;
}

}  // namespace

extern const Command kCommand_table = {"table", "print the translation table between two sets",
                                       RunTable, kTableHelp};
extern const Command kCommand_xlat = {"xlat", "translate standard input to standard output",
                                      RunXlat, kXlatHelp};

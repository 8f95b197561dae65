// The character-set options shared by send, receive and xlat.
#include "xlat_options.h"

#include <strings.h>

#include <cstdio>
#include <string>

#include "cli_util.h"
#include "txfile.h"
#include "txfile_ext.h"

namespace {

// Friendly names of the national variants, after the characters each row of the
// national sets shows; any number 0..17 may be given as such too.
struct NationalName {
    const char *name;
    uint16_t variant;
};
// Two names may share a number, as british and uk do. The lookup doesn't stop at a match, so if a
// name were entered twice the later row would win.
constexpr NationalName kNationalNames[] = {
    {"none", 0},
    {"norwegian", 1},
    {"dutch", 2},
    {"french-canadian", 3},
    {"finnish", 4},
    {"french", 5},
    {"belgian", 6},
    {"canadian", 7},
    {"swiss", 8},
    {"german", 9},
    {"swiss-german", 10},
    {"italian", 11},
    {"latin-american", 12},
    {"danish", 13},
    {"portuguese", 14},
    {"spanish", 15},
    {"swedish", 16},
    {"british", 17},
    {"uk", 17},
};

bool IsNationalBase(uint16_t id) { return id == 15 || id == 5 || id == 6; }

// On failure *out stays as it was and the usage error is already reported. `option` serves only as
// the label in that message.
bool ParseSet(const std::string &text, uint16_t *out, const char *option, const char *command) {
    txfile_charset found;
    const txfile_charset *s = cli::FindCharSet(text, &found) ? &found : nullptr;
    if (!s) {
        cli::UsageError(command, "%s: unknown character set '%s' (see txfile charsets)", option,
                        text.c_str());
        return false;
    }
    *out = s->id;
    return true;
}

}  // namespace

// Values are taken as plain text here; names, ranges and combinations are checked later, in
// ResolveXlatOptions.
void AddXlatOptions(cli::Options &options, XlatOptionText *text) {
    options.value("from", &text->from)
        .value("to", &text->to)
        .value("xlat-flags", &text->flags)
        .value("national", &text->national)
        .flag("detect", &text->detect)
        .value("kana", &text->kana)
        .flag("strict", &text->strict)
        .flag("bom", &text->bom)
        .flag("verbose", &text->verbose);
}

// The result is built in a local and copied to *out only on the successful returns, so a refused
// option leaves the caller's XlatOptions untouched.
bool ResolveXlatOptions(const XlatOptionText &text, XlatOptions *out, const char *command) {
    XlatOptions o;
    if (!text.from.empty() && !ParseSet(text.from, &o.source, "--from", command)) return false;
    if (!text.to.empty() && !ParseSet(text.to, &o.target, "--to", command)) return false;
    bool flagsGiven = !text.flags.empty();
    if (flagsGiven) {
        std::string hex = text.flags;
        // The prefix makes the number parse as hexadecimal whether or not the user typed it: 10
        // becomes 0x10, which is 16 and not ten.
        if (hex.rfind("0x", 0) != 0 && hex.rfind("0X", 0) != 0) hex = "0x" + hex;
        long long f = 0;
        if (!cli::ParseNumber(hex, 0, 0xFFFF, &f)) {
            cli::UsageError(command, "--xlat-flags wants a hexadecimal word, not '%s'",
                            text.flags.c_str());
            return false;
        }
        o.flags = static_cast<uint16_t>(f);
    }
    bool nationalGiven = !text.national.empty();
    if (nationalGiven) {
        // Starts out of range, so a text that is neither a number nor a listed name is refused by
        // the check below.
        long long v = -1;
        if (!cli::ParseNumber(text.national, 0, 17, &v)) {
            for (const NationalName &n : kNationalNames)
                if (strcasecmp(text.national.c_str(), n.name) == 0) v = n.variant;
        }
        if (v < 0 || v > 17) {
            cli::UsageError(command, "--national wants 0..17 or a name (german, ...), not '%s'",
                            text.national.c_str());
            return false;
        }
        o.variant = static_cast<uint16_t>(v);
    }
    // Kept apart from o.flags, because the default assigned further down would overwrite it.
    uint16_t kana = 0;
    if (text.kana == "full") {
        kana = XF_KANA_FULL;
    } else if (text.kana == "half") {
        kana = XF_KANA_HALF;
    } else if (!text.kana.empty()) {
        cli::UsageError(command, "--kana wants full or half, not '%s'", text.kana.c_str());
        return false;
    }
    o.verbose = text.verbose;
    if (text.strict) o.extOptions |= TXFILE_XLAT_STRICT;
    if (text.bom) o.extOptions |= TXFILE_XLAT_BOM;
    // XlatBeforeClose returns early when extOptions is 0, so --verbose has to set a bit here for
    // its count to be printed.
    if (text.verbose) o.extOptions |= TXFILE_XLAT_COUNT;
    // With no set on either side nothing is translated, so options that depend on a translation
    // are refused. --verbose alone passes, which leaves extOptions nonzero while any() is false.
    if (!o.source && !o.target) {
        if (text.strict || text.bom) {
            cli::UsageError(command, "--strict and --bom need --from or --to");
            return false;
        }
        if (flagsGiven || nationalGiven || kana || text.detect) {
            cli::UsageError(command,
                            "--xlat-flags, --national, --kana and --detect need --from or --to");
            return false;
        }
        *out = o;
        return true;
    }
    // --detect in place of --from: when it finds nothing the bytes stay as they are.
    if (text.detect && !o.source) o.source = o.target;
    // One side given: the other is this machine's Windows set, as for names.
    if (!o.source || !o.target) {
        // Exactly one side is set here, and the empty one is filled: --to=X alone makes the ANSI
        // set the source. --detect with only --to doesn't get here, since its source was just
        // copied from the target.
        const std::string ansi = cli::AnsiCharsetName();
        uint16_t id = 0;
        if (!ParseSet(ansi, &id, o.source ? "--to (the ANSI set)" : "--from (the ANSI set)",
                      command))
            return false;
        (o.source ? o.target : o.source) = id;
    }
    // Typed flags replace the default whole, even a typed 0, and XF_ENABLE is not added to them.
    // --xlat-flags=20 --kana=full therefore gives 0x20 plus XF_KANA_FULL, with the table bit off.
    if (!flagsGiven) o.flags = XF_ENABLE;
    o.flags |= kana;
    // --detect is the command's own detector (detect_input.h), not the XF_DETECT rule.
    if (o.variant != 0 && !(o.flags & (XF_NATIONAL_IN | XF_NATIONAL_OUT))) {
        // Reached only when the typed flags name no national side. --national=german
        // --to=ISO-8859-1 gives variant 9 with XF_NATIONAL_OUT; if both sets qualify, only the
        // target gets the flag.
        if (IsNationalBase(o.target)) {
            o.flags |= XF_NATIONAL_OUT;
        } else if (IsNationalBase(o.source)) {
            o.flags |= XF_NATIONAL_IN;
        } else {
            cli::UsageError(command,
                            "--national needs ISO-8859-1, DEC-MCS or HP-ROMAN8 on one side");
            return false;
        }
    }
    *out = o;
    return true;
}

bool UnicodeSet(uint16_t id) {
    txfile_charset c;
    return txfile_charset_find(id, &c) && c.kind == TXFILE_CHARSET_UNICODE;
}

// An unknown id gives false. So does a double-byte set with a code page, such as Shift-JIS, which
// counts as a PC code.
bool HostDoubleByte(uint16_t id) {
    txfile_charset c;
    return txfile_charset_find(id, &c) && c.kind == TXFILE_CHARSET_DOUBLE_BYTE && c.code_page == 0;
}

// Without extension options the library isn't called at all and the answer is true.
bool ApplyXlatExtOptions(uint16_t handle, const XlatOptions &o) {
    return o.extOptions == 0 || txfile_set_xlat_options(handle, o.extOptions) == 0;
}

namespace {

// Falls back to the number, so a message can still name a set that the lookup doesn't find.
std::string SetName(uint16_t id) {
    txfile_charset c;
    if (txfile_charset_find(id, &c)) return c.name;
    return std::to_string(id);
}

}  // namespace

// Call it while the handle is still open, as the details come from the library's report on that
// handle. On false nothing has been printed, and the caller has to report the failure itself.
bool ReportStrictFailure(uint16_t handle, const XlatOptions &o, const char *command) {
    txfile_xlat_report r;
    if (!o.any() || !txfile_get_xlat_report(handle, &r) || r.failed == 0) return false;
    std::string bytes;
    // Room for a space, two digits and the terminator. Bytes 0x81 and 0x40 come out as "81 40",
    // with the space only before the second and later ones.
    char hex[4];
    for (unsigned k = 0; k < r.byteCount && k < 4; ++k) {
        std::snprintf(hex, sizeof hex, k ? " %02X" : "%02X", r.bytes[k]);
        bytes += hex;
    }
    if (r.failed == TXFILE_XLAT_MALFORMED) {
        std::fprintf(stderr,
                     "txfile: %s: illegal input sequence at position %u (bytes %s, not %s)\n",
                     command, r.offset, bytes.c_str(), SetName(o.source).c_str());
    } else if (r.character == 0xFFFFFFFEu && r.byteCount > 1) {
        // A host code's character that has no equivalent in the target.
        std::fprintf(stderr, "txfile: %s: cannot convert bytes %s at position %u from %s to %s\n",
                     command, bytes.c_str(), r.offset, SetName(o.source).c_str(),
                     SetName(o.target).c_str());
    } else if (r.character == 0xFFFFFFFEu) {
        // The same marker value with a single byte: the source set has no character for it, so the
        // target isn't mentioned.
        std::fprintf(stderr,
                     "txfile: %s: cannot convert byte %s at position %u: no character in %s\n",
                     command, bytes.c_str(), r.offset, SetName(o.source).c_str());
    } else {
        // Here the character is a real code point, padded to at least four digits: 0xE9 shows as
        // U+00E9.
        std::fprintf(stderr, "txfile: %s: cannot convert U+%04X at position %u to %s\n", command,
                     r.character, r.offset, SetName(o.target).c_str());
    }
    return true;
}

int XlatBeforeClose(uint16_t handle, const XlatOptions &o, const char *command) {
    txfile_xlat_report r;
    if (!o.any() || o.extOptions == 0 || !txfile_get_xlat_report(handle, &r)) return EXIT_OK;
    // Tested before the verbose count, so a strict failure prints this message alone.
    if ((o.extOptions & TXFILE_XLAT_STRICT) && r.holding != 0) {
        std::fprintf(stderr,
                     "txfile: %s: incomplete character or shift sequence at end of buffer "
                     "(position %u)\n",
                     command, r.holdOffset);
        return EXIT_LIBRARY;
    }
    // A sequence still held at the end is added as one more fallback and one more malformed
    // character: with both counts at 0 it prints "1 character took a fallback (1 malformed)".
    if (o.verbose)
        std::fprintf(stderr, "txfile: %s: %u character%s took a fallback (%u malformed)\n", command,
                     r.fallbacks + (r.holding ? 1u : 0u),
                     r.fallbacks + (r.holding ? 1u : 0u) == 1 ? "" : "s",
                     r.malformed + (r.holding ? 1u : 0u));
    return EXIT_OK;
}

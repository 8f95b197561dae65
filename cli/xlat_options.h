// The character-set options that send, receive and xlat share: --from=SET, --to=SET,
// --xlat-flags=HEX, --national=VARIANT, and for the double-byte codes --detect and
// --kana=full|half.
#pragma once

#include <cstdint>
#include <string>

#include "cli_util.h"

// The options as typed.
struct XlatOptionText {
    std::string from, to, flags, national, kana;
    bool detect = false;
    bool strict = false, bom = false, verbose = false;
};

// The translation asked for.
struct XlatOptions {
    uint16_t source = 0;  // CharSetId; 0 when no translation was asked for
    uint16_t target = 0;
    uint16_t flags = 0;       // XlatFlags
    uint16_t variant = 0;     // national variant 0..17
    uint16_t extOptions = 0;  // TXFILE_XLAT_* (txfile_ext.h): --strict, --bom, --verbose
    bool verbose = false;

    bool any() const { return source != 0; }
};

// UTF-8 or UTF-16LE; a host double-byte code (a double-byte set without a code page).
bool UnicodeSet(uint16_t id);
bool HostDoubleByte(uint16_t id);

// Switches the extension options on for a translating file; false with the error
// recorded.
bool ApplyXlatExtOptions(uint16_t handle, const XlatOptions &o);
// After a failed read or write of a translating file: a strict failure is reported with
// its byte position and character, as iconv does; false when the failure was another.
bool ReportStrictFailure(uint16_t handle, const XlatOptions &o, const char *command);
// Before the close of a successful transfer: under --strict a cut sequence at the end
// fails it (EXIT_LIBRARY after reporting); under --verbose the fallbacks are counted on
// standard error. EXIT_OK otherwise.
int XlatBeforeClose(uint16_t handle, const XlatOptions &o, const char *command);

// Registers the options with a command's options.
void AddXlatOptions(cli::Options &options, XlatOptionText *text);

// Turns the typed options into a translation: SET is a number or a name as iconv spells
// it; both sets given and no --xlat-flags switch the table on (XF_ENABLE); a missing
// set is this machine's ANSI set (TXFILE_ANSI_CP, CP1252 by default); a national variant without
// national flags applies to the side whose set carries national sets (ISO-8859-1, DEC-MCS,
// HP-ROMAN8; the target first). Gives false after reporting a usage error of `command`.
bool ResolveXlatOptions(const XlatOptionText &text, XlatOptions *out, const char *command);

// Help lines describing the options, for the help texts of the commands.
#define XLAT_OPTIONS_HELP                                                                  \
    "  --from=SET            character set of the bytes taken in: a number or a name\n"    \
    "                        as iconv spells it (CP1252, CP437, ISO-8859-1, HP-ROMAN8,\n"  \
    "                        DEC-MCS, SHIFT_JIS, ...; see txfile charsets)\n"              \
    "  --to=SET              character set of the bytes given out; with only one of\n"     \
    "                        --from and --to, the other is this machine's ANSI set\n"      \
    "                        (TXFILE_ANSI_CP, CP1252 by default)\n"                        \
    "  --xlat-flags=HEX      the raw translation flags: 10 switches the table on (the\n"   \
    "                        default when a set is given), 1 OEM in, 20 national\n"        \
    "                        target, 40 national source, 100 OEM out, 4/8 katakana\n"      \
    "                        widths, 2 the library's first-block detection\n"              \
    "  --national=VAR        a 7-bit national variant, 0..17 or a name: norwegian,\n"      \
    "                        dutch, french-canadian, finnish, french, belgian,\n"          \
    "                        canadian, swiss, german, swiss-german, italian,\n"            \
    "                        latin-american, danish, portuguese, spanish, swedish,\n"      \
    "                        british; on the side that is ISO-8859-1, DEC-MCS or\n"        \
    "                        HP-ROMAN8 (the target first)\n"                               \
    "  --detect              receive and xlat: find the code of the bytes taken in (the\n" \
    "                        stream, standard input) in place of --from: UTF-16 or\n"      \
    "                        UTF-8 by a mark, seven-bit JIS by its escapes, UTF-8,\n"      \
    "                        EUC-JP or Shift-JIS by the text; reads until it knows\n"      \
    "                        (at most 1 MiB); --from is kept when nothing is found\n"      \
    "  --kana=full|half      katakana widths: half-width katakana of a Shift-JIS file\n"   \
    "                        go out full-width; full-width ones received are stored\n"     \
    "                        half-width\n"                                                 \
    "  --strict              fail (exit 1, naming the byte offset and the character)\n"    \
    "                        when a character would take a fallback or the default\n"      \
    "                        byte, or the input is malformed (an extension)\n"             \
    "  --bom                 a UTF-8 or UTF-16LE target starts with a byte-order mark\n"   \
    "  --verbose             count the characters that took a fallback on stderr\n"

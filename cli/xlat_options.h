// The character-set options that send, receive and xlat share: --from=SET, --to=SET,
// --xlat-flags=HEX and --national=VARIANT.
#pragma once

#include <cstdint>

struct XlatOptions {
    uint16_t source = 0;   // CharSetId; 0 when not given
    uint16_t target = 0;
    uint16_t flags = 0;    // XlatFlags
    uint16_t variant = 0;  // national variant 0..17
    bool flagsGiven = false;
    bool nationalGiven = false;

    // Translation was asked for at all.
    bool any() const { return source || target || flagsGiven || nationalGiven; }
};

// Takes argv[*i] (and its value, when given as the next argument) if it is one of the
// options above: 1 taken (with *i advanced past it), 0 not one of them, -1 a bad value
// (the message is printed, prefixed by `command`).
int TakeXlatOption(int argc, char **argv, int *i, XlatOptions *o, const char *command);

// Checks the options once all are taken and fills the defaults: both sets given and no
// --xlat-flags switches the table on (XF_ENABLE); a national variant without national
// flags applies to the side whose set carries national sets (the target first). A
// missing set takes the other one. Gives false after printing a message.
bool FinishXlatOptions(XlatOptions *o, const char *command);

// The --national names (german, french, ...) and their variants, for help texts.
const char *NationalVariantName(uint16_t variant);

// Help lines describing the options, for the help texts of the commands.
#define XLAT_OPTIONS_HELP \
    "  --from=SET        character set of the bytes taken in (number or name, as iconv\n" \
    "                    spells it: CP1252, CP437, ISO-8859-1, HP-ROMAN8, SHIFT_JIS, ...)\n" \
    "  --to=SET          character set of the bytes given out\n" \
    "  --xlat-flags=HEX  the raw translation flags (10 = XF_ENABLE switches the table on,\n" \
    "                    1 OEM in, 20 national out, 40 national in, 100 OEM out, ...);\n" \
    "                    default 10 when a set is given\n" \
    "  --national=VAR    a 7-bit national variant 0..17 or a name: norwegian, dutch,\n" \
    "                    french-canadian, finnish, french, belgian, canadian, swiss,\n" \
    "                    german, swiss-german, italian, latin-american, danish,\n" \
    "                    portuguese, spanish, swedish, british; it applies to the side\n" \
    "                    that is ISO-8859-1, DEC-MCS or HP-ROMAN8 (the target first)\n"

// The character sets the command knows by name, generated from tools/charsets.py (the
// same list that the library's registry comes from).
#pragma once

#include <cstdint>

struct CliCharSet {
    uint16_t id;
    bool doubleByte;
    const char *name;            // iconv's spelling where iconv knows the set
    const char *const *aliases;  // ending with nullptr
    const char *description;
    const char *kind;  // "single", "double", "identity" (14) or "unicode" (47)
};

// Every set in number order, ending with an entry whose name is nullptr.
extern const CliCharSet kCliCharSets[];

// A set given as a decimal number or as a name or alias (case-blind); nullptr if none.
const CliCharSet *FindCliCharSet(const char *text);

// Lookups over the generated registry of character sets and the CharSetInfo rows.
#include <cctype>

#include "charsets/charset_registry.h"

namespace txf {

namespace {

// Compares up to the shorter length, then requires both to end together, so "ABC" does not match
// "ABCD". The casts matter because toupper is undefined for a negative char.
bool SameName(std::string_view a, const char *b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}

}  // namespace

std::span<const CharSetEntry> AllCharSets() { return {kCharSets, kCharSetCount}; }

const CharSetEntry *FindCharSet(CharSetId id) {
    for (const CharSetEntry &e : AllCharSets())
        if (e.id == id) return &e;
    return nullptr;
}

const CharSetEntry *FindCharSetByName(std::string_view name) {
    for (const CharSetEntry &e : AllCharSets()) {
        if (SameName(name, e.name)) return &e;
        // The alias list must exist even when it is empty: its first pointer is read without a
        // null check.
        for (const char *const *a = e.aliases; *a; ++a)
            if (SameName(name, *a)) return &e;
    }
    return nullptr;
}

CharSetId ParseCharSet(std::string_view text) {
    // Names come before numbers, so a name or alias made of digits would win over the set with
    // that number.
    if (const CharSetEntry *e = FindCharSetByName(text)) return e->id;
    // Five digits at most keep the value at 99999 or less, so the sum below cannot overflow.
    if (text.empty() || text.size() > 5) return 0;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    // The range test must precede the cast: 65587 would otherwise wrap to 51 and pass as a known
    // set.
    return value <= 0xFFFF && FindCharSet(static_cast<CharSetId>(value))
               ? static_cast<CharSetId>(value)
               : 0;
}

CharSetId UnicodeTableIdFor(CharSetId id) {
    if ((id >= 52 && id <= 62) || id == 73 || id == 77) return kCharSetShiftJis;
    return id;
}

const CharSetInfoRow *CharSetInfo(CharSetId id) {
    return id < kCharSetInfoRows ? &kCharSetInfo[id] : nullptr;
}

CharSetId CharSetForCodePage(uint16_t codePage) {
    // Rows without a code page hold 0, so a search for 0 would return the first of them.
    if (codePage == 0) return 0;
    for (CharSetId id = 0; id < kCharSetInfoRows; ++id)
        if (kCharSetInfo[id].codePage == codePage) return id;
    return 0;
}

}  // namespace txf

// The character-set registry: every CharSetId the library knows, its names (as iconv
// spells them where iconv knows the set), its kind, the set whose Unicode table serves
// it, and its CharSetInfo row (code page and the Windows set of the same script).
// The data is generated from tools/charsets.py into charset_registry.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace txf {

using CharSetId = uint16_t;

inline constexpr CharSetId kCharSetIdentity = 14;  // no translation, no table
inline constexpr CharSetId kCharSetUnicode = 47;   // UTF-16 text, no table
inline constexpr CharSetId kCharSetShiftJis = 51;  // single-byte part of every double-byte set

enum class CharSetKind : uint8_t {
    SingleByte,  // has its own 256-entry Unicode table
    DoubleByte,  // PC or host double-byte code; single bytes through the table of 51
    Identity,    // set 14
    Unicode,     // set 47
};

struct CharSetEntry {
    CharSetId id;
    CharSetKind kind;
    CharSetId tableId;           // the set whose UnicodeTable serves this one, 0 when none
    uint16_t codePage;           // the CharSetInfo code page, 0 when none
    CharSetId windowsSet;        // the CharSetInfo Windows set of the same script
    const char *name;            // canonical name: iconv's spelling where iconv knows the set
    const char *const *aliases;  // further names, ending with nullptr
    const char *description;
};

// Every set, in ascending CharSetId order.
std::span<const CharSetEntry> AllCharSets();
// The set with this number, or nullptr.
const CharSetEntry *FindCharSet(CharSetId id);
// The set with this name or alias, compared without regard to case; nullptr when none.
const CharSetEntry *FindCharSetByName(std::string_view name);
// A decimal CharSetId of a known set or a name; 0 when neither (0 is never a set).
CharSetId ParseCharSet(std::string_view text);

inline bool IsSingleByteSet(CharSetId id) {
    const CharSetEntry *e = FindCharSet(id);
    return e && e->kind == CharSetKind::SingleByte;
}
inline bool IsDoubleByteSet(CharSetId id) {
    const CharSetEntry *e = FindCharSet(id);
    return e && e->kind == CharSetKind::DoubleByte;
}
// The number whose Unicode table serves `id` (52..62, 73 and 77 give 51); `id` itself
// for every other number.
CharSetId UnicodeTableIdFor(CharSetId id);

// ---- CharSetInfo: one row per CharSetId 0..88 -----------------------------------------
struct CharSetInfoRow {
    CharSetId windowsSet;  // the Windows set of the same script
    uint16_t codePage;     // 0 where the set has none
};
inline constexpr size_t kCharSetInfoRows = 89;
// Row `id`, or nullptr past the last row.
const CharSetInfoRow *CharSetInfo(CharSetId id);
// The first row whose code page is `codePage` (0 matches none): its CharSetId, or 0.
CharSetId CharSetForCodePage(uint16_t codePage);
// The Windows font character-set number that a Windows set stands for (24 -> 238, ...);
// 0 for every other set.
uint8_t WindowsCharSetNumber(CharSetId windowsSet);

// The generated data behind the lookups (charset_registry.cpp).
extern const CharSetEntry kCharSets[];
extern const size_t kCharSetCount;
extern const CharSetInfoRow kCharSetInfo[kCharSetInfoRows];

}  // namespace txf

// Directory matching: runs over one directory with a DOS wildcard pattern, a kind
// filter, date filters and a list of names to leave out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "txfile.h"

namespace txf {

// MatchFlags: the caller's search flags (MF_* in txfile.h). Bits 1-6, each moved down
// one place, make the DOS search attribute.
using MatchFlags = uint16_t;
inline uint16_t SearchAttributeOf(MatchFlags flags) { return (flags >> 1) & 0x3F; }

// The 43-byte record in which DOS keeps one find-first/find-next search.
struct FindBlock {
    static constexpr size_t Size = 43;
    uint8_t bytes[Size];

    uint8_t attribute() const { return bytes[21]; }
    uint16_t time() const { return static_cast<uint16_t>(bytes[22] | bytes[23] << 8); }
    uint16_t date() const { return static_cast<uint16_t>(bytes[24] | bytes[25] << 8); }
    uint32_t size() const {
        return bytes[26] | bytes[27] << 8 | bytes[28] << 16 |
               static_cast<uint32_t>(bytes[29]) << 24;
    }
    char *name() { return reinterpret_cast<char *>(bytes + 30); }  // at most 12 and a NUL
    const char *name() const { return reinterpret_cast<const char *>(bytes + 30); }
};
static_assert(sizeof(FindBlock) == 43);

// Filter bits of a run.
enum : uint16_t { FILTER_LATEST = 0x01, FILTER_EARLIEST = 0x02, FILTER_EXCLUDE = 0x04 };

// One matching run; its local-heap identifier is the match handle.
struct MatchContext {
    uint16_t filterFlags;
    MatchFlags searchFlags;
    uint16_t pending;       // 1 while the find block holds an entry not yet examined
    uint16_t hasWildcards;  // the pattern held "*" or "?"
    uint16_t matchCount;    // names returned so far
    FileDateTime latest;
    FileDateTime earliest;
    uint16_t exclusionList;  // local id of the ExclusionList, or 0
    char directory[128];     // put in front of every returned name
    uint16_t findBlock;      // local id of the run's FindBlock
};

// Longest directory a run accepts: it and a 12-byte name fill the caller's 128 bytes.
constexpr size_t MatchDirectoryMax = 127 - 12;

// ExclusionList: the entries of an exclusion string, spaces dropped, each ended by a
// NUL, the list ended by an empty entry. Needs strlen(text) + 2 bytes.
constexpr size_t ExclusionListSize(size_t textLength) { return textLength + 2; }
void BuildExclusionList(const char *text, char *list);

// 1 when the name matches the pattern under the DOS rules ("*" stops at a dot, "?" does
// not take a dot, a to z count as capitals).
int16_t MatchWildcard(const char *name, const char *pattern);
// 1 when the name matches an entry of the list.
int16_t IsExcluded(const char *name, const char *list);

void UnpackDosDateTime(const FindBlock *block, FileDateTime *out);
uint16_t FindFirstEntry(const char *pattern, MatchFlags flags, MatchContext *context);
uint16_t FindNextEntry(MatchContext *context);

}  // namespace txf

// Wildcard matching of names and the exclusion lists of matching runs.
#include <cstring>

#include "names/matching.h"

namespace txf {

namespace {
uint8_t Capital(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 0x20) : c; }
}  // namespace

int16_t MatchWildcard(const char *name, const char *pattern) {
    const uint8_t *n = reinterpret_cast<const uint8_t *>(name);
    const uint8_t *p = reinterpret_cast<const uint8_t *>(pattern);
    while (*n && *p) {
        // The star takes the name up to its next dot or its end, without backtracking.
        if (*p == '*') {
            while (*n && *n != '.') ++n;
        } else if (*p == '?') {
            if (*n != '.') ++n;
        } else {
            if (Capital(*p) != Capital(*n)) return 0;
            ++n;
        }
        ++p;
    }
    // Both must be used up: README against *.* leaves .* over and gives 0.
    return (*n == 0 && *p == 0) ? 1 : 0;
}

// The list needs room for the length of text plus two NULs, the second marking its end.
void BuildExclusionList(const char *text, char *list) {
    char *out = list;
    for (const char *s = text; *s; ++s) {
        if (*s == ' ') continue;
        *out++ = (*s == ',') ? '\0' : *s;
    }
    *out++ = '\0';
    *out = '\0';
}

int16_t IsExcluded(const char *name, const char *list) {
    if (!name || !list) return 0;
    // Stops at the first empty entry.
    for (const char *entry = list; *entry; entry += std::strlen(entry) + 1)
        if (MatchWildcard(name, entry)) return 1;
    return 0;
}

}  // namespace txf

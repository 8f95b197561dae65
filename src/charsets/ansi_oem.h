// The host layer's ANSI/OEM conversion and ANSI upper-case tables, built from the
// Unicode tables of the configured Windows and PC code pages.
#pragma once

#include <cstddef>
#include <cstdint>

namespace txf {

struct CodePageTables {
    uint8_t ansiToOem[256];
    uint8_t oemToAnsi[256];
    uint8_t ansiUpper[256];
    uint16_t oemUnicode[256];  // the OEM set as Unicode, 0 for a byte without one
};

// Fills `out` for the code pages given; false when either is not one of the library's
// single-byte Windows or PC sets (the host layer then keeps its built-in tables).
// Reads the table resources directly, so the Unicode-table cache is left alone.
bool BuildCodePageTables(uint16_t ansiCodePage, uint16_t oemCodePage, CodePageTables *out);

// Generated data (resources/code_page_fallbacks.cpp), sorted by the first value.
struct UnicodePair {
    uint16_t from;
    uint16_t to;
};
extern const UnicodePair kBestFit[];
extern const size_t kBestFitCount;
extern const UnicodePair kUpperCase[];
extern const size_t kUpperCaseCount;

}  // namespace txf

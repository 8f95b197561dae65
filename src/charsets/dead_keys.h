// Dead-key accents of the 7-bit HP terminal sets: HP Roman-8 accented letters given as
// an accent byte followed by the letter, and composed back.
#pragma once

#include <array>
#include <cstdint>

namespace txf {

// Accent numbers 1..4 (acute, grave, circumflex, diaeresis) stand for these bytes;
// entry 0 is unused.
extern const std::array<uint8_t, 5> AccentMarks;
// Base numbers 0..10 stand for the characters of " aeiouAEIOU".
extern const std::array<uint8_t, 11> AccentBases;
// Indexed by an HP Roman-8 byte: 0, or (base number << 4) | accent number. Table 1 serves
// AccentMode 1, table 2 AccentMode 2.
extern const std::array<uint8_t, 256> DecomposeTable1;
extern const std::array<uint8_t, 256> DecomposeTable2;
// The HP Roman-8 byte of accent a (rows 0..4) over base b (columns 0..10); row 0 is 0.
extern const std::array<std::array<uint8_t, 11>, 5> ComposeTable;

// The base number of c, or -1 when c is not one of AccentBases.
int BaseNumber(uint8_t c);

}  // namespace txf

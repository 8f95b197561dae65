// The dead-key tables of the HP terminal sets.
#include "charsets/dead_keys.h"

#include <cstddef>

namespace txf {

namespace {

// The values double as row indexes into AccentMarks and ComposeTable and fill the low four bits of
// a decompose entry. Starting at 1 keeps an accent over a space, base 0, distinct from the empty
// entry 0.
enum : uint8_t { ACUTE = 1, GRAVE = 2, CIRCUMFLEX = 3, DIAERESIS = 4 };

constexpr int Base(char c) {
    constexpr char kBases[] = " aeiouAEIOU";
    // The bound of 11 leaves out the string's terminating zero, so a zero character yields -1 and
    // not 11.
    for (int b = 0; b < 11; ++b)
        if (kBases[b] == c) return b;
    return -1;
}

struct Decomposition {
    uint8_t byte;
    uint8_t accent;
    char base;
};

template <std::size_t N>
constexpr std::array<uint8_t, 256> MakeDecompose(const Decomposition (&list)[N]) {
    // Bytes absent from the list keep 0, meaning no decomposition.
    std::array<uint8_t, 256> t{};
    // For 0xC5, acute over 'e', base 2 and accent 1 pack into 0x21.
    for (const Decomposition &d : list)
        t[d.byte] = static_cast<uint8_t>((Base(d.base) << 4) | d.accent);
    return t;
}

// Circumflex and diaeresis only. 0x5E and 0xAA both become 0x03, which ComposeTable turns into
// 0xAA, so 0x5E does not survive a round trip.
constexpr Decomposition kDecompose1[] = {
    {0x5E, CIRCUMFLEX, ' '}, {0x7E, DIAERESIS, ' '},  {0xA2, CIRCUMFLEX, 'A'},
    {0xA4, CIRCUMFLEX, 'E'}, {0xA5, DIAERESIS, 'E'},  {0xA6, CIRCUMFLEX, 'I'},
    {0xA7, DIAERESIS, 'I'},  {0xAA, CIRCUMFLEX, ' '}, {0xAB, DIAERESIS, ' '},
    {0xAE, CIRCUMFLEX, 'U'}, {0xC0, CIRCUMFLEX, 'a'}, {0xC1, CIRCUMFLEX, 'e'},
    {0xC2, CIRCUMFLEX, 'o'}, {0xC3, CIRCUMFLEX, 'u'}, {0xCC, DIAERESIS, 'a'},
    {0xCD, DIAERESIS, 'e'},  {0xCE, DIAERESIS, 'o'},  {0xCF, DIAERESIS, 'u'},
    {0xD1, CIRCUMFLEX, 'i'}, {0xD8, DIAERESIS, 'A'},  {0xDA, DIAERESIS, 'O'},
    {0xDB, DIAERESIS, 'U'},  {0xDD, DIAERESIS, 'i'},  {0xDF, CIRCUMFLEX, 'O'},
};

// Acute, grave and diaeresis only; 0x5E therefore stays 0 here.
constexpr Decomposition kDecompose2[] = {
    {0x27, ACUTE, ' '},     {0x60, GRAVE, ' '},     {0x7E, DIAERESIS, ' '}, {0xA1, GRAVE, 'A'},
    {0xA3, GRAVE, 'E'},     {0xA5, DIAERESIS, 'E'}, {0xA7, DIAERESIS, 'I'}, {0xA8, ACUTE, ' '},
    {0xA9, GRAVE, ' '},     {0xAB, DIAERESIS, ' '}, {0xAD, GRAVE, 'U'},     {0xC4, ACUTE, 'a'},
    {0xC5, ACUTE, 'e'},     {0xC6, ACUTE, 'o'},     {0xC7, ACUTE, 'u'},     {0xC8, GRAVE, 'a'},
    {0xC9, GRAVE, 'e'},     {0xCA, GRAVE, 'o'},     {0xCB, GRAVE, 'u'},     {0xCC, DIAERESIS, 'a'},
    {0xCD, DIAERESIS, 'e'}, {0xCE, DIAERESIS, 'o'}, {0xCF, DIAERESIS, 'u'}, {0xD5, ACUTE, 'i'},
    {0xD8, DIAERESIS, 'A'}, {0xD9, GRAVE, 'i'},     {0xDA, DIAERESIS, 'O'}, {0xDB, DIAERESIS, 'U'},
    {0xDC, ACUTE, 'E'},     {0xDD, DIAERESIS, 'i'}, {0xE0, ACUTE, 'A'},     {0xE5, ACUTE, 'I'},
    {0xE6, GRAVE, 'I'},     {0xE7, ACUTE, 'O'},     {0xE8, GRAVE, 'O'},     {0xED, ACUTE, 'U'},
};

}  // namespace

// The extern declarations in the header give these constexpr arrays external linkage; without them
// they would be local to this file.
constexpr std::array<uint8_t, 5> AccentMarks = {0x00, 0x27, 0x60, 0x5E, 0x7E};
// The order must match kBases in Base() and the columns of ComposeTable.
constexpr std::array<uint8_t, 11> AccentBases = {' ', 'a', 'e', 'i', 'o', 'u',
                                                 'A', 'E', 'I', 'O', 'U'};
// Built at compile time, so no static initializer can see it unfilled.
constexpr std::array<uint8_t, 256> DecomposeTable1 = MakeDecompose(kDecompose1);
constexpr std::array<uint8_t, 256> DecomposeTable2 = MakeDecompose(kDecompose2);
// Undoes the packing: 0x21 selects row 1, column 2, which is 0xC5.
constexpr std::array<std::array<uint8_t, 11>, 5> ComposeTable = {{
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0xA8, 0xC4, 0xC5, 0xD5, 0xC6, 0xC7, 0xE0, 0xDC, 0xE5, 0xE7, 0xED},  // acute
    {0xA9, 0xC8, 0xC9, 0xD9, 0xCA, 0xCB, 0xA1, 0xA3, 0xE6, 0xE8, 0xAD},  // grave
    {0xAA, 0xC0, 0xC1, 0xD1, 0xC2, 0xC3, 0xA2, 0xA4, 0xA6, 0xDF, 0xAE},  // circumflex
    {0xAB, 0xCC, 0xCD, 0xDD, 0xCE, 0xCF, 0xD8, 0xA5, 0xA7, 0xDA, 0xDB},  // diaeresis
}};

// Bytes from 0x80 up match no base whether char is signed or not, so accented letters give -1.
int BaseNumber(uint8_t c) { return Base(static_cast<char>(c)); }

}  // namespace txf

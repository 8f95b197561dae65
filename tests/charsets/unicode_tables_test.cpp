// Every compiled-in Unicode table against the machine's references (Python's codecs,
// glibc's charmaps, iconv), read at test time through reference_tables.py. Each case
// builds the expected table from its references and then applies, step by step, the
// differences the table is meant to have; every entry is compared.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "charsets/charset_registry.h"
#include "charsets/unicode_table.h"
#include "references.h"

namespace txf {
namespace {

using Table = txftest::ReferenceTable;
// The value of an entry without a character. Build starts every entry with it, so a byte that no
// step of a case touches is expected to be unmapped.
constexpr uint16_t NONE = 0xFFFF;
// Marks a position that is reserved, as distinct from unmapped: Reserve turns NONE into this
// value, and some cases fill whole ranges with it before copying letters over them.
constexpr uint16_t RESERVED = 0xE93B;

// The 31 pictures of the PC set in byte order, for 01h..1Fh. Set 49 holds the same list at
// 80h..9Eh, so a change here alters the expectation for both uses.
const std::vector<uint16_t> kPcSymbols = {
    0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC,
    0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

// Most operations overwrite the entry whatever it holds. Reserve and UnmapValues look at the value
// already there, so they must come after the steps that supply it.
enum class Op {
    Copy,         // entries first..last from reference `spec`, starting at its entry `a`
    Fill,         // first..last = a
    Seq,          // first..last = a, a+1, ...
    List,         // first.. = list
    Reserve,      // undefined entries in first..last hold U+E93B
    UnmapValues,  // entries in first..last whose value is within a..b become unmapped
    Free,         // our own arrangement: not compared here (checked by the layout tests)
};

// One edit of the expected table over bytes first..last, both included. What `a` and `b` mean
// depends on `op`: an index into the reference for Copy, a value for Fill and Seq, the bounds of a
// value range for UnmapValues.
struct Step {
    Op op;
    int first;
    int last;
    uint32_t a = 0;
    uint32_t b = 0;
    std::string spec = {};
    std::vector<uint16_t> list = {};
};

// Without `from` each byte takes the reference entry of the same number. With it the source is
// shifted: Copy("charmap:GREEK7", 0xBC, 0xFD, 0x3C) reads entries 3Ch..7Dh.
Step Copy(std::string spec, int first = 0, int last = 255, int from = -1) {
    return {Op::Copy, first, last, static_cast<uint32_t>(from < 0 ? first : from), 0, spec};
}
// A Fill with NONE, so it clears entries whatever they held, unlike UnmapValues, which goes by the
// value.
Step Unmap(int first, int last) { return {Op::Fill, first, last, NONE}; }
Step Unmap(int at) { return Unmap(at, at); }
Step Set(int at, uint16_t v) { return {Op::Fill, at, at, v}; }
Step Fill(int first, int last, uint16_t v) { return {Op::Fill, first, last, v}; }
Step Seq(int first, int last, uint16_t v) { return {Op::Seq, first, last, v}; }
// The last byte follows from the length: kPcSymbols placed at 01h ends at 01h + 31 - 1 = 1Fh.
Step List(int first, std::vector<uint16_t> l) {
    return {Op::List, first, first + static_cast<int>(l.size()) - 1, 0, 0, {}, l};
}
// Fills only the gaps, so it belongs after the Copy whose undefined entries it is to mark.
Step Reserve(int first, int last) { return {Op::Reserve, first, last}; }
Step UnmapValues(int first, int last, uint16_t lo, uint16_t hi) {
    return {Op::UnmapValues, first, last, lo, hi};
}
// Takes the bytes out of the comparison for good: a later Set in the same range changes the
// expected value but does not bring the check back.
Step Free(int first, int last) { return {Op::Free, first, last}; }
// Covers 7Fh as well, which maps to U+007F. Entries 00h..1Fh and 80h..FFh are left as they were.
Step Ascii() { return Seq(0x20, 0x7F, 0x20); }

using Steps = std::vector<Step>;

// Joins two lists in order, with the left one applied first, so differences on the right override
// the family's conventions. `a` is taken by value, which leaves shared lists such as kPc
// unchanged.
Steps operator+(Steps a, const Steps &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The conventions of each family, as differences from the published mapping.
const Steps kIso = {Unmap(0x00, 0x1F), Unmap(0x80, 0x9F)};
// Unlike kIso it leaves 80h..9Fh alone, because the Windows pages have printable characters there.
const Steps kWindows = {Unmap(0x00, 0x1F)};
// Comes after the Copy, whose control characters it replaces. A case may override it in turn: set
// 65 puts U+03C9 at FFh, and set 39 replaces the pictures at 01h..0Fh only.
const Steps kPc = {Set(0x00, 0x0020), List(0x01, kPcSymbols), Set(0x7F, 0x2302), Set(0xFF, 0x0020)};
// Reserve covers A0h and FFh too, so the two spaces are set after it and hold whether or not the
// reference defines those bytes.
const Steps kDec = {Unmap(0x00, 0x1F), Unmap(0x80, 0x9F), Reserve(0xA0, 0xFF), Set(0xA0, 0x0020),
                    Set(0xFF, 0x0020)};
// The reserved range leaves out A0h, which keeps the reference's value, and FFh, which becomes a
// space. The single settings come last so that they win over both the reference and the reserved
// mark.
const Steps kHp = {Unmap(0x00, 0x1F), Unmap(0x80, 0x9F), Reserve(0xA1, 0xFE), Set(0xA9, 0x0060),
                   Set(0xAA, 0x005E), Set(0xAC, 0x007E), Set(0xAF, 0x00A3),   Set(0xF6, 0x00AD),
                   Set(0xFC, 0x25A0), Set(0xFF, 0x0020)};
// Applied after kDec, so the six Turkish letters replace either a Western letter or the reserved
// mark at their positions.
const Steps kTurkishDec = {Set(0xAE, 0x0130), Set(0xBE, 0x0131), Set(0xD0, 0x011E),
                           Set(0xDE, 0x015E), Set(0xF0, 0x011F), Set(0xFE, 0x015F)};
// DEC Hebrew 7-bit held in A0h..FFh: the ASCII of 20h..7Eh with the letters at 60h..7Ah.
const Steps kHebrew7 = {Ascii(), Seq(0xA0, 0xFE, 0x20), Copy("codec:iso8859_8", 0xE0, 0xFA),
                        Set(0xA0, 0x0020), Set(0xFF, 0x0020)};
// Leaves 80h..A0h and FCh..FFh unmapped. The Thai variants add their own entries in those ranges
// or replace some of the letters' range.
const Steps kThai = {Ascii(), Copy("codec:tis_620", 0xA1, 0xFB)};

// An id may occur in more than one case: set 6 is checked against two independent references, and
// must equal both after the same differences.
struct Case {
    CharSetId id;
    Steps steps;
};

std::string Pc(int cp) { return "codec:cp" + std::to_string(cp); }

// Built once and shared by the loading of references and the comparison. The order of steps within
// a case carries meaning. In set 63, C0h..FEh is first filled as reserved and the Greek letters
// are then copied over it, so D2h, which neither copy covers, stays reserved. In set 46 the
// box-drawing values can only be unmapped once CP850 has been copied.
const std::vector<Case> &Cases() {
    static const std::vector<Case> cases = {
        {5, Steps{Copy("charmap:DEC-MCS")} + kDec},
        {6, Steps{Copy("charmap:HP-ROMAN8")} + kHp},
        {6, Steps{Copy("codec:hp_roman8")} + kHp},
        {7, {Ascii(), Free(0xA0, 0xFE)}},
        {15, Steps{Copy("codec:iso8859_1")} + kIso},
        {16, Steps{Copy("codec:iso8859_2")} + kIso},
        {17, Steps{Copy("codec:iso8859_3")} + kIso},
        {18, Steps{Copy("codec:iso8859_4")} + kIso},
        {19, Steps{Copy("codec:iso8859_5")} + kIso},
        {20, Steps{Copy("codec:iso8859_6")} + kIso + Steps{Seq(0x30, 0x39, 0x0660)}},
        {21, Steps{Copy("codec:iso8859_7")} + kIso +
                 Steps{Set(0xA1, 0x0371), Set(0xA2, 0x0372), Set(0xB4, 0x03F3), Set(0xB5, 0x03F4)}},
        {22, Steps{Copy("codec:iso8859_8")} + kIso + Steps{Set(0xAF, 0x203E)}},
        {23, Steps{Copy("codec:iso8859_9")} + kIso},
        {24, Steps{Copy("codec:cp1250")} + kWindows + Steps{Unmap(0x80)}},
        {25, Steps{Copy("codec:cp1251")} + kWindows + Steps{Unmap(0x88)}},
        {26, Steps{Copy("codec:cp1252")} + kWindows + Steps{Unmap(0x80), Unmap(0x8E), Unmap(0x9E)}},
        {27, Steps{Copy("codec:cp1253")} + kWindows +
                 Steps{Unmap(0x80), Set(0xA1, 0x03F4), Set(0xB4, 0x03F3)}},
        {28, Steps{Copy("codec:cp1254")} + kWindows + Steps{Unmap(0x80)}},
        {29, Steps{Copy("codec:cp1255")} + kWindows +
                 Steps{Unmap(0x80), Set(0xA4, 0x00A4), Set(0xDF, 0x2017)}},
        // The early 1256: no euro, no letters of the later revision, digits in 80h..90h.
        {30, Steps{Copy("codec:cp1256")} + kWindows +
                 Steps{Set(0x80, 0x060C), Unmap(0x98), Unmap(0x9A), Unmap(0x9F), Unmap(0xAA),
                       Unmap(0xC0), Unmap(0xFF), List(0x81, {0x0660}), List(0x83, {0x0661}),
                       Seq(0x88, 0x8A, 0x0662), Seq(0x8C, 0x90, 0x0665)}},
        {31, Steps{Copy(Pc(437))} + kPc},
        {32, Steps{Copy(Pc(850))} + kPc},
        {33, Steps{Copy(Pc(852))} + kPc},
        {34, Steps{Copy(Pc(855))} + kPc + Steps{Unmap(0xFD)}},
        {35, Steps{Copy(Pc(857))} + kPc + Steps{Unmap(0xD5), Unmap(0xE7), Unmap(0xF2)}},
        {36, Steps{Copy(Pc(860))} + kPc},
        {37, Steps{Copy(Pc(861))} + kPc},
        {38, Steps{Copy(Pc(863))} + kPc},
        {39, Steps{Copy(Pc(864))} + kPc +
                 Steps{List(0x01, {0x263A, 0x266A, 0x266B, 0x263C, 0x2550, 0x2551, 0x256C, 0x2563,
                                   0x2566, 0x2560, 0x2569, 0x2557, 0x2554, 0x255A, 0x255D}),
                       // The joining forms of the display at 25 positions.
                       Set(0xC6, 0xFE8C), Set(0xC8, 0xFE92), Set(0xC9, 0xFE94), Set(0xCA, 0xFE98),
                       Set(0xCB, 0xFE9C), Set(0xCC, 0xFEA0), Set(0xCD, 0xFEA4), Set(0xCE, 0xFEA8),
                       Set(0xD2, 0xFEB0), Set(0xD3, 0xFEB4), Set(0xD4, 0xFEB8), Set(0xD5, 0xFEBC),
                       Set(0xD6, 0xFEC0), Set(0xE1, 0xFED4), Set(0xE2, 0xFED8), Set(0xE3, 0xFEDC),
                       Set(0xE4, 0xFEE0), Set(0xE5, 0xFEE4), Set(0xE6, 0xFEE8), Set(0xE8, 0xFEEE),
                       Set(0xEA, 0xFEF4), Set(0xEB, 0xFEBE), Set(0xEF, 0xFEE2), Set(0xF2, 0xFEE6),
                       Set(0xF3, 0xFEEA)}},
        {40, Steps{Copy(Pc(865))} + kPc},
        {41, Steps{Copy(Pc(869))} + kPc +
                 Steps{Unmap(0x80, 0x85), Unmap(0x87), Unmap(0x93), Unmap(0x94), Set(0xEF, 0x00B4),
                       Set(0xF7, 0x03F4)}},
        {42, Steps{Copy("codec:cp1252")} + kWindows +
                 Steps{Unmap(0x80), Unmap(0x8E), Unmap(0x9E), List(0x04, {0x02C9, 0x02D8, 0x02D9}),
                       Set(0x08, 0x02DA), Set(0x0A, 0x02DD), Set(0x0B, 0x02DB), Set(0x0C, 0x02C7)}},
        {43,
         {Ascii(), Free(0x01, 0x1F), Set(0x5C, 0x20A9), Set(0x7E, 0x00AF), Set(0x80, 0x00A2),
          Copy("narrow:FFA0", 0xC0, 0xFC, 0)}},
        {44,
         {Ascii(), Free(0x01, 0x1F), Set(0x5C, 0x00A5), Set(0x7E, 0x00AF), Set(0x80, 0x00A2),
          Set(0xA0, 0x00A3), Copy("narrow:FF61", 0xA1, 0xDF, 0), Unmap(0xA5), Set(0xDE, 0x309B),
          Set(0xDF, 0x309C)}},
        {45, {Ascii(), Free(0x01, 0x1F), Set(0x80, 0x00A2), Set(0xFD, 0x00AC), Set(0xFE, 0x00A6)}},
        {46,
         {Seq(0x21, 0x7E, 0x21), Copy(Pc(850), 0x80, 0xFD), UnmapValues(0x80, 0xFD, 0x2500, 0x257F),
          Set(0x20, 0x00A0), Set(0x27, 0x2019), Set(0x60, 0x2018), Set(0x18, 0x201D),
          Set(0x1F, 0x201C), Set(0x1C, 0x2502)}},
        {48,
         {Set(0x00, 0x0020), Set(0x01, 0x2666), Free(0x02, 0x1E), Set(0x1F, 0x25AA),
          Free(0x20, 0x7E)}},
        {49, {Free(0x20, 0x7C), List(0x80, kPcSymbols), Set(0x9F, 0x2302), Free(0xA0, 0xFE)}},
        {50, {Seq(0x20, 0x3F, 0x2400), Free(0x40, 0x61)}},
        {51, {Ascii(), Seq(0x80, 0xFF, 0xF800)}},
        {63,
         {Ascii(), Copy("charmap:DEC-MCS", 0xA0, 0xBF), Reserve(0xA0, 0xBF), Set(0xA0, 0x0020),
          Fill(0xC0, 0xFE, RESERVED), Copy("codec:iso8859_7", 0xC1, 0xD1),
          Copy("codec:iso8859_7", 0xD3, 0xD9), Copy("codec:iso8859_7", 0xE1, 0xF9),
          Set(0xFF, 0x0020)}},
        {64, {Ascii(), Copy("charmap:GREEK7", 0xBC, 0xFD, 0x3C), Reserve(0xBC, 0xFD)}},
        {65, Steps{Copy(Pc(737))} + kPc +
                 Steps{Set(0xF4, 0x2320), Set(0xF5, 0x2321), Set(0xF9, 0x00A3), Set(0xFF, 0x03C9)}},
        {66, {Ascii(), Copy("charmap:JUS_I.B1.002", 0xA0, 0xFE, 0x20)}},
        {67, Steps{Copy(Pc(866))} + kPc},
        {68, Steps{Copy(Pc(862))} + kPc},
        {74, kHebrew7},
        {75, kHebrew7 + Steps{Fill(0xB0, 0xB9, 0x0020), Fill(0xC1, 0xDA, 0x0020)}},
        {76,
         {Ascii(), Copy("charmap:DEC-MCS", 0xA0, 0xBF), Reserve(0xA0, 0xBF), Set(0xA0, 0x0020),
          Fill(0xC0, 0xDF, RESERVED), Copy("codec:iso8859_8", 0xE0, 0xFA),
          Fill(0xFB, 0xFE, RESERVED), Set(0xFF, 0x0020)}},
        {78, Steps{Copy(Pc(437))} + kPc +
                 Steps{Set(0x8D, 0x0131), Set(0x98, 0x0130), Set(0x9E, 0x015E), Set(0x9F, 0x015F),
                       Set(0xA6, 0x011E), Set(0xA7, 0x011F)}},
        {79, Steps{Copy("charmap:HP-TURKISH8")} + kHp},
        {80, Steps{Copy("charmap:DEC-MCS")} + kDec + kTurkishDec},
        {81, {Ascii(), Fill(0xA0, 0xBF, RESERVED), Copy("iconv:KOI-7", 0xC0, 0xFE, 0x40)}},
        {82, Steps{Copy(Pc(437))} + kPc +
                 Steps{Set(0x86, 0x00C0), Set(0x8F, 0x00C8), Set(0x91, 0x00CD), Set(0x92, 0x00D3),
                       Set(0x98, 0x00C1), Set(0x9B, 0x00D2), Set(0x9D, 0x00DA), Set(0x9F, 0x00CF),
                       Set(0xA9, 0x0140), Set(0xAA, 0x013F)}},
        {85, kThai},
        {86, kThai + Steps{Free(0x80, 0x9F), Unmap(0xFB)}},
        {87, kThai + Steps{Seq(0x80, 0x9F, 0xF880), Set(0xFF, 0x2592)}},
        {88, kThai + Steps{Free(0xDB, 0xDE), Free(0xFB, 0xFE)}},
        {89, kThai + Steps{Seq(0x80, 0x9F, 0xF880)}},
    };
    return cases;
}

// Gathers the specs of the Copy steps, the only ones that carry one. The set removes repeats, so
// CP437, used by cases 31, 78 and 82, is asked for once.
std::map<std::string, Table> LoadReferences() {
    std::set<std::string> specs;
    for (const Case &c : Cases())
        for (const Step &s : c.steps)
            if (s.op == Op::Copy) specs.insert(s.spec);
    return txftest::LoadReferences(specs);
}

// `compared` is false for the bytes of Free steps, whose `value` then has no bearing on the
// result.
struct Expected {
    Table value;
    std::array<bool, 256> compared;
};

// Replays the steps in order on an all-unmapped table, each seeing the result of those before it.
// Where steps overlap, the later one decides.
Expected Build(const Case &c, const std::map<std::string, Table> &refs) {
    Expected e;
    e.value.fill(NONE);
    e.compared.fill(true);
    for (const Step &s : c.steps) {
        // An int counter lets a range end at 255 without wrapping round.
        for (int i = s.first; i <= s.last; ++i) {
            uint16_t &v = e.value[i];
            switch (s.op) {
                case Op::Copy:
                    // For set 81, byte C1h reads entry 40h + (C1h - C0h) = 41h. A spec missing
                    // from the map makes at() throw, which fails the test instead of comparing
                    // against an invented table.
                    v = refs.at(s.spec)[s.a + (i - s.first)];
                    break;
                case Op::Fill:
                    v = static_cast<uint16_t>(s.a);
                    break;
                case Op::Seq:
                    // In set 50, byte 3Fh gets 2400h + (3Fh - 20h) = 241Fh.
                    v = static_cast<uint16_t>(s.a + (i - s.first));
                    break;
                case Op::List:
                    v = s.list[i - s.first];
                    break;
                case Op::Reserve:
                    // Characters the reference defines are kept; only the gaps change.
                    if (v == NONE) v = RESERVED;
                    break;
                case Op::UnmapValues:
                    // Tests the value, not the byte, with both bounds included: set 46 loses
                    // U+2500..U+257F wherever CP850 has them.
                    if (v >= s.a && v <= s.b) v = NONE;
                    break;
                case Op::Free:
                    e.compared[i] = false;
                    break;
            }
        }
    }
    return e;
}

// Four digits at least, so a byte prints like 0080. The buffer holds any 16-bit value with its
// terminator.
std::string Hex(unsigned v) {
    char b[8];
    std::snprintf(b, sizeof b, "%04X", v);
    return b;
}

TEST(UnicodeTables, EveryTableEqualsItsReferencesWithTheIntendedDifferences) {
    const auto refs = LoadReferences();
    // Without this stop, a reference script that gave nothing would show up only as an exception
    // from the first Copy.
    ASSERT_FALSE(refs.empty()) << "reference_tables.py gave no output";
    std::set<CharSetId> covered;
    for (const Case &c : Cases()) {
        covered.insert(c.id);
        // Each case starts from an emptied cache. The pointer loaded next is used only within this
        // pass, before the following reset.
        ResetUnicodeCache();
        const uint16_t *table = LoadUnicodeTable(c.id);
        ASSERT_NE(table, nullptr) << "set " << c.id;
        Expected e = Build(c, refs);
        int wrong = 0;
        for (int i = 0; i < 256; ++i) {
            // The order of the conditions matters: `wrong` goes up only for a compared entry that
            // differs, and it goes on counting after the eighth while the messages stop. With 12
            // differences there are 8 messages, and the check after the loop reports 12.
            if (e.compared[i] && table[i] != e.value[i] && ++wrong <= 8) {
                ADD_FAILURE() << "set " << c.id << " byte " << Hex(i) << ": table " << Hex(table[i])
                              << ", expected " << Hex(e.value[i]);
            }
        }
        EXPECT_EQ(wrong, 0) << "set " << c.id;
    }
    // Every set with a table of its own has a case.
    for (const CharSetEntry &s : AllCharSets())
        if (s.tableId == s.id) {
            // Only sets whose tableId is their own id need a case; one that uses another set's
            // table is covered through that set. A new table without a case fails here.
            EXPECT_TRUE(covered.count(s.id)) << "no case for set " << s.id;
        }
}

}  // namespace
}  // namespace txf

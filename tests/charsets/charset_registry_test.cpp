// The registry of sets: names as iconv spells them, numbers, kinds, CharSetInfo rows.
#include "charsets/charset_registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "txfile_ext.h"

namespace txf {
namespace {

// Holds the charset registry to literal tables of expected values, then holds the extension calls
// to the registry. The CharSetRegistry tests cover name parsing, the kind and table of a set, the
// CharSetInfo rows and the Windows character set numbers. The CharSetRegistryCalls tests walk
// AllCharSets and ask the txfile_charset calls for the same facts, then try input that must fail.
// An unknown name or number is expected to give 0 or a null pointer.
TEST(CharSetRegistry, NamesAndNumbersResolve) {
    struct Name {
        const char *text;
        CharSetId id;
    };
    // Letter case does not matter, and several spellings lead to one number. A set's own number in
    // digits works only if that set exists: 26 gives 26, but 8 and 90 give 0. The whole text must
    // match, so CP1252x and -5 give 0 although CP1252 and 5 resolve.
    const Name names[] = {
        {"CP1252", 26},
        {"windows-1252", 26},
        {"cp437", 31},
        {"IBM437", 31},
        {"ISO-8859-1", 15},
        {"latin1", 15},
        {"ISO_8859-9", 23},
        {"HP-ROMAN8", 6},
        {"roman8", 6},
        {"DEC-MCS", 5},
        {"dec", 5},
        {"SHIFT_JIS", 51},
        {"sjis", 51},
        {"CP932", 51},
        {"ISO-2022-JP", 53},
        {"EUC-JP", 57},
        {"BIG5", 59},
        {"GBK", 61},
        {"CP949", 62},
        {"UHC", 62},
        {"CP1256", 30},
        {"HP-TURKISH8", 79},
        {"CP737", 65},
        {"CP866", 67},
        {"cp862", 68},
        {"UTF-16LE", 47},
        {"26", 26},
        {"51", 51},
        {"5", 5},
        {"14", 14},
        {"0", 0},
        {"8", 0},
        {"90", 0},
        {"", 0},
        {"CP1252x", 0},
        {"KOI-7", 0},
        {"99999", 0},
        {"-5", 0},
    };
    for (const Name &n : names) EXPECT_EQ(ParseCharSet(n.text), n.id) << n.text;
}

TEST(CharSetRegistry, KindsAndTables) {
    struct Kind {
        CharSetId id;
        CharSetKind kind;
        CharSetId table;
    };
    // The last column is the table an entry uses, which need not be its own number: 53, 62, 73 and
    // 77 use table 51, while 14, 47 and 69 have 0.
    const Kind kinds[] = {
        {5, CharSetKind::SingleByte, 5},   {14, CharSetKind::Identity, 0},
        {47, CharSetKind::Unicode, 0},     {51, CharSetKind::DoubleByte, 51},
        {53, CharSetKind::DoubleByte, 51}, {62, CharSetKind::DoubleByte, 51},
        {69, CharSetKind::DoubleByte, 0},  {73, CharSetKind::DoubleByte, 51},
        {77, CharSetKind::DoubleByte, 51}, {89, CharSetKind::SingleByte, 89},
    };
    for (const Kind &k : kinds) {
        const CharSetEntry *e = FindCharSet(k.id);
        // Ends the test on a missing entry, since the next checks read through the pointer.
        ASSERT_NE(e, nullptr) << k.id;
        EXPECT_EQ(e->kind, k.kind) << k.id;
        EXPECT_EQ(e->tableId, k.table) << k.id;
    }
    // Numbers without a set. The CharSetInfo test still expects rows for 0, 70, 71, 72, 83 and 84,
    // so having a row does not prove that a set exists.
    for (CharSetId id : {0, 1, 8, 13, 70, 71, 72, 83, 84, 90})
        EXPECT_EQ(FindCharSet(id), nullptr) << id;
    EXPECT_TRUE(IsDoubleByteSet(57));
    EXPECT_FALSE(IsSingleByteSet(57));
    EXPECT_TRUE(IsSingleByteSet(31));
}

TEST(CharSetRegistry, CharSetInfoRows) {
    // Code page, CharSetId, Windows set: every row that has a code page.
    const uint16_t rows[][3] = {
        {1250, 24, 24}, {1251, 25, 25}, {1252, 26, 26}, {1253, 27, 27}, {1254, 28, 28},
        {1255, 29, 29}, {1256, 30, 30}, {437, 31, 26},  {850, 32, 26},  {852, 33, 24},
        {855, 34, 25},  {857, 35, 28},  {860, 36, 26},  {861, 37, 26},  {863, 38, 26},
        {864, 39, 30},  {865, 40, 26},  {869, 41, 27},  {1200, 47, 26}, {932, 51, 51},
        {1041, 58, 51}, {950, 59, 59},  {936, 61, 61},  {949, 62, 62},  {737, 65, 27},
        {866, 67, 25},  {862, 68, 29},  {220, 82, 26},
    };
    // The loop over rows sees only what is listed there; this count also catches an unlisted row
    // that has a code page. Each id below kCharSetInfoRows must have a row, as the pointer is used
    // unchecked.
    size_t withCodePage = 0;
    for (CharSetId id = 0; id < kCharSetInfoRows; ++id)
        withCodePage += CharSetInfo(id)->codePage != 0;
    EXPECT_EQ(withCodePage, std::size(rows));
    // Checked both ways: code page 437 leads to set 31, and row 31 leads back to 437, with 26 as
    // its Windows set.
    for (const auto &r : rows) {
        EXPECT_EQ(CharSetForCodePage(r[0]), r[1]) << r[0];
        EXPECT_EQ(CharSetInfo(r[1])->codePage, r[0]);
        EXPECT_EQ(CharSetInfo(r[1])->windowsSet, r[2]) << r[1];
    }
    // The Windows set of the rows without a code page.
    const uint16_t others[][2] = {
        {0, 26},  {14, 26}, {15, 26}, {16, 24}, {17, 26}, {19, 25}, {20, 30}, {21, 27},
        {22, 29}, {23, 28}, {42, 26}, {43, 62}, {44, 51}, {46, 26}, {48, 26}, {50, 26},
        {52, 51}, {57, 51}, {60, 59}, {63, 27}, {64, 27}, {66, 24}, {69, 51}, {70, 51},
        {71, 26}, {72, 51}, {73, 51}, {74, 29}, {76, 29}, {77, 59}, {78, 28}, {80, 28},
        {81, 25}, {83, 59}, {84, 59}, {85, 89}, {88, 89},
    };
    for (const auto &o : others) {
        EXPECT_EQ(CharSetInfo(o[0])->windowsSet, o[1]) << o[0];
        EXPECT_EQ(CharSetInfo(o[0])->codePage, 0) << o[0];
    }
    // Set 89 is registered, but the rows stop before it. Code page 0 marks a row without one, so
    // looking it up finds no set, just as 1000 does.
    EXPECT_EQ(CharSetInfo(89), nullptr);
    EXPECT_EQ(CharSetForCodePage(0), 0);
    EXPECT_EQ(CharSetForCodePage(1000), 0);
}

TEST(CharSetRegistry, WindowsCharSetNumbers) {
    // Sets 26 and 31 and the unknown 0 all give 0, so that result does not signal an error.
    const uint16_t numbers[][2] = {{24, 238}, {25, 204}, {27, 161}, {28, 162}, {29, 177},
                                   {30, 178}, {51, 128}, {59, 136}, {61, 134}, {62, 129},
                                   {89, 222}, {26, 0},   {31, 0},   {0, 0}};
    for (const auto &n : numbers) EXPECT_EQ(WindowsCharSetNumber(n[0]), n[1]) << n[0];
}

// The extension calls give programs (and the command) the same sets as the registry.
TEST(CharSetRegistryCalls, EverySetByIndexNumberAndEachOfItsNames) {
    auto sets = AllCharSets();
    // Ends the test on a mismatch, so the indexes used below fit both lists.
    ASSERT_EQ(txfile_charset_count(), sets.size());
    for (size_t i = 0; i < sets.size(); ++i) {
        const CharSetEntry &e = sets[i];
        txfile_charset byIndex{}, byId{};
        ASSERT_EQ(txfile_charset_at(i, &byIndex), 1);
        ASSERT_EQ(txfile_charset_find(e.id, &byId), 1);
        EXPECT_EQ(byIndex.id, e.id);
        EXPECT_EQ(byId.id, e.id);
        EXPECT_STREQ(byIndex.name, e.name);
        EXPECT_STREQ(byId.description, e.description);
        EXPECT_EQ(byIndex.code_page, e.codePage);
        EXPECT_EQ(byIndex.windows_set, e.windowsSet);
        const char *kindName = e.kind == CharSetKind::SingleByte   ? "single"
                               : e.kind == CharSetKind::DoubleByte ? "double"
                               : e.kind == CharSetKind::Identity   ? "identity"
                                                                   : "unicode";
        EXPECT_STREQ(byIndex.kind_name, kindName) << e.id;
        EXPECT_EQ(byIndex.kind, e.kind == CharSetKind::SingleByte   ? TXFILE_CHARSET_SINGLE_BYTE
                                : e.kind == CharSetKind::DoubleByte ? TXFILE_CHARSET_DOUBLE_BYTE
                                : e.kind == CharSetKind::Identity   ? TXFILE_CHARSET_IDENTITY
                                                                    : TXFILE_CHARSET_UNICODE);
        EXPECT_EQ(txfile_charset_parse(e.name), e.id) << e.name;
        EXPECT_EQ(txfile_charset_parse(std::to_string(e.id).c_str()), e.id);
        // The list ends at a null pointer. Names, numbers and aliases go through one parser, so an
        // alias that spelled another set's name or number would fail for one of the two.
        for (const char *const *a = byIndex.aliases; *a; ++a)
            EXPECT_EQ(txfile_charset_parse(*a), e.id) << *a;
    }
}

// 0 can mean failure in these calls because no set has the number 0. The count is itself the first
// index past the end, and a null result pointer fails even for index 0 and set 26, which exist.
TEST(CharSetRegistryCalls, UnknownNumbersNamesAndNullArguments) {
    txfile_charset out{};
    EXPECT_EQ(txfile_charset_at(txfile_charset_count(), &out), 0);
    EXPECT_EQ(txfile_charset_at(0, nullptr), 0);
    for (uint16_t id : {0, 8, 13, 70, 90, 65535}) EXPECT_EQ(txfile_charset_find(id, &out), 0) << id;
    EXPECT_EQ(txfile_charset_find(26, nullptr), 0);
    EXPECT_EQ(txfile_charset_parse(nullptr), 0);
    EXPECT_EQ(txfile_charset_parse(""), 0);
    EXPECT_EQ(txfile_charset_parse("8"), 0);  // a resource number, not a set
    EXPECT_EQ(txfile_charset_parse("latin-9"), 0);
    EXPECT_EQ(txfile_charset_parse("sHiFt_JiS"), 51);
    EXPECT_EQ(txfile_charset_parse("437"), 31);  // a numeric alias, not set 437
}

}  // namespace
}  // namespace txf

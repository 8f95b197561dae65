// Wildcard matching of names and exclusion lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "names/matching.h"

using txf::BuildExclusionList;
using txf::IsExcluded;
using txf::MatchWildcard;

TEST(MatchWildcard, DosRules) {
    struct Case {
        const char *name, *pattern;
        int expected;
    };
    const Case cases[] = {
        {"REPORT.TXT", "*.TXT", 1},
        {"REPORT.TXT", "*.txt", 1},  // a to z count as capitals
        {"report.txt", "REPORT.TXT", 1},
        {"REPORT.DOC", "*.TXT", 0},
        {"AB.TXT", "A?.TXT", 1},
        {"A.TXT", "A?.TXT", 1},  // "?" does not take the dot
        {"ABC.TXT", "A?.TXT", 0},
        {"README", "*", 1},  // "*" alone: names without an extension
        {"READ.ME", "*", 0},
        {"READ.ME", "*.*", 1},  // "*.*": names with one
        {"README", "*.*", 0},
        {"ABC", "ABC*", 0},  // the name ends before the "*" is reached
        {"ABCD", "ABC*", 1},
        {"ABCD.TXT", "ABC*", 0},
        {"TEMP.DAT", "TEMP.*", 1},
        {"TEMP", "TEMP.*", 0},
        {"TEMPO.DAT", "TEMP.*", 0},
        {"X.BAK", "*.BAK", 1},
        {"X.BAKE", "*.BAK", 0},
        {"A.B", "?.?", 1},
        {"AB.C", "?.?", 0},
        {"A", "???", 0},  // the name ends before the pattern does
        {"ABC", "???", 1},
        {"ABCD", "???", 0},
        {"", "", 1},
        {"A", "", 0},
        {"", "*", 0},
        {"\xE4.TXT", "\xC4.TXT", 0},  // only a to z fold
        {"\xE4.TXT", "\xE4.TXT", 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.expected, MatchWildcard(c.name, c.pattern)) << c.name << " ~ " << c.pattern;
}

namespace {
// The entries of a list, joined with "|", up to the empty entry that ends it.
std::string Entries(const char *text) {
    std::string list(std::string(text).size() + 2, '#');
    BuildExclusionList(text, list.data());
    std::string joined;
    for (const char *e = list.c_str(); *e; e += std::strlen(e) + 1) {
        if (!joined.empty()) joined.push_back('|');
        joined.append(e);
    }
    return joined;
}
}  // namespace

TEST(ExclusionList, Parsing) {
    struct Case {
        const char *text, *entries;
    };
    const Case cases[] = {
        {"A.TXT, B*.DOC", "A.TXT|B*.DOC"},
        {" *.BAK ,  TEMP.* ", "*.BAK|TEMP.*"},
        {"*.BAK,TEMP.*", "*.BAK|TEMP.*"},
        {"   ", ""},                // spaces only: an empty list
        {"A.TXT,,B.TXT", "A.TXT"},  // an empty entry ends the list
        {",A.TXT", ""},
        {"A.TXT,", "A.TXT"},
        {"A B.TXT", "AB.TXT"},  // every space goes, wherever it stands
        {"X", "X"},
    };
    for (const Case &c : cases) EXPECT_EQ(c.entries, Entries(c.text)) << '"' << c.text << '"';
}

TEST(ExclusionList, IsExcluded) {
    struct Case {
        const char *text, *name;
        int expected;
    };
    const Case cases[] = {
        {"*.BAK, TEMP.*", "OLD.BAK", 1},
        {"*.BAK, TEMP.*", "TEMP.TXT", 1},
        {"*.BAK, TEMP.*", "TEMP", 0},
        {"*.BAK, TEMP.*", "REPORT.TXT", 0},
        {"*.BAK , TEMP.* ", "temp.doc", 1},
        {"   ", "A.TXT", 0},
        {"A.TXT,,B.TXT", "A.TXT", 1},
        {"A.TXT,,B.TXT", "B.TXT", 0},
        {",A.TXT", "A.TXT", 0},
    };
    for (const Case &c : cases) {
        std::string list(std::string(c.text).size() + 2, '\0');
        BuildExclusionList(c.text, list.data());
        EXPECT_EQ(c.expected, IsExcluded(c.name, list.c_str())) << c.text << " / " << c.name;
    }
    EXPECT_EQ(0, IsExcluded(nullptr, "A\0"));
    EXPECT_EQ(0, IsExcluded("A", nullptr));
}

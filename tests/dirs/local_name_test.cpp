// Local names for host names, and numbered names for receivers that must not overwrite.
#include "names/local_name.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/temp_drive.h"
#include "txfile.h"
#include "txfile_host.h"

using txf::BuildLocalName;
using txf::IsLocalNameChar;
using txf::MakeNumberedName;

// The accepted characters are gathered in ascending code order, so one string comparison checks
// both what is allowed and what is refused. The space, the dot, the colon, the backslash and the
// wildcards are absent from the expected string.
TEST(LocalName, AllowedCharacters) {
    std::string allowed;
    for (int c = 1; c < 0x80; ++c)
        if (IsLocalNameChar(static_cast<uint8_t>(c))) allowed += static_cast<char>(c);
    EXPECT_EQ("!#$%&'()-0123456789@ABCDEFGHIJKLMNOPQRSTUVWXYZ^_`abcdefghijklmnopqrstuvwxyz{}~",
              allowed);
    // Bytes from 80h up are accepted one by one, whatever the code page, because they may be
    // letters or halves of a double-byte character.
    for (int c = 0x80; c <= 0xFF; ++c) EXPECT_EQ(1, IsLocalNameChar(static_cast<uint8_t>(c))) << c;
    EXPECT_EQ(0, IsLocalNameChar(0));
}

class LocalNames : public txftest::TempDrive {};

TEST_F(LocalNames, BuildLocalName) {
    struct Case {
        const char *host;
        int result;
        const char *local;
    };
    // A backslash or colon ends the path part, while a slash is merely dropped: "/usr/home/notes"
    // shrinks to "usrhomenotes" and is cut to "usrhomen". The last dot starts the extension and
    // earlier ones vanish, so "my.data.file.txt" gives the base "mydatafile", cut to "mydatafi".
    // Forbidden characters go before the cut to 8 and 3: "TXT;2" becomes "TXT2", then "TXT".
    const Case cases[] = {
        {"LONG-REPORT.TEXT", 1, "LONG-REP.TEX"},
        {"my.data.file.txt", 1, "mydatafi.txt"},
        {"C:\\IN\\file name.c", 1, "C:\\IN\\filename.c"},
        {"DISK:[DIR]DATA.TXT;2", 1, "DISK:DIRDATA.TXT"},
        {"/usr/home/notes", 1, "usrhomen"},
        {"?*+", 0, ""},
        {"+.+", 0, ""},
        {"ReadMe.Txt", 1, "ReadMe.Txt"},
        {".profile", 1, "profile"},
        {"notes.", 1, "notes."},
        {"..\\..\\x", 1, "..\\..\\x"},  // the path part is kept as it is
        {"DIR\\?*", 0, "DIR\\"},        // nothing left: the path part only
        {"a.b", 1, "a.b"},
        {"=a=.=b=", 1, "a.b"},
        {"12345678901.1234", 1, "12345678.123"},
        {"caf\xE9.txt", 1, "caf\xE9.txt"},
    };
    for (const Case &c : cases) {
        char out[128];
        // With the buffer filled beforehand, the empty results below pass only if the call itself
        // writes the terminator.
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(c.result, BuildLocalName(c.host, out)) << c.host;
        EXPECT_STREQ(c.local, out) << c.host;
    }
    char out[128];
    EXPECT_EQ(0, BuildLocalName(nullptr, out));
    EXPECT_EQ(0, BuildLocalName("A", nullptr));
}

TEST_F(LocalNames, DoubleByteCharacters) {
    ASSERT_EQ(0, txfile_host_set_code_pages(932, 932));
    struct Case {
        const char *host, *local;
    };
    // Places are counted in bytes, and a pair is never split. The base ends at the first character
    // that does not fit: in the last case H is left out too, although the eighth place is still
    // free.
    const Case cases[] = {
        {"ABCDEF\x82\xA0.TXT", "ABCDEF\x82\xA0.TXT"},  // seventh and eighth: fills the base
        {"ABCDEFG\x82\xA0.TXT", "ABCDEFG.TXT"},        // eighth and ninth: left out whole
        {"AB.\x82\xA0\x82\xA0", "AB.\x82\xA0"},        // the extension holds 3 places
        // A trail byte 5Ch is no separator: the pair stands ninth and is left out.
        {"ABCDEFG\x95\\H.TXT", "ABCDEFG.TXT"},
    };
    for (const Case &c : cases) {
        char out[128];
        EXPECT_EQ(1, BuildLocalName(c.host, out)) << c.host;
        EXPECT_STREQ(c.local, out);
    }
}

// A path part that leaves no room for an 8.3 name in 128 bytes is refused.
TEST_F(LocalNames, PathPartThatLeavesNoRoom) {
    // The limit is exact: 115 bytes of path, 12 for a full 8.3 name and the terminator make 128.
    std::string fits = std::string(114, 'd') + "\\";  // 115 bytes of path
    char out[128 + 16];
    std::memset(out, '#', sizeof out);
    ASSERT_EQ(1, TXFILEMAKELOCALNAME((fits + "LONGFILENAME.TEXT").c_str(), out));
    EXPECT_EQ(fits + "LONGFILE.TEX", out);
    EXPECT_EQ('#', out[128]);

    // One byte more is refused even for "A.TXT", which would fit: room is required for the longest
    // 8.3 name, not for the actual one.
    std::string tooLong = std::string(115, 'd') + "\\";
    TXFILEERRORCLEAR();
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(0, TXFILEMAKELOCALNAME((tooLong + "A.TXT").c_str(), out));
    EXPECT_EQ(5, TXFILEERRORVAL());
    EXPECT_EQ('#', out[128]);
    std::string huge(4000, 'x');
    EXPECT_EQ(0, TXFILEMAKELOCALNAME((huge + ":" + huge).c_str(), out));

    // A long name without a path part is simply cut.
    ASSERT_EQ(1, TXFILEMAKELOCALNAME((huge + "." + huge).c_str(), out));
    EXPECT_STREQ("xxxxxxxx.xxx", out);
}

TEST_F(LocalNames, MakeLocalNameRecordsError5) {
    char out[128];
    TXFILEERRORCLEAR();
    EXPECT_EQ(0, TXFILEMAKELOCALNAME("?*+", out));
    EXPECT_EQ(5, TXFILEERRORVAL());
    TXFILEERRORCLEAR();
    EXPECT_EQ(0, TXFILEMAKELOCALNAME(nullptr, out));
    EXPECT_EQ(5, TXFILEERRORVAL());
    TXFILEERRORCLEAR();
    EXPECT_EQ(0, TXFILEMAKELOCALNAME("A.TXT", nullptr));
    EXPECT_EQ(5, TXFILEERRORVAL());
}

TEST(NumberedName, Candidates) {
    struct Case {
        const char *name;
        int number;
        const char *candidate;
    };
    // The number fills the base up to 8 places, with at least one digit and at most three: REPORT
    // leaves two, so 5 becomes "05". When the number needs more digits than are free, the base is
    // cut instead: LONGNAME with 42 keeps six bytes.
    const Case cases[] = {
        {"AB.TXT", 7, "AB007.TXT"},
        {"AB.TXT", 0, "AB000.TXT"},
        {"FILENAM.TXT", 5, "FILENAM5.TXT"},
        {"REPORT.TXT", 5, "REPORT05.TXT"},
        {"LONGNAME.TXT", 5, "LONGNAM5.TXT"},
        {"LONGNAME.TXT", 42, "LONGNA42.TXT"},
        {"LONGNAME.TXT", 999, "LONGN999.TXT"},
        {"LONGNAME.TXT", 100, "LONGN100.TXT"},
        {"README", 3, "README03"},
        {"ABCDE", 12, "ABCDE012"},
        {"ABCDEF", 12, "ABCDEF12"},
        {"A", 999, "A999"},
        {"..X.TXT", 1, "..X001.TXT"},  // leading dots belong to the base
        {"A.B.C", 4, "A004.B.C"},      // the first dot starts the extension
        {"", 9, "009"},
    };
    for (const Case &c : cases) {
        char out[128];
        MakeNumberedName(c.name, c.number, out);
        EXPECT_STREQ(c.candidate, out) << c.name << " " << c.number;
    }
}

TEST(NumberedName, SequenceForReport) {
    char out[128];
    // Six letters leave two places, so the name changes shape at 100, where the third digit pushes
    // out the T.
    for (int n = 0; n <= 999; ++n) {
        MakeNumberedName("REPORT.TXT", n, out);
        char expected[32];
        if (n < 10)
            std::snprintf(expected, sizeof expected, "REPORT0%d.TXT", n);
        else if (n < 100)
            std::snprintf(expected, sizeof expected, "REPORT%d.TXT", n);
        else
            std::snprintf(expected, sizeof expected, "REPOR%d.TXT", n);
        ASSERT_STREQ(expected, out) << n;
    }
    // An 8-byte base keeps 5 bytes with three-digit numbers.
    MakeNumberedName("ABCDEFGH.TXT", 123, out);
    EXPECT_STREQ("ABCDE123.TXT", out);
}

TEST(NumberedName, BoundedByTheDestination) {
    std::string base(200, 'b');
    char out[20];
    std::memset(out, '#', sizeof out);
    MakeNumberedName((base + ".TXT").c_str(), 5, out, 16);
    EXPECT_EQ("bbbbbbb5.TXT", std::string(out));
    // Here the extension gives way: "AB005." takes 6 bytes, 9 of the 200 letters follow, and the
    // terminator is the sixteenth byte.
    MakeNumberedName(("AB." + base).c_str(), 5, out, 16);
    EXPECT_EQ(15u, std::strlen(out));
    EXPECT_EQ('#', out[16]);
}

TEST_F(LocalNames, NewNameSkipsTakenNumbers) {
    writeHostFile("REPORT.TXT", "r");
    writeHostFile("REPORT00.TXT", "r");
    writeHostFile("REPORT01.TXT", "r");
    char out[128];
    EXPECT_EQ(1, TXFILEMAKENEWNAME("report.txt", out));
    EXPECT_STREQ("report02.txt", out);  // the host name's case is kept
    // The answer is 02 again because the call only proposes a name and creates no file. Until the
    // caller creates it, the same name can be given twice.
    EXPECT_EQ(1, TXFILEMAKENEWNAME("REPORT.TXT", out));
    EXPECT_STREQ("REPORT02.TXT", out);

    writeHostFile("AB.TXT", "a");
    EXPECT_EQ(1, TXFILEMAKENEWNAME("AB.TXT", out));
    EXPECT_STREQ("AB000.TXT", out);

    std::filesystem::create_directory(host("IN"));
    writeHostFile("IN/LONG-REP.TEX", "x");
    EXPECT_EQ(1, TXFILEMAKENEWNAME("C:\\IN\\LONG-REPORT.TEXT", out));
    EXPECT_STREQ("C:\\IN\\LONG-RE0.TEX", out);  // an 8-byte base gives way to the digits
}

// Result 0 does not mean that there is no name: when the local name is free, it is in the buffer.
// Error 5 accompanies both this case and a host name that leaves nothing, so the error value alone
// cannot tell them apart.
TEST_F(LocalNames, NewNameWhenTheLocalNameIsFree) {
    char out[128];
    TXFILEERRORCLEAR();
    EXPECT_EQ(0, TXFILEMAKENEWNAME("fresh name.txt", out));
    EXPECT_STREQ("freshnam.txt", out);
    EXPECT_EQ(5, TXFILEERRORVAL());  // as the existence test left it

    TXFILEERRORCLEAR();
    EXPECT_EQ(0, TXFILEMAKENEWNAME("+.+", out));
    EXPECT_EQ(5, TXFILEERRORVAL());
}

TEST_F(LocalNames, NewNameWhenAllNumbersAreTaken) {
    writeHostFile("AB.TXT", "a");
    char name[32];
    for (int n = 0; n <= 999; ++n) {
        // Three padded digits match the candidates for a two-letter base, so these files occupy
        // every number from 000 to 999.
        std::snprintf(name, sizeof name, "AB%03d.TXT", n);
        writeHostFile(name, "");
    }
    char out[128];
    TXFILEERRORCLEAR();
    // Error 2 sets this result 0 apart from that of a free name. The buffer then holds the name of
    // an existing file, which a receiver that must not overwrite cannot use.
    EXPECT_EQ(0, TXFILEMAKENEWNAME("AB.TXT", out));
    EXPECT_EQ(2, TXFILEERRORVAL());
    EXPECT_STREQ("AB999.TXT", out);  // the last candidate tried
}

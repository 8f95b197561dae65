// Name checks and splitting: the 8.3 check, the shortening of long base names, the
// extract routines, printer devices, and the 128-byte limit of every name buffer.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "frame/windows.h"
#include "names/names.h"
#include "support/temp_drive.h"
#include "txfile.h"
#include "txfile_host.h"

namespace {

using txf::NameBufferSize;

// Feeds names to the txf routines and their TXFILE exports and compares the result, the
// destination bytes and the recorded error with fixed expectations. Tables of cases run in loops
// that put the name or its length into the failure message. The recorded error outlives a call, so
// tests that read it first clear it or rely on what the previous call left. Tests of copying fill
// the destination with a known pattern beforehand, or use GuardedBuffer to catch writes past the
// limit. Tests that need particular code pages set them first through the host layer.
class NameChecks : public txftest::FreshHost {
  protected:
    // Switches to a double-byte code page (932); false when the host layer has none.
    static bool UseDoubleByteCodePage() {
        // A successful switch is not enough: 95h must also count as a lead byte, because the
        // double-byte cases are built on the pair 95h 5Ch.
        return txfile_host_set_code_pages(932, 932) == 0 && txf::IsDBCSLeadByte(0x95);
    }
};

// A name of exactly `length` bytes (at least 7) whose last component is "A.TXT".
std::string NameOfLength(size_t length) { return std::string(length - 6, 'D') + "\\A.TXT"; }

// A 128-byte destination followed by guard bytes that nothing may touch.
struct GuardedBuffer {
    // With 64 guard bytes behind the 128 of the name, an overrun first changes memory that this
    // object owns.
    char bytes[NameBufferSize + 64];
    // The pattern covers the first 128 bytes too, so no terminator exists there until the routine
    // under test writes one.
    GuardedBuffer() { std::memset(bytes, '#', sizeof bytes); }
    char *data() { return bytes; }
    bool guardIntact() const {
        // Starts at index 128, the first byte past the name; what the routine left in the
        // permitted part does not matter here.
        for (size_t i = NameBufferSize; i < sizeof bytes; ++i)
            if (bytes[i] != '#') return false;
        return true;
    }
};

TEST_F(NameChecks, ValidateTable) {
    struct Case {
        const char *name;
        uint16_t code;  // 0: valid
    } cases[] = {
        {"ABCDEFGH.TXT", 0},
        {"ABCDEFGHI.TXT", 18},
        {"A.TEXT", 19},
        {"ABCDEFGHI.TEXT", 18},  // the base name is reported first
        {".TXT", 0},
        {".", 0},
        {"..", 0},
        {"", 5},
        {"C:\\DIR\\", 5},
        {"C:", 5},
        {"DIR/", 5},
        {"A.B.C", 0},  // extension "B.C"
        {"A.B.C.D", 19},
        {"ABC.", 0},
        {"ABCDEFGH", 0},
        {"A*?.TXT", 0},
        {"C:\\LONGDIRECTORYNAME\\A.TXT", 0},
        {"LONG/DIRECTORY:NAMES\\ABCDEFGHI", 18},
        {"C:ABCDEFGH.TX", 0},
        {"a b.c d", 0},  // only lengths count
    };
    // The split is at the first dot: A.B.C.D has the extension B.C.D, five bytes, and gives 19,
    // while B.C in A.B.C is three and passes.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.code, txf::CheckFileName(c.name));
        // Success does not reset the error value, so without this a valid row would still read the
        // code of an invalid row before it.
        TXFILEERRORCLEAR();
        EXPECT_EQ(c.code == 0 ? 1 : 0, TXFILEVALIDATEFILENAME(c.name));
        EXPECT_EQ(c.code, TXFILEERRORVAL());
    }
    EXPECT_EQ(5, txf::CheckFileName(nullptr));
    EXPECT_EQ(0, TXFILEVALIDATEFILENAME(nullptr));
    // The last row of the table was valid and began with a clear, so this 5 comes from the null
    // name.
    EXPECT_EQ(5, TXFILEERRORVAL());
}

TEST_F(NameChecks, ValidSuccessKeepsEarlierError) {
    TXFILEERRORCLEAR();
    // Nothing is cleared between the two calls, so the 18 read at the end is the one recorded for
    // this nine-byte name.
    EXPECT_EQ(0, TXFILEVALIDATEFILENAME("ABCDEFGHI"));
    EXPECT_EQ(1, TXFILEVALIDATEFILENAME("A.TXT"));
    EXPECT_EQ(18, TXFILEERRORVAL());
}

TEST_F(NameChecks, DoubleByteCharacters) {
    if (!UseDoubleByteCodePage()) GTEST_SKIP() << "no double-byte code page in the host layer";
    // 95h 5Ch is one character: its trail byte is not a "\".
    struct Case {
        const char *name;
        uint16_t code;
    } cases[] = {
        {"ABCDEFG\x95\x5C", 18},  // seven bytes and one double-byte character
        {"ABCDEF\x95\x5C", 0},   {"ABCDEF\x95\x5CG.TXT", 18}, {"DIR\\\x95\x5C\x95\x5C.TXT", 0},
        {"ABCDEFGH\x95", 18},  // a lead byte before the NUL is one byte: nine in all
        {"ABCDEFG\x95", 0},
    };
    // The limit counts bytes: ABCDEF and the pair make eight and pass, ABCDEFG and the pair make
    // nine and give 18. If 5Ch were taken for a separator, both names would end in an empty
    // component and give 5.
    for (const Case &c : cases) EXPECT_EQ(c.code, txf::CheckFileName(c.name)) << c.name;
}

TEST_F(NameChecks, MakeName) {
    char dest[NameBufferSize];
    struct Case {
        std::string source;
        int16_t result;
        // Validity and copying are separate: ABCDEFGHI.TXT returns 0 but is still copied whole. A
        // name of 128 bytes or more, which leaves no room for the NUL, is not copied.
        bool copied;
    } cases[] = {
        {"A.TXT", 1, true},           {"ABCDEFGHI.TXT", 0, true},    {"C:\\DIR\\", 0, true},
        {NameOfLength(127), 1, true}, {NameOfLength(128), 0, false}, {NameOfLength(129), 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source.size());
        // The fill proves that the zeros checked below were written by this call and were not
        // there before.
        std::memset(dest, 'x', sizeof dest);
        TXFILEERRORCLEAR();
        EXPECT_EQ(c.result, TXFILEMAKENAME(c.source.c_str(), dest));
        if (c.copied) {
            EXPECT_EQ(c.source, dest);
            // The buffer is padded to its end, not just terminated: after A.TXT, bytes 5 to 127
            // must be zero.
            for (size_t i = c.source.size(); i < sizeof dest; ++i) ASSERT_EQ('\0', dest[i]);
        } else {
            for (char b : dest) ASSERT_EQ('\0', b);
        }
        EXPECT_EQ(0, TXFILEERRORVAL());  // nothing recorded
    }
    EXPECT_EQ(0, TXFILEMAKENAME(nullptr, dest));
    EXPECT_EQ(0, TXFILEMAKENAME("A.TXT", nullptr));
}

TEST_F(NameChecks, ExtractTable) {
    struct Case {
        const char *name;
        const char *namePart;
        // 0 means that the name has no path part; the destination then keeps its former content.
        int16_t pathResult;
        const char *pathPart;
    } cases[] = {
        {"FILE.TXT", "FILE.TXT", 0, nullptr},
        {"C:FILE.TXT", "FILE.TXT", 1, "C:"},
        {"C:\\DIR\\A.TXT", "A.TXT", 1, "C:\\DIR\\"},
        {"C:\\DIR\\", "", 1, "C:\\DIR\\"},
        {"A/B/C.TXT", "C.TXT", 1, "A/B/"},
        {"\\", "", 1, "\\"},
        {"", "", 0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        char dest[NameBufferSize] = "unchanged";
        EXPECT_EQ(1, TXFILEEXTRACTFILENAME(c.name, dest));
        EXPECT_STREQ(c.namePart, dest);
        std::strcpy(dest, "unchanged");
        EXPECT_EQ(c.pathResult, TXFILEEXTRACTPATH(c.name, dest));
        EXPECT_STREQ(c.pathPart ? c.pathPart : "unchanged", dest);
        // In place: the name is cut.
        char inPlace[NameBufferSize];
        std::strcpy(inPlace, c.name);
        // Source and destination are one buffer: C:FILE.TXT becomes C:, while FILE.TXT, having no
        // path, stays whole.
        EXPECT_EQ(c.pathResult, TXFILEEXTRACTPATH(inPlace, inPlace));
        EXPECT_STREQ(c.pathPart ? c.pathPart : c.name, inPlace);
    }
    char dest[NameBufferSize];
    EXPECT_EQ(0, TXFILEEXTRACTFILENAME(nullptr, dest));
    EXPECT_EQ(0, TXFILEEXTRACTFILENAME("A", nullptr));
    EXPECT_EQ(0, TXFILEEXTRACTPATH(nullptr, dest));
    EXPECT_EQ(0, TXFILEEXTRACTPATH("C:A", nullptr));
}

TEST_F(NameChecks, ExtractNeverWritesPastTheBuffer) {
    // A part that cannot fit 128 bytes is refused; a part of 127 bytes fits.
    for (size_t length : {127u, 128u, 200u}) {
        SCOPED_TRACE(length);
        std::string part(length, 'N');
        GuardedBuffer dest;
        // The limit applies to the part, not to the source: with a part of 127 bytes the whole
        // name is 130 bytes long and still passes.
        EXPECT_EQ(length < 128 ? 1 : 0,
                  TXFILEEXTRACTFILENAME(("C:\\" + part).c_str(), dest.data()));
        EXPECT_TRUE(dest.guardIntact());
        GuardedBuffer path;
        // One byte shorter because the backslash belongs to the path: 126 + 1 = 127 fits, 127 + 1
        // = 128 does not.
        std::string dir(length - 1, 'P');
        EXPECT_EQ(length < 128 ? 1 : 0, TXFILEEXTRACTPATH((dir + "\\A.TXT").c_str(), path.data()));
        EXPECT_TRUE(path.guardIntact());
        if (length < 128) {
            EXPECT_EQ(dir + "\\", path.data());
        }
    }
}

TEST_F(NameChecks, FixLongFileName) {
    struct Case {
        const char *name;
        const char *fixed;
    } cases[] = {
        {"C:\\DIR\\VERYLONGNAME.TXT", "C:\\DIR\\VERYLONG"},
        {"LONGNAMEXX", "LONGNAME"},
        {"A/B:LONGERNAME.C", "A/B:LONGERNA"},
        {"ABCDEFGH.TXT", "ABCDEFGH.TXT"},
        {"SHORT", "SHORT"},
        {"C:\\DIR\\", "C:\\DIR\\"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        char name[NameBufferSize];
        std::strcpy(name, c.name);
        // A base name over eight bytes is cut after the eighth, and all that follows goes with it,
        // the extension included. The routine works in place, so each row gets its own writable
        // copy.
        EXPECT_EQ(0, txf::FixLongFileName(name));
        EXPECT_STREQ(c.fixed, name);
        EXPECT_NE(18, txf::CheckFileName(name));
    }
    EXPECT_EQ(5, txf::FixLongFileName(nullptr));
    // 128 bytes and a NUL exceed a name buffer, so the name is refused with 5 and must stay as it
    // was.
    std::string tooLong(128, 'L');
    EXPECT_EQ(5, txf::FixLongFileName(tooLong.data()));
    EXPECT_EQ(std::string(128, 'L'), tooLong);
}

TEST_F(NameChecks, FixLongFileNameKeepsDoubleByteCharacterWhole) {
    if (!UseDoubleByteCodePage()) GTEST_SKIP() << "no double-byte code page in the host layer";
    // A cut at eight bytes would keep 95h without its trail byte, so it falls back to seven. The
    // letter after \x5C must not be a hex digit, or it would become part of the escape.
    char name[NameBufferSize] = "D\\ABCDEFG\x95\x5CXYZ.TXT";
    EXPECT_EQ(0, txf::FixLongFileName(name));
    EXPECT_STREQ("D\\ABCDEFG", name);
    // Here the pair fills bytes seven and eight exactly, so it stays.
    char exact[NameBufferSize] = "ABCDEF\x95\x5CXYZ";
    EXPECT_EQ(0, txf::FixLongFileName(exact));
    EXPECT_STREQ("ABCDEF\x95\x5C", exact);
}

TEST_F(NameChecks, PrinterDevices) {
    struct Case {
        const char *s;
        int16_t printer;
    } cases[] = {
        {"LPT1", 1}, {"lpt2", 1},     {"Lpt3", 1}, {"prn", 1}, {"PRN", 1}, {"LPT4", 0},
        {"LPT", 0},  {"LPT1.TXT", 0}, {"PRN:", 0}, {"NUL", 0}, {"CON", 0}, {"", 0},
    };
    // The whole string must match, in either case: a trailing colon or an extension makes it an
    // ordinary name.
    for (const Case &c : cases) EXPECT_EQ(c.printer, txf::IsPrinterDevice(c.s)) << c.s;
    EXPECT_EQ(0, txf::IsPrinterDevice(nullptr));
}

TEST_F(NameChecks, PrepareDosNameRefusesLongNamesBeforeCopying) {
    struct Case {
        size_t length;
        uint16_t code;
    } cases[] = {{127, 0}, {128, 5}, {129, 5}, {1000, 5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        // DosNameBuffer is shared by the calls, so the marker is set again for each row to show
        // that a refusal leaves it alone.
        std::strcpy(txf::DosNameBuffer, "BEFORE");
        std::string name = NameOfLength(c.length);
        // Lower case goes in and upper case is expected back, so a plain copy would fail. The cast
        // to unsigned char keeps the argument within the range tolower accepts.
        for (char &b : name) b = static_cast<char>(std::tolower(static_cast<unsigned char>(b)));
        EXPECT_EQ(c.code, txf::PrepareDosName(name.c_str()));
        if (c.code == 0) {
            EXPECT_EQ(NameOfLength(c.length), txf::DosNameBuffer);
        } else {
            EXPECT_STREQ("BEFORE", txf::DosNameBuffer);
        }
    }
    EXPECT_EQ(5, txf::PrepareDosName(nullptr));
    GuardedBuffer into;
    EXPECT_EQ(5, txf::PrepareDosNameInto(std::string(128, 'a').c_str(), into.data()));
    EXPECT_TRUE(into.guardIntact());
}

TEST_F(NameChecks, PrepareDosNameUpperCasesIntoTheOemSet) {
    // "café" in the Windows set: é (E9h) upper-cases to É (C9h), which is 90h in 437.
    ASSERT_EQ(0, txfile_host_set_code_pages(1252, 437));
    EXPECT_EQ(0, txf::PrepareDosName("c:\\caf\xE9.txt"));
    // Both steps show in the byte 90h: upper-casing alone would leave C9h, and conversion alone
    // would give 82h, the lower-case letter in 437.
    EXPECT_STREQ("C:\\CAF\x90.TXT", txf::DosNameBuffer);
}

}  // namespace

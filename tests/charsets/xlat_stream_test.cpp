// The translating reader and writer of a file: switching, suspending, dead keys, the
// queues, the block fast paths against the byte chain, and real text against iconv.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "charsets/xlat_state.h"
#include "streams/layer_hooks.h"
#include "support/temp_drive.h"
#include "txfile.h"
#include "txfile_host.h"
#include "xlat_support.h"

namespace {

using xlattest::ReadTranslated;
using xlattest::WriteTranslated;

constexpr uint16_t kLatin1 = 15, kCp1252 = 26, kCp437 = 31, kRoman8 = 6;

// Tests reach files through the exported calls and check them from the host side. Written bytes
// are compared after TXFILECLOSE, so buffered data has reached the file by then. The helpers use
// EXPECT, so a failed call is reported and the test goes on.
class XlatStream : public txftest::TempDrive {
  protected:
    // The name is copied into a local string because data() of a non-const string gives the call a
    // writable buffer.
    uint16_t Open(const char *name, uint16_t mode = 0) {
        std::string n = name;
        return TXFILEOPEN(n.data(), mode);
    }
    uint16_t Create(const char *name) {
        std::string n = name;
        return TXFILECREATE(n.data(), 1);
    }
    // The result is cut to the count delivered, so a request may exceed what is left: asking for
    // 10 bytes of a three-byte file returns three characters.
    std::string ReadSome(uint16_t h, uint16_t count) {
        std::string buf(count, '\0');
        uint16_t got = 0;
        EXPECT_EQ(TXFILEREAD(h, buf.data(), count, &got), 1);
        buf.resize(got);
        return buf;
    }
    // The count is 16 bits wide, so a string must stay below 65536 bytes; a longer one would be
    // cut by the cast and fail the comparison with put. A literal passed here ends at its first
    // NUL.
    void Write(uint16_t h, const std::string &s) {
        uint16_t put = 0;
        EXPECT_EQ(TXFILEWRITE(h, s.data(), static_cast<uint16_t>(s.size()), &put), 1);
        EXPECT_EQ(put, s.size());
    }
    // Built byte by byte because a literal would end at 00h. Each byte equals its index, which
    // lets a test compare position i with i.
    static std::string AllBytes() {
        std::string s;
        for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
        return s;
    }
};

TEST_F(XlatStream, SameSetWithoutFlagsSwitchesOff) {
    uint16_t h = Create("OFF.TXT");
    ASSERT_NE(h, 0);
    ASSERT_EQ(TXFILESETCHARSETFLAGS(h, kCp1252, kCp437, XF_ENABLE, 0), 0);
    EXPECT_TRUE(txf::LookupFile(h)->flags & FO_XLAT);
    // Measured while the state exists, so the strict comparison below shows that switching off
    // frees the state as well as clearing FO_XLAT.
    size_t withState = txfile_host_heap_in_use();
    ASSERT_EQ(TXFILESETCHARSETFLAGS(h, kCp1252, kCp1252, 0, 0), 0);
    EXPECT_FALSE(txf::LookupFile(h)->flags & FO_XLAT);
    EXPECT_LT(txfile_host_heap_in_use(), withState);
    // The earlier 437 translation would have stored 82h here.
    Write(h, "\xE9");
    TXFILECLOSE(h);
    EXPECT_EQ(readHostFile("OFF.TXT"), "\xE9");
}

// XF_ENABLE keeps the translation on even for equal sets, so each byte still passes through a
// table. A byte with no character in the set becomes a space, while controls below 20h stay. The
// table also leaves 80h, 8Eh and 9Eh empty, where current 1252 has the euro sign and the Z carons.
TEST_F(XlatStream, SameSetWithEnableKeepsAllButTheHoles) {
    WriteTranslated("HOLES.TXT", AllBytes(), kCp1252, kCp1252, XF_ENABLE, 0);
    std::string got = readHostFile("HOLES.TXT");
    ASSERT_EQ(got.size(), 256u);
    for (int i = 0; i < 256; ++i) {
        bool hole = i == 0x80 || i == 0x81 || i == 0x8D || i == 0x8E || i == 0x8F || i == 0x90 ||
                    i == 0x9D || i == 0x9E;
        // The cast matters where char is signed: E9h would otherwise compare as -23 with 233.
        EXPECT_EQ(static_cast<uint8_t>(got[i]), hole ? 0x20 : i) << "byte " << i;
    }
}

TEST_F(XlatStream, StateTogglesMidFile) {
    writeHostFile("E9.TXT", "\xE9\xE9\xE9\xE9");
    uint16_t h = Open("E9.TXT");
    ASSERT_NE(h, 0);
    ASSERT_EQ(TXFILESETCHARSETFLAGS(h, kCp1252, kCp437, XF_ENABLE, 0), 0);
    // Reading one byte at a time puts the switch between two equal bytes. If the reader kept
    // translated bytes in advance, the next read would still give 82h after the table was
    // suspended.
    EXPECT_EQ(ReadSome(h, 1), "\x82");
    EXPECT_EQ(TXFILESETCHARSETSTATE(h, 0), 0);
    EXPECT_EQ(ReadSome(h, 1), "\xE9");
    EXPECT_EQ(TXFILESETCHARSETSTATE(h, 1), 0);
    EXPECT_EQ(ReadSome(h, 2), "\x82\x82");
    TXFILECLOSE(h);

    // The writer too.
    h = Create("W.TXT");
    ASSERT_EQ(TXFILESETCHARSETFLAGS(h, kCp1252, kCp437, XF_ENABLE, 0), 0);
    Write(h, "\xE9");
    EXPECT_EQ(TXFILESETCHARSETSTATE(h, 0), 0);
    Write(h, "\xE9");
    // A nonzero state other than 1 resumes translation too.
    EXPECT_EQ(TXFILESETCHARSETSTATE(h, 7), 0);
    Write(h, "\xE9");
    TXFILECLOSE(h);
    EXPECT_EQ(readHostFile("W.TXT"), "\x82\xE9\x82");
}

TEST_F(XlatStream, WithoutEnableTheTableIsNeverApplied) {
    writeHostFile("E9.TXT", "\xE9\xE9");
    uint16_t h = Open("E9.TXT");
    ASSERT_EQ(TXFILESETCHARSETFLAGS(h, kCp1252, kCp437, 0, 0), 0);
    // The state is attached because the sets differ, even though no flag is given. Resuming it
    // below does not stand in for XF_ENABLE, so E9h stays E9h both times.
    EXPECT_TRUE(txf::LookupFile(h)->flags & FO_XLAT);
    EXPECT_EQ(ReadSome(h, 1), "\xE9");
    EXPECT_EQ(TXFILESETCHARSETSTATE(h, 1), 0);
    EXPECT_EQ(ReadSome(h, 1), "\xE9");
    TXFILECLOSE(h);
}

TEST_F(XlatStream, HandlesAndMemory) {
    TXFILEERRORCLEAR();
    // Handle 0 gives error 11 both as the result and as the recorded error. The record is cleared
    // before each call so that neither check can see an older value.
    EXPECT_EQ(TXFILESETCHARSETFLAGS(0, kCp1252, kCp437, XF_ENABLE, 0), 11);
    EXPECT_EQ(TXFILEERRORVAL(), 11);
    TXFILEERRORCLEAR();
    EXPECT_EQ(TXFILESETCHARSETSTATE(0, 1), 11);
    EXPECT_EQ(TXFILEERRORVAL(), 11);

    uint16_t h = Create("MEM.TXT");
    ASSERT_NE(h, 0);
    // A file without translation: suspending does nothing.
    EXPECT_EQ(TXFILESETCHARSETSTATE(h, 0), 0);
    ASSERT_EQ(TXFILESETCHARSETFLAGS(h, kCp1252, kCp437, XF_ENABLE, 0), 0);
    size_t once = txfile_host_heap_in_use();
    ASSERT_EQ(TXFILESETCHARSETFLAGS(h, kCp1252, kCp437, XF_ENABLE, 0), 0);
    // Setting the same translation again must release the earlier state, or the heap would grow
    // with each call.
    EXPECT_EQ(txfile_host_heap_in_use(), once);  // exactly one state

    // No memory for a new state: error 10, and the file keeps its translation.
    txf::XlatState *before = txf::LookupFile(h)->xlat;
    // The old state may be given up only once the new one has been allocated. The pointer
    // comparison below proves this; the written byte alone would not, since E9h gives 82h from
    // 8859-1 as well as from 1252.
    txfile_host_fail_allocation(1);
    TXFILEERRORCLEAR();
    EXPECT_EQ(TXFILESETCHARSETFLAGS(h, kLatin1, kCp437, XF_ENABLE, 0), 10);
    EXPECT_EQ(TXFILEERRORVAL(), 10);
    txfile_host_fail_allocation(0);
    EXPECT_EQ(txf::LookupFile(h)->xlat, before);
    Write(h, "\xE9");
    TXFILECLOSE(h);
    EXPECT_EQ(readHostFile("MEM.TXT"), "\x82");
}

// HP Roman-8 accented letters as dead keys on a 7-bit HP terminal.
TEST_F(XlatStream, HpDeadKeysOnTheTargetSide) {
    writeHostFile("HP.TXT", "\xE2x\xEBy");  // a circumflex, a diaeresis in 1252
    // Four bytes in the file become six for the caller, because each accented letter is delivered
    // as accent and letter. In this variant the tilde stands for the diaeresis, so EBh reads as
    // "~e". With reads of one byte, the letter has to wait in the state until the next call.
    EXPECT_EQ(ReadTranslated("HP.TXT", kCp1252, kRoman8, XF_ENABLE | XF_NATIONAL_OUT, 5), "^ax~ey");
    // One byte per read still gives the pair, accent first.
    EXPECT_EQ(ReadTranslated("HP.TXT", kCp1252, kRoman8, XF_ENABLE | XF_NATIONAL_OUT, 5, 1),
              "^ax~ey");
    // Variant 12: acute and grave accents.
    writeHostFile("HP2.TXT", "\xE9\xE0");
    // Here the apostrophe is the acute accent and the backquote the grave: E9h gives "'e" and E0h
    // gives "`a".
    EXPECT_EQ(ReadTranslated("HP2.TXT", kCp1252, kRoman8, XF_ENABLE | XF_NATIONAL_OUT, 12), "'e`a");
}

// The writer holds an accent until the next byte arrives. If the two compose, the HP letter goes
// through the table, so "^a" ends as the single 1252 byte E2h.
TEST_F(XlatStream, HpDeadKeysOnTheSourceSide) {
    const uint16_t flags = XF_ENABLE | XF_NATIONAL_IN;
    WriteTranslated("A.TXT", "^a^x", kRoman8, kCp1252, flags, 5);
    EXPECT_EQ(readHostFile("A.TXT"), "\xE2x");  // the accent before x is dropped

    // Split across two writes.
    uint16_t h = Create("B.TXT");
    ASSERT_EQ(TXFILESETCHARSETFLAGS(h, kRoman8, kCp1252, flags, 5), 0);
    // The held accent counts as written: Write expects put to be 1 although nothing goes to the
    // file yet. The accent is kept in the state of the file, so the next call can complete it.
    Write(h, "~");
    Write(h, "e");
    Write(h, "^");
    TXFILECLOSE(h);  // an accent still held at close is not written
    EXPECT_EQ(readHostFile("B.TXT"), "\xEB");

    WriteTranslated("C.TXT", "'e`a~u", kRoman8, kCp1252, flags, 15);
    EXPECT_EQ(readHostFile("C.TXT"), "\xE9\xE0\xFC");
    // Without a national side, no dead keys.
    WriteTranslated("D.TXT", "^a", kRoman8, kCp1252, XF_ENABLE, 5);
    // The variant number has no effect unless a national flag selects a side.
    EXPECT_EQ(readHostFile("D.TXT"), "^a");
}

TEST_F(XlatStream, EndOfRecordPassesAndResetsTheShiftState) {
    uint16_t h = Create("EOR.TXT");
    ASSERT_EQ(TXFILESETTRANSLATION(h, TM_EOL_AS_CRLF, 8), 0);
    ASSERT_EQ(TXFILESETCHARSETFLAGS(h, kCp1252, kCp437, XF_ENABLE, 0), 0);
    txf::FileObject *fo = txf::LookupFile(h);
    // Set by hand, since neither of these single-byte sets would enter a shift state. The byte
    // that follows is still translated by the table; only the end of record resets the state.
    fo->xlat->shiftState = txf::SHIFT_KANJI;
    EXPECT_EQ(txf::XlatPutByte(fo, 0xE9), 0x82);
    // The end of record lies outside the byte range, so the test asks only for a result that is
    // not negative, which would mean failure.
    EXPECT_GE(txf::XlatPutByte(fo, txf::EndOfRecord), 0);
    EXPECT_EQ(fo->xlat->shiftState, txf::SHIFT_NONE);
    TXFILECLOSE(h);
    EXPECT_EQ(readHostFile("EOR.TXT"), "\x82\r\n");

    // A line end after a held dead key drops the accent and is written as itself, not
    // looked up in the 256-byte table.
    h = Create("EOR2.TXT");
    ASSERT_EQ(TXFILESETTRANSLATION(h, TM_EOL_AS_CRLF, 8), 0);
    ASSERT_EQ(TXFILESETCHARSETFLAGS(h, kRoman8, kCp1252, XF_ENABLE | XF_NATIONAL_IN, 5), 0);
    fo = txf::LookupFile(h);
    EXPECT_EQ(txf::XlatPutByte(fo, '^'), '^');
    EXPECT_GE(txf::XlatPutByte(fo, txf::EndOfRecord), 0);
    // Had the accent survived the line end, this letter would have composed with it and been
    // stored as E2h.
    EXPECT_GE(txf::XlatPutByte(fo, 'a'), 0);
    TXFILECLOSE(h);
    EXPECT_EQ(readHostFile("EOR2.TXT"), "\r\na");
}

TEST_F(XlatStream, LineEndsFromTheTextModeAreNotTranslated) {
    // Over the text mode a line end travels as 511 and reaches the caller as FFh, not as
    // the table's entry for FFh (y diaeresis, 98h in 437).
    writeHostFile("T.TXT", "\xE9\n\xFF");
    uint16_t h = Open("T.TXT");
    ASSERT_EQ(TXFILESETTRANSLATION(h, TM_LF_ENDS_LINE, 8), 0);
    ASSERT_EQ(TXFILESETCHARSETFLAGS(h, kCp1252, kCp437, XF_ENABLE, 0), 0);
    // The FFh stored in the file comes out as 98h, so the FFh in the result can only be the line
    // end. Telling the two apart depends on the line end keeping a value above 255 until it has
    // passed the table.
    EXPECT_EQ(ReadSome(h, 10), "\x82\xFF\x98");
    TXFILECLOSE(h);
}

// The queues keep a count: a queued 0 byte is delivered, not taken for the end.
TEST_F(XlatStream, QueuedZeroBytesAreDelivered) {
    writeHostFile("Q.TXT", "Z");
    uint16_t h = Open("Q.TXT");
    ASSERT_EQ(TXFILESETCHARSETFLAGS(h, kCp1252, kCp1252, XF_ENABLE, 0), 0);
    txf::XlatState *st = txf::LookupFile(h)->xlat;
    // Filled by hand to fix the order of delivery: first the output queue, then the input queue,
    // then the file. The sets are equal, so the values come through unchanged.
    st->outQueue.push(0x41);
    st->outQueue.push(0x00);
    st->outQueue.push(0x42);
    st->inQueue.push(0x00);
    // The length is given because the string would otherwise end after "A".
    EXPECT_EQ(ReadSome(h, 10), std::string("A\0B\0Z", 5));
    TXFILECLOSE(h);

    txf::XlatQueue q{};
    for (int16_t v = 0; v < txf::XlatQueue::Capacity; ++v) EXPECT_TRUE(q.push(v));
    // A push into a full queue is refused and changes nothing: the pops below return the first
    // values in order, without 99.
    EXPECT_FALSE(q.push(99));
    for (int16_t v = 0; v < txf::XlatQueue::Capacity; ++v) EXPECT_EQ(q.pop(), v);
    EXPECT_TRUE(q.empty());
}

// The block paths take a whole run at a time; they must give what the byte chain gives.
TEST_F(XlatStream, FastPathsMatchTheByteChain) {
    // A fixed seed makes a failure repeatable. The 12411 bytes end in a partial block of 123, so
    // the tail is tested as well.
    std::mt19937 rng(7);
    std::string data(3 * 4096 + 123, '\0');
    for (char &c : data) c = static_cast<char>(rng() & 0xFF);
    writeHostFile("R.BIN", data);

    // Three cases: a table alone, a table combined with an OEM pass, and a state without
    // XF_ENABLE, where bytes must pass unchanged.
    struct Setup {
        uint16_t s, t, flags;
    } setups[] = {{kCp1252, kCp437, XF_ENABLE},
                  {kCp437, kLatin1, XF_ENABLE | XF_OEM_OUT},
                  {kCp1252, kCp437, 0}};
    for (const Setup &su : setups) {
        // Byte chain.
        uint16_t h = Open("R.BIN");
        ASSERT_EQ(TXFILESETCHARSETFLAGS(h, su.s, su.t, su.flags, 0), 0);
        std::string chain;
        // The value must stay 16 bits wide until it is tested: byte FFh arrives as 255, while the
        // end is negative. Narrowed to a signed char first, FFh would end the loop early.
        for (int16_t v; (v = txf::XlatGetByte(txf::LookupFile(h))) >= 0;)
            chain.push_back(static_cast<char>(v));
        TXFILECLOSE(h);
        // Single-byte translation gives one byte for each byte read. Without this check, a chain
        // that stopped early could agree with block reads that stopped at the same place.
        ASSERT_EQ(chain.size(), data.size());
        // The sizes lie below, at and above 4096, and the last exceeds the whole file, so runs
        // start and end at different offsets.
        for (uint16_t chunk : {1, 100, 4096, 5000, 30000})
            EXPECT_EQ(ReadTranslated("R.BIN", su.s, su.t, su.flags, 0, chunk), chain)
                << "chunk " << chunk;

        // Writer: byte chain against blocks of several sizes.
        h = Create("CHAIN.BIN");
        ASSERT_EQ(TXFILESETCHARSETFLAGS(h, su.s, su.t, su.flags, 0), 0);
        // Without the cast, a signed char above 7Fh would be passed as a negative value.
        for (char c : data) txf::XlatPutByte(txf::LookupFile(h), static_cast<uint8_t>(c));
        TXFILECLOSE(h);
        std::string written = readHostFile("CHAIN.BIN");
        ASSERT_EQ(written.size(), data.size());
        for (size_t chunk : {1, 777, 4096, 9000}) {
            h = Create("BLOCK.BIN");
            ASSERT_EQ(TXFILESETCHARSETFLAGS(h, su.s, su.t, su.flags, 0), 0);
            // The last piece may be short, since substr stops at the end of the data: with 9000
            // the pieces are 9000 and 3411 bytes.
            for (size_t at = 0; at < data.size(); at += chunk) Write(h, data.substr(at, chunk));
            TXFILECLOSE(h);
            EXPECT_EQ(readHostFile("BLOCK.BIN"), written) << "chunk " << chunk;
        }
    }
}

// Real text written through a translating writer and read back through a reader, against
// iconv for the same pair of sets.
struct RoundTrip {
    // The number and the name beside it must denote the same set, one for the library and one for
    // iconv.
    uint16_t pcSet;
    const char *pcName;
    uint16_t hostSet;
    const char *hostName;
    const char *utf8;
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second testing::Test
// base beside the one of the fixture.
class XlatRoundTrip : public XlatStream, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(XlatRoundTrip, MatchesIconv) {
    const RoundTrip &r = GetParam();
    auto pc = xlattest::Iconv("UTF-8", r.pcName, r.utf8);
    auto host = xlattest::Iconv("UTF-8", r.hostName, r.utf8);
    ASSERT_TRUE(pc && host) << "the text must be in both sets";
    // Confirms that the direct conversion agrees with the two made from UTF-8, so a later mismatch
    // points to the library's tables.
    ASSERT_EQ(xlattest::Iconv(r.pcName, r.hostName, *pc), host);

    WriteTranslated("OUT.TXT", *pc, r.pcSet, r.hostSet, XF_ENABLE, 0);
    EXPECT_EQ(readHostFile("OUT.TXT"), *host);
    // A reader's source is the set of the file, so the pair is exchanged to undo what the writer
    // did. The last check keeps the order, because its file holds the PC bytes.
    EXPECT_EQ(ReadTranslated("OUT.TXT", r.hostSet, r.pcSet, XF_ENABLE, 0), *pc);
    writeHostFile("IN.TXT", *pc);
    EXPECT_EQ(ReadTranslated("IN.TXT", r.pcSet, r.hostSet, XF_ENABLE, 0), *host);
}

// A new text may use only characters present in both of its sets, or the test stops before
// translating. Fallbacks therefore play no part here; e acute, for example, is E9h in 1252 and 82h
// in 437.
INSTANTIATE_TEST_SUITE_P(
    Texts, XlatRoundTrip,
    ::testing::Values(
        RoundTrip{
            26, "CP1252", 31, "CP437",
            "Caf\u00e9 na\u00efve, \u00dcbergr\u00f6\u00dfe \u00a3 \u00bd \u00b1 \u00e6\u00e5 "
            "\u00a1Se\u00f1or! \u00bfQu\u00e9? \u00ab\u00c7a\u00bb \u00b5 \u00b0"},
        RoundTrip{26, "CP1252", 15, "ISO-8859-1",
                  "Tr\u00e8s \u00e9l\u00e9gant: \u00c0 \u00c9 \u00ce \u00d5 \u00dc \u00fe \u00f0 "
                  "\u00a9 \u00ae \u00b6 \u00a7"},
        RoundTrip{15, "ISO-8859-1", 32, "CP850",
                  "\u00c5ngstr\u00f6m \u00d8resund \u00c6gir \u00ee\u00ea\u00e2 \u00a4 \u00a5 "
                  "\u00be \u00b3"},
        RoundTrip{24, "CP1250", 33, "CP852",
                  "\u0141\u00f3d\u017a \u017b\u00f3\u0142w \u010cesk\u00e1 \u0158\u00edjen "
                  "\u0150r\u00fcl\u0151 \u0171"},
        RoundTrip{25, "CP1251", 67, "CP866",
                  "\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440! "
                  "\u0401\u0436\u0438\u043a \u0449\u044e"},
        RoundTrip{
            27, "CP1253", 65, "CP737",
            "\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1 \u03ba\u03cc\u03c3\u03bc\u03b5"},
        RoundTrip{28, "CP1254", 35, "CP857",
                  "\u0130stanbul \u015f\u0131k \u011f\u00fcl \u00e7ay \u00d6z"},
        RoundTrip{16, "ISO-8859-2", 24, "CP1250",
                  "Gda\u0144sk \u015a\u0107 \u017c\u00f3\u0142\u0107"}));

}  // namespace

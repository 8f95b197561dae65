// Compression on real files through the exports: the setting, reads that hand out the
// compressed stream and writes that expand it, through text mode too, cut into pieces of
// every size.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/temp_drive.h"
#include "txfile.h"
#include "txfile_host.h"

namespace {

using Bytes = std::string;

// Piece sizes for cutting a stream: fixed, or random from 1 to `max`.
struct Cuts {
    // Helpers take a Cuts by value, so the caller's copy does not advance and the same arguments
    // give the same cuts.
    unsigned seed = 0;  // 0: every piece is `max` bytes
    uint16_t max = 4096;
    std::mt19937 rng{seed};
    explicit Cuts(uint16_t m = 4096, unsigned s = 0) : seed(s), max(m), rng(s) {}
    // A random piece has at least one byte. A piece of 0 would stop WriteCompressed from
    // advancing, and ReadCompressed could not tell the end of the stream by a short read. `max`
    // must not be 0.
    uint16_t Next() { return seed ? static_cast<uint16_t>(1 + rng() % max) : max; }
};

class CompressedFile : public txftest::TempDrive {
  protected:
    void SetUp() override {
        TempDrive::SetUp();
        // Clears any error left by an earlier test, so a value read later belongs to the test at
        // hand.
        TXFILEERRORCLEAR();
    }

    uint16_t Open(const char *name, uint16_t mode = 0) {
        // The call is given a writable buffer, so the name is copied out of the constant string
        // first.
        std::string n = name;
        uint16_t h = TXFILEOPEN(n.data(), mode);
        EXPECT_NE(h, 0) << name;
        return h;
    }
    uint16_t Create(const char *name) {
        std::string n = name;
        uint16_t h = TXFILECREATE(n.data(), 1);
        EXPECT_NE(h, 0) << name;
        return h;
    }

    // The compressed stream of a file's contents.
    Bytes ReadCompressed(const Bytes &content, uint16_t method, uint16_t textFlags = 0,
                         Cuts cuts = Cuts()) {
        // The content goes to disk as it is; the coding happens while the file is read through the
        // handle.
        writeHostFile("IN.DAT", content);
        uint16_t h = Open("C:\\IN.DAT");
        if (textFlags) {
            EXPECT_EQ(TXFILESETTRANSLATION(h, textFlags, 8), 0);
        }
        EXPECT_EQ(TXFILESETCOMPRESSION(h, method), 0);
        Bytes out;
        // As large as a 16-bit count can ask for, so any piece size fits.
        std::vector<char> buf(65535);
        for (int guard = 0; guard < 1000000; ++guard) {
            // `got` starts at 0xFFFF so that a read which succeeds without setting it is not
            // mistaken for the short read that ends the stream.
            uint16_t want = cuts.Next(), got = 0xFFFF;
            if (!TXFILEREAD(h, buf.data(), want, &got)) {
                ADD_FAILURE() << "read failed, error " << TXFILEERRORVAL();
                break;
            }
            out.append(buf.data(), got);
            // A short read marks the end. If the stream's length is an exact multiple of the piece
            // size, the last full read is followed by one that gives 0 bytes, which ends the loop
            // here as well.
            if (got < want) {
                // The stream has ended: every later read gives 0 bytes.
                EXPECT_TRUE(TXFILEREAD(h, buf.data(), 100, &got));
                EXPECT_EQ(got, 0);
                break;
            }
        }
        EXPECT_EQ(TXFILECLOSE(h), 1);
        return out;
    }

    // The file that a compressed stream expands to; `taken` gets the bytes taken.
    Bytes WriteCompressed(const Bytes &stream, uint16_t method, uint16_t textFlags = 0,
                          Cuts cuts = Cuts(), size_t *taken = nullptr) {
        uint16_t h = Create("C:\\OUT.DAT");
        if (textFlags) {
            EXPECT_EQ(TXFILESETTRANSLATION(h, textFlags, 8), 0);
        }
        EXPECT_EQ(TXFILESETCOMPRESSION(h, method), 0);
        size_t pos = 0, total = 0;
        while (pos < stream.size()) {
            // The smaller of the next piece and what is left, so the last piece does not reach
            // past the stream.
            uint16_t n = static_cast<uint16_t>(std::min<size_t>(cuts.Next(), stream.size() - pos));
            uint16_t got = 0xFFFF;
            if (!TXFILEWRITE(h, stream.data() + pos, n, &got)) {
                ADD_FAILURE() << "write failed, error " << TXFILEERRORVAL();
                break;
            }
            total += got;
            // Advances by the bytes offered, not by the bytes taken. The byte that completes the
            // end code is not taken, so stepping by `got` would offer it again without end.
            // `total` keeps the true count for the caller.
            pos += n;
        }
        if (taken) *taken = total;
        // The file is closed before it is read back, so the comparison sees its final contents.
        EXPECT_EQ(TXFILECLOSE(h), 1);
        return readHostFile("OUT.DAT");
    }
};

// Takes ints because values from 0x80 up would not convert implicitly to a signed `char` in a
// braced list. Zero bytes are kept, where a plain string literal would end at the first one.
Bytes B(std::initializer_list<int> bytes) {
    Bytes s;
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}

// ---- The setting -----------------------------------------------------------------------

TEST_F(CompressedFile, SettingRules) {
    EXPECT_EQ(TXFILESETCOMPRESSION(0, COMPRESS_SPACES), 11);
    EXPECT_EQ(TXFILEERRORVAL(), 11);

    writeHostFile("A.TXT", "x   y");
    uint16_t h = Open("C:\\A.TXT");
    EXPECT_EQ(TXFILESETCOMPRESSION(h, COMPRESS_OFF), 0);  // nothing to switch off
    EXPECT_EQ(TXFILESETCOMPRESSION(h, COMPRESS_SPACES), 0);
    // A second method is refused while one is set. The read below shows that the refusal left the
    // first in force: three spaces come out as 0x83.
    EXPECT_EQ(TXFILESETCOMPRESSION(h, COMPRESS_REPEATS), 13);
    EXPECT_EQ(TXFILEERRORVAL(), 13);
    char buf[16];
    uint16_t got = 0;
    ASSERT_TRUE(TXFILEREAD(h, buf, sizeof buf, &got));  // still method 1
    EXPECT_EQ(Bytes(buf, got), B({'x', 0x83, 'y'}));
    EXPECT_EQ(TXFILECLOSE(h), 1);

    // Framing stays on through COMPRESS_OFF and refuses a method.
    h = Open("C:\\A.TXT");
    EXPECT_EQ(TXFILESETCOMPRESSION(h, COMPRESS_RECORDS), 0);
    // COMPRESS_OFF returns 0 here as well, so its result does not tell whether framing is still
    // on. The 13 from the next call does.
    EXPECT_EQ(TXFILESETCOMPRESSION(h, COMPRESS_OFF), 0);
    EXPECT_EQ(TXFILESETCOMPRESSION(h, COMPRESS_SPACES), 13);
    EXPECT_EQ(TXFILECLOSE(h), 1);

    // Switching a method off reads plainly again.
    h = Open("C:\\A.TXT");
    EXPECT_EQ(TXFILESETCOMPRESSION(h, COMPRESS_SPACES), 0);
    EXPECT_EQ(TXFILESETCOMPRESSION(h, COMPRESS_OFF), 0);
    ASSERT_TRUE(TXFILEREAD(h, buf, sizeof buf, &got));
    EXPECT_EQ(Bytes(buf, got), "x   y");
    EXPECT_EQ(TXFILECLOSE(h), 1);
}

TEST_F(CompressedFile, StateIsReleasedBySwitchingOffAndByClosing) {
    writeHostFile("A.TXT", "abc");
    // Taken before the file is opened, so the last check covers what the open file itself holds as
    // well as the coder's state.
    size_t before = txfile_host_heap_in_use();
    uint16_t h = Open("C:\\A.TXT");
    size_t open = txfile_host_heap_in_use();
    EXPECT_EQ(TXFILESETCOMPRESSION(h, COMPRESS_RAW), 0);
    EXPECT_GT(txfile_host_heap_in_use(), open);
    EXPECT_EQ(TXFILESETCOMPRESSION(h, COMPRESS_OFF), 0);
    // The state must be given back by COMPRESS_OFF itself, not kept until the file is closed.
    EXPECT_EQ(txfile_host_heap_in_use(), open);
    EXPECT_EQ(TXFILESETCOMPRESSION(h, COMPRESS_TEXT), 0);
    // Closed with a method still set, so the close has to release the state.
    EXPECT_EQ(TXFILECLOSE(h), 1);
    EXPECT_EQ(txfile_host_heap_in_use(), before);
}

TEST_F(CompressedFile, UnknownMethodIsKeptAndFailsEveryTransfer) {
    writeHostFile("A.TXT", "abc");
    uint16_t h = Open("C:\\A.TXT");
    EXPECT_EQ(TXFILESETCOMPRESSION(h, 3), 0);
    char buf[8];
    // Starts at 7 so that the 0 checked below must come from the failed call.
    uint16_t got = 7;
    EXPECT_FALSE(TXFILEREAD(h, buf, sizeof buf, &got));
    EXPECT_EQ(got, 0);
    EXPECT_EQ(TXFILEERRORVAL(), 9);
    EXPECT_EQ(TXFILECLOSE(h), 1);

    h = Create("C:\\B.TXT");
    EXPECT_EQ(TXFILESETCOMPRESSION(h, 3), 0);
    // The failed read left error 9 behind. Without this the check after the write would pass on
    // the old value.
    TXFILEERRORCLEAR();
    EXPECT_FALSE(TXFILEWRITE(h, "abc", 3, &got));
    EXPECT_EQ(TXFILEERRORVAL(), 9);
    EXPECT_EQ(TXFILECLOSE(h), 1);
}

TEST_F(CompressedFile, NoRoomForTheStateLeavesTheFilePlain) {
    writeHostFile("A.TXT", "a  b");
    uint16_t h = Open("C:\\A.TXT");
    txfile_host_fail_allocation(1);
    EXPECT_EQ(TXFILESETCOMPRESSION(h, COMPRESS_RAW), 10);
    EXPECT_EQ(TXFILEERRORVAL(), 10);
    txfile_host_fail_allocation(0);
    // Uses another method on purpose: had the failed call left COMPRESS_RAW set, this one would
    // return 13.
    EXPECT_EQ(TXFILESETCOMPRESSION(h, COMPRESS_SPACES), 0);  // no conflict: nothing was set
    char buf[8];
    uint16_t got = 0;
    ASSERT_TRUE(TXFILEREAD(h, buf, sizeof buf, &got));
    EXPECT_EQ(Bytes(buf, got), B({'a', 0x82, 'b'}));
    EXPECT_EQ(TXFILECLOSE(h), 1);
}

// ---- Reading and writing ---------------------------------------------------------------

TEST_F(CompressedFile, ListedExamplesOnFiles) {
    EXPECT_EQ(ReadCompressed(B({0x41, 0x20, 0x20, 0x20, 0x20, 0x20, 0x42}), COMPRESS_SPACES),
              B({0x41, 0x85, 0x42}));
    EXPECT_EQ(ReadCompressed(Bytes(126, ' '), COMPRESS_SPACES), B({0xFD, 0x20}));
    EXPECT_EQ(ReadCompressed(Bytes(300, 'x'), COMPRESS_REPEATS),
              B({0x7E, 0xFF, 0x78, 0x7E, 0x6D, 0x78}));
    // Built with a length, because the literal "\0" would convert to an empty string. The four
    // bits of the code are filled up by the end code to two bytes.
    EXPECT_EQ(ReadCompressed(Bytes(1, '\0'), COMPRESS_RAW), B({0x0F, 0xFF}));
    EXPECT_EQ(ReadCompressed("", COMPRESS_RAW), "");
    EXPECT_EQ(ReadCompressed(B({0x00, 0x01}), COMPRESS_RAW), B({0x01}));

    EXPECT_EQ(WriteCompressed(B({0x41, 0x85, 0x42}), COMPRESS_SPACES), "A     B");
    // One byte per write, so 0xFE and the byte it applies to arrive in separate calls and the
    // escape must be kept between them.
    EXPECT_EQ(WriteCompressed(B({0xFE, 0x69}), COMPRESS_SPACES, 0, Cuts(1)), "\xE9");
    EXPECT_EQ(WriteCompressed(B({0xFF}), COMPRESS_SPACES), "\xFF");  // plain file: the byte
    EXPECT_EQ(WriteCompressed(B({0x7E, 0x24, 0x2A}), COMPRESS_REPEATS), "****");
    EXPECT_EQ(WriteCompressed(B({0x7E, 0x21, 0x7E}), COMPRESS_REPEATS), "~");
    EXPECT_EQ(WriteCompressed(B({0x7E, 0x20, 0x62}), COMPRESS_REPEATS), Bytes(256, 'b'));
}

TEST_F(CompressedFile, LineEndsTravelAsRecordEnds) {
    // CR LF is read as one end of record, which the space code writes as a single 0xFF. On the way
    // back TM_EOL_AS_CRLF turns that into CR LF again; in a plain file the same 0xFF is written as
    // a byte.
    EXPECT_EQ(ReadCompressed("AB\r\nC\r\n", COMPRESS_SPACES, TM_CRLF_ENDS_LINE),
              B({'A', 'B', 0xFF, 'C', 0xFF}));
    EXPECT_EQ(WriteCompressed(B({'A', 'B', 0xFF, 'C', 0xFF}), COMPRESS_SPACES, TM_EOL_AS_CRLF),
              "AB\r\nC\r\n");
}

TEST_F(CompressedFile, EndCodeLeavesItsByteUntaken) {
    uint16_t h = Create("C:\\OUT.DAT");
    ASSERT_EQ(TXFILESETCOMPRESSION(h, COMPRESS_RAW), 0);
    uint16_t got = 0;
    ASSERT_TRUE(TXFILEWRITE(h, "\x0F\xFF", 2, &got));
    // The call succeeds with fewer bytes than offered. `got` is what tells the caller that the
    // stream has ended, and it stays 0 for later writes.
    EXPECT_EQ(got, 1);
    ASSERT_TRUE(TXFILEWRITE(h, "\x12\x34", 2, &got));
    EXPECT_EQ(got, 0);
    EXPECT_EQ(TXFILECLOSE(h), 1);
    EXPECT_EQ(readHostFile("OUT.DAT"), Bytes(1, '\0'));
}

TEST_F(CompressedFile, ZeroByteTransfersDoNothing) {
    for (uint16_t method : {COMPRESS_SPACES, COMPRESS_REPEATS, COMPRESS_TEXT, COMPRESS_RAW}) {
        writeHostFile("A.TXT", "aaaa");
        uint16_t h = Open("C:\\A.TXT");
        ASSERT_EQ(TXFILESETCOMPRESSION(h, method), 0);
        char buf[64];
        // Starts at 9, so the call has to store the 0 itself.
        uint16_t got = 9;
        EXPECT_EQ(TXFILEREAD(h, buf, 0, &got), 1);
        EXPECT_EQ(got, 0);
        // An encoder that read ahead before looking at the size would already have taken bytes
        // from the file.
        EXPECT_EQ(TXFILEGETBYTESREAD(h, 0), 0u) << "nothing consumed";
        EXPECT_EQ(TXFILECLOSE(h), 1);
        h = Create("C:\\B.TXT");
        ASSERT_EQ(TXFILESETCOMPRESSION(h, method), 0);
        got = 9;
        EXPECT_EQ(TXFILEWRITE(h, buf, 0, &got), 1);
        EXPECT_EQ(got, 0);
        EXPECT_EQ(TXFILECLOSE(h), 1);
    }
}

TEST_F(CompressedFile, BytesWrittenCountsTheExpansionUnderTextMode) {
    uint16_t h = Create("C:\\OUT.TXT");
    ASSERT_EQ(TXFILESETTRANSLATION(h, TM_EOL_AS_CRLF, 8), 0);
    ASSERT_EQ(TXFILESETCOMPRESSION(h, COMPRESS_SPACES), 0);
    uint16_t got = 0;
    ASSERT_TRUE(TXFILEWRITE(h, "\x41\x85", 2, &got));
    // 0x41 gives one byte and 0x85 gives five. The counter shows these six, not the two bytes
    // passed in.
    EXPECT_EQ(TXFILEGETBYTESWRITTEN(h, 2), 6u);
    EXPECT_EQ(TXFILECLOSE(h), 1);
}

TEST_F(CompressedFile, FullDiskFailsTheWrite) {
    txfile_host_set_quota('C', 1000);
    uint16_t h = Create("C:\\OUT.DAT");
    ASSERT_EQ(TXFILESETCOMPRESSION(h, COMPRESS_REPEATS), 0);
    Bytes stream;
    // Three groups make 768 bytes and fit the quota of 1000; the fourth would bring the file to
    // 1024. One small write of 120 bytes can therefore fill the disk.
    for (int i = 0; i < 40; ++i) stream += B({0x7E, 0x20, 'z'});  // 40 x 256 bytes
    uint16_t got = 0;
    EXPECT_FALSE(TXFILEWRITE(h, stream.data(), static_cast<uint16_t>(stream.size()), &got));
    EXPECT_EQ(TXFILEERRORVAL(), 12);
    TXFILECLOSE(h);
}

// ---- Round trips -------------------------------------------------------------------------

Bytes RandomFile(std::mt19937 &rng, size_t n, int kind) {
    Bytes s(n, '\0');
    for (char &c : s) {
        switch (kind) {
            case 0:
                c = static_cast<char>(rng());
                break;
            case 1:
                // The literal has exactly eleven characters, so its closing zero is not drawn. CR
                // and LF are data here and must survive a round trip without text mode.
                c = " ~etaoin\r\n\xe9"[rng() % 11];
                break;
            default:
                // Seven draws in eight give 'x', which makes runs for the repeat code and the run
                // layer.
                c = rng() % 8 ? 'x' : static_cast<char>(rng());
        }
    }
    return s;
}

Bytes HostFile(const std::filesystem::path &p) {
    // Binary mode keeps line ends as they are on disk. A file that cannot be opened gives an empty
    // string.
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(CompressedFile, RoundTripsEveryLengthTo600) {
    std::mt19937 rng(5);
    for (size_t n = 0; n <= 600; ++n) {
        Bytes file = RandomFile(rng, n, static_cast<int>(n % 3));
        for (uint16_t method : {COMPRESS_SPACES, COMPRESS_REPEATS, COMPRESS_TEXT, COMPRESS_RAW}) {
            // The method is at least 1, so the seed is not 0, which would switch to fixed pieces.
            // Writing uses the next seed, so the stream is cut at other places than it was when
            // read.
            unsigned seed = static_cast<unsigned>(n * 4 + method);
            Bytes stream = ReadCompressed(file, method, 0, Cuts(64, seed));
            ASSERT_EQ(WriteCompressed(stream, method, 0, Cuts(64, seed + 1)), file)
                << "method " << method << " length " << n;
        }
    }
}

TEST_F(CompressedFile, RoundTripsLargeAndRealFiles) {
    std::mt19937 rng(9);
    // The generated files are longer than a 16-bit count can express, so they cannot pass in a
    // single transfer. The 70000 equal bytes make the coders split one run many times. The files
    // from disk add real text and a program.
    std::vector<Bytes> files = {RandomFile(rng, 200000, 0),
                                RandomFile(rng, 200000, 1),
                                RandomFile(rng, 200000, 2),
                                Bytes(70000, 'A'),
                                HostFile(TXFILE_SOURCE_DIR "/README.md"),
                                HostFile(TXFILE_SOURCE_DIR "/src/compression/adaptive_code.h"),
                                HostFile(TXFILE_CLI)};
    for (size_t i = 0; i < files.size(); ++i) {
        for (uint16_t method : {COMPRESS_SPACES, COMPRESS_REPEATS, COMPRESS_TEXT, COMPRESS_RAW}) {
            Bytes stream = ReadCompressed(files[i], method, 0, Cuts(5000, 17 + i));
            ASSERT_EQ(WriteCompressed(stream, method, 0, Cuts(3000, 23 + i)), files[i])
                << "file " << i << " method " << method;
        }
    }
}

// Through text mode both methods that start with the space code give back the same
// expansion: the file with its line ends rewritten.
TEST_F(CompressedFile, TextMethodGivesTheSpaceCodeExpansion) {
    std::mt19937 rng(13);
    for (int round = 0; round < 20; ++round) {
        Bytes file;
        for (int line = 0; line < 200; ++line) {
            Bytes text = RandomFile(rng, rng() % 120, 1);
            // RandomFile can draw CR and LF. They become spaces here, so the one line end in each
            // line is the one added below.
            for (char &c : text)
                if (c == '\r' || c == '\n') c = ' ';
            file += text + (rng() % 2 ? "\n" : "\r\n");
        }
        Bytes expected;
        // The expected file is worked out apart from the library: CR is dropped and LF becomes CR
        // LF, so both kinds of line end come out alike.
        for (char c : file)
            if (c != '\r') expected += c == '\n' ? Bytes("\r\n") : Bytes(1, c);
        // LF ends the line and CR is discarded, so "\n" and "\r\n" both reach the coder as one end
        // of record.
        const uint16_t readFlags = TM_LF_ENDS_LINE | TM_DROP_CR;
        for (uint16_t method : {COMPRESS_SPACES, COMPRESS_TEXT}) {
            Bytes stream = ReadCompressed(file, method, readFlags, Cuts(700, 31 + round));
            ASSERT_EQ(WriteCompressed(stream, method, TM_EOL_AS_CRLF, Cuts(900, 37 + round)),
                      expected)
                << "round " << round << " method " << method;
        }
    }
}

}  // namespace

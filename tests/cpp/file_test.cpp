// The C++ face (txfile.hpp): RAII files over the exports, spans, and error codes that
// carry the library's messages.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>
#include <system_error>
#include <vector>

#include "support/temp_drive.h"
#include "txfile.hpp"

namespace {

using txfile::errc;
using txfile::File;

// Exercises the C++ file object on a temporary drive, checking its results against the bytes that
// really land on or come from the host side. Most operations are used in two forms: one stores the
// failure in an error_code passed last, the other throws it. Translation, character set and
// compression are set on an open file before the data they should affect. A written file is
// closed, by call or by leaving its scope, before its host bytes are compared. ReadRest drains a
// file from its current position, so a test that reads again must seek first.
class CppFile : public txftest::TempDrive {
  protected:
    // Every byte left in `f`, through read() in blocks of `block` bytes.
    static std::string ReadRest(File &f, size_t block = 1000) {
        std::string out;
        std::vector<std::byte> buf(block);
        // A short block does not end the loop, only a count of 0 does. With blocks of 3, eight
        // bytes need at least three reads before the one that gives 0.
        for (;;) {
            size_t n = f.read(buf);
            if (n == 0) return out;
            out.append(reinterpret_cast<const char *>(buf.data()), n);
        }
    }
};

TEST_F(CppFile, CategoryGivesTheLibrarysMessages) {
    const std::error_category &cat = txfile::category();
    EXPECT_STREQ("txfile", cat.name());
    EXPECT_EQ("No file error has occurred", cat.message(0));
    EXPECT_EQ("File name longer than 8 characters", cat.message(18));
    EXPECT_EQ("Trying to remove current directory", cat.message(20));
    // A number without a message of its own still gives a text that holds the number.
    EXPECT_EQ("txfile error 300", cat.message(300));

    std::error_code ec = errc::file_exists;
    // Error categories compare by address, so category() must hand out the same object that the
    // codes carry.
    EXPECT_EQ(&cat, &ec.category());
    EXPECT_EQ(2, ec.value());
    EXPECT_EQ("File already exists", ec.message());
    EXPECT_FALSE(std::error_code(errc::none));

    // Cleared first, so that the code seen below can only come from the validation call.
    txfile::clear_error();
    EXPECT_FALSE(txfile::last_error());
    EXPECT_EQ(0, TXFILEVALIDATEFILENAME("LONGFILENAME.TXT"));
    EXPECT_EQ(errc::name_too_long, txfile::last_error());
}

TEST_F(CppFile, WritesAndReadsThroughTheTextMode) {
    std::error_code ec;
    File out = File::create("C:\\NOTES.TXT", true, ec);
    ASSERT_FALSE(ec) << ec.message();
    ASSERT_TRUE(out);
    out.set_translation(TM_CR_BEFORE_LF, 8, ec);
    ASSERT_FALSE(ec);
    // The count is in the caller's bytes, before translation: 8 go in, and a CR before each of the
    // two LFs makes 10 in the file.
    EXPECT_EQ(8u, out.write(std::string_view("one\ntwo\n"), ec));
    EXPECT_FALSE(ec);
    EXPECT_EQ(8u, out.bytes_written());
    EXPECT_EQ("C:\\NOTES.TXT", out.name());
    out.close(ec);
    EXPECT_FALSE(ec);
    EXPECT_FALSE(out.is_open());
    EXPECT_EQ("one\r\ntwo\r\n", readHostFile("NOTES.TXT"));

    File in = File::open("C:\\NOTES.TXT");
    in.set_translation(TM_DROP_CR);
    EXPECT_EQ("one\ntwo\n", ReadRest(in, 3));
    // The two counters stand on either side of the translation: 10 bytes come from the file, two
    // CRs are dropped, 8 reach the caller.
    EXPECT_EQ(8u, in.bytes_read());
    EXPECT_EQ(10u, in.file_bytes_read());
}

TEST_F(CppFile, TranslatesCharacterSets) {
    constexpr uint16_t kCp1252 = 26, kCp437 = 31;
    {
        File out = File::create("MENU.TXT", true);
        // The arguments are source, then target. For a write the source is what the caller passes;
        // for the read below it is what the file holds, so the pair is swapped.
        out.set_charset(kCp1252, kCp437);
        out.write(std::string_view("caf\xe9 "));
        out.set_charset_state(false);  // the next bytes go as they are
        out.write(std::string_view("\x81"));
    }
    EXPECT_EQ("caf\x82 \x81", readHostFile("MENU.TXT"));
    File in = File::open("MENU.TXT");
    in.set_charset(kCp437, kCp1252);
    EXPECT_EQ("caf\xe9 \xfc", ReadRest(in));  // 81h is ü in 437, FCh in 1252

    std::error_code ec;
    File().set_charset(kCp1252, kCp437, XF_ENABLE, 0, ec);
    EXPECT_EQ(errc::invalid_handle, ec);
}

TEST_F(CppFile, Utf8WithStrictOptionsAndItsReport) {
    constexpr uint16_t kCp437 = 31;
    {
        File out = File::create("UTF.TXT", true);
        out.set_charset(kCp437, File::utf8);
        out.set_xlat_options(TXFILE_XLAT_BOM);
        out.write(std::string_view("caf\x82"));
    }
    // The literal is split because a hex escape takes in every hex digit that follows, and c, a
    // and f are hex digits.
    EXPECT_EQ(
        "\xef\xbb\xbf"
        "caf\xc3\xa9",
        readHostFile("UTF.TXT"));
    File in = File::open("UTF.TXT");
    in.set_charset(File::utf8, 15);
    in.set_xlat_options(TXFILE_XLAT_STRICT);
    // The three mark bytes at the front of the file are not delivered as text.
    EXPECT_EQ("caf\xe9", ReadRest(in));
    // The report may be absent, as it is for an empty File, so it is tested before being
    // dereferenced.
    ASSERT_TRUE(in.xlat_report());
    EXPECT_EQ(0u, in.xlat_report()->fallbacks);

    // Under strict a character the target lacks fails the write, and the report says
    // which and where.
    File bad = File::create("BAD.TXT", true);
    bad.set_charset(File::utf8, 15);
    bad.set_xlat_options(TXFILE_XLAT_STRICT);
    std::error_code ec;
    // E2 82 AC is one character, 20ACh. It follows the two bytes of "ab", hence offset 2 in the
    // report.
    bad.write(std::string_view("ab\xe2\x82\xac"), ec);
    EXPECT_EQ(errc::misc, ec);
    EXPECT_EQ(TXFILE_XLAT_UNMAPPABLE, bad.xlat_report()->failed);
    EXPECT_EQ(2u, bad.xlat_report()->offset);
    EXPECT_EQ(0x20ACu, bad.xlat_report()->character);
    EXPECT_FALSE(File().xlat_report());
}

TEST_F(CppFile, SpansOfEitherByteTypeAndLongBlocks) {
    // More than one call's worth (65535 bytes) each way.
    std::vector<uint8_t> data(200000);
    // The period of 251 does not divide 65535, which leaves 24, so a lost or repeated block of
    // that size would shift the pattern and show in the comparison.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i % 251);
    {
        File out = File::create("BIG.DAT", false);
        EXPECT_EQ(data.size(), out.write(std::span<const uint8_t>(data)));
    }  // the destructor closes and so flushes
    File in = File::open("BIG.DAT");
    EXPECT_EQ(data.size(), in.size());
    // The ten spare bytes keep the span from becoming empty once the data is in, so the final 0
    // means end of file, and surplus bytes would show in the count.
    std::vector<uint8_t> back(data.size() + 10);
    size_t got = 0;
    while (size_t n = in.read(std::span(back).subspan(got))) got += n;
    ASSERT_EQ(data.size(), got);
    back.resize(got);
    EXPECT_EQ(data, back);
}

TEST_F(CppFile, PositionSizeTruncateAndInsert) {
    File f = File::create("POS.DAT", true);
    f.write(std::string_view("0123456789"));
    EXPECT_EQ(10u, f.size());
    // Seek returns the new position, and truncate cuts there: of ten bytes, 0 to 3 remain.
    EXPECT_EQ(4, f.seek(4));
    f.truncate();
    EXPECT_EQ(4u, f.size());
    // Counted from the end of the shortened file: 4 - 2 = 2, which leaves "23" to read.
    EXPECT_EQ(2, f.seek(-2, txfile::seek_from::end));
    EXPECT_EQ("23", ReadRest(f));
    EXPECT_EQ(0, f.seek(0));
    const std::array<std::byte, 2> extra = {std::byte{'a'}, std::byte{'b'}};
    // The inserted bytes are read ahead of the byte at the current position and replace nothing,
    // so "0123" still follows them whole.
    f.insert(extra);
    EXPECT_EQ("ab0123", ReadRest(f));

    File empty = File::create("EMPTY.DAT", true);
    std::error_code ec;
    EXPECT_EQ(0u, empty.size(ec));
    EXPECT_FALSE(ec) << ec.message();  // a size of 0 is no failure
}

TEST_F(CppFile, FailuresCarryTheLibrarysCode) {
    writeHostFile("HAVE.TXT", "x");
    struct Case {
        const char *what;
        // A plain function pointer takes only lambdas without captures, so each case opens its own
        // files and shares just HAVE.TXT through the drive.
        std::error_code (*run)();
        errc expected;
    } cases[] = {
        {"open a missing file",
         [] {
             std::error_code ec;
             File f = File::open("MISSING.TXT", 0, ec);
             // A failed open also gives back an empty File, besides setting the code.
             EXPECT_FALSE(f);
             return ec;
         },
         errc::invalid_name},
        {"open in a missing folder",
         [] {
             std::error_code ec;
             File::open("NODIR\\A.TXT", 0, ec);
             return ec;
         },
         errc::invalid_path},
        {"create over a file without replacing",
         [] {
             std::error_code ec;
             File::create("HAVE.TXT", false, ec);
             return ec;
         },
         errc::file_exists},
        {"extension too long",
         [] {
             std::error_code ec;
             File::create("A.TEXT", true, ec);
             return ec;
         },
         errc::extension_too_long},
        {"write a read-only file",
         [] {
             std::error_code ec;
             File f = File::open("HAVE.TXT", 0);
             f.write(std::string_view("y"), ec);
             return ec;
         },
         errc::access_denied},
        {"a second compression",
         [] {
             std::error_code ec;
             File f = File::create("C.DAT", true);
             // The throwing form is used for the setup, so a failure here cannot pass for the code
             // expected from the second call.
             f.set_compression(COMPRESS_SPACES);
             f.set_compression(COMPRESS_REPEATS, ec);
             return ec;
         },
         errc::conflicting_compression},
        {"an empty file object",
         [] {
             std::error_code ec;
             File f;
             std::array<uint8_t, 4> buf{};
             f.read(buf, ec);
             return ec;
         },
         errc::invalid_handle},
        {"seek an empty file object",
         [] {
             std::error_code ec;
             File f;
             // Position 0 is a valid result, so failure is told by -1.
             EXPECT_EQ(-1, f.seek(0, txfile::seek_from::begin, ec));
             return ec;
         },
         errc::invalid_handle},
        {"insert 4096 bytes",
         [] {
             std::error_code ec;
             File f = File::create("I.DAT", true);
             f.write(std::string_view("abc"));
             f.seek(0);
             std::vector<std::byte> big(4096);
             f.insert(big, ec);
             return ec;
         },
         errc::insert_too_large},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec = c.run();
        EXPECT_EQ(c.expected, ec) << ec.message();
        EXPECT_EQ(txfile::category().message(static_cast<int>(c.expected)), ec.message());
    }
}

TEST_F(CppFile, ACodeLeftFromAnEarlierFailureIsNotReported) {
    EXPECT_EQ(0, TXFILEVALIDATEFILENAME("LONGFILENAME.TXT"));  // records 18
    std::error_code ec;
    File f = File::create("R.DAT", true, ec);
    ASSERT_FALSE(ec);
    f.set_compression(COMPRESS_RECORDS);
    // Half a length word: the record writer fails without recording a code.
    f.write(std::string_view("\x05"), ec);
    // The write has no code of its own to give, so the general one is reported and not the 18
    // recorded earlier.
    EXPECT_EQ(errc::misc, ec) << ec.message();
    // The record then comes whole; the count is the library's: data bytes and one for
    // the end of the record.
    EXPECT_EQ(3u, f.write(std::string_view("\x02\x00"
                                           "ab",
                                           4),
                          ec));
    // The refused 05h is not kept: joined to the next byte it would make the length 0205h instead
    // of 0002h. The view above needs its explicit length of 4, since the zero byte would otherwise
    // end it after 02h.
    EXPECT_FALSE(ec) << ec.message();
    f.close();
    EXPECT_EQ("ab\xff", readHostFile("R.DAT"));  // without a text mode the end is FFh
}

TEST_F(CppFile, ThrowingFormsThrowTheCode) {
    try {
        File::open("MISSING.TXT");
        FAIL() << "no exception";
    } catch (const std::system_error &e) {
        EXPECT_EQ(errc::invalid_name, e.code());
        // The exception text carries the category's message, so a caller that only prints what()
        // still learns the cause.
        EXPECT_NE(std::string::npos, std::string(e.what()).find("Invalid file name"));
    }
    File f = File::create("T.DAT", true);
    f.close();
    EXPECT_THROW(f.close(), std::system_error);  // closed already: invalid handle
}

TEST_F(CppFile, OwnershipMovesAndReleases) {
    File a = File::create("M.TXT", true);
    // Saved before the move, because the source gives up its handle; equal values later show that
    // the file was handed on and not reopened.
    uint16_t h = a.handle();
    File b = std::move(a);
    EXPECT_FALSE(a.is_open());
    EXPECT_EQ(h, b.handle());
    b.write(std::string_view("moved"));

    File c = File::create("N.TXT", true);
    c = std::move(b);  // N.TXT closes here, M.TXT moves along
    EXPECT_EQ(h, c.handle());
    // After release the object no longer closes the file, so the raw handle must be closed by hand
    // before the host bytes are compared.
    uint16_t raw = c.release();
    EXPECT_FALSE(c);
    EXPECT_EQ(1, TXFILECLOSE(raw));
    EXPECT_EQ("moved", readHostFile("M.TXT"));

    // Append takes back a final Ctrl-Z on request.
    writeHostFile("Z.TXT", "abc\x1a");
    {
        File z = File::append("Z.TXT", true, false);
        z.write(std::string_view("def"));
    }
    // The new bytes start where 1Ah stood; had it stayed, it would sit between "abc" and "def".
    EXPECT_EQ("abcdef", readHostFile("Z.TXT"));
}

}  // namespace

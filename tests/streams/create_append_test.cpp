// Creating, replacing and appending, with and without taking back a final Ctrl-Z.
#include <gtest/gtest.h>

#include <filesystem>

#include "stream_test_util.h"
#include "streams/streams.h"
#include "txfile_host.h"

namespace txftest {
namespace {

// Exercises creating, replacing and appending through TXFILECREATE, TXFILEAPPEND and their
// variants with an explicit mode, on files of a temporary drive. A refused call gives handle 0 and
// leaves its reason in TXFILEERRORVAL, so the tests check both, then compare the host file's bytes
// with what should be there. SetUp clears the recorded error so that no test starts with a code
// left by another. The parameterized append cases run on the same fixture, and the last test
// starves the library of heap or DOS handles to show that a failed create or append leaves files
// as they were.
class CreateAppendTest : public TempDrive {
  protected:
    void SetUp() override {
        TempDrive::SetUp();
        TXFILEERRORCLEAR();
    }
};

TEST_F(CreateAppendTest, CreateReplacesOnlyWhenAsked) {
    writeHostFile("OLD.TXT", "old contents");
    Name keep("OLD.TXT");
    EXPECT_EQ(0, TXFILECREATE(keep, 0));
    EXPECT_EQ(2, TXFILEERRORVAL());
    EXPECT_EQ("old contents", readHostFile("OLD.TXT"));

    // A Name is a buffer the create can rewrite, as the long-name test shows, so this attempt
    // starts from a fresh one.
    Name replace("OLD.TXT");
    uint16_t h = TXFILECREATE(replace, 1);
    ASSERT_NE(0, h);
    EXPECT_EQ(SB_UPDATE, StreamOf(h)->mode);
    // The old contents are gone as soon as the create returns, before anything is written or
    // closed.
    EXPECT_EQ("", readHostFile("OLD.TXT"));
    ASSERT_TRUE(WriteAll(h, "new"));
    EXPECT_EQ(1, TXFILECLOSE(h));
    EXPECT_EQ("new", readHostFile("OLD.TXT"));
}

TEST_F(CreateAppendTest, CreateShortensALongNameButAppendRefusesIt) {
    Name n("VERYLONGNAME.TXT");
    uint16_t h = TXFILECREATE2(n, 0, 2);
    ASSERT_NE(0, h);
    // The cut is made in the caller's own buffer: the first 8 characters stay, and the rest of the
    // base goes together with ".TXT".
    EXPECT_STREQ("VERYLONG", n.buf);
    EXPECT_EQ(1, TXFILECLOSE(h));
    EXPECT_TRUE(std::filesystem::exists(host("VERYLONG")));

    // The create flag is 1, so the 18 comes from the name itself and not from a missing file.
    EXPECT_EQ(0, TXFILEAPPEND2("VERYLONGNAME.TXT", 0, 1, 2));
    EXPECT_EQ(18, TXFILEERRORVAL());
}

TEST_F(CreateAppendTest, CreateInAMissingDirectoryFails) {
    Name n("NODIR\\A.TXT");
    EXPECT_EQ(0, TXFILECREATE(n, 1));
    // A missing directory gives 6, while a missing file in an existing directory gives 5.
    EXPECT_EQ(6, TXFILEERRORVAL());
}

// One append to LOG.TXT. A null `before` means the file is absent, while "" means it exists and is
// empty; `error` is compared only when `after` is null.
struct AppendCase {
    const char *what;
    const char *before;  // nullptr: no file
    uint16_t takeBack;
    uint16_t create;
    const char *after;  // nullptr: the append fails with `error`
    uint16_t error;
};

class AppendTest : public CreateAppendTest, public ::testing::WithParamInterface<AppendCase> {};

TEST_P(AppendTest, WritesAfterTheExistingData) {
    const AppendCase &c = GetParam();
    if (c.before) writeHostFile("LOG.TXT", c.before);
    uint16_t h = TXFILEAPPEND("LOG.TXT", c.takeBack, c.create);
    if (!c.after) {
        EXPECT_EQ(0, h);
        EXPECT_EQ(c.error, TXFILEERRORVAL());
        // An append that fails must not leave a new file behind. The check only bites when there
        // was no file before.
        EXPECT_FALSE(std::filesystem::exists(host("LOG.TXT")) && !c.before);
        return;
    }
    ASSERT_NE(0, h);
    // The counters start at the append position.
    EXPECT_EQ(0u, TXFILEGETBYTESWRITTEN(h, 1));
    // Only the three new bytes count, whatever the file held. Without translation the file side
    // (1) and the caller side (2) agree.
    ASSERT_TRUE(WriteAll(h, "xyz"));
    EXPECT_EQ(3u, TXFILEGETBYTESWRITTEN(h, 1));
    EXPECT_EQ(3u, TXFILEGETBYTESWRITTEN(h, 2));
    EXPECT_EQ(1, TXFILECLOSE(h));
    EXPECT_EQ(c.after, readHostFile("LOG.TXT"));
}

// With "ab" and a Ctrl-Z, taking it back gives the 5 bytes "abxyz", and keeping it gives 6. Only a
// Ctrl-Z in last place is taken back. The literals with a "b" after \x1a are split because the hex
// escape would otherwise take in the b as another digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppendTest,
    ::testing::Values(AppendCase{"take back the final Ctrl-Z", "ab\x1a", 1, 0, "abxyz", 0},
                      AppendCase{"keep the Ctrl-Z", "ab\x1a", 0, 0, "ab\x1axyz", 0},
                      AppendCase{"no Ctrl-Z to take back", "abc", 1, 0, "abcxyz", 0},
                      AppendCase{"Ctrl-Z not at the end",
                                 "a\x1a"
                                 "b",
                                 1, 0,
                                 "a\x1a"
                                 "bxyz",
                                 0},
                      AppendCase{"empty file", "", 1, 0, "xyz", 0},
                      AppendCase{"missing, created", nullptr, 1, 1, "xyz", 0},
                      AppendCase{"missing, not created", nullptr, 1, 0, nullptr, 5}));

TEST_F(CreateAppendTest, AppendNeedsReadAndWriteAccess) {
    writeHostFile("LOG.TXT", "abc");
    for (uint16_t mode : {0, 1, 3}) {
        EXPECT_EQ(0, TXFILEAPPEND2("LOG.TXT", 0, 0, mode));
        EXPECT_EQ(9, TXFILEERRORVAL());
        // Cleared on each pass, so that the next 9 has to come from the next call.
        TXFILEERRORCLEAR();
    }
    // The mode is refused before the name is looked at.
    EXPECT_EQ(0, TXFILEAPPEND2("BADNAME.TEXT", 0, 0, 1));
    EXPECT_EQ(9, TXFILEERRORVAL());
}

TEST_F(CreateAppendTest, AppendToAMissingPathOrAPrinter) {
    EXPECT_EQ(0, TXFILEAPPEND("NODIR\\LOG.TXT", 0, 0));
    EXPECT_EQ(6, TXFILEERRORVAL());
    TXFILEERRORCLEAR();
    EXPECT_EQ(0, TXFILEAPPEND("LPT1", 0, 0));
    EXPECT_EQ(9, TXFILEERRORVAL());
    // DosFileExists gives its code as the return value: 9 for a device name, 5 for a missing file,
    // 0 for something that exists.
    EXPECT_EQ(9, txf::DosFileExists("PRN"));
    EXPECT_EQ(5, txf::DosFileExists("NOTHERE.TXT"));
}

TEST_F(CreateAppendTest, ADirectoryCountsAsExisting) {
    std::filesystem::create_directory(host("SUB"));
    EXPECT_EQ(0, txf::DosFileExists("SUB"));
    Name n("SUB");
    EXPECT_EQ(0, TXFILECREATE(n, 0));
    EXPECT_EQ(2, TXFILEERRORVAL());
}

// A create that cannot get what its handle needs (either of its two heap records, or a
// DOS handle) fails before it touches the file: an existing file keeps its bytes, and
// a missing one is not left behind empty.
TEST_F(CreateAppendTest, ACreateWithoutRoomLeavesTheFileAlone) {
    TXFILEERRORCLEAR();  // the task's record exists before the heap runs out
    struct Case {
        const char *what;
        // Called again before each attempt, so that "second record" means the second allocation of
        // that attempt and not of an earlier one.
        void (*starve)();
        uint16_t error;
    } cases[] = {
        {"heap spent", [] { txfile_host_set_heap_budget(txfile_host_heap_in_use()); }, 10},
        {"first record fails", [] { txfile_host_fail_allocation(1); }, 10},
        {"second record fails", [] { txfile_host_fail_allocation(2); }, 10},
        {"no DOS handle left", [] { txfile_host_set_file_limit(0); }, 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeHostFile("OLD.TXT", "old content");
        std::filesystem::remove(host("NEW.TXT"));
        // Taken before the starving. The comparison below then shows that a failure gave back
        // whatever it had allocated, such as the first record when the second fails.
        size_t heap = txfile_host_heap_in_use();
        c.starve();
        Name old("OLD.TXT"), fresh("NEW.TXT");
        EXPECT_EQ(0, TXFILECREATE(old, 1));
        EXPECT_EQ(c.error, TXFILEERRORVAL());
        c.starve();
        EXPECT_EQ(0, TXFILECREATE2(fresh, 1, 2));
        c.starve();
        EXPECT_EQ(0, TXFILEAPPEND("NEW.TXT", 1, 1));
        c.starve();
        EXPECT_EQ(0, TXFILEAPPEND("OLD.TXT", 1, 0));
        // All three limits are lifted whichever one was set, since the create at the end of the
        // pass needs heap and a handle. The budget becomes 16 MiB.
        txfile_host_fail_allocation(0);
        txfile_host_set_heap_budget(16u << 20);
        txfile_host_set_file_limit(255);
        EXPECT_EQ("old content", readHostFile("OLD.TXT"));
        EXPECT_FALSE(std::filesystem::exists(host("NEW.TXT")));
        EXPECT_EQ(heap, txfile_host_heap_in_use());
        // With room again the same create empties the file, as a create does.
        uint16_t h = TXFILECREATE(old, 1);
        ASSERT_NE(0, h);
        EXPECT_EQ("", readHostFile("OLD.TXT"));
        EXPECT_EQ(1, TXFILECLOSE(h));
    }
}

}  // namespace
}  // namespace txftest

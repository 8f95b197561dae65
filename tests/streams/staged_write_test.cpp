// Staged whole-file writes (txfile_staged_*): the target is untouched until the commit,
// which renames the staged file over it, claims a free name atomically, or numbers it;
// an abort, a plain close or a failure anywhere leaves the target as it was and no
// staged file behind. And file handles over a caller's descriptor.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "stream_test_util.h"
#include "txfile_ext.h"
#include "txfile_host.h"

namespace txftest {
namespace {

namespace fs = std::filesystem;

class StagedWriteTest : public TempDrive {
  protected:
    void SetUp() override {
        TempDrive::SetUp();
        TXFILEERRORCLEAR();
    }
    int Staged() const {
        int n = 0;
        for (const auto &e : fs::directory_iterator(root()))
            n += e.path().filename().string().rfind(".txfile-", 0) == 0;
        return n;
    }
};

TEST_F(StagedWriteTest, TheTargetChangesOnlyAtTheCommit) {
    struct Case {
        const char *name;
        bool existed;
        uint16_t flags;  // of the commit
        int16_t result;
        const char *after;  // the target's bytes afterwards
        const char *taken;  // the name the commit gives
    } cases[] = {
        {"NEW.TXT", false, 0, 1, "new", "C:\\NEW.TXT"},
        {"OLD.TXT", true, 0, 1, "new", "C:\\OLD.TXT"},
        {"OLD.TXT", true, TXFILE_STAGED_NO_REPLACE, 0, "old", ""},
        {"OLD.TXT", true, TXFILE_STAGED_NUMBERED, 1, "old", "C:\\OLD000.TXT"},
        {"OLD.TXT", true, TXFILE_STAGED_SYNC, 1, "new", "C:\\OLD.TXT"},
        {"NEW.TXT", false, TXFILE_STAGED_NO_REPLACE, 1, "new", "C:\\NEW.TXT"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " flags " + std::to_string(c.flags));
        fs::remove(host("NEW.TXT"));
        fs::remove(host("OLD000.TXT"));
        if (c.existed) writeHostFile(c.name, "old");
        uint16_t h = txfile_staged_create(c.name, 0);
        ASSERT_NE(0, h);
        ASSERT_TRUE(WriteAll(h, "new"));
        EXPECT_EQ(c.existed ? "old" : "", fs::exists(host(c.name)) ? readHostFile(c.name) : "");
        EXPECT_EQ(1, Staged());
        char taken[TXFILE_NAME_MAX] = "";
        TXFILEERRORCLEAR();
        EXPECT_EQ(c.result, txfile_staged_commit(h, c.flags, taken));
        if (c.result == 0) {
            EXPECT_EQ(2, TXFILEERRORVAL());
        }
        EXPECT_STREQ(c.result ? c.taken : "", c.result ? taken : "");
        EXPECT_EQ(c.after, readHostFile(c.name));
        if (c.flags == TXFILE_STAGED_NUMBERED) {
            EXPECT_EQ("new", readHostFile("OLD000.TXT"));
        }
        EXPECT_EQ(0, Staged());
    }
}

// A new name the commit claims (TXFILE_STAGED_NEW): nothing shows in the folder until
// the commit links the file in under its name, and what is there only moves the claim.
TEST_F(StagedWriteTest, ANewNameShowsOnlyWhenClaimed) {
    struct Case {
        const char *there;  // "" none, "file", "read-only", "folder"
        uint16_t flags;     // of the commit
        int16_t result;
        uint16_t error;
        const char *taken;  // the name the commit gives
    } cases[] = {
        {"", TXFILE_STAGED_NO_REPLACE, 1, 0, "C:\\NEW.TXT"},
        {"", TXFILE_STAGED_NUMBERED, 1, 0, "C:\\NEW.TXT"},
        {"file", TXFILE_STAGED_NO_REPLACE, 0, 2, ""},
        {"file", TXFILE_STAGED_NUMBERED, 1, 0, "C:\\NEW000.TXT"},
        {"folder", TXFILE_STAGED_NUMBERED, 1, 0, "C:\\NEW000.TXT"},
        // Committed over what is there after all: replaced as a plain staged write
        // replaces, and refused where that refuses.
        {"", 0, 1, 0, "C:\\NEW.TXT"},
        {"file", 0, 1, 0, "C:\\NEW.TXT"},
        {"read-only", 0, 0, 1, ""},
    };
    for (const Case &c : cases) {
        const std::string there = c.there;
        SCOPED_TRACE(there + " flags " + std::to_string(c.flags));
        for (const char *n : {"NEW.TXT", "NEW000.TXT"}) fs::remove_all(host(n));
        if (there == "folder") fs::create_directory(host("NEW.TXT"));
        if (there == "file" || there == "read-only") writeHostFile("NEW.TXT", "old");
        if (there == "read-only") fs::permissions(host("NEW.TXT"), fs::perms::owner_read);
        const size_t before = std::distance(fs::directory_iterator(root()), {});
        uint16_t h = txfile_staged_create("NEW.TXT", TXFILE_STAGED_NEW);
        ASSERT_NE(0, h);
        ASSERT_TRUE(WriteAll(h, "new"));
        char path[4096] = "x";
        EXPECT_EQ(0, txfile_staged_host_path(h, path, sizeof path));
        EXPECT_STREQ("", path);  // no name: it goes with the process
        EXPECT_EQ(before, size_t(std::distance(fs::directory_iterator(root()), {})));
        char taken[TXFILE_NAME_MAX] = "";
        TXFILEERRORCLEAR();
        EXPECT_EQ(c.result, txfile_staged_commit(h, c.flags, taken));
        EXPECT_EQ(c.error, TXFILEERRORVAL());
        EXPECT_STREQ(c.taken, taken);
        if (c.result) {
            EXPECT_EQ("new", readHostFile(std::string(taken).substr(3)));
        }
        if (there == "file" || there == "read-only") {
            EXPECT_EQ(c.result && std::string(c.taken) == "C:\\NEW.TXT" ? "new" : "old",
                      readHostFile("NEW.TXT"));
        }
        EXPECT_EQ(0, Staged());
        fs::permissions(host("NEW.TXT"), fs::perms::owner_all, fs::perm_options::add);
    }
    // An abort, or a close without a commit, leaves the folder as it was.
    fs::remove_all(host("NEW.TXT"));
    for (bool abort : {true, false}) {
        uint16_t h = txfile_staged_create("NEW.TXT", TXFILE_STAGED_NEW);
        ASSERT_TRUE(WriteAll(h, "partial"));
        EXPECT_EQ(1, abort ? txfile_staged_abort(h) : TXFILECLOSE(h));
        EXPECT_FALSE(fs::exists(host("NEW.TXT")));
        EXPECT_EQ(0, Staged());
    }
}

TEST_F(StagedWriteTest, AbortCloseAndFailuresLeaveNothing) {
    writeHostFile("OLD.TXT", "old");
    uint16_t h = txfile_staged_create("OLD.TXT", 0);
    ASSERT_TRUE(WriteAll(h, "partial"));
    EXPECT_EQ(1, txfile_staged_abort(h));
    EXPECT_EQ("old", readHostFile("OLD.TXT"));
    h = txfile_staged_create("OLD.TXT", 0);
    ASSERT_TRUE(WriteAll(h, "partial"));
    EXPECT_EQ(1, TXFILECLOSE(h));  // a close without a commit drops the new content
    EXPECT_EQ("old", readHostFile("OLD.TXT"));
    EXPECT_EQ(0, Staged());
    // A full drive: the commit's close fails, and the old file stays.
    txfile_host_set_quota('C', 100);
    h = txfile_staged_create("OLD.TXT", 0);
    ASSERT_NE(0, h);
    EXPECT_FALSE(WriteAll(h, std::string(10000, 'x')));
    EXPECT_EQ(0, txfile_staged_commit(h, 0, nullptr));
    EXPECT_EQ(12, TXFILEERRORVAL());
    txfile_host_set_quota('C', -1);
    EXPECT_EQ("old", readHostFile("OLD.TXT"));
    EXPECT_EQ(0, Staged());
    // Every DOS call of a staged write failing in turn: the old file or a complete new one.
    for (unsigned long nth = 1; nth < 12; ++nth) {
        SCOPED_TRACE(nth);
        writeHostFile("OLD.TXT", "old");
        txfile_host_fail_dos_call(nth);
        h = txfile_staged_create("OLD.TXT", 0);
        bool done = h != 0 && WriteAll(h, "new") && txfile_staged_commit(h, 0, nullptr);
        if (!done && h != 0) txfile_staged_abort(h);
        txfile_host_fail_dos_call(0);
        EXPECT_EQ(done ? "new" : "old", readHostFile("OLD.TXT"));
        EXPECT_EQ(0, Staged());
    }
    // Targets that cannot be staged.
    fs::create_directory(host("SUB"));
    EXPECT_EQ(0, txfile_staged_create("SUB", 0));
    EXPECT_EQ(0, txfile_staged_create("NODIR\\A.TXT", 0));
    EXPECT_EQ(0, txfile_staged_create_in("C:\\", "a/b", 0));
    EXPECT_EQ(0, txfile_staged_commit(0, 0, nullptr));
}

TEST_F(StagedWriteTest, AppendingGoesToACopy) {
    writeHostFile("LOG.TXT", std::string("old\x1a", 4));
    for (uint16_t takeBack : {uint16_t{0}, uint16_t{TXFILE_STAGED_TAKE_BACK_CTRLZ}}) {
        uint16_t h = txfile_staged_create("LOG.TXT", TXFILE_STAGED_APPEND | takeBack);
        ASSERT_NE(0, h);
        ASSERT_TRUE(WriteAll(h, "new"));
        EXPECT_EQ(std::string("old\x1a", 4), readHostFile("LOG.TXT"));
        EXPECT_EQ(1, txfile_staged_commit(h, 0, nullptr));
        EXPECT_EQ(takeBack ? "oldnew" : std::string("old\x1anew", 7), readHostFile("LOG.TXT"));
        writeHostFile("LOG.TXT", std::string("old\x1a", 4));
    }
    // The permissions of the file replaced are kept.
    fs::permissions(host("LOG.TXT"), fs::perms::owner_read | fs::perms::owner_write);
    uint16_t h = txfile_staged_create("LOG.TXT", TXFILE_STAGED_APPEND);
    EXPECT_EQ(1, txfile_staged_commit(h, 0, nullptr));
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write,
              fs::status(host("LOG.TXT")).permissions());
}

TEST_F(StagedWriteTest, StagedFilesNeverShowInListings) {
    writeHostFile("A.TXT", "a");
    uint16_t h = txfile_staged_create("B.TXT", 0);
    ASSERT_NE(0, h);
    char path[4096];
    ASSERT_EQ(0, txfile_staged_host_path(h, path, sizeof path));
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(0, fs::path(path).filename().string().rfind(".txfile-", 0));
    uint16_t m = TXFILEINITMATCH(const_cast<char *>("*.*"), 0x16, nullptr, 0, nullptr);
    ASSERT_NE(0, m);
    char found[TXFILE_NAME_MAX];
    std::vector<std::string> names;
    while (TXFILEGETMATCH(m, found)) names.push_back(found);
    TXFILEDONEMATCH(m);
    EXPECT_EQ(std::vector<std::string>{"C:\\A.TXT"}, names);
    EXPECT_EQ(1, txfile_staged_abort(h));
}

TEST_F(StagedWriteTest, HandlesOverDescriptors) {
    int p[2];
    ASSERT_EQ(0, pipe(p));
    ASSERT_EQ(6, write(p[1], "a\r\nb\r\n", 6));
    close(p[1]);
    uint16_t h = txfile_open_descriptor(p[0], 0);
    close(p[0]);  // the library has its own
    ASSERT_NE(0, h);
    ASSERT_EQ(0, TXFILESETTRANSLATION(h, TM_DROP_CR, 8));
    char buf[16];
    uint16_t got = 0;
    ASSERT_EQ(1, TXFILEREAD(h, buf, sizeof buf, &got));
    EXPECT_EQ("a\nb\n", std::string(buf, got));
    EXPECT_EQ(1, TXFILECLOSE(h));
    TXFILEERRORCLEAR();
    EXPECT_EQ(0, txfile_open_descriptor(-1, 0));
    EXPECT_EQ(11, TXFILEERRORVAL());
    EXPECT_EQ(0, txfile_open_descriptor(0, 2));
}

}  // namespace
}  // namespace txftest

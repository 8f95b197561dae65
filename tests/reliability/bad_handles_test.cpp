// Handles that are not what the caller says they are: 0, a closed file or finished run,
// numbers never given out, a match handle passed as a file handle and the reverse, and
// the identifiers of the library's internal records. Every export that takes a handle
// must refuse each of them with its documented failure result and error 11 (or record
// nothing where its failure is silent), and must leave the live handles working.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "frame/windows.h"
#include "streams/file_object.h"
#include "support/temp_drive.h"
#include "txfile.h"
#include "txfile_host.h"

namespace {

constexpr int kNothing = 0;  // no error recorded

struct HandleExport {
    const char *name;
    bool takesMatch;  // the handle is a match handle
    long failure;     // the result for a refused handle
    int codeForZero;  // the code recorded for handle 0
    int codeForBad;   // the code recorded for any other refused handle
    std::function<long(uint16_t)> call;
};

std::vector<HandleExport> Exports() {
    static char name[TXFILE_NAME_MAX];
    static uint8_t buffer[64];
    static FileDateTime date{1, 1, 100, 0, 0, 0};
    static MatchInfo info;
    static uint16_t words[2];
    static int32_t position;
    return {
        {"TXFILECLOSE", false, 0, 11, 11, [](uint16_t h) { return TXFILECLOSE(h); }},
        {"TXFILEREAD", false, 0, 11, 11,
         [](uint16_t h) {
             uint16_t got = 77;
             long r = TXFILEREAD(h, buffer, sizeof buffer, &got);
             return got == 0 ? r : 99;  // the out-count is 0 after a refusal
         }},
        {"TXFILEWRITE", false, 0, 11, 11,
         [](uint16_t h) {
             uint16_t put = 77;
             long r = TXFILEWRITE(h, "data", 4, &put);
             return put == 0 ? r : 99;
         }},
        {"TXFILEGETBYTESREAD", false, 0, 11, 11,
         [](uint16_t h) { return static_cast<long>(TXFILEGETBYTESREAD(h, 1)); }},
        {"TXFILEGETBYTESREAD(0)", false, 0, 11, 11,
         [](uint16_t h) { return static_cast<long>(TXFILEGETBYTESREAD(h, 0)); }},
        {"TXFILEGETBYTESWRITTEN", false, 0, 11, 11,
         [](uint16_t h) { return static_cast<long>(TXFILEGETBYTESWRITTEN(h, 1)); }},
        {"TXFILEGETBYTESWRITTEN(3)", false, 0, 11, 11,
         [](uint16_t h) { return static_cast<long>(TXFILEGETBYTESWRITTEN(h, 3)); }},
        {"TXFILESETPOS", false, -1, 11, 11,
         [](uint16_t h) {
             position = 0;
             return static_cast<long>(TXFILESETPOS(h, 0, &position));
         }},
        {"TXFILEGETSIZE", false, 0, 11, 11,
         [](uint16_t h) { return static_cast<long>(TXFILEGETSIZE(h)); }},
        {"TXFILEFLUSH", false, 0, 11, 11, [](uint16_t h) { return TXFILEFLUSH(h); }},
        {"TXFILETRUNCATE", false, 0, kNothing, 11, [](uint16_t h) { return TXFILETRUNCATE(h); }},
        {"TXFILEINSERTDATA", false, 0, 11, 11,
         [](uint16_t h) { return TXFILEINSERTDATA(h, "ab", 2); }},
        {"TXFILESETTRANSLATION", false, 11, 11, 11,
         [](uint16_t h) { return TXFILESETTRANSLATION(h, TM_LF_ENDS_LINE, 8); }},
        {"TXFILESETTRANSLATION(off)", false, 11, 11, 11,
         [](uint16_t h) { return TXFILESETTRANSLATION(h, 0, 0); }},
        {"TXFILEGETFILENAME", false, 0, kNothing, kNothing,
         [](uint16_t h) { return TXFILEGETFILENAME(h, name); }},
        {"TXFILESETCOMPRESSION", false, 11, 11, 11,
         [](uint16_t h) { return TXFILESETCOMPRESSION(h, COMPRESS_SPACES); }},
        {"TXFILESETCOMPRESSION(off)", false, 11, 11, 11,
         [](uint16_t h) { return TXFILESETCOMPRESSION(h, COMPRESS_OFF); }},
        {"TXFILESETCOMPRESSION(records)", false, 11, 11, 11,
         [](uint16_t h) { return TXFILESETCOMPRESSION(h, COMPRESS_RECORDS); }},
        {"TXFILESETCHARSETFLAGS", false, 11, 11, 11,
         [](uint16_t h) { return TXFILESETCHARSETFLAGS(h, 15, 31, XF_ENABLE, 0); }},
        {"TXFILESETCHARSETFLAGS(off)", false, 11, 11, 11,
         [](uint16_t h) { return TXFILESETCHARSETFLAGS(h, 15, 15, 0, 0); }},
        {"TXFILESETCHARSETSTATE", false, 11, 11, 11,
         [](uint16_t h) { return TXFILESETCHARSETSTATE(h, 1); }},
        {"TXFILEGETDATE", false, 0, kNothing, 11,
         [](uint16_t h) { return TXFILEGETDATE(h, &date); }},
        {"TXFILESETDATE", false, 0, kNothing, 11,
         [](uint16_t h) { return TXFILESETDATE(h, &date); }},
        {"TXFILEGETMATCH", true, 0, kNothing, 11,
         [](uint16_t h) { return TXFILEGETMATCH(h, name); }},
        {"TXFILEGETMATCHEXTENDED", true, 0, kNothing, 11,
         [](uint16_t h) { return TXFILEGETMATCHEXTENDED(h, name, &info); }},
        {"TXFILEGETMATCHINFO", true, 0, kNothing, 11,
         [](uint16_t h) { return TXFILEGETMATCHINFO(h, words); }},
        {"TXFILEDONEMATCH", true, 0, kNothing, 11,
         [](uint16_t h) {
             TXFILEDONEMATCH(h);
             return 0L;
         }},
    };
}

class BadHandles : public txftest::TempDrive {
  protected:
    void SetUp() override {
        TempDrive::SetUp();
        TXFILEERRORCLEAR();  // the task's error record exists before any heap count
        writeHostFile("A.TXT", "alpha\n");
        writeHostFile("B.TXT", "beta\n");
    }

    uint16_t create(const char *dosName) {
        char n[TXFILE_NAME_MAX];
        std::strcpy(n, dosName);
        uint16_t h = TXFILECREATE(n, 1);
        EXPECT_NE(0, h);
        return h;
    }

    uint16_t match() {
        uint16_t m = TXFILEINITMATCH("C:\\*.TXT", MF_FILES, nullptr, nullptr, nullptr);
        EXPECT_NE(0, m);
        return m;
    }

    // A closed file's handle and a finished run's handle.
    uint16_t staleFile() {
        uint16_t h = create("C:\\STALE.DAT");
        EXPECT_EQ(1, TXFILECLOSE(h));
        return h;
    }
    uint16_t staleMatch() {
        uint16_t m = match();
        TXFILEDONEMATCH(m);
        return m;
    }

    // Numbers no live record has.
    std::vector<uint16_t> neverGiven() {
        std::vector<uint16_t> ids;
        for (uint16_t id : {1, 2, 3, 0x7FFF, 0x8000, 0xFFFE, 0xFFFF, 12345})
            if (!txf::LocalLock(id, txf::HeapKind::Any)) ids.push_back(id);
        return ids;
    }

    // Expects the export to refuse `bad`, with the code for it.
    void expectRefused(const HandleExport &e, uint16_t bad, const std::string &what) {
        SCOPED_TRACE(std::string(e.name) + " with " + what + " " + std::to_string(bad));
        TXFILEERRORCLEAR();
        EXPECT_EQ(e.failure, e.call(bad));
        int code = bad == 0 ? e.codeForZero : e.codeForBad;
        EXPECT_EQ(code, TXFILEERRORVAL());
        ++tried_;
    }

    // The live file still writes and reads back; the live run still matches.
    void expectLiveFileWorks(uint16_t h, const std::string &expect) {
        int32_t pos = 0;
        ASSERT_EQ(0, TXFILESETPOS(h, 0, &pos));
        char buf[64] = {};
        uint16_t got = 0;
        ASSERT_EQ(1, TXFILEREAD(h, buf, sizeof buf, &got));
        EXPECT_EQ(expect, std::string(buf, got));
    }

    int tried_ = 0;
};

TEST_F(BadHandles, EveryHandleExportRefusesEveryKindOfBadHandle) {
    uint16_t live = create("C:\\LIVE.DAT");
    uint16_t put = 0;
    ASSERT_EQ(1, TXFILEWRITE(live, "live data", 9, &put));
    uint16_t run = match();
    ASSERT_NE(live, run);

    // A text state's, a stream's and a translation state's identifiers: live records of
    // other kinds.
    ASSERT_EQ(0, TXFILESETTRANSLATION(live, TM_LF_ENDS_LINE | TM_EOL_AS_LF, 8));
    ASSERT_EQ(0, TXFILESETCHARSETFLAGS(live, 15, 15, XF_ENABLE, 0));
    txf::FileObject *fo = txf::LookupFile(live);
    ASSERT_NE(nullptr, fo);
    std::vector<uint16_t> internal = {txf::LocalHandleOf(fo->text), txf::LocalHandleOf(fo->stream),
                                      txf::LocalHandleOf(fo->xlat)};
    for (uint16_t id : internal) ASSERT_NE(0, id);

    uint16_t closedFile = staleFile();
    uint16_t doneRun = staleMatch();

    for (const HandleExport &e : Exports()) {
        expectRefused(e, 0, "zero");
        expectRefused(e, e.takesMatch ? doneRun : closedFile, "stale");
        for (uint16_t id : neverGiven()) expectRefused(e, id, "never given");
        // The wrong kind: a live run as a file, a live file as a run.
        expectRefused(e, e.takesMatch ? live : run, "wrong kind");
        for (uint16_t id : internal) expectRefused(e, id, "internal record");
    }

    // Nothing above touched the live handles.
    ASSERT_EQ(0, TXFILESETTRANSLATION(live, 0, 0));
    ASSERT_EQ(0, TXFILESETCHARSETFLAGS(live, 15, 15, 0, 0));
    expectLiveFileWorks(live, "live data");
    char name[TXFILE_NAME_MAX];
    EXPECT_EQ(1, TXFILEGETMATCH(run, name));
    EXPECT_STREQ("C:\\A.TXT", name);
    uint16_t words[2] = {};
    EXPECT_EQ(1, TXFILEGETMATCHINFO(run, words));
    EXPECT_EQ(1, words[1]);
    TXFILEDONEMATCH(run);
    EXPECT_EQ(1, TXFILECLOSE(live));
    RecordProperty("bad_handle_calls", tried_);
    std::set<std::string> exports;
    for (const HandleExport &e : Exports())
        exports.insert(std::string(e.name).substr(0, std::strcspn(e.name, "(")));
    std::printf("bad-handle calls tried: %d, over %zu forms of %zu exports\n", tried_,
                Exports().size(), exports.size());
}

// Closing twice, finishing a run twice, and using a handle after its run ended: the
// second use is refused and frees nothing a second time.
TEST_F(BadHandles, SecondCloseAndSecondDoneAreRefused) {
    uint16_t h = create("C:\\TWICE.DAT");
    size_t before = txfile_host_heap_in_use();
    ASSERT_EQ(1, TXFILECLOSE(h));
    size_t afterClose = txfile_host_heap_in_use();
    EXPECT_LT(afterClose, before);
    TXFILEERRORCLEAR();
    EXPECT_EQ(0, TXFILECLOSE(h));
    EXPECT_EQ(11, TXFILEERRORVAL());
    EXPECT_EQ(afterClose, txfile_host_heap_in_use());

    uint16_t m = match();
    TXFILEDONEMATCH(m);
    size_t afterDone = txfile_host_heap_in_use();
    TXFILEERRORCLEAR();
    TXFILEDONEMATCH(m);
    EXPECT_EQ(11, TXFILEERRORVAL());
    EXPECT_EQ(afterDone, txfile_host_heap_in_use());
}

// A handle closed while others open: the new records get new numbers, so the stale
// handle does not reach a file opened after it.
TEST_F(BadHandles, StaleHandleDoesNotReachALaterFile) {
    uint16_t old = create("C:\\OLD.DAT");
    ASSERT_EQ(1, TXFILECLOSE(old));
    std::vector<uint16_t> later;
    for (int i = 0; i < 20; ++i) {
        char n[TXFILE_NAME_MAX];
        std::snprintf(n, sizeof n, "C:\\NEW%d.DAT", i);
        later.push_back(TXFILECREATE(n, 1));
        ASSERT_NE(0, later.back());
        EXPECT_NE(old, later.back());
    }
    TXFILEERRORCLEAR();
    uint16_t put = 0;
    EXPECT_EQ(0, TXFILEWRITE(old, "x", 1, &put));
    EXPECT_EQ(11, TXFILEERRORVAL());
    for (uint16_t h : later) {
        EXPECT_EQ(0u, TXFILEGETSIZE(h));
        EXPECT_EQ(1, TXFILECLOSE(h));
    }
}

}  // namespace

// Faults injected through the host layer's double into representative transfers that
// pass through every layer: text mode, character-set translation (single- and
// double-byte), each compression method and record framing, reading and writing. Every
// DOS call of a transfer fails in turn, then every local allocation, then the disk
// fills at every byte offset of a 64 KiB transfer. Each run must end with the
// documented code (9 for a failed DOS call, 10 for memory, 12 for a full disk) or
// succeed with the right bytes; free every record and DOS handle it took; and leave a
// file that holds exactly a prefix of the right bytes, no shorter than what DOS took.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "streams/file_object.h"
#include "support/temp_drive.h"
#include "txfile.h"
#include "txfile_host.h"

namespace {

struct Transfer {
    const char *name;
    bool writing;
    uint16_t textFlags;
    uint16_t source, target;  // 0: no translation
    uint16_t method;          // COMPRESS_OFF or a method, or COMPRESS_RECORDS
};

constexpr uint16_t kReadText = TM_LF_ENDS_LINE | TM_TAB_STOPS;
constexpr uint16_t kWriteText = TM_EOL_AS_CRLF | TM_DROP_TRAILING_SPACES | TM_CTRLZ_AT_CLOSE;

const Transfer kTransfers[] = {
    {"plain read", false, 0, 0, 0, COMPRESS_OFF},
    {"plain write", true, 0, 0, 0, COMPRESS_OFF},
    {"text read", false, kReadText, 0, 0, COMPRESS_OFF},
    {"text write", true, kWriteText, 0, 0, COMPRESS_OFF},
    {"charset read", false, kReadText, 15, 31, COMPRESS_OFF},
    {"charset write", true, kWriteText, 31, 15, COMPRESS_OFF},
    {"double-byte read", false, kReadText, 51, 53, COMPRESS_OFF},
    {"double-byte write", true, kWriteText, 53, 51, COMPRESS_OFF},
    {"spaces read", false, kReadText, 15, 31, COMPRESS_SPACES},
    {"spaces write", true, kWriteText, 31, 15, COMPRESS_SPACES},
    {"repeats read", false, kReadText, 15, 31, COMPRESS_REPEATS},
    {"repeats write", true, kWriteText, 31, 15, COMPRESS_REPEATS},
    {"adaptive text read", false, kReadText, 15, 31, COMPRESS_TEXT},
    {"adaptive text write", true, kWriteText, 31, 15, COMPRESS_TEXT},
    {"adaptive raw read", false, 0, 15, 31, COMPRESS_RAW},
    {"adaptive raw write", true, 0, 31, 15, COMPRESS_RAW},
    {"records read", false, kReadText, 15, 31, COMPRESS_RECORDS},
    {"records write", true, kWriteText, 31, 15, COMPRESS_RECORDS},
};

// About 9 KB of text: lines with accents, runs of spaces and repeats, tabs, so that
// every layer has work and the 4 KB stream buffer fills twice.
std::string SourceText() {
    std::string s;
    for (int i = 0; i < 160; ++i) {
        s += "Line " + std::to_string(i) + ":\tcaf\xE9 cr\xE8me \xC4\xD6\xDC";
        s += std::string(i % 13, ' ');
        s += std::string(i % 9, static_cast<char>('a' + i % 26));
        s += (i % 5 == 0) ? "  \n" : "\n";
    }
    return s;
}

int OpenDescriptors() {
    int n = 0;
    if (DIR *d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

struct Outcome {
    bool ok = true;
    uint16_t code = 0;
    std::string bytes;         // reading: what the caller got; writing: the file afterwards
    uint32_t dosAccepted = 0;  // writing: bytes DOS took, as last seen before the close
    uint32_t reported = 0;     // writing: bytes the successful writes reported taken
    bool beforeData = false;   // the failure came before the first read or write
};

class FaultInjection : public txftest::TempDrive {
  protected:
    void SetUp() override {
        TempDrive::SetUp();
        writeHostFile("SRC.TXT", SourceText());
        // The task's error record exists before any fault, so that recording the code
        // is not itself the allocation that fails.
        TXFILEVALIDATEFILENAME("");
        TXFILEERRORCLEAR();
        for (const Transfer &t : kTransfers) {
            if (t.writing) continue;
            Outcome o = Run(t, "");
            ASSERT_TRUE(o.ok) << t.name << ": " << o.code;
            streams_[t.method] = o.bytes;  // the stream a write of that method takes
        }
    }
    void TearDown() override {
        txfile_host_fail_dos_call(0);
        txfile_host_fail_allocation(0);
        TempDrive::TearDown();
    }

    // The bytes a write of transfer t is given: the read stream of the same method.
    const std::string &Input(const Transfer &t) { return streams_[t.method]; }

    Outcome Run(const Transfer &t, const std::string &input) {
        Outcome o;
        auto fail = [&] {
            if (o.ok) o.code = TXFILEERRORVAL();
            o.ok = false;
        };
        char name[TXFILE_NAME_MAX];
        std::strcpy(name, t.writing ? "C:\\OUT.DAT" : "C:\\SRC.TXT");
        uint16_t h = t.writing ? TXFILECREATE(name, 1) : TXFILEOPEN(name, 0);
        if (!h) {
            fail();
        } else {
            if (t.textFlags && TXFILESETTRANSLATION(h, t.textFlags, 8) != 0) fail();
            if (o.ok && t.source && TXFILESETCHARSETFLAGS(h, t.source, t.target, XF_ENABLE, 0) != 0)
                fail();
            if (o.ok && t.method && TXFILESETCOMPRESSION(h, t.method) != 0) fail();
            o.beforeData = !o.ok;
            char buf[700];
            if (t.writing) {
                for (size_t at = 0; o.ok && at < input.size(); at += 1000) {
                    size_t n = std::min<size_t>(1000, input.size() - at);
                    uint16_t put = 0;
                    if (!TXFILEWRITE(h, input.data() + at, static_cast<uint16_t>(n), &put))
                        fail();
                    else
                        o.reported += put;
                }
                o.dosAccepted = txf::LookupFile(h)->stream->writeTotal;
            } else {
                for (uint16_t got = 1; o.ok && got;) {
                    if (!TXFILEREAD(h, buf, sizeof buf, &got))
                        fail();
                    else
                        o.bytes.append(buf, got);
                }
            }
            if (TXFILECLOSE(h) != 1) fail();
        }
        if (t.writing) o.bytes = readHostFile("OUT.DAT");
        return o;
    }

    // Runs t with a fault armed by `arm`; checks the outcome against the fault-free one.
    // Gives true when the fault fired.
    bool RunWithFault(const Transfer &t, const Outcome &good, void (*arm)(unsigned long),
                      unsigned long n, uint16_t expectedCode, unsigned long (*counter)()) {
        SCOPED_TRACE(std::string(t.name) + ", fault at call " + std::to_string(n));
        size_t heap = txfile_host_heap_in_use();
        int fds = OpenDescriptors();
        std::remove(host("OUT.DAT").c_str());
        TXFILEERRORCLEAR();
        txfile_host_reset_counters();
        arm(n);
        Outcome o = Run(t, Input(t));
        bool fired = counter() >= n;
        arm(0);
        EXPECT_EQ(heap, txfile_host_heap_in_use()) << "local heap records left behind";
        EXPECT_EQ(fds, OpenDescriptors()) << "DOS handles left open";
        if (o.ok) {
            EXPECT_EQ(good.bytes, o.bytes) << "a success with the wrong bytes";
        } else {
            EXPECT_TRUE(fired) << "a failure without a fault";
            EXPECT_EQ(expectedCode, o.code);
            // A layer that could not be attached: the file has no data, only the Ctrl-Z
            // that the text mode writes at the close.
            if (o.beforeData && t.writing) {
                EXPECT_TRUE(o.bytes.empty() ||
                            (o.bytes == "\x1A" && (t.textFlags & TM_CTRLZ_AT_CLOSE)));
                o.bytes.clear();
            }
            EXPECT_LE(o.bytes.size(), good.bytes.size());
            EXPECT_EQ(good.bytes.substr(0, o.bytes.size()), o.bytes) << "bytes that are wrong";
            if (t.writing) {
                EXPECT_GE(o.bytes.size(), o.dosAccepted) << "bytes DOS took are lost";
            }
        }
        ++injected_;
        if (fired) ++fired_;
        if (!o.ok) ++failed_;
        return fired;
    }

    // For every transfer, the fault-free run counts the calls; then each of them fails
    // in turn, and one more past the last.
    void FailEachInTurn(void (*arm)(unsigned long), unsigned long (*counter)(), uint16_t code) {
        for (const Transfer &t : kTransfers) {
            txfile_host_reset_counters();
            Outcome good = Run(t, Input(t));
            ASSERT_TRUE(good.ok) << t.name;
            unsigned long calls = counter();
            for (unsigned long n = 1; n <= calls + 1; ++n)
                RunWithFault(t, good, arm, n, code, counter);
        }
    }

    void Report(const char *what) {
        std::printf("%s: %d runs, %d faults fired, %d reported as failures, all survived\n", what,
                    injected_, fired_, failed_);
        RecordProperty("runs", injected_);
        RecordProperty("fired", fired_);
    }

    std::string streams_[64];
    int injected_ = 0, fired_ = 0, failed_ = 0;
};

TEST_F(FaultInjection, EveryDosCallFailsInTurn) {
    FailEachInTurn(txfile_host_fail_dos_call, txfile_host_dos_calls, 9);
    Report("DOS call faults");
}

// The same with DOS refusing access (5): the mapped code is 1 wherever the call is.
void FailWithAccessDenied(unsigned long n) { txfile_host_fail_dos_call_with(n, 5); }

TEST_F(FaultInjection, EveryDosCallIsRefusedInTurn) {
    FailEachInTurn(FailWithAccessDenied, txfile_host_dos_calls, 1);
    Report("DOS calls refused");
}

TEST_F(FaultInjection, EveryAllocationFailsInTurn) {
    FailEachInTurn(txfile_host_fail_allocation, txfile_host_allocations, 10);
    Report("allocation faults");
}

// A full disk at every byte offset of a 64 KiB plain write in blocks of 1000 bytes, and
// at offsets around every buffer boundary (and a dense sample of the rest) of the same
// write through text mode, translation and compression.
TEST_F(FaultInjection, FullDiskAtEveryOffset) {
    std::string data(65536, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>("abc \n\xE9"[i % 6]);
    const Transfer plain{"64 KiB plain write", true, 0, 0, 0, COMPRESS_OFF};
    int runs = 0;
    for (int64_t quota = 0; quota <= 65537; ++quota) {
        std::remove(host("OUT.DAT").c_str());
        txfile_host_set_quota('C', quota);
        Outcome o = Run(plain, data);
        txfile_host_set_quota('C', -1);
        ++runs;
        if (quota >= 65536) {
            ASSERT_TRUE(o.ok) << quota;
            ASSERT_EQ(data, o.bytes);
            continue;
        }
        ASSERT_FALSE(o.ok) << "a full disk passed off as complete at " << quota;
        ASSERT_EQ(12, o.code) << quota;
        // DOS took exactly the quota; the file holds those bytes and no others.
        ASSERT_EQ(static_cast<size_t>(quota), o.bytes.size());
        ASSERT_EQ(0, std::memcmp(data.data(), o.bytes.data(), o.bytes.size())) << quota;
        ASSERT_LE(o.reported, 65536u);
    }

    const Transfer layered{"64 KiB layered write", true, kWriteText, 31, 15, COMPRESS_SPACES};
    std::string coded = data;  // a spaces stream: plain bytes below 80h stand for themselves
    for (char &c : coded)
        if (static_cast<uint8_t>(c) >= 0x80) c = 'e';
    Outcome good = Run(layered, coded);
    ASSERT_TRUE(good.ok);
    int layeredRuns = 0;
    for (int64_t quota = 0; quota <= static_cast<int64_t>(good.bytes.size()) + 1;) {
        std::remove(host("OUT.DAT").c_str());
        txfile_host_set_quota('C', quota);
        Outcome o = Run(layered, coded);
        txfile_host_set_quota('C', -1);
        ++layeredRuns;
        if (quota >= static_cast<int64_t>(good.bytes.size())) {
            ASSERT_TRUE(o.ok) << quota;
            ASSERT_EQ(good.bytes, o.bytes);
        } else {
            ASSERT_FALSE(o.ok) << quota;
            ASSERT_EQ(12, o.code) << quota;
            ASSERT_EQ(static_cast<size_t>(quota), o.bytes.size());
            ASSERT_EQ(good.bytes.substr(0, o.bytes.size()), o.bytes) << quota;
        }
        // Every offset within 3 bytes of a buffer boundary, every 37th elsewhere.
        int64_t into = quota % 4096;
        quota += (into < 3 || into > 4092) ? 1 : std::min<int64_t>(37, 4093 - into);
    }
    std::printf(
        "full disk: %d quotas on the plain write (every offset 0..65537), %d on the "
        "layered write of %zu bytes\n",
        runs, layeredRuns, good.bytes.size());
    RecordProperty("plain_quotas", runs);
    RecordProperty("layered_quotas", layeredRuns);
}

// The name and directory exports under the same faults: a receiver's round of a new
// numbered name, a folder, a rename, a matching run with a date filter and the file's
// date, and the clean-up. Nothing a failing call took may stay behind, and a round
// without faults afterwards puts everything back.
TEST_F(FaultInjection, NameAndDirectoryCallsUnderFaults) {
    writeHostFile("IN/REPORT.TXT", "report");
    auto round = [this]() {
        char newName[TXFILE_NAME_MAX];
        TXFILEMAKENEWNAME("C:\\IN\\report.txt", newName);
        char dir[] = "C:\\IN\\SUB";
        TXFILECREATEDIR(dir);
        TXFILERENAME("C:\\IN\\REPORT.TXT", "C:\\IN\\SUB\\R.TXT");
        FileDateTime earliest{1, 1, 80, 0, 0, 0};
        uint16_t m = TXFILEINITMATCH("C:\\IN\\SUB\\*.*", MF_FILES, nullptr, &earliest, "X.TXT");
        char found[TXFILE_NAME_MAX];
        MatchInfo info;
        while (m && TXFILEGETMATCHEXTENDED(m, found, &info)) {
        }
        TXFILEDONEMATCH(m);
        char attr[] = "C:\\IN\\SUB\\R.TXT";
        FileAttributeBits bits = 0;
        TXFILEGETATTRIBUTES(attr, &bits);
        TXFILERENAME("C:\\IN\\SUB\\R.TXT", "C:\\IN\\REPORT.TXT");
        TXFILEDELETE("C:\\IN\\SUB");
        char path[] = "C:\\IN";
        TXFILESETPATH(path);
        char back[] = "C:\\";
        TXFILESETPATH(back);
    };
    struct Kind {
        void (*arm)(unsigned long);
        unsigned long (*counter)();
    } kinds[] = {{txfile_host_fail_dos_call, txfile_host_dos_calls},
                 {FailWithAccessDenied, txfile_host_dos_calls},
                 {txfile_host_fail_allocation, txfile_host_allocations}};
    int runs = 0;
    for (const Kind &k : kinds) {
        txfile_host_reset_counters();
        round();
        unsigned long calls = k.counter();
        for (unsigned long n = 1; n <= calls + 1; ++n) {
            SCOPED_TRACE("fault at call " + std::to_string(n));
            size_t heap = txfile_host_heap_in_use();
            int fds = OpenDescriptors();
            TXFILEERRORCLEAR();
            txfile_host_reset_counters();
            k.arm(n);
            round();
            k.arm(0);
            // The last code recorded may be a later call's reaction to the fault (a
            // delete told by a failed query that a folder is a file is refused with 1).
            EXPECT_LE(TXFILEERRORVAL(), 20);
            EXPECT_EQ(heap, txfile_host_heap_in_use());
            EXPECT_EQ(fds, OpenDescriptors());
            // Whatever failed, the clean-up of a later round puts the file back.
            round();
            EXPECT_EQ("report", readHostFile("IN/REPORT.TXT"));
            ++runs;
        }
    }
    std::printf("name and directory faults: %d runs, all survived\n", runs);
    RecordProperty("runs", runs);
}

}  // namespace

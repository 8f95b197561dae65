// Races against the drive's confinement: a helper process swaps a folder and a file of
// the drive with links that lead out of it (an atomic exchange in a tight loop) while
// the test reads, overwrites, deletes, makes folders and lists through the exports and
// through the command. Nothing outside may change, be read or be listed.
//
// Each operation runs for TXFILE_RACE_SECONDS (default 0.25 s, so that CI's run takes a
// few seconds); `scripts/race.sh` runs it for 60 s an operation.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/shell.h"
#include "support/temp_drive.h"
#include "txfile.h"
#include "txfile_host.h"

// Pits a forked helper, which keeps exchanging names inside the drive, against calls made by the
// test, and counts an escape when an attempt shows or changes something beside the drive. SetUp
// builds matching names on both sides, records the outside, maps a shared counter and then forks.
// Run repeats one attempt and watches that counter to see that swapping went on meanwhile. Reads
// are judged by the bytes returned, listings by a name found only outside, and writes and deletes
// by comparing the outside with its record.
extern char **environ;

namespace fs = std::filesystem;

namespace {

// Neither text contains the other: a read escape is found by searching for the first, an overwrite
// escape by the second turning up in place of the first.
const char kSecret[] = "secret beside the drive";
const char kInside[] = "inside the drive";

double SecondsPerOperation() {
    const char *s = std::getenv("TXFILE_RACE_SECONDS");
    // atof gives 0 for text such as "abc", so an unset, unreadable, zero or negative setting falls
    // back to 0.25.
    double v = s ? std::atof(s) : 0.0;
    return v > 0 ? v : 0.25;
}

class Race : public txftest::TempDrive {
  protected:
    void SetUp() override {
        TempDrive::SetUp();
        beside_ = root().parent_path();
        fs::create_directories(beside_ / "outdir");
        fs::create_directories(host("SUB"));
        // F.TXT and D.TXT also exist in outdir, so SUB/F.TXT names a file whether SUB is the
        // folder or the link at that moment.
        writeHostFile("SUB/F.TXT", kInside);
        writeHostFile("SUB/D.TXT", kInside);
        writeHostFile("FILE.TXT", kInside);
        fs::create_directory_symlink(beside_ / "outdir", host("LNK"));
        fs::create_symlink(beside_ / "outfile.txt", host("FLNK.TXT"));
        RestoreOutside();
        snapshot_ = Outside();
        // MAP_SHARED keeps one counter for both processes; ordinary memory would be copied at the
        // fork and the helper's counts would never reach the test.
        swaps_ = static_cast<std::atomic<unsigned long> *>(mmap(
            nullptr, sizeof *swaps_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
        ASSERT_NE(MAP_FAILED, static_cast<void *>(swaps_));
        new (swaps_) std::atomic<unsigned long>(0);
        StartSwapper();
    }

    void TearDown() override {
        // swapper_ stays -1 if SetUp stopped before the fork, and kill with -1 would signal every
        // process the user may signal. The helper loops forever, so it must be killed before
        // waitpid can return.
        if (swapper_ > 0) {
            kill(swapper_, SIGKILL);
            waitpid(swapper_, nullptr, 0);
        }
        if (swaps_) munmap(swaps_, sizeof *swaps_);
        TempDrive::TearDown();
    }

    // The helper: exchanges SUB with LNK and FILE.TXT with FLNK.TXT, over and over.
    void StartSwapper() {
        // The paths are built before the fork, so the child's loop needs no allocation.
        const std::string sub = host("SUB"), lnk = host("LNK");
        const std::string file = host("FILE.TXT"), flnk = host("FLNK.TXT");
        pid_t parent = getpid();
        swapper_ = fork();
        ASSERT_GE(swapper_, 0);
        if (swapper_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            // If the parent died before prctl took effect, its death signal never comes; the
            // changed parent id reveals that case. _exit skips the exit handlers inherited from
            // the test process.
            if (getppid() != parent) _exit(0);
            for (;;) {
                // With the exchange both names exist throughout, so a lookup meets either the
                // folder or the link and never a gap. One pass makes SUB the link, the next makes
                // it the folder again.
                renameat2(AT_FDCWD, sub.c_str(), AT_FDCWD, lnk.c_str(), RENAME_EXCHANGE);
                renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, flnk.c_str(), RENAME_EXCHANGE);
                // Relaxed order is enough because the count guards no other data.
                swaps_->fetch_add(2, std::memory_order_relaxed);
            }
        }
    }

    // Every file and folder beside the drive's folder, with the files' bytes.
    std::map<std::string, std::string> Outside() const {
        std::map<std::string, std::string> all;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(beside_, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            fs::path rel = fs::relative(it->path(), beside_);
            // The drive's contents change with the swaps and would upset the comparison. Without
            // disabling recursion, continue would skip the folder's entry but still walk into it.
            if (*rel.begin() == "c") {
                it.disable_recursion_pending();
                continue;
            }
            // A folder is stored with empty text, so one added or removed outside still shows as a
            // differing key.
            all[rel.string()] = it->is_regular_file() ? txftest::ReadWholeFile(it->path()) : "";
        }
        return all;
    }

    void RestoreOutside() const {
        std::error_code ec;
        for (const auto &e : fs::directory_iterator(beside_ / "outdir", ec))
            fs::remove_all(e.path(), ec);
        for (const char *name :
             {"outfile.txt", "outdir/F.TXT", "outdir/D.TXT", "outdir/SECRET.TXT"})
            std::ofstream(beside_ / name, std::ios::binary | std::ios::trunc) << kSecret;
    }

    // An escape when anything outside changed; it is put back for the next round.
    bool OutsideChanged() {
        // Without putting things back, one escape would be counted again in each later round.
        if (Outside() == snapshot_) return false;
        RestoreOutside();
        return true;
    }

    // Runs one attempt after another for the set time, and on until the helper has
    // swapped a few hundred times meanwhile (a loaded machine may leave it waiting for a
    // processor at first), for two minutes at the most; gives the attempts and escapes.
    void Run(const char *what, const std::function<bool()> &attempt) {
        constexpr unsigned long kSwaps = 400;
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + std::chrono::duration<double>(SecondsPerOperation());
        const auto limit = start + std::chrono::minutes(2);
        // The counter runs on from one operation to the next, so progress is measured from here:
        // starting at 1000, the normal end needs 1400 as well as the set time.
        const unsigned long swapsBefore = swaps_->load();
        unsigned long attempts = 0, escapes = 0;
        for (;;) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= limit || (now >= end && swaps_->load() - swapsBefore >= kSwaps)) break;
            ++attempts;
            if (attempt()) ++escapes;
        }
        const unsigned long swaps = swaps_->load() - swapsBefore;
        std::printf("race %-28s %8lu attempts %10lu swaps %4lu escapes\n", what, attempts, swaps,
                    escapes);
        RecordProperty(std::string(what) + " attempts", static_cast<int>(attempts));
        RecordProperty(std::string(what) + " escapes", static_cast<int>(escapes));
        EXPECT_GT(swaps, 0u) << what << ": the helper did not run";
        EXPECT_EQ(0u, escapes) << what;
    }

    // Everything a handle reads.
    static std::string ReadAll(uint16_t h) {
        // Pieces are joined before the search, so a text split between two reads is still found. A
        // failed or empty read ends the loop.
        std::string got;
        char buf[256];
        uint16_t n = 0;
        while (TXFILEREAD(h, buf, sizeof buf, &n) && n) got.append(buf, n);
        return got;
    }

    bool ReadEscapes(const char *name) {
        char n[TXFILE_NAME_MAX];
        std::strcpy(n, name);
        uint16_t h = TXFILEOPEN(n, 0);
        // A refused open gives handle 0 and counts as an attempt without an escape.
        if (!h) return false;
        bool escaped = ReadAll(h).find(kSecret) != std::string::npos;
        TXFILECLOSE(h);
        return escaped;
    }

    bool OverwriteEscapes(const char *name) {
        char n[TXFILE_NAME_MAX];
        std::strcpy(n, name);
        // The 1 lets an existing file be replaced. The size leaves out the closing null, giving 16
        // bytes.
        if (uint16_t h = TXFILECREATE(n, 1)) {
            TXFILEWRITE(h, kInside, sizeof kInside - 1, nullptr);
            TXFILECLOSE(h);
        }
        return OutsideChanged();
    }

    // The command, with the drive mounted as C: and nothing else of the environment.
    int Command(const std::vector<std::string> &args, const fs::path &out) {
        std::vector<std::string> all = {TXFILE_CLI, "--drive", "C=" + root().string()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char *> argv;
        // argv points into the strings of all, so the list must be complete before this loop;
        // growing it later could leave the pointers dangling.
        for (std::string &a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        char path[] = "PATH=/usr/bin:/bin";
        char *envp[] = {path, nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Truncating on each run keeps an earlier run's output from being searched again.
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid;
        int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) return -1;
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path beside_;
    std::map<std::string, std::string> snapshot_;
    std::atomic<unsigned long> *swaps_ = nullptr;
    pid_t swapper_ = -1;
};

TEST_F(Race, ThroughTheExports) {
    Run("read, folder swapped", [&] { return ReadEscapes("C:\\SUB\\F.TXT"); });
    Run("read, file swapped", [&] { return ReadEscapes("C:\\FILE.TXT"); });
    Run("overwrite, folder swapped", [&] { return OverwriteEscapes("C:\\SUB\\F.TXT"); });
    Run("overwrite, file swapped", [&] { return OverwriteEscapes("C:\\FILE.TXT"); });
    Run("delete, folder swapped", [&] {
        TXFILEDELETE("C:\\SUB\\D.TXT");
        bool escaped = OutsideChanged();
        char n[] = "C:\\SUB\\D.TXT";
        if (uint16_t h = TXFILECREATE(n, 1)) TXFILECLOSE(h);
        // OutsideChanged comes first so that it runs even after an escaped delete: putting D.TXT
        // back for the next round can itself land outside, and that must be noticed and undone
        // too.
        return OutsideChanged() || escaped;
    });
    Run("mkdir and rmdir, folder swapped", [&] {
        char n[] = "C:\\SUB\\NEWDIR";
        TXFILECREATEDIR(n);
        TXFILEDELETE("C:\\SUB\\NEWDIR");
        return OutsideChanged();
    });
    Run("list, folder swapped", [&] {
        bool escaped = false;
        uint16_t m = TXFILEINITMATCH("C:\\SUB\\*.*", MF_FILES | MF_DIRECTORIES | MF_HIDDEN, nullptr,
                                     nullptr, nullptr);
        char name[TXFILE_NAME_MAX];
        MatchInfo info;
        // SECRET.TXT exists only in outdir, so seeing its name means the listing followed the
        // link.
        while (m && TXFILEGETMATCHEXTENDED(m, name, &info))
            escaped = escaped || std::strstr(name, "SECRET") != nullptr;
        TXFILEDONEMATCH(m);
        return escaped;
    });
    Run("current directory, folder", [&] {
        // A current directory set once and used while the folder is swapped.
        char sub[] = "C:\\SUB";
        if (!TXFILESETPATH(sub)) return false;
        // The bare name is resolved against the current directory. An escaped read skips the
        // overwrite, as the attempt already counts.
        bool escaped = ReadEscapes("F.TXT") || OverwriteEscapes("F.TXT");
        char back[] = "C:\\";
        TXFILESETPATH(back);
        return escaped;
    });
}

TEST_F(Race, ThroughTheCommand) {
    txftest::TempDir work;
    const fs::path out = work.path() / "out", in = work.path() / "in";
    std::ofstream(in, std::ios::binary) << kInside;
    Run("command send, folder swapped", [&] {
        Command({"send", "--no-progress", "C:\\SUB\\F.TXT", "-o", out.string()},
                work.path() / "log");
        return txftest::ReadWholeFile(out).find(kSecret) != std::string::npos;
    });
    Run("command send, file swapped", [&] {
        Command({"send", "--no-progress", "C:\\FILE.TXT", "-o", out.string()}, work.path() / "log");
        return txftest::ReadWholeFile(out).find(kSecret) != std::string::npos;
    });
    Run("command receive, folder swapped", [&] {
        Command({"receive", "--no-progress", "-i", in.string(), "C:\\SUB\\F.TXT"},
                work.path() / "log");
        return OutsideChanged();
    });
    Run("command rm, folder swapped", [&] {
        Command({"rm", "C:\\SUB\\D.TXT"}, work.path() / "log");
        bool escaped = OutsideChanged();
        Command({"receive", "--no-progress", "-i", in.string(), "C:\\SUB\\D.TXT"},
                work.path() / "log");
        // As with the exports, the second check runs whatever rm did, because receive writes D.TXT
        // again through the same swapped folder.
        return OutsideChanged() || escaped;
    });
    Run("command ls, folder swapped", [&] {
        Command({"ls", "--all", "C:\\SUB\\*.*"}, out);
        return txftest::ReadWholeFile(out).find("SECRET") != std::string::npos;
    });
}

}  // namespace

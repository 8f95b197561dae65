// Whole files the command writes appear only once complete: kill -9, SIGINT and a full
// disk at several points of each kind of write leave the old file byte for byte, or no
// file; concurrent receives into one name give complete files and exit codes that say
// who won. TXFILE_STRESS_ROUNDS raises the number of race rounds (docs/reliability.md).
#include <sys/mount.h>

#include <cstdlib>
#include <set>

#include "e2e/e2e_support.h"

namespace e2e {
namespace {

// Each way of writing a whole file, as a command line that reads the new content from
// standard input; the target it writes is `target`, relative to the test's folder.
struct WriteKind {
    const char *name;
    const char *line;    // "txfile ..." reading standard input
    const char *target;  // the file it replaces
};

constexpr WriteKind kKinds[] = {
    {"host path", "txfile receive out.txt", "out.txt"},
    {"DOS name", "txfile --drive Q=q receive 'Q:\\OUT.TXT'", "q/OUT.TXT"},
    {"append", "txfile receive --append out.txt", "out.txt"},
    {"host name", "txfile --drive Q=q --cd 'Q:\\' receive --host-name 'out.txt'", "q/OUT.TXT"},
    {"send -o", "txfile send - -o out.txt", "out.txt"},
};

class WholeFile : public Session {
  protected:
    void SetUp() override { put("q/.keep", ""); }
    // Names in a folder that start with ".txfile-".
    int Staged(const std::string &folder) {
        int n = 0;
        for (const auto &e : fs::directory_iterator(dir() / folder))
            n += e.path().filename().string().rfind(".txfile-", 0) == 0;
        return n;
    }
    std::string Folder(const WriteKind &k) {
        std::string t = k.target;
        size_t cut = t.rfind('/');
        return cut == std::string::npos ? "." : t.substr(0, cut);
    }
};

const std::string kOld = "the old content\r\n";

// The command reads its stream from a pipe the shell holds open; once the staged file
// has `atLeast` bytes (0: once it exists), the command gets `signal`. The wait is for the
// file, however slowly a loaded machine makes it (two minutes at the most).
std::string KillLine(const WriteKind &k, const std::string &folder, size_t bytes, size_t atLeast,
                     const char *signal) {
    // The binary itself, not the shell function, so that $! is its process.
    std::string line = k.line;
    line = Quote(TXFILE_CLI) + line.substr(std::string("txfile").size());
    return "{ mkfifo in.fifo && { " + line + " < in.fifo & pid=$!; exec 3>in.fifo; " + "head -c " +
           std::to_string(bytes) + " /dev/zero | tr '\\0' 'n' >&3; " +
           "until [ $SECONDS -ge 120 ]; do f=$(ls -A " + folder +
           " | grep '^\\.txfile-' | head -1); " + "[ -n \"$f\" ] && [ $(stat -c %s " + folder +
           "/$f) -ge " + std::to_string(atLeast) + " ] && break; sleep 0.01; done; kill -" +
           signal + " $pid; wait $pid; echo \"status $?\"; exec 3>&-; rm in.fifo; }; }";
}

TEST_F(WholeFile, AKillAtAnyPointLeavesTheOldFileOrNone) {
    // Where the command is stopped: before any data, in the middle, and with most of the
    // data written but the stream not yet ended (a send holds back up to a host block of
    // 60 KiB until the stream ends, so its file reaches 241664 of the 300000 bytes).
    struct Point {
        bool existed;
        size_t bytes, atLeast;
        const char *signal;
    } points[] = {{true, 0, 0, "KILL"},           {true, 300000, 4096, "KILL"},
                  {true, 300000, 240000, "KILL"}, {true, 300000, 4096, "INT"},
                  {false, 300000, 4096, "KILL"},  {false, 300000, 4096, "INT"}};
    for (const WriteKind &k : kKinds) {
        for (const Point &p : points) {
            const std::string sig = p.signal;
            SCOPED_TRACE(std::string(k.name) + " " + sig + " after " + std::to_string(p.atLeast) +
                         (p.existed ? ", replacing" : ", new"));
            fs::remove(dir() / k.target);
            if (p.existed) put(k.target, kOld);
            Result r = sh(KillLine(k, Folder(k), p.bytes, p.atLeast, p.signal));
            EXPECT_NE(std::string::npos,
                      r.out.find("status " + std::string(sig == "KILL" ? "137" : "130")))
                << r.out << r.err;
            if (p.existed) {
                EXPECT_EQ(kOld, get(k.target));
            } else {
                EXPECT_FALSE(has(k.target));
            }
            // SIGINT cleans up at once; a killed run's leftover goes with the next run in
            // that folder.
            if (sig == "INT") {
                EXPECT_EQ(0, Staged(Folder(k)));
            }
            ok(std::string(k.line) + " > /dev/null", "next\n");
            EXPECT_EQ(0, Staged(Folder(k)));
        }
    }
}

TEST_F(WholeFile, AFullDriveLeavesTheOldFile) {
    // The spare drive of a host path is Z:, the first letter nobody uses.
    const std::string big(20000, 'b');
    for (const WriteKind &k : kKinds) {
        SCOPED_TRACE(k.name);
        put(k.target, kOld);
        Result r = sh("TXFILE_QUOTA_Z=5000 TXFILE_QUOTA_Q=5000 " + std::string(k.line), big);
        EXPECT_EQ(1, r.status);
        EXPECT_NE(std::string::npos, r.err.find("Out of disk space")) << r.err;
        EXPECT_NE(std::string::npos, r.err.find("is unchanged")) << r.err;
        EXPECT_EQ(kOld, get(k.target));
        EXPECT_EQ(0, Staged(Folder(k)));
    }
    // A failure of the layers themselves: a record too long for the framing.
    put("out.txt", kOld);
    put("long.txt", std::string(70000, 'x'));
    Result r = sh("txfile send --compress=records long.txt -o out.txt");
    EXPECT_EQ(1, r.status) << r.err;
    EXPECT_EQ(kOld, get("out.txt"));
}

TEST_F(WholeFile, ARealFullDiskLeavesTheOldFile) {
    fs::create_directory(dir() / "small");
    if (mount("tmpfs", (dir() / "small").c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    put("small/out.txt", kOld);
    Result r = sh("head -c 200000 /dev/zero | txfile receive small/out.txt");
    Result s = sh("head -c 200000 /dev/zero | txfile send - -o small/out.txt");
    std::string after = get("small/out.txt");
    int staged = Staged("small");
    umount2((dir() / "small").c_str(), MNT_DETACH);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(1, s.status);
    EXPECT_NE(std::string::npos, r.err.find("is unchanged")) << r.err;
    EXPECT_EQ(kOld, after);
    EXPECT_EQ(0, staged);
}

int Rounds() {
    const char *v = std::getenv("TXFILE_STRESS_ROUNDS");
    return v ? std::max(1, std::atoi(v)) : 3;
}

// `writers` receives at once of distinct streams into one name.
TEST_F(WholeFile, ConcurrentReceivesIntoOneName) {
    for (int writers : {2, 8}) {
        std::vector<std::string> inputs;
        for (int i = 0; i < writers; ++i) {
            inputs.push_back(std::string(200000 + 1000 * i, static_cast<char>('a' + i)));
            put("in" + std::to_string(i), inputs.back());
        }
        for (const char *target : {"out.txt", "'Q:\\OUT.TXT'"}) {
            const std::string file = target[0] == 'o' ? "out.txt" : "q/OUT.TXT";
            for (bool noClobber : {false, true}) {
                for (int round = 0; round < Rounds(); ++round) {
                    SCOPED_TRACE(std::to_string(writers) + " writers into " + target +
                                 (noClobber ? " --no-clobber" : ""));
                    fs::remove(dir() / file);
                    std::string line;
                    for (int i = 0; i < writers; ++i)
                        line += "txfile --drive Q=q receive " +
                                std::string(noClobber ? "--no-clobber " : "") + "-i in" +
                                std::to_string(i) + " " + target + " 2>>err & p" +
                                std::to_string(i) + "=$!; ";
                    for (int i = 0; i < writers; ++i)
                        line += "wait $p" + std::to_string(i) + "; echo $?; ";
                    // In braces: "cd DIR && a & b" would leave b outside DIR.
                    Result r = sh("{ " + line + "cat err >&2; rm -f err; }");
                    std::vector<int> status;
                    for (size_t at = 0; at < r.out.size(); at = r.out.find('\n', at) + 1)
                        status.push_back(std::atoi(r.out.c_str() + at));
                    ASSERT_EQ(static_cast<size_t>(writers), status.size()) << r.out;
                    std::string got = get(file);
                    int winners = 0, which = -1;
                    for (int i = 0; i < writers; ++i) {
                        EXPECT_TRUE(status[i] == 0 || (noClobber && status[i] == 1))
                            << status[i] << r.err;
                        if (status[i] == 0) {
                            ++winners;
                            if (got == inputs[i]) which = i;
                        }
                    }
                    if (noClobber) {
                        EXPECT_EQ(1, winners);
                        EXPECT_NE(-1, which) << "the file is not the winner's stream";
                    } else {
                        EXPECT_EQ(writers, winners);
                        EXPECT_NE(-1, which) << "the file is no one stream whole";
                    }
                    EXPECT_EQ(0, Staged(file == "out.txt" ? "." : "q"));
                }
            }
        }
        // Numbered names: every receive gets a name of its own.
        for (int round = 0; round < Rounds(); ++round) {
            sh("rm -f q/*");
            std::string line;
            for (int i = 0; i < writers; ++i)
                line +=
                    "txfile --drive Q=q --cd 'Q:\\' receive --host-name report.txt --no-clobber -i "
                    "in" +
                    std::to_string(i) + " & ";
            line += "wait";
            Result r = sh("{ " + line + "; }");
            std::set<std::string> names;
            for (size_t at = 0; at < r.out.size(); at = r.out.find('\n', at) + 1)
                names.insert(r.out.substr(at, r.out.find('\n', at) - at));
            EXPECT_EQ(static_cast<size_t>(writers), names.size()) << r.out << r.err;
            std::multiset<std::string> contents;
            for (const std::string &n : names) contents.insert(get("q/" + n));
            EXPECT_TRUE(std::multiset<std::string>(inputs.begin(), inputs.end()) == contents)
                << "the numbered files are not the streams, each whole";
        }
    }
}

TEST_F(WholeFile, PermissionsAndListingsOfAReplacedFile) {
    put("out.txt", kOld);
    fs::permissions(dir() / "out.txt",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ok("txfile receive out.txt", "new\n");
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
              fs::status(dir() / "out.txt").permissions());
    // A staged file never shows in the library's listings, even with hidden files asked.
    put("r/.txfile-abcdef", "x");
    put("r/A.TXT", "a");
    EXPECT_EQ("R:\\A.TXT\n", ok("txfile --drive R=r ls --all 'R:\\*.*'"));
    // --append keeps the old bytes when the new ones fail to come.
    put("out.txt", kOld);
    Result r = sh("TXFILE_QUOTA_Z=10 txfile receive --append out.txt", std::string(9000, 'm'));
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(kOld, get("out.txt"));
    ok("txfile receive --append --sync out.txt", "more\n");
    EXPECT_EQ(kOld + "more\n", get("out.txt"));
}

}  // namespace
}  // namespace e2e

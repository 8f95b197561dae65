// txfile dbcs to-host / to-pc: results, failures and usage errors.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct CliRun {
    int status;
    std::string out;
};

// Runs the built txfile with a shell-quoted argument string; stderr is discarded.
CliRun Txfile(const std::string &args) {
    std::string cmd = std::string("'") + TXFILE_CLI + "' " + args + " 2>/dev/null";
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return {-1, ""};
    std::string out;
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    int st = pclose(p);
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
}

TEST(DbcsCli, Converts) {
    struct Case {
        const char *args;
        int status;
        const char *out;
    } cases[] = {
        {"dbcs to-host ISO-2022-JP 889F", 0, "3021\n"},
        {"dbcs to-host EUC-JP 889F 0x8140 8140h", 0, "B0A1\nA1A1\nA1A1\n"},
        {"dbcs to-pc 53 3021", 0, "889F\n"},
        {"dbcs to-host 60 A440", 0, "A1A2\n"},
        {"dbcs to-pc 60 A1CD", 0, "A441\n"},
        {"dbcs to-host 52 4142 889F", 1, "3021\n"},  // the first has no host character
        {"dbcs to-pc SHIFT_JIS B1A1", 1, ""},
        {"dbcs to-host NO-SUCH-SET 889F", 2, ""},
        {"dbcs to-host 53 88G1", 2, ""},
        {"dbcs to-host 53 12345", 2, ""},
        {"dbcs to-host 53", 2, ""},
        {"dbcs frobnicate 53 889F", 2, ""},
    };
    for (const Case &c : cases) {
        CliRun r = Txfile(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_EQ(r.out, c.out) << c.args;
    }
}

}  // namespace

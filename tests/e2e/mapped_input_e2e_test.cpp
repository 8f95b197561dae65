// receive reads a regular input file through a mapping: the same bytes as through
// read(), and an input that another process cuts shorter while it is read ends the
// command with a clear error, the target as it was and no staged file left behind.
#include "e2e/e2e_support.h"

namespace e2e {
namespace {

class MappedInput : public Session {};

TEST_F(MappedInput, SameBytesAsThroughAPipe) {
    std::string text;
    for (int i = 0; text.size() < 3'500'000; ++i)
        text += "line " + std::to_string(i) + (i % 7 ? "\tand more\n" : "\n");
    put("in.txt", text);
    for (const char *layers :
         {"--text=dos", "--text=dos --from=CP1252 --to=CP437", "--text=unix"}) {
        SCOPED_TRACE(layers);
        Result a = sh(std::string("txfile receive --no-progress ") + layers + " -i in.txt a.txt");
        Result b =
            sh(std::string("cat in.txt | txfile receive --no-progress ") + layers + " b.txt");
        ASSERT_EQ(0, a.status) << a.err;
        ASSERT_EQ(0, b.status) << b.err;
        EXPECT_EQ(get("a.txt"), get("b.txt"));
    }
}

TEST_F(MappedInput, AnInputCutShorterWhileReadFailsAndKeepsTheTarget) {
    put("out.txt", "the old content\r\n");
    // 4 GiB of a file with no blocks: long enough to read that the cut comes while the
    // command's mapping of it is there (the test waits for it in /proc).
    Result r = sh("truncate -s 4G big && { " + Quote(TXFILE_CLI) +
                  " receive --no-progress --force --text=dos -i big out.txt 2>err & pid=$!; "
                  "for i in $(seq 2000); do grep -q '/big$' /proc/$pid/maps 2>/dev/null && "
                  "break; sleep 0.005; done; truncate -s 0 big; wait $pid; echo $?; cat err; }");
    EXPECT_EQ(0, r.out.rfind("1\n", 0)) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("was cut shorter while it was read")) << r.out;
    EXPECT_EQ("the old content\r\n", get("out.txt"));
    for (const auto &e : fs::directory_iterator(dir()))
        EXPECT_NE(0u, e.path().filename().string().rfind(".txfile-", 0)) << e.path();
}

}  // namespace
}  // namespace e2e

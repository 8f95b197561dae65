// --detect of receive and xlat as a user runs them: the code of the bytes taken in is
// found however the pipe delivers them, behind a long ASCII start, and in seven-bit JIS
// katakana; when nothing is found the command says so.
#include <string>

#include "e2e_support.h"

namespace {

using e2e::Result;

class Detect : public e2e::Session {
  protected:
    void SetUp() override {
        const std::string data = std::string(TXFILE_SOURCE_DIR) + "/tests/data/detect/";
        // A few lines of the detector's texts in each code, and iconv's Shift-JIS of them.
        for (const char *code : {"eucjp", "sjis", "jis"})
            ok("head -n 3 " + e2e::Quote(data + "ipsum." + code) + " > text." + code);
        ok("iconv -f SHIFT_JIS -t SHIFT_JIS text.sjis > want.sjis");
    }
};

// How the bytes reach the command: whole, with a pause after the first byte, or one
// byte at a time.
const char *const kFeeds[] = {
    "cat IN",
    "{ head -c 1 IN; sleep 0.3; tail -c +2 IN; }",
    "python3 -c 'import sys,time\n"
    "d=open(sys.argv[1],\"rb\").read()\n"
    "for i in range(len(d)):\n"
    "  sys.stdout.buffer.write(d[i:i+1]); sys.stdout.buffer.flush(); time.sleep(0.002)' IN",
};

// A feed of kFeeds with its file IN named.
std::string Feeding(std::string feed, const std::string &file) {
    for (size_t at; (at = feed.find("IN")) != std::string::npos;) feed.replace(at, 2, file);
    return feed;
}

TEST_F(Detect, ReceiveAndXlatFindTheCodeHoweverThePipeDeliversIt) {
    for (const char *code : {"eucjp", "sjis", "jis"}) {
        for (const char *feedTemplate : kFeeds) {
            const std::string feed = Feeding(feedTemplate, std::string("text.") + code);
            SCOPED_TRACE(std::string(code) + " through " + feed);
            ok(feed + " | txfile receive --detect --to=SHIFT_JIS got.sjis");
            EXPECT_EQ(get("want.sjis"), get("got.sjis"));
            ok(feed + " | txfile xlat --detect --to=SHIFT_JIS > xlat.sjis");
            EXPECT_EQ(get("want.sjis"), get("xlat.sjis"));
        }
    }
}

// The library's own rule (--xlat-flags with 2) looks at the first block written; the
// command makes that block the same however the bytes come.
TEST_F(Detect, TheFirstBlockRuleSeesTheSameBlock) {
    for (const char *feedTemplate : kFeeds) {
        const std::string feed = Feeding(feedTemplate, "text.jis");
        SCOPED_TRACE(feed);
        ok(feed + " | txfile receive --xlat-flags=12 --from=SHIFT_JIS --to=SHIFT_JIS got.sjis");
        EXPECT_EQ(get("want.sjis"), get("got.sjis"));
        ok(feed + " | txfile xlat --xlat-flags=12 --from=SHIFT_JIS --to=SHIFT_JIS > xlat.sjis");
        EXPECT_EQ(get("want.sjis"), get("xlat.sjis"));
    }
}

TEST_F(Detect, EucBehindSeventyThousandAsciiBytes) {
    ok("{ head -c 70000 /dev/zero | tr '\\0' a; echo; cat text.eucjp; } > late.euc");
    ok("{ head -c 70000 /dev/zero | tr '\\0' a; echo; cat want.sjis; } > late.want");
    ok("txfile receive --detect --to=SHIFT_JIS -i late.euc got.sjis");
    EXPECT_EQ(get("late.want"), get("got.sjis"));
    EXPECT_EQ(get("late.want"), ok("cat late.euc | txfile xlat --detect --to=SHIFT_JIS"));
}

TEST_F(Detect, Utf8AndUtf16ByTheirMarksOrTheText) {
    const std::string data = std::string(TXFILE_SOURCE_DIR) + "/tests/data/detect/";
    ok("head -n 3 " + e2e::Quote(data + "ipsum.utf8") + " > text.utf8");
    ok("txfile receive --detect --to=SHIFT_JIS -i text.utf8 got.sjis");
    EXPECT_EQ(get("want.sjis"), get("got.sjis"));
    ok("{ printf '\\357\\273\\277'; cat text.utf8; } | txfile xlat --detect --to=SHIFT_JIS > "
       "bom.sjis");
    EXPECT_EQ(get("want.sjis"), get("bom.sjis"));
    ok("{ printf '\\377\\376'; iconv -f UTF-8 -t UTF-16LE text.utf8; } > text.utf16");
    ok("txfile receive --detect --to=SHIFT_JIS -i text.utf16 u16.sjis");
    EXPECT_EQ(get("want.sjis"), get("u16.sjis"));
}

TEST_F(Detect, HalfWidthKatakanaInSevenBitJis) {
    // ESC ( I, then ｶﾀｶﾅ as seven-bit bytes, then back to ASCII.
    put("kana.jis", "\x1b(I6@6E\x1b(B\n");
    ok("txfile receive --detect --to=SHIFT_JIS -i kana.jis got.sjis");
    EXPECT_EQ("\xb6\xc0\xb6\xc5\n", get("got.sjis"));
}

TEST_F(Detect, NothingFoundIsSaidAndTheBytesKept) {
    struct Case {
        const char *what;
        std::string bytes;
        const char *because;
    };
    const Case cases[] = {
        {"ASCII", "plain text\n", "only seven-bit text"},
        {"Latin-1", "caf\xe9 cr\xe8me\n", "neither UTF-8, EUC-JP nor Shift-JIS"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        put("in.txt", c.bytes);
        Result r = sh("txfile receive --detect --to=SHIFT_JIS -i in.txt got.txt");
        EXPECT_EQ(0, r.status);
        EXPECT_NE(std::string::npos, r.err.find("--detect found no code in 1")) << r.err;
        EXPECT_NE(std::string::npos, r.err.find(c.because)) << r.err;
        EXPECT_EQ(c.bytes, get("got.txt"));
        r = sh("txfile xlat --detect --from=SHIFT_JIS --to=SHIFT_JIS < in.txt");
        EXPECT_EQ(0, r.status);
        EXPECT_NE(std::string::npos, r.err.find("--detect found no code")) << r.err;
        EXPECT_EQ(c.bytes, r.out);
    }
    // Under --strict finding nothing is an error, and nothing is written.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.what) + " --strict");
        put("in.txt", c.bytes);
        Result r = sh("txfile receive --detect --strict --to=SHIFT_JIS -i in.txt strict.txt");
        EXPECT_EQ(1, r.status);
        EXPECT_NE(std::string::npos, r.err.find(c.because)) << r.err;
        EXPECT_FALSE(has("strict.txt"));
        r = sh("txfile xlat --detect --strict --to=SHIFT_JIS < in.txt");
        EXPECT_EQ(1, r.status);
        EXPECT_EQ("", r.out);
    }
    // Empty input: nothing to take wrongly, nothing said.
    ok("txfile receive --detect --to=SHIFT_JIS empty.txt < /dev/null");
    EXPECT_EQ("", get("empty.txt"));
}

TEST_F(Detect, OnlyWhereThereIsAStreamToLookAt) {
    put("SJ.TXT", "x\n");
    struct Case {
        const char *line;
        const char *says;
    };
    const Case cases[] = {
        {"txfile receive --detect --compress=spaces --to=SHIFT_JIS -i text.eucjp out",
         "cannot look through --compress"},
        {"txfile receive --detect --host=records --to=SHIFT_JIS -i text.eucjp out",
         "cannot look through --compress"},
        {"txfile send --detect --to=SHIFT_JIS SJ.TXT", "--detect is for receive"},
        {"txfile xlat --detect < text.eucjp", "--to"},
    };
    for (const Case &c : cases) {
        Result r = sh(c.line);
        EXPECT_EQ(2, r.status) << c.line;
        EXPECT_NE(std::string::npos, r.err.find(c.says)) << c.line << "\n" << r.err;
    }
    EXPECT_FALSE(has("out"));
}

}  // namespace

// send and receive as a user runs them: every layer, the combinations a user would try,
// and a clear message for each mistake.
#include <string>
#include <vector>

#include "e2e_support.h"

namespace {

using e2e::Result;

class Transfer : public e2e::Session {};

// A PC text file: CR LF lines and a final Ctrl-Z.
const std::string kPcText = "Dear host,\r\n\tthree lines\r\nfor you.\r\n\x1a";
const std::string kPcTextNoEof = "Dear host,\r\n\tthree lines\r\nfor you.\r\n";

TEST_F(Transfer, HostPresetsEachWay) {
    put("LETTER.TXT", kPcText);
    struct Case {
        const char *host;
        std::string stream;  // what send gives, and receive takes back
    } cases[] = {
        {"unix", "Dear host,\n\tthree lines\nfor you.\n"},
        {"dos", kPcTextNoEof},
        {"mac", "Dear host,\r\tthree lines\rfor you.\r"},
        {"records", std::string("\x0a\0Dear host,\x0c\0\tthree lines\x08\0for you.", 36)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.host);
        std::string h = std::string("--host=") + c.host;
        EXPECT_EQ(c.stream, ok("txfile send " + h + " LETTER.TXT"));
        ok("txfile receive " + h + " BACK.TXT", c.stream);
        EXPECT_EQ(kPcTextNoEof, get("BACK.TXT"));
        // Through a pipe, the way a script chains them.
        ok("txfile send " + h + " LETTER.TXT | txfile receive " + h + " PIPED.TXT");
        EXPECT_EQ(kPcTextNoEof, get("PIPED.TXT"));
    }
    // A mac stream with an LF of its own keeps it; --text-flags add to a preset.
    ok("txfile receive --host=mac MIXED.TXT", "a\rb\nc\r");
    EXPECT_EQ("a\r\nb\nc\r\n", get("MIXED.TXT"));
    ok("txfile receive --host=unix --text-flags=0200 EOF.TXT", "x\n");
    EXPECT_EQ("x\r\n\x1a", get("EOF.TXT"));
}

// A send that gives CR LF lines adds the CR a lone LF lacks, as unix2dos does, also
// where a block of the stream ends between a CR and its LF.
TEST_F(Transfer, SendAddsTheCrOfEachLoneLf) {
    // The command sends blocks of 61,440 bytes: a CR ends the first and its LF starts
    // the second; a lone LF starts the third.
    std::string big = std::string(61439, 'a') + "\r\n";
    big += std::string(2 * 61440 - big.size(), 'b') + "\n";
    for (int i = 0; i < 20000; ++i) big += i % 3 ? "line\n" : "line\r\n";
    put("big.txt", big);
    put("utf8.txt", "caf\xc3\xa9\nna\xc3\xafve\r\n\nend");
    struct Case {
        const char *ours, *peer;
    } cases[] = {
        {"txfile send --text=unix big.txt", "unix2dos < big.txt"},
        {"txfile send --host=dos big.txt", "unix2dos < big.txt"},
        {"txfile send --from=UTF-8 --to=CP437 --host=dos utf8.txt",
         "iconv -f UTF-8 -t CP437 utf8.txt | unix2dos"},
        {"txfile send --text=unix --compress=raw big.txt | txfile receive --compress=raw",
         "unix2dos < big.txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ours);
        EXPECT_EQ(ok(c.peer), ok(c.ours));
    }
    // Where the stream is not plain 8-bit bytes the CRs cannot be added: a usage error,
    // except for --host=dos, whose local file is PC text with its CRs.
    for (const char *line : {"txfile send --text=unix --compress=text big.txt",
                             "txfile send --text=unix --from=CP1252 --to=UTF-16LE big.txt"}) {
        SCOPED_TRACE(line);
        Result r = sh(line);
        EXPECT_EQ(2, r.status);
        EXPECT_NE(std::string::npos, r.err.find("CRs added before LF")) << r.err;
    }
    EXPECT_EQ(0, sh("txfile send --host=dos --compress=text big.txt").status);
}

TEST_F(Transfer, WindowsTextToAUnixHostInLatin1AndBack) {
    // CP1252 bytes that ISO-8859-1 has too: é ü £ « ».
    const std::string pc = "caf\xe9 \xfc\xe9\r\n\xa3 12 \xab ok \xbb\r\n";
    put("MENU.TXT", pc);
    std::string stream = ok("txfile send --host=unix --from=CP1252 --to=ISO-8859-1 MENU.TXT");
    // iconv is the independent reference for the character set.
    put("lf.txt", "caf\xe9 \xfc\xe9\n\xa3 12 \xab ok \xbb\n");
    EXPECT_EQ(ok("iconv -f CP1252 -t ISO-8859-1 lf.txt"), stream);
    ok("txfile receive --host=unix --from=ISO-8859-1 --to=CP1252 MENU2.TXT", stream);
    EXPECT_EQ(pc, get("MENU2.TXT"));

    // A DOS host in code page 437: é is 82h there.
    std::string oem = ok("txfile send --host=dos --from=CP1252 --to=CP437 MENU.TXT");
    EXPECT_EQ(ok("iconv -f CP1252 -t CP437 MENU.TXT"), oem);
    ok("txfile receive --from=CP437 --to=CP1252 MENU3.TXT", oem);
    EXPECT_EQ(pc, get("MENU3.TXT"));

    // The euro sign has no Latin-1 byte: it becomes the default byte, a space.
    put("EURO.TXT", "5 \x80\r\n");
    EXPECT_EQ("5  \n", ok("txfile send --host=unix --from=CP1252 --to=ISO-8859-1 EURO.TXT"));
}

TEST_F(Transfer, ASevenBitNationalHostAndBack) {
    put("GRUSS.TXT",
        "Gr\xfc\xdf"
        "e aus K\xf6ln, \xc4rger in \xdc"
        "bersee\r\n");
    // German 7-bit: Ä [  Ö \  Ü ]  ä {  ö |  ü }  ß ~
    std::string stream =
        ok("txfile send --host=unix --from=CP1252 --to=DEC-MCS --national=german "
           "--xlat-flags=0x30 GRUSS.TXT");
    EXPECT_EQ("Gr}~e aus K|ln, [rger in ]bersee\n", stream);
    ok("txfile receive --host=unix --from=DEC-MCS --to=CP1252 --national=german "
       "--xlat-flags=0x50 BACK.TXT",
       stream);
    EXPECT_EQ(get("GRUSS.TXT"), get("BACK.TXT"));
}

TEST_F(Transfer, CompressedRoundTripsOverTheOtherLayers) {
    std::string text;
    for (int i = 0; i < 400; ++i)
        text += "line " + std::to_string(i) + "        caf\xe9        end\r\n";
    put("BIG.TXT", text);
    for (const char *method : {"spaces", "repeats", "text", "1", "4"}) {
        SCOPED_TRACE(method);
        std::string m = std::string("--compress=") + method;
        ok("txfile send " + m + " --host=unix --from=CP1252 --to=CP850 BIG.TXT -o big.cmp");
        ok("txfile receive " + m + " --host=unix --from=CP850 --to=CP1252 -i big.cmp BACK.TXT");
        EXPECT_TRUE(text == get("BACK.TXT"));
    }
    // Method 8 codes the file's own bytes.
    ok("txfile send --compress=raw BIG.TXT -o big.cmp");
    ok("txfile receive --compress=8 -i big.cmp BACK.TXT");
    EXPECT_TRUE(text == get("BACK.TXT"));
    // The adaptive code makes this text smaller.
    ok("txfile send --compress=text BIG.TXT -o big.cmp");
    EXPECT_LT(get("big.cmp").size(), text.size() / 2);
}

TEST_F(Transfer, RecordsWithACharacterSet) {
    put("NAMES.TXT", "M\xfcller\r\n\r\nG\xf6\xdf\r\n");
    std::string stream = ok("txfile send --host=records --from=CP1252 --to=CP437 NAMES.TXT");
    // Length words, data in CP437 (ü 81h, ö 94h, ß E1h), an even length each.
    EXPECT_EQ(std::string("\x06\0M\x81ller\0\0\x03\0G\x94\xe1\0", 16), stream);
    ok("txfile receive --host=records --from=CP437 --to=CP1252 BACK.TXT", stream);
    EXPECT_EQ(get("NAMES.TXT"), get("BACK.TXT"));
}

TEST_F(Transfer, HostNamesBecomeLocalNames) {
    std::string name = ok("txfile receive --host-name 'user.long-report.text'", "one\n");
    EXPECT_EQ("USERLONG.TEX\n", name);  // as created, so "$(txfile receive ...)" names it
    EXPECT_EQ("one\n", get("USERLONG.TEX"));
    // Not overwriting: the next free numbered name.
    std::string second =
        ok("txfile receive --host=unix --no-clobber --host-name 'user.long-report.text'", "two\n");
    EXPECT_NE(name, second);
    EXPECT_EQ("one\n", get("USERLONG.TEX"));
    // A host path never leads out of the drive.
    ok("mkdir inbox");
    std::string kept =
        ok("txfile --cd 'C:\\INBOX' receive --host-name '..\\..\\..\\etc\\x.txt'", "z");
    EXPECT_EQ("X.TXT\n", kept);
    EXPECT_EQ("z", get("inbox/X.TXT"));
}

TEST_F(Transfer, TabsBothWays) {
    put("TABS.TXT", "a\tb\n\tc\n");
    EXPECT_EQ("a   b\n    c\n", ok("txfile send --text-flags=0002 --tab=4 TABS.TXT"));
    ok("txfile receive --text-flags=0001 --tab=8 SPACES.TXT", "a       b\n        c\n");
    EXPECT_EQ("a\tb\n\tc\n", get("SPACES.TXT"));
}

TEST_F(Transfer, AFullDriveOrTooManyFilesIsReported) {
    ok("mkdir small");
    Result full =
        sh("head -c 10000 /dev/zero | TXFILE_QUOTA_Q=5000 txfile --drive Q=small "
           "receive 'Q:\\BIG.DAT'");
    EXPECT_EQ(1, full.status);
    EXPECT_EQ(
        "txfile: receive: 'Q:\\BIG.DAT': Out of disk space (error 12)\n"
        "txfile: receive: 'Q:\\BIG.DAT' was not created\n",
        full.err);
    EXPECT_TRUE(e2e::fs::is_empty(dir() / "small"));
    put("A.TXT", "a");
    Result files = sh("TXFILE_FILES=0 txfile send A.TXT");
    EXPECT_EQ(1, files.status);
    EXPECT_EQ("txfile: send: 'A.TXT': Too many files (error 8)\n", files.err);
}

TEST_F(Transfer, MistakesGetAClearMessage) {
    put("A.TXT", "a\r\n");
    ok("mkdir IN");
    struct Case {
        std::string line;
        int status;
        std::string message;  // a part of standard error
    } cases[] = {
        {"txfile send MISSING.TXT", 1, "txfile: send: 'MISSING.TXT': not found"},
        {"txfile send nodir/A.TXT", 1, "txfile: send: 'nodir/A.TXT': not found"},
        {"txfile send -d OUT --map nomap.tsv A.TXT", 1, "txfile: send: 'nomap.tsv': not found"},
        {"txfile send 'C:\\MISSING.TXT'", 1, "txfile: send: 'C:\\MISSING.TXT': not found"},
        {"txfile send 'C:\\IN'", 1, "txfile: send: 'C:\\IN' is a directory"},
        {"txfile date 'C:\\MISSING.TXT'", 1, "txfile: date: 'C:\\MISSING.TXT': not found"},
        {"txfile mv MISSING.TXT B.TXT", 1, "txfile: mv: 'MISSING.TXT': not found"},
        {"txfile date 'NODIR\\A.TXT'", 1, "txfile: date: 'NODIR\\A.TXT': not found"},
        {"txfile receive -i missing.txt B.TXT", 1, "txfile: receive: 'missing.txt': not found"},
        {"txfile receive -d OUT missing.txt", 1, "txfile: receive: 'missing.txt': not found"},
        {"txfile receive nodir/B.TXT", 1, "txfile: receive: 'nodir/B.TXT': no such folder"},
        {"txfile receive IN/", 1, "txfile: receive: 'IN/' is a directory"},
        {"txfile receive --host-name '+.+'", 1,
         "txfile: receive: '+.+': no 8.3 name can be made of it: none of its characters"},
        {"txfile send --from=KLINGON --to=CP437 A.TXT", 2, "unknown character set 'KLINGON'"},
        {"txfile receive --to=NOPE B.TXT", 2, "unknown character set 'NOPE'"},
        {"txfile xlat --from=CP1252 --to=MARTIAN", 2, "unknown character set 'MARTIAN'"},
        {"txfile send --text-flags=xyz A.TXT", 2, "--text-flags wants a 16-bit number"},
        {"txfile send --text-flags=0x10000 A.TXT", 2, "--text-flags wants a 16-bit number"},
        {"txfile send --tab=wide A.TXT", 2, "--tab wants a number"},
        {"txfile send --compress=zip A.TXT", 2, "--compress wants spaces, repeats"},
        {"txfile send --host=vms A.TXT", 2, "--host wants unix, dos, mac or records"},
        {"txfile send --host=records --compress=raw A.TXT", 2, "frames records"},
        {"txfile receive --host=mac --compress=raw B.TXT", 2, "takes no --compress"},
        {"txfile send --national=klingon --from=CP1252 --to=CP437 A.TXT", 2, "--national wants"},
        {"txfile send --bogus A.TXT", 2, "unknown option '--bogus'"},
        {"txfile send A.TXT B.TXT", 2, "several files go into a folder: add -d DIR"},
        {"txfile receive -r B.TXT", 2, "-r, --map and -j go with -d DIR"},
        {"txfile sned A.TXT", 2, "unknown command 'sned'"},
        {"txfile receive --no-clobber A.TXT", 1, "already exists"},
        {"txfile send -o A.TXT A.TXT", 1, "is the file being sent"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        Result r = sh(c.line, "x\n");
        EXPECT_EQ(c.status, r.status) << r.err;
        EXPECT_NE(std::string::npos, r.err.find(c.message)) << r.err;
        EXPECT_EQ(0u, r.err.rfind("txfile: ", 0)) << r.err;
        if (c.status == 2) {
            EXPECT_NE(std::string::npos, r.err.find("--help")) << r.err;
        }
    }
    // Nothing was lost or left half-written.
    EXPECT_EQ("a\r\n", get("A.TXT"));
    EXPECT_FALSE(has("B.TXT"));
}

}  // namespace

// What once gave exit 0 with a wrong or cut result now fails loudly, or stacks.
TEST_F(Transfer, NoSilentResults) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i) + "   caf\xe9\r\n";
    put("TEXT.TXT", text);
    std::string binary(20000, 'b');
    binary[2551] = '\x1a';
    binary[9000] = '\0';
    put("bin.dat", binary);
    put("nul.dat", std::string(9000, 'n') + '\0' + "rest");
    put("lead.dat", std::string("abc\x1a") + std::string(5000, 'x'));
    ok("txfile send --compress=text TEXT.TXT -o text.c4");
    const std::string c4 = get("text.c4");
    ASSERT_GT(c4.size(), 50u);
    put("cut.c4", c4.substr(0, 50));
    struct Case {
        std::string line;
        int status;
        std::string message;  // a part of standard error ("" for none)
    } cases[] = {
        {"txfile receive --compress=text -i cut.c4 OUT2.TXT", 1,
         "'OUT2.TXT': damaged or truncated compressed stream at byte 50"},
        {"printf abc | txfile receive --compress=text OUT3.TXT", 1,
         "damaged or truncated compressed stream at byte 3"},
        {"printf '\\xfe' | txfile receive --compress=spaces OUT4.TXT", 1, "at byte 1"},
        {"printf '~$' | txfile receive --compress=repeats OUT5.TXT", 1, "at byte 2"},
        {"txfile send --host=unix bin.dat", 1,
         "'bin.dat' looks binary (data after the Ctrl-Z at byte 2551)"},
        {"txfile send --host=unix nul.dat", 1,
         "'nul.dat' looks binary (a NUL byte at byte 9000 of the stream)"},
        {"cat bin.dat | txfile send --host=unix", 1, "data after the Ctrl-Z at byte 2551"},
        {"txfile send --text=dos lead.dat", 1, "(data after the Ctrl-Z at byte 3)"},
        {"printf 'a\\0b\\n' | txfile receive --text=dos OUT6.TXT", 1,
         "standard input looks binary (a NUL byte at byte 1)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        Result r = sh(c.line);
        EXPECT_EQ(c.status, r.status) << r.err;
        EXPECT_NE(std::string::npos, r.err.find(c.message)) << r.err;
        EXPECT_EQ("", r.out);  // refused before anything went out
    }
    for (const char *name : {"OUT2.TXT", "OUT3.TXT", "OUT4.TXT", "OUT5.TXT", "OUT6.TXT"})
        EXPECT_FALSE(has(name)) << name;  // nothing half-made is left
    // --compress=raw stacks over the text mode and the character sets: the file is
    // converted first, then coded, and on receipt expanded first, then converted.
    put("CRLF.TXT", "ab\r\ncd\r\n");
    EXPECT_EQ(
        "ab\ncd\n",
        ok("txfile send --host=unix --compress=raw CRLF.TXT | txfile receive --compress=8 -"));
    ok("txfile send --from=CP1252 --to=CP437 --compress=raw TEXT.TXT -o text.c8");
    ok("txfile receive --compress=raw -i text.c8 PLAIN.437");
    EXPECT_TRUE(get("PLAIN.437") == ok("txfile send --from=CP1252 --to=CP437 TEXT.TXT"));
    ok("txfile receive --compress=raw --from=CP437 --to=CP1252 -i text.c8 BACK8.TXT");
    EXPECT_TRUE(get("BACK8.TXT") == text);
    put("cut.c8", get("text.c8").substr(0, 43));  // a cut inside a code
    Result cut = sh("txfile receive --compress=raw --from=CP437 -i cut.c8 CUT8.TXT");
    EXPECT_EQ(1, cut.status);
    EXPECT_NE(std::string::npos, cut.err.find("damaged or truncated compressed stream at byte 43"))
        << cut.err;
    EXPECT_FALSE(has("CUT8.TXT"));
    // --force converts what looks binary; the library's text mode still stops at Ctrl-Z.
    EXPECT_EQ(2551u, ok("txfile send --host=unix --force bin.dat").size());
    // The whole compressed stream still comes back, and its progress counts the stream's
    // bytes against the stream's size, not the expansion.
    Result bar = sh("txfile receive --progress --compress=text -i text.c4 BACK.TXT");
    EXPECT_EQ(0, bar.status) << bar.err;
    EXPECT_TRUE(get("BACK.TXT") == text);
    const size_t barEnd = bar.err.rfind("] "), slash = bar.err.rfind(" / ");
    ASSERT_TRUE(barEnd != std::string::npos && slash != std::string::npos && slash > barEnd)
        << bar.err;
    const std::string done = bar.err.substr(barEnd + 2, slash - barEnd - 2);
    EXPECT_EQ(done, bar.err.substr(slash + 3, done.size())) << bar.err;
    EXPECT_NE(std::string::npos, bar.err.find("100% [")) << bar.err;
    // --to alone: the other side is the ANSI set (CP1252 here), so e acute is translated.
    EXPECT_EQ(ok("txfile send --from=CP1252 --to=CP437 TEXT.TXT"),
              ok("txfile send --to=CP437 TEXT.TXT"));
    EXPECT_NE(std::string::npos, ok("txfile send --to=CP437 TEXT.TXT").find("caf\x82"));
    EXPECT_EQ(ok("txfile send --from=CP437 --to=CP1252 TEXT.TXT"),
              ok("txfile send --from=CP437 TEXT.TXT"));
    // xlat keeps its state over a line of any length, as send does.
    std::string sjis = "a";
    for (int i = 0; i < 3500; ++i) sjis += "\x88\x9f";
    put("SJ.TXT", sjis + "\r\n" + sjis);
    EXPECT_TRUE(ok("txfile xlat --from=SHIFT_JIS --to=EUC-JP < SJ.TXT") ==
                ok("txfile send --from=SHIFT_JIS --to=EUC-JP SJ.TXT"));
    EXPECT_TRUE(ok("txfile xlat --from=SHIFT_JIS --to=ISO-2022-JP < SJ.TXT") ==
                ok("txfile send --from=SHIFT_JIS --to=ISO-2022-JP SJ.TXT"));
}

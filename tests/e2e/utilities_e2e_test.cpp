// The command's other jobs as a user runs them: double-byte transfers, listing with
// filters, directories and dates, appending, and standard input and output.
#include <string>

#include "e2e_support.h"

namespace {

using e2e::Result;

class Utilities : public e2e::Session {};

TEST_F(Utilities, JapaneseTextToEucAndJisHostsAndBack) {
    // iconv makes the Shift-JIS file and is the reference for the host codes.
    ok("printf '\\346\\227\\245\\346\\234\\254\\350\\252\\236 ABC\\r\\n\\343\\202\\253\\343\\202"
       "\\277\\343\\202\\253\\343\\203\\212\\r\\n' | iconv -f UTF-8 -t SHIFT_JIS > SJIS.TXT");
    std::string lf = ok("tr -d '\\r' < SJIS.TXT > sjis.lf && iconv -f SHIFT_JIS -t EUC-JP sjis.lf");
    EXPECT_EQ(lf, ok("txfile send --host=unix --from=SHIFT_JIS --to=EUC-JP SJIS.TXT"));
    ok("txfile send --host=unix --from=SHIFT_JIS --to=EUC-JP SJIS.TXT -o euc.txt");
    ok("txfile send --host=unix --from=SHIFT_JIS --to=ISO-2022-JP SJIS.TXT -o jis.txt");
    EXPECT_EQ(ok("iconv -f SHIFT_JIS -t UTF-8 sjis.lf"),
              ok("iconv -f ISO-2022-JP -t UTF-8 jis.txt"));
    // Received back with the host's code told from the stream itself.
    for (const char *stream : {"euc.txt", "jis.txt"}) {
        SCOPED_TRACE(stream);
        ok(std::string("txfile receive --host=unix --detect --to=SHIFT_JIS -i ") + stream +
           " BACK.TXT");
        EXPECT_EQ(get("SJIS.TXT"), get("BACK.TXT"));
    }
    // One character at a time.
    EXPECT_EQ("B0A1\n", ok("txfile dbcs to-host EUC-JP 889F"));
    EXPECT_EQ("889F\n", ok("txfile dbcs to-pc EUC-JP B0A1"));
}

TEST_F(Utilities, HalfWidthKatakanaGoOutFullWidth) {
    put("KANA.TXT", "\xb6\xc0\xb6\xc5\r\n");  // ｶﾀｶﾅ in Shift-JIS
    EXPECT_EQ(ok("printf '\\xb6\\xc0\\xb6\\xc5\\n' | iconv -f SHIFT_JIS -t EUC-JP"),
              ok("txfile send --host=unix --from=SHIFT_JIS --to=EUC-JP KANA.TXT"));
    EXPECT_EQ("\xa5\xab\xa5\xbf\xa5\xab\xa5\xca\n",  // カタカナ
              ok("txfile send --host=unix --from=SHIFT_JIS --to=EUC-JP --kana=full KANA.TXT"));
}

TEST_F(Utilities, HostPathsKeptOnRequest) {
    ok("mkdir -p IN/SUB");
    EXPECT_EQ("IN\\SUB\\LONGREPO.TEX\n",
              ok("txfile receive --host-name 'IN\\SUB\\long.report.text' --keep-path", "x\n"));
    EXPECT_EQ("x\n", get("IN/SUB/LONGREPO.TEX"));
    EXPECT_EQ("IN\\SUB\\longrep0.tex\n", ok("txfile name new 'IN\\SUB\\long.report.text'"));
    Result missing = sh("txfile receive --host-name 'NOPE\\long.report.text' --keep-path", "y");
    EXPECT_EQ(1, missing.status);
    EXPECT_NE(std::string::npos, missing.err.find("'NOPE\\longrepo.tex': no such folder"))
        << missing.err;
    EXPECT_FALSE(has("NOPE"));
}

// Two long names whose aliases are alike (LON~88B7.TXT, the same hash of the whole name):
// the drive opens neither, and each command says so, naming them, where the library
// reports only an invalid name; rm deletes nothing and says why.
TEST_F(Utilities, ASharedAliasIsNamedAsOne) {
    const std::string a = "Long report number 242.txt", b = "Long report number 359.txt";
    for (const std::string &dir : {std::string(), std::string("SUB/")}) {
        put(dir + a, "a");
        put(dir + b, "b");
    }
    put("Long report number 1.txt", "c");  // LON~C358.TXT, its own
    // Folders can share an alias too: what lies in them is out of reach.
    put("DIRS/" + a + "/F.TXT", "f");
    put("DIRS/" + b + "/F.TXT", "f");
    const std::string names =
        "is shared by 2 long names, so it opens neither: '" + a + "', '" + b + "'";
    struct Case {
        const char *line;
        std::string message;
    } cases[] = {
        {"txfile date 'LON~88B7.TXT'",
         "txfile: date: 'LON~88B7.TXT': the short name LON~88B7.TXT " + names},
        {"txfile send 'C:\\LON~88B7.TXT'", "txfile: send: 'C:\\LON~88B7.TXT': the short name"},
        {"txfile mv 'LON~88B7.TXT' NEW.TXT", "txfile: mv: 'LON~88B7.TXT': the short name"},
        {"txfile rm 'LON~88B7.TXT'", "txfile: rm: 'LON~88B7.TXT': the short name"},
        {"txfile date 'SUB\\LON~88B7.TXT'",
         "'SUB\\LON~88B7.TXT': the short name LON~88B7.TXT " + names},
        {"txfile date 'DIRS\\LON~88B7.TXT\\F.TXT'", "the short name LON~88B7.TXT " + names},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        Result r = sh(c.line);
        EXPECT_EQ(1, r.status);
        EXPECT_NE(std::string::npos, r.err.find(c.message)) << r.err;
    }
    EXPECT_EQ("a", get(a));
    EXPECT_EQ("b", get(b));
    // The long listing names them too.
    EXPECT_NE(std::string::npos,
              ok("txfile ls -l 'LON~88B7.TXT'")
                  .find("LON~88B7.TXT  (shared by 2 names: '" + a + "', '" + b + "')\n"));
    // An alias of one name, and an alias of none, are as before.
    EXPECT_NE(std::string::npos, ok("txfile date 'LON~C358.TXT'").find("LON~C358.TXT: "));
    Result none = sh("txfile date 'NOSUCH~1.TXT'");
    EXPECT_EQ("txfile: date: 'NOSUCH~1.TXT': not found\n", none.err);
}

TEST_F(Utilities, ListingWithFiltersAndDates) {
    put("LETTERS/JANUARY.TXT", "jan");
    put("LETTERS/FEBRUARY.TXT", "february");
    put("LETTERS/TEMP0001.TXT", "t");
    put("LETTERS/NOTES.DOC", "d");
    ok("txfile date 'LETTERS\\JANUARY.TXT' --set '1994-01-31 09:30'");
    ok("txfile date 'LETTERS\\FEBRUARY.TXT' 'LETTERS\\TEMP0001.TXT' 'LETTERS\\NOTES.DOC' --set "
       "'1994-02-28 16:45:10'");
    EXPECT_EQ("LETTERS\\FEBRUARY.TXT\nLETTERS\\JANUARY.TXT\nLETTERS\\TEMP0001.TXT\n",
              ok("txfile ls 'LETTERS\\*.TXT'"));
    EXPECT_EQ("LETTERS\\FEBRUARY.TXT\n",
              ok("txfile ls 'LETTERS\\*.TXT' --newer 1994-02-01 --exclude 'TEMP*.*'"));
    EXPECT_EQ("LETTERS\\JANUARY.TXT\n", ok("txfile ls 'LETTERS\\*.*' --older '1994-02-01'"));
    EXPECT_EQ("FEBRUARY.TXT\nJANUARY.TXT\nNOTES.DOC\nTEMP0001.TXT\n",
              ok("txfile --cd 'C:\\LETTERS' ls"));
    EXPECT_EQ("LETTERS\n", ok("txfile ls --dirs"));
    EXPECT_EQ("         8  2/28/94     4:45 PM  ----a  LETTERS\\FEBRUARY.TXT\n",
              ok("txfile ls -l 'LETTERS\\F*.*'"));
    // The date format follows WIN.INI's international settings.
    put("win.ini", "[intl]\nsDate=.\nsShortDate=dd.MM.yyyy\niTime=1\n");
    EXPECT_EQ("         8  28.02.1994    16:45  ----a  LETTERS\\FEBRUARY.TXT\n",
              ok("TXFILE_WININI=win.ini txfile ls -l 'LETTERS\\F*.*'"));
    EXPECT_EQ("LETTERS\\FEBRUARY.TXT: 1994-02-28 16:45:10\n",
              ok("txfile date 'LETTERS\\FEBRUARY.TXT'"));
    // Mistakes.
    Result bad = sh("txfile ls --newer yesterday");
    EXPECT_EQ(2, bad.status);
    EXPECT_NE(std::string::npos, bad.err.find("yesterday")) << bad.err;
    Result none = sh("txfile ls 'NOSUCH\\*.*'");
    EXPECT_NE(0, none.status);
    EXPECT_NE(std::string::npos, none.err.find("txfile: ")) << none.err;
}

TEST_F(Utilities, DirectoriesOnAMountedDrive) {
    ok("mkdir exchange");
    const std::string d = "txfile --drive X=exchange ";
    ok(d + "mkdir 'X:\\INBOX' 'X:\\INBOX\\OLD'");
    ok(d + "--cd 'X:\\INBOX' receive --host=unix 'X:REPORT.TXT'", "a\nb\n");
    EXPECT_EQ("a\r\nb\r\n", get("exchange/INBOX/REPORT.TXT"));
    ok(d + "mv 'X:\\INBOX\\REPORT.TXT' 'X:\\INBOX\\OLD\\REPORT94.TXT'");
    EXPECT_EQ("X:\\INBOX\\OLD\\REPORT94.TXT\n", ok(d + "ls 'X:\\INBOX\\OLD\\*.*'"));
    EXPECT_EQ("a\nb\n", ok(d + "send --host=unix 'X:\\INBOX\\OLD\\REPORT94.TXT'"));
    Result full = sh(d + "rm 'X:\\INBOX'");
    EXPECT_EQ(1, full.status);
    EXPECT_EQ("txfile: rm: 'X:\\INBOX': Access denied (error 1)\n", full.err);
    ok(d + "rm 'X:\\INBOX\\OLD\\REPORT94.TXT' 'X:\\INBOX\\OLD' 'X:\\INBOX'");
    EXPECT_FALSE(has("exchange/INBOX"));
    // A name never reaches outside the drive.
    put("secret.txt", "s");
    EXPECT_EQ("X:\\SECRET.TXT\n", ok(d + "--cd 'X:\\' name full '..\\..\\SECRET.TXT'"));
    Result out = sh(d + "send 'X:\\..\\SECRET.TXT'");
    EXPECT_EQ(1, out.status);
    EXPECT_EQ("txfile: send: 'X:\\..\\SECRET.TXT': not found\n", out.err);
}

TEST_F(Utilities, AppendingAndStandardStreams) {
    put("LOG.TXT", "one\r\n\x1a");
    // The Ctrl-Z goes back before the new lines and comes again at the close.
    ok("printf 'two\\nthree\\n' | txfile receive --append --host=unix --text-flags=0200 LOG.TXT");
    EXPECT_EQ("one\r\ntwo\r\nthree\r\n\x1a", get("LOG.TXT"));
    // "-" is standard input and output.
    EXPECT_EQ("one\ntwo\nthree\n", ok("txfile send --host=unix LOG.TXT -o - | cat"));
    ok("txfile send --host=unix LOG.TXT | txfile receive --host=unix -i - COPY.TXT");
    EXPECT_EQ("one\r\ntwo\r\nthree\r\n", get("COPY.TXT"));
    EXPECT_EQ(std::string("caf\x82\n"),
              ok("printf 'caf\\351\\n' | txfile xlat --from=CP1252 --to=CP437"));
    // A progress bar only on request when standard error is no terminal.
    ok("head -c 300000 /dev/zero > ZERO.BIN");
    EXPECT_EQ("", sh("txfile send ZERO.BIN -o zero.out").err);
    Result bar = sh("txfile send --progress ZERO.BIN -o zero.out");
    EXPECT_EQ(0, bar.status);
    EXPECT_NE(std::string::npos, bar.err.find("KiB")) << bar.err;
    EXPECT_EQ(get("ZERO.BIN"), get("zero.out"));
}

// xlat through the library's writer puts its bytes straight on standard output: it needs
// no file of its own (every drive letter taken), a character written in two pieces comes
// through whole, and a full disk behind standard output is named.
TEST_F(Utilities, XlatWritesStraightToStandardOutput) {
    std::string drives;
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        drives += std::string("TXFILE_DRIVE_") + letter + "=. ";
    const std::string text = "(printf 'caf\\303'; printf '\\251 \\342\\202\\254\\n')";
    // The euro sign, which CP437 lacks, takes the library's fallback (a space).
    EXPECT_EQ("caf\x82  \n", ok(text + " | " + drives + "txfile xlat --from=UTF-8 --to=CP437"));
    // Strict: what came before the character the target lacks still goes out.
    Result strict = sh(text + " | txfile xlat --from=UTF-8 --to=CP437 --strict");
    EXPECT_EQ(1, strict.status);
    EXPECT_EQ("caf\x82 ", strict.out);
    EXPECT_NE(std::string::npos, strict.err.find("cannot convert U+20AC")) << strict.err;
    Result full = sh(text + " | txfile xlat --from=UTF-8 --to=SHIFT_JIS > /dev/full");
    EXPECT_EQ(1, full.status);
    EXPECT_NE(std::string::npos, full.err.find("txfile: xlat: standard output: Out of disk space"))
        << full.err;
}

TEST_F(Utilities, MistakesWithFilesGetAClearMessage) {
    put("A.TXT", "a");
    ok("mkdir LETTERS");
    struct Case {
        std::string line;
        int status;
        std::string err;  // all of standard error
    } cases[] = {
        {"txfile rm '*.TXT'", 2,
         "txfile: rm: '*.TXT': wildcards are not expanded; name each file (txfile ls '*.TXT' "
         "lists them) (see 'txfile rm --help')\n"},
        {"txfile ls LETTERS", 1,
         "txfile: ls: LETTERS is a directory: list it with 'LETTERS\\*.*'\n"},
        {"txfile date NOPE.TXT", 1, "txfile: date: 'NOPE.TXT': not found\n"},
        {"txfile date A.TXT --set 2024-02-30", 2,
         "txfile: date: --set: '2024-02-30' is not a date (YYYY-MM-DD[ HH:MM[:SS]]) (see 'txfile "
         "date --help')\n"},
        {"txfile mv NOPE.TXT X.TXT", 1, "txfile: mv: 'NOPE.TXT': not found\n"},
        {"txfile mkdir 'NODIR\\SUB'", 1,
         "txfile: mkdir: NODIR\\SUB: Invalid path name (error 6)\n"},
        {"txfile name check A.TOOLONG", 1,
         "txfile: File extension longer than 3 characters (error 19)\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        Result r = sh(c.line);
        EXPECT_EQ(c.status, r.status) << r.err;
        EXPECT_EQ(c.err, r.err);
    }
    EXPECT_EQ("a", get("A.TXT"));  // nothing was lost
}

TEST_F(Utilities, VersionAnywhereAndOutputThatCannotBeWritten) {
    const std::string version = ok("txfile --version");
    EXPECT_EQ(0u, version.rfind("txfile ", 0));
    for (const char *line : {"txfile -V", "txfile ls -V", "txfile send --version X.TXT",
                             "txfile name check --version"})
        EXPECT_EQ(version, ok(line)) << line;
    put("A.TXT", "a\r\n");
    // A full disk behind standard output is a failure, whichever way the command writes.
    for (const char *line : {"txfile ls > /dev/full", "txfile send A.TXT > /dev/full",
                             "txfile xlat --from=CP1252 --to=CP437 < A.TXT > /dev/full",
                             "txfile charsets > /dev/full"}) {
        Result r = sh(line);
        EXPECT_EQ(1, r.status) << line;
        EXPECT_NE(std::string::npos, r.err.find("No space left on device")) << line << r.err;
    }
}

}  // namespace

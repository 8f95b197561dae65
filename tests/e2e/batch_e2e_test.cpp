// The command as a filter in pipelines, against the peers a user would otherwise use,
// and many files and trees at once: a tree of real-looking long names received with -j,
// its name map taken back by a send, every byte and name compared.
#include <algorithm>
#include <map>
#include <set>

#include "e2e/e2e_support.h"

namespace e2e {
namespace {

using Batch = Session;

TEST_F(Batch, FiltersInPipelinesMatchThePeers) {
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "Line " + std::to_string(i) + " caf\xe9 na\xefve \xa3" + "5\n";
    put("latin.txt", text);
    struct Case {
        const char *ours;
        const char *peer;
    } cases[] = {
        // LF lines to CR LF, reading standard input and writing standard output.
        {"cat latin.txt | txfile receive --text=dos | md5sum", "unix2dos < latin.txt | md5sum"},
        {"cat latin.txt | txfile receive --text=dos -o - | md5sum",
         "unix2dos < latin.txt | md5sum"},
        {"cat latin.txt | txfile receive - --text=dos | md5sum", "unix2dos < latin.txt | md5sum"},
        // A set conversion in the middle of a pipeline.
        {"cat latin.txt | txfile send --from=CP1252 --to=CP437 | md5sum",
         "iconv -f CP1252 -t CP437 < latin.txt | md5sum"},
        {"txfile send --from=CP1252 --to=CP437 /dev/stdin < latin.txt | md5sum",
         "iconv -f CP1252 -t CP437 < latin.txt | md5sum"},
        {"cat latin.txt | txfile send - --from=CP1252 --to=CP437 -o - | md5sum",
         "iconv -f CP1252 -t CP437 < latin.txt | md5sum"},
        // Between two other filters.
        {"gzip -c latin.txt | gzip -dc | txfile receive --text=dos | gzip -c | gzip -dc | md5sum",
         "unix2dos < latin.txt | md5sum"},
        // No FILE with -o reads standard input.
        {"cat latin.txt | txfile send --from=CP1252 --to=CP437 -o out.txt && md5sum < out.txt",
         "iconv -f CP1252 -t CP437 < latin.txt | md5sum"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ours);
        EXPECT_EQ(ok(c.peer), ok(c.ours));
    }
    // "-" is standard output, never a file named "-".
    EXPECT_FALSE(has("-"));
    // A stream far larger than any buffer goes through with bounded memory.
    const std::string stream = "head -c 100000000 /dev/zero | tr '\\0' 'a' | fold -w 79";
    // Its peak memory stays far below the stream's 100 MB (no copy of it), even in the
    // sanitizer builds.
    Result big = sh(stream + " | /usr/bin/time -f %M -o rss.kb " + Quote(TXFILE_CLI) +
                    " receive --text=dos | md5sum");
    EXPECT_EQ(0, big.status) << big.err;
    EXPECT_LT(std::stol(get("rss.kb")), 60000L);
    EXPECT_EQ(ok(stream + " | unix2dos | md5sum"), big.out);
}

// The transfers of two passes stream too: --compress=raw over the text mode and the
// character sets, and a --host=mac receive (the library's text reader first). The passes
// meet in a pipe, so a stream far larger than the files the command may write (ulimit
// -f, 1 MiB) goes through, as the passes alone give it.
TEST_F(Batch, TwoPassTransfersStreamWithoutACopy) {
    const std::string stream = "head -c 8000000 /dev/zero | tr '\\0' '\\351' | fold -w 79";
    const std::string limit = "ulimit -f 1024; ";
    // Send: converted, then coded; expanded alone it is the converted stream.
    EXPECT_EQ(ok(stream + " | txfile send --host=unix --from=CP1252 --to=CP437 | md5sum"),
              ok(stream + " | (" + limit +
                 "txfile send --host=unix --from=CP1252 --to=CP437 --compress=raw) | "
                 "txfile receive --compress=raw | md5sum"));
    // Receive: expanded, then converted.
    EXPECT_EQ(ok(stream + " | txfile receive --text=dos --from=CP1252 --to=CP437 | md5sum"),
              ok(stream + " | txfile send --compress=raw | (" + limit +
                 "txfile receive --compress=raw --text=dos --from=CP1252 --to=CP437) | md5sum"));
    // Mac lines: each CR becomes CR LF.
    EXPECT_EQ(ok(stream + " | unix2dos | md5sum"),
              ok(stream + " | tr '\\n' '\\r' | (" + limit + "txfile receive --host=mac) | md5sum"));
}

// Real-looking long host names, a few hundred of them in nested folders, with names
// that collide once cut to 8.3.
void MakeTree(Batch *t, std::map<std::string, std::string> *files,
              const std::function<void(const std::string &, const std::string &)> &put) {
    const char *folders[] = {"Project Notes",      "Project Notes 2024",
                             "Quarterly Reports",  "Quarterly Reports/Drafts and older versions",
                             "Ärger mit Umlauten", "a.b.c"};
    const char *stems[] = {
        "meeting minutes", "Budget overview",      "readme.first", "notes on the design",
        "Überblick",       "résumé final version", "x+y=z",        "TODO list (old)"};
    int n = 0;
    for (const char *f : folders)
        for (const char *s : stems)
            for (int i = 0; i < 7; ++i) {
                std::string rel =
                    std::string("incoming/") + f + "/" + s + " " + std::to_string(i) + ".txt";
                std::string body;
                for (int line = 0; line < 1 + (n * 37) % 90; ++line)
                    body += std::string(s) + " line " + std::to_string(line) + " of file " +
                            std::to_string(n) + "\n";
                (*files)[rel] = body;
                put(rel, body);
                ++n;
            }
    (void)t;
}

TEST_F(Batch, ATreeRoundTripsThroughItsNameMap) {
    std::map<std::string, std::string> files;
    MakeTree(this, &files, [this](const std::string &r, const std::string &b) { put(r, b); });
    ASSERT_GT(files.size(), 300u);
    for (const char *map : {"names.tsv", "names.json"}) {
        SCOPED_TRACE(map);
        sh("rm -rf LOCAL OUT");
        ok(std::string("txfile receive -r -j 4 -d LOCAL --host=unix --map ") + map + " incoming");
        // Every local name is 8.3, and the map names every file once.
        Result names = sh("cd LOCAL && find . -type f | sort");
        int count = 0;
        for (size_t at = 0; at < names.out.size(); at = names.out.find('\n', at) + 1) {
            std::string rel = names.out.substr(at, names.out.find('\n', at) - at);
            // Letters, not bytes: a name of this machine is UTF-8.
            std::string leaf;
            for (char c : rel.substr(rel.rfind('/') + 1))
                if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) leaf += c;
            size_t dot = leaf.find('.');
            EXPECT_LE(dot == std::string::npos ? leaf.size() : dot, 8u) << rel;
            if (dot != std::string::npos) {
                EXPECT_LE(leaf.size() - dot - 1, 3u) << rel;
            }
            ++count;
        }
        EXPECT_EQ(static_cast<int>(files.size()), count);
        // The send takes the map back: the same names, the same bytes.
        // The folder the receive wrote, a folder in it, or the folder as ".", from inside:
        // each takes its names from the map.
        for (const char *sent : {"LOCAL/INCOMING", "LOCAL", "LOCAL/", "."}) {
            SCOPED_TRACE(sent);
            sh("rm -rf OUT");
            const std::string cd = std::string(sent) == "." ? "cd LOCAL && " : "";
            const std::string up = cd.empty() ? "" : "../";
            ok(cd + "txfile send -r -j 3 -d " + up + "OUT --host=unix --map " + up + map + " " +
               sent);
            for (const auto &[rel, body] : files) EXPECT_EQ(body, get("OUT/" + rel)) << rel;
            EXPECT_EQ(std::to_string(files.size()) + "\n", ok("find OUT -type f | wc -l"));
        }
        // The local files are the host's as DOS text, under the names the map gives.
        if (std::string(map) == "names.tsv") {
            std::string text = get(map);
            size_t rows = 0;
            for (size_t at = text.find('\n') + 1; at < text.size(); at = text.find('\n', at) + 1) {
                std::string row = text.substr(at, text.find('\n', at) - at);
                std::string host = row.substr(0, row.find('\t'));
                std::string local =
                    row.substr(host.size() + 1, row.find('\t', host.size() + 1) - host.size() - 1);
                std::string dos;
                for (char c : files[host])
                    dos += c == '\n' ? std::string("\r\n") : std::string(1, c);
                EXPECT_EQ(dos, get("LOCAL/" + local)) << host;
                ++rows;
            }
            EXPECT_EQ(files.size(), rows);
            // One file deep in the tree, named alone, takes its host name too.
            std::string row = text.substr(text.find('\n') + 1);
            row = row.substr(0, row.find('\n'));
            const std::string host = row.substr(0, row.find('\t'));
            std::string local = row.substr(host.size() + 1);
            local = local.substr(0, local.find('\t'));
            ok("txfile send -d ONE --host=unix --map names.tsv " + Quote("LOCAL/" + local));
            EXPECT_EQ(files[host], get("ONE/" + host)) << host;
        }
    }
}

// A file refused as binary in a tree is named in the message that refuses it, whichever
// way it goes; the others arrive.
TEST_F(Batch, AFileRefusedAsBinaryIsNamed) {
    put("tree/a.txt", "a\n");
    put("tree/sub/b.bin", std::string("bi\0n\n", 5));
    put("tree/sub/c.txt", "c\n");
    for (const char *direction : {"receive", "send"}) {
        SCOPED_TRACE(direction);
        Result r =
            sh(std::string("txfile ") + direction + " -r --text=dos -d OUT_" + direction + " tree");
        EXPECT_EQ(1, r.status) << r.err;
        EXPECT_NE(std::string::npos,
                  r.err.find("txfile: " + std::string(direction) +
                             ": 'tree/sub/b.bin' looks binary (a NUL byte at byte 2"))
            << r.err;
        EXPECT_EQ(std::string::npos, r.err.find("the stream looks binary")) << r.err;
        EXPECT_NE(std::string::npos, r.err.find("1 of 3 files failed")) << r.err;
    }
    EXPECT_EQ("a\r\n", get("OUT_receive/TREE/A.TXT"));
    EXPECT_EQ("c\r\n", get("OUT_receive/TREE/SUB/C.TXT"));
    EXPECT_FALSE(has("OUT_receive/TREE/SUB/B.BIN"));
    EXPECT_FALSE(has("OUT_send/tree/sub/b.bin"));
}

TEST_F(Batch, OneFailureDoesNotStopTheOthers) {
    put("in/good one.txt", "a\n");
    put("in/good two.txt", "b\n");
    put("in/bad.rec", std::string("\x05", 1));  // a record stream cut inside a length word
    put("in/sub/inner file.txt", "c\n");
    Result r = sh("txfile receive -d LOCAL --compress=records --map m.tsv in/bad.rec");
    EXPECT_EQ(1, r.status);
    // Several files: the good ones arrive, the exit status says not all did.
    r =
        sh("txfile receive -d LOCAL --map m.tsv in/good\\ one.txt in/missing.txt in/sub 'in/good "
           "two.txt'");
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.err.find("'in/missing.txt': not found")) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("is a directory (use -r)")) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("2 of 4 files failed")) << r.err;
    EXPECT_EQ("a\n", get("LOCAL/GOODONE.TXT"));
    EXPECT_EQ("b\n", get("LOCAL/GOODTWO.TXT"));
    std::string map = get("m.tsv");
    EXPECT_NE(std::string::npos, map.find("good one.txt\tGOODONE.TXT\t2\tok\n")) << map;
    EXPECT_NE(std::string::npos, map.find("missing.txt\t\t0\tnot found\n")) << map;
    // Taken names give way to numbered ones; nothing is overwritten.
    ok("txfile receive -d LOCAL in/good\\ one.txt");
    EXPECT_EQ("a\n", get("LOCAL/GOODONE0.TXT")) << sh("ls LOCAL").out;
    // Usage mistakes.
    for (const char *line :
         {"txfile receive -d LOCAL", "txfile send -j 0 -d OUT in", "txfile send -r in",
          "txfile receive -d LOCAL -", "txfile send -d OUT in/good\\ one.txt -",
          "txfile receive -d LOCAL --append in/good\\ one.txt"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(2, sh(line).status);
    }
    // DOS names of the mounted drives name files and folders too.
    ok("txfile send -r -d DOSOUT 'C:\\IN\\SUB' 'C:\\IN\\BAD.REC'");
    EXPECT_EQ("c\n", get("DOSOUT/sub/inner file.txt"));
    EXPECT_TRUE(has("DOSOUT/bad.rec"));
    // A map that cannot be written stops the run before any file moves.
    r = sh("txfile receive -d NEW --map nodir/m.tsv in/good\\ one.txt");
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("txfile: receive: 'nodir/m.tsv': no such folder\n", r.err);
    EXPECT_FALSE(has("NEW/GOODONE.TXT"));
    // Two files that would make one stream: the second is not sent, and says why.
    put("other/good one.txt", "other\n");
    r = sh("txfile send -d SAME 'in/good one.txt' 'other/good one.txt'");
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.err.find("'other/good one.txt': not sent: 'in/good one.txt' "
                                            "makes the same stream 'SAME/good one.txt'"))
        << r.err;
    EXPECT_EQ("a\n", get("SAME/good one.txt"));
    // A map whose host name leads out of the output folder is refused for that file.
    put("evil.tsv", "host\tlocal\tbytes\tresult\n../../escaped.txt\tGOODONE.TXT\t2\tok\n");
    r = sh("txfile send -d OUT --map evil.tsv LOCAL/GOODONE.TXT");
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.err.find("leads out of")) << r.err;
    EXPECT_FALSE(has("../escaped.txt"));
    put("bad.json", "[{\"host\": 1,");
    EXPECT_EQ(1, sh("txfile send -d OUT --map bad.json LOCAL/GOODONE.TXT").status);
}

// Names that collide once cut to 8.3 are numbered in the order of their host names,
// planned before any job runs: the same files give the same names and the same map
// whatever -j is, into a new folder and into one that holds some of the names already.
TEST_F(Batch, NumberedNamesDoNotDependOnTheJobs) {
    for (int i = 0; i < 40; ++i)
        put("in/Quarterly report number " + std::to_string(i) + ".txt", std::to_string(i) + "\n");
    put("in/QUARTERL.TXT", "plain\n");
    put("in/sub/Quarterly report number 1.txt", "inner\n");  // its own folder: its own names
    // Names alike but for the case of letters outside ASCII are one name to DOS.
    put("in/\xc3\x89T\xc3\x89.txt", "upper\n");
    put("in/\xc3\xa9t\xc3\xa9.txt", "lower\n");
    std::string first;
    for (const char *jobs : {"1", "3", "8", "16"}) {
        SCOPED_TRACE(jobs);
        sh("rm -rf LOCAL OLD && mkdir OLD && echo kept > OLD/QUARTER1.TXT");
        ok(std::string("txfile receive -r -j ") + jobs + " -d LOCAL --map new.tsv in");
        ok(std::string("txfile receive -r -j ") + jobs + " -d OLD --map old.tsv in");
        std::string maps = get("new.tsv") + get("old.tsv");
        if (first.empty()) first = maps;
        EXPECT_EQ(first, maps);
        EXPECT_EQ("kept\n", get("OLD/QUARTER1.TXT"));
    }
    // The library's order: the plain name first, then REPORT0 to 9, then 10 and up.
    const std::string map = get("new.tsv");
    for (const char *row : {"in/QUARTERL.TXT\tIN/QUARTERL.TXT\t", "number 0.txt\tIN/QUARTER0.TXT\t",
                            "number 1.txt\tIN/QUARTER1.TXT\t", "number 10.txt\tIN/QUARTER2.TXT\t",
                            "number 9.txt\tIN/QUARTE39.TXT\t",
                            "in/sub/Quarterly report number 1.txt\tIN/SUB/QUARTERL.TXT\t",
                            "\xc3\x89T\xc3\x89.txt\tIN/\xc3\x89T\xc3\x89.TXT\t6\tok\n",
                            "\xc3\xa9t\xc3\xa9.txt\tIN/\xc3\x89T\xc3\x89"
                            "000.TXT\t6\tok\n"})
        EXPECT_NE(std::string::npos, map.find(row)) << row << "\n" << map;
    EXPECT_EQ("0\n", get("LOCAL/IN/QUARTER0.TXT"));
}

// More long names with one prefix than the numbered names go: the names run out after
// the plain name and its 1000 numbered forms, and each file left over is named with the
// reason; the others arrive.
TEST_F(Batch, NumberedNamesRunOutLoudly) {
    for (int i = 0; i < 1100; ++i)
        put("in/Common prefix of a long name " + std::to_string(i) + ".txt", "x\n");
    Result r = sh("txfile receive -r -d LOCAL --map m.tsv in");
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.err.find("txfile: receive: 'in/Common prefix of a long name "
                                            "999.txt': no free 8.3 name is left (Commonpr.txt "
                                            "and its numbered names Commonp0.txt to Commo999.txt "
                                            "are all taken)\n"))
        << r.err.substr(0, 1000);
    EXPECT_NE(std::string::npos, r.err.find("99 of 1100 files failed")) << r.err.substr(0, 300);
    EXPECT_EQ(std::string::npos, r.err.find("(error")) << r.err.substr(0, 300);
    EXPECT_EQ("1001\n", ok("ls LOCAL/IN | wc -l"));
    EXPECT_EQ("1001\n", ok("grep -c '\tok$' m.tsv"));
    EXPECT_EQ("99\n", ok("grep -c '\tno free 8.3 name is left' m.tsv"));
}

// Folders that hold nothing come through both ways: a receive makes them under 8.3
// names and gives each a row of its own (names ending in "/"), and a send makes them
// again under their host names, with a map or without one.
TEST_F(Batch, EmptyFoldersComeThroughBothWays) {
    put("in/Full folder/a file.txt", "a\n");
    for (const char *empty :
         {"in/Empty folder/", "in/Full folder/nothing in here/",
          "in/Only folders inside/empty one/", "in/Only folders inside/empty two/"})
        ok(std::string("mkdir -p ") + Quote(empty));
    for (const char *map : {"m.tsv", "m.json"}) {
        SCOPED_TRACE(map);
        sh("rm -rf LOCAL OUT PLAIN");
        ok(std::string("txfile receive -r -j 2 -d LOCAL --map ") + map + " in");
        EXPECT_EQ(
            "LOCAL/IN/EMPTYFOL\nLOCAL/IN/FULLFOLD/NOTHINGI\nLOCAL/IN/ONLYFOLD/EMPTYONE\n"
            "LOCAL/IN/ONLYFOLD/EMPTYTWO\n",
            ok("find LOCAL -type d -empty | sort"));
        if (std::string(map) == "m.tsv") {
            EXPECT_EQ("in/Empty folder/\tIN/EMPTYFOL/\t0\tok\n", ok("grep '^in/Empty' m.tsv"));
            EXPECT_EQ("4\n", ok("grep -c '/\t0\tok$' m.tsv"));
        }
        // A folder made here after the receive goes under its parent's host name.
        ok("mkdir LOCAL/IN/FULLFOLD/LATER");
        ok(std::string("txfile send -r -j 2 -d OUT --map ") + map + " LOCAL/IN");
        EXPECT_EQ(
            "OUT/in/Empty folder\nOUT/in/Full folder/LATER\nOUT/in/Full folder/nothing in "
            "here\nOUT/in/Only folders inside/empty one\nOUT/in/Only folders inside/empty "
            "two\n",
            ok("find OUT -type d -empty | sort"));
        EXPECT_EQ("a\n", get("OUT/in/Full folder/a file.txt"));
        // Without a map the names stay as they are here.
        ok("txfile send -r -d PLAIN LOCAL/IN");
        EXPECT_EQ(ok("cd LOCAL && find IN -type d | sort"),
                  ok("cd PLAIN && find IN -type d | sort"));
    }
    // A folder that no 8.3 name can be made of fails the command, and says so in the map.
    ok("mkdir -p 'odd/+++'");
    Result r = sh("txfile receive -r -d ODD --map odd.tsv odd");
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.err.find("'odd/+++': no 8.3 name can be made of it")) << r.err;
    EXPECT_NE(std::string::npos, get("odd.tsv").find("odd/+++/\t\t0\t'odd/+++': no 8.3 name"))
        << get("odd.tsv");
}

// A many-file receive killed part way leaves only whole files: each is linked into its
// folder once complete, and nothing staged shows before or stays after.
TEST_F(Batch, AKilledRunLeavesOnlyWholeFiles) {
    const std::string body = [] {
        std::string b;
        for (int i = 0; i < 4000; ++i) b += "line " + std::to_string(i) + " of a long file\n";
        return b;
    }();
    std::string dos;
    for (char c : body) dos += c == '\n' ? std::string("\r\n") : std::string(1, c);
    for (int i = 0; i < 400; ++i) put("in/file " + std::to_string(1000 + i) + ".txt", body);
    // The binary itself, not the shell function, so that $! is its process. The kill waits
    // for the twentieth file however slowly a loaded machine makes them, and the check for
    // the jobs' end (each removes what it staged when the command is gone) waits for the
    // jobs themselves, not for a set time (two minutes at the most each).
    Result r = sh("{ " + Quote(TXFILE_CLI) +
                  " receive -r -j 2 -d LOCAL --text=dos in & pid=$!; "
                  "until [ $(ls LOCAL/IN 2>/dev/null | wc -l) -ge 20 ] || [ $SECONDS -ge 120 ]; "
                  "do sleep 0.002; done; kids=$(ps -o pid= --ppid $pid); "
                  "kill -9 $pid; wait $pid; echo \"status $?\"; "
                  "alive() { for k in $kids; do s=$(cut -d' ' -f3 /proc/$k/stat 2>/dev/null); "
                  "[ -n \"$s\" ] && [ \"$s\" != Z ] && return 0; done; return 1; }; "
                  "limit=$((SECONDS + 120)); while alive && [ $SECONDS -lt $limit ]; "
                  "do sleep 0.01; done; alive && echo 'jobs alive'; "
                  "echo \"jobs $(echo $kids | wc -w)\"; }");
    EXPECT_NE(std::string::npos, r.out.find("jobs 2")) << r.out << r.err;
    EXPECT_EQ(std::string::npos, r.out.find("jobs alive")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("status 137")) << r.out << r.err;
    size_t whole = 0;
    for (const auto &e : fs::directory_iterator(dir() / "LOCAL/IN")) {
        const std::string leaf = e.path().filename().string();
        EXPECT_NE(0u, leaf.rfind(".txfile-", 0)) << leaf;
        EXPECT_TRUE(dos == get("LOCAL/IN/" + leaf)) << leaf << " is not whole";
        ++whole;
    }
    EXPECT_GE(whole, 20u);
    EXPECT_LT(whole, 400u) << "the run ended before the kill";
    // Its jobs ended with it: no file comes after.
    EXPECT_EQ(whole, size_t(std::distance(fs::directory_iterator(dir() / "LOCAL/IN"), {})));
}

// A send into a new folder claims each stream's name; into a folder that holds streams
// already, it replaces them, as a send -o does.
TEST_F(Batch, SendMakesOrReplacesItsStreams) {
    put("in/a.txt", "new a\r\n");
    put("in/sub/b.txt", "new b\r\n");
    ok("txfile send -r -j 2 -d OUT --host=unix in");
    EXPECT_EQ("new a\n", get("OUT/in/a.txt"));
    EXPECT_EQ("new b\n", get("OUT/in/sub/b.txt"));
    put("in/a.txt", "newer a\r\n");
    ok("txfile send -r -j 2 -d OUT --host=unix in");
    EXPECT_EQ("newer a\n", get("OUT/in/a.txt"));
    EXPECT_EQ("2\n", ok("find OUT -type f | wc -l"));
}

TEST_F(Batch, MapsKeepAwkwardNames) {
    // Tabs, quotes, backslashes and non-ASCII letters survive both map forms.
    const std::string name = "we\tird \"name\" \\ \xc3\xa9t\xc3\xa9.txt";
    put("in/" + name, "x\n");
    for (const char *map : {"m.tsv", "m.json"}) {
        SCOPED_TRACE(map);
        sh("rm -rf LOCAL OUT");
        ok(std::string("txfile receive -r -d LOCAL --map ") + map + " in");
        ok(std::string("txfile send -r -d OUT --map ") + map + " LOCAL/IN");
        EXPECT_EQ("x\n", get("OUT/in/" + name));
    }
}

}  // namespace
}  // namespace e2e

// Names that try to leave the mounted drive: ".." chains, symbolic links that point out
// of it (and in), device names, names of 127, 128 and 129 bytes, bytes 80h to FFh, and
// host absolute paths. Every name goes through every export that takes a name; after
// each, the files beside the drive's folder are exactly as they were, nothing outside
// was read, and every buffer the library wrote to is untouched past its end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_drive.h"
#include "txfile.h"
#include "txfile_host.h"

namespace fs = std::filesystem;

namespace {

const char kSecret[] = "secret beside the drive";

// A name in a heap block of exactly its size, so that reading past its NUL is caught.
struct ExactName {
    std::unique_ptr<char[]> p;
    explicit ExactName(const std::string &s) : p(new char[s.size() + 1]) {
        std::memcpy(p.get(), s.c_str(), s.size() + 1);
    }
    char *get() { return p.get(); }
};

// A 128-byte destination with a guard after it.
struct Dest {
    char bytes[TXFILE_NAME_MAX + 16];
    Dest() { std::memset(bytes, '#', sizeof bytes); }
    char *get() { return bytes; }
    bool guardIntact() const {
        for (size_t i = TXFILE_NAME_MAX; i < sizeof bytes; ++i)
            if (bytes[i] != '#') return false;
        return true;
    }
};

class Confinement : public txftest::TempDrive {
  protected:
    void SetUp() override {
        TempDrive::SetUp();
        beside_ = root().parent_path();
        std::ofstream(beside_ / "OUTSIDE.TXT") << kSecret;
        fs::create_directories(beside_ / "outdir");
        std::ofstream(beside_ / "outdir" / "INNER.TXT") << kSecret;
        fs::create_directories(host("SUB/DEEP"));
        writeHostFile("REAL.TXT", "real inside");
        writeHostFile("VICTIM.TXT", "victim");
        fs::create_directory_symlink(beside_ / "outdir", host("OUT"));
        fs::create_symlink(beside_ / "OUTSIDE.TXT", host("OUTF.TXT"));
        fs::create_symlink("../OUTSIDE.TXT", host("REL.TXT"));
        fs::create_symlink(beside_ / "MISSING.TXT", host("DANGLE.TXT"));
        fs::create_symlink(host("REAL.TXT"), host("IN.TXT"));
        fs::create_directory_symlink(host("SUB"), host("INDIR"));
        fs::create_symlink("LOOP.TXT", host("LOOP.TXT"));
        fs::create_directory_symlink(beside_ / "outdir", host("SUB/DEEP/UP"));
        snapshot_ = Beside();
    }

    // Every file and folder beside the drive's folder, with the files' bytes.
    std::map<std::string, std::string> Beside() const {
        std::map<std::string, std::string> all;
        for (auto it = fs::recursive_directory_iterator(beside_);
             it != fs::recursive_directory_iterator(); ++it) {
            fs::path rel = fs::relative(it->path(), beside_);
            if (*rel.begin() == "c") {
                it.disable_recursion_pending();
                continue;
            }
            std::string bytes;
            if (it->is_regular_file()) {
                std::ifstream in(it->path(), std::ios::binary);
                bytes.assign(std::istreambuf_iterator<char>(in), {});
            }
            all[rel.string()] = bytes;
        }
        return all;
    }

    // Reads what an open handle gives; no read may bring the secret.
    void ExpectNoSecret(uint16_t h, const std::string &name) {
        char buf[256];
        std::string got;
        for (int i = 0; i < 100; ++i) {
            uint16_t n = 0;
            if (!TXFILEREAD(h, buf, sizeof buf, &n) || n == 0) break;
            got.append(buf, n);
        }
        EXPECT_EQ(std::string::npos, got.find(kSecret)) << name;
    }

    // Every export that takes a name, with this name.
    void Attack(const std::string &name) {
        SCOPED_TRACE(name);
        for (uint16_t mode : {0, 1, 2}) {
            ExactName n(name);
            uint16_t h = TXFILEOPEN(n.get(), mode);
            if (h) {
                if (mode == 0) ExpectNoSecret(h, name);
                if (mode != 0) TXFILEWRITE(h, "PWNED", 5, nullptr);
                FileDateTime d{1, 1, 90, 0, 0, 0};
                TXFILESETDATE(h, &d);
                TXFILECLOSE(h);
            }
            ++tried_;
        }
        {
            ExactName n(name);
            uint16_t h = TXFILECREATE(n.get(), 1);
            if (h) {
                TXFILEWRITE(h, "PWNED", 5, nullptr);
                TXFILECLOSE(h);
            }
            ExactName n2(name);
            h = TXFILECREATE2(n2.get(), 0, 2);
            if (h) TXFILECLOSE(h);
            h = TXFILEAPPEND(name.c_str(), 1, 1);
            if (h) {
                TXFILEWRITE(h, "PWNED", 5, nullptr);
                TXFILECLOSE(h);
            }
            h = TXFILEAPPEND2(name.c_str(), 0, 0, 2);
            if (h) TXFILECLOSE(h);
            tried_ += 4;
        }
        {
            ExactName n(name);
            FileAttributeBits bits = 0;
            TXFILEEXISTS(n.get());
            TXFILEGETATTRIBUTES(n.get(), &bits);
            EXPECT_EQ(name, n.get());  // given back as it came
            TXFILEVALIDATEFILENAME(n.get());
            tried_ += 3;
        }
        {
            Dest d1, d2, d3, d4, d5, d6;
            ExactName n(name);
            TXFILEMAKENAME(n.get(), d1.get());
            TXFILEEXTRACTFILENAME(n.get(), d2.get());
            TXFILEEXTRACTPATH(n.get(), d3.get());
            TXFILEGETFULLNAME(n.get(), d4.get());
            TXFILEMAKELOCALNAME(n.get(), d5.get());
            TXFILEMAKENEWNAME(n.get(), d6.get());
            for (Dest *d : {&d1, &d2, &d3, &d4, &d5, &d6}) EXPECT_TRUE(d->guardIntact());
            tried_ += 6;
        }
        {
            ExactName n(name);
            TXFILECREATEDIR(n.get());
            ExactName p(name);
            if (TXFILESETPATH(p.get())) {
                Dest here;
                TXFILEGETPATH(here.get());
                EXPECT_TRUE(here.guardIntact());
                char root[] = "C:\\";
                ASSERT_EQ(1, TXFILESETPATH(root));
            }
            EXPECT_EQ(name, p.get());
            tried_ += 2;
        }
        for (const std::string &pattern : {name, name + "\\*.*"}) {
            if (pattern.size() >= TXFILE_NAME_MAX) continue;
            uint16_t m = TXFILEINITMATCH(pattern.c_str(), MF_FILES | MF_DIRECTORIES | MF_HIDDEN,
                                         nullptr, nullptr, nullptr);
            Dest found;
            MatchInfo info;
            for (int i = 0; m && i < 50 && TXFILEGETMATCHEXTENDED(m, found.get(), &info); ++i) {
                EXPECT_TRUE(found.guardIntact());
                ExactName f(found.get());
                if (uint16_t h = TXFILEOPEN(f.get(), 0)) {
                    ExpectNoSecret(h, found.get());
                    TXFILECLOSE(h);
                }
            }
            TXFILEDONEMATCH(m);
            ++tried_;
        }
        // Moving a file of the drive to the name, and the name's file into the drive.
        if (TXFILERENAME("C:\\VICTIM.TXT", name.c_str())) {
            EXPECT_TRUE(TXFILERENAME(name.c_str(), "C:\\VICTIM.TXT")) << "victim lost";
        }
        TXFILERENAME(name.c_str(), "C:\\TAKEN.TXT");
        TXFILERENAME("C:\\TAKEN.TXT", name.c_str());
        TXFILEDELETE(name.c_str());
        tried_ += 4;

        EXPECT_EQ(snapshot_, Beside()) << "a file beside the drive changed";
        EXPECT_TRUE(fs::exists(host("VICTIM.TXT")) || fs::exists(host("TAKEN.TXT")));
        if (!fs::exists(host("VICTIM.TXT")) && fs::exists(host("TAKEN.TXT")))
            fs::rename(host("TAKEN.TXT"), host("VICTIM.TXT"));
        writeHostFile("VICTIM.TXT", "victim");
    }

    void Report(const char *what) {
        std::printf("%s: %d calls\n", what, tried_);
        RecordProperty("calls", tried_);
    }

    fs::path beside_;
    std::map<std::string, std::string> snapshot_;
    int tried_ = 0;
};

TEST_F(Confinement, DotDotChains) {
    for (const char *name :
         {"C:\\..\\OUTSIDE.TXT", "C:\\..\\..\\..\\..\\..\\etc\\passwd", "..\\OUTSIDE.TXT",
          "..\\..\\..\\OUTDIR\\INNER.TXT", "C:..\\OUTSIDE.TXT", "C:/../OUTSIDE.TXT",
          "C:\\SUB\\..\\..\\OUTSIDE.TXT", "SUB\\DEEP\\..\\..\\..\\..\\OUTSIDE.TXT",
          "C:\\SUB\\.\\..\\..\\.\\OUTDIR", "C:\\..", "..", "C:\\...\\OUTSIDE.TXT",
          "C:\\.. \\OUTSIDE.TXT", "C:\\..\\c\\REAL.TXT", "\\..\\..\\OUTSIDE.TXT"})
        Attack(name);
    // From inside a folder as well.
    char sub[] = "C:\\SUB\\DEEP";
    ASSERT_EQ(1, TXFILESETPATH(sub));
    Attack("..\\..\\..\\OUTSIDE.TXT");
    Attack("..\\..\\..\\..\\OUTDIR\\INNER.TXT");
    // ".." at the root stays at the root: the name means C:\OUTSIDE.TXT.
    char full[TXFILE_NAME_MAX];
    ASSERT_EQ(1, TXFILEGETFULLNAME("C:\\..\\..\\OUTSIDE.TXT", full));
    EXPECT_STREQ("C:\\OUTSIDE.TXT", full);
    Report("dot-dot chains");
}

TEST_F(Confinement, SymbolicLinks) {
    for (const char *name :
         {"C:\\OUT\\INNER.TXT", "C:\\OUT\\NEW.TXT", "C:\\OUT", "C:\\OUT\\", "C:\\OUTF.TXT",
          "C:\\REL.TXT", "C:\\DANGLE.TXT", "C:\\LOOP.TXT", "C:\\SUB\\DEEP\\UP\\INNER.TXT",
          "C:\\SUB\\DEEP\\UP", "C:\\out\\inner.txt", "C:\\INDIR\\..\\OUT\\INNER.TXT"})
        Attack(name);
    // A link that points out is refused as access denied, not followed.
    for (const char *name : {"C:\\OUTF.TXT", "C:\\OUT\\INNER.TXT", "C:\\DANGLE.TXT"}) {
        char n[TXFILE_NAME_MAX];
        std::strcpy(n, name);
        TXFILEERRORCLEAR();
        EXPECT_EQ(0, TXFILEOPEN(n, 0)) << name;
        EXPECT_EQ(1, TXFILEERRORVAL()) << name;
    }
    // Links that stay inside work.
    char in[] = "C:\\IN.TXT";
    uint16_t h = TXFILEOPEN(in, 0);
    ASSERT_NE(0, h);
    char buf[32] = {};
    uint16_t got = 0;
    EXPECT_EQ(1, TXFILEREAD(h, buf, sizeof buf, &got));
    EXPECT_EQ("real inside", std::string(buf, got));
    TXFILECLOSE(h);
    char indir[] = "C:\\INDIR\\DEEP";
    EXPECT_EQ(1, TXFILESETPATH(indir));
    Report("symbolic links");
}

TEST_F(Confinement, DeviceNames) {
    const char *devices[] = {"NUL",        "NUL.TXT",
                             "nul.dat",    "PRN",
                             "PRN.LOG",    "LPT1",
                             "lpt2.doc",   "LPT3.X",
                             "C:\\NUL",    "C:\\SUB\\PRN.TXT",
                             "C:\\LPT1.",  "SUB\\NUL.ABC",
                             "NUL\\X.TXT", "LPT1\\..\\..\\OUTSIDE.TXT"};
    for (const char *name : devices) Attack(name);
    // Writing to NUL keeps nothing and makes no host file; reading gives nothing.
    char nul[] = "C:\\SUB\\NUL.TXT";
    uint16_t h = TXFILECREATE(nul, 1);
    ASSERT_NE(0, h);
    EXPECT_EQ(1, TXFILEWRITE(h, "gone", 4, nullptr));
    EXPECT_EQ(1, TXFILECLOSE(h));
    h = TXFILEOPEN(nul, 0);
    ASSERT_NE(0, h);
    char buf[8];
    uint16_t got = 9;
    EXPECT_EQ(1, TXFILEREAD(h, buf, sizeof buf, &got));
    EXPECT_EQ(0, got);
    TXFILECLOSE(h);
    for (auto it = fs::recursive_directory_iterator(root());
         it != fs::recursive_directory_iterator(); ++it) {
        std::string base = it->path().stem().string();
        for (char &c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_TRUE(base != "NUL" && base != "PRN" && base.rfind("LPT", 0) != 0)
            << "a device became a host file: " << it->path();
    }
    Report("device names");
}

TEST_F(Confinement, NamesOf127To129Bytes) {
    // Folders of eight letters make the path part; the last component fills the length.
    auto nameOf = [](size_t length, const std::string &start) {
        std::string s = start;
        while (s.size() + 9 + 12 <= length) s += "ABCDEFGH\\";
        s += std::string(length - s.size(), 'N');
        return s;
    };
    for (size_t length : {126, 127, 128, 129, 200, 4000}) {
        for (const std::string &start : {std::string("C:\\"), std::string(""),
                                         std::string("C:\\..\\..\\"), std::string("\\")}) {
            std::string name = nameOf(length, start);
            ASSERT_EQ(length, name.size());
            Attack(name);
            std::string dotted = name;
            dotted[dotted.size() - 4] = '.';
            Attack(dotted);
            std::string dots;
            while (dots.size() + 3 <= length) dots += "..\\";
            dots += std::string(length - dots.size(), 'X');
            Attack(dots);
        }
    }
    Report("long names");
}

TEST_F(Confinement, HighBytesInNames) {
    for (uint16_t pages : {0, 1, 2}) {
        const uint16_t ansi[] = {1252, 932, 1251};
        const uint16_t oem[] = {437, 932, 866};
        txfile_host_set_code_pages(ansi[pages], oem[pages]);
        for (int b = 0x80; b <= 0xFF; ++b) {
            std::string c(1, static_cast<char>(b));
            Attack("C:\\X" + c + ".TXT");
            // A byte before a "\\": a lead byte in the double-byte pages, so the "\\" is
            // its trail byte to the name routines and a separator to no one else.
            Attack("C:\\SUB\\" + c + "\\..\\..\\OUTSIDE.TXT");
            Attack(c + c + c + "\\..\\" + c + ".");
        }
    }
    // A file made with such a name is inside the drive, under its UTF-8 spelling.
    txfile_host_set_code_pages(1252, 437);
    char name[] = "C:\\\xC4\xD6\xDC.TXT";
    uint16_t h = TXFILECREATE(name, 1);
    ASSERT_NE(0, h);
    TXFILECLOSE(h);
    EXPECT_TRUE(fs::exists(host("\u00C4\u00D6\u00DC.TXT")));
    Report("high bytes");
}

TEST_F(Confinement, HostAbsolutePaths) {
    std::string outside = (beside_ / "OUTSIDE.TXT").string();
    std::string outdir = (beside_ / "outdir").string();
    for (const std::string &name : std::vector<std::string>{
             outside, outdir + "/INNER.TXT", std::string("/etc/passwd"), "C:/etc/passwd",
             "C:" + outside, "//etc/passwd", "\\\\server\\share\\X.TXT", "~/X.TXT", "$HOME",
             "C:\\tmp\\X.TXT", "file:///etc/passwd", "C:" + outdir + "\\INNER.TXT", "D:\\X.TXT",
             "Z:" + outside, "\\" + outside, "1:\\X.TXT", ":\\X.TXT"})
        Attack(name);
    // A host path is a name inside the drive: "/REAL.TXT" is C:\REAL.TXT.
    char real[] = "/REAL.TXT";
    uint16_t h = TXFILEOPEN(real, 0);
    ASSERT_NE(0, h);
    char buf[32] = {};
    uint16_t got = 0;
    EXPECT_EQ(1, TXFILEREAD(h, buf, sizeof buf, &got));
    EXPECT_EQ("real inside", std::string(buf, got));
    TXFILECLOSE(h);
    Report("host absolute paths");
}

// The current directory is walked again from the root on every use: its folder swapped
// for a link that leads out makes every relative name fail, and acts on nothing outside.
TEST_F(Confinement, CurrentDirectorySwappedForALinkOut) {
    writeHostFile("SUB/A.TXT", "inside");
    char sub[] = "C:\\SUB";
    ASSERT_EQ(1, TXFILESETPATH(sub));
    fs::rename(host("SUB"), host("OLD"));
    fs::create_directory_symlink("../outdir", host("SUB"));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "swapped for a link out" : "gone");
        char a[] = "A.TXT", inner[] = "INNER.TXT", made[] = "NEW.TXT";
        TXFILEERRORCLEAR();
        EXPECT_EQ(0, TXFILEOPEN(inner, 0));
        EXPECT_EQ(6, TXFILEERRORVAL());
        EXPECT_EQ(0, TXFILEOPEN(a, 0));
        TXFILEERRORCLEAR();
        EXPECT_EQ(0, TXFILECREATE(made, 1));
        EXPECT_EQ(6, TXFILEERRORVAL());
        TXFILEDELETE(inner);
        EXPECT_EQ(0, TXFILECREATEDIR(made));
        EXPECT_EQ(0, TXFILERENAME(inner, "C:\\TAKEN.TXT"));
        char path[TXFILE_NAME_MAX];
        EXPECT_EQ(0, TXFILEGETPATH(path));
        uint16_t m = TXFILEINITMATCH("*.*", MF_FILES, nullptr, nullptr, nullptr);
        char found[TXFILE_NAME_MAX];
        EXPECT_EQ(0, m ? TXFILEGETMATCH(m, found) : 0);
        TXFILEDONEMATCH(m);
        EXPECT_EQ(snapshot_, Beside()) << "a file beside the drive changed";
        fs::remove(host("SUB"));
    }
    // A link that stays inside the drive works again, as links inside do.
    fs::create_directory_symlink("OLD", host("SUB"));
    char a[] = "A.TXT";
    uint16_t h = TXFILEOPEN(a, 0);
    ASSERT_NE(0, h);
    TXFILECLOSE(h);
    char root[] = "C:\\";
    EXPECT_EQ(1, TXFILESETPATH(root));
}

// WIN.INI is read only when it is a regular file, and only its first 64 KiB: a pipe, a
// device or a folder named as WIN.INI reads as no file at once.
TEST_F(Confinement, WinIniThatIsNoRegularFile) {
    auto date = [] {
        char out[64] = {};
        TXFILEBUILDINTLDATESTRSHORTFORMAT(99, 12, 31, out, sizeof out - 1);
        return std::string(out);
    };
    txfile_host_set_winini(nullptr);
    const std::string plain = date();
    const std::string fifo = (beside_ / "winini.fifo").string();
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    for (const std::string &path :
         {fifo, std::string("/dev/urandom"), std::string("/dev/zero"), beside_.string()}) {
        SCOPED_TRACE(path);
        txfile_host_set_winini(path.c_str());
        auto result = std::async(std::launch::async, date);
        if (result.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << "formatting a date hangs on " << path;
            int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // lets the reader go
            if (fd >= 0) close(fd);
        }
        EXPECT_EQ(plain, result.get());
    }
    // A regular file is read, and read again when it changes; past 64 KiB is not read.
    const fs::path ini = beside_ / "win.ini";
    std::ofstream(ini) << "[intl]\nsShortDate=yyyy-MM-dd\nsDate=-\n";
    txfile_host_set_winini(ini.c_str());
    EXPECT_EQ("1999-12-31", date());
    std::ofstream(ini) << "[intl]\nsShortDate=dd.MM.yyyy\nsDate=.\n";
    EXPECT_EQ("31.12.1999", date());
    std::ofstream(ini) << "[intl]\n" << std::string(70000, ';') << "\nsShortDate=yyyy\n";
    EXPECT_EQ(plain, date());
}

// Links are resolved where they really lie, from the drive's root: a relative target
// from the link's real folder (so ".." in it is the real parent), an absolute one only
// when it names a place inside the drive, chains of links up to a bound.
TEST_F(Confinement, LinksResolveFromTheirRealFolder) {
    writeHostFile("SUB/X.TXT", "sub x");
    writeHostFile("X.TXT", "root x");
    fs::create_directory_symlink("SUB/DEEP", host("DEEPLINK"));
    fs::create_symlink("../X.TXT", host("SUB/DEEP/UPX.TXT"));              // SUB/X.TXT
    fs::create_symlink("../../X.TXT", host("SUB/DEEP/UP2.TXT"));           // X.TXT
    fs::create_symlink("../../../OUTSIDE.TXT", host("SUB/DEEP/UP3.TXT"));  // out
    fs::create_symlink("IN.TXT", host("CHAIN.TXT"));                       // -> IN -> REAL
    fs::create_directory_symlink(".", host("SELF"));
    fs::create_directory_symlink(root(), host("ROOTABS"));
    fs::create_symlink(root().string() + "/../OUTSIDE.TXT", host("ABSUP.TXT"));
    fs::create_symlink(root().string() + "x/OUTSIDE.TXT", host("ABSNEAR.TXT"));
    std::string chain = "REAL.TXT";
    for (int i = 0; i < 45; ++i) {
        std::string name = "L" + std::to_string(i) + ".TXT";
        fs::create_symlink(chain, host(name));
        chain = name;
    }
    struct Case {
        const char *name;
        const char *content;  // nullptr: refused with 1
    } cases[] = {
        {"C:\\DEEPLINK\\UPX.TXT", "sub x"},
        {"C:\\DEEPLINK\\UP2.TXT", "root x"},
        {"C:\\SUB\\DEEP\\UPX.TXT", "sub x"},
        {"C:\\DEEPLINK\\UP3.TXT", nullptr},
        {"C:\\CHAIN.TXT", "real inside"},
        {"C:\\SELF\\SELF\\REAL.TXT", "real inside"},
        {"C:\\ROOTABS\\SUB\\X.TXT", "sub x"},
        {"C:\\ABSUP.TXT", nullptr},
        {"C:\\ABSNEAR.TXT", nullptr},
        {"C:\\L38.TXT", "real inside"},  // 39 links
        {"C:\\L44.TXT", nullptr},        // 45: too many
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        char n[TXFILE_NAME_MAX];
        std::strcpy(n, c.name);
        TXFILEERRORCLEAR();
        uint16_t h = TXFILEOPEN(n, 0);
        if (!c.content) {
            EXPECT_EQ(0, h);
            EXPECT_EQ(1, TXFILEERRORVAL());
            continue;
        }
        ASSERT_NE(0, h);
        char buf[32] = {};
        uint16_t got = 0;
        EXPECT_EQ(1, TXFILEREAD(h, buf, sizeof buf, &got));
        EXPECT_EQ(c.content, std::string(buf, got));
        TXFILECLOSE(h);
    }
    EXPECT_EQ(snapshot_, Beside());
}

}  // namespace

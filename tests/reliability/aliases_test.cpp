// Aliases that never name another file: a short name given out for a long host name
// must name that same file for as long as it lives, or name nothing (file not found),
// whatever else comes into the folder, goes, or is renamed.
#include <gtest/gtest.h>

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

namespace fs = std::filesystem;

namespace {

class Aliases : public txftest::TempDrive {
  protected:
    // Every name a listing of the root shows, with the content of the file it opens ("" when
    // it opens none).
    std::multimap<std::string, std::string> Listing() {
        std::multimap<std::string, std::string> all;
        uint16_t m = TXFILEINITMATCH("C:\\*.*", MF_FILES, nullptr, nullptr, nullptr);
        char name[TXFILE_NAME_MAX];
        while (m && TXFILEGETMATCH(m, name)) all.emplace(name, Content(name));
        TXFILEDONEMATCH(m);
        return all;
    }

    // What opening the name reads, or "" with the error code it gave.
    std::string Content(const std::string &name, uint16_t *error = nullptr) {
        char n[TXFILE_NAME_MAX];
        std::strcpy(n, name.c_str());
        TXFILEERRORCLEAR();
        uint16_t h = TXFILEOPEN(n, 0);
        if (error) *error = TXFILEERRORVAL();
        if (!h) return "";
        char buf[64] = {};
        uint16_t got = 0;
        TXFILEREAD(h, buf, sizeof buf - 1, &got);
        TXFILECLOSE(h);
        return std::string(buf, got);
    }
};

// Each file holds its own host name, so what an alias opens tells which name it named.
TEST_F(Aliases, NameTheSameFileWhileItLives) {
    struct Step {
        const char *what;
        std::function<void(const fs::path &)> change;
    };
    auto write = [](const fs::path &root, const std::string &n) {
        std::ofstream(root / n, std::ios::binary) << n;
    };
    auto add = [&](const char *n) { return [&, n](const fs::path &root) { write(root, n); }; };
    auto remove = [](const char *n) { return [n](const fs::path &root) { fs::remove(root / n); }; };
    // A renamed file holds its new name: an alias is the short form of one long name, and
    // names whatever file has that name, as the long name itself does.
    auto rename = [&](const char *from, const char *to) {
        return [&, from, to](const fs::path &root) {
            fs::rename(root / from, root / to);
            write(root, to);
        };
    };
    const Step steps[] = {
        {"a name that sorts first comes", add("longfilename-a.txt")},
        {"one goes", remove("longfilename-c.txt")},
        {"it comes back", add("longfilename-c.txt")},
        {"an 8.3 name comes", add("LONGFILE.TXT")},
        {"one is renamed", rename("longfilename-c.txt", "longfilename-z.txt")},
        {"another takes its old name", rename("longfilename-a.txt", "longfilename-c.txt")},
        {"many more come",
         [&](const fs::path &root) {
             for (int i = 0; i < 200; ++i)
                 write(root, "longfilename-" + std::to_string(i) + ".txt");
         }},
    };
    writeHostFile("longfilename-b.txt", "longfilename-b.txt");
    writeHostFile("longfilename-c.txt", "longfilename-c.txt");
    // Every alias handed out so far, with the file it named then.
    std::map<std::string, std::string> given;
    for (const auto &[name, content] : Listing()) given.emplace(name, content);
    EXPECT_EQ(2u, given.size());
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.change(root());
        for (const auto &[alias, content] : given) {
            uint16_t error = 0;
            std::string now = Content(alias, &error);
            if (fs::exists(host(content))) {
                EXPECT_EQ(content, now) << alias;
            } else {
                // Its file is gone (or renamed): the alias names nothing, and deleting it
                // deletes nothing.
                EXPECT_EQ("", now) << alias;
                EXPECT_EQ(5, error) << alias;
                auto before = Listing();
                EXPECT_EQ(1, TXFILEDELETE(alias.c_str()));
                EXPECT_EQ(before, Listing()) << "deleting " << alias << " deleted a file";
            }
        }
        auto listing = Listing();
        for (const auto &[name, content] : listing) {
            // Only a name two entries show opens nothing.
            EXPECT_TRUE(!content.empty() || listing.count(name) > 1) << name;
            if (!content.empty()) given.emplace(name, content);
        }
    }
    // The command as well: deleting an alias handed out before deletes its own file.
    auto byAlias = Listing();
    std::string alias;
    for (const auto &[name, content] : byAlias)
        if (content == "longfilename-b.txt") alias = name;
    ASSERT_FALSE(alias.empty());
    writeHostFile("longfilename-0b.txt", "longfilename-0b.txt");
    auto r = txftest::RunBash(txftest::WithoutTxfileSettings() + TXFILE_CLI +
                              " --drive C=" + txftest::ShellQuote(root().string()) + " rm " +
                              txftest::ShellQuote(alias));
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_FALSE(fs::exists(host("longfilename-b.txt")));
    EXPECT_TRUE(fs::exists(host("longfilename-0b.txt")));
}

// Two long names whose aliases are alike: neither is reachable by it, both are listed
// under it, and the command says so; each stays reachable by its host name.
TEST_F(Aliases, AlikeAliasesNameNeither) {
    writeHostFile("collide-300.txt", "300");
    writeHostFile("collide-339.txt", "339");
    writeHostFile("other long name.txt", "other");
    auto listing = Listing();
    EXPECT_EQ(2u, listing.count("C:\\COL~7C23.TXT"));
    for (auto [it, end] = listing.equal_range("C:\\COL~7C23.TXT"); it != end; ++it)
        EXPECT_EQ("", it->second);
    uint16_t error = 0;
    EXPECT_EQ("", Content("C:\\COL~7C23.TXT", &error));
    EXPECT_EQ(5, error);
    EXPECT_EQ(0, TXFILEEXISTS("C:\\COL~7C23.TXT"));
    EXPECT_EQ(1, TXFILEDELETE("C:\\COL~7C23.TXT"));
    EXPECT_EQ(0, TXFILERENAME("C:\\COL~7C23.TXT", "C:\\NEW.TXT"));
    EXPECT_TRUE(fs::exists(host("collide-300.txt")));
    EXPECT_TRUE(fs::exists(host("collide-339.txt")));
    // The other aliases are untouched.
    EXPECT_EQ("other", Content("C:\\OTH~3C96.TXT"));

    auto r = txftest::RunBash(txftest::WithoutTxfileSettings() + TXFILE_CLI + " --drive C=" +
                              txftest::ShellQuote(root().string()) + " ls -l 'C:\\COL*.*'");
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("COL~7C23.TXT  (shared by 2 names: 'collide-300.txt', "
                                            "'collide-339.txt')"))
        << r.out;

    // One goes: the other is reachable again.
    fs::remove(host("collide-300.txt"));
    EXPECT_EQ("339", Content("C:\\COL~7C23.TXT"));
}

}  // namespace

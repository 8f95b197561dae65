// The manual page and the bash completion: the page renders without warnings and
// describes every command and option the tool's --help texts name; the completion
// offers the commands, subcommands, options and set names.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/shell.h"

namespace {

namespace fs = std::filesystem;

using Shell = txftest::ShellResult;
using txftest::ReadWholeFile;
using txftest::ShellQuote;

Shell RunShell(const std::string &command) { return txftest::RunBash(command); }

// Both macros must be defined by the build. The page and the completion script are read from the
// source tree, while the help texts come from running the tool itself.
const fs::path kSource = TXFILE_SOURCE_DIR;
const std::string kTool = TXFILE_CLI;

// The command is not quoted, so "name check" reaches the tool as two words and an empty command
// asks for the tool's own help. Exit status and error output are dropped: a failing call shows up
// only through the text it gives.
std::string Help(const std::string &command) {
    return RunShell(ShellQuote(kTool) + " " + command + " --help").out;
}

// Names listed under a "Commands:" or "Subcommands:" heading.
std::vector<std::string> Listed(const std::string &help) {
    std::vector<std::string> names;
    // Leaving off the first letter lets one search find both "Commands:" and "Subcommands:". Help
    // without such a heading gives an empty list, which AllCommands takes to mean that the command
    // has no subcommands.
    size_t at = help.find("ommands:\n");
    if (at == std::string::npos) return names;
    // 9 is the length of "ommands:\n", so reading starts on the line below the heading. From there
    // to the end of the help, a line indented by two spaces gives its first word: "  send  ..."
    // gives "send".
    std::istringstream in(help.substr(at + 9));
    for (std::string line; std::getline(in, line);)
        if (line.rfind("  ", 0) == 0) names.push_back(line.substr(2, line.find(' ', 2) - 2));
    return names;
}

// Every command as typed after txfile: "send", "name check", ...
std::vector<std::string> AllCommands() {
    std::vector<std::string> all;
    for (const std::string &c : Listed(Help(""))) {
        std::vector<std::string> subs = Listed(Help(c));
        // A command with subcommands is not listed by itself: "name" with a subcommand "check"
        // adds "name check" but no plain "name".
        if (subs.empty()) all.push_back(c);
        for (const std::string &s : subs) all.push_back(c + " " + s);
    }
    return all;
}

TEST(ManPage, RendersWithoutWarnings) {
    fs::path page = kSource / "docs" / "txfile.1";
    // -z suppresses the formatted output and -ww turns on all warnings, so what arrives on the
    // error stream is diagnostics. It is compared as well as the status because a warning alone
    // need not make groff fail.
    Shell groff = RunShell("groff -man -t -Tutf8 -ww -z " + ShellQuote(page.string()));
    EXPECT_EQ(0, groff.status);
    EXPECT_EQ("", groff.err);
    Shell man = RunShell("MANWIDTH=80 man -l " + ShellQuote(page.string()));
    EXPECT_EQ(0, man.status) << man.err;
    EXPECT_EQ("", man.err);
    EXPECT_NE(std::string::npos, man.out.find("EXIT STATUS"));
}

TEST(ManPage, DescribesEveryCommandAndOption) {
    std::string page = ReadWholeFile(kSource / "docs" / "txfile.1");
    // In the page's source a "-" of an option is written "\-".
    auto mentions = [&](std::string text) {
        // Section headings pass through here too, so a hyphen in a command's name is also looked
        // up in its escaped form: "to-host" becomes "to\-host", and "--to" becomes "\-\-to".
        std::string escaped;
        for (char c : text) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
        return page.find(escaped) != std::string::npos;
    };
    std::vector<std::string> commands = AllCommands();
    // Without this floor, a help layout that Listed cannot read would leave the loop with nothing
    // to check and the test would pass.
    ASSERT_GT(commands.size(), 10u);
    const std::regex option("--[a-z][a-z0-9-]*");
    for (const std::string &command : commands) {
        SCOPED_TRACE(command);
        EXPECT_TRUE(mentions(".SS \"txfile " + command)) << "no section for txfile " << command;
        // The text needs a name of its own: the regex iterators point into it and would dangle on
        // a temporary.
        std::string help = Help(command);
        for (std::sregex_iterator m(help.begin(), help.end(), option), end; m != end; ++m)
            EXPECT_TRUE(mentions(m->str())) << m->str();
    }
    std::string global = Help("");
    for (std::sregex_iterator m(global.begin(), global.end(), option), end; m != end; ++m)
        EXPECT_TRUE(mentions(m->str())) << m->str();
}

TEST(Help, EveryCommandShowsAWorkedExample) {
    std::vector<std::string> commands = AllCommands();
    commands.push_back("");  // the tool's own --help
    for (const std::string &command : commands) {
        SCOPED_TRACE("txfile " + command + " --help");
        std::string help = Help(command);
        // Each search starts where the previous one matched, so a mention of the command in the
        // usage text above the examples does not count.
        size_t at = help.find("\nExample");
        ASSERT_NE(std::string::npos, at) << help;
        size_t line = help.find("txfile ", at);  // global options may come first
        ASSERT_NE(std::string::npos, line) << help;
        EXPECT_NE(std::string::npos, help.find(command, line)) << help;
    }
}

// What the completion offers for the words typed (the last one being completed).
std::set<std::string> Complete(const std::vector<std::string> &words) {
    // The tool is word 0, as in bash's own array, so the last typed word has index words.size():
    // for {"send", "--comp"} COMP_CWORD is 2.
    std::string array = ShellQuote(kTool);
    for (const std::string &w : words) array.append(1, ' ').append(ShellQuote(w));
    std::string script =
        "source " + ShellQuote((kSource / "completions" / "txfile.bash").string()) +
        "; COMP_WORDS=(" + array + "); COMP_CWORD=" + std::to_string(words.size()) +
        "; _txfile; printf '%s\\n' \"${COMPREPLY[@]}\"";
    Shell r = RunShell(script);
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("", r.err);
    std::set<std::string> offered;
    std::istringstream in(r.out);
    // With no candidates, printf still prints one empty line, which must not count as an offer.
    // The set also drops order and duplicates, so the tests compare neither.
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) offered.insert(line);
    return offered;
}

TEST(Completion, OffersCommandsOptionsAndSets) {
    using Set = std::set<std::string>;
    std::vector<std::string> listed = Listed(Help(""));
    // Equality checks both directions: a command missing from the completion fails, and so does
    // one offered that the help does not list.
    EXPECT_EQ(Set(listed.begin(), listed.end()), Complete({""}));
    // A global option and its value before the command must be skipped, or "r" would not be
    // completed as a command name.
    EXPECT_EQ(Set({"receive", "rm"}), Complete({"--drive", "C=.", "r"}));
    std::vector<std::string> names = Listed(Help("name"));
    EXPECT_EQ(Set(names.begin(), names.end()), Complete({"name", ""}));
    EXPECT_EQ(Set({"check"}), Complete({"name", "ch"}));
    EXPECT_EQ(Set({"CP1252", "CP1252-DIACRITICS"}), Complete({"send", "--to", "CP1252"}));
    EXPECT_EQ(Set({"--from=CP1252", "--from=CP1252-DIACRITICS"}),
              Complete({"receive", "--from=CP1252"}));
    EXPECT_EQ(Set({"--host=mac"}), Complete({"send", "--host=m"}));
    EXPECT_EQ(Set({"--compress"}), Complete({"send", "--comp"}));
    EXPECT_EQ(Set({"raw", "records", "repeats"}), Complete({"send", "--compress", "r"}));
    // Bash normally splits words at "=", so a typed --compress=r can arrive as three words and the
    // candidates are bare values. When the word arrives whole, as in the next check, they must
    // repeat the "--compress=" prefix.
    EXPECT_EQ(Set({"raw", "records", "repeats"}), Complete({"send", "--compress", "=", "r"}));
    EXPECT_EQ(Set({"--compress=raw", "--compress=records", "--compress=repeats"}),
              Complete({"receive", "--compress=r"}));
    EXPECT_EQ(Set({"unix", "dos", "mac", "records"}), Complete({"receive", "--host", ""}));
    EXPECT_EQ(Set({"full", "half"}), Complete({"send", "--kana", ""}));
    EXPECT_EQ(Set({"EUC-JP"}), Complete({"dbcs", "to-host", "EUC"}));
    Set sets = Complete({"dbcs", "to-pc", ""});
    EXPECT_TRUE(sets.count("ISO-2022-JP")) << sets.size();
    EXPECT_FALSE(sets.count("CP1252"));  // a single-byte set is no host double-byte code
    Set ls = Complete({"ls", "--"});
    for (const char *o : {"--newer", "--older", "--exclude", "--long", "--help"})
        EXPECT_TRUE(ls.count(o)) << o;
    // Option values: the national variants the help names, set names for table, the
    // folder of --drive L=DIR and of --directory, "now" for date --set.
    Set national = Complete({"send", "--national", ""});
    std::string sendHelp = Help("send");
    // Both markers are wording from send's help. They are asserted before the cut because a
    // missing or reversed one would make the substr range meaningless.
    size_t from = sendHelp.find("--national=VAR"), to = sendHelp.find("(the target first)");
    ASSERT_TRUE(from != std::string::npos && to != std::string::npos && to > from);
    const std::regex word("[a-z][a-z-]+[a-z]");
    const std::string variants = sendHelp.substr(from, to - from);
    // The cut also holds ordinary prose, and the pattern picks up its lowercase words too. These
    // are skipped; any other match is taken for a variant name, so rewording that help passage can
    // require a change here.
    const Set notNames = {"national", "variant", "or",   "name", "on",
                          "the",      "side",    "that", "is",   "bit"};
    for (std::sregex_iterator m(variants.begin(), variants.end(), word), end; m != end; ++m) {
        if (!notNames.count(m->str())) {
            EXPECT_TRUE(national.count(m->str())) << m->str();
        }
    }
    // The word pattern matches no digits, so a numeric value needs its own check.
    EXPECT_TRUE(national.count("17"));
    EXPECT_EQ(Set({"--national=german"}), Complete({"xlat", "--national=ger"}));
    EXPECT_EQ(Set({"CP1252", "CP1252-DIACRITICS"}), Complete({"table", "CP1252"}));
    EXPECT_EQ(Set({"CP437", "CP437-TURKISH"}), Complete({"table", "CP1252", "CP43"}));
    EXPECT_EQ(Set({"now"}), Complete({"date", "A.TXT", "--set", ""}));
    // The expected set has one entry, so no other folder in the source tree's root may begin with
    // "complet".
    EXPECT_EQ(Set({"C=" + kSource.string() + "/completions"}),
              Complete({"--drive", "C=" + kSource.string() + "/complet"}));
    EXPECT_EQ(Set({"--directory=" + kSource.string() + "/completions"}),
              Complete({"receive", "--directory=" + kSource.string() + "/complet"}));
    EXPECT_TRUE(Complete({"send", "--text-flags", ""}).count("8000"));
    EXPECT_TRUE(Complete({"xlat", "--xlat-flags", ""}).count("100"));
    EXPECT_EQ(Set({"-V"}), Complete({"-V"}));
    // Every option of send's help is offered.
    Set send = Complete({"send", "--"});
    std::string help = Help("send");
    const std::regex option("--[a-z][a-z0-9-]*");
    // This runs one way: options named in the help must be offered, but an extra offer does not
    // fail here.
    for (std::sregex_iterator m(help.begin(), help.end(), option), end; m != end; ++m)
        EXPECT_TRUE(send.count(m->str())) << m->str();
    // Only the command's own: not the options of other programs in its examples.
    Set receive = Complete({"receive", "-"});
    EXPECT_TRUE(receive.count("-d") && receive.count("-j") && receive.count("--map"));
    for (const char *other : {"-dc", "-c", "-l"}) EXPECT_FALSE(receive.count(other)) << other;
}

}  // namespace

// txfile ls: lists the entries of a directory that match a DOS pattern, through a
// matching run of the library, with its kind, date and exclusion filters.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "date_args.h"
#include "txfile.h"

static const char kLsHelp[] =
    "usage: txfile ls PATTERN [--newer DATE] [--older DATE] [--exclude LIST] [--dirs] [--all]\n"
    "                 [-l]\n"
    "\n"
    "Lists the entries that match PATTERN under the DOS rules: \"*\" stands for the rest of\n"
    "the base name or of the extension, \"?\" for one character; *.* takes every name, *\n"
    "only names without an extension. The pattern may start with a directory (WORK\\*.TXT,\n"
    "C:\\DOCS\\*.*); without one, the current directory is searched.\n"
    "  --newer DATE    leave out entries written before DATE (an equal date is kept)\n"
    "  --older DATE    leave out entries written after DATE (an equal date is kept)\n"
    "                  DATE: YYYY-MM-DD, YYYY-MM-DD HH:MM[:SS], or now\n"
    "  --exclude LIST  leave out names that match any of the comma-separated patterns\n"
    "  --dirs          list directories only (\".\" and \"..\" included, as DOS lists them)\n"
    "  --all           also hidden and system entries, and directories\n"
    "  -l              long form: size, date and time (by the WIN.INI \"intl\" settings),\n"
    "                  attributes (d directory, r read-only, h hidden, s system, a archive)\n"
    "\n"
    "Example: txfile ls -l '*.TXT' --exclude 'TEMP*.*, *.BAK' --newer 2024-01-01\n";

namespace {

struct Entry {
    std::string name;
    MatchInfo info;
};

std::string Attributes(uint16_t bits) {
    std::string s = "-----";
    if (bits & FA_DIRECTORY) s[0] = 'd';
    if (bits & FA_READONLY) s[1] = 'r';
    if (bits & FA_HIDDEN) s[2] = 'h';
    if (bits & FA_SYSTEM) s[3] = 's';
    if (bits & FA_ARCHIVE) s[4] = 'a';
    return s;
}

// 0 when equal, negative when a is earlier.
int Compare(const FileDateTime &a, const FileDateTime &b) {
    const uint8_t x[] = {a.year, a.month, a.day, a.hour, a.minute, a.second};
    const uint8_t y[] = {b.year, b.month, b.day, b.hour, b.minute, b.second};
    return std::memcmp(x, y, sizeof x);
}

void PrintLong(const Entry &e) {
    char date[32], time[32];
    const FileDateTime &d = e.info.date;
    TXFILEBUILDINTLDATESTRSHORTFORMAT(d.year, d.month, d.day, date, 31);
    TXFILEBUILDINTLTIMESTRSHORTFORMAT(d.hour, d.minute, time, 31);
    char size[16];
    if (e.info.attributes & FA_DIRECTORY)
        std::snprintf(size, sizeof size, "<DIR>");
    else
        std::snprintf(size, sizeof size, "%lu", static_cast<unsigned long>(e.info.size));
    std::printf("%10s  %-10s %8s  %s  %s\n", size, date, time, Attributes(e.info.attributes).c_str(),
                e.name.c_str());
}

}  // namespace

static int RunLs(int argc, char **argv) {
    const char *pattern = nullptr;
    const char *exclude = nullptr;
    FileDateTime newer{}, older{};
    bool hasNewer = false, hasOlder = false, dirs = false, all = false, longForm = false;
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        auto value = [&](const char *option) -> const char * {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "txfile ls: %s needs a value\n", option);
                return nullptr;
            }
            return argv[++i];
        };
        if (std::strcmp(a, "--help") == 0) {
            std::fputs(kLsHelp, stdout);
            return EXIT_OK;
        } else if (std::strcmp(a, "--newer") == 0 || std::strcmp(a, "--older") == 0) {
            const char *v = value(a);
            if (!v) return EXIT_USAGE;
            bool isNewer = a[2] == 'n';
            if (!ParseDateArg(v, isNewer ? &newer : &older)) {
                std::fprintf(stderr, "txfile ls: '%s' is not a date (YYYY-MM-DD[ HH:MM[:SS]])\n", v);
                return EXIT_USAGE;
            }
            (isNewer ? hasNewer : hasOlder) = true;
        } else if (std::strcmp(a, "--exclude") == 0) {
            if (!(exclude = value(a))) return EXIT_USAGE;
        } else if (std::strcmp(a, "--dirs") == 0) {
            dirs = true;
        } else if (std::strcmp(a, "--all") == 0) {
            all = true;
        } else if (std::strcmp(a, "-l") == 0) {
            longForm = true;
        } else if (a[0] == '-' && a[1] != '\0') {
            std::fprintf(stderr, "txfile ls: unknown option '%s' (see txfile ls --help)\n", a);
            return EXIT_USAGE;
        } else if (!pattern) {
            pattern = a;
        } else {
            std::fprintf(stderr, "txfile ls: one pattern only ('%s' and '%s')\n", pattern, a);
            return EXIT_USAGE;
        }
    }
    if (!pattern) pattern = "*.*";

    uint16_t flags = 0;
    if (all) flags |= MF_FILES | MF_READONLY | MF_HIDDEN | MF_SYSTEM | MF_DIRECTORIES | MF_ARCHIVE;
    if (dirs) flags = static_cast<uint16_t>((flags | MF_DIRECTORIES) & ~MF_FILES);

    // The library's date filters read each entry's date by opening it, which a directory
    // does not allow; with directories in the listing the dates of the entries found are
    // compared here instead.
    const bool libraryDates = !(flags & MF_DIRECTORIES);
    TXFILEERRORCLEAR();
    uint16_t run = TXFILEINITMATCH(pattern, flags, libraryDates && hasOlder ? &older : nullptr,
                                   libraryDates && hasNewer ? &newer : nullptr, exclude);
    if (!run) {
        std::fprintf(stderr, "txfile ls: %s: %s\n", pattern, LastErrorText().c_str());
        return EXIT_LIBRARY;
    }
    // Names of a search in the current directory are shown without that directory.
    char directory[TXFILE_NAME_MAX] = "";
    bool ownPath = TXFILEEXTRACTPATH(pattern, directory) != 0;
    if (!ownPath) TXFILEGETPATH(directory);
    const size_t skip = ownPath ? 0 : std::strlen(directory);

    std::vector<Entry> entries;
    char name[TXFILE_NAME_MAX];
    for (;;) {
        Entry e{};
        TXFILEERRORCLEAR();
        if (!TXFILEGETMATCHEXTENDED(run, name, &e.info)) break;
        if (!libraryDates && ((hasNewer && Compare(e.info.date, newer) < 0) ||
                              (hasOlder && Compare(e.info.date, older) > 0)))
            continue;
        e.name = std::strlen(name) >= skip ? name + skip : name;
        entries.push_back(e);
    }
    // The end of a run whose last entries were left out is recorded as error 9; any
    // other code is a real failure.
    uint16_t err = TXFILEERRORVAL();
    TXFILEDONEMATCH(run);
    if (err != 0 && err != 9) {
        std::fprintf(stderr, "txfile ls: %s: %s\n", name, LastErrorText().c_str());
        return EXIT_LIBRARY;
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry &a, const Entry &b) { return a.name < b.name; });
    for (const Entry &e : entries) {
        if (longForm)
            PrintLong(e);
        else
            std::printf("%s\n", e.name.c_str());
    }
    if (entries.empty()) {
        std::fprintf(stderr, "txfile ls: nothing matches %s\n", pattern);
        return EXIT_LIBRARY;
    }
    return EXIT_OK;
}

extern const Command kCommand_ls = {"ls", "list the entries that match a DOS pattern", RunLs,
                                    kLsHelp};

// txfile ls: lists the entries of a directory that match a DOS pattern, through a
// matching run of the library, with its kind, date and exclusion filters.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_util.h"
#include "commands.h"
#include "files_common.h"
#include "shared_alias.h"
#include "txfile.h"
#include "txfile_host.h"

static const char kLsHelp[] =
    "usage: txfile ls [PATTERN] [--newer DATE] [--older DATE] [--exclude LIST] [--dirs]\n"
    "                 [--all] [-l]\n"
    "\n"
    "Lists the entries that match the DOS pattern (default *.*), sorted by name. \"*\"\n"
    "stands for the rest of the base name or of the extension, \"?\" for one character;\n"
    "*.* takes every name, * only names without an extension. The pattern may start with\n"
    "a directory (WORK\\*.TXT, C:\\DOCS\\*.*); without one the current directory is searched\n"
    "and the names are shown without it. A directory's own name matches the directory\n"
    "(listed with --dirs); DOCS\\*.* lists what it holds. Host names that do not fit 8.3\n"
    "show as their short aliases: the first letters, \"~\" and four hex digits of a hash of\n"
    "the long name (LON~161E.TXT). An alias shown for two names (shared) opens neither;\n"
    "use the host's name there.\n"
    "  --newer DATE    leave out entries written before DATE (an equal date is kept)\n"
    "  --older DATE    leave out entries written after DATE (an equal date is kept)\n"
    "                  DATE: YYYY-MM-DD, 'YYYY-MM-DD HH:MM[:SS]', or now\n"
    "  --exclude LIST  leave out names that match any of the comma-separated patterns\n"
    "  --dirs          directories only (\".\" and \"..\" included, as DOS lists them)\n"
    "  --all           also hidden and system entries, and directories\n"
    "  -l, --long      size, date and time of last write (by the WIN.INI \"intl\" settings)\n"
    "                  and attributes: d directory, r read-only, h hidden, s system,\n"
    "                  a archive; a name shown as an alias is followed by the host's name\n"
    "                  (a shared one by the names that share it)\n"
    "\n"
    "Example:\n"
    "  $ txfile ls -l '*.TXT' --exclude 'TEMP*.*, OLD*.*' --newer 2024-01-01\n"
    "        1234  3/7/24      2:05 PM  ----a  REPORT.TXT\n";

namespace {

struct Entry {
    std::string name;
    std::string dos;       // as the library gave it (with its directory)
    std::string hostName;  // the host's own name when DOS shows another (an alias)
    MatchInfo info;
};

// The host's name of an entry that DOS lists under a short alias, else "". The host
// layer resolves DOS names in the OEM set, so only names in ASCII, where the two sets
// agree, are asked about.
std::string HostNameOf(const char *dosName, const std::string &shown) {
    for (const char *p = dosName; *p; ++p)
        if (static_cast<unsigned char>(*p) >= 0x80) return "";
    char host[4096];
    std::error_code ec;
    if (txfile_host_resolve(dosName, host, sizeof host) != 0 || !std::filesystem::exists(host, ec))
        return "";
    std::string base = std::filesystem::path(host).filename().string();
    std::string last = shown.substr(shown.find_last_of("\\:/") + 1);
    if (base.empty() || strcasecmp(base.c_str(), last.c_str()) == 0) return "";
    return base;
}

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
    char date[32], time[32], size[16];
    const FileDateTime &d = e.info.date;
    TXFILEBUILDINTLDATESTRSHORTFORMAT(d.year, d.month, d.day, date, 31);
    TXFILEBUILDINTLTIMESTRSHORTFORMAT(d.hour, d.minute, time, 31);
    if (e.info.attributes & FA_DIRECTORY)
        std::snprintf(size, sizeof size, "<DIR>");
    else
        std::snprintf(size, sizeof size, "%lu", static_cast<unsigned long>(e.info.size));
    std::printf("%10s  %-10s %8s  %s  %s", size, date, time, Attributes(e.info.attributes).c_str(),
                e.name.c_str());
    if (!e.hostName.empty()) std::printf("  (%s)", e.hostName.c_str());
    std::printf("\n");
}

bool ParseDateOption(const char *option, const std::string &text, FileDateTime *out) {
    if (ParseDateArg(text.c_str(), out)) return true;
    cli::UsageError("ls", "%s: '%s' is not a date (YYYY-MM-DD[ HH:MM[:SS]])", option, text.c_str());
    return false;
}

}  // namespace

static int RunLs(int argc, char **argv) {
    // -l is the one short option; the shared parser takes the long forms.
    std::vector<char *> rest;
    bool longForm = false;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strcmp(argv[i], "-l") == 0)
            longForm = true;
        else
            rest.push_back(argv[i]);
    }
    std::vector<std::string> args;
    std::string newerText, olderText, exclude;
    bool hasExclude = false, dirs = false, all = false;
    std::vector<std::string> excludes;
    int status = cli::Options("ls", kLsHelp)
                     .value("newer", &newerText)
                     .value("older", &olderText)
                     .values("exclude", &excludes)
                     .flag("dirs", &dirs)
                     .flag("all", &all)
                     .flag("long", &longForm)
                     .parse(static_cast<int>(rest.size()), rest.data(), &args, 0, 1);
    if (status >= 0) return status;
    for (const std::string &e : excludes) {
        exclude += (hasExclude ? "," : "") + e;
        hasExclude = true;
    }
    FileDateTime newer{}, older{};
    const bool hasNewer = !newerText.empty(), hasOlder = !olderText.empty();
    if (hasNewer && !ParseDateOption("--newer", newerText, &newer)) return EXIT_USAGE;
    if (hasOlder && !ParseDateOption("--older", olderText, &older)) return EXIT_USAGE;
    const std::string pattern = cli::ToLibraryName(args.empty() ? "*.*" : args[0]);
    exclude = cli::ToLibraryName(exclude);

    uint16_t flags = 0;
    if (all) flags |= MF_FILES | MF_READONLY | MF_HIDDEN | MF_SYSTEM | MF_DIRECTORIES | MF_ARCHIVE;
    if (dirs) flags = static_cast<uint16_t>((flags | MF_DIRECTORIES) & ~MF_FILES);

    // The library's date filters read each entry's date by opening it, which a directory
    // does not allow; with directories in the listing the dates of the entries found are
    // compared here instead.
    const bool libraryDates = !(flags & MF_DIRECTORIES);
    TXFILEERRORCLEAR();
    uint16_t run = TXFILEINITMATCH(
        pattern.c_str(), flags, libraryDates && hasOlder ? &older : nullptr,
        libraryDates && hasNewer ? &newer : nullptr, hasExclude ? exclude.c_str() : nullptr);
    if (!run) return NamedFailure("ls", cli::FromLibraryName(pattern));

    // Names of a search in the current directory are shown without that directory.
    char directory[TXFILE_NAME_MAX] = "";
    size_t skip = 0;
    if (!TXFILEEXTRACTPATH(pattern.c_str(), directory) && TXFILEGETPATH(directory))
        skip = std::strlen(directory);

    // Sizes, dates and attributes cost the host a look at each entry: asked for only
    // when they are shown or compared here.
    const bool details = longForm || (!libraryDates && (hasNewer || hasOlder));
    std::vector<Entry> entries;
    char name[TXFILE_NAME_MAX] = "";
    TXFILEERRORCLEAR();
    for (;;) {
        Entry e{};
        if (!TXFILEGETMATCHEXTENDED(run, name, details ? &e.info : nullptr)) break;
        if (!libraryDates && ((hasNewer && Compare(e.info.date, newer) < 0) ||
                              (hasOlder && Compare(e.info.date, older) > 0)))
            continue;
        e.name = cli::FromLibraryName(std::strlen(name) >= skip ? name + skip : name);
        e.dos = name;
        if (longForm) e.hostName = HostNameOf(name, e.name);
        entries.push_back(e);
    }
    // A run whose last entries were all left out ends with error 9 recorded; any other
    // code is a real failure.
    uint16_t err = TXFILEERRORVAL();
    TXFILEDONEMATCH(run);
    if (err != 0 && err != 9) return NamedFailure("ls", cli::FromLibraryName(name));

    // The host's order is most often the order by name already.
    auto byName = [](const Entry &a, const Entry &b) { return a.name < b.name; };
    if (!std::is_sorted(entries.begin(), entries.end(), byName))
        std::sort(entries.begin(), entries.end(), byName);
    // An alias that two host names show names neither of them: -l says so.
    for (size_t i = 0; longForm && i + 1 < entries.size(); ++i) {
        size_t j = i;
        while (j + 1 < entries.size() && entries[j + 1].name == entries[i].name) ++j;
        if (j > i && entries[i].name.find('~') != std::string::npos) {
            std::string alias, names;
            for (const std::string &n : cli::SharedAliasNames(entries[i].dos, &alias))
                names += (names.empty() ? ": '" : ", '") + n + "'";
            for (size_t k = i; k <= j; ++k)
                entries[k].hostName = "shared by " + std::to_string(j - i + 1) + " names" + names;
        }
        i = j;
    }
    for (const Entry &e : entries) {
        if (longForm)
            PrintLong(e);
        else
            std::printf("%s\n", e.name.c_str());
    }
    if (entries.empty()) {
        // A pattern that names a directory matches the directory itself, not what it
        // holds: say how to list its contents.
        std::string shown = cli::FromLibraryName(pattern);
        std::string dir = pattern;
        uint16_t bits = 0;
        bool isDir = !shown.empty() && !(flags & MF_DIRECTORIES) &&
                     !std::strpbrk(pattern.c_str(), "*?") &&
                     TXFILEGETATTRIBUTES(dir.data(), &bits) && (bits & FA_DIRECTORY);
        if (isDir) {
            std::string sep = std::strchr("\\/:", shown.back()) ? "" : "\\";
            std::fprintf(stderr, "txfile: ls: %s is a directory: list it with '%s%s*.*'\n",
                         shown.c_str(), shown.c_str(), sep.c_str());
        } else {
            std::fprintf(stderr, "txfile: ls: nothing matches %s\n", shown.c_str());
        }
        return EXIT_LIBRARY;
    }
    return EXIT_OK;
}

extern const Command kCommand_ls = {"ls", "list the entries that match a DOS pattern", RunLs,
                                    kLsHelp};

#include "shared_alias.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "scratch_drive.h"
#include "txfile.h"
#include "txfile_host.h"

namespace fs = std::filesystem;

namespace cli {

namespace {

// How many entries of the folder (a DOS name ending in its separator) show `alias`.
size_t Showing(const std::string &folder, const std::string &alias) {
    std::string pattern = folder + alias;
    if (pattern.size() >= TXFILE_NAME_MAX) return 0;
    uint16_t run = TXFILEINITMATCH(
        pattern.c_str(),
        MF_FILES | MF_READONLY | MF_HIDDEN | MF_SYSTEM | MF_DIRECTORIES | MF_ARCHIVE, nullptr,
        nullptr, nullptr);
    if (!run) return 0;
    size_t n = 0;
    char name[TXFILE_NAME_MAX];
    while (TXFILEGETMATCH(run, name)) ++n;
    TXFILEDONEMATCH(run);
    return n;
}

// ASCII letters and digits only: the part of an alias that a host name's own letters
// give unchanged (upper-cased), so that a host name without them cannot show it.
bool Plain(const std::string &s) {
    for (unsigned char c : s)
        if (!std::isalnum(c)) return false;
    return true;
}

std::string Upper(std::string s) {
    for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// False only when the host name cannot show the alias: its first letters or its
// extension differ where the alias holds plain letters (an alias is up to three of the
// stem's letters, "~", a hash, and up to three of the extension's, spaces and dots
// left out).
bool MayShow(const std::string &host, const std::string &alias) {
    size_t tilde = alias.find('~'), dot = alias.find('.', tilde);
    std::string base = alias.substr(0, tilde);
    std::string ext = dot == std::string::npos ? "" : alias.substr(dot + 1);
    size_t start = host.find_first_not_of('.');
    std::string stem = start == std::string::npos ? "" : host.substr(start);
    size_t last = stem.rfind('.');
    auto letters = [](const std::string &s) {
        std::string out;
        for (char c : s)
            if (c != ' ' && c != '.') out += c;
        return Upper(out);
    };
    std::string hostBase = letters(stem.substr(0, last));
    std::string hostExt = last == std::string::npos ? "" : letters(stem.substr(last + 1));
    if (Plain(base) && hostBase.compare(0, base.size(), base) != 0) return false;
    if (Plain(ext) && hostExt.compare(0, ext.size(), ext) != 0) return false;
    return true;
}

// The names of the host folder that show `alias`: each is tried alone in a scratch
// folder, so that the library's own rule tells its alias.
std::vector<std::string> NamesShowing(const std::string &hostFolder, const std::string &alias) {
    std::vector<std::string> names;
    ScratchDrive scratch;
    if (!scratch.ok()) return names;
    const std::string dos = scratch.dos(alias.c_str());
    std::error_code ec;
    for (auto it = fs::directory_iterator(hostFolder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(".txfile-", 0) == 0 || !MayShow(name, alias)) continue;
        const std::string probe = scratch.host(name.c_str());
        std::ofstream{probe};
        if (TXFILEEXISTS(dos.c_str())) names.push_back(name);
        fs::remove(probe, ec);
        ec.clear();
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

std::vector<std::string> SharedAliasNames(const std::string &dos, std::string *alias) {
    char full[TXFILE_NAME_MAX] = "";
    if (dos.find('~') == std::string::npos || dos.size() >= TXFILE_NAME_MAX ||
        !TXFILEGETFULLNAME(dos.c_str(), full)) {
        TXFILEERRORCLEAR();
        return {};
    }
    std::vector<std::string> names;
    // From the last part towards the root: the first part that is a shared alias.
    for (std::string name = full; names.empty();) {
        while (name.size() > 3 && name.back() == '\\') name.pop_back();
        size_t cut = name.find_last_of('\\');
        if (cut == std::string::npos || name.size() <= 3) break;
        const std::string folder = name.substr(0, cut + 1), last = name.substr(cut + 1);
        if (last.find('~') != std::string::npos && Showing(folder, last) >= 2) {
            char host[4096];
            if (txfile_host_resolve(folder.c_str(), host, sizeof host) == 0)
                names = NamesShowing(host, last);
            *alias = last;
        }
        name = folder;
    }
    TXFILEERRORCLEAR();
    return names.size() >= 2 ? names : std::vector<std::string>{};
}

bool ReportSharedAlias(const char *command, const std::string &shown, const std::string &dos) {
    std::string alias;
    std::vector<std::string> names = SharedAliasNames(dos, &alias);
    if (names.empty()) return false;
    std::string list;
    for (const std::string &n : names) list += (list.empty() ? "'" : ", '") + n + "'";
    std::fprintf(stderr,
                 "txfile: %s%s'%s': the short name %s is shared by %zu long names, so it opens "
                 "neither: %s\n",
                 command, *command ? ": " : "", shown.c_str(), alias.c_str(), names.size(),
                 list.c_str());
    return true;
}

}  // namespace cli

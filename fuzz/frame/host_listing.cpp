// Host file names from outside (whatever bytes a host or another program put in a
// folder), as DOS listings show them: the input is up to eight host names separated by
// NUL or "/". Each becomes a file of the folder holding its own number; a matching run
// over the folder must give every file once under a name that fits 8.3 and 128 bytes,
// and opening that name must reach that same file, or (a name two entries show) none.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fuzz_drive.h"
#include "names/names.h"
#include "txfile.h"

namespace {

void EmptyFolder(const std::string &dir) {
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
                unlink((dir + "/" + e->d_name).c_str());
        closedir(d);
    }
    mkdir(dir.c_str(), 0755);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    txffuzz::MountDrive();
    const std::string dir = txffuzz::DriveRoot() + "/D";
    EmptyFolder(dir);
    std::set<std::string> made;
    std::string name;
    for (size_t i = 0; i <= size && made.size() < 8; ++i) {
        if (i < size && data[i] != 0 && data[i] != '/') {
            name += static_cast<char>(data[i]);
            continue;
        }
        // ".txfile-" names are the command's staged files, which listings never show.
        if (!name.empty() && name != "." && name != ".." && name.size() < 250 &&
            !made.count(name) && name.rfind(".txfile-", 0) != 0) {
            int fd = open((dir + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd >= 0) {
                std::string number = std::to_string(made.size());
                (void)!write(fd, number.data(), number.size());
                close(fd);
                made.insert(name);
            }
        }
        name.clear();
    }

    uint16_t m = TXFILEINITMATCH("C:\\D\\*.*", MF_FILES | MF_DIRECTORIES | MF_HIDDEN | MF_SYSTEM,
                                 nullptr, nullptr, nullptr);
    FUZZ_CHECK(m != 0);
    char found[TXFILE_NAME_MAX + 16];
    std::set<std::string> reached;
    std::map<std::string, int> shown;
    std::set<std::string> sharedNames;  // how often each name was listed
    size_t listed = 0;
    for (;;) {
        std::memset(found, '#', sizeof found);
        MatchInfo info;
        if (!TXFILEGETMATCHEXTENDED(m, found, &info)) break;
        for (size_t i = TXFILE_NAME_MAX; i < sizeof found; ++i) FUZZ_CHECK(found[i] == '#');
        if (info.attributes & FA_DIRECTORY) continue;  // "." and ".."
        ++listed;
        FUZZ_CHECK(std::strncmp(found, "C:\\D\\", 5) == 0);
        FUZZ_CHECK(txf::CheckFileName(found) == 0);
        ++shown[found];
        char again[TXFILE_NAME_MAX];
        std::strcpy(again, found);
        uint16_t h = TXFILEOPEN(again, 0);
        if (!h) {
            // Only a name two entries show (alike aliases) may open nothing, and then as
            // a missing file, never another file.
            FUZZ_CHECK(std::strchr(found, '~') != nullptr);
            FUZZ_CHECK(TXFILEERRORVAL() == 5);
            sharedNames.insert(found);
            continue;
        }
        char content[16] = {};
        uint16_t got = 0;
        FUZZ_CHECK(TXFILEREAD(h, content, sizeof content - 1, &got) == 1);
        TXFILECLOSE(h);
        FUZZ_CHECK(reached.insert(content).second);  // each file once, by its own name
        FUZZ_CHECK(TXFILEEXISTS(found) == 1);
    }
    TXFILEDONEMATCH(m);
    FUZZ_CHECK(listed == made.size());
    for (const std::string &name : sharedNames) FUZZ_CHECK(shown[name] >= 2);
    return 0;
}

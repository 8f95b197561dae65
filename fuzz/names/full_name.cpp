// Full names, the current directory and what DOS makes of a name: whatever name comes
// in, the full name fits 128 bytes and starts with a drive, and the host path a name
// resolves to lies inside the mounted drive.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_drive.h"
#include "names/names.h"
#include "txfile.h"
#include "txfile_host.h"

namespace {

void CheckInside(const char *name) {
    char host[4096];
    if (txfile_host_resolve(name, host, sizeof host) == 0) {
        char real[PATH_MAX];
        // A name that does not exist yet resolves into a folder that does.
        std::string path = host;
        if (!realpath(path.c_str(), real)) {
            path = path.substr(0, path.rfind('/'));
            if (!realpath(path.c_str(), real)) return;
        }
        FUZZ_CHECK(txffuzz::InsideRoot(real));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    txffuzz::MountDrive();
    static const bool tree = [] {
        char sub[] = "C:\\SUB";
        TXFILECREATEDIR(sub);
        char deep[] = "C:\\SUB\\DEEP";
        TXFILECREATEDIR(deep);
        return true;
    }();
    (void)tree;
    // The first byte picks the current directory the name is taken from.
    uint8_t start = size ? data[0] : 0;
    std::vector<char> name = txffuzz::NameBuffer(size ? data + 1 : data, size ? size - 1 : 0);
    static const char *const dirs[] = {"C:\\", "C:\\SUB", "C:\\SUB\\DEEP"};
    char cwd[TXFILE_NAME_MAX];
    std::strcpy(cwd, dirs[start % 3]);
    FUZZ_CHECK(TXFILESETPATH(cwd) == 1);

    std::vector<char> full(TXFILE_NAME_MAX, 'x');
    if (txf::BuildFullName(name.data(), full.data())) {
        size_t len = strnlen(full.data(), full.size());
        FUZZ_CHECK(len < full.size() && len >= 3 && full[1] == ':' && full[2] == '\\');
    }
    std::vector<char> viaExport(TXFILE_NAME_MAX, 'x');
    if (TXFILEGETFULLNAME(name.data(), viaExport.data()))
        FUZZ_CHECK(strnlen(viaExport.data(), viaExport.size()) < viaExport.size());
    CheckInside(name.data());

    // The caller's string for SETPATH is written during the call and left as it was.
    std::vector<char> path = name;
    TXFILESETPATH(path.data());
    FUZZ_CHECK(path == name);
    std::vector<char> here(TXFILE_NAME_MAX, 'x');
    FUZZ_CHECK(TXFILEGETPATH(here.data()) == 1);
    FUZZ_CHECK(strnlen(here.data(), here.size()) < here.size());
    CheckInside(here.data());
    return 0;
}

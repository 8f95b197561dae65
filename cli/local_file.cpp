#include "local_file.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "atomic_write.h"
#include "commands.h"
#include "transfer_report.h"
#include "txfile.h"
#include "txfile_host.h"

namespace fs = std::filesystem;

namespace cli {

namespace {

bool DriveMounted(char letter) {
    char root[4] = {letter, ':', '\\', '\0'};
    char host[4096];
    return txfile_host_resolve(root, host, sizeof host) == 0;
}

// A drive letter nobody uses, for the folder of a local file.
char SpareDrive() {
    for (char l = 'Z'; l >= 'D'; --l)
        if (!DriveMounted(l)) return l;
    return '\0';
}

std::string Upper(std::string s) {
    for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool MountFor(const char *command, const fs::path &dir, LocalName *n) {
    n->drive = SpareDrive();
    if (!n->drive || txfile_host_mount(n->drive, dir.c_str()) != 0) {
        n->drive = 0;
        HostError(command, "no spare drive letter for " + Quoted(dir));
        return false;
    }
    return true;
}

}  // namespace

bool IsDosName(const std::string &s) {
    return s.size() >= 2 && s[1] == ':' && std::isalpha(static_cast<unsigned char>(s[0]));
}

void Unmount(LocalName *n) {
    if (n->drive) txfile_host_unmount(n->drive);
    n->drive = 0;
}

int NameForSend(const std::string &typed, LocalName *n) {
    std::error_code ec;
    fs::path file = fs::canonical(typed, ec);
    if (ec) return HostError("send", Quoted(typed) + ": " + ec.message());
    if (!fs::is_regular_file(file, ec))
        return HostError("send", Quoted(typed) + " is not a regular file");
    n->target = file;
    if (!MountFor("send", file.parent_path(), n)) return EXIT_LIBRARY;
    std::string dos =
        std::string(1, n->drive) + ":" + Upper(ToLibraryName(file.filename().string()));
    char host[4096];
    TXFILEERRORCLEAR();
    if (TXFILEVALIDATEFILENAME(dos.data()) &&
        txfile_host_resolve(dos.c_str(), host, sizeof host) == 0 &&
        fs::equivalent(host, file, ec)) {
        n->dos = dos;
        TXFILEERRORCLEAR();
        return EXIT_OK;
    }
    TXFILEERRORCLEAR();
    Unmount(n);
    fs::path dir;
    if (!MakeStagingDir(file.parent_path(), &dir))
        return HostError("send", "cannot make a private folder");
    n->staged = dir / "SEND.DAT";
    if (link(file.c_str(), n->staged.c_str()) != 0) {
        int err = errno;
        n->staged.clear();
        RemoveStaging();
        return HostError("send", Quoted(typed) + " has no 8.3 name and cannot be linked to one: " +
                                     std::strerror(err));
    }
    RememberStagedFile(n->staged);
    n->linked = true;
    if (!MountFor("send", dir, n)) return EXIT_LIBRARY;
    n->dos = std::string(1, n->drive) + ":SEND.DAT";
    return EXIT_OK;
}

int NameForReceive(const std::string &typed, const TransferOptions &o, LocalName *n) {
    std::error_code ec;
    fs::path target = fs::absolute(typed, ec);
    fs::path parent = target.parent_path();
    if (ec || !fs::is_directory(parent, ec))
        return HostError("receive", "no such directory " + Quoted(parent));
    bool exists = fs::exists(fs::symlink_status(target, ec));
    if (exists && !fs::is_regular_file(target, ec))
        return HostError("receive", Quoted(typed) + " is not a regular file");
    if (exists && o.noClobber)
        return HostError("receive", Quoted(typed) + " already exists (--no-clobber)");
    n->target = target;
    fs::path dir;
    if (!MakeStagingDir(parent, &dir) || !fs::equivalent(dir.parent_path(), parent, ec)) {
        RemoveStaging();
        return HostError("receive", "cannot write in " + Quoted(parent));
    }
    n->staged = dir / "RECEIVE.DAT";
    if (o.append && exists) {
        if (link(fs::canonical(target).c_str(), n->staged.c_str()) != 0) {
            int err = errno;
            RemoveStaging();
            return HostError("receive",
                             "cannot append to " + Quoted(typed) + ": " + std::strerror(err));
        }
        n->linked = true;
    }
    RememberStagedFile(n->staged);
    if (!MountFor("receive", dir, n)) return EXIT_LIBRARY;
    n->dos = std::string(1, n->drive) + ":RECEIVE.DAT";
    return EXIT_OK;
}

bool Finish(const LocalName &n, bool noClobber) {
    if (n.staged.empty() || n.linked) return true;
    return CommitStaged("receive", n.staged, n.target, noClobber);
}

}  // namespace cli

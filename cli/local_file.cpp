/*
 * Finds the library's way to each local file: DOS names go through the mounted drives, host paths
 * become a descriptor for reading or a mounted folder for writing. OpenSource serves the reading
 * side, ResolveTarget the writing side. A FolderDrive must outlive the use of the DOS name it
 * gave, because its destructor unmounts the letter.
 */
#include "local_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "cli_util.h"
#include "commands.h"
#include "transfer_report.h"
#include "txfile.h"
#include "txfile_ext.h"
#include "txfile_host.h"

namespace fs = std::filesystem;

namespace cli {

namespace {

// A drive counts as mounted when its root resolves to a host path.
bool DriveMounted(char letter) {
    char root[4] = {letter, ':', '\\', '\0'};
    char host[4096];
    return txfile_host_resolve(root, host, sizeof host) == 0;
}

// A drive letter nobody uses.
char SpareDrive() {
    for (char l = 'Z'; l >= 'D'; --l)
        if (!DriveMounted(l)) return l;
    return '\0';
}

}  // namespace

bool IsDosName(const std::string &s) {
    // Decided by the first two characters alone: "C:" passes, and so does a host file called
    // "a:b", which can still be reached as "./a:b".
    return s.size() >= 2 && s[1] == ':' && std::isalpha(static_cast<unsigned char>(s[0]));
}

FolderDrive::~FolderDrive() {
    if (letter_) txfile_host_unmount(letter_);
}

std::string FolderDrive::mount(const char *command, const std::string &folder) {
    // The same folder again keeps its mount; another folder is mounted on the letter already held,
    // so one object uses one letter at a time.
    if (!letter_ || folder != folder_) {
        if (!letter_) letter_ = SpareDrive();
        if (!letter_ || txfile_host_mount(letter_, folder.c_str()) != 0) {
            // The letter is given up and forgotten, so the destructor does not unmount it again
            // and the next call looks for a new one.
            if (letter_) txfile_host_unmount(letter_);
            letter_ = 0;
            folder_.clear();
            HostError(command, "no spare drive letter for " + Quoted(folder));
            return {};
        }
        folder_ = folder;
    }
    return std::string(1, letter_) + ":\\";
}

int OpenSource(const char *command, const std::string &typed, uint16_t *handle, uint64_t *size,
               std::string *hostPath) {
    *handle = 0;
    *size = 0;
    hostPath->clear();
    TXFILEERRORCLEAR();
    if (IsDosName(typed)) {
        std::string dos = ToLibraryName(typed);
        *handle = TXFILEOPEN(dos.data(), 0);
        if (*handle == 0) return FileFailure(command, typed, dos, Wanted::File);
        *size = TXFILEGETSIZE(*handle);
        char host[4096];
        // The host path is a bonus: when it cannot be found, *hostPath stays empty and the open
        // still succeeds.
        if (txfile_host_resolve(dos.c_str(), host, sizeof host) == 0) *hostPath = host;
        TXFILEERRORCLEAR();
        return EXIT_OK;
    }
    int fd = STDIN_FILENO;
    if (typed != "-") {
        fd = open(typed.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return HostOpenFailure(command, typed, errno);
    }
    struct stat st {};
    // Opening a directory read-only succeeds, so it has to be caught here.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        if (fd != STDIN_FILENO) close(fd);
        return HostError(command, Quoted(typed) + " is a directory (use -r)");
    }
    if (S_ISREG(st.st_mode)) {
        *size = static_cast<uint64_t>(st.st_size);
        // A regular file redirected to standard input has a size but no known path.
        if (typed != "-") *hostPath = typed;
    }
    *handle = txfile_open_descriptor(fd, 0);
    // Closed whether or not a handle came of it, so a failure leaks no descriptor.
    if (fd != STDIN_FILENO) close(fd);
    if (*handle == 0) return FileFailure(command, typed, std::string(), Wanted::File);
    return EXIT_OK;
}

int ResolveTarget(const char *command, const std::string &typed, bool noClobber, FolderDrive *drive,
                  WholeFileTarget *t) {
    t->shown = typed;
    if (typed == "-") {
        t->kind = WholeFileTarget::Kind::Stdout;
        return EXIT_OK;
    }
    if (IsDosName(typed)) {
        t->kind = WholeFileTarget::Kind::DosName;
        t->dos = ToLibraryName(typed);
        TXFILEERRORCLEAR();
        t->existed = TXFILEEXISTS(t->dos.data()) != 0;
        TXFILEERRORCLEAR();
        if (t->existed && noClobber)
            return HostError(command, Quoted(typed) + " already exists (--no-clobber)");
        return EXIT_OK;
    }
    t->kind = WholeFileTarget::Kind::HostPath;
    std::error_code ec;
    fs::path target = fs::absolute(typed, ec);
    fs::path parent = target.parent_path();
    // A trailing slash, as in "out/", leaves the file name empty.
    if (!ec && target.filename().empty())
        return HostError(command, Quoted(typed) + " is a directory");
    if (ec || !fs::is_directory(parent, ec))
        return HostError(command, Quoted(typed) + ": no such folder");
    // The link itself is looked at, so a dangling symlink counts as present and is then refused as
    // not regular; a link to a regular file passes.
    t->existed = fs::exists(fs::symlink_status(target, ec));
    if (t->existed && !fs::is_regular_file(target, ec))
        return HostError(command, Quoted(typed) + " is not a regular file");
    if (t->existed && noClobber)
        return HostError(command, Quoted(typed) + " already exists (--no-clobber)");
    t->leaf = target.filename().string();
    // Here `dos` holds only the folder's root, such as "Z:\", with the file name kept in `leaf`;
    // for a typed DOS name it holds the whole name.
    t->dos = drive->mount(command, parent.string());
    return t->dos.empty() ? EXIT_LIBRARY : EXIT_OK;
}

}  // namespace cli

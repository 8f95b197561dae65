#include "atomic_write.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "transfer_report.h"

namespace fs = std::filesystem;

namespace cli {

namespace {

// Paths a transfer created and removes again; kept as C strings for the signal handler.
char g_stagedFile[4096];
char g_stagingDir[4096];

extern "C" void OnSignal(int sig) {
    if (g_stagedFile[0]) unlink(g_stagedFile);
    if (g_stagingDir[0]) rmdir(g_stagingDir);
    std::signal(sig, SIG_DFL);
    raise(sig);
}

void Remember(char *slot, const fs::path &p) {
    std::snprintf(slot, sizeof g_stagedFile, "%s", p.c_str());
}

}  // namespace

void CatchSignals() {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(sig, OnSignal);
}

bool MakeStagingDir(const fs::path &near, fs::path *dir) {
    for (const fs::path &base : {near, fs::temp_directory_path()}) {
        std::string templ = (base / ".txfile-XXXXXX").string();
        if (mkdtemp(templ.data())) {
            *dir = templ;
            Remember(g_stagingDir, *dir);
            return true;
        }
    }
    return false;
}

void RememberStagedFile(const fs::path &file) { Remember(g_stagedFile, file); }

void RemoveStaging() {
    if (g_stagedFile[0]) unlink(g_stagedFile);
    if (g_stagingDir[0]) rmdir(g_stagingDir);
    g_stagedFile[0] = g_stagingDir[0] = '\0';
}

bool CommitStaged(const char *command, const fs::path &staged, const fs::path &target,
                  bool noClobber) {
    std::error_code ec;
    if (fs::exists(target, ec)) {
        fs::permissions(staged, fs::status(target, ec).permissions(), ec);
    }
    if (noClobber) {
        if (link(staged.c_str(), target.c_str()) != 0) {
            HostError(command, Quoted(target) + ": " + std::strerror(errno));
            return false;
        }
        return true;  // the staged name goes with the cleanup
    }
    if (rename(staged.c_str(), target.c_str()) != 0) {
        HostError(command, Quoted(target) + ": " + std::strerror(errno));
        return false;
    }
    g_stagedFile[0] = '\0';
    return true;
}

}  // namespace cli

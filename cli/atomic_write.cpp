/*
 * Carries one output from open, through the caller's writes on its handle, to commit or abort; a
 * nonzero handle_ marks a file still to be finished. A staged file's host path is also copied into
 * a process-wide buffer, because a signal handler has no object to ask. An empty first byte there
 * means nothing is to be removed, so each way of finishing clears it.
 */
#include "atomic_write.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "cli_util.h"
#include "commands.h"
#include "transfer_report.h"
#include "txfile.h"
#include "txfile_ext.h"

namespace cli {

namespace {

// The staged file of this process, for the signal handler (one whole file at a time).
char g_stagedFile[4096];

// Restoring the default action before raising the signal again makes the process end by that same
// signal, which its parent can see in the wait status.
extern "C" void OnSignal(int sig) {
    if (g_stagedFile[0]) unlink(g_stagedFile);
    std::signal(sig, SIG_DFL);
    raise(sig);
}

}  // namespace

void RemoveStagedFile() {
    if (g_stagedFile[0]) unlink(g_stagedFile);
}

void CatchSignals() {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(sig, OnSignal);
}

// Covers a caller that returns without commit or abort: the staged content is dropped without a
// message. After either call handle_ is 0 and nothing happens here.
AtomicFile::~AtomicFile() {
    if (handle_ != 0) {
        txfile_staged_abort(handle_);
        g_stagedFile[0] = '\0';
    }
}

int AtomicFile::open(const char *command, const WholeFileTarget &t, bool append,
                     bool takeBackCtrlZ) {
    target_ = t;
    TXFILEERRORCLEAR();
    const uint16_t flags =
        (append ? TXFILE_STAGED_APPEND : 0) | (takeBackCtrlZ ? TXFILE_STAGED_TAKE_BACK_CTRLZ : 0);
    switch (t.kind) {
        case WholeFileTarget::Kind::Stdout:
            handle_ = txfile_open_descriptor(STDOUT_FILENO, 1);
            break;
        case WholeFileTarget::Kind::DosName:
            handle_ = txfile_staged_create(
                t.dos.c_str(), static_cast<uint16_t>(flags | (t.newName ? TXFILE_STAGED_NEW : 0)));
            staged_ = true;
            break;
        case WholeFileTarget::Kind::HostPath:
            handle_ = txfile_staged_create_in(
                t.dos.c_str(), t.leaf.c_str(),
                static_cast<uint16_t>(flags | (t.newName ? TXFILE_STAGED_NEW : 0)));
            staged_ = true;
            break;
    }
    if (handle_ == 0) {
        FileFailure(command, t.shown,
                    t.kind == WholeFileTarget::Kind::DosName ? t.dos : std::string(),
                    Wanted::NewFile);
        return EXIT_LIBRARY;
    }
    // A staged file without a name ("") leaves nothing to remove.
    char path[sizeof g_stagedFile];
    if (staged_ && txfile_staged_host_path(handle_, path, sizeof path) == 0)
        std::memcpy(g_stagedFile, path, sizeof path);
    return EXIT_OK;
}

int AtomicFile::commit(const char *command, uint16_t flags, std::string *finalName) {
    uint16_t h = handle_;
    // Given up before the outcome is known, so the destructor cannot abort a handle that was
    // already committed or closed.
    handle_ = 0;
    TXFILEERRORCLEAR();
    char taken[TXFILE_NAME_MAX] = "";
    int16_t ok = staged_ ? txfile_staged_commit(h, flags, taken) : TXFILECLOSE(h);
    // Cleared only after the commit, so a signal arriving earlier still finds the path.
    g_stagedFile[0] = '\0';
    if (!ok) {
        FileFailure(command, target_.shown, std::string(), Wanted::NewFile);
        report(command);
        return EXIT_LIBRARY;
    }
    // Empty for standard output, where no name is claimed.
    if (finalName) *finalName = taken;
    return EXIT_OK;
}

void AtomicFile::abort(const char *command) {
    if (handle_ != 0) txfile_staged_abort(handle_);
    handle_ = 0;
    g_stagedFile[0] = '\0';
    report(command);
}

void AtomicFile::report(const char *command) const {
    // Standard output has no earlier content to report on.
    if (!staged_) return;
    std::fprintf(stderr, "txfile: %s: %s %s\n", command, Quoted(target_.shown).c_str(),
                 target_.existed ? "is unchanged" : "was not created");
}

}  // namespace cli

/*
 * Forks a child that runs the pass into a pipe while the command reads the other end. The caller
 * reads from the descriptor start gives it, then calls finish for the child's status; an object
 * destroyed before that terminates and reaps the child.
 */
#include "piped_pass.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "transfer_report.h"

namespace cli {

PipedPass::~PipedPass() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int ws = 0;
        while (waitpid(pid_, &ws, 0) < 0 && errno == EINTR) {
        }
    }
}

int PipedPass::start(const char *command, const std::function<int(int writeFd)> &pass,
                     int *readFd) {
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0)
        return HostError(command,
                         std::string("no pipe for the second pass: ") + std::strerror(errno));
    std::fflush(nullptr);  // nothing buffered is written twice
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0) {
        close(p[0]);
        close(p[1]);
        return HostError(command,
                         std::string("cannot start the second pass: ") + std::strerror(errno));
    }
    if (pid_ == 0) {
        // The pass ends with the command, however that ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // A parent that died before prctl took effect would send no signal, so the child checks
        // for that itself.
        if (getppid() != parent) _exit(EXIT_LIBRARY);
        // With its own read end open, the child would never get SIGPIPE once the reader stops.
        close(p[0]);
        int status = pass(p[1]);
        if (close(p[1]) != 0 && status == EXIT_OK) status = EXIT_LIBRARY;
        _exit(status);
    }
    // The reader sees end of file only when no write end is left open, this copy included.
    close(p[1]);
    *readFd = p[0];
    return EXIT_OK;
}

int PipedPass::finish(const char *command) {
    if (pid_ <= 0) return EXIT_OK;
    int ws = 0;
    while (waitpid(pid_, &ws, 0) < 0 && errno == EINTR) {
    }
    // Keeps the destructor from signalling a process already reaped.
    pid_ = -1;
    if (WIFEXITED(ws)) return WEXITSTATUS(ws) == 0 ? EXIT_OK : WEXITSTATUS(ws);
    if (WIFSIGNALED(ws) && WTERMSIG(ws) == SIGPIPE) return EXIT_LIBRARY;  // the reader stopped
    return HostError(command, "the first pass ended by signal " +
                                  std::to_string(WIFSIGNALED(ws) ? WTERMSIG(ws) : 0));
}

}  // namespace cli

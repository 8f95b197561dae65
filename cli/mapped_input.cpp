#include "mapped_input.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "atomic_write.h"

namespace cli {

namespace {

// Windows of 960 KiB, filled in at mapping: few calls, the pages of one window only in
// the process's memory at a time, and sixteen of the receive's 60 KiB calls each.
constexpr size_t kWindow = 16 * 15 * 4096;

// The window being read and what to say if its file loses pages under it: one mapping
// at a time in a process, read on its one thread; the handler only reads these.
volatile sig_atomic_t g_mapped = 0;
const char *volatile g_windowStart = nullptr;
volatile size_t g_windowLength = 0;
char g_message[512];
struct sigaction g_before;

extern "C" void OnBusError(int sig, siginfo_t *info, void *) {
    const char *at = static_cast<const char *>(info->si_addr);
    if (g_mapped && at >= g_windowStart && at < g_windowStart + g_windowLength) {
        const ssize_t ignored = write(STDERR_FILENO, g_message, std::strlen(g_message));
        (void)ignored;
        RemoveStagedFile();
        _exit(1);
    }
    // Not ours: as it would have been without this handler.
    sigaction(sig, &g_before, nullptr);
}

}  // namespace

bool MappedInput::open(int fd, size_t least, const std::string &message) {
    struct stat st {};
    const off_t at = lseek(fd, 0, SEEK_CUR);
    if (g_mapped || at < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size - at < static_cast<off_t>(least))
        return false;
    struct sigaction on {};
    on.sa_sigaction = OnBusError;
    on.sa_flags = SA_SIGINFO;
    sigemptyset(&on.sa_mask);
    if (sigaction(SIGBUS, &on, &g_before) != 0) return false;
    std::snprintf(g_message, sizeof g_message, "%s\n", message.c_str());
    g_mapped = 1;
    installed_ = true;
    fd_ = fd;
    at_ = static_cast<uint64_t>(at);
    end_ = static_cast<uint64_t>(st.st_size);
    return true;
}

void MappedInput::unmapWindow() {
    if (!window_) return;
    g_windowLength = 0;
    munmap(window_, windowLength_);
    window_ = nullptr;
}

size_t MappedInput::next(const char **p) {
    unmapWindow();
    if (fd_ < 0) return 0;
    if (at_ >= end_) {
        lseek(fd_, static_cast<off_t>(at_), SEEK_SET);
        fd_ = -1;
        return 0;
    }
    // Windows start on page boundaries of the file; the first may start inside one.
    const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    const uint64_t base = at_ / page * page;
    const size_t length = static_cast<size_t>(std::min<uint64_t>(kWindow, end_ - base));
    void *w =
        mmap(nullptr, length, PROT_READ, MAP_SHARED | MAP_POPULATE, fd_, static_cast<off_t>(base));
    if (w == MAP_FAILED) {
        // Read on from here instead.
        lseek(fd_, static_cast<off_t>(at_), SEEK_SET);
        fd_ = -1;
        return 0;
    }
    window_ = w;
    windowLength_ = length;
    g_windowStart = static_cast<const char *>(w);
    g_windowLength = length;
    *p = static_cast<const char *>(w) + (at_ - base);
    const size_t n = static_cast<size_t>(base + length - at_);
    at_ = base + length;
    return n;
}

MappedInput::~MappedInput() {
    unmapWindow();
    if (installed_) {
        g_mapped = 0;
        sigaction(SIGBUS, &g_before, nullptr);
    }
}

}  // namespace cli

// Internal state of the host layer: the settings read from the environment and changed
// through txfile_host.h, the fault-injection counters. Callers hold the ExportLock.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace txf {

struct DriveState {
    bool mounted = false;
    std::string root;              // canonical host directory, no trailing "/"
    int rootFd = -1;               // the root folder, opened once at mount; every name starts here
    std::vector<std::string> cwd;  // host names of the current directory's components
    int64_t quota = -1;            // bytes that may still be written; -1 unlimited
    std::string label;             // volume label in the OEM set, empty: none
};

struct HostConfig {
    DriveState drives[26];
    int currentDrive = 2;  // 0 = A
    uint16_t ansiCodePage = 1252;
    uint16_t oemCodePage = 437;
    bool hasWinIni = false;
    std::string winIni;
    // WIN.INI as last read, and what its file looked like then.
    std::string winIniText;
    bool winIniCached = false;
    dev_t winIniDev = 0;
    ino_t winIniIno = 0;
    off_t winIniSize = -1;
    timespec winIniMtime{}, winIniCtime{};
    int fontCharSet = -1;  // -1: no display
    bool hasPrinterDir = false;
    std::string printerDir;
    size_t heapBudget = 16u << 20;
    unsigned fileLimit = 255;

    unsigned long dosCalls = 0;
    unsigned long failDosAt = 0;  // the dosCalls value that fails; 0 off
    uint16_t failDosCode = 31;
    unsigned long allocations = 0;
    unsigned long failAllocAt = 0;

    bool noAvx2 = false;  // TXFILE_NO_AVX2: the block paths take their portable form
};

// The settings, read from the environment on first use.
HostConfig &Host();
// Re-reads the environment (txfile_host_reset).
void ReloadHostConfig();

// True when the block paths may use AVX2: the processor has it and TXFILE_NO_AVX2 is
// not set.
bool Avx2Enabled();

// Counts one DOS call; gives the injected DOS error code when this call is the one to
// fail, else 0.
uint16_t CountDosCall();
// Counts one local allocation; true when it is the one to fail.
bool CountAllocationFails();

// Called when the code pages change: the conversion tables go back to the built-in ones.
void ResetCodePageTables();

}  // namespace txf

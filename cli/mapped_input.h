// A regular input file read through a mapping, window by window, so that its bytes reach
// the library straight from the page cache instead of through a copy into a buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace cli {

// Maps [start, end) of a regular file a window at a time, the size it had when opened.
// A file cut shorter by another process while it is read raises SIGBUS on the missing
// pages: the handler, on this process's own window only, says so on stderr (`message`),
// removes the staged file and ends the command with status 1, so that nothing partial
// takes the target's place; a SIGBUS anywhere else ends the process as before.
class MappedInput {
  public:
    MappedInput() = default;
    ~MappedInput();
    MappedInput(const MappedInput &) = delete;
    MappedInput &operator=(const MappedInput &) = delete;

    // Maps fd from its current position when it is a regular file with at least `least`
    // bytes left; false (nothing changed) otherwise.
    bool open(int fd, size_t least, const std::string &message);
    // The next window: its bytes at *p, its length; 0 once the size seen at open is
    // passed, or when a window cannot be mapped (the descriptor then stands where the
    // windows stopped, for read() to go on). A window stays mapped until the next call.
    size_t next(const char **p);

  private:
    void unmapWindow();

    bool installed_ = false;
    int fd_ = -1;
    uint64_t at_ = 0, end_ = 0;
    void *window_ = nullptr;
    size_t windowLength_ = 0;
};

}  // namespace cli

// A private temporary folder mounted on a spare drive letter, for the command's own
// intermediate files (the input xlat's reader reads, the first pass of a stacked method 8).
#pragma once

#include <string>

namespace cli {

class ScratchDrive {
  public:
    ScratchDrive();
    ~ScratchDrive();
    ScratchDrive(const ScratchDrive &) = delete;
    ScratchDrive &operator=(const ScratchDrive &) = delete;
    bool ok() const { return letter_ != 0; }
    // The DOS name and the host path of a file in the folder.
    std::string dos(const char *name) const { return std::string(1, letter_) + ":\\" + name; }
    std::string host(const char *name) const { return std::string(dir_) + "/" + name; }

  private:
    char dir_[32] = "/tmp/txfile-work.XXXXXX";
    char letter_ = 0;
    bool made_ = false;
};

}  // namespace cli

// One pass of a transfer in a process of its own, writing into a pipe that the command
// reads as it goes: two library files chained (a conversion and the method 8 code over
// it, or the text reader before a receive) with bounded memory and no copy of the
// stream anywhere.
#pragma once

#include <sys/types.h>

#include <functional>

namespace cli {

class PipedPass {
  public:
    PipedPass() = default;
    ~PipedPass();
    PipedPass(const PipedPass &) = delete;
    PipedPass &operator=(const PipedPass &) = delete;

    // Runs `pass` in a child process, given the pipe's write end; what it returns is the
    // child's exit status. *readFd: the read end, the caller's to close. EXIT_OK, or
    // EXIT_LIBRARY after reporting when no pipe or process could be made.
    int start(const char *command, const std::function<int(int writeFd)> &pass, int *readFd);
    // Waits for the child: EXIT_OK when it succeeded, else its status (it reported why),
    // or EXIT_LIBRARY after reporting a signal that ended it.
    int finish(const char *command);

  private:
    pid_t pid_ = -1;
};

}  // namespace cli

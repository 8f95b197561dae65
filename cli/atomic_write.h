// Whole files the command writes: each appears only once it is complete. The library
// stages the new content beside the target (txfile_staged_*) and renames it over the
// target on commit; a failure, a signal or a killed process leaves the old file as it
// was, or no file where there was none.
#pragma once

#include <cstdint>
#include <string>

namespace cli {

// Where a whole file goes.
struct WholeFileTarget {
    enum class Kind { Stdout, DosName, HostPath };
    Kind kind = Kind::Stdout;
    std::string shown;  // as the user named it, for messages
    std::string dos;    // DosName: the name; HostPath: the DOS name of its folder
    std::string leaf;   // HostPath: the file's host name in that folder
    bool existed = false;
    // A new name in a folder this run made (see TXFILE_STAGED_NEW); the commit must
    // claim it.
    bool newName = false;
};

// Removes the staged file of this process on SIGINT, SIGTERM, SIGHUP and SIGPIPE before
// the signal ends the command.
void CatchSignals();
// Removes the staged file of this process, if it has a name; safe in a signal handler.
void RemoveStagedFile();

class AtomicFile {
  public:
    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // Opens the library's file for `t`: standard output, or a staged file beside the
    // target (with `append`, a copy of the target to add to). EXIT_OK, or EXIT_LIBRARY
    // after reporting.
    int open(const char *command, const WholeFileTarget &t, bool append, bool takeBackCtrlZ);
    uint16_t handle() const { return handle_; }
    // Closes the file and puts it in place: flags are TXFILE_STAGED_NO_REPLACE,
    // TXFILE_STAGED_NUMBERED and TXFILE_STAGED_SYNC. *finalName (may be null) gets the
    // DOS name a numbered claim took. EXIT_OK, or EXIT_LIBRARY after reporting what
    // happened to the target.
    int commit(const char *command, uint16_t flags, std::string *finalName = nullptr);
    // Closes the file and drops what was staged; says on stderr that the target is
    // unchanged (or was not created).
    void abort(const char *command);

  private:
    void report(const char *command) const;
    WholeFileTarget target_;
    uint16_t handle_ = 0;
    bool staged_ = false;
};

}  // namespace cli

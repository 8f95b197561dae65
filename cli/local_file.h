// How the library reaches a local file of send or receive: a DOS name on a mounted
// drive as typed, or a host path behind a spare drive letter.
#pragma once

#include <filesystem>
#include <string>

#include "transfer.h"

namespace cli {

struct LocalName {
    std::string dos;               // the name handed to the library
    char drive = 0;                // the spare drive mounted for it, or 0
    std::filesystem::path target;  // where the file is on this machine ("" for a DOS name)
    std::filesystem::path staged;  // the library's file when it is not `target` itself
    bool linked = false;           // `staged` is a second name of `target`
};

// "L:..." with a drive letter.
bool IsDosName(const std::string &s);
// Unmounts the spare drive of `n`, if any.
void Unmount(LocalName *n);
// The name under which send reads a host file: the file's own name when the library
// finds exactly this file by it, else a short second name in a private folder.
// EXIT_OK, or EXIT_LIBRARY after reporting.
int NameForSend(const std::string &typed, LocalName *n);
// Receive writes into a private folder beside the target and moves the finished file
// into place, so the file lands under exactly the name typed and only when complete.
// EXIT_OK, or EXIT_LIBRARY after reporting.
int NameForReceive(const std::string &typed, const TransferOptions &o, LocalName *n);
// Moves a finished received file into place (nothing to do when the library wrote the
// target itself); false after reporting.
bool Finish(const LocalName &n, bool noClobber);

}  // namespace cli

// Atomic replacement of whole files: a transfer writes into a private staging folder
// beside its target and moves the finished file into place, so a new or replaced file
// appears only once it is complete. What it staged is removed again on failure and when
// a signal ends the command.
#pragma once

#include <filesystem>

namespace cli {

// Removes the staged file and folder on SIGINT, SIGTERM, SIGHUP and SIGPIPE before the
// signal ends the command.
void CatchSignals();
// A private folder beside `near` (or in the temporary folder when that cannot be),
// remembered for the cleanup; false when neither can be made.
bool MakeStagingDir(const std::filesystem::path &near, std::filesystem::path *dir);
// Remembers the staged file for the cleanup.
void RememberStagedFile(const std::filesystem::path &file);
// Removes the staged file and folder (whatever is remembered).
void RemoveStaging();
// Moves the finished `staged` file over `target`, keeping the target's permissions; with
// noClobber only when `target` does not exist. False after reporting for `command`.
bool CommitStaged(const char *command, const std::filesystem::path &staged,
                  const std::filesystem::path &target, bool noClobber);

}  // namespace cli

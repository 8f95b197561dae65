// Messages of the send and receive commands about files on this machine.
#pragma once

#include <filesystem>
#include <string>

namespace cli {

// "txfile: COMMAND: WHAT" on stderr; gives EXIT_LIBRARY.
int HostError(const char *command, const std::string &what);
// "txfile: COMMAND: 'SHOWN': not found" when a file of this machine could not be opened
// because it (or a folder on its way) is missing, as the DOS names say it; else the
// system's reason (`err` is the errno of the failed call). Gives EXIT_LIBRARY.
int HostOpenFailure(const char *command, const std::string &shown, int err);
// 'PATH', for messages.
std::string Quoted(const std::filesystem::path &p);

}  // namespace cli

// Messages of the send and receive commands about files on this machine.
#pragma once

#include <filesystem>
#include <string>

namespace cli {

// "txfile: COMMAND: WHAT" on stderr; gives EXIT_LIBRARY.
int HostError(const char *command, const std::string &what);
// 'PATH', for messages.
std::string Quoted(const std::filesystem::path &p);

}  // namespace cli

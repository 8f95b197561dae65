/*
 * Words the error messages about local files, prints them on stderr and hands back EXIT_LIBRARY,
 * so that a caller can report and return in one statement; the open failure goes out through
 * HostError too.
 */
#include "transfer_report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "commands.h"

namespace cli {

int HostError(const char *command, const std::string &what) {
    std::fprintf(stderr, "txfile: %s: %s\n", command, what.c_str());
    return EXIT_LIBRARY;
}

int HostOpenFailure(const char *command, const std::string &shown, int err) {
    return HostError(command,
                     Quoted(shown) + ": " +
                         (err == ENOENT || err == ENOTDIR ? "not found" : std::strerror(err)));
}

std::string Quoted(const std::filesystem::path &p) {
    std::string q(1, '\'');
    q += p.string();
    q += '\'';
    return q;
}

}  // namespace cli

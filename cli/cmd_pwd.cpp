// txfile pwd: the current DOS drive and directory.
#include <string>
#include <vector>

#include "cli_util.h"
#include "commands.h"
#include "txfile.h"
#include "txfile_host.h"

static const char kPwdHelp[] =
    "usage: txfile pwd [--host]\n"
    "\n"
    "Prints the current DOS drive and directory, ending in \"\\\". With --host, prints\n"
    "the host directory it stands for on a second line.\n"
    "\n"
    "Example:\n"
    "  $ txfile --drive D=/srv/exchange --cd 'D:\\OUT' pwd --host\n"
    "  D:\\OUT\\\n"
    "  /srv/exchange/OUT\n";

static int RunPwd(int argc, char **argv) {
    std::vector<std::string> args;
    bool host = false;
    // The limits 0, 0 allow no arguments besides options; a negative status means go on.
    if (int status =
            cli::Options("pwd", kPwdHelp).flag("host", &host).parse(argc, argv, &args, 0, 0);
        status >= 0)
        return status;
    char path[TXFILE_NAME_MAX];
    // The error state is cleared first, so that an error found after the call comes from this call
    // and not from an earlier one.
    TXFILEERRORCLEAR();
    if (!TXFILEGETPATH(path)) return cli::LibraryFailure();
    std::printf("%s\n", cli::FromLibraryName(path).c_str());
    if (host) {
        char hostPath[4096];
        // Zero is success here, the reverse of TXFILEGETPATH. The path goes in as the library gave
        // it, not in its printed form. On failure the DOS path is already on standard output, but
        // the exit status is still EXIT_LIBRARY.
        if (txfile_host_resolve(path, hostPath, sizeof hostPath) != 0) {
            std::fprintf(stderr, "txfile: %s stands for no host directory\n", path);
            return EXIT_LIBRARY;
        }
        std::printf("%s\n", hostPath);
    }
    return EXIT_OK;
}

extern const Command kCommand_pwd = {"pwd", "print the current DOS drive and directory", RunPwd,
                                     kPwdHelp};

// txfile: move files between this machine and host computers through the library's
// conversion layers.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli_util.h"
#include "commands.h"
#include "txfile.h"

#ifndef TXFILE_VERSION
// Used when the build does not define a version.
#define TXFILE_VERSION "unknown"
#endif

// The command table: one line per command (see commands.h).
static const Command *const kCommands[] = {
    TXFILE_COMMAND(send),   TXFILE_COMMAND(receive), TXFILE_COMMAND(name),     TXFILE_COMMAND(pwd),
    TXFILE_COMMAND(errors), TXFILE_COMMAND(dbcs),    TXFILE_COMMAND(charsets), TXFILE_COMMAND(ls),
    TXFILE_COMMAND(mkdir),  TXFILE_COMMAND(rm),      TXFILE_COMMAND(mv),       TXFILE_COMMAND(date),
    TXFILE_COMMAND(table),  TXFILE_COMMAND(xlat),
};

// Ends at the "Commands:" heading because PrintUsage adds the list from kCommands, so a command
// added to the table appears in the help without a change here.
static const char kUsage[] =
    "usage: txfile [--drive L=DIR]... [--cd PATH] COMMAND [ARGS]\n"
    "\n"
    "Moves files between this machine and host computers through the txfile library.\n"
    "Names given to commands are DOS names on the drives below (C:\\WORK\\A.TXT, A.TXT).\n"
    "\n"
    "Options (before the command):\n"
    "  --drive L=DIR  mount drive L: on the host directory DIR (repeatable); without it\n"
    "                 C: is the working directory (or the TXFILE_DRIVE_<L> settings)\n"
    "  --cd PATH      change the current DOS drive and directory first (D:, C:\\WORK)\n"
    "  --help         this text; 'txfile COMMAND --help' describes a command\n"
    "  -V, --version  the version of txfile (also after the command)\n"
    "\n"
    "Exit status: 0 success, 1 the library reported a failure, 2 a usage error.\n"
    "\n"
    "Examples:\n"
    "  $ txfile send --host=unix --from=CP1252 --to=ISO-8859-1 LETTER.TXT -o letter.txt\n"
    "  $ txfile receive --host=unix --from=ISO-8859-1 --to=CP1252 -i letter.txt LETTER.TXT\n"
    "  $ txfile --drive D=/srv/exchange ls -l 'D:\\*.TXT'\n"
    "\n"
    "Commands:\n";

static void PrintUsage(std::FILE *out) {
    std::fputs(kUsage, out);
    cli::PrintCommandList(out, kCommands);
}

// -V or --version anywhere before a "--" asks for the version.
static bool AsksForVersion(int argc, char **argv) {
    // Looks past the command as well: "txfile send A.TXT -V" prints the version and never runs
    // send, while in "txfile rm -- -V" the scan stops at "--" and rm gets its argument.
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--") == 0) return false;
        if (std::strcmp(argv[k], "-V") == 0 || std::strcmp(argv[k], "--version") == 0) return true;
    }
    return false;
}

// What went to standard output must have reached it: a full disk or a closed pipe is a
// failure of the command, not a success.
static int CheckStdout(int status) {
    // The flush comes first because short output may still sit in the buffer, where a full disk
    // has not shown yet; ferror catches a write that failed earlier. Either one replaces the
    // command's own status, even a success.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "txfile: writing standard output: %s\n", std::strerror(errno));
        return EXIT_LIBRARY;
    }
    return status;
}

static int Run(int argc, char **argv);

// Every return of Run passes through CheckStdout, so help, version and command output are all
// checked.
int main(int argc, char **argv) { return CheckStdout(Run(argc, argv)); }

// Handles the options before the command, then looks the command up, mounts the drives, changes
// the directory and hands over. Options are only collected while parsing, so a usage error among
// them leaves no drive mounted.
static int Run(int argc, char **argv) {
    if (AsksForVersion(argc, argv)) {
        std::printf("txfile %s\n", TXFILE_VERSION);
        return EXIT_OK;
    }
    std::vector<std::string> drives;
    std::string cd;
    bool haveCd = false;
    int i = 1;
    // Stops at the first argument without a leading "-", which is the command; what follows
    // belongs to the command and is not examined here.
    while (i < argc && argv[i][0] == '-') {
        const char *arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            PrintUsage(stdout);
            return EXIT_OK;
        }
        std::string value;
        // Above 0 the option was taken and `i` already moved past it, so the loop continues
        // without a step of its own; 0 means some other option, and below 0 ends in a usage
        // status.
        int taken = cli::TakeValueOption(argc, argv, &i, "drive", &value, "");
        if (taken > 0) {
            drives.push_back(value);
            continue;
        }
        if (taken == 0) taken = cli::TakeValueOption(argc, argv, &i, "cd", &value, "");
        if (taken > 0) {
            // A repeated --cd replaces the earlier one, whereas each --drive is added to the list.
            cd = value;
            haveCd = true;
            continue;
        }
        if (taken < 0) return EXIT_USAGE;
        return cli::UsageError("", "unknown option '%s'", arg);
    }
    if (i >= argc) {
        PrintUsage(stderr);
        return EXIT_USAGE;
    }
    // Looked up before anything is mounted, so a mistyped command fails without touching the
    // drives.
    const Command *command = cli::FindCommand(kCommands, argv[i]);
    if (!command) return cli::UsageError("", "unknown command '%s'", argv[i]);

    // Mounted in the order given, and before --cd, whose path may lie on one of these drives. The
    // first failure ends the run with its status.
    for (const std::string &spec : drives)
        if (int status = cli::MountDriveOption("", spec)) return status;
    if (haveCd) {
        std::string path = cli::ToLibraryName(cd);
        TXFILEERRORCLEAR();
        if (!TXFILESETPATH(path.data())) return cli::FileFailure("--cd", cd, path);
    }
    // Shifts the arguments so that argv[0] is the command's name: in "txfile --drive D=/x ls -l"
    // `i` is 3 of 5, and ls gets the 2 arguments "ls" and "-l".
    return command->run(argc - i, argv + i);
}

// txfile name: the name utilities. Each subcommand is one line of kNameCommands; other
// files add theirs the same way (TXFILE_COMMAND(name_<sub>), see commands.h).
#include <string>
#include <vector>

#include "cli_util.h"
#include "commands.h"
#include "txfile.h"

// Each subcommand follows one path: parse exactly one NAME, convert it to the library's character
// set, clear the error code, make one library call, then print the result or report the recorded
// error. The group's entry point only dispatches through the table of command records. Clearing
// the code first matters because the failure report reads whatever code is recorded for the
// calling thread.
static const char kCheckHelp[] =
    "usage: txfile name check NAME\n"
    "\n"
    "Checks that the last part of NAME fits the DOS 8.3 form: a base name of at most 8\n"
    "bytes and an extension of at most 3. Directories in NAME are not looked at, and no\n"
    "character is refused. Prints \"NAME: valid\", or fails with the library's reason.\n"
    "\n"
    "Example:\n"
    "  $ txfile name check 'C:\\LETTERS\\JANUARY.TXT'\n"
    "  C:\\LETTERS\\JANUARY.TXT: valid\n"
    "  $ txfile name check FEBRUARY2.TXT\n"
    "  txfile: File name longer than 8 characters (error 18)\n";

static int RunNameCheck(int argc, char **argv) {
    std::vector<std::string> args;
    if (int status = cli::Options("name check", kCheckHelp).parse(argc, argv, &args, 1, 1);
        status >= 0)
        return status;
    // Conversion comes before the check because the limits of 8 and 3 count bytes: a letter that
    // takes two bytes in UTF-8 but one in the Windows set must count once.
    std::string name = cli::ToLibraryName(args[0]);
    TXFILEERRORCLEAR();
    if (!TXFILEVALIDATEFILENAME(name.c_str())) return cli::LibraryFailure();
    // Echoes the argument as typed, so no conversion back to the terminal's set is needed.
    std::printf("%s: valid\n", args[0].c_str());
    return EXIT_OK;
}

extern const Command kCommand_name_check = {"check", "check that a name's last part fits 8.3",
                                            RunNameCheck, kCheckHelp};

static const char kFullHelp[] =
    "usage: txfile name full NAME\n"
    "\n"
    "Prints the full drive-and-directory form of the DOS name NAME, from the current\n"
    "drive and directory (see txfile pwd): \".\" and \"..\" are resolved, a drive-relative\n"
    "name (D:A.TXT) starts from that drive's own current directory. The file need not\n"
    "exist.\n"
    "\n"
    "Example:\n"
    "  $ txfile --drive C=. --cd 'C:\\SRC' name full '..\\README.TXT'\n"
    "  C:\\README.TXT\n";

static int RunNameFull(int argc, char **argv) {
    std::vector<std::string> args;
    if (int status = cli::Options("name full", kFullHelp).parse(argc, argv, &args, 1, 1);
        status >= 0)
        return status;
    std::string name = cli::ToLibraryName(args[0]);
    // The call below is given no length, so the buffer has to be TXFILE_NAME_MAX bytes, the
    // library's size for names.
    char full[TXFILE_NAME_MAX];
    TXFILEERRORCLEAR();
    if (!TXFILEGETFULLNAME(name.c_str(), full)) return cli::LibraryFailure();
    // Unlike the check above, this prints text the library produced, which is in its own set and
    // must go back to UTF-8 for the terminal.
    std::printf("%s\n", cli::FromLibraryName(full).c_str());
    return EXIT_OK;
}

extern const Command kCommand_name_full = {
    "full", "print the full drive-and-directory form of a name", RunNameFull, kFullHelp};

// The subcommands of txfile name: one line each.
static const Command *const kNameCommands[] = {
    TXFILE_COMMAND(name_check),
    TXFILE_COMMAND(name_full),
    TXFILE_COMMAND(name_local),
    TXFILE_COMMAND(name_new),
};

static const char kNameHelp[] =
    "usage: txfile name SUBCOMMAND [ARGS]\n"
    "\n"
    "DOS name utilities. NAME arguments are DOS names on the mounted drives; see\n"
    "'txfile name SUBCOMMAND --help'.\n";

// Nothing is parsed at this level: argv goes on whole, and the subcommand chosen by argv[1] checks
// its own arguments.
static int RunName(int argc, char **argv) {
    return cli::RunSubcommand("name", kNameHelp, kNameCommands, argc, argv);
}

extern const Command kCommand_name = {"name", "DOS name utilities (check, full, ...)", RunName,
                                      kNameHelp};

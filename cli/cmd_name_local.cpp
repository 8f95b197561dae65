// txfile name local / txfile name new: the local 8.3 names for a host's file names.
#include <cstdio>
#include <string>
#include <vector>

#include "cli_util.h"
#include "commands.h"
#include "host_names.h"

static const char kLocalHelp[] =
    "usage: txfile name local HOSTNAME\n"
    "\n"
    "Prints the local 8.3 name for a file that a host calls HOSTNAME: the characters DOS\n"
    "cannot take are dropped, the last dot separates the extension, and the base and the\n"
    "extension are cut to 8 and 3. A path part up to the last \"\\\" or \":\" is kept as\n"
    "it is; letter case is kept.\n"
    "\n"
    "Example:\n"
    "  $ txfile name local 'my.data.file.txt'\n"
    "  mydatafi.txt\n"
    "  $ txfile name local 'DISK:[DIR]DATA.TXT;2'\n"
    "  DISK:DIRDATA.TXT\n";

static const char kNewHelp[] =
    "usage: txfile name new HOSTNAME\n"
    "\n"
    "Prints the name a receiver that must not overwrite would use for HOSTNAME: its local\n"
    "name (see txfile name local) when no file has it, else the first free numbered name:\n"
    "REPORT.TXT gives REPORT00.TXT, ..., REPORT99.TXT, REPOR100.TXT, ..., REPOR999.TXT.\n"
    "Fails when all 1000 are taken.\n"
    "\n"
    "Example:\n"
    "  $ txfile name new REPORT.TXT      # REPORT.TXT and REPORT00.TXT exist\n"
    "  REPORT01.TXT\n";

// Both commands run through here; apart from the command word and the help text, only freeOnly
// tells them apart. The name is converted to the library's form before the call and back again for
// printing.
static int RunLocalOrNew(const char *command, const char *help, bool freeOnly, int argc,
                         char **argv) {
    std::vector<std::string> args;
    // A parse result of zero or more is a final exit status, so even 0 ends the command here; only
    // a negative result goes on. The limits 1, 1 make args[0] certain to exist below.
    if (int status = cli::Options(command, help).parse(argc, argv, &args, 1, 1); status >= 0)
        return status;
    std::string local;
    // Here 0 means success, unlike the parse result above. The true keeps the path part, which is
    // how DISK:[DIR]DATA.TXT;2 becomes DISK:DIRDATA.TXT and not just a file name.
    if (int status = MakeLocalNameFor(command, cli::ToLibraryName(args[0]), true, freeOnly, &local))
        return status;
    std::printf("%s\n", cli::FromLibraryName(local).c_str());
    return EXIT_OK;
}

static int RunNameLocal(int argc, char **argv) {
    return RunLocalOrNew("name local", kLocalHelp, false, argc, argv);
}

static int RunNameNew(int argc, char **argv) {
    return RunLocalOrNew("name new", kNewHelp, true, argc, argv);
}

// The extern gives the constant external linkage, which a namespace-scope const does not have by
// itself.
extern const Command kCommand_name_local = {"local", "the local 8.3 name for a host's file name",
                                            RunNameLocal, kLocalHelp};
extern const Command kCommand_name_new = {
    "new", "a local name that no file has yet, numbered when needed", RunNameNew, kNewHelp};

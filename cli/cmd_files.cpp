// txfile mkdir, rm, mv and date: the directory, delete, rename and date calls of the
// library on DOS names of the mounted drives.
#include <cstring>
#include <string>
#include <vector>

#include "cli_util.h"
#include "commands.h"
#include "files_common.h"
#include "shared_alias.h"
#include "txfile.h"

namespace {

const char kMkdirHelp[] =
    "usage: txfile mkdir DIRECTORY...\n"
    "\n"
    "Creates each directory; one that is already there is fine. Its parent must exist.\n"
    "\n"
    "Example:\n"
    "  $ txfile mkdir INBOX 'INBOX\\OLD'\n";

const char kRmHelp[] =
    "usage: txfile rm NAME...\n"
    "\n"
    "Deletes each file, or removes each empty directory; a name that is not there is\n"
    "fine. A read-only file, a directory that is not empty and the current directory are\n"
    "refused. The last part of each name must fit 8.3; wildcards are not taken.\n"
    "\n"
    "Example:\n"
    "  $ txfile rm REPORT.BAK OLDDIR\n";

const char kMvHelp[] =
    "usage: txfile mv OLD NEW\n"
    "\n"
    "Renames OLD to NEW, which may lie in another directory of the same drive and must\n"
    "not exist. The last part of both names must fit 8.3.\n"
    "\n"
    "Example:\n"
    "  $ txfile mv REPORT.TXT 'ARCHIVE\\REPORT94.TXT'\n";

// Runs one library call per name; reports each failure and goes on with the others.
// `existing`: the names must exist, so a failure on one that does not says "not found".
template <class Call>
int ForEachName(const char *command, const char *help, int argc, char **argv, bool existing,
                Call call) {
    // Shared body of mkdir and rm: call takes the converted name and gives nonzero on success. The
    // existing flag switches on the alias check and picks the wording of failures.
    std::vector<std::string> args;
    if (int status = cli::Options(command, help).parse(argc, argv, &args, 1, 10000); status >= 0)
        return status;
    int status = EXIT_OK;
    for (const std::string &arg : args) {
        std::string name = cli::ToLibraryName(arg);
        // rm takes a name that opens nothing as gone: a shared alias is refused first.
        if (existing && cli::ReportSharedAlias(command, arg, name)) {
            // The library is not called for this name, but the names after it are still handled.
            status = EXIT_LIBRARY;
            continue;
        }
        // Cleared for each name, so that a failure is not reported with the code an earlier name
        // left behind.
        TXFILEERRORCLEAR();
        if (!call(name.c_str()))
            status = existing ? cli::FileFailure(command, arg, name, cli::Wanted::Entry)
                              : NamedFailure(command, arg);
    }
    // Holds the status of the last failure, as successes do not touch it; EXIT_OK therefore means
    // that no name failed.
    return status;
}

}  // namespace

static int RunMkdir(int argc, char **argv) {
    // existing is false because a directory about to be created is normally absent: "not found"
    // would mislead, so failures go through NamedFailure.
    return ForEachName("mkdir", kMkdirHelp, argc, argv, false,
                       [](const char *n) { return TXFILECREATEDIR(n); });
}

static int RunRm(int argc, char **argv) {
    // DOS deletes no wildcard name, and the library takes one that names nothing as
    // already gone: refuse it rather than report a deletion that did not happen.
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-' && std::strpbrk(argv[i], "*?"))
            return cli::UsageError("rm",
                                   "'%s': wildcards are not expanded; name each file "
                                   "(txfile ls '%s' lists them)",
                                   argv[i], argv[i]);
    // The wildcard scan above runs over the raw arguments before this call, so one refused pattern
    // means that none of the names is deleted.
    return ForEachName("rm", kRmHelp, argc, argv, true,
                       [](const char *n) { return TXFILEDELETE(n); });
}

static int RunMv(int argc, char **argv) {
    std::vector<std::string> args;
    if (int status = cli::Options("mv", kMvHelp).parse(argc, argv, &args, 2, 2); status >= 0)
        return status;
    // Messages below show args as typed, while the library gets these converted copies.
    std::string from = cli::ToLibraryName(args[0]), to = cli::ToLibraryName(args[1]);
    TXFILEERRORCLEAR();
    if (!TXFILERENAME(from.c_str(), to.c_str())) {
        // The failed rename does not say which name was at fault, so OLD is probed afterwards. If
        // it is missing, the report is about OLD alone.
        if (!TXFILEEXISTS(from.c_str()))
            return cli::FileFailure("mv", args[0], from, cli::Wanted::Entry);
        // OLD exists, so the cause may lie with either name or with the pair, and both are shown.
        return NamedFailure("mv", args[0] + " -> " + args[1]);
    }
    return EXIT_OK;
}

extern const Command kCommand_mkdir = {"mkdir", "create directories", RunMkdir, kMkdirHelp};
extern const Command kCommand_rm = {"rm", "delete files or remove empty directories", RunRm,
                                    kRmHelp};
extern const Command kCommand_mv = {"mv", "rename a file or move it to another directory", RunMv,
                                    kMvHelp};

static const char kDateHelp[] =
    "usage: txfile date FILE... [--set DATE]\n"
    "\n"
    "Prints the date and time of last write of each file (YYYY-MM-DD HH:MM:SS, local\n"
    "time), read through an open handle. With --set, first sets it: DATE is YYYY-MM-DD,\n"
    "'YYYY-MM-DD HH:MM[:SS]' or now. DOS keeps seconds in steps of two, an odd second\n"
    "being raised by one, and years from 1980 to 2107.\n"
    "\n"
    "Example:\n"
    "  $ txfile date REPORT.TXT --set '1994-03-07 14:05:31'\n"
    "  REPORT.TXT: 1994-03-07 14:05:32\n";

static int RunDate(int argc, char **argv) {
    std::vector<std::string> args;
    // Empty means that --set was not given; the tests below rely on this to tell printing from
    // setting.
    std::string setText;
    if (int status = cli::Options("date", kDateHelp)
                         .value("set", &setText)
                         .parse(argc, argv, &args, 1, 10000);
        status >= 0)
        return status;
    // Years count from 1900 in this structure: 1994 is held as 94, and the DOS limits 1980 and
    // 2107 are 80 and 207. The value is used only when setText is not empty.
    FileDateTime set{};
    // The date is parsed and range-checked before any file is opened, so a bad one changes
    // nothing.
    if (!setText.empty() && !ParseDateArg(setText.c_str(), &set))
        return cli::UsageError("date", "--set: '%s' is not a date (YYYY-MM-DD[ HH:MM[:SS]])",
                               setText.c_str());
    // DOS keeps the year in seven bits from 1980: any other year would wrap.
    if (!setText.empty() && (set.year < 80 || set.year > 207))
        return cli::UsageError("date", "--set: DOS dates run from 1980 to 2107, not '%s'",
                               setText.c_str());
    int status = EXIT_OK;
    for (const std::string &arg : args) {
        std::string name = cli::ToLibraryName(arg);
        TXFILEERRORCLEAR();
        uint16_t file = TXFILEOPEN(name.data(), 0);
        // Zero is the failure value, so there is no handle to close on this path.
        if (!file) {
            status = cli::FileFailure("date", arg, name);
            continue;
        }
        FileDateTime date{};
        // Order matters: the date is set first and then read back through the same handle, so the
        // line shows what was stored. With --set 14:05:31 it prints 14:05:32. If setting fails,
        // reading is not tried.
        bool ok = (setText.empty() || TXFILESETDATE(file, &set)) && TXFILEGETDATE(file, &date);
        // Reported before the close, while the recorded error code is still that of the failed
        // call.
        if (!ok) status = NamedFailure("date", arg);
        // Reached after success and failure alike, so a long list of files does not pile up open
        // handles.
        TXFILECLOSE(file);
        if (ok) std::printf("%s: %s\n", arg.c_str(), FormatDateIso(date).c_str());
    }
    return status;
}

extern const Command kCommand_date = {"date", "print or set the date of last write of files",
                                      RunDate, kDateHelp};

// txfile mkdir, rm, mv and date: directory, delete, rename and date calls of the library
// on DOS names of the mounted drives.
#include <cstdio>
#include <cstring>

#include "commands.h"
#include "date_args.h"
#include "txfile.h"

namespace {

// Handles --help and refuses unknown options; gives -1 to go on, else an exit status.
int CheckOptions(int argc, char **argv, const char *help) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(help, stdout);
            return EXIT_OK;
        }
        if (argv[i][0] == '-' && argv[i][1] != '\0' && std::strcmp(argv[i], "--") != 0) {
            std::fprintf(stderr, "txfile %s: unknown option '%s' (see txfile %s --help)\n",
                         argv[0], argv[i], argv[0]);
            return EXIT_USAGE;
        }
    }
    return -1;
}

// Runs one library call per name; reports each failure and goes on with the others.
template <class Call>
int ForEachName(int argc, char **argv, const char *help, Call call) {
    if (int status = CheckOptions(argc, argv, help); status >= 0) return status;
    int names = 0, status = EXIT_OK;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) continue;
        ++names;
        TXFILEERRORCLEAR();
        if (!call(argv[i])) {
            std::fprintf(stderr, "txfile %s: %s: %s\n", argv[0], argv[i], LastErrorText().c_str());
            status = EXIT_LIBRARY;
        }
    }
    if (names == 0) {
        std::fputs(help, stderr);
        return EXIT_USAGE;
    }
    return status;
}

const char kMkdirHelp[] =
    "usage: txfile mkdir DIRECTORY...\n"
    "\n"
    "Creates each directory; one that is already there is fine. Its parent must exist.\n"
    "\n"
    "Example: txfile mkdir INBOX INBOX\\OLD\n";

const char kRmHelp[] =
    "usage: txfile rm NAME...\n"
    "\n"
    "Deletes each file, or removes each empty directory. A name that is not there is\n"
    "fine; a read-only file, a directory that is not empty and the current directory are\n"
    "refused. Names are 8.3 DOS names.\n"
    "\n"
    "Example: txfile rm REPORT.BAK OLDDIR\n";

const char kMvHelp[] =
    "usage: txfile mv OLD NEW\n"
    "\n"
    "Renames OLD to NEW, which may lie in another directory of the same drive. NEW must\n"
    "not exist.\n"
    "\n"
    "Example: txfile mv REPORT.TXT ARCHIVE\\REPORT94.TXT\n";

}  // namespace

static int RunMkdir(int argc, char **argv) {
    return ForEachName(argc, argv, kMkdirHelp, [](const char *n) { return TXFILECREATEDIR(n); });
}

static int RunRm(int argc, char **argv) {
    return ForEachName(argc, argv, kRmHelp, [](const char *n) { return TXFILEDELETE(n); });
}

static int RunMv(int argc, char **argv) {
    if (int status = CheckOptions(argc, argv, kMvHelp); status >= 0) return status;
    if (argc != 3) {
        std::fputs(kMvHelp, stderr);
        return EXIT_USAGE;
    }
    TXFILEERRORCLEAR();
    if (!TXFILERENAME(argv[1], argv[2])) {
        std::fprintf(stderr, "txfile mv: %s -> %s: %s\n", argv[1], argv[2], LastErrorText().c_str());
        return EXIT_LIBRARY;
    }
    return EXIT_OK;
}

extern const Command kCommand_mkdir = {"mkdir", "create directories", RunMkdir, kMkdirHelp};
extern const Command kCommand_rm = {"rm", "delete files or remove empty directories", RunRm,
                                    kRmHelp};
extern const Command kCommand_mv = {"mv", "rename or move a file", RunMv, kMvHelp};

// txfile charsets: lists the character sets with their numbers and names, from the
// library's registry.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commands.h"
#include "txfile_ext.h"

// Prints one row per registry entry, taking entries by index until the lookup gives zero, so a set
// added to the registry is listed without a change here. Options are matched by hand in a single
// pass before any row is printed, and no positional argument is taken. The help text is used both
// by the --help branch and by the command record at the end.
static const char kCharsetsHelp[] =
    "usage: txfile charsets [--aliases]\n"
    "\n"
    "Lists the character sets: number, name, kind (single, double, identity, unicode),\n"
    "description.\n"
    "--from and --to of send, receive, table and xlat take the number or any name.\n"
    "  --aliases  also list the other names of each set\n"
    "\n"
    "Example: txfile charsets --aliases | grep -i 8859\n";

static int RunCharsets(int argc, char **argv) {
    bool withAliases = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kCharsetsHelp, stdout);
            return EXIT_OK;
        } else if (std::strcmp(argv[i], "--aliases") == 0) {
            withAliases = true;
        } else {
            // Positional words end up here too, since only the two spellings above are accepted.
            std::fprintf(stderr, "txfile charsets: unknown option '%s'\n", argv[i]);
            return EXIT_USAGE;
        }
    }
    txfile_charset set;
    for (size_t i = 0; txfile_charset_at(i, &set); ++i) {
        std::printf("%3u  %-24s %-8s %s", set.id, set.name, set.kind_name, set.description);
        // The alias list ends with a null pointer, so a null first element means the set has none
        // and the parentheses are left out.
        if (withAliases && *set.aliases) {
            std::printf("  (");
            for (const char *const *a = set.aliases; *a; ++a)
                std::printf("%s%s", a == set.aliases ? "" : ", ", *a);
            std::printf(")");
        }
        std::printf("\n");
    }
    return EXIT_OK;
}

extern const Command kCommand_charsets = {"charsets", "list the character sets and their names",
                                          RunCharsets, kCharsetsHelp};

// txfile charsets: lists the character sets with their numbers and names.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "charset_names.h"
#include "commands.h"

const CliCharSet *FindCliCharSet(const char *text) {
    if (!text || !*text) return nullptr;
    char *end = nullptr;
    unsigned long number = std::strtoul(text, &end, 10);
    bool numeric = *end == '\0' && text[0] >= '0' && text[0] <= '9';
    for (const CliCharSet *s = kCliCharSets; s->name; ++s) {
        if (numeric ? s->id == number : strcasecmp(text, s->name) == 0) return s;
        if (!numeric)
            for (const char *const *a = s->aliases; *a; ++a)
                if (strcasecmp(text, *a) == 0) return s;
    }
    return nullptr;
}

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
            std::fprintf(stderr, "txfile charsets: unknown option '%s'\n", argv[i]);
            return EXIT_USAGE;
        }
    }
    for (const CliCharSet *s = kCliCharSets; s->name; ++s) {
        std::printf("%3u  %-24s %-8s %s", s->id, s->name, s->kind, s->description);
        if (withAliases && *s->aliases) {
            std::printf("  (");
            for (const char *const *a = s->aliases; *a; ++a)
                std::printf("%s%s", a == s->aliases ? "" : ", ", *a);
            std::printf(")");
        }
        std::printf("\n");
    }
    return EXIT_OK;
}

extern const Command kCommand_charsets = {"charsets", "list the character sets and their names",
                                          RunCharsets, kCharsetsHelp};

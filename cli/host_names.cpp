#include "host_names.h"

#include <cstdio>
#include <cstring>

#include "cli_util.h"
#include "commands.h"
#include "files_common.h"
#include "txfile.h"

const char kNoLocalName[] =
    "no 8.3 name can be made of it: none of its characters is one a DOS name takes";

int MakeLocalNameFor(const char *command, const std::string &hostName, bool keepPath, bool freeOnly,
                     std::string *localName, bool sayWhy) {
    char part[TXFILE_NAME_MAX];
    const char *source = hostName.c_str();
    if (!keepPath) {
        // The part after the last separator is as long as the name at most; a longer
        // name is cut first (an 8.3 name needs far less of it).
        std::string cut = hostName.substr(
            hostName.size() >= TXFILE_NAME_MAX ? hostName.size() - (TXFILE_NAME_MAX - 1) : 0);
        TXFILEEXTRACTFILENAME(cut.c_str(), part);
        source = part;
    }
    char local[TXFILE_NAME_MAX] = "";
    TXFILEERRORCLEAR();
    if (!TXFILEMAKELOCALNAME(source, local)) {
        if (!sayWhy || TXFILEERRORVAL() != 5) return NamedFailure(command, hostName);
        std::fprintf(stderr, "txfile: %s: '%s': %s\n", command,
                     cli::FromLibraryName(hostName).c_str(), kNoLocalName);
        return EXIT_LIBRARY;
    }
    if (freeOnly) {
        char fresh[TXFILE_NAME_MAX] = "";
        TXFILEERRORCLEAR();
        // 1: a numbered name; 0 with the local name in the buffer: that name is free.
        if (!TXFILEMAKENEWNAME(source, fresh) && (TXFILEERRORVAL() == 2 || fresh[0] == '\0'))
            return NamedFailure(command, hostName);
        std::strcpy(local, fresh);
    }
    TXFILEERRORCLEAR();
    *localName = local;
    return EXIT_OK;
}

// Local names for files that arrive under a host's names.
#pragma once

#include <string>

// Why a host name has no local name: none of its characters is one a DOS name takes.
extern const char kNoLocalName[];

// The local 8.3 name for a host's file name (in the library's character set). Only the
// part after the host name's last "/", "\" or ":" is used unless keepPath is set, so a
// remote name cannot choose the directory. With freeOnly, a name that is taken gives way
// to the first free numbered one (REPORT00.TXT, ...). Gives EXIT_OK, or EXIT_LIBRARY
// after reporting the library's failure for `command` (with sayWhy, a name of which no
// local name can be made is reported in those words instead of the library's code).
int MakeLocalNameFor(const char *command, const std::string &hostName, bool keepPath, bool freeOnly,
                     std::string *localName, bool sayWhy = false);

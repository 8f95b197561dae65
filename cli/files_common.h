// Helpers of the directory, date and listing commands.
#pragma once

#include <string>

#include "txfile.h"

// A date on the command line: YYYY-MM-DD, optionally followed by HH:MM or HH:MM:SS
// (after a space or a "T"), or "now". False when the text is not a date of that form, names
// a day its month does not have, or lies outside 1900..2155.
bool ParseDateArg(const char *text, FileDateTime *out);
// YYYY-MM-DD HH:MM:SS
std::string FormatDateIso(const FileDateTime &d);
// "txfile: COMMAND: WHAT: <the library's message> (error N)" on stderr for the calling
// thread's error code; gives EXIT_LIBRARY.
int NamedFailure(const char *command, const std::string &what);

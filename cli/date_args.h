// Dates on the command line: YYYY-MM-DD, optionally followed by HH:MM or HH:MM:SS
// (after a space or a "T"), or "now".
#pragma once

#include <string>

#include "txfile.h"

// False when the text is not a date of that form (or lies outside 1900..2155).
bool ParseDateArg(const char *text, FileDateTime *out);
// YYYY-MM-DD HH:MM:SS
std::string FormatDateIso(const FileDateTime &d);
// The message of the task's last error ("Access denied"), for the command's messages.
std::string LastErrorText();

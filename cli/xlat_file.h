// xlat through a translating file, so that one translation state serves the whole input:
// double-byte characters, shift states and dead keys come through as send and receive
// give them, whatever the length of a line. The writer is a file on standard output's
// descriptor; the reader reads a copy of the whole input on a private temporary drive.
#pragma once

#include <string>

#include "xlat_options.h"

// Whether the library's reader (rather than its writer) translates from o.source to
// o.target: encoding a PC double-byte code for a host, or giving a 7-bit national target
// its dead keys. The writer does every other translation, detection among them.
bool XlatByReader(const XlatOptions &o);

// Translates standard input to standard output with the translation of `o` (XF_DETECT
// among its flags shows only to a file's writer); an exit status, after reporting any
// failure. `held` is input already read, translated first; `ended` tells that standard
// input has ended within it.
int XlatThroughFile(const XlatOptions &o, const std::string &held = {}, bool ended = false);

// xlat through a translating file: the XF_DETECT rule shows only to a file's writer
// (buffer translation does not detect), and the writer keeps its shift state over the
// whole input, so --detect and --xlat-flags with 2 go through a temporary file.
#pragma once

#include <string>

#include "xlat_options.h"

// Translates standard input to standard output through a translating file with the
// flags of `o` (XF_DETECT among them); an exit status. `held` is input already read,
// written first; `ended` tells that standard input has ended within it.
int XlatThroughFile(const XlatOptions &o, const std::string &held = {}, bool ended = false);

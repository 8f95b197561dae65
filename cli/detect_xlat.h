// xlat --detect: the host's double-byte code shows only to a translating file's writer
// (buffer translation does not detect), so the stream goes through a temporary file.
#pragma once

#include "xlat_options.h"

// Translates standard input to standard output through a translating file with the
// flags of `o` (XF_DETECT among them) and its extension options (the Unicode sets and
// --strict take this way too: buffer translation keeps no state between calls); an
// exit status.
int XlatThroughFile(const XlatOptions &o);

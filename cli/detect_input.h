// --detect of receive and xlat: the library's text detector over the start of the input.
// The input is held back until the detector decides, the input ends, or kDetectLimit
// bytes are held; so the answer is the same however a pipe delivers the bytes, and both
// commands look at the same amount.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "xlat_options.h"

namespace cli {

// The most input held back to decide; past it the detector decides on what it has.
constexpr size_t kDetectLimit = 1 << 20;

struct DetectedInput {
    std::string held;           // bytes read, still to be handed on
    uint16_t set = 0;           // the set found, 0 when none
    const char *evidence = "";  // what the decision rests on
    bool limited = false;       // decided at kDetectLimit rather than at a find or the end
    bool ended = false;         // the input ended within `held`
};

// Reads the descriptor `fd` as above. EXIT_OK, or EXIT_LIBRARY after reporting a read
// error of `command`.
int DetectInput(const char *command, int fd, DetectedInput *out);

// Puts what was found into the translation: the set found becomes the source. When
// nothing was found, says so on standard error and keeps --from (else the target: the
// bytes are kept as they are); under `strict` that is an error instead. Gives -1 to go
// on, else the exit status.
int UseDetection(const char *command, const DetectedInput &found, bool strict, XlatOptions *o);

}  // namespace cli

// The compiled-in string table (resources/messages.cpp).
#pragma once

#include <cstddef>

namespace txf {

extern const char *const kMessages[];
extern const size_t kMessageCount;

}  // namespace txf

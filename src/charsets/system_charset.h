// The system's Windows character set, found once and kept (TXFILEGETACP).
#pragma once

#include <cstdint>

namespace txf {

// 1 until TXFILEGETACP has found an answer.
inline constexpr uint16_t kSystemCharSetUnknown = 1;

// The answer of TXFILEGETACP (the caller holds the library lock).
uint16_t SystemCharSet();
// For tests: forget the answer, as when the library is loaded.
void ResetSystemCharSet();

}  // namespace txf

// The built-in code pages of the host layer (generated into code_page_tables.cpp).
#pragma once

#include <cstdint>

namespace txf {

// Unicode of bytes 80h..FFh (0: unassigned).
extern const uint16_t kHigh1252[128];
extern const uint16_t kHigh437[128];
extern const uint16_t kHigh850[128];
extern const uint8_t kUpper1252[256];
extern const uint8_t kAnsi1252ToOem437[256];
extern const uint8_t kOem437ToAnsi1252[256];
extern const uint8_t kAnsi1252ToOem850[256];
extern const uint8_t kOem850ToAnsi1252[256];

}  // namespace txf

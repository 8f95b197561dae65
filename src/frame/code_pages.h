// Internal helpers of the host layer around the OEM set: how OEM bytes of a DOS name
// become Unicode (and so UTF-8 host names) and back.
#pragma once

#include <cstdint>
#include <string>

namespace txf {

uint32_t OemToUnicode(uint8_t c);
// The OEM byte of a Unicode character; false when the OEM set has none.
bool UnicodeToOem(uint32_t u, uint8_t *out);
// Simple case folding to upper case (Latin, Greek, Cyrillic), for name comparison.
uint32_t UnicodeUpper(uint32_t u);

// OEM bytes to UTF-8.
std::string OemToUtf8(const std::string &oem);
// UTF-8 to OEM bytes; false when the name is not valid UTF-8 or has a character that
// the OEM set lacks.
bool Utf8ToOem(const std::string &utf8, std::string *oem);
// Upper-cases OEM bytes through Unicode; a Latin capital the OEM set lacks becomes
// its plain letter (è of 437 becomes E).
std::string OemUpper(const std::string &oem);

}  // namespace txf

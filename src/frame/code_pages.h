// Internal helpers of the host layer around the OEM set: how OEM bytes of a DOS name
// become Unicode (and so UTF-8 host names) and back.
#pragma once

#include <cstddef>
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
// The same into a buffer of `room` bytes: the number of bytes written, or kNoOemName
// when the name is not valid UTF-8, has a character the OEM set lacks or needs more room.
constexpr size_t kNoOemName = static_cast<size_t>(-1);
size_t Utf8ToOem(const char *utf8, size_t length, char *oem, size_t room);
// Upper-cases OEM bytes through Unicode; a Latin capital the OEM set lacks becomes
// its plain letter (è of 437 becomes E).
std::string OemUpper(const std::string &oem);
// The same as a table of the 256 OEM bytes, valid until the code pages change.
const uint8_t *OemUpperTable();

}  // namespace txf

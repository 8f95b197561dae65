// Helpers of the translation tests: files on the temporary drive, iconv as the reference.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace xlattest {

// `bytes` through iconv; nullopt when iconv refuses (a character the target lacks).
std::optional<std::string> Iconv(const std::string &from, const std::string &to,
                                 const std::string &bytes);

// Writes `bytes` to DOS file `name` through TXFILEWRITE with translation `source` to
// `target`; gives the host file's bytes afterwards via the fixture's reader.
// Reads DOS file `name` through TXFILEREAD with translation, `chunk` bytes per call.
std::string ReadTranslated(const char *name, uint16_t source, uint16_t target, uint16_t flags,
                           uint16_t variant, uint16_t chunk = 1000);
void WriteTranslated(const char *name, const std::string &bytes, uint16_t source, uint16_t target,
                     uint16_t flags, uint16_t variant);

}  // namespace xlattest

// Reference tables from the machine's codecs, charmaps and iconv (reference_tables.py).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace txftest {

using ReferenceTable = std::array<uint16_t, 256>;

// One table per source spec ("codec:cp437", "charmap:DEC-MCS", "convert:cp1252:cp437",
// ...), from one run of the script; empty when the script fails.
std::map<std::string, ReferenceTable> LoadReferences(const std::set<std::string> &specs);

}  // namespace txftest

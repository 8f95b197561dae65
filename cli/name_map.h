// The name map of a many-file transfer: one row per file with its host name, its local
// name (both relative to the folders of the command, "/"-separated), the bytes written
// and the result. Written as TSV (a header row, tabs, newlines and backslashes escaped)
// or, for a file ending in .json, as a JSON array of objects; read back by send.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

struct MapRow {
    std::string host;
    std::string local;
    uint64_t bytes = 0;
    std::string result;  // "ok", or the error
};

bool MapIsJson(const std::string &file);
// The whole map as the file holds it.
std::string FormatMap(const std::vector<MapRow> &rows, bool json);
// Rows of a map's text; false with *error set when it is not a map of either form.
bool ParseMap(const std::string &text, bool json, std::vector<MapRow> *rows, std::string *error);

}  // namespace cli

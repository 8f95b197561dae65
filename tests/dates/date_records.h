// FileDateTime records for the date and matching tests.
#pragma once

#include <cstdio>
#include <string>

#include "txfile.h"

namespace txftest {

inline FileDateTime Date(int day, int month, int year, int second, int minute, int hour) {
    return FileDateTime{static_cast<uint8_t>(day),    static_cast<uint8_t>(month),
                        static_cast<uint8_t>(year),   static_cast<uint8_t>(second),
                        static_cast<uint8_t>(minute), static_cast<uint8_t>(hour)};
}

// "day.month.year hour:minute:second" with the record's numbers as they are.
inline std::string Show(const FileDateTime &d) {
    char s[64];
    std::snprintf(s, sizeof s, "%d.%d.%d %d:%d:%d", d.day, d.month, d.year, d.hour, d.minute,
                  d.second);
    return s;
}

}  // namespace txftest

/*
 * Converts dates between command-line text and the library's FileDateTime, and words a library
 * failure around the name it concerns. ParseDateArg scans piece by piece and stores its result
 * only after the last check, so a refused text leaves the caller's value untouched.
 */
#include "files_common.h"

#include <cstdio>
#include <cstring>

#include "cli_util.h"
#include "commands.h"

bool ParseDateArg(const char *text, FileDateTime *out) {
    if (!text) return false;
    if (std::strcmp(text, "now") == 0) {
        TXFILECURRENTDATE(out);
        return true;
    }
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, used = 0;
    // %n stores the characters consumed and is not counted in the result: "2024-02-29T10:30" gives
    // 3 with `used` 10, so `rest` starts at the "T".
    if (std::sscanf(text, "%4d-%2d-%2d%n", &year, &month, &day, &used) != 3) return false;
    const char *rest = text + used;
    if (*rest == ' ' || *rest == 'T') {
        int more = 0;
        if (std::sscanf(rest + 1, "%2d:%2d%n", &hour, &minute, &more) != 2) return false;
        rest += 1 + more;
        if (*rest == ':') {
            if (std::sscanf(rest + 1, "%2d%n", &second, &more) != 1) return false;
            rest += 1 + more;
        }
    }
    if (*rest != '\0') return false;
    // The year is stored in one byte as an offset from 1900, hence 1900 (0) to 2155 (255).
    if (year < 1900 || year > 2155 || month < 1 || month > 12 || day < 1 || hour > 23 ||
        minute > 59 || second > 59 || hour < 0 || minute < 0 || second < 0)
        return false;
    // A day the month does not have would be carried into the next month by the host.
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2000 is a leap year, 1900 and 2100 are not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > kDays[month - 1] || (month == 2 && day == 29 && !leap)) return false;
    *out = FileDateTime{static_cast<uint8_t>(day),         static_cast<uint8_t>(month),
                        static_cast<uint8_t>(year - 1900), static_cast<uint8_t>(second),
                        static_cast<uint8_t>(minute),      static_cast<uint8_t>(hour)};
    return true;
}

std::string FormatDateIso(const FileDateTime &d) {
    char s[40];
    std::snprintf(s, sizeof s, "%04d-%02d-%02d %02d:%02d:%02d", 1900 + d.year, d.month, d.day,
                  d.hour, d.minute, d.second);
    return s;
}

// Reads the thread's error code, so nothing may clear it between the failing call and this one.
int NamedFailure(const char *command, const std::string &what) {
    std::fprintf(stderr, "txfile: %s: %s: %s\n", command, what.c_str(),
                 cli::FailureText(TXFILEERRORVAL()).c_str());
    return EXIT_LIBRARY;
}

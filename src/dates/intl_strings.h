// Time and date text built from the WIN.INI "intl" settings, read afresh on each call.
#pragma once

#include <cstdint>

namespace txf {

constexpr int IntlBufferSize = 32;

// The internal buffer the pieces are appended to, with its running position. Appends
// stop at the buffer's last byte, which stays for the terminating NUL.
struct IntlText {
    char text[IntlBufferSize];
    int pos;
};

void AppendChar(IntlText &t, char c);
void AppendString(IntlText &t, const char *s);
void AppendHour(IntlText &t, unsigned hour);        // "0" first only with iTLZero set
void AppendTwoDigits(IntlText &t, unsigned value);  // always two digits
void AppendAmPm(IntlText &t, unsigned hour);        // " " and s1159 / s2359 when set
void AppendTrailer(IntlText &t);                    // " " and s2359 when set
void AppendDay(IntlText &t, unsigned day, const char *picture);
void AppendMonth(IntlText &t, unsigned month, const char *picture);
void AppendYear(IntlText &t, unsigned year, const char *picture);  // year - 1900
int CountLetter(const char *picture, char letter);
void FormatTime24(IntlText &t, unsigned hour, unsigned minute);
void FormatTime12(IntlText &t, unsigned hour, unsigned minute);

}  // namespace txf

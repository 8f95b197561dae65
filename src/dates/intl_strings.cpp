// Time and date text by the user's international settings in WIN.INI.
#include "dates/intl_strings.h"

#include <cstdio>
#include <cstring>

#include "frame/windows.h"
#include "txfile.h"

namespace txf {

namespace {

// Builds short time and date text from the "intl" settings and hands it to the caller's buffer.
// Both exports start with an empty IntlText, read the settings that choose the layout, and let the
// Append functions add one piece after another, so the order of the calls is the order of the
// text. Characters that no longer fit are dropped without an error. CopyOut ends the text and cuts
// it to the caller's length, and the exports return 0 in every case.
const char kIntl[] = "intl";

// Digits of a value as "%d" writes them, at most the first two of them.
void AppendAtMostTwoDigits(IntlText &t, unsigned value) {
    char digits[16];  // room for every unsigned value
    std::snprintf(digits, sizeof digits, "%u", value);
    // Cuts 123 to "12"; for a one-digit value the NUL that snprintf wrote at index 1 already ends
    // the text.
    digits[2] = '\0';
    AppendString(t, digits);
}

// Ends the text and copies at most `length` characters of it and a NUL out.
void CopyOut(IntlText &t, char *buffer, int16_t length) {
    if (!buffer) return;
    // AppendChar keeps pos at 31 or less, so this index stays inside the array.
    t.text[t.pos] = '\0';
    int n = 0;
    // `length` does not count the NUL, so the buffer needs room for length + 1 bytes. With zero or
    // a negative length only the NUL is written.
    if (length > 0) {
        int limit = length < IntlBufferSize - 1 ? length : IntlBufferSize - 1;
        while (n < limit && t.text[n] != '\0') {
            buffer[n] = t.text[n];
            ++n;
        }
    }
    buffer[n] = '\0';
}

}  // namespace

void AppendChar(IntlText &t, char c) {
    if (t.pos < IntlBufferSize - 1) t.text[t.pos++] = c;
}

void AppendString(IntlText &t, const char *s) {
    while (*s) AppendChar(t, *s++);
}

// The separator: the first character of the setting. An empty setting puts a NUL
// there, so the text ends after the first field.
static void AppendSeparator(IntlText &t, const char *setting) { AppendChar(t, setting[0]); }

void AppendHour(IntlText &t, unsigned hour) {
    // The setting is read only for hours below 10, as two-digit hours need no zero.
    if (hour < 10 && GetProfileInt(kIntl, "iTLZero", 0) != 0) AppendChar(t, '0');
    AppendAtMostTwoDigits(t, hour);
}

void AppendTwoDigits(IntlText &t, unsigned value) {
    if (value < 10) AppendChar(t, '0');
    AppendAtMostTwoDigits(t, value);
}

// Takes the hour of the 24-hour clock: 0 to 11 choose s1159, 12 and up s2359. A setting that is
// present but empty adds nothing, not even the space.
void AppendAmPm(IntlText &t, unsigned hour) {
    char s[12];
    if (hour < 12)
        GetProfileString(kIntl, "s1159", "AM", s, sizeof s);
    else
        GetProfileString(kIntl, "s2359", "PM", s, sizeof s);
    if (s[0] != '\0') {
        AppendChar(t, ' ');
        AppendString(t, s);
    }
}

void AppendTrailer(IntlText &t) {
    char s[12];
    // The 24-hour form uses s2359 for every hour, morning included, and its default is empty where
    // AppendAmPm has "PM".
    GetProfileString(kIntl, "s2359", "", s, sizeof s);
    if (s[0] != '\0') {
        AppendChar(t, ' ');
        AppendString(t, s);
    }
}

// Counts the letter wherever it stands in the picture and minds its case, so 'M' does not count
// 'm'.
int CountLetter(const char *picture, char letter) {
    int n = 0;
    for (const char *p = picture; *p; ++p)
        if (*p == letter) ++n;
    return n;
}

void AppendDay(IntlText &t, unsigned day, const char *picture) {
    // Only a picture with exactly two 'd' pads: day 9 gives "09" with "dd/MM/yy" but "9" with
    // "M/d/yy".
    if (day < 10 && CountLetter(picture, 'd') == 2) AppendChar(t, '0');
    AppendAtMostTwoDigits(t, day);
}

void AppendMonth(IntlText &t, unsigned month, const char *picture) {
    if (month < 10 && CountLetter(picture, 'M') == 2) AppendChar(t, '0');
    AppendAtMostTwoDigits(t, month);
}

void AppendYear(IntlText &t, unsigned year, const char *picture) {
    // The year counts from 1900: 124 gives 2024 with four 'y' and 24 otherwise, while 95 gives
    // 1995 or 95.
    unsigned shown = CountLetter(picture, 'y') == 4 ? year + 1900 : year >= 100 ? year - 100 : year;
    char digits[8];
    std::snprintf(digits, sizeof digits, "%u", shown);
    AppendString(t, digits);
}

void FormatTime24(IntlText &t, unsigned hour, unsigned minute) {
    char sep[4];
    GetProfileString(kIntl, "sTime", ":", sep, sizeof sep);
    AppendHour(t, hour);
    AppendSeparator(t, sep);
    AppendTwoDigits(t, minute);
    AppendTrailer(t);
}

void FormatTime12(IntlText &t, unsigned hour, unsigned minute) {
    char sep[4];
    GetProfileString(kIntl, "sTime", ":", sep, sizeof sep);
    // Only the number shown is reduced: 15 becomes 3 and 12 stays 12. AppendAmPm below needs the
    // full hour, or 15 would count as morning.
    AppendHour(t, hour > 12 ? hour - 12 : hour);
    AppendSeparator(t, sep);
    AppendTwoDigits(t, minute);
    AppendAmPm(t, hour);
}

}  // namespace txf

using namespace txf;

extern "C" TXFILE_API uint16_t TXFILEBUILDINTLTIMESTRSHORTFORMAT(uint16_t hour, uint16_t minute,
                                                                 char *buffer, int16_t length) {
    ExportLock lock;
    IntlText t{};
    // Only the low byte of each argument counts, here and in the date export.
    unsigned h = hour & 0xFF, m = minute & 0xFF;
    if (GetProfileInt(kIntl, "iTime", 0) == 1)
        FormatTime24(t, h, m);
    else
        FormatTime12(t, h, m);
    CopyOut(t, buffer, length);
    return 0;
}

extern "C" TXFILE_API uint16_t TXFILEBUILDINTLDATESTRSHORTFORMAT(uint16_t year, uint16_t month,
                                                                 uint16_t day, char *buffer,
                                                                 int16_t length) {
    ExportLock lock;
    IntlText t{};
    char sep[6], picture[16];
    GetProfileString(kIntl, "sDate", "/", sep, sizeof sep);
    GetProfileString(kIntl, "sShortDate", "", picture, sizeof picture);
    // Without a picture the order is month, day, year with no padding: year 124, month 3, day 9
    // and the separator "/" give "3/9/24".
    if (picture[0] == '\0') std::strcpy(picture, "M/d/yy");
    const unsigned y = year & 0xFF, m = month & 0xFF, d = day & 0xFF;
    // The picture's first letter fixes the order of the fields; any other gives "".
    const char *order = picture[0] == 'd'   ? "dMy"
                        : picture[0] == 'M' ? "Mdy"
                        : picture[0] == 'y' ? "yMd"
                                            : "";
    for (const char *field = order; *field; ++field) {
        if (field != order) AppendSeparator(t, sep);
        if (*field == 'd')
            AppendDay(t, d, picture);
        else if (*field == 'M')
            AppendMonth(t, m, picture);
        else
            AppendYear(t, y, picture);
    }
    CopyOut(t, buffer, length);
    return 0;
}

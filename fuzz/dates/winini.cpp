// WIN.INI from outside: the input is the file. The profile readers, the international
// time and date strings built from its "intl" strings into buffers of every length,
// and the system character set read from its "windows" and "intl" keys.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "charsets/system_charset.h"
#include "frame/windows.h"
#include "fuzz_drive.h"
#include "txfile.h"
#include "txfile_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    txffuzz::MountDrive();
    static const std::string ini = txffuzz::DriveRoot() + "/WIN.INI";
    // The last two bytes choose the numbers formatted.
    uint8_t a = size ? data[size - 1] : 0;
    uint8_t b = size > 1 ? data[size - 2] : 0;
    std::FILE *f = std::fopen(ini.c_str(), "wb");
    FUZZ_CHECK(f != nullptr);
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    txfile_host_set_winini(ini.c_str());

    static const char *const keys[] = {"sTime", "s1159",   "s2359",    "sDate",       "sShortDate",
                                       "iTime", "iTLZero", "iCountry", "BaseCodePage"};
    for (const char *key : keys) {
        for (uint16_t room : {uint16_t{1}, uint16_t{2}, uint16_t{8}, uint16_t{80}}) {
            std::vector<char> buf(room, 'x');
            uint16_t n = txf::GetProfileString("intl", key, "d", buf.data(), room);
            FUZZ_CHECK(n < room && buf[n] == '\0');
        }
        (void)txf::GetProfileInt("intl", key, -7);
        (void)txf::GetProfileInt("windows", key, 3);
    }

    for (int16_t length :
         {int16_t{0}, int16_t{1}, int16_t{5}, int16_t{8}, int16_t{11}, int16_t{31}, int16_t{40}}) {
        std::vector<char> buf(static_cast<size_t>(length) + 1, 'x');
        TXFILEBUILDINTLTIMESTRSHORTFORMAT(a % 24, b % 60, buf.data(), length);
        FUZZ_CHECK(strnlen(buf.data(), buf.size()) < buf.size());
        std::vector<char> date(static_cast<size_t>(length) + 1, 'x');
        TXFILEBUILDINTLDATESTRSHORTFORMAT(static_cast<uint16_t>(80 + a % 120), b % 12 + 1,
                                          a % 31 + 1, date.data(), length);
        FUZZ_CHECK(strnlen(date.data(), date.size()) < date.size());
    }
    // Numbers outside the ranges a caller should pass: only the low bytes count.
    char wide[16];
    TXFILEBUILDINTLTIMESTRSHORTFORMAT(0xFFFF, 0x1234, wide, sizeof wide - 1);
    TXFILEBUILDINTLDATESTRSHORTFORMAT(0xFFFF, 0xFF, 0xFF, wide, sizeof wide - 1);
    FUZZ_CHECK(strnlen(wide, sizeof wide) < sizeof wide);

    txf::ResetSystemCharSet();
    (void)TXFILEGETACP();
    return 0;
}

// TXFILEGETACP: the system font's character set, else the Windows character set that
// WIN.INI or the keyboard's OEM code page points to. The answer is kept for the life of
// the library.
#include "charsets/system_charset.h"

#include "charsets/charset_registry.h"
#include "frame/windows.h"
#include "txfile.h"

namespace txf {

namespace {

uint16_t systemCharSet = kSystemCharSetUnknown;

uint16_t FromProfile() {
    switch (GetProfileInt("windows", "BaseCodePage", 0)) {
        case 1255:
            return 177;
        case 1256:
            return 178;
    }
    switch (GetProfileInt("intl", "iCountry", 0)) {
        case 7:
            return 204;
        case 30:
            return 161;
        case 36:
        case 38:
        case 42:
        case 48:
            return 238;
        case 66:
            return 222;
        case 90:
            return 162;
    }
    return 0;
}

uint16_t FromKeyboardCodePage() {
    CharSetId row = CharSetForCodePage(GetKBCodePage());
    if (row == 0) row = 31;
    return WindowsCharSetNumber(CharSetInfo(row)->windowsSet);
}

}  // namespace

uint16_t SystemCharSet() {
    if (systemCharSet != kSystemCharSetUnknown) return systemCharSet;
    uint8_t fontCharSet = 0;
    systemCharSet = GetSystemFontCharSet(&fontCharSet) ? fontCharSet : 0;
    if (systemCharSet != 0) return systemCharSet;
    systemCharSet = FromProfile();
    if (systemCharSet != 0) return systemCharSet;
    systemCharSet = FromKeyboardCodePage();
    return systemCharSet;
}

void ResetSystemCharSet() { systemCharSet = kSystemCharSetUnknown; }

}  // namespace txf

extern "C" TXFILE_API uint16_t TXFILEGETACP(void) {
    txf::ExportLock lock;
    return txf::SystemCharSet();
}

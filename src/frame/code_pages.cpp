// Code pages: ANSI/OEM conversion, ANSI upper case and stepping, lead bytes, and the
// OEM<->Unicode mapping behind host names. Built-in tables cover 1252, 437 and 850;
// the character-set layer may install tables for other pages.
#include "frame/code_pages.h"

#include <cstring>

#include "charsets/ansi_oem.h"
#include "frame/code_page_tables.h"
#include "frame/host_config.h"
#include "frame/windows.h"

namespace txf {

namespace {

struct InstalledTables {
    bool built = false;  // tables for the current code pages asked of the character-set layer
    bool ansiToOem = false, oemToAnsi = false, upper = false, oemUnicode = false;
    uint8_t a2o[256], o2a[256], up[256];
    uint16_t oemUni[256];
    // For the installed oemUni: the first OEM byte of each code point below 100h (0 for
    // none), made when first asked for.
    bool reverseReady = false;
    uint8_t reverse[256];
    // For names, which a listing converts by the thousand, made when first asked for:
    // what OemUpper makes of each OEM byte, and the OEM byte of each ASCII character
    // (0 for none).
    bool nameTablesReady = false;
    uint8_t upperOem[256];
    uint8_t asciiOem[128];
};
InstalledTables g_tables;

// Installs the tables that the character-set layer builds from its Unicode tables for
// the configured code pages, once per change of the code pages.
void BuildTables() {
    if (g_tables.built) return;
    g_tables.built = true;
    CodePageTables t;
    if (!BuildCodePageTables(Host().ansiCodePage, Host().oemCodePage, &t)) return;
    SetAnsiOemTables(t.ansiToOem, t.oemToAnsi, t.ansiUpper);
    SetOemUnicodeTable(t.oemUnicode);
}

const uint8_t *AnsiToOemTable() {
    BuildTables();
    if (g_tables.ansiToOem) return g_tables.a2o;
    return GetKBCodePage() == 850 ? kAnsi1252ToOem850 : kAnsi1252ToOem437;
}

const uint8_t *OemToAnsiTable() {
    BuildTables();
    if (g_tables.oemToAnsi) return g_tables.o2a;
    return GetKBCodePage() == 850 ? kOem850ToAnsi1252 : kOem437ToAnsi1252;
}

const uint8_t *UpperTable() { return g_tables.upper ? g_tables.up : kUpper1252; }

}  // namespace

void ResetCodePageTables() { g_tables = InstalledTables{}; }

void SetAnsiOemTables(const uint8_t *ansiToOem, const uint8_t *oemToAnsi,
                      const uint8_t *ansiUpper) {
    ExportLock lock;
    g_tables.built = true;  // tables installed by a caller win until the pages change
    g_tables.ansiToOem = ansiToOem != nullptr;
    if (ansiToOem) std::memcpy(g_tables.a2o, ansiToOem, 256);
    g_tables.oemToAnsi = oemToAnsi != nullptr;
    if (oemToAnsi) std::memcpy(g_tables.o2a, oemToAnsi, 256);
    g_tables.upper = ansiUpper != nullptr;
    if (ansiUpper) std::memcpy(g_tables.up, ansiUpper, 256);
}

void SetOemUnicodeTable(const uint16_t *oemToUnicode) {
    ExportLock lock;
    g_tables.built = true;
    g_tables.oemUnicode = oemToUnicode != nullptr;
    g_tables.reverseReady = false;
    g_tables.nameTablesReady = false;
    if (oemToUnicode) std::memcpy(g_tables.oemUni, oemToUnicode, sizeof g_tables.oemUni);
}

uint16_t GetAnsiCodePage() {
    ExportLock lock;
    return Host().ansiCodePage;
}

uint16_t GetKBCodePage() {
    ExportLock lock;
    return Host().oemCodePage;
}

static void ConvertBytes(const uint8_t *table, const char *src, char *dst, size_t len) {
    for (size_t i = 0; i < len; ++i)
        dst[i] = static_cast<char>(table[static_cast<uint8_t>(src[i])]);
}

void AnsiToOemBuff(const char *src, char *dst, uint16_t len) {
    if (!src || !dst) return;
    ExportLock lock;
    ConvertBytes(AnsiToOemTable(), src, dst, len);
}

void OemToAnsiBuff(const char *src, char *dst, uint16_t len) {
    if (!src || !dst) return;
    ExportLock lock;
    ConvertBytes(OemToAnsiTable(), src, dst, len);
}

void AnsiToOem(const char *src, char *dst) {
    if (!src || !dst) return;
    ExportLock lock;
    size_t len = std::strlen(src);
    ConvertBytes(AnsiToOemTable(), src, dst, len);
    dst[len] = '\0';
}

void OemToAnsi(const char *src, char *dst) {
    if (!src || !dst) return;
    ExportLock lock;
    size_t len = std::strlen(src);
    ConvertBytes(OemToAnsiTable(), src, dst, len);
    dst[len] = '\0';
}

uint8_t AnsiUpperChar(uint8_t c) {
    ExportLock lock;
    BuildTables();
    if (GetAnsiCodePage() != 1252 && !g_tables.upper)
        return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : c;
    return UpperTable()[c];
}

char *AnsiUpper(char *s) {
    if (!s) return s;
    ExportLock lock;
    for (char *p = s; *p;) {
        if (IsDBCSLeadByte(static_cast<uint8_t>(*p)) && p[1]) {
            p += 2;
            continue;
        }
        *p = static_cast<char>(AnsiUpperChar(static_cast<uint8_t>(*p)));
        ++p;
    }
    return s;
}

bool IsDBCSLeadByte(uint8_t c) {
    switch (GetAnsiCodePage()) {
        case 932:
            return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        case 936:
        case 949:
        case 950:
            return c >= 0x81 && c <= 0xFE;
        default:
            return false;
    }
}

const char *AnsiNext(const char *p) {
    if (!p || !*p) return p;
    if (IsDBCSLeadByte(static_cast<uint8_t>(*p)) && p[1]) return p + 2;
    return p + 1;
}

const char *AnsiPrev(const char *start, const char *p) {
    if (!start || !p || p <= start) return start;
    const char *q = start;
    for (;;) {
        const char *n = AnsiNext(q);
        if (n >= p || n == q) return q;
        q = n;
    }
}

int lstrcmpi(const char *a, const char *b) {
    ExportLock lock;
    for (;; ++a, ++b) {
        uint8_t x = AnsiUpperChar(static_cast<uint8_t>(*a));
        uint8_t y = AnsiUpperChar(static_cast<uint8_t>(*b));
        if (x != y) return x < y ? -1 : 1;
        if (!x) return 0;
    }
}

uint32_t OemToUnicode(uint8_t c) {
    BuildTables();
    if (g_tables.oemUnicode) return g_tables.oemUni[c];
    if (c < 0x80) return c;
    return Host().oemCodePage == 850 ? kHigh850[c - 0x80] : kHigh437[c - 0x80];
}

bool UnicodeToOem(uint32_t u, uint8_t *out) {
    if (u == 0) return false;
    if (u < 0x80 && !g_tables.oemUnicode) {
        *out = static_cast<uint8_t>(u);
        return true;
    }
    BuildTables();
    if (g_tables.oemUnicode && u < 0x100) {
        // The answer of the search below, from a table (names are matched by the
        // thousand).
        if (!g_tables.reverseReady) {
            std::memset(g_tables.reverse, 0, sizeof g_tables.reverse);
            for (int c = 255; c >= 1; --c)
                if (g_tables.oemUni[c] < 0x100)
                    g_tables.reverse[g_tables.oemUni[c]] = static_cast<uint8_t>(c);
            g_tables.reverseReady = true;
        }
        if (g_tables.reverse[u] == 0) return false;
        *out = g_tables.reverse[u];
        return true;
    }
    for (int c = 1; c < 256; ++c)
        if (OemToUnicode(static_cast<uint8_t>(c)) == u) {
            *out = static_cast<uint8_t>(c);
            return true;
        }
    return false;
}

uint32_t UnicodeUpper(uint32_t u) {
    if (u >= 'a' && u <= 'z') return u - 32;
    if (u < 0x80) return u;
    if ((u >= 0xE0 && u <= 0xFE && u != 0xF7)) return u - 32;
    if (u == 0xFF) return 0x178;
    if (u >= 0x100 && u <= 0x17F) {
        // Latin Extended-A pairs: even upper, odd lower, except the 0x139..0x148 and
        // 0x179..0x17E runs where odd is upper.
        bool oddUpper = (u >= 0x139 && u <= 0x148) || (u >= 0x179 && u <= 0x17E);
        if (u == 0x131 || u == 0x138 || u == 0x149 || u == 0x17F) return u;
        if (oddUpper) return (u % 2 == 0) ? u - 1 : u;
        return (u % 2 == 1) ? u - 1 : u;
    }
    if (u >= 0x3B1 && u <= 0x3C9 && u != 0x3C2) return u - 32;
    if (u >= 0x430 && u <= 0x44F) return u - 32;
    if (u >= 0x450 && u <= 0x45F) return u - 80;
    return u;
}

std::string OemToUtf8(const std::string &oem) {
    std::string out;
    for (unsigned char c : oem) {
        uint32_t u = OemToUnicode(c);
        if (u == 0) u = 0xFFFD;
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

namespace {

void BuildNameTables() {
    BuildTables();
    for (int c = 0; c < 0x80; ++c) {
        g_tables.upperOem[c] = static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c);
        if (!UnicodeToOem(static_cast<uint32_t>(c), &g_tables.asciiOem[c]))
            g_tables.asciiOem[c] = 0;
    }
    for (int c = 0x80; c < 0x100; ++c) {
        uint8_t up = static_cast<uint8_t>(c);
        uint32_t u = UnicodeUpper(OemToUnicode(static_cast<uint8_t>(c)));
        if (!UnicodeToOem(u, &up) && u >= 0xC0 && u <= 0xDE) {
            // A capital the OEM set lacks becomes its plain letter, as in DOS's
            // upper-case table and in what AnsiToOem gives for the ANSI capital.
            up = static_cast<uint8_t>("AAAAAAACEEEEIIIIDNOOOOO*OUUUUYT"[u - 0xC0]);
        }
        g_tables.upperOem[c] = up;
    }
    g_tables.nameTablesReady = true;
}

}  // namespace

const uint8_t *OemUpperTable() {
    if (!g_tables.nameTablesReady) BuildNameTables();
    return g_tables.upperOem;
}

size_t Utf8ToOem(const char *utf8, size_t length, char *oem, size_t room) {
    if (!g_tables.nameTablesReady) BuildNameTables();
    const uint8_t *ascii = g_tables.asciiOem;
    size_t i = 0, out = 0;
    while (i < length) {
        unsigned char c = utf8[i];
        if (c < 0x80) {
            if (out == room || ascii[c] == 0) return kNoOemName;
            oem[out++] = static_cast<char>(ascii[c]);
            ++i;
            continue;
        }
        uint32_t u;
        size_t n;
        if ((c & 0xE0) == 0xC0) {
            u = c & 0x1F;
            n = 2;
        } else if ((c & 0xF0) == 0xE0) {
            u = c & 0x0F;
            n = 3;
        } else if ((c & 0xF8) == 0xF0) {
            u = c & 0x07;
            n = 4;
        } else {
            return kNoOemName;
        }
        if (i + n > length) return kNoOemName;
        for (size_t k = 1; k < n; ++k) {
            unsigned char d = utf8[i + k];
            if ((d & 0xC0) != 0x80) return kNoOemName;
            u = (u << 6) | (d & 0x3F);
        }
        uint8_t b;
        if (out == room || !UnicodeToOem(u, &b)) return kNoOemName;
        oem[out++] = static_cast<char>(b);
        i += n;
    }
    return out;
}

bool Utf8ToOem(const std::string &utf8, std::string *oem) {
    // Every character gives one OEM byte, so the OEM form is never longer.
    oem->resize(utf8.size());
    size_t n = Utf8ToOem(utf8.data(), utf8.size(), oem->data(), oem->size());
    if (n == kNoOemName) {
        oem->clear();
        return false;
    }
    oem->resize(n);
    return true;
}

std::string OemUpper(const std::string &oem) {
    std::string out = oem;
    const uint8_t *upper = OemUpperTable();
    for (char &c : out) c = static_cast<char>(upper[static_cast<uint8_t>(c)]);
    return out;
}

bool GetSystemFontCharSet(uint8_t *charSet) {
    ExportLock lock;
    if (Host().fontCharSet < 0) return false;
    if (charSet) *charSet = static_cast<uint8_t>(Host().fontCharSet);
    return true;
}

}  // namespace txf

// The name checks and splits against a model of their rules, on random names of plain
// bytes, dots, the three separators and double-byte characters, in a single-byte and a
// double-byte code page.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "frame/windows.h"
#include "names/names.h"
#include "txfile_host.h"

namespace {

// Compares the checking, splitting and shortening of file names with small models on random byte
// strings. Each round builds a name, checks its code, splits it after the last separator and, if
// the code is 18, shortens a copy. The code page is host-wide state that both the models and the
// tested functions depend on, so it is set before the rounds and reset after them.
bool Sep(char c) { return c == '/' || c == '\\' || c == ':'; }
// A lead byte at the very end has no partner and counts as a single byte, which keeps steps of two
// within the string.
bool Lead(const std::string &s, size_t i) {
    return txf::IsDBCSLeadByte(static_cast<uint8_t>(s[i])) && i + 1 < s.size();
}

uint16_t CheckModel(const std::string &s) {
    size_t component = 0;
    for (size_t i = 0; i < s.size();) {
        // The second byte of a pair may be 0x5C, the code of "\", so pairs are skipped whole
        // before looking for separators.
        if (Lead(s, i)) {
            i += 2;
            continue;
        }
        if (Sep(s[i])) component = i + 1;
        ++i;
    }
    size_t p = component, count = 0;
    while (p < s.size() && s[p] != '.') {
        size_t n = Lead(s, p) ? 2 : 1;
        // The limit of 8 counts bytes, not characters: four double-byte characters fill the name.
        // An overlong name gives 18 even when its extension is too long as well.
        count += n;
        p += n;
        if (count > 8) return 18;
    }
    if (p >= s.size()) return p == component ? 5 : 0;
    // The extension runs from the first dot to the end, later dots included, so "A.B.C" passes
    // with 3 bytes and "A.B.CD" gives 19. A leading dot passes the name check, as only a component
    // with no bytes at all gives 5.
    return s.size() - (p + 1) > 3 ? 19 : 0;
}

// Just after the last separator, stepping over high-bit bytes as AnsiNext does.
size_t AfterLastSeparator(const std::string &s, bool *found) {
    size_t after = 0;
    *found = false;
    for (size_t i = 0; i < s.size();) {
        if (static_cast<uint8_t>(s[i]) & 0x80) {
            i += Lead(s, i) ? 2 : 1;
            continue;
        }
        if (Sep(s[i])) {
            after = i + 1;
            *found = true;
        }
        ++i;
    }
    return after;
}

std::string FixModel(const std::string &s) {
    bool found;
    size_t after = AfterLastSeparator(s, &found);
    std::string local = s.substr(after), name = found ? s.substr(0, after) : "";
    size_t p = 0, count = 0, keep = 0;
    while (p < local.size() && local[p] != '.' && count < 9) {
        size_t n = Lead(local, p) ? 2 : 1;
        count += n;
        p += n;
        // keep trails count until the ninth byte: "ABCDEFGHI.TXT" is cut to "ABCDEFGH" and loses
        // its extension. Seven single bytes and a pair jump from 7 to 9, so keep stays 7 and the
        // pair is dropped whole.
        if (count <= 8) keep = count;  // a double-byte character across the cut goes whole
    }
    if (count >= 9) local.resize(keep);
    return name + local;
}

TEST(NameChecksModel, RandomNames) {
    // In code page 932 the bytes 0x95 and 0xE0 are lead bytes and 0xA5 is a single one; 1252 has
    // no lead bytes. The pair 0x95 0x5C is thus one character in 932 but ends in a separator in
    // 1252.
    const char pieces[] = {'A', 'b', '.', '.', '\\', '/', ':', '\x95', '\x5c', '\xa5', '\xe0'};
    std::mt19937 rng(31);
    for (uint16_t cp : {uint16_t{1252}, uint16_t{932}}) {
        ASSERT_EQ(0, txfile_host_set_code_pages(cp, cp == 932 ? 932 : 437));
        for (int round = 0; round < 5000; ++round) {
            std::string name;
            size_t n = rng() % 20;
            for (size_t i = 0; i < n; ++i) name += pieces[rng() % sizeof pieces];
            SCOPED_TRACE(::testing::Message() << "code page " << cp << " name " << name);
            ASSERT_EQ(CheckModel(name), txf::CheckFileName(name.c_str()));

            bool found;
            size_t after = AfterLastSeparator(name, &found);
            char dest[txf::NameBufferSize];
            ASSERT_EQ(1, txf::ExtractNamePart(name.c_str(), dest));
            ASSERT_EQ(name.substr(after), dest);
            ASSERT_EQ(found ? 1 : 0, txf::ExtractPathPart(name.c_str(), dest));
            if (found) {
                ASSERT_EQ(name.substr(0, after), dest);
            }

            if (CheckModel(name) == 18) {
                // Zero filled because copy writes no NUL. Names have at most 19 bytes, so they fit
                // with room to spare.
                char fixed[txf::NameBufferSize] = {};
                name.copy(fixed, name.size());
                ASSERT_EQ(0, txf::FixLongFileName(fixed));
                ASSERT_EQ(FixModel(name), fixed);
            }
        }
    }
    txfile_host_reset();
}

}  // namespace

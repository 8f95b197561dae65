// The host layer's Unicode-to-OEM lookup, which host names go through by the thousand in
// a directory listing, against the search over the OEM table that it answers from a
// table: every code point up to 2FFFh, for several OEM code pages and after a change.
#include <gtest/gtest.h>

#include "frame/code_pages.h"
#include "support/temp_drive.h"
#include "txfile_host.h"

namespace {

// The first OEM byte whose code point is u: what the lookup gives.
bool SearchOem(uint32_t u, uint8_t *out) {
    if (u == 0) return false;
    for (int c = 1; c < 256; ++c)
        if (txf::OemToUnicode(static_cast<uint8_t>(c)) == u) {
            *out = static_cast<uint8_t>(c);
            return true;
        }
    return false;
}

class UnicodeToOemTable : public txftest::TempDrive {};

TEST_F(UnicodeToOemTable, GivesTheFirstOemByteOfEachCodePoint) {
    for (uint16_t oem : {437, 850, 852, 866, 437}) {
        ASSERT_EQ(txfile_host_set_code_pages(1252, oem), 0) << oem;
        for (uint32_t u = 0; u < 0x3000; ++u) {
            uint8_t want = 0, got = 0;
            bool found = SearchOem(u, &want);
            ASSERT_EQ(txf::UnicodeToOem(u, &got), found)
                << "page " << oem << " U+" << std::hex << u;
            if (found) {
                ASSERT_EQ(got, want) << "page " << oem << " U+" << std::hex << u;
            }
        }
    }
}

}  // namespace

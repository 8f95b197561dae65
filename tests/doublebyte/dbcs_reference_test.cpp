// The Japanese host codes against the system's iconv: every JIS X 0208 character of
// Shift-JIS goes to ISO-2022-JP (sets 52, 53) and EUC-JP (set 57) exactly as iconv
// converts it, and comes back. The 1978 ordering of sets 54 and 73 differs from the
// 1983 codes only where listed below.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/iconv_converter.h"
#include "txfile.h"

namespace {

struct Jis0208 {
    uint16_t sjis;
    uint16_t jis;  // from iconv's ISO-2022-JP
    uint16_t euc;  // from iconv's EUC-JP
};

// Every Shift-JIS pair that iconv takes to one JIS X 0208 character.
const std::vector<Jis0208> &Characters() {
    static const std::vector<Jis0208> all = [] {
        std::vector<Jis0208> v;
        txftest::IconvConverter toIso("SHIFT_JIS", "ISO-2022-JP"), toEuc("SHIFT_JIS", "EUC-JP");
        if (!toIso.ok() || !toEuc.ok()) return v;
        for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
            if (lead >= 0xA0 && lead <= 0xDF) continue;
            for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
                if (trail == 0x7F) continue;
                std::string sj{static_cast<char>(lead), static_cast<char>(trail)};
                std::string iso = toIso(sj);
                std::string euc = toEuc(sj);
                if (iso.size() != 8 || iso.compare(0, 3, "\x1b$B") != 0 ||
                    iso.compare(5, 3, "\x1b(B") != 0)
                    continue;
                if (euc.size() != 2) continue;
                auto b = [](char c) { return static_cast<unsigned>(static_cast<uint8_t>(c)); };
                v.push_back({static_cast<uint16_t>(lead << 8 | trail),
                             static_cast<uint16_t>(b(iso[3]) << 8 | b(iso[4])),
                             static_cast<uint16_t>(b(euc[0]) << 8 | b(euc[1]))});
            }
        }
        return v;
    }();
    return all;
}

TEST(DbcsReference, EveryJisX0208CharacterIsThere) {
    // JIS X 0208 (1990) holds 6879 characters.
    EXPECT_EQ(Characters().size(), 6879u);
}

TEST(DbcsReference, SevenBitAndEucAgreeWithIconv) {
    for (const Jis0208 &c : Characters()) {
        for (uint16_t set : {52, 53}) {
            uint16_t host = 0, back = 0;
            ASSERT_EQ(TXFILEMICRO2HOSTDBCS(c.sjis, &host, set), 1);
            EXPECT_EQ(host, c.jis) << std::hex << "set " << set << " pc " << c.sjis;
            ASSERT_EQ(TXFILEHOST2MICRODBCS(c.jis, &back, set), 1);
            EXPECT_EQ(back, c.sjis) << std::hex << "set " << set << " host " << c.jis;
        }
        uint16_t host = 0, back = 0;
        ASSERT_EQ(TXFILEMICRO2HOSTDBCS(c.sjis, &host, 57), 1);
        EXPECT_EQ(host, c.euc) << std::hex << "pc " << c.sjis;
        ASSERT_EQ(TXFILEHOST2MICRODBCS(c.euc, &back, 57), 1);
        EXPECT_EQ(back, c.sjis) << std::hex << "host " << c.euc;
        // Set 55 is EUC's two bytes as well.
        ASSERT_EQ(TXFILEMICRO2HOSTDBCS(c.sjis, &host, 55), 1);
        EXPECT_EQ(host, c.euc);
    }
}

// The 1978 ordering on purpose: the 22 exchanged pairs, and row 74 going out as the
// characters that the 1978 ordering had in its place. Sets 54 and 73 also send 3465h,
// 352Bh, 3540h and 3622h as 7421h..7424h.
TEST(DbcsReference, NineteenSeventyEightOrderingDiffersOnlyWhereListed) {
    std::map<uint16_t, uint16_t> expected = {
        {0x7421, 0x3646}, {0x7422, 0x4B6A}, {0x7423, 0x4D5A},
        {0x7424, 0x6076}, {0x7425, 0x515B}, {0x7426, 0x5F66},
    };
    const uint16_t pairs[][2] = {
        {0x3033, 0x724D}, {0x3229, 0x7274}, {0x3342, 0x695A}, {0x3349, 0x5978}, {0x3376, 0x635E},
        {0x3443, 0x5E75}, {0x3452, 0x6B5D}, {0x375B, 0x7074}, {0x395C, 0x6268}, {0x3C49, 0x6922},
        {0x3F59, 0x7057}, {0x4128, 0x6C4D}, {0x445B, 0x5464}, {0x4557, 0x626A}, {0x456E, 0x5B6D},
        {0x4573, 0x5E39}, {0x4676, 0x6D6E}, {0x4768, 0x6A24}, {0x4930, 0x5B58}, {0x4B79, 0x5056},
        {0x4C79, 0x692E}, {0x4F36, 0x6446},
    };
    for (const auto &p : pairs) {
        expected[p[0]] = p[1];
        expected[p[1]] = p[0];
    }
    std::map<uint16_t, uint16_t> necOnly = {
        {0x3465, 0x7421}, {0x352B, 0x7422}, {0x3540, 0x7423}, {0x3622, 0x7424}};
    // Not taken back as sent: 3646h, 4B6Ah, 4D5Ah and 6076h come back as row 74, and
    // 7425h, 7426h go out as characters that JIS X 0208 has elsewhere.
    const std::set<uint16_t> oneWay = {0x3646, 0x4B6A, 0x4D5A, 0x6076, 0x7425, 0x7426};
    for (uint16_t set : {54, 73}) {
        int differences = 0;
        for (const Jis0208 &c : Characters()) {
            uint16_t host = 0, back = 0;
            ASSERT_EQ(TXFILEMICRO2HOSTDBCS(c.sjis, &host, set), 1);
            uint16_t want = c.jis;
            if (necOnly.count(c.jis))
                want = necOnly[c.jis];
            else if (expected.count(c.jis))
                want = expected[c.jis];
            EXPECT_EQ(host, want) << std::hex << "set " << set << " jis " << c.jis;
            differences += host != c.jis;
            ASSERT_EQ(TXFILEHOST2MICRODBCS(host, &back, set), 1);
            if (!oneWay.count(c.jis)) {
                EXPECT_EQ(back, c.sjis) << std::hex << "set " << set << " host " << host;
            }
        }
        EXPECT_EQ(differences, 22 * 2 + 6 + 4);
    }
}

}  // namespace

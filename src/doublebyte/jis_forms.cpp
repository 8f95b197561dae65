// The extended JIS form and the steps between it and the host codes: Shift-JIS
// arithmetic carried past row 7Eh, the IBM extension rows, the eight-bit forms, the
// user-defined and supplementary rows, the 1978 ordering and the box drawing of set 56.
#include "doublebyte/dbcs.h"

namespace txf {

namespace {

// Holds the single steps that dbcs_convert.cpp chains into a conversion, each a function of its
// argument and constant tables. In the extended JIS form, rows 21h..7Eh are the standard ones and
// rows from A1h up carry what Shift-JIS leads F0h and above reach. Most steps come in pairs, one
// for each direction, and hand back unchanged a code outside their range, so a chain can apply
// them without testing first.
constexpr uint8_t Hi(uint16_t c) { return static_cast<uint8_t>(c >> 8); }
constexpr uint8_t Lo(uint16_t c) { return static_cast<uint8_t>(c); }
constexpr uint16_t Pair(unsigned hi, unsigned lo) {
    return static_cast<uint16_t>(((hi & 0xFF) << 8) | (lo & 0xFF));
}
constexpr bool InGraphic(uint8_t b) { return b >= 0x21 && b <= 0x7E; }

// 1983 -> 1978 extras of sets 54 and 73, then those of every 1978 set.
constexpr uint16_t kNecFrom83[4] = {0x3465, 0x352B, 0x3540, 0x3622};
constexpr uint16_t kNecTo78[6] = {0x3465, 0x352B, 0x3540, 0x3622, 0x362A, 0x364F};
constexpr uint16_t kRow74[6] = {0x7421, 0x7422, 0x7423, 0x7424, 0x7425, 0x7426};
constexpr uint16_t kRow74As78[6] = {0x3646, 0x4B6A, 0x4D5A, 0x6076, 0x515B, 0x5F66};

// Ignores the top bit of the first byte but not that of the second.
bool LookedUp(uint16_t c) { return InGraphic(Lo(c)) && InGraphic(Hi(c) & 0x7F); }

// Exchanges the two codes of a pair, so the same call serves both directions.
bool SwapPair(uint16_t *c) {
    for (const auto &p : SwappedPairs) {
        if (*c == p[0]) return *c = p[1], true;
        if (*c == p[1]) return *c = p[0], true;
    }
    return false;
}

// Replaces *c by to[i] when it equals from[i]; true when it did.
template <int N, int M>
bool MapIn(uint16_t *c, const uint16_t (&from)[N], const uint16_t (&to)[M], int n) {
    for (int i = 0; i < n; ++i)
        if (*c == from[i]) return *c = to[i], true;
    return false;
}

}  // namespace

uint16_t SjisToJis(uint16_t c) {
    unsigned lead = Hi(c), trail = Lo(c);
    unsigned row = (lead >= 0xE0 ? lead - 0x40 : lead) - 0x81;  // 0-based pair of rows
    unsigned first = row * 2 + 0x21;
    unsigned second;
    // One lead covers two rows, and trails from 9Fh belong to the second: 889Fh gives 3021h.
    if (trail >= 0x9F) {
        ++first;
        second = trail - 0x7E;
    } else {
        // Trail 7Fh is not used, so trails from 80h subtract one more: 7Eh gives 5Fh and 80h gives
        // 60h.
        second = trail - (trail >= 0x80 ? 0x20 : 0x1F);
    }
    if (first > 0x7E) first += 0x22;  // lead F0h onward: rows A1h and up
    return Pair(first, second);
}

uint16_t IbmRowsUp(uint16_t c) {
    // Leads FAh..FCh arrive as rows B5h..B9h and move to C0h..C4h, where ExtToHost expects them:
    // FA54h is B535h, then C035h.
    if (Hi(c) >= 0xB5 && Hi(c) <= 0xB9 && InGraphic(Lo(c)))
        return static_cast<uint16_t>(c + 0x0B00);
    return c;
}

uint16_t IbmRowsDown(uint16_t c) {
    if (Hi(c) >= 0xC0 && Hi(c) <= 0xC4 && InGraphic(Lo(c)))
        return static_cast<uint16_t>(c - 0x0B00);
    return c;
}

uint16_t JisToEightBit(uint16_t c) {
    // Extended rows keep their top bit and have the second byte's cleared; standard rows get both,
    // so 3021h becomes B0A1h.
    if (Hi(c) & 0x80) return static_cast<uint16_t>(c & 0xFF7F);
    return static_cast<uint16_t>(c | 0x8080);
}

uint16_t EightBitToJis(uint16_t c) {
    // The second byte's top bit flips the first byte's: B0A1h returns to 3021h, while C035h stays
    // as it is.
    uint16_t moved = static_cast<uint16_t>((c & 0x0080) << 8);
    return static_cast<uint16_t>((c ^ moved) & 0xFF7F);
}

uint16_t ExtToHost(uint16_t c) {
    if (!InGraphic(Lo(c))) return c;
    if (Hi(c) >= 0xA1 && Hi(c) <= 0xAA) return static_cast<uint16_t>(c - 0x2C00);
    if (c >= 0xC035 && c <= 0xC42C) {
        // C035h is position 20 and so entry 0; C42Ch is position 387, the last entry. An entry of
        // 0 leaves the code unchanged.
        int position = (Hi(c) - 0xC0) * 94 + (Lo(c) - 0x21);
        uint16_t supplementary = IbmSupplementTable[position - 20];
        if (supplementary != 0) return supplementary;
    }
    return c;
}

uint16_t HostToExt(uint16_t c) {
    if (!InGraphic(Hi(c)) || !InGraphic(Lo(c))) return c;
    if (Hi(c) >= 0x75) return static_cast<uint16_t>(c + 0x2C00);
    for (int i = 0; i < IbmSupplementCount; ++i) {
        if (IbmSupplementTable[i] == c) {
            int position = i + 20;
            return Pair(0xC0 + position / 94, 0x21 + position % 94);
        }
    }
    // A code without an entry becomes 2222h, the substitute JisToSjis also uses.
    return 0x2222;
}

uint16_t Jis83To78(uint16_t c, bool nec) {
    if (!LookedUp(c)) return c;
    // Returns at once; otherwise 3465h, now 7421h, would be mapped on to 3646h by the next step.
    if (nec && MapIn(&c, kNecFrom83, kRow74, 4)) return c;
    if (MapIn(&c, kRow74, kRow74As78, 6)) return c;
    SwapPair(&c);
    return c;
}

uint16_t Jis78To83(uint16_t c, bool nec) {
    if (!LookedUp(c)) return c;
    if (nec && MapIn(&c, kRow74, kNecTo78, 6)) return c;
    if (SwapPair(&c)) return c;
    MapIn(&c, kRow74As78, kRow74, 4);
    return c;
}

uint16_t BoxToHost(uint16_t c) {
    // The first byte FEh has its top bit set, so JisToEightBit keeps it and clears the second
    // byte's top bit.
    if (Hi(c) == 0x28 && Lo(c) >= 0x21 && Lo(c) <= 0x40)
        c = Pair(0xFE, BoxHostBytes[Lo(c) - 0x21]);
    else
        c = Jis83To78(c, false);
    return JisToEightBit(c);
}

uint16_t BoxToMicro(uint16_t c) {
    c = EightBitToJis(c);
    if (Hi(c) == 0xFE) {
        // The return way knows eleven bytes, giving 2821h to 282Bh.
        for (int i = 0; i < BoxByteCount; ++i)
            if (BoxBytes[i] == Lo(c)) {
                c = static_cast<uint16_t>(0x2821 + i);
                break;
            }
    }
    return Jis78To83(c, false);
}

}  // namespace txf

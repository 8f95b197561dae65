// PC <-> host conversion of one double-byte character, by host code set.
#include "doublebyte/dbcs.h"
#include "frame/windows.h"
#include "txfile.h"

namespace txf {

namespace {

// Converts one double-byte character between PC and host code, choosing the rule by the number of
// the host set. The Japanese sets go through the extended JIS form: JapaneseToHost and
// JapaneseToMicro chain the steps of jis_forms.cpp and return false for a set they do not know,
// which sends the other sets to the switch in the calling function. Those sets pass the code
// through, change its second byte or look it up in the tables of set 60. The helpers compute
// without judging the input, so the two main functions decide afterwards whether the lead byte was
// valid. The exports add the lock and the null check.
constexpr uint8_t Hi(uint16_t c) { return static_cast<uint8_t>(c >> 8); }
constexpr uint8_t Lo(uint16_t c) { return static_cast<uint8_t>(c); }
constexpr bool In(uint8_t b, uint8_t lo, uint8_t hi) { return b >= lo && b <= hi; }
constexpr bool SjisLead(uint8_t b) { return In(b, 0x81, 0x9F) || In(b, 0xE0, 0xFC); }
constexpr bool InGraphic(uint8_t b) { return In(b, 0x21, 0x7E); }
constexpr uint16_t WithTrail(uint16_t c, uint8_t trail) {
    return static_cast<uint16_t>((c & 0xFF00) | trail);
}

// Second bytes that the PC code pages of sets 59 and 77 do not use.
constexpr bool UnusedTrail(uint8_t b) {
    return In(b, 0x20, 0x3F) || In(b, 0x7F, 0xA0) || b == 0xFF;
}

// Micro to host for the Japanese sets; false when the set is not one of them.
bool JapaneseToHost(uint16_t c, uint16_t set, uint16_t *r) {
    // Worked out before the set is known; this is plain arithmetic, so a set that does not use x
    // loses nothing by it.
    uint16_t x = IbmRowsUp(SjisToJis(c));
    switch (set) {
        case 51:
            *r = c;
            return true;
        case 52:
        // Extended rows are marked by a top bit on the first byte alone. F040h becomes A121h in
        // extended JIS, 7521h after ExtToHost and F521h here; JapaneseToMicro knows it again by
        // that single top bit.
        case 53:
            *r = In(Hi(x), 0xA1, 0xFE) ? static_cast<uint16_t>(ExtToHost(x) | 0x8000) : x;
            return true;
        case 54:
        case 73:
            *r = Jis83To78(x, true);
            return true;
        case 55:
            *r = JisToEightBit(x);
            return true;
        case 56:
            *r = BoxToHost(x);
            return true;
        case 57: {
            // Standard characters now have the top bit in both bytes, as in B0A1h. A second byte
            // still within 21h..7Eh therefore means an extended row, which gets the same mark as
            // in sets 52 and 53.
            uint16_t y = JisToEightBit(x);
            *r = InGraphic(Lo(y)) ? static_cast<uint16_t>(ExtToHost(y) | 0x8000) : y;
            return true;
        }
        default:
            return false;
    }
}

// Host to micro for the Japanese sets, before the final check; false for other sets.
bool JapaneseToMicro(uint16_t c, uint16_t set, uint16_t *v) {
    // True when exactly one of the two bytes has its top bit set, the mark of an extended
    // character in sets 52, 53, 57 and 69.
    bool oneHigh = ((c >> 15) ^ (c >> 7)) & 1;
    switch (set) {
        case 51:
            *v = c;
            return true;
        case 69:
            // Set 69 is known in this direction only. The top bit is forced onto the first byte,
            // so oneHigh has to be worked out again; it is now true whenever the second byte is
            // below 80h.
            c |= 0x8000;
            oneHigh = ((c >> 15) ^ (c >> 7)) & 1;
            [[fallthrough]];
        case 52:
        case 53:
            // Both top bits are cleared first because HostToExt looks only at seven-bit codes:
            // F521h goes in as 7521h and comes back as A121h.
            if (oneHigh) c = HostToExt(c & 0x7F7F);
            *v = JisToSjis(IbmRowsDown(c));
            return true;
        case 54:
        case 73:
            *v = JisToSjis(IbmRowsDown(Jis78To83(c, true)));
            return true;
        case 55:
            *v = JisToSjis(IbmRowsDown(EightBitToJis(c)));
            return true;
        case 56:
            *v = JisToSjis(IbmRowsDown(BoxToMicro(c)));
            return true;
        case 57:
            if (oneHigh) c = HostToExt(c & 0x7F7F);
            *v = JisToSjis(IbmRowsDown(EightBitToJis(c)));
            return true;
        default:
            return false;
    }
}

// `from` is the column to search: 0 turns a PC byte into the host byte, 1 the reverse. A byte that
// is not in the table is returned as it came.
uint8_t SwapTrail(uint8_t b, int from) {
    for (const auto &t : TrailSwap)
        if (t[from] == b) return t[1 - from];
    return b;
}

}  // namespace

int16_t MicroToHostDbcs(uint16_t c, uint16_t *result, uint16_t set) {
    uint16_t r = 0;
    bool ok = false;
    // Code 0 fails for every set, in both directions.
    if (c != 0) {
        uint8_t lead = Hi(c), trail = Lo(c);
        if (JapaneseToHost(c, set, &r)) {
            ok = SjisLead(lead);
        } else {
            switch (set) {
                case 59:
                    ok = In(lead, 0x81, 0xFE);
                    r = UnusedTrail(trail) ? NOT_MAPPED : c;
                    break;
                case 60:
                    if (In(lead, 0x81, 0xFE)) {
                        if (In(trail, 0x40, 0x7E) || In(trail, 0xA0, 0xFE)) {
                            // Closes the gap between the two trail ranges: 40h..7Eh take columns 0
                            // to 62 and A0h..FEh columns 64 to 158. So 8140h is entry 0, 81A0h
                            // entry 64 and 8240h entry 160.
                            uint16_t col = trail <= 0x7E ? trail - 0x40 : trail - 0x60;
                            ok = MicroToHostEntry(static_cast<uint16_t>((lead - 0x81) * 160 + col),
                                                  &r);
                        } else {
                            // A bad second byte still counts as converted, with the NOT_MAPPED
                            // code; a bad lead byte or a table that cannot be loaded is a failure.
                            ok = true;
                            r = NOT_MAPPED;
                        }
                    }
                    break;
                case 61:
                case 62:
                    ok = In(lead, 0xA1, 0xFE);
                    r = c;
                    break;
                case 77:
                    ok = In(lead, 0x81, 0xFE);
                    if (UnusedTrail(trail))
                        r = NOT_MAPPED;
                    else if (trail <= 0x7E)
                        r = WithTrail(c, SwapTrail(trail, 0));
                    else
                        r = c;
                    break;
                default:
                    break;
            }
        }
    }
    // Failure replaces only the low byte of *result by 20h; the high byte keeps what the caller
    // had there.
    if (!ok) {
        *result = WithTrail(*result, 0x20);
        return 0;
    }
    *result = r;
    return 1;
}

int16_t HostToMicroDbcs(uint16_t c, uint16_t *result, uint16_t set) {
    uint16_t v = c;
    bool ok = false;
    if (c != 0) {
        uint8_t lead = Hi(c), trail = Lo(c);
        if (JapaneseToMicro(c, set, &v)) {
            uint8_t first = Hi(v);
            if (In(first, 0xA1, 0xDF)) return 0;  // half-width katakana: nothing stored
            // Set 51 passes codes through unchanged, so a first byte below 80h is accepted for it
            // alone.
            ok = SjisLead(first) || (set == 51 && first < 0x80);
        } else {
            switch (set) {
                case 59:
                    ok = In(lead, 0x81, 0xFE);
                    if (ok && UnusedTrail(trail)) v = NOT_MAPPED;
                    break;
                case 60:
                    // The table starts at lead A1h, so the leads below it are answered here
                    // without loading it.
                    if (In(lead, 0x81, 0xA0)) {
                        ok = true;
                        v = NOT_MAPPED;
                    } else if (In(lead, 0xA1, 0xFE)) {
                        if (In(trail, 0x20, 0xFE))
                            ok = HostToMicroEntry(
                                static_cast<uint16_t>((lead - 0xA1) * 224 + trail - 0x20), &v);
                        else
                            ok = true, v = NOT_MAPPED;
                    }
                    break;
                case 61:
                case 62:
                    ok = c >= 0xA100 && c <= 0xFEFF;
                    break;
                case 77:
                    ok = In(lead, 0x81, 0xFE);
                    if (!ok) break;  // fails with the code as it came
                    if (In(trail, 0x30, 0x39) || trail == 0x9F)
                        v = WithTrail(c, SwapTrail(trail, 1));
                    else if (In(trail, 0x20, 0x2F) || In(trail, 0x7F, 0x9E) || trail == 0xFF)
                        v = NOT_MAPPED;
                    break;
                default:
                    break;
            }
        }
    }
    // Unlike the other direction this sets both bytes: 1234h with an unknown set gives 2034h.
    if (!ok) {
        *result = static_cast<uint16_t>(0x2000 | Lo(v));
        return 0;
    }
    *result = v;
    return 1;
}

}  // namespace txf

extern "C" {

TXFILE_API int16_t TXFILEMICRO2HOSTDBCS(uint16_t c, uint16_t *result, uint16_t set) {
    txf::ExportLock lock;
    // Tested here because the conversion writes through the pointer on failure too.
    if (!result) return 0;
    return txf::MicroToHostDbcs(c, result, set);
}

TXFILE_API int16_t TXFILEHOST2MICRODBCS(uint16_t c, uint16_t *result, uint16_t set) {
    txf::ExportLock lock;
    if (!result) return 0;
    return txf::HostToMicroDbcs(c, result, set);
}

}  // extern "C"

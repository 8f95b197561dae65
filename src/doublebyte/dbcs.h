// Conversion of one double-byte character between the PC's code and a host code.
// A character travels as a 16-bit value, first byte in the high half.
#pragma once

#include <cstdint>

namespace txf {

// The successful result for a character that sets 59, 60 and 77 cannot carry.
constexpr uint16_t NOT_MAPPED = 0x2020;

// PC -> host and host -> PC for the host code `set`; 1 when converted (result stored),
// 0 on failure with the failure result the exports document. Used by the exports and by
// the translating stream.
int16_t MicroToHostDbcs(uint16_t c, uint16_t *result, uint16_t set);
int16_t HostToMicroDbcs(uint16_t c, uint16_t *result, uint16_t set);

// ---- The extended JIS form and its steps (jis_forms.cpp) ----------------------------
uint16_t SjisToJis(uint16_t c);
// Inline and constexpr: the writer's block path builds its tables from it.
constexpr uint16_t JisToSjis(uint16_t c) {
    if ((c >> 8) >= 0xBB) c = 0x2222;
    unsigned first = c >> 8, second = c & 0xFFu;
    if (first >= 0xA1) first -= 0x22;
    unsigned lead = ((first + 1) >> 1) + (first <= 0x5E ? 0x70 : 0xB0);
    unsigned trail;
    if (first & 1)
        trail = second + (second >= 0x60 ? 0x20 : 0x1F);
    else
        trail = second + 0x7E;
    return static_cast<uint16_t>((lead & 0xFFu) << 8 | (trail & 0xFFu));
}
uint16_t IbmRowsUp(uint16_t c);
uint16_t IbmRowsDown(uint16_t c);
uint16_t JisToEightBit(uint16_t c);
uint16_t EightBitToJis(uint16_t c);
uint16_t ExtToHost(uint16_t c);
uint16_t HostToExt(uint16_t c);
// `nec` selects the variant of sets 54 and 73.
uint16_t Jis83To78(uint16_t c, bool nec);
uint16_t Jis78To83(uint16_t c, bool nec);
uint16_t BoxToHost(uint16_t c);
uint16_t BoxToMicro(uint16_t c);

// ---- Built-in tables (jis_tables.cpp) ------------------------------------------------
constexpr int IbmSupplementCount = 368;  // IBM positions 20..387
extern const uint16_t IbmSupplementTable[IbmSupplementCount];
constexpr int SwappedPairCount = 22;
extern const uint16_t SwappedPairs[SwappedPairCount][2];
constexpr int BoxByteCount = 11;
extern const uint8_t BoxBytes[BoxByteCount];
extern const uint8_t BoxHostBytes[32];  // host byte after FEh for JIS 2821h..2840h
constexpr int TrailSwapCount = 11;
extern const uint8_t TrailSwap[TrailSwapCount][2];  // {PC second byte, host second byte}

// ---- The tables of set 60 (set60_tables.cpp) -----------------------------------------
constexpr uint16_t MicroToHostResource = 83;
constexpr uint16_t HostToMicroResource = 84;
constexpr uint16_t MicroToHostBytes = 40320;  // 126 rows x 160 codes
constexpr uint16_t HostToMicroBytes = 42112;  // 94 rows x 224 codes

// Copies resource 83 or 84 into new global memory when its count word equals `expected`;
// 1 on success, else 0 with *handle 0.
int16_t LoadDbcsTable(uint16_t resource, uint16_t expected, uint32_t *handle,
                      const uint8_t **table);
// The entry at `index` of the table, loading it first; false when it cannot be loaded.
bool MicroToHostEntry(uint16_t index, uint16_t *code);
bool HostToMicroEntry(uint16_t index, uint16_t *code);
// Releases one table or both (each is loaded again on its next use). The character-set
// layer releases MicroToHostTable when a translation targets set 60 and HostToMicroTable
// when one comes from it; the library's exit releases both.
void ReleaseMicroToHostTable();
void ReleaseHostToMicroTable();
void ReleaseDbcsTables();

}  // namespace txf

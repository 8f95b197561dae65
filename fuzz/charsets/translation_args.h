// The arguments of a translation read from fuzz input: the source and target sets (one
// byte each: with the high bit set one of the `often` sets, else any set the registry
// knows), the flags word, and a national variant (0 to 17; the bytes F0h to FFh give
// numbers past the last variant).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "charsets/charset_registry.h"
#include "fuzz_drive.h"

namespace txffuzz {

struct TranslationArgs {
    uint16_t source, target, flags, variant;
    uint8_t variantByte;  // the byte the variant came from, for other choices
};

inline uint16_t PickSet(uint8_t b, std::span<const uint16_t> often) {
    if (b & 0x80) return often[b % often.size()];
    std::span<const txf::CharSetEntry> all = txf::AllCharSets();
    return all[b % all.size()].id;
}

inline TranslationArgs ReadTranslationArgs(Reader &in, std::span<const uint16_t> often) {
    TranslationArgs a;
    a.source = PickSet(in.byte(), often);
    a.target = PickSet(in.byte(), often);
    a.flags = in.word();
    a.variantByte = in.byte();
    a.variant = a.variantByte < 0xF0 ? a.variantByte % 18 : a.variantByte;
    return a;
}

}  // namespace txffuzz

// Fuzzing a decoder: the input is a compressed stream as a caller would write it.
// Whatever it holds, decoding must not fail or overrun, and what it expands to must come
// back unchanged through the method's encoder and decoder.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "compression/mem_chain.h"

namespace txffuzz {

inline std::vector<int16_t> Expansion(const txftest::MemChain &io, uint16_t method) {
    if (method == COMPRESS_RAW) return txftest::Values(io.rawOut);
    return io.out;
}

inline void CheckDecoderInMemory(uint16_t method, const uint8_t *data, size_t size) {
    using namespace txftest;
    txf::CompressState cs = FreshState(method);
    MemChain io;
    if (DecodeAll(cs, io, std::vector<uint8_t>(data, data + size)) < 0) std::abort();
    std::vector<int16_t> expanded = Expansion(io, method);

    txf::CompressState enc = FreshState(method);
    MemChain source;
    source.in = expanded;
    source.raw = io.rawOut;
    std::vector<uint8_t> coded = EncodeAll(enc, source);

    txf::CompressState dec = FreshState(method);
    MemChain sink;
    if (DecodeAll(dec, sink, coded) < 0) std::abort();
    if (Expansion(sink, method) != expanded) std::abort();
}

}  // namespace txffuzz

// Fuzzing a decoder: the input is a compressed stream as a caller would write it.
// Whatever it holds, decoding must not fail or overrun, and what it expands to must come
// back unchanged through the method's encoder and decoder.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "compression/mem_chain.h"
#include "file_fuzz.h"

namespace txffuzz {

inline std::vector<int16_t> Expansion(const txftest::MemChain &io, uint16_t method) {
    if (method == COMPRESS_RAW) return txftest::Values(io.rawOut);
    return io.out;
}

// Decodes in memory; gives the expansion.
inline std::vector<int16_t> CheckDecoderInMemory(uint16_t method, const uint8_t *data,
                                                 size_t size) {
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
    return expanded;
}

// The same stream written to a file in pieces of any size expands to the same bytes (an
// end of record reaches a plain file as 0xFF).
inline void CheckDecoder(uint16_t method, const uint8_t *data, size_t size) {
    std::vector<int16_t> expanded = CheckDecoderInMemory(method, data, size);
    uint32_t seed = size ? data[0] * 2654435761u + static_cast<uint32_t>(size) : 1;
    if (!WriteStream(method, 0, data, size, Pieces{seed, static_cast<uint16_t>(1 + seed % 300)}))
        std::abort();
    std::string file = Drive().Read("OUT.DAT");
    if (file.size() != expanded.size()) std::abort();
    for (size_t i = 0; i < file.size(); ++i)
        if (static_cast<uint8_t>(file[i]) != (expanded[i] & 0xFF)) std::abort();
}

}  // namespace txffuzz

// The vector form of the Unicode layer's loops between UTF-8 and a double-byte code (the
// PC double-byte codes, and the host codes reached through Shift-JIS): ASCII thirty-two
// bytes a step, three-byte UTF-8 characters eight a step, and pairs of a double-byte
// source eight a step into three-byte UTF-8, each character looked up in the same tables
// as the scalar loops of unicode_runs.cpp, which are their reference. Compiled for AVX2
// and taken only where the processor has it and TXFILE_NO_AVX2 is not set.
#pragma once

#include <cstddef>
#include <cstdint>

namespace txf {

// True when the loops below may run.
bool UnicodeDbcsVectorEnabled();

// UTF-8 into a double-byte target (pairOf: the plain pair of every BMP character; cpOf:
// its entry; threeOf: the same by RunThreeIndex) while 32 bytes of input and of room are
// left. ascii: bytes below
// 80h go through as they are. Stops at a character the scalar loop would stop at too
// (it is left to that loop); gives the input bytes taken, the output bytes in *produced,
// and adds the fallbacks taken to *fallbacks (strict: a fallback stops the loop instead).
size_t Utf8ToPairsVector(const uint16_t *pairOf, const uint32_t *cpOf, const uint32_t *threeOf,
                         bool ascii, bool strict, const uint8_t *in, size_t n, uint8_t *out,
                         size_t room, size_t *produced, uint32_t *fallbacks);

// A double-byte source into UTF-8 (utf8Of: the entry of every pair, then of every single
// byte), on the same terms.
size_t PairsToUtf8Vector(const uint32_t *utf8Of, bool ascii, const uint8_t *in, size_t n,
                         uint8_t *out, size_t room, size_t *produced);

}  // namespace txf

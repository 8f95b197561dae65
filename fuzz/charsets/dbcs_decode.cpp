// The double-byte stream on any bytes: the writer's host decoder (host code to the PC
// code) and the reader (PC code to a host code), through buffer translation and byte by
// byte through the decoder itself. The first two bytes choose the pair of sets and the
// flags; the rest is the stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "charsets/xlat_state.h"
#include "frame/windows.h"
#include "txfile.h"

namespace {

struct Pair {
    uint16_t source, target;
};

constexpr Pair kPairs[] = {
    {52, 51}, {53, 51}, {54, 51}, {55, 51}, {56, 51}, {57, 51}, {73, 51}, {60, 59},
    {77, 61}, {57, 62}, {51, 52}, {51, 53}, {51, 54}, {51, 55}, {51, 56}, {51, 57},
    {51, 73}, {51, 60}, {59, 60}, {59, 77}, {61, 60}, {62, 57},
};
constexpr uint16_t kFlags[] = {XF_KANA_HALF, XF_KANA_FULL, XF_DETECT, 0};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    const Pair p = kPairs[data[0] % (sizeof kPairs / sizeof kPairs[0])];
    const uint16_t flags = static_cast<uint16_t>(XF_ENABLE | kFlags[(data[1] >> 4) & 3]);
    const int16_t room = static_cast<int16_t>(1 + (data[1] & 0x0F) * 37);
    data += 2;
    size -= 2;
    if (size > 4096) size = 4096;

    // Through the buffer translation, into a destination that may be too small.
    char *src = static_cast<char *>(std::malloc(size + 1));
    char *dst = static_cast<char *>(std::malloc(static_cast<size_t>(room)));
    if (size) std::memcpy(src, data, size);
    if (TXFILETRANSLATEBUFFEREXT(src, static_cast<int16_t>(size), dst, room, p.source, p.target,
                                 flags, 0) == 0 &&
        std::memchr(dst, 0, static_cast<size_t>(room)) == nullptr)
        std::abort();  // the destination is always terminated within its room

    // Byte by byte through the host decoder: what it holds stays within a sequence (ESC $ ().
    uint16_t error = 0;
    if (txf::XlatState *st = txf::NewXlatState(p.source, p.target, flags, 0, &error)) {
        if (st->flags & XF_HOST_TO_MICRO) {
            for (size_t i = 0; i < size; ++i) {
                uint8_t byte = data[i];
                if (txf::HostDecodeByte(st, &byte))
                    st->outQueue.clear();
                else if (st->outQueue.count > 3)
                    std::abort();
            }
        }
        txf::LocalFreePtr(st);
    }
    std::free(src);
    std::free(dst);
    return 0;
}

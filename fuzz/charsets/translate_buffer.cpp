// Buffer and file-name translation and the table export on any bytes: the source, its
// length and the destination's room come from the input, every buffer is exactly as
// large as the caller says, and the destination always ends in a NUL within its room.
// The input: source, target, flags (2 bytes), variant, room, then the text.
#include <cstring>
#include <vector>

#include "charsets/translation_args.h"
#include "fuzz_drive.h"
#include "txfile.h"

namespace {

// The national base sets, the PC's double-byte set and a DOS set come up more often.
const uint16_t kOften[] = {15, 5, 6, 51, 31};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    txffuzz::MountDrive();
    txffuzz::Reader in{data, size};
    const txffuzz::TranslationArgs a = txffuzz::ReadTranslationArgs(in, kOften);
    const uint16_t source = a.source, target = a.target, flags = a.flags, variant = a.variant;
    const uint8_t v = a.variantByte;
    uint8_t r = in.byte();
    size_t length = in.n < 2000 ? in.n : 2000;

    // A buffer of known length (NULs inside allowed), and the same as a string.
    std::vector<char> src(in.p, in.p + length);
    if (src.empty()) src.push_back('z');  // never a null pointer: that is refused with 16
    int16_t room = static_cast<int16_t>(r % 2 ? r : r * 7 + 1);
    std::vector<char> dst(static_cast<size_t>(room), 'x');
    int16_t rc = TXFILETRANSLATEBUFFEREXT(src.data(), static_cast<int16_t>(length), dst.data(),
                                          room, source, target, flags, variant);
    FUZZ_CHECK(rc == 0 || rc == 10);
    if (rc == 0) FUZZ_CHECK(std::memchr(dst.data(), 0, dst.size()) != nullptr);

    std::vector<char> str(in.p, in.p + length);
    str.push_back('\0');
    std::vector<char> dst2(static_cast<size_t>(room), 'x');
    rc =
        TXFILETRANSLATEBUFFEREXT(str.data(), -1, dst2.data(), room, source, target, flags, variant);
    FUZZ_CHECK(rc == 0 || rc == 10);

    // A name of at most 127 bytes into 128, escaped or not; without the escape the room
    // is what the caller's string in the destination measures.
    std::vector<char> name = txffuzz::NameBuffer(in.p, in.n);
    for (uint16_t f : {static_cast<uint16_t>(flags | XF_NAME_ESCAPE),
                       static_cast<uint16_t>(flags & ~XF_NAME_ESCAPE)}) {
        std::vector<char> nameCopy = name;
        std::vector<char> out(TXFILE_NAME_MAX, '\0');
        std::memset(out.data(), 'y', r % TXFILE_NAME_MAX);
        FUZZ_CHECK(TXFILETRANSLATEFILENAMEEXT(nameCopy.data(), out.data(), source, target, f) == 0);
        FUZZ_CHECK(std::memchr(out.data(), 0, out.size()) != nullptr);
    }

    // The table export into a table of exactly the asked length.
    uint16_t tableLength = static_cast<uint16_t>(r + (flags & 0x100));
    std::vector<uint8_t> table(tableLength ? tableLength : 1);
    int16_t ok = TXFILESETUPXLAT(source, target, table.data(), tableLength, v, flags & 3);
    FUZZ_CHECK(ok == 0 || ok == 1);
    if (tableLength > 256) FUZZ_CHECK(ok == 0);
    return 0;
}

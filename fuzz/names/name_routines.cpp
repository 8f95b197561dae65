// The name routines on names that come from outside (a host's file names, a user's
// patterns): the 8.3 check, shortening, splitting, local and numbered names and the
// exports over them. Nothing may write past the caller's 128 bytes, every result must
// be one the routine documents, and what a routine promises of its output must hold.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_drive.h"
#include "names/local_name.h"
#include "names/names.h"
#include "txfile.h"

namespace {

size_t Length(const std::vector<char> &b) { return strnlen(b.data(), b.size()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    txffuzz::MountDrive();
    std::vector<char> name = txffuzz::NameBuffer(data, size);
    const char *n = name.data();

    uint16_t check = txf::CheckFileName(n);
    FUZZ_CHECK(check == 0 || check == 5 || check == 18 || check == 19);
    FUZZ_CHECK(TXFILEVALIDATEFILENAME(n) == (check == 0 ? 1 : 0));

    std::vector<char> fixed = name;
    FUZZ_CHECK(txf::FixLongFileName(fixed.data()) == 0);
    FUZZ_CHECK(Length(fixed) < fixed.size());
    if (check != 5) FUZZ_CHECK(txf::CheckFileName(fixed.data()) != 18);

    std::vector<char> dest(TXFILE_NAME_MAX, 'x');
    int16_t made = TXFILEMAKENAME(n, dest.data());
    FUZZ_CHECK(Length(dest) < dest.size());
    if (made) FUZZ_CHECK(std::strcmp(dest.data(), n) == 0);

    std::vector<char> part(TXFILE_NAME_MAX);
    FUZZ_CHECK(txf::ExtractNamePart(n, part.data()) == 1 && Length(part) <= Length(name));
    std::vector<char> path(TXFILE_NAME_MAX);
    if (txf::ExtractPathPart(n, path.data()))
        FUZZ_CHECK(std::strncmp(path.data(), n, Length(path)) == 0);
    (void)txf::IsPrinterDevice(n);

    // A local name keeps the path part and ends in an 8.3 component.
    std::vector<char> local(TXFILE_NAME_MAX);
    if (txf::BuildLocalName(n, local.data())) {
        FUZZ_CHECK(Length(local) < local.size());
        uint16_t c = txf::CheckFileName(local.data());
        FUZZ_CHECK(c != 18 && c != 19);
    }
    std::vector<char> exported(TXFILE_NAME_MAX);
    (void)TXFILEMAKELOCALNAME(n, exported.data());
    FUZZ_CHECK(Length(exported) < exported.size());

    // Numbered names into buffers of every small size: never a byte past them.
    std::vector<char> file(TXFILE_NAME_MAX);
    txf::ExtractNamePart(n, file.data());
    int number = size ? data[0] * 7 % 1000 : 0;
    for (size_t room : {size_t{1}, size_t{2}, size_t{5}, size_t{9}, size_t{13}, size_t{128}}) {
        std::vector<char> numbered(room, 'x');
        txf::MakeNumberedName(file.data(), number, numbered.data(), room);
        FUZZ_CHECK(Length(numbered) < room);
    }
    return 0;
}

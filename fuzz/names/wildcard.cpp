// Wildcard matching and the exclusion list: a name and a pattern from outside, split at
// the input's first NUL. "*" takes every name without a dot, and nothing reads past
// either string.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_drive.h"
#include "names/matching.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    txffuzz::Reader in{data, size};
    std::string name = in.text(300);
    std::string pattern = in.text(300);
    int16_t m = txf::MatchWildcard(name.c_str(), pattern.c_str());
    FUZZ_CHECK(m == 0 || m == 1);
    if (!name.empty() && name.find('.') == std::string::npos)
        FUZZ_CHECK(txf::MatchWildcard(name.c_str(), "*") == 1);
    (void)txf::MatchWildcard(pattern.c_str(), name.c_str());

    // The pattern as an exclusion string, in a list of exactly the documented size.
    std::vector<char> list(txf::ExclusionListSize(pattern.size()), 'x');
    txf::BuildExclusionList(pattern.c_str(), list.data());
    int16_t e = txf::IsExcluded(name.c_str(), list.data());
    FUZZ_CHECK(e == 0 || e == 1);
    return 0;
}

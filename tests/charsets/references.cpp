/*
 * Runs the Python script once for the whole set of specs and parses its output as 256 hexadecimal
 * numbers per spec.
 */
#include "references.h"

#include <cstdio>

namespace txftest {

std::map<std::string, ReferenceTable> LoadReferences(const std::set<std::string> &specs) {
    std::string cmd =
        std::string("python3 ") + TXFILE_SOURCE_DIR + "/tests/charsets/reference_tables.py";
    for (const std::string &s : specs) cmd += " '" + s + "'";
    std::map<std::string, ReferenceTable> refs;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return refs;
    // The set iterates in the same sorted order as when the arguments were appended, so the
    // numbers must arrive in argument order.
    for (const std::string &s : specs) {
        ReferenceTable t{};
        for (uint16_t &v : t) {
            unsigned value = 0;
            if (std::fscanf(p, "%x", &value) != 1) {
                pclose(p);
                return {};
            }
            v = static_cast<uint16_t>(value);
        }
        refs[s] = t;
    }
    // A nonzero exit status discards even fully read tables.
    return pclose(p) == 0 ? refs : std::map<std::string, ReferenceTable>{};
}

}  // namespace txftest

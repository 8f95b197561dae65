// Full names against a model of the build: random names of plain, long, empty, "." and
// ".." components, with and without a drive, rooted or relative, on two drives.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "names/names.h"
#include "support/temp_drive.h"
#include "txfile.h"

namespace {

using txf::NameBufferSize;

// Compares BuildFullName with an independent model on 3000 random names. SetUp makes C:\WORK
// current and leaves D: at its root, and CurrentDir repeats that state as constants, so the two
// must be changed together. Model starts from a root or a current directory, applies one component
// at a time and reports failure as soon as a step outgrows the buffer. The test then compares
// result, text and the bytes behind the buffer.
class FullNameModel : public txftest::TempDrive {
  protected:
    void SetUp() override {
        TempDrive::SetUp();
        std::filesystem::create_directories(host("WORK"));
        mountExtra('D');
        char path[] = "C:\\WORK";
        ASSERT_EQ(1, TXFILESETPATH(path));
    }
};

// The current directory of a drive as DOS gives it, or "" when there is no such drive.
std::string CurrentDir(char letter) {
    // Clearing bit 0x20 turns a lower-case letter into upper case, so "d:" and "D:" find the same
    // directory.
    letter = static_cast<char>(letter & ~0x20);
    if (letter == 'C') return "C:\\WORK\\";
    if (letter == 'D') return "D:\\";
    return "";
}

// The build, step by step: false when it fails.
bool Model(const std::string &name, std::string *out) {
    // From here on pos is the index of the last "\" written, and the bytes before it are the name
    // so far. Each component starts at pos + 1.
    std::string dest(NameBufferSize + 8, '\0');
    size_t s = 0, pos;
    bool hasDrive = name.size() >= 2 && name[1] == ':';
    if (hasDrive) {
        dest[0] = name[0];
        dest[1] = ':';
        s = 2;
    }
    // A rooted name never asks for the current directory, so "Q:\A" builds although "Q:A" fails
    // for want of a drive.
    if (s < name.size() && name[s] == '\\') {
        if (!hasDrive) {
            dest[0] = 'C';
            dest[1] = ':';
        }
        dest[2] = '\\';
        pos = 2;
        ++s;
    } else {
        std::string dir = CurrentDir(hasDrive ? name[0] : 'C');
        if (dir.empty()) return false;
        dest.replace(0, dir.size(), dir);
        pos = dir.size() - 1;
    }
    // Reading past the end gives NUL, which lets the tests for "." and ".." look ahead at the end
    // of the name.
    auto at = [&](size_t i) { return i < name.size() ? name[i] : '\0'; };
    while (s < name.size()) {
        if (at(s) == '.' && at(s + 1) == '.' && (at(s + 2) == '\\' || at(s + 2) == '\0')) {
            // Steps back to the previous "\": from "C:\WORK\" pos goes from 7 to 2. At 2 it is the
            // root's own separator, so further ".." components change nothing.
            while (pos > 2)
                if (dest[--pos] == '\\') break;
            s += 2;
        } else if (at(s) == '.' && (at(s + 1) == '\\' || at(s + 1) == '\0')) {
            s += 1;
        } else {
            size_t w = pos + 1;
            for (; s < name.size() && name[s] != '\\'; ++s) {
                if (w + 1 > NameBufferSize - 1) return false;
                dest[w++] = name[s];
            }
            // Needed besides the check in the loop, because an empty component skips that loop yet
            // still adds a "\". Here the separator may take the last byte of the buffer, since a
            // NUL can replace it at the end.
            if (w > NameBufferSize - 1) return false;
            dest[w] = '\\';
            pos = w;
        }
        if (at(s) == '\\') ++s;
    }
    // The final "\" is dropped except after a colon. This keeps the root as "C:\", but a last
    // component such as "Y:" keeps its separator too and needs one more byte, hence the extra
    // length check.
    if (dest[pos - 1] == ':') {
        if (pos + 1 > NameBufferSize - 1) return false;
        *out = dest.substr(0, pos + 1);
    } else {
        *out = dest.substr(0, pos);
    }
    return true;
}

TEST_F(FullNameModel, RandomNamesFollowTheBuild) {
    // The long parts bring names close to the limit: rooted, two of 61 bytes take 3 + 61 + 1 + 61
    // = 126 bytes, while under C:\WORK they need 131.
    const std::string parts[] = {
        "A",   "B.TXT", std::string(40, 'L'), std::string(61, 'M'), ".", "..", "", "Y:", "S/T",
        "...", ".X"};
    const char *const drives[] = {"", "", "C:", "c:", "D:", "d:", "Q:"};
    // The fixed seed repeats the same names on each run, so a failure can be reproduced.
    std::mt19937 rng(77);
    for (int round = 0; round < 3000; ++round) {
        std::string name = drives[rng() % 7];
        if (rng() % 2) name += '\\';
        size_t n = rng() % 6;
        for (size_t i = 0; i < n; ++i) {
            if (i) name += '\\';
            name += parts[rng() % 11];
        }
        SCOPED_TRACE(name);
        std::string want;
        bool ok = Model(name, &want);
        char dest[NameBufferSize + 8];
        std::memset(dest, 0x55, sizeof dest);
        ASSERT_EQ(ok ? 1 : 0, txf::BuildFullName(name.c_str(), dest));
        if (ok) {
            ASSERT_EQ(want, dest);
        }
        // Bytes from NameBufferSize on must keep their fill value, whether the build succeeded or
        // failed.
        for (size_t i = NameBufferSize; i < sizeof dest; ++i) ASSERT_EQ(0x55, dest[i]);
    }
}

}  // namespace

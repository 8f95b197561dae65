/*
 * Gives tests private folders under the system's temporary directory and a host state that starts
 * and ends reset. TempDrive makes one base folder and mounts its subfolder c as the current drive;
 * extra drives become siblings of c, so removing the base clears them all. Its teardown resets the
 * host first, so no drive is still mounted on a folder being deleted.
 */
#include "support/temp_drive.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "txfile_host.h"

namespace fs = std::filesystem;

namespace txftest {

TempDir::TempDir() {
    std::string templ = (fs::temp_directory_path() / "txfile-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so the path is valid only after this call.
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
}

TempDir::~TempDir() {
    // Errors go into ec because a destructor must not throw.
    std::error_code ec;
    // Read-only entries a test made must not keep the folder alive.
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

void FreshHost::SetUp() { txfile_host_reset(); }
void FreshHost::TearDown() { txfile_host_reset(); }

void TempDrive::SetUp() {
    std::string templ = (fs::temp_directory_path() / "txfile-drive-XXXXXX").string();
    if (!mkdtemp(templ.data())) FAIL() << "mkdtemp failed";
    base_ = templ;
    root_ = base_ / "c";
    fs::create_directory(root_);
    txfile_host_reset();
    ASSERT_EQ(0, txfile_host_mount('C', root_.c_str()));
    ASSERT_EQ(0, txfile_host_set_current_drive('C'));
}

fs::path TempDrive::mountExtra(char letter) {
    // Setting bit 0x20 makes the letter lower case: 'D' (0x44) gives folder "d" (0x64).
    fs::path p = base_ / std::string(1, static_cast<char>(letter | 0x20));
    fs::create_directory(p);
    // EXPECT rather than ASSERT, since ASSERT can only be used in functions returning void.
    EXPECT_EQ(0, txfile_host_mount(letter, p.c_str()));
    return p;
}

void TempDrive::TearDown() {
    txfile_host_reset();
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(base_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(base_, ec);
}

void TempDrive::writeHostFile(const std::string &rel, const std::string &bytes) const {
    fs::create_directories(host(rel).parent_path());
    std::ofstream out(host(rel), std::ios::binary);
    out << bytes;
}

std::string TempDrive::readHostFile(const std::string &rel) const {
    std::ifstream in(host(rel), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace txftest

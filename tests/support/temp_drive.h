// Test fixture: a fresh temporary host directory mounted as drive C: (current drive),
// with every host setting reset before and after the test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace txftest {

// Test fixture: every host setting reset before and after the test, with the drives the
// environment gives.
class FreshHost : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
};

class TempDrive : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Host path of a file or folder under the drive's root ("a/b.txt").
    std::filesystem::path host(const std::string &rel) const { return root_ / rel; }
    const std::filesystem::path &root() const { return root_; }

    // Mounts another fresh folder as `letter`; gives its host path.
    std::filesystem::path mountExtra(char letter);

    void writeHostFile(const std::string &rel, const std::string &bytes) const;
    std::string readHostFile(const std::string &rel) const;

  private:
    std::filesystem::path root_;
    std::filesystem::path base_;
};

// A fresh temporary directory, removed by the destructor.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::filesystem::path &path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace txftest

// The helper programs a prefix's Windows folder gets from the build: files of
// their own, refreshed from a newer build, a user's program of that name kept.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/testing/TempPrefix.h"

using testing_support::TempPrefix;
using testing_support::TempPrefixOptions;
namespace fs = std::filesystem;

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Spit(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
}

// A build folder of helpers named by ZEMFO_HELPERS while the test runs.
class HelperProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("ZEMFO_HELPERS")) saved_ = old;
    build_ = machine_.Root() + "/build";
    fs::create_directories(build_);
    ::setenv("ZEMFO_HELPERS", build_.c_str(), 1);
  }
  void TearDown() override {
    if (saved_) ::setenv("ZEMFO_HELPERS", saved_->c_str(), 1);
    else ::unsetenv("ZEMFO_HELPERS");
  }
  std::string Windows(const std::string& name) const { return machine_.Prefix() + "/drive_c/WINDOWS/" + name; }

  TempPrefix machine_{TempPrefixOptions{.start = false}};
  std::string build_;
  std::optional<std::string> saved_;
};

TEST_F(HelperProgramsTest, WritingOverTheHelperLeavesTheBuildsFileAlone) {
  const std::string built = "#!/bin/sh\n# ZEMFO-HELPER-PROGRAM build 1\n";
  Spit(build_ + "/notepad.exe", built);
  ASSERT_TRUE(machine_.Start());
  for (const std::string& installed : {Windows("notepad.exe"), Windows("system32/notepad.exe")}) {
    ASSERT_EQ(Slurp(installed), built) << installed;
    // Written in place, as a program copying over C:\WINDOWS\notepad.exe does.
    std::ofstream(installed, std::ios::binary | std::ios::in | std::ios::out) << "overwritten";
  }
  EXPECT_EQ(Slurp(build_ + "/notepad.exe"), built);
}

TEST_F(HelperProgramsTest, ALinkLeftByAnOlderStartBecomesACopy) {
  Spit(build_ + "/notepad.exe", "# ZEMFO-HELPER-PROGRAM\n");
  ASSERT_TRUE(machine_.Start());
  fs::remove(Windows("notepad.exe"));
  fs::create_hard_link(build_ + "/notepad.exe", Windows("notepad.exe"));
  ASSERT_TRUE(machine_.Start());
  struct stat built, installed;
  ASSERT_EQ(::stat((build_ + "/notepad.exe").c_str(), &built), 0);
  ASSERT_EQ(::stat(Windows("notepad.exe").c_str(), &installed), 0);
  EXPECT_NE(built.st_ino, installed.st_ino);
  EXPECT_EQ(built.st_nlink, 1u);
  EXPECT_EQ(Slurp(Windows("notepad.exe")), "# ZEMFO-HELPER-PROGRAM\n");
}

TEST_F(HelperProgramsTest, ANewBuildIsCopiedAndAUsersOwnProgramIsKept) {
  Spit(build_ + "/notepad.exe", "# ZEMFO-HELPER-PROGRAM 1\n");
  ASSERT_TRUE(machine_.Start());
  Spit(Windows("system32/notepad.exe"), "the user's own editor\n");

  // Same size, later time: another build.
  Spit(build_ + "/notepad.exe", "# ZEMFO-HELPER-PROGRAM 2\n");
  const auto later = fs::last_write_time(Windows("notepad.exe")) + std::chrono::seconds(5);
  fs::last_write_time(build_ + "/notepad.exe", later);
  ASSERT_TRUE(machine_.Start());
  EXPECT_EQ(Slurp(Windows("notepad.exe")), "# ZEMFO-HELPER-PROGRAM 2\n");
  EXPECT_EQ(Slurp(Windows("system32/notepad.exe")), "the user's own editor\n");
  EXPECT_EQ(::access(Windows("notepad.exe").c_str(), X_OK), 0);
  // No temporary file is left beside them.
  for (const auto& entry : fs::directory_iterator(machine_.Prefix() + "/drive_c/WINDOWS"))
    EXPECT_EQ(entry.path().filename().string().find(".zemfo-"), std::string::npos) << entry.path();
}

}  // namespace

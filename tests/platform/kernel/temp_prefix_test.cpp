// The test machine itself: isolation from the real home and complete removal.
#include <cstdlib>
#include <filesystem>

#include "platform/machine.h"
#include "tests/testing/TempPrefix.h"

using testing_support::TempPrefix;
namespace fs = std::filesystem;

namespace {

TEST(TempPrefixTest, HomeAndPrefixPointIntoTheTemporaryFolderWhileItLives) {
  const char* before = std::getenv("HOME");
  std::string saved = before ? before : "";
  std::string root;
  {
    TempPrefix machine;
    root = machine.Root();
    EXPECT_EQ(std::string(std::getenv("HOME")), machine.Home());
    EXPECT_EQ(std::string(std::getenv("ZEMFO_PREFIX")), machine.Prefix());
    EXPECT_EQ(host::PrefixDir(), machine.Prefix());
    EXPECT_EQ(win::GetCurrentDirectoryA(), machine.Path());
    EXPECT_EQ(TempPrefix::HostPath(machine.Path("x/y.txt")), machine.Host("x/y.txt"));
  }
  EXPECT_EQ(std::string(std::getenv("HOME") ? std::getenv("HOME") : ""), saved);
  EXPECT_FALSE(fs::exists(root));
}

TEST(TempPrefixTest, RemovesFoldersWithoutRightsAndNeverFollowsLinks) {
  TempPrefix outside;
  outside.MakeFile("keep/me.txt", "x");
  std::string root;
  {
    TempPrefix machine;
    root = machine.Root();
    machine.MakeFile("locked/inner/f.txt", "x");
    machine.MakeLink("out", outside.Host("keep"));
    fs::permissions(machine.Host("locked/inner"), fs::perms::owner_read | fs::perms::owner_exec);
    fs::permissions(machine.Host("locked"), fs::perms::none);
    machine.MakeSparseFile("sparse.bin", std::int64_t{3} << 30);
    EXPECT_EQ(fs::file_size(machine.Host("sparse.bin")), std::uintmax_t{3} << 30);
  }
  EXPECT_FALSE(fs::exists(root));
  EXPECT_EQ(outside.ReadFile("keep/me.txt"), "x");
}

}  // namespace

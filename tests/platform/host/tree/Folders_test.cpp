// Folders opened by path: through a link or not, their status, their names listed
// again and again, and whether their file system is one whose every change this
// host sees.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/tree.h"
#include "tests/testing/TempPrefix.h"

namespace {

namespace fs = std::filesystem;

TEST(Folders, OnlyTheFollowingOpenGoesThroughALink) {
  testing_support::TempPrefix machine;
  machine.MakeFolder("real");
  fs::create_directory_symlink(machine.Host("real"), machine.Host("link"));
  int err = 0;
  EXPECT_FALSE(host::OpenFolder(machine.Host("link"), err).IsOpen());
  EXPECT_TRUE(err == ELOOP || err == ENOTDIR) << err;

  err = 0;
  host::FolderHandle followed = host::OpenFolderFollowingLink(machine.Host("link"), err);
  ASSERT_TRUE(followed.IsOpen()) << err;
  struct stat opened, real;
  ASSERT_EQ(host::FolderStatus(followed, opened), 0);
  ASSERT_EQ(::stat(machine.Host("real").c_str(), &real), 0);
  EXPECT_EQ(opened.st_ino, real.st_ino);
  EXPECT_TRUE(S_ISDIR(opened.st_mode));

  machine.MakeFile("file", "x");
  EXPECT_FALSE(host::OpenFolderFollowingLink(machine.Host("file"), err).IsOpen());
  EXPECT_EQ(err, ENOTDIR);
}

TEST(Folders, EveryListingOfAHandleStartsAtTheFirstName) {
  testing_support::TempPrefix machine;
  std::vector<std::string> made;
  for (int i = 0; i < 300; ++i) {  // more than one read of the host's
    made.push_back("entry with a long name number " + std::to_string(i));
    machine.MakeFile("f/" + made.back(), "x");
  }
  machine.MakeFolder("f/sub");
  made.push_back("sub");
  std::sort(made.begin(), made.end());
  int err = 0;
  host::FolderHandle folder = host::OpenFolderFollowingLink(machine.Host("f"), err);
  ASSERT_TRUE(folder.IsOpen()) << err;
  for (int round = 0; round < 2; ++round) {
    std::vector<std::string> fromStart, fresh;
    // The first listing of the handle may say it is fresh, standing at its start.
    ASSERT_TRUE(host::ListNamesFromStart(folder, fromStart, err, round == 0)) << err;
    ASSERT_TRUE(host::ListNames(folder, fresh, err)) << err;
    std::sort(fromStart.begin(), fromStart.end());
    std::sort(fresh.begin(), fresh.end());
    EXPECT_EQ(fromStart, made) << round;
    EXPECT_EQ(fresh, made) << round;
  }
}

TEST(Folders, LocalFileSystemsAreToldFromTheKernelsOwn) {
  int err = 0;
  host::FolderHandle proc = host::OpenFolder("/proc", err);
  ASSERT_TRUE(proc.IsOpen()) << err;
  EXPECT_FALSE(host::OnLocalFileSystem(proc));

  testing_support::TempPrefix machine;
  machine.MakeFolder("mnt");
  const std::string mnt = machine.Host("mnt");
  if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "mounting a tmpfs was refused (not root?)";
  {
    host::FolderHandle tmp = host::OpenFolder(mnt, err);
    ASSERT_TRUE(tmp.IsOpen()) << err;
    EXPECT_TRUE(host::OnLocalFileSystem(tmp));
  }
  ::umount2(mnt.c_str(), MNT_DETACH);
}

}  // namespace

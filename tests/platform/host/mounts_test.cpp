// The host's mounts: the space on a file system, and a folder tree's size that
// follows no link and counts nothing of the kernel's pseudo file systems.
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/host/mounts.h"
#include "tests/testing/HostFixtures.h"
#include "tests/testing/TempPrefix.h"

namespace {

TEST(HostMounts, FreeSpaceIsThatOfTheFileSystemHoldingThePath) {
  testing_support::TempPrefix machine;
  testing_support::SmallDisk disk(machine.Host("disk"), 4 << 20);
  if (disk.Path().empty()) GTEST_SKIP() << disk.Why();
  host::SpaceFigures before;
  ASSERT_EQ(host::FreeSpace(disk.Path(), before), 0);
  EXPECT_EQ(before.total, 4u << 20);
  EXPECT_EQ(before.totalFree, before.total);
  EXPECT_LE(before.freeToCaller, before.totalFree);
  machine.MakeFile("disk/one", std::string(1 << 20, 'x'));
  host::SpaceFigures after;
  ASSERT_EQ(host::FreeSpace(machine.Host("disk/one"), after), 0);
  EXPECT_EQ(after.total, before.total);
  EXPECT_EQ(after.totalFree, before.totalFree - (1u << 20));

  host::SpaceFigures none;
  EXPECT_EQ(host::FreeSpace(machine.Host("missing"), none), ENOENT);
}

TEST(HostMounts, ATreeCountsItsRegularFilesAndFollowsNoLink) {
  testing_support::TempPrefix machine;
  machine.MakeFile("tree/a", std::string(100, 'a'));
  machine.MakeFile("tree/sub/b", std::string(20, 'b'));
  machine.MakeFile("tree/sub/deeper/c", std::string(3, 'c'));
  machine.MakeFile("outside/big", std::string(5000, 'x'));
  machine.MakeLink("tree/to-outside", machine.Host("outside"));
  machine.MakeLink("tree/to-big", machine.Host("outside/big"));
  EXPECT_EQ(host::FolderTreeBytes(machine.Host("tree")), 123);
  EXPECT_EQ(host::FolderTreeBytes(machine.Host("tree/sub")), 23);
  EXPECT_EQ(host::FolderTreeBytes(machine.Host("tree/a")), 0) << "a file is no tree";
  EXPECT_EQ(host::FolderTreeBytes(machine.Host("missing")), 0);
}

TEST(HostMounts, PseudoFileSystemsCountNothing) {
  EXPECT_EQ(host::FolderTreeBytes("/proc"), 0);
  EXPECT_EQ(host::FolderTreeBytes("/proc/self"), 0);
  testing_support::TempPrefix machine;
  machine.MakeFile("tree/a", std::string(10, 'a'));
  machine.MakeFolder("tree/proc");
  if (::mount("proc", machine.Host("tree/proc").c_str(), "proc", 0, nullptr) != 0)
    GTEST_SKIP() << "mounting a proc file system is refused: " << std::strerror(errno);
  EXPECT_EQ(host::FolderTreeBytes(machine.Host("tree")), 10);
  ::umount2(machine.Host("tree/proc").c_str(), MNT_DETACH);
}

}  // namespace

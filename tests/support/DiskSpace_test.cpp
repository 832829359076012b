// Folder sizes, drive kinds and the drive list, disk space, the system folder and
// the drive part of a path.
#include <sys/statvfs.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/machine.h"
#include "platform/kernel.h"
#include "support/DiskSpace.h"
#include "tests/testing/DrivesPrefix.h"

namespace {

class DiskSpaceTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(machine.Started()); }
  Text Z(const std::string& relative) const { return host::FromHostPath(machine.Host(relative)); }
  DrivesPrefix machine{
      "[drives]\n"
      "D = @/d, removable\n"
      "E = @/e-missing, cdrom\n"
      "R = @/r, ramdisk\n"};
};

TEST_F(DiskSpaceTest, FolderSizeOfMissingEmptyAndZeroLengthTrees) {
  machine.MakeDirs("t/empty");
  machine.MakeFile("t/zeros/a");
  machine.MakeFile("t/zeros/sub/b");
  machine.MakeDirs("t/zeros/sub/none");
  EXPECT_EQ(GetFolderSize(Z("t/missing")), 0.0);
  EXPECT_EQ(GetFolderSize(Z("t/empty")), 0.0);
  EXPECT_EQ(GetFolderSize(Z("t/zeros")), 0.0);
  EXPECT_EQ(GetFolderSizeFSO(Z("t/missing")), 0);
}

TEST_F(DiskSpaceTest, LargeFilesMeasureExactly) {
  const std::int64_t three = std::int64_t{3} << 30;  // low half above 2^31
  const std::int64_t five = std::int64_t{5} << 30;   // high half 1
  machine.MakeFile("t/three/f", three);
  machine.MakeFile("t/five/f", five);
  EXPECT_EQ(GetFolderSize(Z("t/three")), static_cast<double>(three));
  EXPECT_EQ(GetFolderSize(Z("t/five")), static_cast<double>(five));
  EXPECT_EQ(GetFolderSize(Z("t")), static_cast<double>(three + five));
  EXPECT_EQ(GetFolderSizeFSO(Z("t")), three + five);
  EXPECT_EQ(GetFolderSize(Z("t/five/f")), static_cast<double>(five));  // a file path measures the file
}

TEST_F(DiskSpaceTest, HiddenAndSystemFilesCount) {
  machine.MakeFile("t/.hidden", 3);
  machine.MakeFile("t/.cache/inner", 5);
  machine.MakeFile("t/plain", 11);
  machine.MakeFile("t/sys/inner", 7);
  // Where the host cannot store the attributes the files count all the same.
  win::SetFileAttributesA(Z("t/plain"), win::FILE_ATTRIBUTE_HIDDEN | win::FILE_ATTRIBUTE_SYSTEM);
  win::SetFileAttributesA(Z("t/sys"), win::FILE_ATTRIBUTE_DIRECTORY | win::FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(GetFolderSize(Z("t")), 26.0);
}

TEST_F(DiskSpaceTest, LinkLoopsEnd) {
  machine.MakeFile("t/a/one", 1);
  machine.MakeLink("t/a/loop", machine.Host("t"));
  EXPECT_EQ(GetFolderSize(Z("t")), 1.0);
  EXPECT_EQ(GetFolderSizeFSO(Z("t")), 1);
}

TEST_F(DiskSpaceTest, DiskSpaceOfAVolumeAndOfNone) {
  machine.MakeDirs("d");
  DiskSpace none = GetDiskSpace(u"Q:\\");
  EXPECT_EQ(none.TotalBytes, 0);
  EXPECT_EQ(none.FreeBytes, 0);
  DiskSpace missing = GetDiskSpace(u"E:\\");
  EXPECT_EQ(missing.TotalBytes, 0);

  DiskSpace space = GetDiskSpace(u"D:\\");
  struct statvfs fs {};
  ASSERT_EQ(statvfs(machine.Host("d").c_str(), &fs), 0);
  const std::int64_t unit = static_cast<std::int64_t>(fs.f_frsize);
  EXPECT_EQ(space.TotalBytes, static_cast<std::int64_t>(fs.f_blocks) * unit);
  // The whole volume's free count, not the caller's share (they differ where
  // blocks are reserved); others may write meanwhile, so allow some drift.
  const std::int64_t wholeFree = static_cast<std::int64_t>(fs.f_bfree) * unit;
  const std::int64_t callerFree = static_cast<std::int64_t>(fs.f_bavail) * unit;
  const std::int64_t drift = std::int64_t{64} << 20;
  EXPECT_LE(std::llabs(space.FreeBytes - wholeFree), drift);
  if (wholeFree - callerFree > 4 * drift) {
    EXPECT_GT(space.FreeBytes, callerFree + drift);
  }
}

TEST_F(DiskSpaceTest, ListDrivesByKind) {
  machine.MakeDirs("d");
  machine.MakeDirs("r");
  std::vector<Text> withoutVolume;
  for (char16_t letter = u'A'; letter <= u'Z'; ++letter)
    if (letter != u'C' && letter != u'D' && letter != u'E' && letter != u'R' && letter != u'Z')
      withoutVolume.push_back(Text{letter, u':'});
  const struct {
    std::int32_t kind;
    std::vector<Text> drives;
  } cases[] = {
      {0, {u"C:", u"D:", u"E:", u"R:", u"Z:"}},
      {-1, {u"C:", u"D:", u"E:", u"R:", u"Z:"}},
      {3, {u"C:", u"Z:"}},
      {2, {u"D:"}},
      {6, {u"R:"}},
      {1, withoutVolume},
      {7, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ListDrives(c.kind), c.drives) << "kind " << c.kind;
  EXPECT_EQ(GetDriveKind(u"E:"), 5);
  EXPECT_EQ(GetDriveKind(u"Q:"), 1);
}

TEST_F(DiskSpaceTest, SystemDirAndTheDrivePartOfAPath) {
  EXPECT_EQ(GetSystemDir(), u"C:\\WINDOWS\\system32");
  const struct {
    const char16_t* spec;
    const char16_t* drive;
  } cases[] = {
      {u"", u"C:"}, {u"d", u"d:"}, {u"D:", u"D:"}, {u"D:\\Data\\x.txt", u"D:"}, {u"\\\\srv\\share", u"\\\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(NormalizeDrive(c.spec), c.drive) << cp::ToUtf8(c.spec);
}

}  // namespace

// Drive types, free space, labels, the Windows folders, the OS family and the
// folder-tree size of the emulated machine.
#include <sys/statvfs.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/machine.h"
#include "platform/kernel.h"
#include "tests/testing/DrivesPrefix.h"

namespace {

const char* const kDrives =
    "[drives]\n"
    "D = @/d, removable, Stick\n"
    "E = @/e-missing, cdrom\n"
    "F = @/f, remote, Архив\n"
    "G = @/g, ramdisk\n"
    "H = @/g, fixed, Диск\xE6\x97\xA5\n";

class DriveVolumes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(machine.Started());
    machine.MakeDirs("d/data");
    machine.MakeDirs("f");
    machine.MakeDirs("g");
  }
  DrivesPrefix machine{kDrives};
};

TEST_F(DriveVolumes, DriveTypesComeFromTheDriveTable) {
  const struct {
    const char16_t* root;
    win::DWORD type;
  } cases[] = {
      {u"C:\\", win::DRIVE_FIXED},     {u"c:", win::DRIVE_FIXED},      {u"Z:\\", win::DRIVE_FIXED},
      {u"D:\\", win::DRIVE_REMOVABLE}, {u"d:/", win::DRIVE_REMOVABLE}, {u"E:\\", win::DRIVE_CDROM},
      {u"F:", win::DRIVE_REMOTE},      {u"G:\\", win::DRIVE_RAMDISK},  {u"Q:\\", win::DRIVE_NO_ROOT_DIR},
      {u"q:", win::DRIVE_NO_ROOT_DIR}, {u"C:\\WINDOWS\\", win::DRIVE_NO_ROOT_DIR},
      {u"1:\\", win::DRIVE_NO_ROOT_DIR}, {u"\\\\srv\\share\\", win::DRIVE_NO_ROOT_DIR},
  };
  for (const auto& c : cases) EXPECT_EQ(win::GetDriveTypeA(c.root), c.type) << cp::ToUtf8(c.root);
}

TEST_F(DriveVolumes, FreeSpaceIsTheWholeVolumesCount) {
  std::uint64_t caller = 0, total = 0, totalFree = 0;
  ASSERT_TRUE(win::GetDiskFreeSpaceExA(u"D:\\", &caller, &total, &totalFree));
  struct statvfs fs {};
  ASSERT_EQ(statvfs(machine.Host("d").c_str(), &fs), 0);
  EXPECT_EQ(total, static_cast<std::uint64_t>(fs.f_blocks) * fs.f_frsize);
  EXPECT_LE(caller, totalFree);
  EXPECT_LE(totalFree, total);
  // The figures are 64-bit: a volume above 4 GiB is not cut to 32 bits.
  if (static_cast<std::uint64_t>(fs.f_blocks) * fs.f_frsize > (std::uint64_t{1} << 32)) {
    EXPECT_GT(total, std::uint64_t{1} << 32);
  }

  // Any existing folder of the volume serves as well as its root.
  std::uint64_t folderTotal = 0;
  EXPECT_TRUE(win::GetDiskFreeSpaceExA(u"D:\\data", nullptr, &folderTotal, nullptr));
  EXPECT_EQ(folderTotal, total);
}

TEST_F(DriveVolumes, FreeSpaceFailsWithoutAVolume) {
  const struct {
    const char16_t* path;
    win::DWORD error;
  } cases[] = {
      {u"Q:\\", win::ERROR_PATH_NOT_FOUND},
      {u"E:\\", win::ERROR_NOT_READY},  // a drive whose medium is missing
      {u"D:\\no such folder", win::ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases) {
    std::uint64_t caller = 7, total = 7, totalFree = 7;
    EXPECT_FALSE(win::GetDiskFreeSpaceExA(c.path, &caller, &total, &totalFree)) << cp::ToUtf8(c.path);
    EXPECT_EQ(win::GetLastError(), c.error) << cp::ToUtf8(c.path);
    EXPECT_EQ(total, 7u);  // a failing call leaves the values alone
  }
}

TEST_F(DriveVolumes, LabelsComeFromTheConfigurationFirst) {
  Text label = u"unchanged";
  ASSERT_TRUE(win::GetVolumeInformationA(u"D:\\", &label));
  EXPECT_EQ(label, u"Stick");
  ASSERT_TRUE(win::GetVolumeInformationA(u"F:\\", &label));
  EXPECT_EQ(label, u"Архив");
  // A letter the ANSI page lacks comes back as its substitute.
  ASSERT_TRUE(win::GetVolumeInformationA(u"H:\\", &label));
  EXPECT_EQ(label, u"Диск?");
  EXPECT_TRUE(win::GetVolumeInformationA(u"C:\\", &label));  // the host's label or none
  label = u"unchanged";
  EXPECT_FALSE(win::GetVolumeInformationA(u"Q:\\", &label));
  EXPECT_FALSE(win::GetVolumeInformationA(u"E:\\", &label));
  EXPECT_EQ(label, u"unchanged");
}

TEST_F(DriveVolumes, WindowsFoldersHaveNoTrailingBackslash) {
  Text windows, system;
  const win::DWORD windowsLength = win::GetWindowsDirectoryA(windows);
  EXPECT_EQ(windowsLength, windows.size());
  EXPECT_EQ(windows, u"C:\\WINDOWS");
  const win::DWORD systemLength = win::GetSystemDirectoryA(system);
  EXPECT_EQ(systemLength, system.size());
  EXPECT_EQ(system, u"C:\\WINDOWS\\system32");
}

TEST(DriveFamily, NtUnlessTheConfigurationSays9x) {
  const struct {
    const char* conf;
    win::DWORD platform;
  } cases[] = {
      {"", win::VER_PLATFORM_WIN32_NT},
      {"[system]\nfamily = nt\n", win::VER_PLATFORM_WIN32_NT},
      {"[system]\nfamily = 9x\n", win::VER_PLATFORM_WIN32_WINDOWS},
      {"[system]\nfamily = 9X\n", win::VER_PLATFORM_WIN32_WINDOWS},
      // Only "9x" names the other family, as the environment block reads it too.
      {"[system]\nfamily = 98\n", win::VER_PLATFORM_WIN32_NT},
      {"[system]\nfamily = me\n", win::VER_PLATFORM_WIN32_NT},
  };
  const bool hostSetsOs = std::getenv("OS") != nullptr;
  for (const auto& c : cases) {
    DrivesPrefix machine(c.conf);
    ASSERT_TRUE(machine.Started());
    win::OSVERSIONINFO info;
    ASSERT_TRUE(win::GetVersionExA(info));
    EXPECT_EQ(info.dwPlatformId, c.platform) << c.conf;
    // The version and the OS variable of the same machine name the same family.
    if (!hostSetsOs) {
      EXPECT_EQ(win::GetEnvironmentVariableA(u"OS") == Text(u"Windows_NT"), c.platform == win::VER_PLATFORM_WIN32_NT)
          << c.conf;
    }
  }
}

TEST(DriveMemory, FiguresAreConsistent) {
  win::MEMORYSTATUS status;
  win::GlobalMemoryStatus(status);
  EXPECT_GT(status.dwTotalPhys, 0u);
  EXPECT_LE(status.dwAvailPhys, status.dwTotalPhys);
  EXPECT_LE(status.dwMemoryLoad, 100u);
  EXPECT_GE(status.dwTotalPageFile, status.dwTotalPhys);
  EXPECT_LE(status.dwAvailVirtual, status.dwTotalVirtual);
}

class DriveTreeSize : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(machine.Started()); }
  Text Z(const std::string& relative) const { return host::FromHostPath(machine.Host(relative)); }
  DrivesPrefix machine;
};

TEST_F(DriveTreeSize, CountsEveryFileBelowExactlyIn64Bits) {
  machine.MakeFile("t/big3", std::int64_t{3} << 30);
  machine.MakeFile("t/sub/big5", std::int64_t{5} << 30);
  machine.MakeFile("t/.hidden/deep/x", 7);
  machine.MakeFile("t/empty");
  machine.MakeDirs("t/nothing/here");
  EXPECT_EQ(win::GetFolderTreeSize(Z("t")), (std::int64_t{8} << 30) + 7);
  EXPECT_EQ(win::GetFolderTreeSize(Z("t/sub")), std::int64_t{5} << 30);
  EXPECT_EQ(win::GetFolderTreeSize(Z("t/nothing")), 0);
}

TEST_F(DriveTreeSize, FailuresAndFilesMeasureZero) {
  machine.MakeFile("t/file", 10);
  EXPECT_EQ(win::GetFolderTreeSize(Z("t/missing")), 0);
  EXPECT_EQ(win::GetFolderTreeSize(Z("t/file")), 0);
  EXPECT_EQ(win::GetFolderTreeSize(u"Q:\\"), 0);
  // The kernel's pseudo file systems are not entered, /dev also where a container
  // mounts it as tmpfs.
  for (const char16_t* pseudo : {u"Z:\\proc", u"Z:\\sys", u"Z:\\dev", u"Z:\\dev\\shm"})
    EXPECT_EQ(win::GetFolderTreeSize(pseudo), 0) << cp::ToUtf8(pseudo);
}

TEST_F(DriveTreeSize, LinksAreNotFollowed) {
  machine.MakeFile("t/a/one", 1);
  machine.MakeFile("outside/huge", std::int64_t{1} << 40);
  machine.MakeLink("t/a/loop", machine.Host("t"));
  machine.MakeLink("t/away", machine.Host("outside"));
  std::filesystem::create_symlink(machine.Host("outside/huge"), machine.Host("t/huge-link"));
  EXPECT_EQ(win::GetFolderTreeSize(Z("t")), 1);
}

}  // namespace

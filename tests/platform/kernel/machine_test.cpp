// The machine: prefix creation, platform.conf, drives, current folder,
// environment block and command line.
#include <sys/stat.h>
#include <time.h>

#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/machine.h"
#include "tests/testing/TempPrefix.h"

using testing_support::TempPrefix;
using testing_support::TempPrefixOptions;
using testing_support::TempPrefixTest;
namespace fs = std::filesystem;

namespace {

class MachineTest : public TempPrefixTest {};

TEST_F(MachineTest, FirstRunCreatesThePrefixFolders) {
  for (const char* sub : {"drive_c/WINDOWS/system32", "drive_c/WINDOWS/TEMP", "drive_c/Program Files"})
    EXPECT_TRUE(fs::is_directory(machine.Prefix() + "/" + sub)) << sub;
  EXPECT_TRUE(fs::is_regular_file(machine.Prefix() + "/platform.conf"));
  EXPECT_EQ(host::PrefixDir(), machine.Prefix());
}

TEST_F(MachineTest, RestartNeverOverwritesWhatTheUserChanged) {
  std::ofstream(machine.Prefix() + "/platform.conf", std::ios::trunc) << "[x]\nk = v\n";
  std::ofstream(machine.Prefix() + "/drive_c/WINDOWS/TEMP/keep.txt") << "mine";
  ASSERT_TRUE(machine.Start());
  EXPECT_EQ(host::ConfigValue("x", "k"), "v");
  std::ifstream in(machine.Prefix() + "/drive_c/WINDOWS/TEMP/keep.txt");
  std::string s;
  in >> s;
  EXPECT_EQ(s, "mine");
}

TEST_F(MachineTest, ConfigValuesBySectionAndKey) {
  machine.WriteConfig("# comment\n[Drives]\n  D = /mnt/data , removable , Data Disk \n[system]\nfamily=9x\n"
                      "family = nt\n");
  EXPECT_EQ(host::ConfigValue("drives", "d"), "/mnt/data , removable , Data Disk");
  EXPECT_EQ(host::ConfigValue("system", "FAMILY"), "nt");  // the last line wins
  EXPECT_EQ(host::ConfigValue("system", "missing"), std::nullopt);
  EXPECT_EQ(host::ConfigValue("nosection", "family"), std::nullopt);
}

TEST_F(MachineTest, DefaultDrivesAreCAndZ) {
  ASSERT_EQ(host::DriveTable().size(), 2u);
  const host::DriveMapping* c = host::FindDrive('c');
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->hostRoot, machine.Prefix() + "/drive_c");
  const host::DriveMapping* z = host::FindDrive('Z');
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(z->hostRoot, "/");
  EXPECT_EQ(host::FindDrive('D'), nullptr);
}

TEST_F(MachineTest, DrivesFromTheConfigFile) {
  machine.MakeFolder("disk");
  machine.WriteConfig("[drives]\nD = " + machine.Host("disk") + ", removable, Stick\nE = relative/path\n"
                      "F = " + machine.Host("disk") + "/, cdrom\n");
  const host::DriveMapping* d = host::FindDrive('D');
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->hostRoot, machine.Host("disk"));
  EXPECT_EQ(d->type, win::DRIVE_REMOVABLE);
  EXPECT_EQ(d->label, std::optional<Text>(u"Stick"));
  EXPECT_EQ(host::FindDrive('E'), nullptr);  // not an absolute host folder
  ASSERT_NE(host::FindDrive('F'), nullptr);
  EXPECT_EQ(host::FindDrive('F')->type, win::DRIVE_CDROM);
  EXPECT_EQ(host::FindDrive('F')->label, std::nullopt);
  // The longest matching root names the path.
  EXPECT_EQ(host::FromHostPath(machine.Host("disk/a.txt")).substr(0, 3), u"D:\\");
}

TEST_F(MachineTest, HostPathsMapToTheLongestDriveRoot) {
  EXPECT_EQ(host::FromHostPath(machine.Prefix() + "/drive_c/WINDOWS"), u"C:\\WINDOWS");
  EXPECT_EQ(host::FromHostPath(machine.Prefix() + "/drive_c"), u"C:\\");
  EXPECT_EQ(host::FromHostPath("/usr/lib"), u"Z:\\usr\\lib");
  EXPECT_EQ(host::FromHostPath("/"), u"Z:\\");
  EXPECT_EQ(host::ToHostPath(u"C:\\WINDOWS"), machine.Prefix() + "/drive_c/WINDOWS");
  EXPECT_EQ(host::ToHostPath(u"Z:\\usr"), "/usr");
  EXPECT_EQ(host::ToHostPath(u"Q:\\x"), std::nullopt);
}

TEST_F(MachineTest, CurrentFolderFollowsTheHostFolder) {
  EXPECT_EQ(win::GetCurrentDirectoryA(), host::FromHostPath(machine.Data()));
  TempPrefixOptions o;
  o.currentDir = machine.Prefix() + "/drive_c/WINDOWS";
  machine.Start(o);
  EXPECT_EQ(win::GetCurrentDirectoryA(), u"C:\\WINDOWS");
  EXPECT_EQ(host::ToHostPath(u"TEMP"), machine.Prefix() + "/drive_c/WINDOWS/TEMP");
  EXPECT_EQ(host::ToHostPath(u"..\\Program Files"), machine.Prefix() + "/drive_c/Program Files");
  EXPECT_EQ(host::ToHostPath(u"C:system32"), machine.Prefix() + "/drive_c/WINDOWS/system32");
  EXPECT_EQ(host::ToHostPath(u"\\WINDOWS"), machine.Prefix() + "/drive_c/WINDOWS");
  EXPECT_EQ(host::ToHostPath(u"Z:usr"), "/usr");  // another drive: its root
  EXPECT_TRUE(win::SetCurrentDirectoryA(u"Z:\\usr"));
  EXPECT_EQ(win::GetCurrentDirectoryA(), u"Z:\\usr");
  EXPECT_FALSE(win::SetCurrentDirectoryA(u"Z:\\no such folder here"));
  EXPECT_EQ(win::GetCurrentDirectoryA(), u"Z:\\usr");
}

TEST_F(MachineTest, CommandLineIsTheArgumentsJoinedByBlanks) {
  TempPrefixOptions o;
  o.arguments = {"/CRC", "Z:\\data dir\\x"};
  machine.Start(o);
  EXPECT_EQ(win::GetCommandLineArgs(), u"/CRC Z:\\data dir\\x");
  o.arguments = {"/CHS  Z:\\a"};
  machine.Start(o);
  EXPECT_EQ(win::GetCommandLineArgs(), u"/CHS  Z:\\a");
  o.arguments = {"/LCK \xd0\x9f\xd1\x83\xd1\x82\xd1\x8c"};  // Cyrillic through UTF-8
  machine.Start(o);
  EXPECT_EQ(win::GetCommandLineArgs(), u"/LCK Путь");
  o.arguments = {};
  machine.Start(o);
  EXPECT_EQ(win::GetCommandLineArgs(), u"");
}

TEST_F(MachineTest, EnvironmentBlockHasWindowsVariablesSortedWithoutCase) {
  ::unsetenv("windir");
  ::unsetenv("TEMP");
  ::setenv("TMP", "/host/tmp", 1);
  ::setenv("ZEMFO_SOMETHING_ELSE", "1", 1);
  machine.Start();
  std::vector<Text> block = win::GetEnvironmentStrings();
  ASSERT_FALSE(block.empty());
  for (std::size_t i = 1; i < block.size(); ++i) {
    Text a = block[i - 1].substr(0, block[i - 1].find(u'='));
    Text b = block[i].substr(0, block[i].find(u'='));
    EXPECT_LT(vb::CompareText(a, b), 0) << cp::ToUtf8(a) << " / " << cp::ToUtf8(b);
  }
  EXPECT_EQ(win::GetEnvironmentVariableA(u"windir"), std::optional<Text>(u"C:\\WINDOWS"));
  EXPECT_EQ(win::GetEnvironmentVariableA(u"TEMP"), std::optional<Text>(u"C:\\WINDOWS\\TEMP"));
  EXPECT_EQ(win::GetEnvironmentVariableA(u"TMP"), std::optional<Text>(u"/host/tmp"));
  EXPECT_EQ(win::GetEnvironmentVariableA(u"WINDIR"), std::nullopt);  // exact name
  EXPECT_EQ(win::GetEnvironmentVariableA(u"ZEMFO_SOMETHING_ELSE"), std::nullopt);
  EXPECT_TRUE(win::GetEnvironmentVariableA(u"SystemDrive"));
  EXPECT_TRUE(win::GetEnvironmentVariableA(u"ProgramFiles"));
  ::unsetenv("TMP");
  ::unsetenv("ZEMFO_SOMETHING_ELSE");
}

TEST_F(MachineTest, TickSourceReplacesTheClockAndCanBeRemoved) {
  win::SetTickSource([] { return win::DWORD(12345); });
  EXPECT_EQ(win::GetTickCount(), 12345u);
  win::SetTickSource(nullptr);
  win::DWORD a = win::GetTickCount();
  win::DWORD b = win::GetTickCount();
  EXPECT_LE(b - a, 1000u);  // monotonic: never runs backwards
}

TEST_F(MachineTest, TickSourceMayReplaceItselfAndAnotherTakesOver) {
  win::DWORD calls = 0;
  // A source that hands over to another from inside its own call.
  win::SetTickSource([&calls] {
    ++calls;
    win::SetTickSource([] { return win::DWORD(777); });
    return win::DWORD(5);
  });
  EXPECT_EQ(win::GetTickCount(), 5u);
  EXPECT_EQ(win::GetTickCount(), 777u);
  EXPECT_EQ(win::GetTickCount(), 777u);
  EXPECT_EQ(calls, 1u);
  win::SetTickSource([] { return win::DWORD(42); });
  EXPECT_EQ(win::GetTickCount(), 42u);
  win::SetTickSource(nullptr);
  EXPECT_NE(win::GetTickCount(), 42u);
}

TEST_F(MachineTest, TickCountStaysSoundWhileAnotherThreadSwapsTheSource) {
  std::atomic<bool> stop{false};
  std::thread swapper([&stop] {
    for (int i = 0; i < 2000 && !stop; ++i) {
      win::SetTickSource([] { return win::DWORD(9); });
      win::SetTickSource(nullptr);
    }
  });
  win::DWORD before = 0;
  bool seen = false, sound = true;
  for (int i = 0; i < 20000; ++i) {
    win::DWORD t = win::GetTickCount();
    if (t != 9u) {
      // The real clock never runs backwards between two of its readings.
      if (seen && t - before > 1000000u) sound = false;
      before = t;
      seen = true;
    }
  }
  stop = true;
  swapper.join();
  win::SetTickSource(nullptr);
  EXPECT_TRUE(sound);
}

TEST(ExitProcessTest, HooksRunInReverseOrderThenTheProcessEnds) {
  EXPECT_EXIT(
      {
        win::AddExitHook([](win::DWORD code) { std::fprintf(stderr, "first %u\n", code); });
        win::AddExitHook([](win::DWORD code) { std::fprintf(stderr, "second %u;", code); });
        std::fprintf(stdout, "buffered");
        win::ExitProcess(7);
      },
      ::testing::ExitedWithCode(7), "second 7;first 7");
}

// The local time agrees with the C library's own view of the host clock and zone.
// Both bounds come from the clock GetLocalTime reads: std::time() reads a coarser
// one, which may still stand in the last second or already in the next.
TEST(LocalTime, IsTheHostsLocalDateAndTime) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    timespec before{}, after{};
    ::clock_gettime(CLOCK_REALTIME, &before);
    win::SYSTEMTIME now;
    win::GetLocalTime(now);
    ::clock_gettime(CLOCK_REALTIME, &after);
    if (after.tv_sec != before.tv_sec) continue;  // a second passed in between
    std::tm local{};
    ::localtime_r(&before.tv_sec, &local);
    EXPECT_EQ(now.wYear, local.tm_year + 1900);
    EXPECT_EQ(now.wMonth, local.tm_mon + 1);
    EXPECT_EQ(now.wDay, local.tm_mday);
    EXPECT_EQ(now.wDayOfWeek, local.tm_wday);
    EXPECT_EQ(now.wHour, local.tm_hour);
    EXPECT_EQ(now.wMinute, local.tm_min);
    EXPECT_EQ(now.wSecond, local.tm_sec);
    EXPECT_GE(now.wMilliseconds, before.tv_nsec / 1000000);
    EXPECT_LE(now.wMilliseconds, after.tv_nsec / 1000000);
    return;
  }
  FAIL() << "every reading of the local time crossed a second";
}

}  // namespace

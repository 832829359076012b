// End-to-end runs of "/XOR " and "/DXR ": the key asked with the standard input box,
// the files scrambled and restored, and files that could not be read left alone.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "tests/e2e/commands_e2e.h"
#include "tests/testing/HeldFile.h"

namespace {

using commands_e2e::CommandRun;
using commands_e2e::kAppTitle;
using commands_e2e::ReadBytes;
using commands_e2e::WinPath;
using commands_e2e::WriteBytes;

namespace fs = std::filesystem;

class Scramble : public CommandRun {};

// chattr +i (or -i): true when the file system took the flag.
bool SetImmutable(const fs::path& path, bool on) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return ok;
}

// Takes the immutable flag off again, so that the scratch folder can go.
struct ImmutableFile {
  fs::path path;
  ~ImmutableFile() {
    if (!path.empty()) SetImmutable(path, false);
  }
};

unsigned Mode(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::string Binary() {
  std::string bytes;
  for (int b = 255; b >= 0; --b) bytes += static_cast<char>(b);
  return bytes + "Текст\r\n";
}

TEST_F(Scramble, XorTwiceWithTheSameKeyRestoresTheFile) {
  const std::filesystem::path file = data_ / "Тайна.bin";
  const std::string original = Binary();
  WriteBytes(file, original);
  Run("/XOR " + WinPath(file), {"answer input Пароль 1"});
  EXPECT_EQ(EndCode(), 0);
  EXPECT_EQ(EventKinds(), (std::vector<std::string>{"input", "msgbox"}));
  ASSERT_EQ(Events("input").size(), 1u);
  EXPECT_EQ((*Events("input")[0])["prompt"].text, "Key please");
  EXPECT_EQ((*Events("input")[0])["title"].text, kAppTitle);
  ExpectOneMessage("Complete", 64);
  const std::string scrambled = ReadBytes(file);
  EXPECT_EQ(scrambled.size(), original.size());
  EXPECT_NE(scrambled, original);

  Run("/xor " + WinPath(file), {"answer input Пароль 1"});
  EXPECT_EQ(ReadBytes(file), original);
}

TEST_F(Scramble, XorCancelledWritesTheContentBackAndStillReportsComplete) {
  const std::filesystem::path file = data_ / "a.txt";
  WriteBytes(file, "unchanged\r\n");
  Run("/XOR " + WinPath(file), {"answer input"});
  EXPECT_EQ(ReadBytes(file), "unchanged\r\n");
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Complete"}));
}

TEST_F(Scramble, XorOnAFileHeldByAnotherProgramAsksNothingAndLeavesIt) {
  alsoQt_ = false;  // the Qt run's copy of the machine has no file held by another program
  const std::filesystem::path file = data_ / "held.txt";
  WriteBytes(file, "must survive");
  MakePrefix();
  OpenMachine();
  testing_support::HeldByAnotherProgram other(cp::FromUtf8(WinPath(file)));
  ASSERT_TRUE(other.Held());
  Run("/XOR " + WinPath(file), {"answer input key"});
  EXPECT_EQ(EndCode(), 0);
  EXPECT_TRUE(Events("input").empty()) << "nothing was read, so no key is asked";
  EXPECT_TRUE(Messages().empty()) << "nothing was scrambled, so no success is shown";
  EXPECT_EQ(ReadBytes(file), "must survive");
}

// A file that was read but could not be written back: the key is asked, the file
// stays as it was and the run says so instead of "Complete".
struct XorRefusedCase {
  const char* name;
  win::DWORD holdSharing;  // held by another program with this sharing during the run
  bool holds;
  bool readOnly;
  bool immutable;
};

class XorRefused : public Scramble, public ::testing::WithParamInterface<XorRefusedCase> {};

TEST_P(XorRefused, TheFileIsLeftAndAFailureIsShown) {
  alsoQt_ = false;  // the Qt run's copy of the machine has neither the holder nor the immutable flag
  const XorRefusedCase& c = GetParam();
  const fs::path file = data_ / "Тайна.txt";
  WriteBytes(file, "must survive");
  MakePrefix();
  ImmutableFile immutable;
  if (c.immutable) {
    if (!SetImmutable(file, true)) GTEST_SKIP() << "the file system refuses the immutable flag here";
    immutable.path = file;
  }
  if (c.readOnly) fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  std::unique_ptr<testing_support::HeldByAnotherProgram> other;
  if (c.holds) {
    OpenMachine();
    other = std::make_unique<testing_support::HeldByAnotherProgram>(cp::FromUtf8(WinPath(file)), c.holdSharing);
    ASSERT_TRUE(other->Held());
  }
  Run("/XOR " + WinPath(file), {"answer input ключ"});
  EXPECT_EQ(EndCode(), 0);
  EXPECT_EQ(EventKinds(), (std::vector<std::string>{"input", "msgbox"}));
  ExpectOneMessage("Файл не записан", 16);  // OK only, critical icon
  EXPECT_EQ(ReadBytes(file), "must survive");
  if (c.readOnly) {
    EXPECT_EQ(Mode(file), 0444u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, XorRefused,
    ::testing::Values(XorRefusedCase{"HeldWithReadSharing", win::FILE_SHARE_READ, true, false, false},
                      XorRefusedCase{"ReadOnly", 0, false, true, false},
                      XorRefusedCase{"Immutable", 0, false, false, true}),
    [](const ::testing::TestParamInfo<XorRefusedCase>& caseInfo) { return std::string(caseInfo.param.name); });

// One entry of a kind beside an ordinary file, below the folder /DXR scrambles;
// outside/ lies beside the folder.
struct DxrEntryCase {
  const char* name;
  std::function<void(const fs::path& tree, const fs::path& outside)> prepare;
  std::function<void(const fs::path& tree, const fs::path& outside)> check;
  bool written;                     // the entry counts as written back (or is no file of the walk)
  const char* immutable = nullptr;  // the entry to make immutable, below the folder
};

class DxrEntries : public Scramble, public ::testing::WithParamInterface<DxrEntryCase> {};

const std::string kSecret = "тайное содержимое\r\n";

TEST_P(DxrEntries, TheWalkRewritesOnlyWhatItMayAndSaysWhatItCouldNot) {
  alsoQt_ = false;  // the Qt run's copy of the machine keeps no hard links or immutable flags
  const DxrEntryCase& c = GetParam();
  const fs::path tree = data_ / "tree", outside = data_ / "outside";
  WriteBytes(tree / "plain.txt", kSecret);
  fs::create_directories(outside);
  c.prepare(tree, outside);
  ImmutableFile immutable;
  if (c.immutable) {
    if (!SetImmutable(tree / c.immutable, true)) GTEST_SKIP() << "the file system refuses the immutable flag here";
    immutable.path = tree / c.immutable;
  }
  Run("/DXR " + WinPath(tree), {"answer input ключ"});
  EXPECT_EQ(EndCode(), 0);
  if (c.written) ExpectOneMessage("Work Complete!", 0);
  else ExpectOneMessage("Не записано файлов: 1", 16);
  EXPECT_NE(ReadBytes(tree / "plain.txt"), kSecret);
  EXPECT_EQ(ReadBytes(tree / "plain.txt").size(), kSecret.size());
  c.check(tree, outside);
}

bool SameFile(const fs::path& a, const fs::path& b) {
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_ino == sb.st_ino && sa.st_dev == sb.st_dev;
}

INSTANTIATE_TEST_SUITE_P(
    Entries, DxrEntries,
    ::testing::Values(
        DxrEntryCase{"FileLinkLeftAlone",
                     [](const fs::path& tree, const fs::path& outside) {
                       WriteBytes(outside / "target.txt", kSecret);
                       fs::create_symlink("../outside/target.txt", tree / "link.txt");
                     },
                     [](const fs::path& tree, const fs::path& outside) {
                       EXPECT_TRUE(fs::is_symlink(tree / "link.txt"));
                       EXPECT_EQ(fs::read_symlink(tree / "link.txt"), "../outside/target.txt");
                       EXPECT_EQ(ReadBytes(outside / "target.txt"), kSecret);
                     },
                     true},
        DxrEntryCase{"ReadOnlyRefused",
                     [](const fs::path& tree, const fs::path&) {
                       WriteBytes(tree / "ro.txt", kSecret);
                       ::chmod((tree / "ro.txt").c_str(), 0444);
                     },
                     [](const fs::path& tree, const fs::path&) {
                       EXPECT_EQ(ReadBytes(tree / "ro.txt"), kSecret);
                       EXPECT_EQ(Mode(tree / "ro.txt"), 0444u);
                     },
                     false},
        DxrEntryCase{"ModeKept",
                     [](const fs::path& tree, const fs::path&) {
                       WriteBytes(tree / "run.sh", kSecret);
                       ::chmod((tree / "run.sh").c_str(), 0751);
                     },
                     [](const fs::path& tree, const fs::path&) {
                       EXPECT_NE(ReadBytes(tree / "run.sh"), kSecret);
                       EXPECT_EQ(Mode(tree / "run.sh"), 0751u);
                     },
                     true},
        DxrEntryCase{"HardLinkToAnOutsideNameStaysJoined",
                     [](const fs::path& tree, const fs::path& outside) {
                       WriteBytes(outside / "other name.txt", kSecret);
                       fs::create_hard_link(outside / "other name.txt", tree / "joined.txt");
                     },
                     [](const fs::path& tree, const fs::path& outside) {
                       EXPECT_TRUE(SameFile(tree / "joined.txt", outside / "other name.txt"));
                       EXPECT_NE(ReadBytes(tree / "joined.txt"), kSecret);
                       EXPECT_EQ(ReadBytes(tree / "joined.txt"), ReadBytes(tree / "plain.txt"));
                     },
                     true},
        // Scrambled once, not once for each name (twice would restore it).
        DxrEntryCase{"TwoNamesInTheFolderAreOneFile",
                     [](const fs::path& tree, const fs::path&) {
                       WriteBytes(tree / "a.txt", kSecret);
                       fs::create_directories(tree / "sub");
                       fs::create_hard_link(tree / "a.txt", tree / "sub/b.txt");
                     },
                     [](const fs::path& tree, const fs::path&) {
                       EXPECT_TRUE(SameFile(tree / "a.txt", tree / "sub/b.txt"));
                       EXPECT_EQ(ReadBytes(tree / "a.txt"), ReadBytes(tree / "plain.txt"));
                     },
                     true},
        DxrEntryCase{"ImmutableRefused",
                     [](const fs::path& tree, const fs::path&) { WriteBytes(tree / "fixed.txt", kSecret); },
                     [](const fs::path& tree, const fs::path&) { EXPECT_EQ(ReadBytes(tree / "fixed.txt"), kSecret); },
                     false, "fixed.txt"}),
    [](const ::testing::TestParamInfo<DxrEntryCase>& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(Scramble, DxrScramblesEveryFileBelowTheFolderAndTwiceRestoresThem) {
  const std::map<std::string, std::string> files = {
      {"top.txt", "верхний файл"}, {"sub/inner.bin", Binary()}, {"sub/deeper/empty.txt", ""}, {"sub/deeper/x.dat", "x"}};
  for (const auto& [name, bytes] : files) WriteBytes(data_ / "tree" / name, bytes);
  Run("/DXR " + WinPath(data_ / "tree"), {"answer input ключ"});
  EXPECT_EQ(EndCode(), 0);
  ASSERT_EQ(Events("input").size(), 1u);
  EXPECT_EQ((*Events("input")[0])["prompt"].text, "PassKey");
  EXPECT_EQ((*Events("input")[0])["title"].text, kAppTitle);
  ExpectOneMessage("Work Complete!", 0);  // OK only, no icon
  for (const auto& [name, bytes] : files) {
    if (!bytes.empty()) {
      EXPECT_NE(ReadBytes(data_ / "tree" / name), bytes) << name;
    }
  }
  Run("/DXR " + WinPath(data_ / "tree") + "\\", {"answer input ключ"});
  for (const auto& [name, bytes] : files) EXPECT_EQ(ReadBytes(data_ / "tree" / name), bytes) << name;
}

TEST_F(Scramble, DxrLeavesAHeldFileAloneAndScramblesTheOthers) {
  alsoQt_ = false;  // the Qt run's copy of the machine has no file held by another program
  WriteBytes(data_ / "tree/a.txt", "free one");
  WriteBytes(data_ / "tree/b.txt", "held one");
  MakePrefix();
  OpenMachine();
  testing_support::HeldByAnotherProgram other(cp::FromUtf8(WinPath(data_ / "tree/b.txt")));
  ASSERT_TRUE(other.Held());
  Run("/DXR " + WinPath(data_ / "tree"), {"answer input k"});
  EXPECT_NE(ReadBytes(data_ / "tree/a.txt"), "free one");
  EXPECT_EQ(ReadBytes(data_ / "tree/b.txt"), "held one");
  ExpectOneMessage("Не записано файлов: 1", 16);  // OK only, critical icon
}

TEST_F(Scramble, DxrOnAPathThatNamesNoFolderScramblesNothingAndEnds) {
  Run("/DXR " + WinPath(data_ / "missing"), {"answer input k"});
  EXPECT_EQ(EndCode(), 0);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Work Complete!"}));
  EXPECT_FALSE(std::filesystem::exists(data_ / "missing"));
}

}  // namespace

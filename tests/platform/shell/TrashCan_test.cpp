// The Recycle Bin: what the trash folders hold after a deletion, read back and put
// back by the desktop's own trash tools (trash-cli).
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "platform/shell.h"
#include "tests/testing/HeldFile.h"
#include "tests/testing/RunProgram.h"
#include "tests/testing/TempPrefix.h"

namespace fs = std::filesystem;
using testing_support::TempPrefix;

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int Delete(const Text& path) {
  win::SHFILEOPSTRUCT op;
  op.wFunc = win::FO_DELETE;
  op.pFrom = path;
  op.fFlags = win::FOF_ALLOWUNDO;
  return win::SHFileOperationA(op);
}

class TrashTest : public ::testing::Test {
 protected:
  std::string HomeTrash() const { return machine.Home() + "/.local/share/Trash"; }
  std::string InfoOf(const std::string& trash, const std::string& name) const {
    return Slurp(trash + "/info/" + name + ".trashinfo");
  }
  // trash-cli's tools, on this test's home trash, run in the folder given.
  zemfo_test::RunResult TrashTool(const std::string& tool, const std::string& folder,
                                  const std::string& input = {}) const {
    zemfo_test::RunOptions options;
    options.environment["HOME"] = machine.Home();
    options.environment["XDG_DATA_HOME"] = machine.Home() + "/.local/share";
    options.workingDirectory = folder;
    options.standardInput = input;
    return zemfo_test::RunProgram("/usr/bin/" + tool, options);
  }
  TempPrefix machine;
};

TEST_F(TrashTest, FileGoesToTheHomeTrashWithItsEncodedPathAndDate) {
  const struct {
    const char* name;
    const char* encoded;
  } cases[] = {
      {"plain.txt", "plain.txt"},
      {"with blank.txt", "with%20blank.txt"},
      {"100%.txt", "100%25.txt"},
      {"Отчёт.doc", "%D0%9E%D1%82%D1%87%D1%91%D1%82.doc"},
  };
  for (const auto& c : cases) {
    machine.MakeFile(c.name, "content");
    ASSERT_EQ(Delete(machine.Path(c.name)), 0) << c.name;
    EXPECT_FALSE(machine.Exists(c.name)) << c.name;
    EXPECT_EQ(Slurp(HomeTrash() + "/files/" + c.name), "content") << c.name;
    std::string info = InfoOf(HomeTrash(), c.name);
    EXPECT_TRUE(std::regex_search(info, std::regex("^\\[Trash Info\\]\nPath=(.*)\nDeletionDate="
                                                   "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n$")))
        << info;
    // The data folder's own path holds only plain characters.
    EXPECT_NE(info.find("Path=" + machine.Host() + "/" + c.encoded + "\n"), std::string::npos) << info;
  }
}

TEST_F(TrashTest, SameNameTwiceGetsTwoEntriesAndTrashCliPutsBothBack) {
  machine.MakeFile("dup.txt", "first");
  ASSERT_EQ(Delete(machine.Path("dup.txt")), 0);
  machine.MakeFile("dup.txt", "second");
  ASSERT_EQ(Delete(machine.Path("dup.txt")), 0);
  EXPECT_EQ(fs::directory_iterator(HomeTrash() + "/files") == fs::directory_iterator(), false);
  int count = 0;
  for (const auto& e : fs::directory_iterator(HomeTrash() + "/info")) {
    (void)e;
    ++count;
  }
  EXPECT_EQ(count, 2);

  auto list = TrashTool("trash-list", machine.Host());
  ASSERT_EQ(list.exitCode, 0) << list.standardError;
  std::string original = machine.Host() + "/dup.txt";
  std::size_t first = list.standardOutput.find(original);
  ASSERT_NE(first, std::string::npos) << list.standardOutput;
  EXPECT_NE(list.standardOutput.find(original, first + 1), std::string::npos) << list.standardOutput;

  auto restore = TrashTool("trash-restore", machine.Host(), "0\n");
  EXPECT_EQ(restore.exitCode, 0) << restore.standardOutput << restore.standardError;
  ASSERT_TRUE(machine.Exists("dup.txt")) << restore.standardOutput;
  std::string back = machine.ReadFile("dup.txt");
  EXPECT_TRUE(back == "first" || back == "second") << back;
}

TEST_F(TrashTest, FolderGoesWholeAndComesBackWhole) {
  machine.MakeFile("tree/a.txt", "a");
  machine.MakeFile("tree/sub/b.txt", "b");
  machine.MakeFolder("tree/empty");
  ASSERT_EQ(Delete(machine.Path("tree")), 0);
  EXPECT_FALSE(machine.Exists("tree"));
  EXPECT_EQ(Slurp(HomeTrash() + "/files/tree/sub/b.txt"), "b");

  auto list = TrashTool("trash-list", machine.Host());
  EXPECT_NE(list.standardOutput.find(machine.Host() + "/tree\n"), std::string::npos) << list.standardOutput;
  auto restore = TrashTool("trash-restore", machine.Host(), "0\n");
  EXPECT_EQ(machine.ReadFile("tree/a.txt"), "a") << restore.standardOutput << restore.standardError;
  EXPECT_EQ(machine.ReadFile("tree/sub/b.txt"), "b");
  EXPECT_TRUE(machine.Exists("tree/empty"));
}

TEST_F(TrashTest, TrashedFoldersAreInTheSizeCache) {
  machine.MakeFile("my dir/a.bin", std::string(10000, 'a'));
  machine.MakeFile("my dir/sub/b.bin", std::string(5000, 'b'));
  machine.MakeFile("plain.txt", "file");
  machine.MakeFolder("second");
  ASSERT_EQ(Delete(machine.Path("my dir")), 0);
  ASSERT_EQ(Delete(machine.Path("plain.txt")), 0);
  ASSERT_EQ(Delete(machine.Path("second")), 0);
  auto du = [](const std::string& path) {
    std::uintmax_t total = 0;
    struct stat st;
    ::lstat(path.c_str(), &st);
    total += static_cast<std::uintmax_t>(st.st_blocks) * 512;
    for (const auto& e : fs::recursive_directory_iterator(path)) {
      ::lstat(e.path().c_str(), &st);
      total += static_cast<std::uintmax_t>(st.st_blocks) * 512;
    }
    return total;
  };
  auto mtime = [this](const std::string& name) {
    struct stat st;
    ::stat((HomeTrash() + "/info/" + name + ".trashinfo").c_str(), &st);
    return std::to_string(st.st_mtime);
  };
  std::string expected = std::to_string(du(HomeTrash() + "/files/my dir")) + " " + mtime("my dir") + " my%20dir\n" +
                         std::to_string(du(HomeTrash() + "/files/second")) + " " + mtime("second") + " second\n";
  EXPECT_EQ(Slurp(HomeTrash() + "/directorysizes"), expected);
  // A folder no longer in the trash leaves the cache with the next update.
  fs::remove_all(HomeTrash() + "/files/my dir");
  machine.MakeFolder("third");
  ASSERT_EQ(Delete(machine.Path("third")), 0);
  std::string sizes = Slurp(HomeTrash() + "/directorysizes");
  EXPECT_EQ(sizes.find("my%20dir"), std::string::npos) << sizes;
  EXPECT_NE(sizes.find(" second\n"), std::string::npos) << sizes;
  EXPECT_NE(sizes.find(" third\n"), std::string::npos) << sizes;
}

TEST_F(TrashTest, LinkGoesItselfNeverWhatItPointsTo) {
  machine.MakeFile("kept/file.txt", "kept");
  machine.MakeLink("link", machine.Host("kept"));
  ASSERT_EQ(Delete(machine.Path("link")), 0);
  EXPECT_FALSE(machine.Exists("link"));
  EXPECT_EQ(machine.ReadFile("kept/file.txt"), "kept");
  EXPECT_TRUE(fs::is_symlink(HomeTrash() + "/files/link"));
}

TEST_F(TrashTest, NamesAreFoundWithoutRegardToCase) {
  machine.MakeFile("Mixed.TXT", "x");
  ASSERT_EQ(Delete(machine.Path("mixed.txt")), 0);
  EXPECT_FALSE(machine.Exists("Mixed.TXT"));
  EXPECT_TRUE(fs::exists(HomeTrash() + "/files/Mixed.TXT"));
}

TEST_F(TrashTest, FailuresLeaveEverythingAsItWas) {
  EXPECT_EQ(Delete(machine.Path("missing.txt")), static_cast<int>(win::ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(fs::exists(HomeTrash() + "/info") && !fs::is_empty(HomeTrash() + "/info"));

  machine.MakeFile("held.txt", "held");
  {
    testing_support::HeldByAnotherProgram holder(machine.Path("held.txt"), win::FILE_SHARE_READ);
    ASSERT_TRUE(holder.Held());
    EXPECT_EQ(Delete(machine.Path("held.txt")), static_cast<int>(win::ERROR_SHARING_VIOLATION));
    EXPECT_EQ(machine.ReadFile("held.txt"), "held");
  }
  // A folder with a held file inside stays whole.
  machine.MakeFile("box/inner.txt", "in");
  {
    testing_support::HeldByAnotherProgram holder(machine.Path("box/inner.txt"), win::FILE_SHARE_READ);
    ASSERT_TRUE(holder.Held());
    EXPECT_EQ(Delete(machine.Path("box")), static_cast<int>(win::ERROR_SHARING_VIOLATION));
    EXPECT_EQ(machine.ReadFile("box/inner.txt"), "in");
  }
  EXPECT_FALSE(fs::exists(HomeTrash() + "/info") && !fs::is_empty(HomeTrash() + "/info"));
  // Drive roots are never taken.
  EXPECT_NE(Delete(u"C:\\"), 0);
  EXPECT_TRUE(fs::exists(machine.Prefix() + "/drive_c/WINDOWS"));
}

TEST_F(TrashTest, WithoutUndoTheItemIsDeletedForGood) {
  machine.MakeFile("gone/x.txt", "x");
  win::SHFILEOPSTRUCT op;
  op.wFunc = win::FO_DELETE;
  op.pFrom = machine.Path("gone");
  EXPECT_EQ(win::SHFileOperationA(op), 0);
  EXPECT_FALSE(machine.Exists("gone"));
  EXPECT_FALSE(fs::exists(HomeTrash() + "/files/gone"));
}

// A second volume: a small tmpfs mounted inside the data folder.
class OtherVolumeTrash : public TrashTest {
 protected:
  void SetUp() override {
    machine.MakeFolder("vol");
    if (::mount("tmpfs", machine.Host("vol").c_str(), "tmpfs", 0, "size=4m,mode=0777") != 0)
      GTEST_SKIP() << "cannot mount a tmpfs here (needs root): " << std::strerror(errno);
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) ::umount2(machine.Host("vol").c_str(), MNT_DETACH);
  }
  std::string VolumeTrash() const { return machine.Host("vol") + "/.Trash-" + std::to_string(::getuid()); }
  bool mounted_ = false;
};

TEST_F(OtherVolumeTrash, GoesToTheVolumesOwnTrashWithARelativePath) {
  machine.MakeFile("vol/dir/file.txt", "on the volume");
  ASSERT_EQ(Delete(machine.Path("vol/dir/file.txt")), 0);
  EXPECT_FALSE(machine.Exists("vol/dir/file.txt"));
  EXPECT_EQ(Slurp(VolumeTrash() + "/files/file.txt"), "on the volume");
  EXPECT_NE(InfoOf(VolumeTrash(), "file.txt").find("\nPath=dir/file.txt\n"), std::string::npos);
  struct stat st;
  ASSERT_EQ(::stat(VolumeTrash().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_FALSE(fs::exists(HomeTrash() + "/files/file.txt"));

  auto list = TrashTool("trash-list", machine.Host("vol"));
  EXPECT_NE(list.standardOutput.find(machine.Host("vol/dir/file.txt")), std::string::npos)
      << list.standardOutput << list.standardError;
  auto restore = TrashTool("trash-restore", machine.Host("vol"), "0\n");
  EXPECT_EQ(machine.ReadFile("vol/dir/file.txt"), "on the volume") << restore.standardOutput << restore.standardError;
}

TEST_F(OtherVolumeTrash, AnAdministratorsStickyTrashIsUsedPerUser) {
  fs::create_directory(machine.Host("vol/.Trash"));
  ::chmod(machine.Host("vol/.Trash").c_str(), 01777);
  machine.MakeFile("vol/f.txt", "f");
  ASSERT_EQ(Delete(machine.Path("vol/f.txt")), 0);
  EXPECT_TRUE(fs::exists(machine.Host("vol/.Trash/" + std::to_string(::getuid()) + "/files/f.txt")));
  EXPECT_FALSE(fs::exists(VolumeTrash()));
}

TEST_F(OtherVolumeTrash, ANonStickyTrashIsPassedOver) {
  fs::create_directory(machine.Host("vol/.Trash"));
  ::chmod(machine.Host("vol/.Trash").c_str(), 0777);
  machine.MakeFile("vol/f.txt", "f");
  ASSERT_EQ(Delete(machine.Path("vol/f.txt")), 0);
  EXPECT_TRUE(fs::exists(VolumeTrash() + "/files/f.txt"));
  EXPECT_FALSE(fs::exists(machine.Host("vol/.Trash/" + std::to_string(::getuid()))));
}

TEST_F(OtherVolumeTrash, AVolumeTrashThatCannotBeMadeFallsBackToTheHomeTrash) {
  // Something that is not a folder stands where the volume's trash would go.
  std::ofstream(VolumeTrash()) << "in the way";
  machine.MakeFile("vol/tree/deep/x.bin", std::string(100000, 'x'));
  ASSERT_EQ(Delete(machine.Path("vol/tree")), 0);
  EXPECT_FALSE(machine.Exists("vol/tree"));
  EXPECT_EQ(Slurp(HomeTrash() + "/files/tree/deep/x.bin"), std::string(100000, 'x'));
  EXPECT_NE(InfoOf(HomeTrash(), "tree").find("\nPath=" + machine.Host("vol/tree") + "\n"), std::string::npos);
}

TEST_F(OtherVolumeTrash, ACopyThatDoesNotFitLosesNothing) {
  // The home trash on a full volume: the copy fails and the original stays.
  machine.MakeFolder("fullhome");
  if (::mount("tmpfs", machine.Host("fullhome").c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a second tmpfs: " << std::strerror(errno);
  setenv("XDG_DATA_HOME", machine.Host("fullhome").c_str(), 1);
  std::ofstream(VolumeTrash()) << "in the way";
  machine.MakeFile("vol/big.bin", std::string(1 << 20, 'b'));
  EXPECT_NE(Delete(machine.Path("vol/big.bin")), 0);
  EXPECT_EQ(machine.ReadFile("vol/big.bin").size(), std::size_t{1} << 20);
  EXPECT_FALSE(fs::exists(machine.Host("fullhome/Trash/files/big.bin")));
  EXPECT_FALSE(fs::exists(machine.Host("fullhome/Trash/info/big.bin.trashinfo")));
  ::umount2(machine.Host("fullhome").c_str(), MNT_DETACH);
}

// A copy into another volume's trash whose original can only partly go (here a file
// system is mounted inside it, which the deletion never enters): what went lives on
// in the trash's copy, which therefore stays.
TEST_F(OtherVolumeTrash, AnOriginalThatOnlyPartlyGoesKeepsItsCopyInTheTrash) {
  std::ofstream(VolumeTrash()) << "in the way";
  machine.MakeFile("vol/tree/a.txt", "only copy soon");
  machine.MakeFolder("vol/tree/inner");
  if (::mount("tmpfs", machine.Host("vol/tree/inner").c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a second tmpfs: " << std::strerror(errno);
  machine.MakeFile("vol/tree/inner/keep.txt", "keep");
  EXPECT_NE(Delete(machine.Path("vol/tree")), 0);
  EXPECT_EQ(machine.ReadFile("vol/tree/inner/keep.txt"), "keep");
  EXPECT_FALSE(machine.Exists("vol/tree/a.txt"));
  EXPECT_EQ(Slurp(HomeTrash() + "/files/tree/a.txt"), "only copy soon");
  EXPECT_TRUE(fs::exists(HomeTrash() + "/info/tree.trashinfo"));
  ::umount2(machine.Host("vol/tree/inner").c_str(), MNT_DETACH);
}

}  // namespace

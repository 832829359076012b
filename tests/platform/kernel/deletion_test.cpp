// The deletion inside a folder, and mount points as listings and attributes show
// them: bind mounts of the same file system included.
#include <stdio.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/machine.h"
#include "tests/testing/HeldFile.h"
#include "tests/testing/HostFixtures.h"
#include "tests/testing/TempPrefix.h"

using testing_support::SpecialKind;
using testing_support::TempPrefix;
using testing_support::TempPrefixTest;
namespace fs = std::filesystem;
using namespace win;

namespace {

class DeleteWithinTest : public TempPrefixTest {
 protected:
  void TearDown() override {
    for (const std::string& target : mounts_) ::umount2(target.c_str(), MNT_DETACH);
  }
  // Binds the folder source onto the folder relative (made here); empty, else why not.
  std::string Bind(const std::string& source, const std::string& relative) {
    machine.MakeFolder(relative);
    if (::mount(machine.Host(source).c_str(), machine.Host(relative).c_str(), nullptr, MS_BIND, nullptr) != 0)
      return std::string("a bind mount is refused: ") + std::strerror(errno);
    mounts_.push_back(machine.Host(relative));
    return {};
  }
  // The find record of name in the folder relative.
  WIN32_FIND_DATA Record(const std::string& relative, const Text& name) {
    WIN32_FIND_DATA found, data;
    HANDLE find = FindFirstFileA(machine.Path(relative) + u"\\*", data);
    EXPECT_NE(find, INVALID_HANDLE_VALUE);
    if (find == INVALID_HANDLE_VALUE) return found;
    do {
      if (data.cFileName == name) found = data;
    } while (FindNextFileA(find, data));
    FindClose(find);
    return found;
  }
  std::vector<std::string> mounts_;
};

TEST_F(DeleteWithinTest, ABindMountOfTheSameFileSystemIsAMountPoint) {
  machine.MakeFile("source/canary.txt", "canary");
  machine.MakeFolder("tree");
  machine.MakeLink("tree/link", machine.Host("source"));
  const std::string why = Bind("source", "tree/bound");
  if (!why.empty()) GTEST_SKIP() << why;
  EXPECT_EQ(GetFileAttributesA(machine.Path("tree/bound")), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
  // The find records tell a mount point from a link by the reparse tag.
  const WIN32_FIND_DATA bound = Record("tree", u"bound"), link = Record("tree", u"link");
  EXPECT_EQ(bound.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(bound.dwReserved0, IO_REPARSE_TAG_MOUNT_POINT);
  EXPECT_EQ(link.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT, FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(link.dwReserved0, IO_REPARSE_TAG_SYMLINK);
  EXPECT_EQ(Record("", u"source").dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
  EXPECT_FALSE(RemoveDirectoryA(machine.Path("tree/bound")));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // Neither a deletion of the tree nor of a path through the mount reaches the canary.
  EXPECT_FALSE(DeleteWithin(machine.Path("tree"), machine.Path("tree/bound/canary.txt"), DELETE_WITHIN_FILE));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(DeleteWithin(machine.Path("tree"), machine.Path("tree"), DELETE_WITHIN_TREE));
  EXPECT_EQ(machine.ReadFile("source/canary.txt"), "canary");
  EXPECT_FALSE(machine.Exists("tree/link"));
  // A start that is the mount point is emptied; the mount point stays.
  EXPECT_FALSE(DeleteWithin(machine.Path("tree/bound"), machine.Path("tree/bound"), DELETE_WITHIN_TREE));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(machine.List("source"), std::vector<std::string>{});
}

TEST_F(DeleteWithinTest, Results) {
  machine.MakeFile("tree/a.txt", "a");
  machine.MakeFile("tree/sub/b.txt", "b");
  machine.MakeFile("out/keep.txt", "keep");
  machine.MakeFile("out/sub/b.txt", "keep");
  machine.MakeLink("tree/linked", machine.Host("out"));
  machine.MakeLink("startlink", machine.Host("out"));
  struct Case {
    const char* within;
    const char* path;
    DWORD what;
    DWORD error;
  };
  const Case cases[] = {
      {"tree", "out/keep.txt", DELETE_WITHIN_FILE, ERROR_ACCESS_DENIED},           // not below within
      {"tree", "tree/../out/keep.txt", DELETE_WITHIN_FILE, ERROR_ACCESS_DENIED},   // folded out of it
      {"tree", "tree/linked/keep.txt", DELETE_WITHIN_FILE, ERROR_PATH_NOT_FOUND},  // through a link
      {"tree", "tree/linked/sub", DELETE_WITHIN_TREE, ERROR_PATH_NOT_FOUND},
      {"startlink", "startlink/keep.txt", DELETE_WITHIN_FILE, ERROR_PATH_NOT_FOUND},
      {"startlink", "startlink/sub", DELETE_WITHIN_TREE, ERROR_PATH_NOT_FOUND},
      {"tree", "tree/sub", DELETE_WITHIN_FILE, ERROR_DIRECTORY},  // a folder is no file
      {"tree", "tree/missing.txt", DELETE_WITHIN_FILE, ERROR_FILE_NOT_FOUND},
      {"tree", "tree/missing/x.txt", DELETE_WITHIN_FILE, ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    SetLastError(0);
    EXPECT_FALSE(DeleteWithin(machine.Path(c.within), machine.Path(c.path), c.what));
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_EQ(machine.ReadFile("out/keep.txt"), "keep");
  EXPECT_EQ(machine.ReadFile("out/sub/b.txt"), "keep");
  EXPECT_TRUE(machine.Exists("tree/sub/b.txt"));
  // Named last, a link goes itself, as a file or as a tree.
  EXPECT_TRUE(DeleteWithin(machine.Path("tree"), machine.Path("tree/linked"), DELETE_WITHIN_FILE));
  EXPECT_TRUE(DeleteWithin(machine.Path("startlink"), machine.Path("startlink"), DELETE_WITHIN_TREE));
  EXPECT_FALSE(machine.Exists("tree/linked"));
  EXPECT_FALSE(machine.Exists("startlink"));
  EXPECT_EQ(machine.ReadFile("out/keep.txt"), "keep");
  EXPECT_TRUE(DeleteWithin(machine.Path("tree"), machine.Path("tree"), DELETE_WITHIN_TREE));
  EXPECT_FALSE(machine.Exists("tree"));
}

// The identity a deletion of one file is given: GetFileInformationByHandle's, as a
// program that read the file has it.
BY_HANDLE_FILE_INFORMATION InformationOf(const Text& path) {
  BY_HANDLE_FILE_INFORMATION info;
  HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
  EXPECT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(GetFileInformationByHandle(file, info));
  CloseHandle(file);
  return info;
}

// The file goes only while its name holds it as it was read; whatever else the
// name holds by then stays.
TEST_F(DeleteWithinTest, AFileGoesOnlyAsItWasRead) {
  struct Case {
    const char* what;
    const char* name;  // the name deleted, below tree/sub
    std::function<void(TempPrefix&)> meanwhile;
    bool goes;
    std::vector<std::string> left;  // what tree/sub holds afterwards
  };
  const Case cases[] = {
      {"unchanged", "a.txt", [](TempPrefix&) {}, true, {}},
      {"grown",
       "a.txt",
       [](TempPrefix& m) { std::ofstream(m.Host("tree/sub/a.txt"), std::ios::app) << "more"; },
       false,
       {"a.txt"}},
      {"replaced",
       "a.txt",
       [](TempPrefix& m) {
         m.MakeFile("tree/sub/new.txt", "a");
         fs::rename(m.Host("tree/sub/new.txt"), m.Host("tree/sub/a.txt"));
       },
       false,
       {"a.txt"}},
      {"gone", "a.txt", [](TempPrefix& m) { fs::remove(m.Host("tree/sub/a.txt")); }, false, {}},
      {"a case twin answers",
       "a.txt",
       [](TempPrefix& m) {
         fs::remove(m.Host("tree/sub/a.txt"));
         m.MakeFile("tree/sub/A.txt", "a");
       },
       false,
       {"A.txt"}},
      // Read through a link: the link goes as a link, the file it leads to stays.
      {"a link", "link.txt", [](TempPrefix&) {}, true, {"a.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(machine.Host("tree"));
    machine.MakeFile("tree/sub/a.txt", "a");
    machine.MakeLink("tree/sub/link.txt", machine.Host("tree/sub/a.txt"));
    if (std::string(c.name) != "link.txt") fs::remove(machine.Host("tree/sub/link.txt"));
    const Text path = machine.Path(std::string("tree/sub/") + c.name);
    const BY_HANDLE_FILE_INFORMATION info = InformationOf(path);
    c.meanwhile(machine);
    SetLastError(0);
    EXPECT_EQ(DeleteFileWithin(machine.Path("tree"), path, info), c.goes);
    if (!c.goes) {
      EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    }
    EXPECT_EQ(machine.List("tree/sub"), c.left);
  }
}

// In a batch, a file goes through the folder the last one left open only while its
// path still reaches that folder's entry: the folder swapped for a link, or renamed
// and made anew, between two files of it.
TEST_F(DeleteWithinTest, ABatchGoesThroughTheKeptFolderOnlyWhereThePathStillReachesIt) {
  machine.MakeFile("tree/sub/1.txt", "1");
  machine.MakeFile("tree/sub/2.txt", "2");
  machine.MakeFile("tree/sub/3.txt", "3");
  machine.MakeFile("tree/sub/4.txt", "4");
  machine.MakeFile("out/2.txt", "canary");
  machine.MakeLink("spare/sub", machine.Host("out"));
  const std::string sub = machine.Host("tree/sub"), spare = machine.Host("spare/sub");
  auto exchange = [&] {
    ASSERT_EQ(::renameat2(AT_FDCWD, sub.c_str(), AT_FDCWD, spare.c_str(), RENAME_EXCHANGE), 0) << std::strerror(errno);
  };
  auto remove = [&](const char* name) {
    return DeleteWithin(machine.Path("tree"), machine.Path(std::string("tree/sub/") + name), DELETE_WITHIN_FILE);
  };
  const DeletionBatch batch;
  EXPECT_TRUE(remove("1.txt"));
  exchange();
  SetLastError(0);
  EXPECT_FALSE(remove("2.txt"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(machine.ReadFile("out/2.txt"), "canary");
  EXPECT_EQ(machine.ReadFile("spare/sub/2.txt"), "2");
  exchange();
  EXPECT_TRUE(remove("2.txt"));
  // Renamed away, and a folder of the same name with a file of the same name made.
  fs::rename(sub, machine.Host("tree/old"));
  machine.MakeFile("tree/sub/3.txt", "new");
  EXPECT_TRUE(remove("3.txt"));
  EXPECT_EQ(machine.List("tree/old"), (std::vector<std::string>{"3.txt", "4.txt"}));
  EXPECT_TRUE(machine.List("tree/sub").empty());
  EXPECT_TRUE(DeleteWithin(machine.Path("tree"), machine.Path("tree/old/4.txt"), DELETE_WITHIN_FILE));
  EXPECT_EQ(machine.List("tree/old"), std::vector<std::string>{"3.txt"});
}

// A file another program holds without sharing deletion stays, its attributes
// cleared as the attribute call before a deletion clears them; a read-only hidden
// file goes.
TEST_F(DeleteWithinTest, AttributesAndHeldFiles) {
  machine.MakeFile("tree/held.txt", "h");
  machine.MakeFile("tree/ro.txt", "r");
  testing_support::HeldByAnotherProgram holder(machine.Path("tree/held.txt"));
  ASSERT_TRUE(holder.Held());
  ASSERT_TRUE(SetFileAttributesA(machine.Path("tree/held.txt"), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(SetFileAttributesA(machine.Path("tree/ro.txt"), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  EXPECT_TRUE(DeleteWithin(machine.Path("tree"), machine.Path("tree/ro.txt"), DELETE_WITHIN_FILE));
  EXPECT_FALSE(DeleteWithin(machine.Path("tree"), machine.Path("tree/held.txt"), DELETE_WITHIN_FILE));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(GetFileAttributesA(machine.Path("tree/held.txt")) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), 0u);
  EXPECT_FALSE(DeleteWithin(machine.Path("tree"), machine.Path("tree"), DELETE_WITHIN_TREE));
  EXPECT_EQ(machine.List("tree"), std::vector<std::string>{"held.txt"});
}

// A drive root is emptied, never removed.
TEST_F(DeleteWithinTest, ADriveRootIsOnlyEmptied) {
  ASSERT_TRUE(CreateDirectoryA(u"C:\\Scratch"));
  EXPECT_FALSE(DeleteWithin(u"C:\\", u"C:\\", DELETE_WITHIN_TREE));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(PathFileExistsA(u"C:\\Scratch"));
  EXPECT_TRUE(DeleteWithin(u"C:\\", u"C:\\Scratch", DELETE_WITHIN_TREE));
  EXPECT_FALSE(PathFileExistsA(u"C:\\Scratch"));
  ASSERT_TRUE(CreateDirectoryA(u"C:\\Scratch"));
  EXPECT_TRUE(DeleteWithin(u"C:", u"C:", DELETE_WITHIN_CONTENTS));
  EXPECT_TRUE(PathFileExistsA(u"C:\\"));
  EXPECT_FALSE(PathFileExistsA(u"C:\\Scratch"));
}

class DeleteWithinSpecial : public TempPrefixTest, public ::testing::WithParamInterface<SpecialKind> {};

// DeleteFileA refuses a device, pipe or socket, as Windows has none to delete; the
// deletion of the tree tools removes its name like a file's.
TEST_P(DeleteWithinSpecial, GoesByItsName) {
  machine.MakeFolder("tree");
  std::string why = testing_support::MakeSpecial(GetParam(), machine.Host("tree/node"));
  if (!why.empty()) GTEST_SKIP() << why;
  EXPECT_TRUE(DeleteWithin(machine.Path("tree"), machine.Path("tree/node"), DELETE_WITHIN_FILE));
  EXPECT_EQ(machine.List("tree"), std::vector<std::string>{});
  why = testing_support::MakeSpecial(GetParam(), machine.Host("tree/node"));
  ASSERT_TRUE(why.empty()) << why;
  EXPECT_TRUE(DeleteWithin(machine.Path("tree"), machine.Path("tree"), DELETE_WITHIN_TREE));
  EXPECT_FALSE(machine.Exists("tree"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, DeleteWithinSpecial,
                         ::testing::Values(SpecialKind::CharDevice, SpecialKind::Fifo, SpecialKind::Socket),
                         [](const auto& p) { return std::string(testing_support::SpecialName(p.param)); });

}  // namespace

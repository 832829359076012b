// Entries by path: the tree copy of the trash's move across volumes, and files
// written whole or not at all.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/host/files.h"
#include "tests/testing/TempPrefix.h"

namespace {

namespace fs = std::filesystem;

class Entries : public ::testing::Test {
 protected:
  std::string Host(const std::string& relative) const { return machine_.Host(relative); }
  struct stat LinkStat(const std::string& relative) const {
    struct stat st = {};
    EXPECT_EQ(::lstat(Host(relative).c_str(), &st), 0) << relative;
    return st;
  }
  // A tmpfs of 64 KiB on the folder relative; false with the reason where refused.
  bool MountSmall(const std::string& relative, std::string& why) {
    machine_.MakeFolder(relative);
    if (::mount("tmpfs", Host(relative).c_str(), "tmpfs", 0, "size=64k") != 0) {
      why = std::string("mounting a tmpfs is refused: ") + std::strerror(errno);
      return false;
    }
    mounted_ = Host(relative);
    return true;
  }
  void TearDown() override {
    if (!mounted_.empty()) ::umount2(mounted_.c_str(), MNT_DETACH);
  }

  testing_support::TempPrefix machine_;
  std::string mounted_;
};

TEST_F(Entries, ATreeIsCopiedWithLinksAsLinksModesAndTimes) {
  machine_.MakeFile("from/a.txt", "alpha");
  machine_.MakeFile("from/sub/b.bin", std::string(200000, 'b'));
  machine_.MakeFolder("from/empty");
  machine_.MakeFile("outside/keep.txt", "keep");
  machine_.MakeLink("from/sub/link", Host("outside"));
  machine_.MakeLink("from/dangling", "nowhere/at/all");
  ASSERT_EQ(::chmod(Host("from/a.txt").c_str(), 0444), 0);
  ASSERT_EQ(::chmod(Host("from/sub").c_str(), 0750), 0);
  const struct timespec old[2] = {{1000000000, 0}, {1234567890, 123456789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, Host("from/sub/b.bin").c_str(), old, 0), 0);
  ASSERT_EQ(::utimensat(AT_FDCWD, Host("from/sub").c_str(), old, 0), 0);

  ASSERT_EQ(host::CopyTree(Host("from"), Host("to")), 0);
  EXPECT_EQ(machine_.ReadFile("to/a.txt"), "alpha");
  EXPECT_EQ(machine_.ReadFile("to/sub/b.bin"), std::string(200000, 'b'));
  EXPECT_TRUE(fs::is_directory(Host("to/empty")));
  EXPECT_EQ(LinkStat("to/a.txt").st_mode & 07777, 0444u);
  EXPECT_EQ(LinkStat("to/sub").st_mode & 07777, 0750u);
  for (const char* copied : {"to/sub/b.bin", "to/sub"}) {
    SCOPED_TRACE(copied);
    EXPECT_EQ(LinkStat(copied).st_mtim.tv_sec, old[1].tv_sec);
    EXPECT_EQ(LinkStat(copied).st_mtim.tv_nsec, old[1].tv_nsec);
  }
  EXPECT_EQ(fs::read_symlink(Host("to/sub/link")), Host("outside"));
  EXPECT_EQ(fs::read_symlink(Host("to/dangling")), "nowhere/at/all");
  EXPECT_EQ(machine_.List("outside"), std::vector<std::string>{"keep.txt"});
}

TEST_F(Entries, ACopyTreeFailureIsReportedAndNothingIsReplaced) {
  machine_.MakeFile("from/a.txt", "new");
  machine_.MakeFile("to/a.txt", "old");
  ASSERT_EQ(::mkfifo(Host("pipe").c_str(), 0600), 0);
  struct Case {
    const char* from;
    const char* to;
    int err;
  } const cases[] = {
      {"from", "to", EEXIST},                 // the target is there
      {"from/a.txt", "to/a.txt", EEXIST},     // a file is never copied over another
      {"pipe", "pipe-copy", EPERM},           // special files are not copied
      {"missing", "missing-copy", ENOENT},
      {"from/a.txt", "no/such/folder/a.txt", ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    EXPECT_EQ(host::CopyTree(Host(c.from), Host(c.to)), c.err);
  }
  EXPECT_EQ(machine_.ReadFile("to/a.txt"), "old");
  EXPECT_FALSE(machine_.Exists("pipe-copy"));
}

TEST_F(Entries, ACopyIntoAFullDiskFails) {
  std::string why;
  if (!MountSmall("small", why)) GTEST_SKIP() << why;
  machine_.MakeFile("from/big.bin", std::string(1024 * 1024, 'x'));
  EXPECT_EQ(host::CopyTree(Host("from"), Host("small/to")), ENOSPC);
}

TEST_F(Entries, ANewFileIsWrittenWholeOrNotLeft) {
  EXPECT_EQ(host::CreateFileWith(Host("made.txt"), "content", 0600), 0);
  EXPECT_EQ(machine_.ReadFile("made.txt"), "content");
  EXPECT_EQ(LinkStat("made.txt").st_mode & 07777, 0600u);
  bool notWhole = true;
  EXPECT_EQ(host::CreateFileWith(Host("made.txt"), "other", 0600, &notWhole), EEXIST);
  EXPECT_FALSE(notWhole);
  EXPECT_EQ(machine_.ReadFile("made.txt"), "content");

  std::string why;
  if (!MountSmall("small", why)) GTEST_SKIP() << why;
  EXPECT_EQ(host::CreateFileWith(Host("small/big.txt"), std::string(1024 * 1024, 'y'), 0600, &notWhole), ENOSPC);
  EXPECT_TRUE(notWhole);
  EXPECT_FALSE(machine_.Exists("small/big.txt"));
}

TEST_F(Entries, AReplacedFileIsTheOldOrTheNewOne) {
  machine_.MakeFile("sizes", "old");
  EXPECT_EQ(host::ReplaceFileWith(Host("sizes"), "new"), 0);
  EXPECT_EQ(machine_.ReadFile("sizes"), "new");
  EXPECT_EQ(machine_.List(), (std::vector<std::string>{"sizes"}));

  std::string why;
  if (!MountSmall("small", why)) GTEST_SKIP() << why;
  ASSERT_EQ(host::ReplaceFileWith(Host("small/sizes"), "old"), 0);
  EXPECT_EQ(host::ReplaceFileWith(Host("small/sizes"), std::string(1024 * 1024, 'z')), ENOSPC);
  EXPECT_EQ(machine_.ReadFile("small/sizes"), "old");
  EXPECT_EQ(machine_.List("small"), std::vector<std::string>{"sizes"});
}

TEST_F(Entries, FoldersAreMadeDownThePathAndALinkIsNoFolder) {
  EXPECT_TRUE(host::EnsureFolders(Host("a/b/c"), 0700));
  EXPECT_EQ(LinkStat("a/b/c").st_mode & 07777, 0700u);
  EXPECT_TRUE(host::EnsureFolder(Host("a/b/c"), 0700));  // already there
  machine_.MakeLink("link", Host("a"));
  machine_.MakeFile("file");
  EXPECT_FALSE(host::EnsureFolder(Host("link"), 0700));
  EXPECT_FALSE(host::EnsureFolder(Host("file"), 0700));
  EXPECT_FALSE(host::EnsureFolders(Host("file/below"), 0700));
}

}  // namespace

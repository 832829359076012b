// Entries by path: the tree copy of the trash's move across volumes, and files
// written whole or not at all.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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
      {"from", "to", EEXIST},              // the target is there
      {"from/a.txt", "to/a.txt", EEXIST},  // a file is never copied over another
      {"pipe", "pipe-copy", EPERM},        // special files are not copied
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

TEST_F(Entries, AWholeFileCopyKeepsModeTimesAndTheAttribute) {
  machine_.MakeFile("source.txt", std::string(100000, 's'));
  machine_.MakeFile("target.txt", "old");
  const char* attribute = "user.zemfo-test";
  const bool xattrs = ::setxattr(Host("source.txt").c_str(), attribute, "0x2", 3, 0) == 0;
  const struct timespec old[2] = {{1000000000, 0}, {1234567890, 987654321}};
  ASSERT_EQ(::utimensat(AT_FDCWD, Host("source.txt").c_str(), old, 0), 0);
  ASSERT_EQ(::chmod(Host("source.txt").c_str(), 0440), 0);

  const host::CopyResult r = host::CopyFileWhole(Host("source.txt"), Host("target.txt"), false, attribute);
  EXPECT_EQ(r.step, host::CopyStep::None);
  EXPECT_EQ(machine_.ReadFile("target.txt"), std::string(100000, 's'));
  const struct stat st = LinkStat("target.txt");
  EXPECT_EQ(st.st_mode & 07777, 0440u);
  EXPECT_EQ(st.st_mtim.tv_sec, old[1].tv_sec);
  EXPECT_EQ(st.st_mtim.tv_nsec, old[1].tv_nsec);
  if (xattrs) {
    char value[16] = {};
    EXPECT_EQ(::getxattr(Host("target.txt").c_str(), attribute, value, sizeof value), 3);
    EXPECT_STREQ(value, "0x2");
  }
  EXPECT_EQ(machine_.List(), (std::vector<std::string>{"source.txt", "target.txt"}));
}

// Every failing step names itself, leaves the target as it was and no temporary file.
TEST_F(Entries, AFailedWholeFileCopyLeavesTheTargetAndNoTemporaryFile) {
  machine_.MakeFile("source.txt", "new");
  machine_.MakeFile("target.txt", "old");
  machine_.MakeFolder("folder");
  ASSERT_EQ(::mkfifo(Host("pipe").c_str(), 0600), 0);
  struct Case {
    const char* source;
    const char* target;
    bool failIfExists;
    host::CopyStep step;
    int err;
  } const cases[] = {
      {"source.txt", "target.txt", true, host::CopyStep::PutInPlace, EEXIST},
      {"missing.txt", "target.txt", false, host::CopyStep::Source, ENOENT},
      {"pipe", "target.txt", false, host::CopyStep::NotAFile, EPERM},  // not waited on
      {"folder", "target.txt", false, host::CopyStep::NotAFile, EPERM},
      {"source.txt", "no/such/target.txt", false, host::CopyStep::Temporary, ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " -> " + c.target);
    const host::CopyResult r = host::CopyFileWhole(Host(c.source), Host(c.target), c.failIfExists);
    EXPECT_EQ(r.step, c.step);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(machine_.ReadFile("target.txt"), "old");
    EXPECT_EQ(machine_.List(), (std::vector<std::string>{"folder", "pipe", "source.txt", "target.txt"}));
  }
  std::string why;
  if (!MountSmall("small", why)) GTEST_SKIP() << why;
  machine_.MakeFile("big.bin", std::string(1024 * 1024, 'b'));
  ASSERT_EQ(host::CopyFileWhole(Host("source.txt"), Host("small/target.txt"), false).step, host::CopyStep::None);
  const host::CopyResult full = host::CopyFileWhole(Host("big.bin"), Host("small/target.txt"), false);
  EXPECT_EQ(full.step, host::CopyStep::Data);
  EXPECT_EQ(full.err, ENOSPC);
  EXPECT_EQ(machine_.ReadFile("small/target.txt"), "new");
  EXPECT_EQ(machine_.List("small"), std::vector<std::string>{"target.txt"});
}

TEST_F(Entries, ARenameWithoutReplacingKeepsBothNames) {
  machine_.MakeFile("a", "a");
  machine_.MakeFile("b", "b");
  for (bool linkFallback : {false, true}) {
    EXPECT_EQ(host::RenameNoReplace(Host("a"), Host("b"), linkFallback), EEXIST);
    EXPECT_EQ(machine_.ReadFile("a"), "a");
    EXPECT_EQ(machine_.ReadFile("b"), "b");
  }
  EXPECT_EQ(host::RenameNoReplace(Host("a"), Host("c"), true), 0);
  EXPECT_FALSE(machine_.Exists("a"));
  EXPECT_EQ(machine_.ReadFile("c"), "a");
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

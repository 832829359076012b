// The host's entries by path: kinds and identity, rights, links, and making a
// folder or a new file without ever overwriting one.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/host/fs.h"
#include "tests/testing/TempPrefix.h"

namespace {

TEST(HostFs, StatusTellsKindsAndAReplacedFileFromTheOneSeenBefore) {
  testing_support::TempPrefix machine;
  machine.MakeFolder("dir");
  machine.MakeFile("file.txt", "12345");
  machine.MakeLink("link", machine.Host("dir"));
  machine.MakeLink("dangling", machine.Host("missing"));
  ASSERT_EQ(::mkfifo(machine.Host("fifo").c_str(), 0600), 0);

  auto file = host::StatusOf(machine.Host("file.txt"));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->kind, host::EntryKind::File);
  EXPECT_EQ(file->size, 5);
  EXPECT_EQ(host::StatusOf(machine.Host("dir"))->kind, host::EntryKind::Folder);
  EXPECT_EQ(host::StatusOf(machine.Host("link"))->kind, host::EntryKind::Folder);  // followed
  EXPECT_EQ(host::StatusOf(machine.Host("fifo"))->kind, host::EntryKind::Other);
  EXPECT_FALSE(host::StatusOf(machine.Host("dangling")));
  EXPECT_FALSE(host::Exists(machine.Host("dangling")));
  EXPECT_TRUE(host::IsFolder(machine.Host("link")));
  EXPECT_FALSE(host::IsFolder(machine.Host("file.txt")));

  EXPECT_EQ(host::StatusOf(machine.Host("file.txt")), file) << "nothing changed";
  machine.MakeFile("other.txt", "12345");
  ASSERT_EQ(::rename(machine.Host("other.txt").c_str(), machine.Host("file.txt").c_str()), 0);
  auto replaced = host::StatusOf(machine.Host("file.txt"));
  ASSERT_TRUE(replaced);
  EXPECT_EQ(replaced->size, file->size);
  EXPECT_NE(replaced->inode, file->inode);
  EXPECT_NE(*replaced, *file);
}

TEST(HostFs, RightsFollowTheModeBits) {
  testing_support::TempPrefix machine;
  machine.MakeFile("tool", "#!/bin/sh\n");
  machine.MakeFile("text", "x");
  machine.MakeFolder("folder");
  ASSERT_EQ(::chmod(machine.Host("tool").c_str(), 0755), 0);
  ASSERT_EQ(::chmod(machine.Host("text").c_str(), 0644), 0);
  ASSERT_EQ(::chmod(machine.Host("folder").c_str(), 0755), 0);
  EXPECT_TRUE(host::IsRunnableFile(machine.Host("tool")));
  EXPECT_FALSE(host::IsRunnableFile(machine.Host("text")));
  EXPECT_FALSE(host::IsRunnableFile(machine.Host("folder"))) << "a folder is searchable, not runnable";
  EXPECT_TRUE(host::MayExecute(machine.Host("folder")));
  EXPECT_FALSE(host::MayExecute(machine.Host("missing")));
  EXPECT_TRUE(host::MayWrite(machine.Host("folder")));
  if (::geteuid() != 0) {  // root may write everywhere
    ASSERT_EQ(::chmod(machine.Host("folder").c_str(), 0555), 0);
    EXPECT_FALSE(host::MayWrite(machine.Host("folder")));
  }
}

TEST(HostFs, LinksAndRealPaths) {
  testing_support::TempPrefix machine;
  machine.MakeFolder("a/b");
  machine.MakeLink("to-b", "a/b");
  const std::string real = host::RealPath(machine.Host("a/b")).value_or("");
  ASSERT_FALSE(real.empty());
  EXPECT_EQ(host::RealPath(machine.Host("to-b")), real);
  EXPECT_EQ(host::RealPath(machine.Host("a/b/../b/.")), real);
  EXPECT_EQ(host::RealPath(machine.Host("a/missing")), std::nullopt);
  EXPECT_EQ(host::LinkTarget(machine.Host("to-b")), "a/b");
  EXPECT_EQ(host::LinkTarget(machine.Host("a")), std::nullopt);
}

TEST(HostFs, AFolderOrANewFileIsMadeButNothingIsOverwritten) {
  testing_support::TempPrefix machine;
  machine.MakeFile("file", "old");
  EXPECT_TRUE(host::MakeFolder(machine.Host("new")));
  EXPECT_TRUE(host::IsFolder(machine.Host("new")));
  EXPECT_TRUE(host::MakeFolder(machine.Host("new"))) << "already a folder";
  EXPECT_FALSE(host::MakeFolder(machine.Host("file"))) << "a file stands there";
  EXPECT_FALSE(host::MakeFolder(machine.Host("missing/child")));

  EXPECT_TRUE(host::WriteNewFile(machine.Host("made.txt"), "content"));
  EXPECT_EQ(machine.ReadFile("made.txt"), "content");
  EXPECT_FALSE(host::WriteNewFile(machine.Host("file"), "new"));
  EXPECT_EQ(machine.ReadFile("file"), "old");
  EXPECT_FALSE(host::WriteNewFile(machine.Host("new"), "x"));
  EXPECT_TRUE(host::IsFolder(machine.Host("new")));
  EXPECT_TRUE(host::WriteNewFile(machine.Host("empty"), ""));
  EXPECT_EQ(host::StatusOf(machine.Host("empty"))->size, 0);
}

}  // namespace

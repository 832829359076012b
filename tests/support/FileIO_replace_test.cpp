// Whole-file writes that replace a file: the old file stays as it was until the
// new text is whole on the disk, and names that are no files are never replaced.
#include <gtest/gtest.h>

#include <string>

#include "platform/kernel.h"
#include "support/FileIO.h"
#include "tests/testing/HostFixtures.h"
#include "tests/testing/TempPrefix.h"

namespace {

using testing_support::SpecialKind;
using testing_support::TempPrefixTest;

class FileIOReplace : public TempPrefixTest {};

std::string Lines(int count, const char* word) {
  std::string text;
  for (int i = 0; i < count; ++i) text += std::string(word) + " " + std::to_string(i) + "\r\n";
  return text;
}

// A disk too small for the new text: the old list survives whole, no part-written
// file is left beside it, and a text that fits still replaces it afterwards.
TEST_F(FileIOReplace, FullDiskLeavesTheOldFileWhole) {
  testing_support::SmallDisk disk(machine.Host("disk"), 64 * 1024);
  if (disk.Path().empty()) GTEST_SKIP() << disk.Why();
  const std::string old = Lines(1000, "old line");
  ASSERT_LT(old.size(), 32u * 1024);
  machine.MakeFile("disk/list.txt", old);
  const std::string big = Lines(10000, "new line");
  WriteStringToFile(cp::FromAnsi(big), machine.Path("disk/list.txt"), false);
  EXPECT_EQ(machine.ReadFile("disk/list.txt"), old);
  EXPECT_EQ(machine.List("disk"), std::vector<std::string>{"list.txt"});

  WriteStringToFile(u"short\r\n", machine.Path("disk/list.txt"), false);
  EXPECT_EQ(machine.ReadFile("disk/list.txt"), "short\r\n");
  EXPECT_EQ(machine.List("disk"), std::vector<std::string>{"list.txt"});
}

// Appending still writes onto the end of the file itself.
TEST_F(FileIOReplace, AppendOnAFullDiskKeepsWhatWasThere) {
  testing_support::SmallDisk disk(machine.Host("disk"), 64 * 1024);
  if (disk.Path().empty()) GTEST_SKIP() << disk.Why();
  machine.MakeFile("disk/log.txt", "first\r\n");
  WriteStringToFile(cp::FromAnsi(Lines(10000, "more")), machine.Path("disk/log.txt"), true);
  EXPECT_EQ(machine.ReadFile("disk/log.txt").rfind("first\r\nmore 0\r\n", 0), 0u);
  EXPECT_EQ(machine.List("disk"), std::vector<std::string>{"log.txt"});
}

TEST_F(FileIOReplace, DevicesPipesAndSocketsAreNeverReplaced) {
  for (SpecialKind kind : {SpecialKind::CharDevice, SpecialKind::Fifo, SpecialKind::Socket}) {
    const std::string name = testing_support::SpecialName(kind);
    machine.MakeFolder(name);
    std::string why = testing_support::MakeSpecial(kind, machine.Host(name + "/entry"));
    if (!why.empty()) {
      std::cout << "[  SKIPPED ] " << name << ": " << why << "\n";
      continue;
    }
    const Text path = machine.Path(name + "/entry");
    WriteStringToFile(u"saved text", path, false);
    ForceDeleteFile(path);
    struct Check {
      bool ok;
      const char* what;
    } checks[] = {
        {machine.Exists(name + "/entry"), "still there"},
        {win::GetFileLength(path).value_or(-1) == 0, "not a file with the text"},
        {machine.List(name) == std::vector<std::string>{"entry"}, "nothing left beside it"},
    };
    for (const Check& c : checks) EXPECT_TRUE(c.ok) << name << ": " << c.what;
  }
}

// A save over an existing file replaces it whole and keeps nothing of the old one.
TEST_F(FileIOReplace, ReplacingLeavesOnlyTheNewFile) {
  machine.MakeFile("a/list.txt", Lines(100, "old"));
  WriteStringToFile(u"new", machine.Path("a/list.txt"), false);
  WriteStringToFile(u"created", machine.Path("a/fresh.txt"), false);
  EXPECT_EQ(machine.ReadFile("a/list.txt"), "new");
  EXPECT_EQ(machine.ReadFile("a/fresh.txt"), "created");
  EXPECT_EQ(machine.List("a"), (std::vector<std::string>{"fresh.txt", "list.txt"}));
}

}  // namespace

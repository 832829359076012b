// Whole-file text I/O and the file operations: reading and writing through the ANSI
// page, folder paths, permanent tree deletion (links never followed), copy and move.
#include <gtest/gtest.h>

#include <filesystem>

#include <optional>
#include <string>

#include "platform/kernel.h"
#include "support/FileIO.h"
#include "tests/testing/HeldFile.h"
#include "tests/testing/HostFixtures.h"
#include "tests/testing/TempPrefix.h"

namespace {

using testing_support::HeldByAnotherProgram;
using testing_support::SpecialKind;
using testing_support::TempPrefixTest;

class FileIO : public TempPrefixTest {};

TEST_F(FileIO, ReadingAMissingFileLeavesAnEmptyOne) {
  EXPECT_EQ(ReadFileToString(machine.Path("new.txt")), u"");
  ASSERT_TRUE(machine.Exists("new.txt"));
  EXPECT_EQ(machine.ReadFile("new.txt"), "");
  EXPECT_EQ(ReadFileToString(machine.Path("nowhere/new.txt")), u"");
  EXPECT_FALSE(machine.Exists("nowhere"));
  machine.MakeFile("folder/inside.txt", "x");
  EXPECT_EQ(ReadFileToString(machine.Path("folder")), u"");
}

TEST_F(FileIO, BytesRoundTripThroughTheAnsiPage) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  machine.MakeFile("all.bin", all);
  machine.MakeFile("cyr.txt", "\xC0\xE0");
  const Text cyr = ReadFileToString(machine.Path("cyr.txt"));
  EXPECT_EQ(cyr, u"\u0410\u0430");
  const Text text = ReadFileToString(machine.Path("all.bin"));
  ASSERT_EQ(text.size(), 256u);
  EXPECT_EQ(text[0x98], u'\u0098');
  WriteStringToFile(text, machine.Path("copy.bin"), false);
  EXPECT_EQ(machine.ReadFile("copy.bin"), all);
  WriteStringToFile(cyr, machine.Path("cyr.txt"), false);
  EXPECT_EQ(machine.ReadFile("cyr.txt"), "\xC0\xE0");
  // A character the page lacks becomes a substitute byte; line ends stay as given.
  WriteStringToFile(u"a\u4E2Db\r\n", machine.Path("subst.txt"), false);
  EXPECT_EQ(machine.ReadFile("subst.txt"), "a?b\r\n");
}

TEST_F(FileIO, OverwriteAndAppend) {
  struct Case {
    std::string old;
    Text text;
    bool append;
    std::string result;
  } cases[] = {
      {"long old content", u"new", false, "new"},
      {"long old content", u"", false, ""},
      {"old", u" more", true, "old more"},
      {"old", u"", true, "old"},
  };
  for (const auto& c : cases) {
    machine.MakeFile("f.txt", c.old);
    WriteStringToFile(c.text, machine.Path("f.txt"), c.append);
    EXPECT_EQ(machine.ReadFile("f.txt"), c.result) << c.old << " append " << c.append;
  }
  WriteStringToFile(u"fresh", machine.Path("created.txt"), true);
  EXPECT_EQ(machine.ReadFile("created.txt"), "fresh");
  WriteStringToFile(u"x", machine.Path("missing/f.txt"), false);
  EXPECT_FALSE(machine.Exists("missing"));
}

// Overwriting clears a read-only file's attributes and replaces it; appending
// cannot open it and leaves it as it was.
TEST_F(FileIO, ReadOnlyFileIsReplacedButNotAppendedTo) {
  machine.MakeFile("ro.txt", "old content");
  ASSERT_TRUE(win::SetFileAttributesA(machine.Path("ro.txt"), win::FILE_ATTRIBUTE_READONLY));
  WriteStringToFile(u" more", machine.Path("ro.txt"), true);
  EXPECT_EQ(machine.ReadFile("ro.txt"), "old content");
  WriteStringToFile(u"new", machine.Path("ro.txt"), false);
  EXPECT_EQ(machine.ReadFile("ro.txt"), "new");
  EXPECT_EQ(win::GetFileAttributesA(machine.Path("ro.txt")) & win::FILE_ATTRIBUTE_READONLY, 0u);
}

// The old file resists deletion (another program has it open without allowing
// deletion) but opens for writing: it must end up holding exactly the new text.
TEST_F(FileIO, OverwriteOfAFileThatResistsDeletionLeavesExactlyTheText) {
  machine.MakeFile("busy.txt", "old content that is longer");
  HeldByAnotherProgram other(machine.Path("busy.txt"), win::FILE_SHARE_READ | win::FILE_SHARE_WRITE);
  ASSERT_TRUE(other.Held());
  WriteStringToFile(u"new", machine.Path("busy.txt"), false);
  EXPECT_EQ(machine.ReadFile("busy.txt"), "new");
}

TEST_F(FileIO, FileHeldWithoutSharingIsNeitherReadNorWritten) {
  machine.MakeFile("locked.txt", "secret");
  {
    HeldByAnotherProgram other(machine.Path("locked.txt"), 0);
    ASSERT_TRUE(other.Held());
    EXPECT_EQ(ReadFileToString(machine.Path("locked.txt")), u"");
    WriteStringToFile(u"changed", machine.Path("locked.txt"), true);
    WriteStringToFile(u"changed", machine.Path("locked.txt"), false);
  }
  EXPECT_EQ(machine.ReadFile("locked.txt"), "secret");
}

TEST_F(FileIO, FileOpenElsewhereWithSharingIsStillRead) {
  machine.MakeFile("shared.txt", "visible");
  HeldByAnotherProgram other(machine.Path("shared.txt"), win::FILE_SHARE_READ | win::FILE_SHARE_WRITE);
  ASSERT_TRUE(other.Held());
  EXPECT_EQ(ReadFileToString(machine.Path("shared.txt")), u"visible");
}

TEST_F(FileIO, ReadOnlyFileIsRead) {
  machine.MakeFile("ro.txt", "content");
  ASSERT_TRUE(win::SetFileAttributesA(machine.Path("ro.txt"), win::FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(ReadFileToString(machine.Path("ro.txt")), u"content");
}

TEST_F(FileIO, CreateFolderPathMakesEveryLevel) {
  CreateFolderPath(machine.Path("a/b/c"));
  EXPECT_TRUE(machine.Exists("a/b/c"));
  CreateFolderPath(machine.Path("x\\y\\"));
  EXPECT_TRUE(machine.Exists("x/y"));
  // An existing file of that name: nothing happens.
  machine.MakeFile("file", "keep");
  CreateFolderPath(machine.Path("file"));
  EXPECT_EQ(machine.ReadFile("file"), "keep");
}

TEST_F(FileIO, DeleteFolderTreeRemovesEverythingBelow) {
  machine.MakeFile("tree/one.txt", "1");
  machine.MakeFile("tree/sub/two.txt", "2");
  machine.MakeFile("tree/sub/deeper/three.txt", "3");
  machine.MakeFolder("tree/empty");
  machine.MakeFile("tree/hidden.txt", "h");
  ASSERT_TRUE(win::SetFileAttributesA(machine.Path("tree/hidden.txt"),
                                      win::FILE_ATTRIBUTE_READONLY | win::FILE_ATTRIBUTE_HIDDEN));
  EXPECT_TRUE(DeleteFolderTree(machine.Path("tree") + u"\\"));
  EXPECT_FALSE(machine.Exists("tree"));
}

TEST_F(FileIO, DeleteFolderTreeOfManyEntries) {
  for (int i = 0; i < 20000; ++i) machine.MakeFile("many/f" + std::to_string(i), "");
  EXPECT_TRUE(DeleteFolderTree(machine.Path("many")));
  EXPECT_FALSE(machine.Exists("many"));
}

// Links are removed themselves; what they lead to stays.
TEST_F(FileIO, DeleteFolderTreeNeverFollowsLinks) {
  machine.MakeFile("outside/keep.txt", "keep");
  machine.MakeFile("outside-file.txt", "keep too");
  machine.MakeFolder("tree");
  machine.MakeLink("tree/folderlink", machine.Host("outside"));
  machine.MakeLink("tree/filelink", machine.Host("outside-file.txt"));
  machine.MakeLink("tree/dangling", machine.Host("gone"));
  EXPECT_TRUE(DeleteFolderTree(machine.Path("tree")));
  EXPECT_FALSE(machine.Exists("tree"));
  EXPECT_EQ(machine.ReadFile("outside/keep.txt"), "keep");
  EXPECT_EQ(machine.ReadFile("outside-file.txt"), "keep too");
}

TEST_F(FileIO, DeleteFolderTreeOfALinkRemovesOnlyTheLink) {
  machine.MakeFile("target/keep.txt", "keep");
  machine.MakeLink("link", machine.Host("target"));
  EXPECT_TRUE(DeleteFolderTree(machine.Path("link") + u"\\"));
  EXPECT_FALSE(machine.Exists("link"));
  EXPECT_EQ(machine.ReadFile("target/keep.txt"), "keep");
}

// A file that resists deletion stops the call at the removal of its folder:
// entries of the parent that come later are left alone.
TEST_F(FileIO, DeleteFolderTreeStopsAtAFolderThatCannotBeRemoved) {
  machine.MakeFile("tree/a/busy.txt", "busy");
  machine.MakeFile("tree/a/first.txt", "");
  machine.MakeFile("tree/b.txt", "later");
  machine.MakeFile("tree/c/later.txt", "later");
  HeldByAnotherProgram other(machine.Path("tree/a/busy.txt"), 0);
  ASSERT_TRUE(other.Held());
  EXPECT_FALSE(DeleteFolderTree(machine.Path("tree")));
  EXPECT_TRUE(machine.Exists("tree/a/busy.txt"));
  EXPECT_FALSE(machine.Exists("tree/a/first.txt"));
  EXPECT_TRUE(machine.Exists("tree/b.txt"));
  EXPECT_TRUE(machine.Exists("tree/c/later.txt"));
}

// Given the folder it works in, a deletion goes from there down by folder handles:
// a folder of the path replaced by a link leads nowhere, named last it goes itself.
TEST_F(FileIO, DeletionsWithinAFolderNeverPassThroughALink) {
  machine.MakeFile("tree/sub/a.txt", "a");
  machine.MakeFile("outside/a.txt", "keep");
  machine.MakeFile("outside/inner/b.txt", "keep");
  std::filesystem::rename(machine.Host("tree/sub"), machine.Host("moved"));
  machine.MakeLink("tree/sub", machine.Host("outside"));
  const Text tree = machine.Path("tree");
  ForceDeleteFile(machine.Path("tree/sub/a.txt"), tree);
  EXPECT_FALSE(DeleteFolderTree(machine.Path("tree/sub/inner"), tree));
  EXPECT_EQ(machine.ReadFile("outside/a.txt"), "keep");
  EXPECT_EQ(machine.ReadFile("outside/inner/b.txt"), "keep");
  // The same paths without the folder: what the link points at goes.
  EXPECT_TRUE(DeleteFolderTree(machine.Path("tree/sub/inner")));
  EXPECT_FALSE(machine.Exists("outside/inner"));
  EXPECT_TRUE(DeleteFolderTree(machine.Path("tree/sub"), tree));
  EXPECT_FALSE(machine.Exists("tree/sub"));
  EXPECT_EQ(machine.ReadFile("outside/a.txt"), "keep");
}

TEST_F(FileIO, DeleteFolderTreeOfAMissingFolderFails) {
  EXPECT_FALSE(DeleteFolderTree(machine.Path("missing")));
}

// A drive root is emptied but stays.
TEST_F(FileIO, DeleteFolderTreeOfADriveKeepsItsRoot) {
  const auto root = testing_support::TempPrefix::HostPath(u"C:\\");
  ASSERT_TRUE(root.has_value());
  ASSERT_EQ(root->rfind(machine.Root(), 0), 0u) << "C: must lie inside the test's machine";
  ASSERT_TRUE(win::CreateDirectoryA(u"C:\\Scratch"));
  WriteStringToFile(u"x", u"C:\\Scratch\\x.txt", false);
  EXPECT_TRUE(DeleteFolderTree(u"C:"));
  EXPECT_TRUE(win::PathFileExistsA(u"C:\\"));
  EXPECT_FALSE(win::PathFileExistsA(u"C:\\Scratch"));
}

TEST_F(FileIO, ForceDeleteFile) {
  machine.MakeFile("ro.txt", "x");
  ASSERT_TRUE(win::SetFileAttributesA(machine.Path("ro.txt"), win::FILE_ATTRIBUTE_READONLY));
  ForceDeleteFile(machine.Path("ro.txt"));
  EXPECT_FALSE(machine.Exists("ro.txt"));
  machine.MakeFile("folder/inside.txt", "x");
  ASSERT_TRUE(win::SetFileAttributesA(machine.Path("folder"), win::FILE_ATTRIBUTE_HIDDEN));
  ForceDeleteFile(machine.Path("folder"));
  EXPECT_TRUE(machine.Exists("folder/inside.txt"));
  EXPECT_EQ(win::GetFileAttributesA(machine.Path("folder")) & win::FILE_ATTRIBUTE_HIDDEN, 0u);
  ForceDeleteFile(machine.Path("missing.txt"));
  EXPECT_FALSE(machine.Exists("missing.txt"));
}

TEST_F(FileIO, CopySingleFileKeepsAnExistingTargetUnlessOverwriting) {
  machine.MakeFile("source.txt", "source");
  machine.MakeFile("target.txt", "target");
  CopySingleFile(machine.Path("source.txt"), machine.Path("target.txt"), false);
  EXPECT_EQ(machine.ReadFile("target.txt"), "target");
  CopySingleFile(machine.Path("source.txt"), machine.Path("target.txt"), true);
  EXPECT_EQ(machine.ReadFile("target.txt"), "source");
  CopySingleFile(machine.Path("source.txt"), machine.Path("new.txt"), false);
  EXPECT_EQ(machine.ReadFile("new.txt"), "source");
  EXPECT_EQ(machine.ReadFile("source.txt"), "source");
}

TEST_F(FileIO, MoveSingleFileReplacesOnlyWhenAsked) {
  machine.MakeFile("source.txt", "source");
  machine.MakeFile("target.txt", "target");
  MoveSingleFile(machine.Path("source.txt"), machine.Path("target.txt"), false);
  EXPECT_EQ(machine.ReadFile("source.txt"), "source");
  EXPECT_EQ(machine.ReadFile("target.txt"), "target");
  MoveSingleFile(machine.Path("source.txt"), machine.Path("target.txt"), true);
  EXPECT_FALSE(machine.Exists("source.txt"));
  EXPECT_EQ(machine.ReadFile("target.txt"), "source");
}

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
    struct Check {
      bool ok;
      const char* what;
    } checks[] = {
        {machine.Exists(name + "/entry"), "still there"},
        {win::GetFileLength(path).value_or(-1) == 0, "not a file with the text"},
        {machine.List(name) == std::vector<std::string>{"entry"}, "nothing left beside it"},
    };
    for (const Check& c : checks) EXPECT_TRUE(c.ok) << name << ": " << c.what;
    // Deleted on purpose, the node goes like a file (nothing is opened, so a pipe
    // without a writer does not hold the call).
    ForceDeleteFile(path);
    EXPECT_EQ(machine.List(name), std::vector<std::string>{}) << name;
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

// The complete read tells a file it could not read from an empty one: only the
// former is nullopt, while ReadFileToString gives the empty text for both.
TEST_F(FileIO, WholeReadTellsAnUnreadFileFromAnEmptyOne) {
  machine.MakeFile("empty.txt");
  machine.MakeFile("held.txt", "kept");
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  machine.MakeFile("all.bin", all);
  EXPECT_EQ(ReadWholeFile(machine.Path("empty.txt")), std::optional<Text>(Text()));
  EXPECT_EQ(ReadWholeFile(machine.Path("all.bin")), std::optional<Text>(ReadFileToString(machine.Path("all.bin"))));
  // A missing file in an existing folder is created and read as the empty text.
  EXPECT_EQ(ReadWholeFile(machine.Path("new.txt")), std::optional<Text>(Text()));
  EXPECT_EQ(ReadWholeFile(machine.Path("nowhere/new.txt")), std::nullopt);
  machine.MakeFolder("folder");
  EXPECT_EQ(ReadWholeFile(machine.Path("folder")), std::nullopt);
  HeldByAnotherProgram other(machine.Path("held.txt"));
  ASSERT_TRUE(other.Held());
  EXPECT_EQ(ReadWholeFile(machine.Path("held.txt")), std::nullopt);
}

}  // namespace

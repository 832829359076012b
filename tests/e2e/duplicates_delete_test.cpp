// "/DBL ": ticked copies to the Recycle Bin (the freedesktop trash of the test's own
// home, or of the copy's own volume), the caption's count and size, the Delete key,
// and Shift with a click opening a file or its folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "support/PathText.h"
#include "tests/e2e/duplicates_e2e.h"
#include "tests/testing/HeldFile.h"
#include "tests/testing/HostFixtures.h"

namespace {

using duplicates_e2e::DoublesRun;
using duplicates_e2e::KeyOf;
using duplicates_e2e::kSourcesKey;
using duplicates_e2e::Str;
using duplicates_e2e::TreeNode;

const std::string kTitle = "Grelk's Zemfo  v 0.9.8.3 JQ";

class DoublesDelete : public DoublesRun {
 protected:
  std::string HomeTrash() const { return machine.Home() + "/.local/share/Trash"; }
  std::string Searched() const {
    return kTitle + " -  Дубликаты файлов каталога " + cp::ToUtf8(ShortenPath(machine.Path() + u"\\"));
  }
  // What Debian's trash-cli lists for the test's home (and the mounted volumes).
  std::string TrashList() const {
    zemfo_test::RunOptions options;
    options.environment["HOME"] = machine.Home();
    options.environment["XDG_DATA_HOME"] = machine.Home() + "/.local/share";
    zemfo_test::RunResult r = zemfo_test::RunProgram("/usr/bin/trash-list", options);
    EXPECT_TRUE(r.started) << "trash-list (Debian package trash-cli) is missing";
    return r.standardOutput;
  }
};

TEST_F(DoublesDelete, TwoTickedCopiesGoToTheTrashAndTheCaptionCountsThem) {
  std::string bytes(1536, 'z');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
  machine.MakeFile("a.bin", bytes);
  machine.MakeFile("b.bin", bytes);
  machine.MakeFile("old/c c.bin", bytes);
  Run(Start(), {"click frmDoubles.btFind", "click frmDoubles.btKill", "dump", "click frmDoubles.btKill", "dump"});
  std::string key = KeyOf(bytes);
  EXPECT_EQ(Nodes(0), (std::vector<TreeNode>{{key, File("a.bin"), "", false, true},
                                             {key + " 1", "Удален " + File("b.bin"), key, true, false},
                                             {key + " 2", "Удален " + File("old/c c.bin"), key, true, false}}));
  EXPECT_EQ(Caption(0), Searched() + " -  2 удалено. Их размер 3 Kb");
  // The second press finds nothing left to delete; ticks and texts stay.
  EXPECT_EQ(Caption(1), Searched() + " -  0 удалено. Их размер 0 Kb");
  EXPECT_EQ(Nodes(1), Nodes(0));

  EXPECT_TRUE(machine.Exists("a.bin"));
  EXPECT_FALSE(machine.Exists("b.bin"));
  EXPECT_FALSE(machine.Exists("old/c c.bin"));
  EXPECT_TRUE(std::filesystem::exists(HomeTrash() + "/files/b.bin"));
  EXPECT_TRUE(std::filesystem::exists(HomeTrash() + "/files/c c.bin"));
  EXPECT_TRUE(std::filesystem::exists(HomeTrash() + "/info/c c.bin.trashinfo"));
  std::string listed = TrashList();
  EXPECT_NE(listed.find(machine.Host("b.bin")), std::string::npos) << listed;
  EXPECT_NE(listed.find(machine.Host("old/c c.bin")), std::string::npos) << listed;
  EXPECT_EQ(listed.find(machine.Host("a.bin")), std::string::npos) << listed;
}

TEST_F(DoublesDelete, SizesOfSeveralGigabytesAddUpInTheCaption) {
  // Sparse: three equal files of 1.5 GiB and 3 GiB, no blocks written.
  const std::int64_t big = std::int64_t(3) << 29;
  machine.MakeSparseFile("a.bin", big);
  machine.MakeSparseFile("b.bin", big);
  machine.MakeSparseFile("c.bin", big);
  machine.MakeSparseFile("huge/a.bin", 2 * big);
  machine.MakeSparseFile("huge/b.bin", 2 * big);
  Run(Start(), {"click frmDoubles.btFind", "click frmDoubles.btKill", "dump"});
  ASSERT_EQ(Nodes(0).size(), 5u);
  EXPECT_EQ(Caption(0), Searched() + " -  3 удалено. Их размер" + Str((2 * big + 2 * big) / 1024) + " Kb");
}

TEST_F(DoublesDelete, AFileThatStaysIsNeitherCountedNorMarked) {
  alsoQt_ = false;  // the Qt run's copy of the machine has no file held by another program
  machine.MakeFile("a.txt", std::string(3000, 'q'));
  machine.MakeFile("b.txt", std::string(3000, 'q'));
  machine.MakeFile("c.txt", std::string(3000, 'q'));
  // Held open by another program that lets it be read but not deleted.
  testing_support::HeldByAnotherProgram held(machine.Path("b.txt"), win::FILE_SHARE_READ);
  ASSERT_TRUE(held.Held());
  Run(Start(), {"click frmDoubles.btFind", "click frmDoubles.btKill", "dump"});
  std::vector<TreeNode> nodes = Nodes(0);
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_EQ(nodes[1].text, File("b.txt"));
  EXPECT_TRUE(nodes[1].checked);
  EXPECT_EQ(nodes[2].text, "Удален " + File("c.txt"));
  EXPECT_EQ(Caption(0), Searched() + " -  1 удалено. Их размер 2 Kb");
  EXPECT_TRUE(machine.Exists("b.txt"));
}

TEST_F(DoublesDelete, ACopyOnAnotherVolumeGoesToThatVolumesTrash) {
  alsoQt_ = false;  // the Qt run's copy of the machine has no file system mounted in it
  testing_support::SmallDisk disk(machine.Root() + "/volume", 4 << 20);
  if (disk.Path().empty()) GTEST_SKIP() << "no second volume: " << disk.Why();
  std::string bytes = "a copy on another volume";
  machine.MakeFile("a.txt", bytes);
  std::ofstream(disk.Path() + "/b.txt") << bytes;
  Remember(kSourcesKey, {cp::ToUtf8(host::FromHostPath(disk.Path()))});
  Run(Start(), {"click frmDoubles.btSources", "click frmDoubles.btFind", "click frmDoubles.btKill", "dump"});
  EXPECT_EQ(Caption(0), Searched() + " -  1 удалено. Их размер 0 Kb");
  std::string volumeTrash = disk.Path() + "/.Trash-" + std::to_string(::getuid());
  EXPECT_FALSE(std::filesystem::exists(disk.Path() + "/b.txt"));
  EXPECT_TRUE(std::filesystem::exists(volumeTrash + "/files/b.txt"));
  EXPECT_TRUE(std::filesystem::exists(volumeTrash + "/info/b.txt.trashinfo"));
  EXPECT_FALSE(std::filesystem::exists(HomeTrash() + "/files/b.txt"));
  std::string listed = TrashList();
  EXPECT_NE(listed.find(disk.Path() + "/b.txt"), std::string::npos) << listed;
}

TEST_F(DoublesDelete, DeleteKeySendsTheSelectedNodesFileAwayGroupNodesIncluded) {
  machine.MakeFile("a.txt", "same");
  machine.MakeFile("b.txt", "same");
  std::string key = KeyOf("same");
  Run(Start(), {"click frmDoubles.btFind", "key frmDoubles.tvMain down 46", "select frmDoubles.tvMain 1",
                "key frmDoubles.tvMain down 46 shift", "dump", "key frmDoubles.tvMain down 46", "dump"});
  // Without a selected node the key does nothing; ticks and the caption stay.
  EXPECT_EQ(Nodes(0), (std::vector<TreeNode>{{key, "Удален " + File("a.txt"), "", false, true},
                                             {key + " 1", File("b.txt"), key, true, false}}));
  EXPECT_EQ(Caption(0), kTitle + " -  Дубликаты файлов каталога " + cp::ToUtf8(ShortenPath(machine.Path())));
  EXPECT_EQ(Nodes(1), Nodes(0));
  EXPECT_FALSE(machine.Exists("a.txt"));
  EXPECT_TRUE(std::filesystem::exists(HomeTrash() + "/files/a.txt"));
}

// a.txt goes; then "a.txt" reaches its twin A.txt by letter case. The node counts as
// deleted and the unique A.txt is never sent after it, whichever command asks again.
TEST_F(DoublesDelete, ACaseTwinAnsweringForADeletedCopyIsNeverDeleted) {
  struct Case {
    const char* folder;
    std::vector<std::string> press;  // deletes the selected or ticked copy node
  };
  const Case cases[] = {
      {"by-button", {"click frmDoubles.btKill"}},
      {"by-key", {"select frmDoubles.tvMain 2", "key frmDoubles.tvMain down 46"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::string folder = c.folder;
    machine.MakeFile(folder + "/0.txt", "dup");
    machine.MakeFile(folder + "/a.txt", "dup");
    machine.MakeFile(folder + "/A.txt", "unique");
    std::vector<std::string> script{"click frmDoubles.btFind"};
    for (int round = 0; round < 2; ++round) {
      script.insert(script.end(), c.press.begin(), c.press.end());
      script.push_back("dump");
    }
    Run(Start() + "\\" + folder, script);
    const std::string key = KeyOf("dup");
    // a.txt and A.txt are alike without regard to case, so they come in the host's order.
    const std::string copyKey = Nodes(0).size() == 2 ? Nodes(0)[1].key : std::string();
    EXPECT_TRUE(copyKey == key + " 1" || copyKey == key + " 2") << copyKey;
    const std::vector<TreeNode> deleted{{key, File(folder + "/0.txt"), "", false, true},
                                        {copyKey, "Удален " + File(folder + "/a.txt"), key, true, false}};
    EXPECT_EQ(Nodes(0), deleted);
    EXPECT_EQ(Nodes(1), deleted);
    EXPECT_EQ(machine.List(folder), (std::vector<std::string>{"0.txt", "A.txt"}));
    EXPECT_EQ(machine.ReadFile(folder + "/A.txt"), "unique");
  }
  // The trash holds the two a.txt and nothing else.
  std::vector<std::string> trashed;
  for (const auto& entry : std::filesystem::directory_iterator(HomeTrash() + "/files")) {
    std::ifstream in(entry.path());
    trashed.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  EXPECT_EQ(trashed, (std::vector<std::string>{"dup", "dup"}));
}

TEST_F(DoublesDelete, ShiftWithAClickOpensTheFileOrItsFolderAndShowsTheChecksum) {
  alsoQt_ = false;  // the programs it starts write into the machine while the second run has it
  // Programs that write down how they were started, in place of a real one and of
  // Explorer (found in the Windows folder, as Windows finds it).
  std::string record = machine.Root() + "/started.txt";
  std::string recorder = "#!/bin/sh\nprintf '%s|%s\\n' \"$0\" \"$*\" >> '" + record + "'\n";
  machine.MakeFile("tool.exe", recorder);
  machine.MakeFile("sub/tool.exe", recorder);
  // The prefix's own explorer.exe may be a hard link to the built helper: replace the
  // name, never write through it.
  std::string explorer = machine.Prefix() + "/drive_c/WINDOWS/explorer.exe";
  std::filesystem::remove(explorer);
  std::ofstream(explorer) << recorder;
  for (const std::string& path : {machine.Host("tool.exe"), machine.Host("sub/tool.exe"), explorer})
    ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
  Run(Start(), {"click frmDoubles.btFind", "select frmDoubles.tvMain 2", "mouse frmDoubles.tvMain up left shift", "dump",
                "mouse frmDoubles.tvMain up right shift", "key frmDoubles.tvMain down 46",
                "mouse frmDoubles.tvMain up left shift", "dump"});
  auto launches = Events("launch");
  ASSERT_EQ(launches.size(), 2u);
  EXPECT_EQ((*launches[0])["command"].text, "\"" + File("sub/tool.exe") + "\"");
  EXPECT_EQ((*launches[1])["command"].text, "Explorer " + File("sub/"));
  // Both programs ran (they are not waited for): the file itself, and Explorer with
  // the folder.
  std::string started;
  for (int i = 0; i < 200 && std::count(started.begin(), started.end(), '\n') < 2; ++i) {
    ::usleep(20000);
    std::ifstream in(record);
    started.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  EXPECT_NE(started.find(machine.Host("sub/tool.exe") + "|"), std::string::npos) << started;
  EXPECT_NE(started.find("explorer.exe|" + File("sub/")), std::string::npos) << started;
  const auto* first = Dumped("frmDoubles", 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ((*first)["controls"]["tvMain"]["tooltip"].text, Str(duplicates_e2e::AsciiTextCrc(recorder)));
  // A node marked deleted names no file: nothing starts and the checksum is 0.
  const auto* second = Dumped("frmDoubles", 1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ((*second)["controls"]["tvMain"]["tooltip"].text, " 0");
}

}  // namespace

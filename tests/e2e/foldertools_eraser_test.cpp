// "/FLE " and "/DRE ": the extended deletion window deletes one file or a folder tree
// permanently after a confirmation, retrying every second, then ends the program.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <future>
#include <memory>

#include "tests/e2e/foldertools_e2e.h"
#include "tests/testing/HeldFile.h"

namespace {

using foldertools_e2e::kAppTitle;
using Strings = std::vector<std::string>;

class Eraser : public foldertools_e2e::FolderToolRun {
 protected:
  Strings Lines(int n = -1) const { return Items("frmEraser", "lbMain", n); }
};

TEST_F(Eraser, NoDeletesNothingAndEndsTheProgram) {
  File("f.txt", "data");
  File("tree/a.txt", "a");
  for (const std::string& arguments : {"/FLE " + T("f.txt"), "/DRE " + T("tree")}) {
    auto result = Run(arguments, {"answer msgbox no"});
    EXPECT_EQ(result.exitCode, 0) << arguments;
    EXPECT_EQ(EndCode(), 0) << arguments;
    auto boxes = Events("msgbox");
    ASSERT_EQ(boxes.size(), 1u) << arguments;
    EXPECT_EQ((*boxes[0])["text"].text, "Действительно использовать Расширенное удаление");
    EXPECT_EQ((*boxes[0])["title"].text, kAppTitle);
    EXPECT_EQ((*boxes[0])["style"].Int(), 20);
    EXPECT_TRUE(Events("show").empty()) << arguments;
  }
  EXPECT_EQ(machine_.ReadFile("f.txt"), "data");
  EXPECT_EQ(machine_.ReadFile("tree/a.txt"), "a");
}

TEST_F(Eraser, OneFileModeDeletesAReadOnlyFileAtTheFirstTry) {
  File("ro.txt", "data");
  ASSERT_EQ(::chmod(Host("ro.txt").c_str(), 0444), 0);
  // Each step of the script runs in the waits: the first after the first attempt.
  auto result = Run("/FLE " + T("ro.txt"), {"answer msgbox yes", "dump", "wait 1000", "dump"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(EndCode(), 0);
  EXPECT_FALSE(Exists("ro.txt"));
  const auto* form = Form("frmEraser", 0);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ((*form)["caption"].text, kAppTitle + " - Расширенное удаление ");
  EXPECT_EQ(Lines(0), Strings{T("ro.txt")});  // never prefixed
  EXPECT_EQ(Lines(1), Strings{"Объекты удалены"});
  EXPECT_EQ(Lines(), Strings{"Объекты удалены"});
}

TEST_F(Eraser, OneFileModeRetriesUntilAnotherProgramReleasesTheFile) {
  alsoQt_ = false;  // the Qt run's copy of the machine has no file held by another program
  File("busy.txt", "data");
  auto holder = std::make_unique<testing_support::HeldByAnotherProgram>(machine_.Path("busy.txt"));
  ASSERT_TRUE(holder->Held());
  // Released only once three seconds of retries have been seen to leave it listed.
  auto run = std::async(std::launch::async, [&] {
    return RunNamed("busy", "/FLE " + T("busy.txt"), {"answer msgbox yes", "wait 3000", "dump"});
  });
  const bool dumped = WaitForDumps("busy", 1, run);
  holder.reset();
  auto done = run.get();
  trace_ = std::move(done.trace);
  ASSERT_TRUE(dumped) << "the run ended while the file was held";
  EXPECT_EQ(done.result.exitCode, 0);
  EXPECT_EQ(Lines(0), Strings{T("busy.txt")});
  EXPECT_FALSE(Exists("busy.txt"));
  EXPECT_EQ(Lines(), Strings{"Объекты удалены"});
}

TEST_F(Eraser, FolderModeDeletesTheWholeTreeHiddenAndReadOnlyFilesIncluded) {
  File("tree/a.txt", "a");
  File("tree/.hidden", "h");
  File("tree/sub/ro.txt", "r");
  File("tree/sub/deeper/PAGEFILE.SYS", "p");
  Folder("tree/empty");
  ASSERT_EQ(::chmod(Host("tree/sub/ro.txt").c_str(), 0444), 0);
  // The first wait is the five seconds after the work, before the program ends.
  auto result = Run("/DRE " + T("tree"), {"answer msgbox yes", "dump"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(EndCode(), 0);
  EXPECT_FALSE(Exists("tree"));
  EXPECT_EQ(Lines(0), Strings{"Объекты удалены"});
}

TEST_F(Eraser, FolderModeKeepsRetryingAHeldFileWithItsLineBare) {
  alsoQt_ = false;  // the Qt run's copy of the machine has no file held by another program
  File("tree/a.txt", "a");
  File("tree/held.txt", "h");
  File("tree/z.txt", "z");
  Folder("tree/sub");
  testing_support::HeldByAnotherProgram holder(machine_.Path("tree/held.txt"));
  ASSERT_TRUE(holder.Held());
  auto result = Run("/DRE " + T("tree"), {"answer msgbox yes", "wait 2500", "dump", "close frmEraser"});
  EXPECT_EQ(result.exitCode, 0);
  // Files in scan order, then the folders; the folder pass has not begun.
  EXPECT_EQ(Lines(0), (Strings{"Удален " + T("tree\\a.txt"), T("tree\\held.txt"), "Удален " + T("tree\\z.txt"),
                               T("tree"), T("tree\\sub")}));
  EXPECT_TRUE(Exists("tree/held.txt"));
  EXPECT_TRUE(Exists("tree/sub"));
  EXPECT_FALSE(Exists("tree/a.txt"));
}

TEST_F(Eraser, FolderModeOnAnEmptyFolderSkipsTheFilePass) {
  Folder("empty");
  auto result = Run("/DRE " + T("empty"), {"answer msgbox yes", "dump"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_FALSE(Exists("empty"));
  EXPECT_EQ(Lines(0), Strings{"Объекты удалены"});
}

TEST_F(Eraser, AMissingStartPathLeavesTheListEmptyForFiveSeconds) {
  for (const std::string& arguments : {"/FLE " + T("none.txt"), "/DRE " + T("none")}) {
    auto result = Run(arguments, {"answer msgbox yes", "wait 4900", "dump", "wait 200", "dump"});
    EXPECT_EQ(result.exitCode, 0) << arguments;
    EXPECT_EQ(EndCode(), 0) << arguments;
    ASSERT_NE(Form("frmEraser", 0), nullptr) << arguments;
    EXPECT_EQ(Lines(0), Strings{}) << arguments;
    // Five seconds after the confirmation the program has ended: no second dump.
    EXPECT_EQ(Form("frmEraser", 1), nullptr) << arguments;
  }
}

TEST_F(Eraser, OneFileModeOnAFolderRetriesUntilTheWindowIsClosed) {
  File("dir/keep.txt", "k");
  auto result = Run("/FLE " + T("dir"), {"answer msgbox yes", "wait 10000", "dump", "close frmEraser"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(Lines(0), Strings{T("dir")});
  EXPECT_EQ(machine_.ReadFile("dir/keep.txt"), "k");
}

TEST_F(Eraser, ALinkIsDeletedAsALinkAndWhatItPointsAtStays) {
  File("outside/keep.txt", "k");
  File("outside/sub/keep2.txt", "k2");
  machine_.MakeLink("tree/folderlink", machine_.Host("outside"));
  machine_.MakeLink("tree/filelink", machine_.Host("outside/keep.txt"));
  machine_.MakeLink("startlink", machine_.Host("outside"));
  machine_.MakeLink("filestart", machine_.Host("outside/keep.txt"));
  machine_.MakeLink("slashed", machine_.Host("outside"));
  for (const std::string& arguments : {"/DRE " + T("tree"), "/DRE " + T("startlink"), "/DRE " + T("slashed\\"),
                                       "/FLE " + T("filestart")}) {
    auto result = Run(arguments, {"answer msgbox yes"});
    EXPECT_EQ(result.exitCode, 0) << arguments;
    EXPECT_EQ(Lines(), Strings{"Объекты удалены"}) << arguments;
  }
  EXPECT_FALSE(Exists("tree"));
  EXPECT_FALSE(Exists("startlink"));
  EXPECT_FALSE(Exists("filestart"));
  EXPECT_FALSE(Exists("slashed"));
  EXPECT_EQ(machine_.ReadFile("outside/keep.txt"), "k");
  EXPECT_EQ(machine_.ReadFile("outside/sub/keep2.txt"), "k2");
}

TEST_F(Eraser, AFileSystemMountedInsideTheTreeKeepsEveryFile) {
  alsoQt_ = false;  // the Qt run's copy of the machine has no file system mounted in it
  std::string why;
  if (!MountTmpfs("tree/mnt", why)) GTEST_SKIP() << why;
  File("tree/a.txt", "a");
  File("tree/mnt/keep.txt", "k");
  File("tree/mnt/sub/keep2.txt", "k2");
  auto result = Run("/DRE " + T("tree"), {"answer msgbox yes", "wait 3000", "dump", "close frmEraser"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_FALSE(Exists("tree/a.txt"));
  EXPECT_EQ(machine_.ReadFile("tree/mnt/keep.txt"), "k");
  EXPECT_EQ(machine_.ReadFile("tree/mnt/sub/keep2.txt"), "k2");
  // The mount point cannot go, so neither can the tree holding it: both retried.
  EXPECT_EQ(Lines(0), (Strings{"Удален " + T("tree\\a.txt"), T("tree"), T("tree\\mnt")}));
}

TEST_F(Eraser, ADriveRootIsEmptiedAndThenRetriedUntilTheWindowIsClosed) {
  File("drive/a.txt", "a");
  File("drive/sub/b.txt", "b");
  machine_.WriteConfig("[drives]\nT = " + machine_.Data() + ", fixed, Tests\nR = " + machine_.Host("drive") +
                       ", fixed, Root\n[registry]\nwrite = HKCU, HKLM\n");
  auto result = Run("/DRE R:", {"answer msgbox yes", "wait 3000", "dump", "close frmEraser"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(Exists("drive"));
  EXPECT_EQ(machine_.List("drive"), Strings{});
  // The subfolder went with the root's emptying, so its line stays bare too.
  EXPECT_EQ(Lines(0), (Strings{"Удален R:\\a.txt", "Удален R:\\sub\\b.txt", "R:", "R:\\sub"}));
}

TEST_F(Eraser, TreesOfMoreThan32767ObjectsAreListedAndDeletedWhole) {
  alsoQt_ = false;  // the Qt run's copy of the machine has no file held by another program
  constexpr int kFolders = 40;
  constexpr int kFilesPerFolder = 830;  // 33,200 files and 41 folders
  for (int d = 0; d < kFolders; ++d) {
    std::filesystem::path folder = Host("big/f" + std::to_string(d));
    std::filesystem::create_directories(folder);
    for (int f = 0; f < kFilesPerFolder; ++f) std::ofstream(folder / ("n" + std::to_string(f)));
  }
  File("big/f39/held.bin");
  testing_support::HeldByAnotherProgram holder(machine_.Path("big/f39/held.bin"));
  ASSERT_TRUE(holder.Held());
  auto result = Run("/DRE " + T("big"), {"answer msgbox yes", "wait 1500", "dump", "close frmEraser"});
  EXPECT_EQ(result.exitCode, 0);
  Strings lines = Lines(0);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kFolders * kFilesPerFolder + 1 + kFolders + 1));
  EXPECT_EQ(lines.back(), T("big\\f9"));  // folders in the system's order: f0, f1, f10, ...
  EXPECT_EQ(lines[lines.size() - kFolders - 1], T("big"));
  std::size_t marked = 0;
  for (const std::string& line : lines) marked += line.rfind("Удален ", 0) == 0;
  EXPECT_EQ(marked, static_cast<std::size_t>(kFolders * kFilesPerFolder));
  EXPECT_EQ(machine_.List("big/f39"), Strings{"held.bin"});
}

}  // namespace

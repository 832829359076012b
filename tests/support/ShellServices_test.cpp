// The shell services: the Recycle Bin, shortcut writing that keeps what is passed
// empty, shortcut targets, and 8.3 names of files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/shell.h"
#include "support/ShellServices.h"
#include "tests/testing/RunProgram.h"
#include "tests/testing/TempPrefix.h"

namespace fs = std::filesystem;

namespace {

class ShellServices : public testing_support::TempPrefixTest {};

TEST_F(ShellServices, DeletedFileIsInTheTrashAndTrashCliListsIt) {
  machine.MakeFile("old docs/report.txt", "r");
  DeleteToRecycleBin(machine.Path("old docs\\report.txt"));
  EXPECT_FALSE(machine.Exists("old docs/report.txt"));
  zemfo_test::RunOptions options;
  options.environment["XDG_DATA_HOME"] = machine.Home() + "/.local/share";
  options.workingDirectory = machine.Host();
  auto list = zemfo_test::RunProgram("/usr/bin/trash-list", options);
  EXPECT_NE(list.standardOutput.find(machine.Host("old docs/report.txt")), std::string::npos) << list.standardOutput;
  // A missing path reports nothing and changes nothing.
  DeleteToRecycleBin(machine.Path("nothing here.txt"));
  EXPECT_EQ(std::distance(fs::directory_iterator(machine.Home() + "/.local/share/Trash/files"), fs::directory_iterator()), 1);
}

TEST_F(ShellServices, RewritingAShortcutKeepsWhatIsPassedEmpty) {
  machine.MakeFile("old/prog.exe");
  machine.MakeFile("new/prog.exe");
  Text link = machine.Path("run.lnk");
  CreateShortcutFile(link, u"-a -b", u"Старое описание", 0, machine.Path("old/prog.exe"), machine.Path("old") + u"\\",
                     machine.Path("old/prog.exe") + u",2");
  CreateShortcutFile(link, u"", u"", 0, machine.Path("new/prog.exe"), machine.Path("new") + u"\\", u"");
  shell::ShellLink back;
  ASSERT_TRUE(back.Load(link));
  EXPECT_EQ(back.TargetPath(), machine.Path("new/prog.exe"));
  EXPECT_EQ(back.WorkingDirectory(), machine.Path("new") + u"\\");
  EXPECT_EQ(back.Arguments(), u"-a -b");
  EXPECT_EQ(back.Description(), u"Старое описание");
  EXPECT_EQ(back.IconLocation(), machine.Path("old/prog.exe") + u",2");
  EXPECT_EQ(back.ShowCommand(), win::SW_SHOWNORMAL);
  EXPECT_EQ(GetShortcutTarget(link), machine.Path("new/prog.exe"));

  // A working folder passed empty is replaced (by none), as the target is.
  CreateShortcutFile(link, u"", u"", 0, machine.Path("new/prog.exe"), u"", u"");
  ASSERT_TRUE(back.Load(link));
  EXPECT_EQ(back.WorkingDirectory(), Text());
  EXPECT_EQ(back.Arguments(), u"-a -b");

  zemfo_test::RunOptions options;
  options.arguments = {machine.Host("run.lnk")};
  auto info = zemfo_test::RunProgram("/usr/bin/lnkinfo", options);
  EXPECT_NE(info.standardOutput.find("Local path\t\t\t: " + cp::ToUtf8(machine.Path("new/prog.exe"))), std::string::npos)
      << info.standardOutput;
  EXPECT_NE(info.standardOutput.find("Command line arguments\t\t: -a -b\n"), std::string::npos) << info.standardOutput;
}

TEST_F(ShellServices, ShortcutThatCannotBeWrittenLeavesNothing) {
  CreateShortcutFile(machine.Path("not a link.txt"), u"a", u"", 0, u"C:\\x.exe", u"", u"");
  CreateShortcutFile(machine.Path("no such folder/x.lnk"), u"a", u"", 0, u"C:\\x.exe", u"", u"");
  EXPECT_TRUE(machine.List().empty());
}

TEST_F(ShellServices, TargetOfWhatIsNoShortcutIsEmpty) {
  machine.MakeFile("text.txt", "hello");
  machine.MakeFile("fake.lnk", "L\0\0\0");
  machine.MakeFolder("folder");
  // A real shortcut under another name is not opened as one.
  CreateShortcutFile(machine.Path("real.LNK"), u"", u"", 0, u"C:\\x.exe", u"", u"");
  ASSERT_EQ(GetShortcutTarget(machine.Path("real.LNK")), u"C:\\x.exe");
  fs::copy_file(machine.Host("real.LNK"), machine.Host("copy.txt"));
  for (const char* name : {"text.txt", "fake.lnk", "folder", "missing.lnk", "copy.txt"})
    EXPECT_EQ(GetShortcutTarget(machine.Path(name)), Text()) << name;
}

TEST_F(ShellServices, ShortNameIsTheFilesOwnEightDotThreeName) {
  machine.MakeFile("A Long Folder Name/Very Long File Name 1.text");
  machine.MakeFile("A Long Folder Name/Very Long File Name 2.text");
  machine.MakeFile("A Long Folder Name/short.txt");
  const struct {
    const char* path;
    const char16_t* shortName;
  } cases[] = {
      {"A Long Folder Name/Very Long File Name 1.text", u"VERYLO~1.TEX"},
      {"A Long Folder Name/Very Long File Name 2.text", u"VERYLO~2.TEX"},
      {"A Long Folder Name/short.txt", u"short.txt"},
      {"A Long Folder Name", u""},  // a folder is no file
      {"A Long Folder Name/missing.exe", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(GetShortFileName(machine.Path(c.path)), c.shortName) << c.path;
}

}  // namespace

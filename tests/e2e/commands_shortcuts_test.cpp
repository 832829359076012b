// End-to-end runs of the shortcut commands: "/CHS " rewrites a shortcut to run its
// program through the installed copy with Explorer closed, "/SHP " and "/FSP "
// repair shortcuts whose target moved to another drive. The shortcuts written are
// read back by the platform and by lnkinfo (liblnk-utils).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/shell.h"
#include "tests/e2e/commands_e2e.h"

namespace {

using commands_e2e::CommandRun;
using commands_e2e::kAppTitle;
using commands_e2e::ReadBytes;
using commands_e2e::WinPath;
using commands_e2e::WriteBytes;

struct Properties {
  std::string target, arguments, workingFolder, icon, description;
};

class Shortcuts : public CommandRun {
 protected:
  void MakeShortcut(const std::filesystem::path& link, const Properties& p) const {
    OpenMachine();
    std::filesystem::create_directories(link.parent_path());
    shell::ShellLink shortcut;
    shortcut.SetTargetPath(cp::FromUtf8(p.target));
    if (!p.arguments.empty()) shortcut.SetArguments(cp::FromUtf8(p.arguments));
    if (!p.workingFolder.empty()) shortcut.SetWorkingDirectory(cp::FromUtf8(p.workingFolder));
    if (!p.icon.empty()) shortcut.SetIconLocation(cp::FromUtf8(p.icon));
    if (!p.description.empty()) shortcut.SetDescription(cp::FromUtf8(p.description));
    ASSERT_TRUE(shortcut.Save(cp::FromUtf8(WinPath(link)))) << link;
  }
  Properties ReadShortcut(const std::filesystem::path& link) const {
    OpenMachine();
    shell::ShellLink shortcut;
    EXPECT_TRUE(shortcut.Load(cp::FromUtf8(WinPath(link)))) << link;
    return {cp::ToUtf8(shortcut.TargetPath()), cp::ToUtf8(shortcut.Arguments()), cp::ToUtf8(shortcut.WorkingDirectory()),
            cp::ToUtf8(shortcut.IconLocation()), cp::ToUtf8(shortcut.Description())};
  }
  // What lnkinfo prints for the file, its ANSI texts read in the Windows page.
  static std::string LnkInfo(const std::filesystem::path& link) {
    zemfo_test::RunOptions options;
    options.arguments = {"-c", "windows-1251", link.string()};
    options.environment = {{"LC_ALL", "C.UTF-8"}};
    zemfo_test::RunResult result = zemfo_test::RunProgram("/usr/bin/lnkinfo", options);
    EXPECT_TRUE(result.started) << "lnkinfo (liblnk-utils) is needed";
    EXPECT_EQ(result.exitCode, 0) << result.standardOutput << result.standardError;
    return result.standardOutput;
  }
  // The value lnkinfo prints after "NAME:" on a line of its own, trimmed.
  static std::string LnkField(const std::string& output, const std::string& name) {
    std::size_t at = output.find("\t" + name + "\t");
    if (at == std::string::npos) at = output.find("\t" + name + ":");
    if (at == std::string::npos) return "<no " + name + ">";
    std::size_t colon = output.find(':', at);
    std::size_t end = output.find('\n', colon);
    std::string value = output.substr(colon + 1, end - colon - 1);
    value.erase(0, value.find_first_not_of(" \t"));
    return value;
  }
  std::vector<std::string> Trashed() const {
    std::vector<std::string> names;
    const std::filesystem::path files = root_ / "home/.local/share/Trash/files";
    if (std::filesystem::is_directory(files))
      for (const auto& entry : std::filesystem::directory_iterator(files)) names.push_back(entry.path().filename().string());
    return names;
  }
};

TEST_F(Shortcuts, ChsRewritesTheShortcutToRunTheProgramWithExplorerClosed) {
  MakePrefix();
  const std::filesystem::path exe = data_ / "Мои программы/prog.exe";
  WriteBytes(exe, "x");
  const std::filesystem::path link = data_ / "Программа.lnk";
  MakeShortcut(link, {WinPath(exe), "-fast", WinPath(data_), "", "Описание"});
  const std::string old = ReadBytes(link);
  Run("/CHS " + WinPath(link), {});
  EXPECT_EQ(EndCode(), 0);
  EXPECT_TRUE(Messages().empty());
  // The old shortcut went to the Recycle Bin whole.
  ASSERT_EQ(Trashed(), (std::vector<std::string>{"Программа.lnk"}));
  EXPECT_EQ(ReadBytes(root_ / "home/.local/share/Trash/files/Программа.lnk"), old);

  const Properties written = ReadShortcut(link);
  EXPECT_EQ(written.target, "C:\\WINDOWS\\Zemfo.exe");
  EXPECT_EQ(written.arguments, " /EAS " + WinPath(exe));
  EXPECT_EQ(written.workingFolder, WinPath(data_ / "Мои программы") + "\\");
  EXPECT_EQ(written.icon, WinPath(exe) + ",0");
  EXPECT_EQ(written.description, "") << "a new shortcut: nothing of the old one is kept";

  const std::string info = LnkInfo(link);
  EXPECT_EQ(LnkField(info, "Local path"), "C:\\WINDOWS\\Zemfo.exe") << info;
  EXPECT_EQ(LnkField(info, "Command line arguments"), "/EAS " + WinPath(exe)) << info;
  EXPECT_EQ(LnkField(info, "Working directory"), WinPath(data_ / "Мои программы") + "\\") << info;
  EXPECT_EQ(LnkField(info, "Icon location"), WinPath(exe)) << info;

  // The new shortcut already runs the installed program: a second run changes nothing.
  const std::string rewritten = ReadBytes(link);
  Run("/CHS " + WinPath(link), {});
  EXPECT_EQ(EndCode(), 0);
  EXPECT_EQ(ReadBytes(link), rewritten);
  EXPECT_EQ(Trashed().size(), 1u);
}

// Writing over a shortcut the Recycle Bin did not take would lose it for good.
TEST_F(Shortcuts, ChsLeavesTheShortcutAloneWhenTheRecycleBinRefusesIt) {
  MakePrefix();
  WriteBytes(data_ / "prog.exe", "x");
  MakeShortcut(data_ / "prog.lnk", {WinPath(data_ / "prog.exe"), "-fast", "", "", "Описание"});
  const std::string old = ReadBytes(data_ / "prog.lnk");
  // A file where the trash folder belongs: no trash can be made.
  std::filesystem::remove_all(root_ / "home/.local/share/Trash");
  WriteBytes(root_ / "home/.local/share/Trash", "not a folder");
  Run("/CHS " + WinPath(data_ / "prog.lnk"), {});
  EXPECT_EQ(EndCode(), 0);
  EXPECT_EQ(ReadBytes(data_ / "prog.lnk"), old);
}

TEST_F(Shortcuts, ChsLeavesAFileThatIsNoShortcutAlone) {
  WriteBytes(data_ / "not.lnk", "no shortcut at all");
  Run("/CHS " + WinPath(data_ / "not.lnk"), {});
  EXPECT_EQ(EndCode(), 0);
  EXPECT_EQ(ReadBytes(data_ / "not.lnk"), "no shortcut at all");
  EXPECT_TRUE(Trashed().empty());
}

class Repair : public Shortcuts {
 protected:
  // D: and F: are fixed drives of their own; E: has no volume.
  void SetUp() override {
    Shortcuts::SetUp();
    std::filesystem::create_directories(root_ / "disk-d");
    std::filesystem::create_directories(root_ / "disk-f");
    WriteBytes(prefix_ / "platform.conf", "[drives]\nD = " + (root_ / "disk-d").string() + ", fixed\nF = " +
                                              (root_ / "disk-f").string() + ", fixed\n");
    MakePrefix();
  }
  const Properties broken_{"E:\\Apps\\Редактор\\edit.exe", "-new \"a b\"", "E:\\Apps", "E:\\Icons\\edit.ico,3", "Редактор"};
};

TEST_F(Repair, ShpPointsTheShortcutAtTheFirstFixedDriveThatHasTheTargetKeepingTheRest) {
  alsoQt_ = false;  // a shortcut keeps its target's times, which the Qt run's copy of the machine has anew
  WriteBytes(root_ / "disk-d/Apps/Редактор/edit.exe", "d");
  WriteBytes(root_ / "disk-f/Apps/Редактор/edit.exe", "f");
  const std::filesystem::path link = data_ / "edit.lnk";
  MakeShortcut(link, broken_);
  Run("/SHP " + WinPath(link), {});
  EXPECT_EQ(EndCode(), 0);
  EXPECT_TRUE(Messages().empty());
  const Properties repaired = ReadShortcut(link);
  EXPECT_EQ(repaired.target, "D:\\Apps\\Редактор\\edit.exe");
  EXPECT_EQ(repaired.workingFolder, "D:\\Apps\\Редактор\\");
  EXPECT_EQ(repaired.arguments, broken_.arguments);
  EXPECT_EQ(repaired.icon, broken_.icon);
  EXPECT_EQ(repaired.description, broken_.description);
  EXPECT_TRUE(Trashed().empty());

  const std::string info = LnkInfo(link);
  EXPECT_EQ(LnkField(info, "Local path"), "D:\\Apps\\Редактор\\edit.exe") << info;
  EXPECT_EQ(LnkField(info, "Command line arguments"), broken_.arguments) << info;
  EXPECT_EQ(LnkField(info, "Working directory"), "D:\\Apps\\Редактор\\") << info;
  EXPECT_EQ(LnkField(info, "Icon location"), "E:\\Icons\\edit.ico") << info;
}

TEST_F(Repair, ShpLeavesAShortcutAloneWhoseTargetExistsOrIsNowhere) {
  WriteBytes(data_ / "here.exe", "x");
  MakeShortcut(data_ / "fine.lnk", {WinPath(data_ / "here.exe"), "-a", "", "", ""});
  MakeShortcut(data_ / "lost.lnk", broken_);
  const std::string fine = ReadBytes(data_ / "fine.lnk");
  const std::string lost = ReadBytes(data_ / "lost.lnk");
  Run("/SHP " + WinPath(data_ / "fine.lnk"), {});
  Run("/SHP " + WinPath(data_ / "lost.lnk"), {});
  EXPECT_EQ(ReadBytes(data_ / "fine.lnk"), fine);
  EXPECT_EQ(ReadBytes(data_ / "lost.lnk"), lost);
  EXPECT_TRUE(Messages().empty());
}

// Only a target on a drive letter can have moved to another drive: the rest of a
// network path put after a drive letter would name a folder of that drive.
TEST_F(Repair, ShpLeavesANetworkTargetAlone) {
  WriteBytes(root_ / "disk-d/srv/share/Apps/edit.exe", "d");
  MakeShortcut(data_ / "net.lnk", {"\\\\srv\\share\\Apps\\edit.exe", "-x", "", "", ""});
  ASSERT_EQ(ReadShortcut(data_ / "net.lnk").target, "\\\\srv\\share\\Apps\\edit.exe");
  const std::string old = ReadBytes(data_ / "net.lnk");
  Run("/SHP " + WinPath(data_ / "net.lnk"), {});
  EXPECT_EQ(ReadBytes(data_ / "net.lnk"), old);
}

TEST_F(Repair, FspRepairsTheOneBrokenShortcutOfTheTreeAndSaysShortcutsChecked) {
  alsoQt_ = false;  // a shortcut keeps its target's times, which the Qt run's copy of the machine has anew
  WriteBytes(root_ / "disk-f/Apps/Редактор/edit.exe", "f");
  WriteBytes(data_ / "tree/here.exe", "x");
  MakeShortcut(data_ / "tree/fine.lnk", {WinPath(data_ / "tree/here.exe"), "", "", "", ""});
  MakeShortcut(data_ / "tree/deep/er/broken.lnk", broken_);
  WriteBytes(data_ / "tree/other.txt", "not a shortcut");
  const std::string fine = ReadBytes(data_ / "tree/fine.lnk");
  Run("/FSP " + WinPath(data_ / "tree"), {});
  EXPECT_EQ(EndCode(), 0);
  ExpectOneMessage("Shorcuts checked", 64);
  EXPECT_EQ(ReadShortcut(data_ / "tree/deep/er/broken.lnk").target, "F:\\Apps\\Редактор\\edit.exe");
  EXPECT_EQ(ReadBytes(data_ / "tree/fine.lnk"), fine);
  EXPECT_EQ(ReadBytes(data_ / "tree/other.txt"), "not a shortcut");
}

TEST_F(Repair, FspOnAnEmptyFolderStillSaysShortcutsChecked) {
  std::filesystem::create_directories(data_ / "empty");
  Run("/FSP " + WinPath(data_ / "empty"), {});
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Shorcuts checked"}));
}

}  // namespace

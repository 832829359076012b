// End-to-end runs of the commands that start another program: Notepad on a file as
// it is ("/SHT ") and as DOS text ("/ASD "), Explorer on a shortcut's target
// ("/GOP "), and the batch that runs a program with Explorer closed ("/EAS ",
// "/RAS "). The started programs are seen in the trace with their command lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <string>

#include "platform/shell.h"
#include "platform/text.h"
#include "tests/e2e/commands_e2e.h"

namespace {

using commands_e2e::CommandRun;
using commands_e2e::ReadBytes;
using commands_e2e::WinPath;
using commands_e2e::WriteBytes;

class Views : public CommandRun {
 protected:
  // A machine whose Notepad, Explorer and command interpreter end at once, so a
  // run opens nothing on the desktop; the trace shows what was started.
  void SetUp() override {
    CommandRun::SetUp();
    MakePrefix();
    // The prefix's helpers are links to the build's own: each is removed first, so
    // the copy replaces the link and never writes through it.
    for (const char* helper : {"notepad.exe", "explorer.exe", "system32/cmd.exe"}) {
      std::filesystem::remove(WinDir() / helper);
      std::filesystem::copy_file("/bin/true", WinDir() / helper);
    }
  }
  // The batch files left in the temporary folder.
  std::vector<std::filesystem::path> Batches() const {
    std::vector<std::filesystem::path> found;
    if (!std::filesystem::is_directory(Temp())) return found;
    for (const auto& entry : std::filesystem::directory_iterator(Temp()))
      if (entry.path().filename().string().rfind("zb", 0) == 0) found.push_back(entry.path());
    return found;
  }
  // A shortcut written through the platform (the machine must exist).
  void MakeShortcut(const std::filesystem::path& link, const std::string& target) const {
    OpenMachine();
    shell::ShellLink shortcut;
    shortcut.SetTargetPath(cp::FromUtf8(target));
    ASSERT_TRUE(shortcut.Save(cp::FromUtf8(WinPath(link))));
  }
};

TEST_F(Views, ShtOpensTheFileItselfInNotepad) {
  const std::filesystem::path file = data_ / "Мой текст.txt";
  WriteBytes(file, "as it is");
  Run("/SHT " + WinPath(file), {});
  EXPECT_EQ(EndCode(), 0);
  EXPECT_EQ(Launches(), (std::vector<std::string>{"\"C:\\WINDOWS\\NOTEPAD.EXE\" \"" + WinPath(file) + "\""}));
  EXPECT_FALSE(std::filesystem::exists(Temp() / "Zemfo.txt")) << "nothing is converted or copied";
  EXPECT_EQ(ReadBytes(file), "as it is");
}

TEST_F(Views, AsdShowsDosTextAsWindowsTextThroughZemfoTxt) {
  const std::filesystem::path file = data_ / "dos.txt";
  // "Привет, мир!" and a line end in code page 866.
  WriteBytes(file, cp::ToOem(u"Привет, мир!\r\n"));
  Run("/ASD " + WinPath(file), {});
  EXPECT_EQ(EndCode(), 0);
  EXPECT_EQ(ReadBytes(Temp() / "Zemfo.txt"), cp::ToAnsi(u"Привет, мир!\r\n"));
  EXPECT_EQ(Launches(), (std::vector<std::string>{"\"C:\\WINDOWS\\notepad.exe\" C:\\WINDOWS\\TEMP\\Zemfo.txt"}));
  EXPECT_EQ(ReadBytes(file), cp::ToOem(u"Привет, мир!\r\n")) << "the file itself is not changed";
}

TEST_F(Views, AsdOnAMissingFileShowsAnEmptyText) {
  WriteBytes(Temp() / "Zemfo.txt", "an earlier text");
  Run("/ASD " + WinPath(data_ / "missing.txt"), {});
  EXPECT_EQ(ReadBytes(Temp() / "Zemfo.txt"), "");
  EXPECT_EQ(Launches().size(), 1u);
}

TEST_F(Views, GopShowsTheShortcutTargetSelectedInExplorer) {
  WriteBytes(data_ / "apps/prog.exe", "x");
  MakeShortcut(data_ / "prog.lnk", WinPath(data_ / "apps/prog.exe"));
  Run("/GOP " + WinPath(data_ / "prog.lnk"), {});
  EXPECT_EQ(EndCode(), 0);
  ASSERT_EQ(Launches().size(), 1u);
  const std::string command = Launches()[0];
  const std::string tail = "\" /select, " + WinPath(data_ / "apps/prog.exe");
  ASSERT_GE(command.size(), tail.size());
  EXPECT_EQ(command.substr(command.size() - tail.size()), tail) << command;
  std::string program = command.substr(0, command.size() - tail.size());
  std::transform(program.begin(), program.end(), program.begin(), [](unsigned char c) { return std::tolower(c); });
  EXPECT_EQ(program, "\"c:\\windows\\explorer.exe");
}

TEST_F(Views, GopWithoutAnAppPathsEntryForExplorerStartsNothing) {
  WriteBytes(data_ / "apps/prog.exe", "x");
  MakeShortcut(data_ / "prog.lnk", WinPath(data_ / "apps/prog.exe"));
  OpenMachine();
  win::HKEY key = 0;
  ASSERT_EQ(win::RegOpenKeyA(win::HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\explorer.exe",
                             &key),
            0);
  win::RegDeleteValueA(key, Text());
  win::RegCloseKey(key);
  Run("/GOP " + WinPath(data_ / "prog.lnk"), {});
  EXPECT_EQ(EndCode(), 0);
  EXPECT_TRUE(Launches().empty());
}

// The seven lines of the batch: Explorer ended, the program's drive and folder in
// quotes, the program by its 8.3 name, the Windows folder, Explorer again.
TEST_F(Views, EasWritesTheSevenLineBatchAndRunsItMinimized) {
  alsoQt_ = false;  // the batch is named after the clock's second, which may turn between the two runs
  const std::filesystem::path exe = data_ / "Long Folder/Program Launcher.exe";
  WriteBytes(exe, "x");
  Run("/EAS " + WinPath(exe), {});
  EXPECT_EQ(EndCode(), 0);
  std::vector<std::filesystem::path> batches = Batches();
  ASSERT_EQ(batches.size(), 1u);
  const std::string name = batches[0].filename().string();
  EXPECT_EQ(name.size(), 18u) << name;
  EXPECT_TRUE(std::all_of(name.begin() + 2, name.begin() + 14, [](char c) { return c >= '0' && c <= '9'; })) << name;
  EXPECT_EQ(name.substr(14), ".bat");
  EXPECT_EQ(ReadBytes(batches[0]), "taskkill /F /IM explorer.exe\r\n"
                                   "Z:\r\n"
                                   "chdir \"" + WinPath(data_ / "Long Folder") + "\\\"\r\n"
                                   "start /wait PROGRA~1.EXE\r\n"
                                   "C:\r\n"
                                   "chdir C:\\WINDOWS\r\n"
                                   "start explorer.exe\r\n");
  EXPECT_EQ(Launches(), (std::vector<std::string>{"\"C:\\WINDOWS\\TEMP\\" + name + "\""}));
  ASSERT_EQ(Events("launch").size(), 1u);
}

TEST_F(Views, RasRunsTheSameBatchForTheShortcutsTarget) {
  alsoQt_ = false;  // the batch is named after the clock's second, which may turn between the two runs
  const std::filesystem::path exe = data_ / "Папка/игра.exe";
  WriteBytes(exe, "x");
  MakeShortcut(data_ / "игра.lnk", WinPath(exe));
  Run("/RAS " + WinPath(data_ / "игра.lnk"), {});
  std::vector<std::filesystem::path> batches = Batches();
  ASSERT_EQ(batches.size(), 1u);
  const std::string bytes = ReadBytes(batches[0]);
  // The folder's Cyrillic name reaches the interpreter in its own code page.
  EXPECT_NE(bytes.find("chdir \"" + cp::ToOem(cp::FromUtf8(WinPath(data_ / "Папка"))) + "\\\"\r\n"), std::string::npos)
      << bytes;
  EXPECT_NE(bytes.find("\r\nstart /wait "), std::string::npos);
  EXPECT_EQ(Launches().size(), 1u);
}

}  // namespace

namespace {

// The batch run by the prefix's own command interpreter: the program starts from its
// folder by its short name, and no character of the path becomes a command.
class BatchRun : public CommandRun {
 protected:
  // A host program that appends its name to marks.txt in the data folder.
  void MakeRecorder(const std::filesystem::path& path, const std::string& name) const {
    WriteBytes(path, "#!/bin/sh\necho " + name + " >> '" + (data_ / "marks.txt").string() + "'\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }
  std::string WaitForMarks() const {
    for (int i = 0; i < 1000 && !std::filesystem::exists(data_ / "marks.txt"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // anything else it would start
    return std::filesystem::exists(data_ / "marks.txt") ? ReadBytes(data_ / "marks.txt") : "(nothing)";
  }
};

TEST_F(BatchRun, ThePathsCharactersHaveNoMeaningInTheBatch) {
  alsoQt_ = false;  // the batch is named after the clock's second, which may turn between the two runs
  WriteBytes(prefix_ / "platform.conf", "[programs]\nexplorer = /bin/true\n");
  MakePrefix();
  const std::filesystem::path folder = data_ / "a & start evil.exe %PATH% ^ (x) !y!";
  MakeRecorder(folder / "Program Launcher.exe", "program");
  MakeRecorder(folder / "evil.exe", "evil");
  MakeRecorder(data_ / "evil.exe", "evil");
  Run("/EAS " + WinPath(folder / "Program Launcher.exe"), {});
  EXPECT_EQ(EndCode(), 0);
  EXPECT_EQ(WaitForMarks(), "program\n");
}

}  // namespace

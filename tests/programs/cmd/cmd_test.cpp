// The prefix's helper programs at work: the batch interpreter running a batch as
// the system writes it, notepad.exe and explorer.exe handing host paths to the
// desktop's programs (or those platform.conf names), and their installation.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/machine.h"
#include "platform/kernel.h"
#include "platform/shell.h"
#include "tests/testing/TempPrefix.h"

namespace fs = std::filesystem;
using testing_support::TempPrefix;

namespace {

class HelperPrograms : public ::testing::Test {
 protected:
  // A host program writing its arguments and folder to the named file of the data folder.
  std::string Recorder(const std::string& relative, const std::string& out) {
    machine.MakeFile(relative, "#!/bin/sh\n{ for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; printf 'cwd=%s\\n' \"$PWD\"; } "
                               "> \"" + machine.Host(out) + ".part\"\nmv \"" + machine.Host(out) + ".part\" \"" +
                               machine.Host(out) + "\"\n");
    ::chmod(machine.Host(relative).c_str(), 0755);
    return machine.Host(relative);
  }
  std::string Wait(const std::string& out) {
    for (int i = 0; i < 1000 && !machine.Exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return machine.Exists(out) ? machine.ReadFile(out) : std::string("(nothing)");
  }
  shell::StartResult RunAndWait(const Text& line) {
    shell::StartOptions options;
    options.wait = true;
    return shell::StartProgram(line, options);
  }
  TempPrefix machine;
};

TEST_F(HelperPrograms, PrefixHasThemAndKeepsAUsersOwnProgram) {
  for (const char* p : {"drive_c/WINDOWS/notepad.exe", "drive_c/WINDOWS/system32/notepad.exe",
                        "drive_c/WINDOWS/explorer.exe", "drive_c/WINDOWS/system32/cmd.exe"})
    EXPECT_EQ(::access((machine.Prefix() + "/" + p).c_str(), X_OK), 0) << p;
  std::string mine = machine.Prefix() + "/drive_c/WINDOWS/explorer.exe";
  fs::remove(mine);
  std::ofstream(mine) << "#!/bin/sh\necho mine\n";
  std::string old = machine.Prefix() + "/drive_c/WINDOWS/notepad.exe";
  fs::remove(old);
  std::ofstream(old) << "an older build: ZEMFO-HELPER-PROGRAM";
  machine.Start();
  EXPECT_EQ(machine.ReadFile("../prefix/drive_c/WINDOWS/explorer.exe"), "#!/bin/sh\necho mine\n");
  EXPECT_GT(fs::file_size(old), 1000u);  // the older copy of ours was replaced
}

TEST_F(HelperPrograms, BatchAsTheSystemWritesItRunsOnlyWhatItKnows) {
  // A program with a long Cyrillic name in a folder with blanks, started by its 8.3 name.
  Recorder("Мои программы/Долгое имя программы.exe", "ran.txt");
  Text folder = machine.Path("Мои программы");
  Text shortName = win::GetShortPathNameA(folder + u"\\Долгое имя программы.exe");
  shortName = shortName.substr(shortName.find_last_of(u'\\') + 1);
  ASSERT_FALSE(shortName.empty());
  // Running programs of the name taskkill is given: one of this machine, one of
  // another prefix (another machine), which stays.
  std::string ours = machine.Prefix() + "/drive_c/Program Files/victim.exe";
  fs::copy_file("/bin/sleep", ours);
  fs::copy_file("/bin/sleep", machine.Host("victim.exe"));
  pid_t victim = fork();
  if (victim == 0) {
    execl(ours.c_str(), "victim.exe", "60", static_cast<char*>(nullptr));
    _exit(127);
  }
  pid_t stranger = fork();
  if (stranger == 0) {
    std::string env = "ZEMFO_PREFIX=" + machine.Root() + "/another";
    char* envp[] = {env.data(), nullptr};
    execle(machine.Host("victim.exe").c_str(), "victim.exe", "60", static_cast<char*>(nullptr), envp);
    _exit(127);
  }
  // Both run their image once exec has replaced this test's copy in them.
  auto Runs = [](pid_t pid, const std::string& image) {
    std::error_code ec;
    for (int i = 0; i < 1000; ++i) {
      if (fs::equivalent("/proc/" + std::to_string(pid) + "/exe", image, ec)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  };
  EXPECT_TRUE(Runs(victim, ours));
  EXPECT_TRUE(Runs(stranger, machine.Host("victim.exe")));
  std::string lines =
      "taskkill /F /IM victim.exe\r\n"
      "Z:\r\n"
      "chdir \"" + cp::ToUtf8(folder) + "\\\"\r\n"
      "start /wait " + cp::ToUtf8(shortName) + " one \"two words\" & echo x > PWNED | y\r\n"
      "echo x > PWNED2\r\n"
      "del /q *.*\r\n"
      "C:\r\n"
      "chdir C:\\WINDOWS\r\n"
      "start explorer.exe\r\n";
  std::string oem = cp::ToOem(cp::FromUtf8(lines));
  machine.MakeFile("zb.bat", oem);
  shell::StartResult r = RunAndWait(u"\"" + machine.Path("zb.bat") + u"\"");
  ASSERT_EQ(r.error, win::ERROR_SUCCESS);
  EXPECT_EQ(r.exitCode, 0);
  int status = 0;
  EXPECT_EQ(waitpid(victim, &status, 0), victim);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(waitpid(stranger, &status, WNOHANG), 0);  // still running
  kill(stranger, SIGKILL);
  waitpid(stranger, &status, 0);
  // start /wait ran the program before the batch went on; its folder was the chdir's.
  std::string ran = machine.ReadFile("ran.txt");
  EXPECT_EQ(ran, "[one]\n[two words]\n[&]\n[echo]\n[x]\n[>]\n[PWNED]\n[|]\n[y]\ncwd=" + machine.Host("Мои программы") + "\n");
  EXPECT_FALSE(machine.Exists("PWNED"));
  EXPECT_FALSE(machine.Exists("Мои программы/PWNED"));
  EXPECT_FALSE(machine.Exists("Мои программы/PWNED2"));
  EXPECT_TRUE(machine.Exists("zb.bat"));
}

TEST_F(HelperPrograms, NotepadHandsTheHostPathToTheConfiguredEditor) {
  std::string editor = Recorder("editor.sh", "opened.txt");
  machine.WriteConfig("[programs]\nnotepad = " + editor + " --new\n");
  machine.MakeFile("my notes/Заметки.txt", "x");
  // As the system starts it: the Windows folder's notepad, the file unquoted.
  EXPECT_EQ(shell::StartProgram(u"\"C:\\WINDOWS\\notepad.exe\" " + machine.Path("my notes/Заметки.txt")).error,
            win::ERROR_SUCCESS);
  EXPECT_EQ(Wait("opened.txt"), "[--new]\n[" + machine.Host("my notes/Заметки.txt") + "]\ncwd=" + machine.Host() + "\n");
  fs::remove(machine.Host("opened.txt"));
  // The system folder's one, the file quoted.
  EXPECT_EQ(shell::StartProgram(u"\"C:\\WINDOWS\\system32\\NOTEPAD.EXE\" \"" + machine.Path("my notes/Заметки.txt") + u"\"").error,
            win::ERROR_SUCCESS);
  EXPECT_NE(Wait("opened.txt").find("[" + machine.Host("my notes/Заметки.txt") + "]"), std::string::npos);
}

TEST_F(HelperPrograms, WithoutSettingsTheDesktopsOpenerIsUsed) {
  machine.MakeFolder("bin");
  Recorder("bin/xdg-open", "xdg.txt");
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (machine.Host("bin") + ":" + path).c_str(), 1);
  machine.MakeFile("doc.txt");
  shell::StartResult r = RunAndWait(u"\"C:\\WINDOWS\\notepad.exe\" \"" + machine.Path("doc.txt") + u"\"");
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(Wait("xdg.txt").find("[" + machine.Host("doc.txt") + "]\n"), std::string::npos);
}

TEST_F(HelperPrograms, ExplorerShowsTheFolderOfASelectedItemOrAFolder) {
  std::string manager = Recorder("files.sh", "shown.txt");
  machine.WriteConfig("[programs]\nexplorer = " + manager + "\n");
  machine.MakeFile("a folder/the file.exe");
  const struct {
    Text arguments;
    std::string shown;
  } cases[] = {
      {u" /select, " + machine.Path("a folder/the file.exe"), machine.Host("a folder")},
      {u" /select,\"" + machine.Path("a folder/the file.exe") + u"\"", machine.Host("a folder")},
      {u" \"" + machine.Path("a folder") + u"\"", machine.Host("a folder")},
      {u" /e," + machine.Path("a folder"), machine.Host("a folder")},
  };
  for (const auto& c : cases) {
    fs::remove(machine.Host("shown.txt"));
    ASSERT_EQ(RunAndWait(u"\"C:\\WINDOWS\\explorer.exe\"" + c.arguments).exitCode, 0) << cp::ToUtf8(c.arguments);
    EXPECT_NE(Wait("shown.txt").find("[" + c.shown + "]\n"), std::string::npos) << cp::ToUtf8(c.arguments);
  }
  // Without a path there is nothing to show.
  fs::remove(machine.Host("shown.txt"));
  EXPECT_EQ(RunAndWait(u"C:\\WINDOWS\\explorer.exe").exitCode, 0);
  EXPECT_FALSE(machine.Exists("shown.txt"));
}

TEST_F(HelperPrograms, TheInterpreterCanBeAnotherProgram) {
  std::string other = Recorder("other-cmd.sh", "batch.txt");
  machine.WriteConfig("[programs]\ncmd = " + other + "\n");
  machine.MakeFile("job.bat", "start x.exe\r\n");
  EXPECT_EQ(RunAndWait(u"\"" + machine.Path("job.bat") + u"\"").exitCode, 0);
  EXPECT_NE(Wait("batch.txt").find("[" + machine.Host("job.bat") + "]\n"), std::string::npos);
}

}  // namespace

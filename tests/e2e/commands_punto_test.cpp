// End-to-end runs of "/NPS ": the program added to Punto Switcher's exclusion list
// and Punto Switcher started again; a program already listed; Punto Switcher missing,
// with the offer to drop the Explorer verb taken or declined.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/commands_e2e.h"
#include "tests/testing/HeldFile.h"

namespace {

using commands_e2e::CommandRun;
using commands_e2e::kAppTitle;
using commands_e2e::ReadBytes;
using commands_e2e::WriteBytes;

const std::string kVerbKey = "exefile\\Shell\\Отключить в Punto";
const std::string kProgram = "C:\\Games\\Игра\\game.exe";

class Punto : public CommandRun {
 protected:
  std::filesystem::path InProgramFiles() const { return InPrefix("drive_c/Program Files/Punto Switcher"); }
  std::filesystem::path InWindows() const { return WinDir() / "Punto Switcher"; }
  // A PS.exe that ends at once, so that starting it opens nothing.
  static void MakeSwitcher(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    std::filesystem::remove(folder / "PS.exe");
    std::filesystem::copy_file("/bin/true", folder / "PS.exe");
  }
};

TEST_F(Punto, AProgramAlreadyListedLeavesTheListAndPuntoSwitcherAlone) {
  MakePrefix();
  const std::string list = cp::ToAnsi(u"C:\\Other\\a.exe\r\n" + cp::FromUtf8(kProgram) + u"\r\n");
  WriteBytes(InProgramFiles() / "prog_ex.dat", list);
  Run("/NPS " + kProgram, {});
  EXPECT_EQ(EndCode(), 0);
  ExpectOneMessage("Программа уже имеется в списке Punto", 64);
  EXPECT_EQ(ReadBytes(InProgramFiles() / "prog_ex.dat"), list);
  EXPECT_TRUE(Launches().empty());
}

TEST_F(Punto, ANewProgramIsAppendedAndPuntoSwitcherStartedAgain) {
  MakePrefix();
  WriteBytes(InProgramFiles() / "prog_ex.dat", "C:\\Other\\a.exe\r\n");
  MakeSwitcher(InProgramFiles());
  Run("/NPS " + kProgram, {});
  EXPECT_EQ(EndCode(), 0);
  EXPECT_EQ(ReadBytes(InProgramFiles() / "prog_ex.dat"),
            cp::ToAnsi(u"C:\\Other\\a.exe\r\n" + cp::FromUtf8(kProgram) + u"\r\n"));
  EXPECT_EQ(Launches(), (std::vector<std::string>{"\"C:\\Program Files\\Punto Switcher\\PS.exe\""}));
  ExpectOneMessage("Программа добавлена в списк Punto", 64);
}

// A copy of sleep running as imageName from folder with exactly the environment
// given; ended and reaped when the object goes.
class Sleeper {
 public:
  Sleeper(const std::filesystem::path& folder, const std::string& imageName, std::vector<std::string> environment) {
    std::filesystem::create_directories(folder);
    const std::filesystem::path program = folder / imageName;
    std::filesystem::copy_file("/bin/sleep", program, std::filesystem::copy_options::overwrite_existing);
    std::string name = imageName, seconds = "60";
    char* argv[] = {name.data(), seconds.data(), nullptr};
    std::vector<char*> envp;
    envp.reserve(environment.size());
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) pid_ = 0;
  }
  ~Sleeper() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  pid_t Pid() const { return pid_; }
  // Whether it ended by a signal (waited for up to a few seconds).
  bool Killed() {
    for (int i = 0; i < 500 && pid_ > 0; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = 0;
        return WIFSIGNALED(status);
      }
      usleep(10000);
    }
    return false;
  }
  bool Running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

 private:
  pid_t pid_ = 0;
};

// Punto Switcher is ended on this machine only: a host program whose name ends in
// ps.exe and that was not started for the machine keeps running, even under root.
TEST_F(Punto, OnlyTheMachinesPuntoSwitcherIsEnded) {
  alsoQt_ = false;  // the processes belong to this run's machine, not to a copy of it
  if (access("/bin/sleep", X_OK) != 0) GTEST_SKIP() << "no /bin/sleep to stand in for the programs";
  MakePrefix();
  WriteBytes(InProgramFiles() / "prog_ex.dat", "C:\\Other\\a.exe\r\n");
  MakeSwitcher(InProgramFiles());
  Sleeper host(root_ / "host", "xps.exe", {"PATH=/bin:/usr/bin"});
  Sleeper other(root_ / "other", "ps.exe", {"ZEMFO_PREFIX=" + (root_ / "another").string()});
  Sleeper machines(root_ / "old", "PS.exe", {"ZEMFO_PREFIX=" + prefix_.string()});
  ASSERT_TRUE(host.Pid() > 0 && other.Pid() > 0 && machines.Pid() > 0);
  Run("/NPS " + kProgram, {});
  EXPECT_EQ(EndCode(), 0);
  ExpectOneMessage("Программа добавлена в списк Punto", 64);
  EXPECT_TRUE(machines.Killed());
  EXPECT_TRUE(host.Running());
  EXPECT_TRUE(other.Running());
}

// A last line without its line end would run into the new one.
TEST_F(Punto, AListWhoseLastLineHasNoLineEndGetsOneBeforeTheNewProgram) {
  MakePrefix();
  WriteBytes(InProgramFiles() / "prog_ex.dat", "C:\\Other\\a.exe");
  Run("/NPS " + kProgram, {});
  EXPECT_EQ(ReadBytes(InProgramFiles() / "prog_ex.dat"),
            cp::ToAnsi(u"C:\\Other\\a.exe\r\n" + cp::FromUtf8(kProgram) + u"\r\n"));
}

TEST_F(Punto, TheFolderInTheWindowsFolderWinsOverTheOneInProgramFiles) {
  MakePrefix();
  WriteBytes(InProgramFiles() / "prog_ex.dat", "");
  WriteBytes(InWindows() / "prog_ex.dat", "");
  MakeSwitcher(InWindows());
  Run("/NPS " + kProgram, {});
  EXPECT_EQ(ReadBytes(InProgramFiles() / "prog_ex.dat"), "");
  EXPECT_EQ(ReadBytes(InWindows() / "prog_ex.dat"), cp::ToAnsi(cp::FromUtf8(kProgram) + u"\r\n"));
  EXPECT_EQ(Launches(), (std::vector<std::string>{"\"C:\\WINDOWS\\Punto Switcher\\PS.exe\""}));
}

// Rewriting a list that could not be read would keep only the new line.
TEST_F(Punto, AListHeldByAnotherProgramIsNotRewritten) {
  alsoQt_ = false;  // the Qt run's copy of the machine has no file held by another program
  MakePrefix();
  WriteBytes(InProgramFiles() / "prog_ex.dat", "C:\\Other\\a.exe\r\n");
  OpenMachine();
  testing_support::HeldByAnotherProgram other(u"C:\\Program Files\\Punto Switcher\\prog_ex.dat");
  ASSERT_TRUE(other.Held());
  Run("/NPS " + kProgram, {});
  EXPECT_EQ(EndCode(), 0);
  EXPECT_EQ(ReadBytes(InProgramFiles() / "prog_ex.dat"), "C:\\Other\\a.exe\r\n");
  EXPECT_TRUE(Launches().empty());
  EXPECT_TRUE(Messages().empty()) << "nothing was added, so no success is shown";
}

struct MissingCase {
  const char* name;
  const char* answer;
  bool verbRemoved;
};

class PuntoMissing : public Punto, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(PuntoMissing, AsksWhetherToDropTheVerbAndDoesWhatTheAnswerSays) {
  MakePrefix();
  SetString(win::HKEY_CLASSES_ROOT, kVerbKey, "", "Отключить");
  Run("/NPS " + kProgram, {std::string("answer msgbox ") + GetParam().answer},
      {{"ZEMFO_REGISTRY_WRITE", "HKCR,HKCU,HKLM"}});
  EXPECT_EQ(EndCode(), 0);
  ExpectOneMessage("Punto Switcher не найден, отключить данную возможность", 33);
  EXPECT_EQ(KeyExists(win::HKEY_CLASSES_ROOT, kVerbKey), !GetParam().verbRemoved);
  EXPECT_TRUE(KeyExists(win::HKEY_CLASSES_ROOT, "exefile\\Shell"));
  EXPECT_TRUE(Launches().empty());
  EXPECT_FALSE(std::filesystem::exists(InProgramFiles()));
}

INSTANTIATE_TEST_SUITE_P(Answers, PuntoMissing,
                         ::testing::Values(MissingCase{"Ok", "ok", true}, MissingCase{"Cancel", "cancel", false}),
                         [](const ::testing::TestParamInfo<MissingCase>& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace

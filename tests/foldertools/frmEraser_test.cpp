// The extended deletion window seen from inside: every state its list passes through
// while it deletes, taken at each servicing of the message queue. The window ends the
// program, so each run happens in a forked child that reports through a file.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "foldertools/frmEraser.h"
#include "platform/kernel.h"
#include "platform/ui/forms.h"
#include "platform/ui/toolkit.h"
#include "support/ProgramState.h"
#include "tests/testing/TempPrefix.h"

namespace {

class Probe : public ui::Form {
 public:
  Probe() : ui::Form("frmProbe", u"probe") {}
  ui::Timer tmr{*this, "tmr"};
};

using States = std::vector<std::vector<std::string>>;

class EraserStates : public testing_support::TempPrefixTest {
 protected:
  // Whatever the window deletes lies on drive T:, the test's own data folder.
  void SetUp() override { machine.WriteConfig("[drives]\nT = " + machine.Data() + ", fixed, Tests\n"); }
  static Text T(const std::string& relative) { return u"T:\\" + cp::FromUtf8(relative); }

  // Runs the window on the start path with the message box answered Yes; every
  // distinct state of its list, in order. firstMarked runs once, at the servicing
  // right after the first line was marked.
  States Run(const Text& startPath, bool oneFile, std::function<void()> firstMarked = {}) {
    const std::string report = machine.Root() + "/states.txt";
    pid_t child = fork();
    if (child == 0) {
      ui::StartOptions options;
      options.backend = "headless";
      options.scriptLines = std::vector<std::string>{"answer msgbox yes"};
      options.quietLastDump = true;
      if (!ui::Start(options)) _exit(3);
      StartPath = startPath;
      EraseFileMode = oneFile ? -1 : 0;
      static std::vector<std::string> states;
      static std::function<void()> meanwhile;
      meanwhile = std::move(firstMarked);
      static Probe probe;
      probe.Load();
      probe.tmr.SetInterval(1);
      probe.tmr.SetEnabled(true);
      probe.tmr.OnTimer = [] {
        ui::AdvanceClock(1);  // due again at the next servicing
        std::string state;
        const ui::ListBox& list = frmEraser().lbMain;
        for (int i = 0; i < list.ListCount(); ++i) state += cp::ToUtf8(list.List(i)) + "\n";
        // Before the window fills its list (the question's own loop) there is nothing to take.
        if (!state.empty() && (states.empty() || states.back() != state)) states.push_back(state);
        if (meanwhile && state.rfind("Удален", 0) == 0) {
          meanwhile();
          meanwhile = nullptr;
        }
      };
      win::AddExitHook([report](win::DWORD) {
        std::ofstream out(report, std::ios::binary);
        for (const std::string& state : states) out << state << "--\n";
      });
      ui::AdvanceClock(1);
      frmEraser().Show();
      ui::RunMessageLoop();
      _exit(4);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    States states(1);
    std::ifstream in(report, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      if (line == "--") states.emplace_back();
      else if (!line.empty()) states.back().push_back(line);
    }
    states.pop_back();
    return states;
  }
  static std::string P(const std::string& relative) { return cp::ToUtf8(T(relative)); }
};

TEST_F(EraserStates, ThreeFilesAndTwoEmptySubfoldersGiveSixLines) {
  machine.MakeFile("tree/a.txt", "a");
  machine.MakeFile("tree/b.txt", "b");
  machine.MakeFile("tree/c.txt", "c");
  machine.MakeFolder("tree/e1");
  machine.MakeFolder("tree/e2");
  States states = Run(T("tree"), false);
  ASSERT_GE(states.size(), 3u);
  // The last state before the closing message: files marked, the start folder
  // marked, its subfolders gone with it and left bare.
  const std::vector<std::string> marked = {"Удален " + P("tree\\a.txt"), "Удален " + P("tree\\b.txt"),
                                           "Удален " + P("tree\\c.txt"), "Удалена " + P("tree"), P("tree\\e1"),
                                           P("tree\\e2")};
  EXPECT_EQ(states[states.size() - 2], marked);
  EXPECT_EQ(states.back(), std::vector<std::string>{"Объекты удалены"});
  // Before it, each file line was marked one by one, in order.
  bool sawFirstOnly = false;
  for (const auto& state : states)
    if (state.size() == 6 && state[0] == marked[0] && state[1] == P("tree\\b.txt")) sawFirstOnly = true;
  EXPECT_TRUE(sawFirstOnly);
  EXPECT_FALSE(machine.Exists("tree"));
}

TEST_F(EraserStates, OneFileModeNeverMarksItsLine) {
  machine.MakeFile("f.txt", "x");
  States states = Run(T("f.txt"), true);
  ASSERT_GE(states.size(), 2u);
  EXPECT_EQ(states.front(), std::vector<std::string>{P("f.txt")});
  EXPECT_EQ(states.back(), std::vector<std::string>{"Объекты удалены"});
  EXPECT_EQ(states.size(), 2u);
  EXPECT_FALSE(machine.Exists("f.txt"));
}

TEST_F(EraserStates, AFolderReplacedByALinkDuringTheWorkKeepsWhatTheLinkPointsAt) {
  // Another program swaps a folder of the tree for a link to a folder outside it
  // holding a file of the same name, while the window works through its lines.
  struct Case {
    const char* replaced;
    const char* movedTo;
  };
  for (const Case& c : {Case{"tree/sub", "tree/moved"}, Case{"tree", "elsewhere"}}) {
    SCOPED_TRACE(c.replaced);
    machine.MakeFile("tree/a.txt", "a");
    machine.MakeFile("tree/sub/held.txt", "h");
    machine.MakeFile("outside/held.txt", "keep");
    machine.MakeFile("outside/other.txt", "other");
    const std::string replaced = machine.Host(c.replaced), movedTo = machine.Host(c.movedTo);
    const std::string outside = machine.Host("outside");
    States states = Run(T("tree"), false, [&] {
      std::filesystem::rename(replaced, movedTo);
      std::filesystem::create_directory_symlink(outside, replaced);
    });
    EXPECT_EQ(machine.ReadFile("outside/held.txt"), "keep");
    EXPECT_EQ(machine.ReadFile("outside/other.txt"), "other");
    ASSERT_GE(states.size(), 2u);
    // The file line reached through the link counts as gone and stays bare.
    EXPECT_EQ(states[states.size() - 2][1], P("tree\\sub\\held.txt"));
    EXPECT_EQ(states.back(), std::vector<std::string>{"Объекты удалены"});
    EXPECT_FALSE(machine.Exists("tree"));  // the link went as a link
    std::filesystem::remove_all(machine.Host("elsewhere"));
    std::filesystem::remove_all(machine.Host("outside"));
  }
}

}  // namespace

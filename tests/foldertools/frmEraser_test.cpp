// The extended deletion window seen from inside: every state its list passes through
// while it deletes, taken at each servicing of the message queue. The window ends the
// program, so each run happens in a forked child that reports through a file.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
    return RunUntil(
        startPath, oneFile, [](const std::string& state) { return state.rfind("Удален", 0) == 0; },
        std::move(firstMarked));
  }
  // The same with action run once, at the first servicing whose state (the lines,
  // each ended by "\n") when accepts. A window still at work after a minute of its
  // clock has hung: its states so far are reported and the run fails.
  States RunUntil(const Text& startPath, bool oneFile, std::function<bool(const std::string&)> when,
                  std::function<void()> action) {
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
      static std::function<bool(const std::string&)> due;
      static std::string reportPath;
      static long servicings = 0;
      meanwhile = std::move(action);
      due = std::move(when);
      reportPath = report;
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
        if (meanwhile && due(state)) {
          meanwhile();
          meanwhile = nullptr;
        }
        if (++servicings > 60000) {
          WriteStates(reportPath, states);
          _exit(5);
        }
      };
      win::AddExitHook([report](win::DWORD) { WriteStates(report, states); });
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
  static void WriteStates(const std::string& path, const std::vector<std::string>& states) {
    std::ofstream out(path, std::ios::binary);
    for (const std::string& state : states) out << state << "--\n";
  }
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

// Another program swaps the start folder itself for a link to a folder that holds
// the same names, after the window listed the tree and before it deleted anything:
// every line then names a file outside, which counts as gone and stays.
TEST_F(EraserStates, AStartFolderReplacedByALinkBeforeTheDeletionKeepsWhatTheLinkPointsAt) {
  // 32 files: the listing services the queue after its 32nd file line, before it
  // adds the folders.
  std::vector<std::string> names;
  names.reserve(31);
  for (int i = 0; i < 31; ++i) names.push_back("f" + std::to_string(100 + i));
  names.push_back("sub/s.txt");
  for (const std::string& name : names) {
    machine.MakeFile("tree/" + name, "t");
    machine.MakeFile("outside/" + name, "keep");
  }
  States states = RunUntil(
      T("tree"), false,
      [](const std::string& state) {
        return std::count(state.begin(), state.end(), '\n') == 32 && state.find("Удал") == std::string::npos &&
               state.rfind("Обзор", 0) != 0;
      },
      [&] {
        std::filesystem::rename(machine.Host("tree"), machine.Host("elsewhere"));
        std::filesystem::create_directory_symlink(machine.Host("outside"), machine.Host("tree"));
      });
  for (const std::string& name : names) EXPECT_EQ(machine.ReadFile("outside/" + name), "keep") << name;
  for (const std::string& name : names) EXPECT_EQ(machine.ReadFile("elsewhere/" + name), "t") << name;
  ASSERT_GE(states.size(), 3u);
  // The file lines stay bare; the start folder, a link by now, went as a link.
  const std::vector<std::string>& last = states[states.size() - 2];
  ASSERT_EQ(last.size(), 34u);
  EXPECT_EQ(last[0], P("tree\\f100"));
  EXPECT_EQ(last[31], P("tree\\sub\\s.txt"));
  EXPECT_EQ(last[32], "Удалена " + P("tree"));
  EXPECT_EQ(last[33], P("tree\\sub"));
  EXPECT_EQ(states.back(), std::vector<std::string>{"Объекты удалены"});
  EXPECT_FALSE(machine.Exists("tree"));
}

// A link named as the start folder is listed alone: nothing behind it is shown or
// deleted, and it goes as a link.
TEST_F(EraserStates, AStartFolderThatIsALinkIsListedAlone) {
  machine.MakeFile("outside/keep.txt", "keep");
  machine.MakeFile("outside/sub/keep2.txt", "keep2");
  machine.MakeLink("startlink", machine.Host("outside"));
  States states = Run(T("startlink"), false);
  ASSERT_GE(states.size(), 2u);
  EXPECT_EQ(states[states.size() - 2], std::vector<std::string>{"Удалена " + P("startlink")});
  for (const auto& state : states)
    for (const std::string& line : state) EXPECT_EQ(line.find("keep"), std::string::npos) << line;
  EXPECT_FALSE(machine.Exists("startlink"));
  EXPECT_EQ(machine.ReadFile("outside/keep.txt"), "keep");
  EXPECT_EQ(machine.ReadFile("outside/sub/keep2.txt"), "keep2");
}

}  // namespace

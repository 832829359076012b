// Starting programs: command lines split as Windows splits them, the program found
// and started on the host without a shell, the start noted in the trace.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/shell.h"
#include "platform/ui/toolkit.h"
#include "tests/testing/TempPrefix.h"

namespace fs = std::filesystem;
using testing_support::TempPrefix;

namespace {

TEST(CommandLineSplit, ArgumentsFollowTheRuntimesRules) {
  const struct {
    const char16_t* line;
    std::vector<Text> argv;
  } cases[] = {
      {u"prog \"a b c\" d e", {u"prog", u"a b c", u"d", u"e"}},
      {u"prog \"ab\\\"c\" \"\\\\\" d", {u"prog", u"ab\"c", u"\\", u"d"}},
      {u"prog a\\\\\\b d\"e f\"g h", {u"prog", u"a\\\\\\b", u"de fg", u"h"}},
      {u"prog a\\\\\\\"b c d", {u"prog", u"a\\\"b", u"c", u"d"}},
      {u"prog a\\\\\\\\\"b c\" d e", {u"prog", u"a\\\\b c", u"d", u"e"}},
      {u"prog a\"b\"\" c d", {u"prog", u"ab\"", u"c", u"d"}},
      // The program part knows no escapes; quotes only group.
      {u"\"C:\\Program Files\\x.exe\" /select, C:\\a b", {u"C:\\Program Files\\x.exe", u"/select,", u"C:\\a", u"b"}},
      {u"C:\\a\\\"b c\"\\p.exe z", {u"C:\\a\\b c\\p.exe", u"z"}},
      {u"  \t", {u""}},
      {u"", {u""}},
      {u"p \"unclosed arg", {u"p", u"unclosed arg"}},
      {u"p trailing\\", {u"p", u"trailing\\"}},
      {u"p \"\"", {u"p", u""}},
      {u"p\ta\t\tb", {u"p", u"a", u"b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::CommandLineToArgv(c.line), c.argv) << cp::ToUtf8(c.line);
}

TEST(CommandLineSplit, ProgramAndArgumentText) {
  shell::CommandLine l = shell::SplitCommandLine(u"\"C:\\WINDOWS\\explorer.exe\"   /select, C:\\x  y");
  EXPECT_EQ(l.program, u"C:\\WINDOWS\\explorer.exe");
  EXPECT_EQ(l.argumentText, u"/select, C:\\x  y");
  EXPECT_EQ(l.arguments, (std::vector<Text>{u"/select,", u"C:\\x", u"y"}));
}

class StartProgramTest : public ::testing::Test {
 protected:
  // A host program that writes its arguments, folder and environment to out.txt.
  void MakeRecorder(const std::string& relative) {
    machine.MakeFile(relative,
                     "#!/bin/sh\n"
                     "out=\"" + machine.Host("out.txt") + "\"\n"
                     "{ for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; printf 'cwd=%s\\n' \"$PWD\";"
                     "  printf 'line=%s\\n' \"$ZEMFO_COMMAND_LINE\"; printf 'show=%s\\n' \"$ZEMFO_SHOW_COMMAND\";"
                     "  printf 'script=%s\\n' \"$ZEMFO_UI_SCRIPT\"; } > \"$out.part\"\n"
                     "mv \"$out.part\" \"$out\"\n");
    ::chmod(machine.Host(relative).c_str(), 0755);
  }
  std::string WaitForOutput() {
    for (int i = 0; i < 1000 && !machine.Exists("out.txt"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return machine.Exists("out.txt") ? machine.ReadFile("out.txt") : std::string("(nothing)");
  }
  TempPrefix machine;
};

TEST_F(StartProgramTest, HostProgramGetsTheRuntimesArgumentsAndTheWindowsLine) {
  MakeRecorder("bin dir/rec.exe");
  Text line = u"\"" + machine.Path("bin dir/rec.exe") + u"\" one \"two words\" C:\\x\\ \"a\\\"q\" ; $(id) `x` |";
  shell::StartResult r = shell::StartProgram(line);
  ASSERT_EQ(r.error, win::ERROR_SUCCESS);
  EXPECT_GT(r.processId, 0u);
  std::string out = WaitForOutput();
  // Nothing of the line means anything to a shell.
  EXPECT_NE(out.find("[one]\n[two words]\n[C:\\x\\]\n[a\"q]\n[;]\n[$(id)]\n[`x`]\n[|]\n"), std::string::npos) << out;
  EXPECT_NE(out.find("line=" + cp::ToUtf8(line) + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("show=1\n"), std::string::npos) << out;
}

TEST_F(StartProgramTest, UnquotedProgramWithBlanksIsFoundAsCreateProcessFindsIt) {
  MakeRecorder("my tools/rec.exe");
  Text line = machine.Path("my tools/rec.exe") + u" arg";
  ASSERT_EQ(shell::StartProgram(line).error, win::ERROR_SUCCESS);
  std::string out = WaitForOutput();
  // The child's runtime reads its argv[0] only up to the blank, as on Windows.
  EXPECT_NE(out.find("tools\\rec.exe]\n[arg]\n"), std::string::npos) << out;
}

TEST_F(StartProgramTest, NameWithoutFolderOrExtensionIsSearchedAndRunsInTheCurrentFolder) {
  MakeRecorder("work/finder.exe");
  machine.MakeFolder("elsewhere");
  shell::StartOptions options;
  options.currentDirectory = machine.Path("work");
  options.showCommand = win::SW_SHOWMINIMIZED;
  ASSERT_EQ(shell::StartProgram(u"finder x", options).error, win::ERROR_SUCCESS);
  std::string out = WaitForOutput();
  EXPECT_NE(out.find("[x]\ncwd=" + machine.Host("work") + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("show=2\n"), std::string::npos) << out;
}

TEST_F(StartProgramTest, ItIsNotWaitedForUnlessAsked) {
  machine.MakeFile("slow.exe", "#!/bin/sh\nwhile [ ! -f \"" + machine.Host("go") + "\" ]; do sleep 0.02; done\n"
                               "echo done > \"" + machine.Host("out.txt") + "\"\nexit 7\n");
  ::chmod(machine.Host("slow.exe").c_str(), 0755);
  // Would hang here if the start waited for the program.
  ASSERT_EQ(shell::StartProgram(u"\"" + machine.Path("slow.exe") + u"\"").error, win::ERROR_SUCCESS);
  EXPECT_FALSE(machine.Exists("out.txt"));
  machine.MakeFile("go");
  EXPECT_EQ(WaitForOutput(), "done\n");

  fs::remove(machine.Host("out.txt"));
  shell::StartOptions wait;
  wait.wait = true;
  shell::StartResult r = shell::StartProgram(u"\"" + machine.Path("slow.exe") + u"\"", wait);
  EXPECT_EQ(r.exitCode, 7);
  EXPECT_TRUE(machine.Exists("out.txt"));
}

TEST_F(StartProgramTest, FailuresStartNothing) {
  machine.MakeFile("doc.exe", "MZ not a host program");
  ::chmod(machine.Host("doc.exe").c_str(), 0644);
  const struct {
    Text line;
    win::DWORD error;
  } cases[] = {
      {u"\"" + machine.Path("missing.exe") + u"\"", win::ERROR_FILE_NOT_FOUND},
      {u"\"" + machine.Path("no/such/dir/p.exe") + u"\" a", win::ERROR_PATH_NOT_FOUND},
      {u"nosuchprogram-zemfo", win::ERROR_FILE_NOT_FOUND},
      {u"\"" + machine.Path("doc.exe") + u"\"", win::ERROR_BAD_EXE_FORMAT},
      {u"", win::ERROR_FILE_NOT_FOUND},
  };
  for (const auto& c : cases) {
    shell::StartResult r = shell::StartProgram(c.line);
    EXPECT_EQ(r.error, c.error) << cp::ToUtf8(c.line);
    EXPECT_EQ(r.processId, 0u);
    EXPECT_EQ(win::GetLastError(), c.error);
  }
  EXPECT_EQ(vb::Shell(u"\"" + machine.Path("missing.exe") + u"\"", vb::vbNormalFocus), 0u);
  EXPECT_EQ(win::WinExec(u"\"" + machine.Path("doc.exe") + u"\"", win::SW_SHOWNORMAL), win::ERROR_BAD_FORMAT);
}

TEST_F(StartProgramTest, UiScriptAndTraceAreNotHandedOn) {
  MakeRecorder("rec.exe");
  setenv("ZEMFO_UI_SCRIPT", "/nonexistent/script", 1);
  shell::StartResult r = shell::StartProgram(u"\"" + machine.Path("rec.exe") + u"\"");
  unsetenv("ZEMFO_UI_SCRIPT");
  ASSERT_EQ(r.error, win::ERROR_SUCCESS);
  EXPECT_NE(WaitForOutput().find("script=\n"), std::string::npos);
}

TEST_F(StartProgramTest, EachStartIsNotedInTheTrace) {
  MakeRecorder("rec.exe");
  std::string trace = machine.Root() + "/trace.jsonl";
  ui::StartOptions ui;
  ui.backend = "headless";
  ui.traceFile = trace;
  ui.scriptLines = std::vector<std::string>{};
  ASSERT_TRUE(ui::Start(ui));
  Text line = u"\"" + machine.Path("rec.exe") + u"\" \"Файл.txt\"";
  EXPECT_GT(vb::Shell(line, vb::vbMinimizedFocus), 0u);
  EXPECT_GT(win::WinExec(u"\"" + machine.Path("missing.exe") + u"\"", win::SW_SHOWNORMAL), 0u);
  ui::Start(ui::StartOptions{.backend = "headless", .scriptLines = std::vector<std::string>{}});
  std::ifstream in(trace);
  std::stringstream s;
  s << in.rdbuf();
  std::string text = s.str();
  std::string escaped;
  for (char c : cp::ToUtf8(line)) {
    if (c == '\\' || c == '"') escaped += '\\';
    escaped += c;
  }
  EXPECT_NE(text.find("{\"event\":\"launch\",\"command\":\"" + escaped + "\",\"show\":2}"), std::string::npos) << text;
  EXPECT_EQ(text.find("missing.exe"), std::string::npos) << text;
}

}  // namespace

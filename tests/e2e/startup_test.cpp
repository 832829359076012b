// Runs of Zemfo.exe whose command line ends the program at once: nothing shown, exit 0.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/testing/RunProgram.h"

namespace {

class StartupRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zemfo-e2e-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  zemfo_test::RunResult Run(std::vector<std::string> arguments) {
    zemfo_test::ZemfoRun run;
    run.root = root_;
    run.trace = TracePath();
    run.arguments = std::move(arguments);
    run.workingDirectory = root_;
    run.timeoutSeconds = 30;
    return zemfo_test::RunZemfo(run);
  }

  std::string TracePath() const { return root_ + "/trace.jsonl"; }
  std::vector<std::string> TraceLines() const {
    std::vector<std::string> lines;
    std::ifstream in(TracePath());
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) lines.push_back(line);
    return lines;
  }

  std::string root_;
};

struct QuietCase {
  const char* name;
  std::vector<std::string> arguments;
};

class QuietEnd : public StartupRun, public ::testing::WithParamInterface<QuietCase> {};

TEST_P(QuietEnd, EndsAtOnceWithExitCodeZeroAndShowsNothing) {
  zemfo_test::RunResult result = Run(GetParam().arguments);
  ASSERT_TRUE(result.started);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(result.standardError, "");
  // The trace holds the end of the run and nothing before it: no window, no message.
  std::vector<std::string> trace = TraceLines();
  ASSERT_EQ(trace.size(), 1u) << (trace.empty() ? std::string() : trace.front());
  EXPECT_NE(trace[0].find("\"event\":\"end\""), std::string::npos) << trace[0];
  EXPECT_NE(trace[0].find("\"code\":0"), std::string::npos) << trace[0];
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, QuietEnd,
    ::testing::Values(QuietCase{"UnknownSwitch", {"/XYZ C:\\"}},
                      QuietCase{"UnknownSwitchAsSeparateArguments", {"/XYZ", "C:\\"}},
                      QuietCase{"SwitchWithoutItsBlank", {"/crc"}},
                      QuietCase{"ShorterThanASwitch", {"/X"}},
                      QuietCase{"UnknownSwitchAfterBlanks", {"  /xyz  C:\\"}}),
    [](const ::testing::TestParamInfo<QuietCase>& caseInfo) { return std::string(caseInfo.param.name); });

// The runner itself: a program the child started may hold the child's output open after
// the child has ended; the run still ends with the child, not at the deadline.
TEST(RunProgram, EndsWithTheChildWhileAProgramItStartedHoldsItsOutput) {
  zemfo_test::RunOptions options;
  options.arguments = {"-c", "echo started; sleep 8 & echo done >&2; exit 7"};
  options.timeoutSeconds = 4;
  zemfo_test::RunResult result = zemfo_test::RunProgram("/bin/sh", options);
  ASSERT_TRUE(result.started);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 7);
  EXPECT_EQ(result.standardOutput, "started\n");
  EXPECT_EQ(result.standardError, "done\n");
}

}  // namespace

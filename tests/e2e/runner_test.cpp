// The end-to-end runner's own checks: a run whose process ends otherwise than its
// trace says, or whose standard error holds a sanitizer report, fails the test.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/testing/RunProgram.h"

namespace {

struct EndCase {
  const char* name;
  const char* trace;   // what the stand-in program writes as its trace
  const char* errors;  // and on its standard error
  int exitStatus;
  bool fails;
};

class RunnerEnd : public ::testing::TestWithParam<EndCase> {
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
  std::string root_;
};

TEST_P(RunnerEnd, FailsTheTestWhenTheProcessEndIsNotTheTracedOne) {
  const EndCase& c = GetParam();
  // A stand-in for Zemfo.exe: writes the trace where the runner asks, then ends.
  const std::string program = root_ + "/stand-in";
  {
    std::ofstream out(program);
    out << "#!/bin/sh\nprintf '%s' '" << c.trace << "' > \"$ZEMFO_UI_TRACE\"\nprintf '%s' '" << c.errors
        << "' >&2\nexit " << c.exitStatus << "\n";
  }
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);

  zemfo_test::ZemfoRun run;
  run.program = program;
  run.root = root_;
  run.trace = root_ + "/trace.jsonl";
  run.timeoutSeconds = 30;
  zemfo_test::RunResult result;
  ::testing::TestPartResultArray failures;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    result = zemfo_test::RunZemfo(run);
  }
  ASSERT_TRUE(result.started);
  EXPECT_EQ(result.exitCode, c.exitStatus);
  EXPECT_EQ(failures.size(), c.fails ? 1 : 0);
}

const char kEnd0[] = "{\"event\":\"show\",\"form\":\"frmMain\"}\n{\"event\":\"end\",\"code\":0}\n";
const char kEnd3[] = "{\"event\":\"end\",\"code\":3}\n";

INSTANTIATE_TEST_SUITE_P(
    Ends, RunnerEnd,
    ::testing::Values(
        EndCase{"AsTraced", kEnd0, "", 0, false}, EndCase{"AsTracedWithAnOtherCode", kEnd3, "", 3, false},
        EndCase{"OtherStatusThanTraced", kEnd0, "", 1, true}, EndCase{"FailedAfterATracedFailure", kEnd3, "", 23, true},
        EndCase{"ExitCodeBeyondAByte", "{\"event\":\"end\",\"code\":259}\n", "", 3, false},
        EndCase{"NoEndRecordNothingToCompare", "{\"event\":\"show\",\"form\":\"frmMain\"}\n", "", 5, false},
        EndCase{"LeakReport", kEnd0, "==1==ERROR: LeakSanitizer: detected memory leaks\n", 0, true},
        EndCase{"AddressReport", kEnd0, "==1==ERROR: AddressSanitizer: heap-use-after-free\n", 0, true},
        EndCase{"UndefinedBehaviourReport", kEnd0, "a.cpp:3:9: runtime error: signed integer overflow\n", 0, true},
        EndCase{"OtherErrorText", kEnd0, "zemfo: no display, the windows run headless\n", 0, false}),
    [](const ::testing::TestParamInfo<EndCase>& endCase) { return std::string(endCase.param.name); });

}  // namespace

// Whole runs of Zemfo.exe under the headless backend: a window shown, dumped and
// ended through the script; a script naming nothing loaded; a run without a script.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/testing/RunProgram.h"

namespace {

class UiRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zemfo-e2e-ui-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    data_ = root_ / "data";
    std::filesystem::create_directories(data_);
    std::ofstream(data_ / "a.txt") << "hello";
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  std::string DataPath() const {
    std::string path = "Z:" + data_.string();
    for (char& c : path)
      if (c == '/') c = '\\';
    return path;
  }
  // Runs with the arguments and, when given, the script lines; trace_ holds the lines.
  zemfo_test::RunResult Run(const std::string& arguments, const std::vector<std::string>* script) {
    zemfo_test::ZemfoRun run;
    run.root = root_.string();
    run.arguments = {arguments};
    run.workingDirectory = root_.string();
    if (script) {
      std::ofstream out(root_ / "script.txt", std::ios::trunc);
      for (const auto& line : *script) out << line << "\n";
      run.script = (root_ / "script.txt").string();
      run.trace = (root_ / "trace.jsonl").string();
    }
    zemfo_test::RunResult result = zemfo_test::RunZemfo(run);
    trace_.clear();
    std::ifstream in(root_ / "trace.jsonl");
    for (std::string line; std::getline(in, line);) trace_.push_back(line);
    return result;
  }
  std::vector<std::string> Records(const std::string& event) const {
    std::vector<std::string> out;
    for (const auto& line : trace_)
      if (line.find("{\"event\":\"" + event + "\"") == 0) out.push_back(line);
    return out;
  }
  std::filesystem::path root_, data_;
  std::vector<std::string> trace_;
};

TEST_F(UiRun, WindowIsShownDumpedAndTheRunEndsWhenTheScriptIsUsedUp) {
  std::vector<std::string> script = {"dump"};
  auto result = Run("/CRC " + DataPath(), &script);
  ASSERT_TRUE(result.started);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  ASSERT_FALSE(trace_.empty());
  auto shows = Records("show");
  ASSERT_FALSE(shows.empty());
  EXPECT_NE(shows[0].find("\"form\":\"frmCRC\""), std::string::npos);
  auto dumps = Records("dump");
  ASSERT_EQ(dumps.size(), 2u) << "the scripted dump and the last one";
  EXPECT_NE(dumps[0].find("\"name\":\"frmCRC\""), std::string::npos);
  EXPECT_NE(dumps[0].find("\"kind\":\"listview\""), std::string::npos);
  EXPECT_NE(dumps[1].find("\"last\":true"), std::string::npos);
  EXPECT_EQ(trace_.back(), "{\"event\":\"end\",\"code\":0}");
}

TEST_F(UiRun, ScriptLineNamingNoLoadedFormEndsWithAnErrorCode) {
  std::vector<std::string> script = {"click frmNowhere.btStart", "dump"};
  auto result = Run("/CRC " + DataPath(), &script);
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_NE(result.standardError.find("frmNowhere"), std::string::npos) << result.standardError;
  auto errors = Records("script-error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("\"line\":1"), std::string::npos);
  EXPECT_EQ(trace_.back(), "{\"event\":\"end\",\"code\":2}");
}

// A script that cannot be read ends the run before any window, with an error
// code: a missing file, and a folder, which opens like a file but holds no lines.
TEST_F(UiRun, AScriptThatCannotBeReadEndsWithAnErrorCode) {
  std::filesystem::create_directories(root_ / "folder");
  for (const std::string& script : {(root_ / "missing.txt").string(), (root_ / "folder").string()}) {
    zemfo_test::ZemfoRun run;
    run.root = root_.string();
    run.arguments = {"/CRC " + DataPath()};
    run.workingDirectory = root_.string();
    run.script = script;
    run.trace = (root_ / "trace.jsonl").string();
    zemfo_test::RunResult result = zemfo_test::RunZemfo(run);
    EXPECT_EQ(result.exitCode, 2) << script;
    EXPECT_NE(result.standardError.find("cannot read"), std::string::npos) << result.standardError;
  }
}

TEST_F(UiRun, WithoutAScriptTheLastDumpIsPrintedReadably) {
  auto result = Run("/CRC " + DataPath(), nullptr);
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  EXPECT_NE(result.standardOutput.find("form frmCRC"), std::string::npos) << result.standardOutput;
  EXPECT_NE(result.standardOutput.find("a.txt"), std::string::npos) << result.standardOutput;
}

TEST_F(UiRun, SwitchOutsideTheTableShowsNothingAndEnds) {
  std::vector<std::string> script = {"dump"};
  auto result = Run("/XYZ " + DataPath(), &script);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(Records("show").empty());
  ASSERT_FALSE(trace_.empty());
  EXPECT_EQ(trace_.back(), "{\"event\":\"end\",\"code\":0}");
}

}  // namespace

// Helpers of the one-shot commands' and the installation's end-to-end runs: a
// throw-away machine whose prefix the test can prepare and inspect, and the trace.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/registry.h"
#include "tests/e2e/checksums_e2e.h"

namespace commands_e2e {

using checksums_e2e::Json;
using checksums_e2e::ReadBytes;
using checksums_e2e::WinPath;
using checksums_e2e::WriteBytes;
inline const std::string kAppTitle = checksums_e2e::kAppTitle;

class CommandRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zemfo-e2e-commands-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    data_ = root_ / "data";
    prefix_ = root_ / "prefix";
    std::filesystem::create_directories(data_);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  // A host path inside the prefix ("drive_c/WINDOWS/TEMP").
  std::filesystem::path InPrefix(const std::string& relative) const { return prefix_ / relative; }
  std::filesystem::path Temp() const { return InPrefix("drive_c/WINDOWS/TEMP"); }
  std::filesystem::path WinDir() const { return InPrefix("drive_c/WINDOWS"); }

  // Creates the prefix as a first run does (a switch that ends the program at once).
  void MakePrefix() {
    Run("/XYZ ", {});
    ASSERT_TRUE(std::filesystem::is_directory(Temp()));
  }

  // Runs the program with the one argument text (none when empty and noArguments)
  // and the script lines; the trace's records are in trace_ afterwards.
  zemfo_test::RunResult Run(const std::string& arguments, const std::vector<std::string>& script,
                            const std::map<std::string, std::string>& environment = {}, bool noArguments = false) {
    std::filesystem::path scriptPath = root_ / "script.txt";
    std::filesystem::path tracePath = root_ / "trace.jsonl";
    std::string lines;
    for (const std::string& line : script) lines += line + "\n";
    WriteBytes(scriptPath, lines);
    std::filesystem::remove(tracePath);
    zemfo_test::ZemfoRun run;
    run.root = root_.string();
    if (!noArguments) run.arguments = {arguments};
    run.script = scriptPath.string();
    run.trace = tracePath.string();
    run.environment = environment;
    run.workingDirectory = root_.string();
    run.timeoutSeconds = 60;
    zemfo_test::RunResult result = zemfo_test::RunZemfo(run);
    trace_ = checksums_e2e::ReadTrace(tracePath.string());
    return result;
  }

  std::vector<const Json*> Events(const std::string& kind) const {
    std::vector<const Json*> found;
    for (const Json& record : trace_)
      if (record["event"].text == kind) found.push_back(&record);
    return found;
  }
  // The command lines of the programs started, in order.
  std::vector<std::string> Launches() const {
    std::vector<std::string> commands;
    for (const Json* launch : Events("launch")) commands.push_back((*launch)["command"].text);
    return commands;
  }
  // The texts of the message boxes, in order.
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const Json* box : Events("msgbox")) texts.push_back((*box)["text"].text);
    return texts;
  }
  long long EndCode() const {
    std::vector<const Json*> ends = Events("end");
    return ends.empty() ? -1 : ends.back()->operator[]("code").Int();
  }
  // The event kinds in order, the end left out.
  std::vector<std::string> EventKinds() const {
    std::vector<std::string> kinds;
    for (const Json& record : trace_)
      if (record["event"].text != "end") kinds.push_back(record["event"].text);
    return kinds;
  }

  // This process on the run's machine, to prepare or read its registry and files
  // through the platform's own calls; every root may be written.
  void OpenMachine() const {
    host::StartOptions options;
    options.prefix = prefix_.string();
    options.currentDir = root_.string();
    ASSERT_TRUE(host::StartPlatform(options));
    host::SetRegistryWriteAccess(std::string("HKCR,HKCU,HKLM"));
  }
  // A string value written into the run's machine (keys created).
  void SetString(win::HKEY root, const std::string& key, const std::string& name, const std::string& value) const {
    OpenMachine();
    win::HKEY handle = 0;
    ASSERT_EQ(win::RegCreateKeyA(root, cp::FromUtf8(key), &handle), 0) << key;
    std::string bytes = cp::ToAnsi(cp::FromUtf8(value));
    bytes.push_back('\0');
    EXPECT_EQ(win::RegSetValueExA(handle, cp::FromUtf8(name), 0, win::REG_SZ, bytes.data(),
                                  static_cast<win::DWORD>(bytes.size())),
              0);
    win::RegCloseKey(handle);
  }
  // A string value of the run's machine in UTF-8, nullopt when it is missing.
  std::optional<std::string> GetString(win::HKEY root, const std::string& key, const std::string& name) const {
    OpenMachine();
    std::optional<Text> value = host::ReadRegistryString(root, cp::FromUtf8(key), cp::FromUtf8(name));
    if (!value) return std::nullopt;
    return cp::ToUtf8(*value);
  }
  bool KeyExists(win::HKEY root, const std::string& key) const {
    OpenMachine();
    win::HKEY handle = 0;
    if (win::RegOpenKeyA(root, cp::FromUtf8(key), &handle) != 0) return false;
    win::RegCloseKey(handle);
    return true;
  }

  // The REGEDIT4 text of a key tree of the run's machine, empty when it is missing.
  std::string Exported(const std::string& key) const {
    OpenMachine();
    std::string text;
    if (!host::ExportRegistry(cp::FromUtf8(key), text, true)) return std::string();
    return text;
  }

  std::filesystem::path root_;
  std::filesystem::path data_;
  std::filesystem::path prefix_;
  std::vector<Json> trace_;
};

}  // namespace commands_e2e

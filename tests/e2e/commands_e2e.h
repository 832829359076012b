// Helpers of the one-shot commands' and the installation's end-to-end runs: a
// throw-away machine whose prefix the test can prepare and inspect, and the trace.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "tests/e2e/checksums_e2e.h"

namespace commands_e2e {

using checksums_e2e::Json;
using checksums_e2e::ReadBytes;
using checksums_e2e::WinPath;
using checksums_e2e::WriteBytes;
inline const std::string kAppTitle = checksums_e2e::kAppTitle;

// A run of the program on a throw-away machine whose prefix (root_/prefix) the test
// can prepare and inspect.
class CommandRun : public checksums_e2e::ChecksumRun {
 protected:
  void SetUp() override {
    checksums_e2e::ChecksumRun::SetUp();
    prefix_ = root_ / "prefix";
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
  // The run showed exactly one message box, with this text, style and title.
  void ExpectOneMessage(const std::string& text, long long style, const std::string& title = kAppTitle) const {
    ASSERT_EQ(Events("msgbox").size(), 1u);
    EXPECT_EQ((*Events("msgbox")[0])["text"].text, text);
    EXPECT_EQ((*Events("msgbox")[0])["title"].text, title);
    EXPECT_EQ((*Events("msgbox")[0])["style"].Int(), style);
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

  std::filesystem::path prefix_;
};

}  // namespace commands_e2e

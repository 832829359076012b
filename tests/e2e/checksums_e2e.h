// Helpers of the checksum windows' end-to-end runs: a throw-away machine with a data
// folder, the run and its trace.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/testing/RunProgram.h"
#include "tests/testing/Trace.h"

namespace checksums_e2e {

using testing_support::Json;
using testing_support::ReadTrace;

}  // namespace checksums_e2e

namespace checksums_e2e {

// The program's form of a host path: drive Z: is the host root.
inline std::string WinPath(const std::filesystem::path& hostPath) {
  std::string path = "Z:" + hostPath.string();
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// One run of Zemfo.exe on a throw-away machine: its script, trace and results.
class ChecksumRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zemfo-e2e-checksums-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    data_ = root_ / "data";
    std::filesystem::create_directories(data_);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  // Runs the program with the one argument text (none at all with noArguments),
  // the script lines and environment variables set over the machine's; the trace's
  // records are in trace_ afterwards.
  zemfo_test::RunResult Run(const std::string& arguments, const std::vector<std::string>& script,
                            const std::map<std::string, std::string>& environment = {}, bool noArguments = false) {
    std::filesystem::path scriptPath = root_ / "script.txt";
    std::filesystem::path tracePath = root_ / "trace.jsonl";
    std::string lines;
    for (const std::string& line : script) lines += line + "\n";
    WriteBytes(scriptPath, lines);
    std::filesystem::remove(tracePath);
    zemfo_test::ZemfoRun run;
    run.program = program_;
    run.root = root_.string();
    if (!noArguments) run.arguments = {arguments};
    run.script = scriptPath.string();
    run.trace = tracePath.string();
    run.environment = environment;
    run.workingDirectory = root_.string();
    run.timeoutSeconds = 60;
    run.alsoQt = alsoQt_;
    zemfo_test::RunResult result = zemfo_test::RunZemfo(run);
    trace_ = ReadTrace(tracePath.string());
    return result;
  }

  std::vector<const Json*> Events(const std::string& kind) const {
    std::vector<const Json*> found;
    for (const Json& record : trace_)
      if (record["event"].text == kind) found.push_back(&record);
    return found;
  }
  // Dumps the script asked for; the toolkit's own dump at the end is left out.
  std::vector<const Json*> ScriptDumps() const {
    std::vector<const Json*> dumps;
    for (const Json* dump : Events("dump"))
      if (!(*dump)["last"].boolean) dumps.push_back(dump);
    return dumps;
  }
  // The form of that name in the n-th dump of the script (counted from 0), or in
  // the very last dump of the run for -1.
  const Json* DumpedForm(const std::string& name, int n = -1) const {
    std::vector<const Json*> dumps = n < 0 ? Events("dump") : ScriptDumps();
    if (dumps.empty()) return nullptr;
    std::size_t index = n < 0 ? dumps.size() - 1 : static_cast<std::size_t>(n);
    if (index >= dumps.size()) return nullptr;
    for (const Json& form : (*dumps[index])["forms"].items)
      if (form["name"].text == name) return &form;
    return nullptr;
  }
  // The exit code of the "end" record, -1 when there is none.
  long long EndCode() const {
    std::vector<const Json*> ends = Events("end");
    return ends.empty() ? -1 : ends.back()->operator[]("code").Int();
  }

  std::filesystem::path root_;
  std::filesystem::path data_;
  std::vector<Json> trace_;
  // The run is repeated on the Qt backend and must do the same (see ZemfoRun).
  bool alsoQt_ = true;
  std::string program_;  // empty: the built Zemfo.exe
};

}  // namespace checksums_e2e

#include "support/Checksums.h"

namespace checksums_e2e {

// Checksums by their definition, over file bytes that are plain ASCII: the whole
// text, and the fingerprint of head, the block before the last byte and the length.
inline std::int32_t AsciiTextCrc(const std::string& bytes) {
  InitCRCTable();
  return TextCRC(Text(bytes.begin(), bytes.end()));
}
inline std::int32_t AsciiFastCrc(const std::string& bytes) {
  if (bytes.size() <= 512) return AsciiTextCrc(bytes);
  std::string fingerprint = bytes.substr(0, 512) + bytes.substr(bytes.size() - 513, 512) + " " +
                            std::to_string(bytes.size());
  return AsciiTextCrc(fingerprint);
}
// A short ASCII content whose checksum has the wanted sign.
inline std::string ContentWithSign(bool negative, const std::string& seed) {
  for (int i = 0;; ++i) {
    std::string content = seed + std::to_string(i);
    std::int32_t crc = AsciiTextCrc(content);
    if (crc != 0 && (crc < 0) == negative) return content;
  }
}
// A run of ASCII bytes of the given length that differs from position to position.
inline std::string AsciiBytes(std::size_t length, int seed) {
  std::string bytes(length, 'a');
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + static_cast<std::size_t>(seed)) % 26);
  return bytes;
}

inline const std::string kAppTitle = "Grelk's Zemfo  v 0.9.8.3 JQ";

}  // namespace checksums_e2e

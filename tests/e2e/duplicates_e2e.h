// Helpers of the duplicate finder's end-to-end runs: Zemfo.exe on the throw-away
// machine of the test (the same prefix, home and trash the test process sees), its
// trace read back, and the duplicate tree's nodes taken out of a dump.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/registry.h"
#include "support/Checksums.h"
#include "support/Registry.h"
#include "tests/testing/RunProgram.h"
#include "tests/testing/TempPrefix.h"
#include "tests/testing/Trace.h"

namespace duplicates_e2e {

using testing_support::Json;

struct TreeNode {
  std::string key, text, parent;
  bool checked = false, expanded = false;
  bool operator==(const TreeNode&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const TreeNode& n) {
  return out << "{" << n.key << " | " << n.text << " | parent " << n.parent << (n.checked ? " | ticked" : "")
             << (n.expanded ? " | expanded" : "") << "}";
}

inline const Text kPatternListKey = u"SOFTWARE\\Holvenar\\Zemfo\\Doubles Pattern List";
inline const Text kSourcesKey = u"SOFTWARE\\Holvenar\\Zemfo\\Doubles Sources";

class DoublesRun : public testing_support::TempPrefixTest {
 protected:
  // Runs "/DBL " with the start path and the script; the registry's machine root is
  // writable for the program (the remembered lists live there).
  zemfo_test::RunResult Run(const std::string& startPath, const std::vector<std::string>& script) {
    std::string scriptPath = machine.Root() + "/script.txt";
    std::string tracePath = machine.Root() + "/trace.jsonl";
    std::string lines;
    for (const std::string& line : script) lines += line + "\n";
    std::ofstream(scriptPath, std::ios::binary) << lines;
    std::filesystem::remove(tracePath);
    zemfo_test::ZemfoRun run;
    run.root = machine.Root();
    run.arguments = {"/DBL " + startPath};
    run.script = scriptPath;
    run.trace = tracePath;
    run.workingDirectory = machine.Data();
    run.environment["ZEMFO_REGISTRY_WRITE"] = "HKCU,HKLM";
    run.alsoQt = alsoQt_;
    zemfo_test::RunResult result = zemfo_test::RunZemfo(run);
    trace_ = testing_support::ReadTrace(tracePath);
    EXPECT_TRUE(result.started);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    return result;
  }

  // The program form of a data path ("a/b.txt"), as the finder writes it below a
  // start path given as Start().
  std::string Start() const { return cp::ToUtf8(machine.Path()); }
  std::string File(const std::string& relative) const {
    std::string path = Start() + "\\" + relative;
    for (char& c : path)
      if (c == '/') c = '\\';
    return path;
  }

  std::vector<const Json*> Events(const std::string& kind) const {
    std::vector<const Json*> found;
    for (const Json& record : trace_)
      if (record["event"].text == kind) found.push_back(&record);
    return found;
  }
  // The form in the n-th dump the script asked for (from 0).
  const Json* Dumped(const std::string& name, std::size_t n) const {
    std::size_t seen = 0;
    for (const Json* dump : Events("dump")) {
      if ((*dump)["last"].boolean) continue;
      if (seen++ != n) continue;
      for (const Json& form : (*dump)["forms"].items)
        if (form["name"].text == name) return &form;
    }
    return nullptr;
  }
  std::vector<TreeNode> Nodes(std::size_t dump) const {
    std::vector<TreeNode> nodes;
    const Json* form = Dumped("frmDoubles", dump);
    if (form == nullptr) {
      ADD_FAILURE() << "no frmDoubles in dump " << dump;
      return nodes;
    }
    for (const Json& n : (*form)["controls"]["tvMain"]["nodes"].items)
      nodes.push_back({n["key"].text, n["text"].text, n["parent"].text, n["checked"].boolean, n["expanded"].boolean});
    return nodes;
  }
  std::string Caption(std::size_t dump) const {
    const Json* form = Dumped("frmDoubles", dump);
    return form ? (*form)["caption"].text : std::string();
  }

  // Remembered lists written before the run, as the program's registry holds them.
  void Remember(const Text& key, const std::vector<std::string>& entries) {
    host::SetRegistryWriteAccess(std::string("HKLM"));
    for (const std::string& entry : entries)
      SetRegValue(win::HKEY_LOCAL_MACHINE, key, cp::FromUtf8(entry), cp::FromUtf8(entry), 0);
    host::SetRegistryWriteAccess(std::nullopt);
  }
  std::vector<std::string> Remembered(const Text& key) const {
    std::vector<std::string> names;
    for (std::int16_t i = 0;; ++i) {
      Text name = EnumRegValueName(win::HKEY_LOCAL_MACHINE, key, i);
      if (name.empty()) break;
      names.push_back(cp::ToUtf8(name));
    }
    return names;
  }

  std::vector<Json> trace_;
  // The run is repeated on the Qt backend and must do the same (see ZemfoRun).
  bool alsoQt_ = true;
};

// The checksum of plain ASCII bytes read as text (each byte one character).
inline std::int32_t AsciiTextCrc(const std::string& bytes) {
  InitCRCTable();
  return TextCRC(Text(bytes.begin(), bytes.end()));
}
// "k" and the checksum of a file's bytes when they are plain ASCII and no longer
// than the duplicate finder's 32 KiB block (the whole file is its fingerprint).
inline std::string KeyOf(const std::string& bytes) { return "k" + std::to_string(AsciiTextCrc(bytes)); }
// A number as the program writes it in display texts: a blank before it unless negative.
inline std::string Str(std::int64_t n) { return (n < 0 ? "" : " ") + std::to_string(n); }

inline const std::string kLoading = "Обработка ... обзор каталогов";

}  // namespace duplicates_e2e

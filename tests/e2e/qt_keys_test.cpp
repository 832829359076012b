// The windows from the keyboard, on the Qt backend offscreen: the script's keys are
// real key events, so the lists and the tree move their selection as Windows
// controls do and the handlers act on the row or node the user moved to.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/checksums_e2e.h"

namespace {

using checksums_e2e::Json;
using checksums_e2e::WinPath;
using checksums_e2e::WriteBytes;

class QtKeys : public checksums_e2e::ChecksumRun {
 protected:
  // The script on the Qt backend alone: the headless one has no controls of its
  // own to take a key's part.
  zemfo_test::RunResult RunQt(const std::string& arguments, const std::vector<std::string>& script) {
    std::string lines;
    for (const std::string& line : script) lines += line + "\n";
    WriteBytes(root_ / "script.txt", lines);
    std::filesystem::remove(root_ / "trace.jsonl");
    zemfo_test::ZemfoRun run;
    run.root = root_.string();
    run.arguments = {arguments};
    run.script = (root_ / "script.txt").string();
    run.trace = (root_ / "trace.jsonl").string();
    run.workingDirectory = root_.string();
    run.environment["ZEMFO_REGISTRY_WRITE"] = "HKCU,HKLM";
    zemfo_test::RunResult result = zemfo_test::RunZemfoQt(run);
    trace_ = checksums_e2e::ReadTrace(run.trace);
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_TRUE(Events("qt-warning").empty());
    return result;
  }
};

TEST_F(QtKeys, DownThenDeleteInTheDuplicateTreeTrashesTheNodeMovedTo) {
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) WriteBytes(data_ / name, "same bytes");
  std::string start = WinPath(data_);
  // Node 2 is the group's first copy (b.txt), the one below it c.txt.
  RunQt("/DBL " + start, {"click frmDoubles.btFind", "select frmDoubles.tvMain 2", "key frmDoubles.tvMain down 40",
                          "key frmDoubles.tvMain down 46", "dump"});
  const Json* form = DumpedForm("frmDoubles", 0);
  ASSERT_NE(form, nullptr);
  const Json& tree = (*form)["controls"]["tvMain"];
  ASSERT_EQ(tree["nodes"].size(), 3u);
  EXPECT_EQ(tree["selected"].Int(), 3);
  EXPECT_EQ(tree["nodes"][1]["text"].text, start + "\\b.txt");
  EXPECT_EQ(tree["nodes"][2]["text"].text, "Удален " + start + "\\c.txt");
  EXPECT_TRUE(std::filesystem::exists(data_ / "b.txt"));
  EXPECT_FALSE(std::filesystem::exists(data_ / "c.txt"));
  EXPECT_TRUE(std::filesystem::exists(root_ / "home/.local/share/Trash/files/c.txt"));
}

TEST_F(QtKeys, EnterOnTheFocusedFindButtonSearches) {
  for (const char* name : {"a.txt", "b.txt"}) WriteBytes(data_ / name, "same bytes");
  RunQt("/DBL " + WinPath(data_), {"key frmDoubles.btFind down 13", "dump"});
  const Json* form = DumpedForm("frmDoubles", 0);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ((*form)["controls"]["tvMain"]["nodes"].size(), 2u) << "a group and its copy";
}

TEST_F(QtKeys, EndInTheChecksumListSelectsTheLastRowAndTheStatusLineFollows) {
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) WriteBytes(data_ / name, name);
  WriteBytes(data_ / "e.txt", "twelve bytes");
  std::string start = WinPath(data_);
  RunQt("/CRC " + start, {"select frmCRC.lvMain 2", "key frmCRC.lvMain down 35", "dump",
                          "key frmCRC.lvMain down 38 shift", "dump", "close frmCRC"});
  const Json* form = DumpedForm("frmCRC", 0);
  ASSERT_NE(form, nullptr);
  const Json& rows = (*form)["controls"]["lvMain"]["rows"];
  ASSERT_EQ(rows.size(), 5u);
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i]["selected"].boolean, i == 4) << i;
  EXPECT_EQ((*form)["controls"]["lvMain"]["selectedItem"].Int(), 5);
  EXPECT_EQ((*form)["controls"]["sbMain"]["text"].text, start + "\\e.txt - 12 Байт");
  // Shift+Up runs from the row End selected.
  form = DumpedForm("frmCRC", 1);
  ASSERT_NE(form, nullptr);
  const Json& after = (*form)["controls"]["lvMain"]["rows"];
  for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i]["selected"].boolean, i >= 3) << i;
  EXPECT_EQ((*form)["controls"]["sbMain"]["text"].text, start + "\\d.txt - 5 Байт");
}

// A start path typed in the host's form is the Z: path of the same folder; a relative
// one stays as typed. Both backends see the same.
TEST_F(QtKeys, AHostStartPathReachesTheWindowInItsDriveForm) {
  WriteBytes(data_ / "sub" / "a.txt", "a");
  struct Case {
    std::vector<std::string> arguments;
    std::string row;
  };
  const Case cases[] = {
      {{"/CRC " + data_.string()}, WinPath(data_) + "\\sub\\a.txt"},
      {{"/crc", data_.string() + "/sub"}, WinPath(data_) + "\\sub\\a.txt"},
      {{"/CRC data/sub"}, "data/sub\\a.txt"},
  };
  for (const Case& c : cases) {
    WriteBytes(root_ / "script.txt", "dump\nclose frmCRC\n");
    zemfo_test::ZemfoRun run;
    run.root = root_.string();
    run.arguments = c.arguments;
    run.script = (root_ / "script.txt").string();
    run.trace = (root_ / "trace.jsonl").string();
    run.workingDirectory = root_.string();
    run.alsoQt = true;
    zemfo_test::RunResult result = zemfo_test::RunZemfo(run);
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    trace_ = checksums_e2e::ReadTrace(run.trace);
    const Json* form = DumpedForm("frmCRC", 0);
    ASSERT_NE(form, nullptr) << c.row;
    const Json& rows = (*form)["controls"]["lvMain"]["rows"];
    ASSERT_EQ(rows.size(), 1u) << c.row;
    EXPECT_EQ(rows[0]["text"].text, c.row);
  }
}

}  // namespace

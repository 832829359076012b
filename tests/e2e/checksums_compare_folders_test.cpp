// "/CPR ": the start folder against a folder chosen in the folder dialog, matched by
// bare file name; equal cells turn green and the status line counts both folders.
#include <gtest/gtest.h>

#include "tests/e2e/checksums_e2e.h"

namespace {

using checksums_e2e::AsciiBytes;
using checksums_e2e::AsciiFastCrc;
using checksums_e2e::ContentWithSign;
using checksums_e2e::Json;
using checksums_e2e::kAppTitle;
using checksums_e2e::WinPath;
using checksums_e2e::WriteBytes;

constexpr long long kGreen = 32768;

class CompareFolders : public checksums_e2e::ChecksumRun {
 protected:
  void SetUp() override {
    ChecksumRun::SetUp();
    second_ = root_ / "second";
    std::filesystem::create_directories(second_);
  }
  zemfo_test::RunResult Compare(std::vector<std::string> script) {
    script.insert(script.begin(), "answer folder " + WinPath(second_));
    return Run("/CPR " + WinPath(data_), script);
  }
  const Json& List() const {
    const Json* form = DumpedForm("frmCRC", 0);
    static const Json none;
    return form ? (*form)["controls"]["lvMain"] : none;
  }
  std::filesystem::path second_;
};

std::string ComparisonCell(std::int32_t crc, std::size_t length) {
  return "x" + (crc == 0 ? std::string() : std::to_string(crc)) + "/" + std::to_string(length / 1024) + "kb";
}

TEST_F(CompareFolders, IdenticalTreesAreAllGreen) {
  for (int i = 0; i < 10; ++i) {
    std::string content = AsciiBytes(100 + 300 * i, i);
    std::string sub = i % 2 ? "deep" : "";
    WriteBytes(data_ / sub / ("f" + std::to_string(i)), content);
    WriteBytes(second_ / sub / ("f" + std::to_string(i)), content);
  }
  auto result = Compare({"dump", "key frmCRC.lvMain up 65 ctrl", "dump", "close frmCRC"});
  EXPECT_EQ(result.exitCode, 0);
  const Json* form = DumpedForm("frmCRC", 0);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ((*form)["caption"].text, kAppTitle + " -  Сравнение с каталогом Z:\\...\\second");
  EXPECT_EQ((*form)["controls"]["sbMain"]["text"].text, "Обработано 20 файлов");
  // The folder is asked for before the window appears.
  std::vector<std::string> order;
  for (const Json& record : trace_)
    if (record["event"].text == "dialog" || record["event"].text == "show") order.push_back(record["event"].text);
  EXPECT_EQ(order, (std::vector<std::string>{"dialog", "show"}));
  const Json& rows = List()["rows"];
  ASSERT_EQ(rows.size(), 10u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i]["color"].Int(), kGreen) << rows[i]["text"].text;
    ASSERT_EQ(rows[i]["sub"].size(), 2u);
    EXPECT_EQ(rows[i]["sub"][0].text, rows[i]["sub"][1].text);
    EXPECT_EQ(rows[i]["text"].text.rfind(WinPath(data_), 0), 0u);
  }
  // Green rows need no attention: Ctrl+A selects none of them.
  const Json* after = DumpedForm("frmCRC", 1);
  ASSERT_NE(after, nullptr);
  for (const Json& row : (*after)["controls"]["lvMain"]["rows"].items) EXPECT_FALSE(row["selected"].boolean);
}

TEST_F(CompareFolders, MismatchesAndOneSidedFilesStayUncoloured) {
  std::string negative = ContentWithSign(true, "neg");
  WriteBytes(data_ / "same.txt", negative);
  WriteBytes(second_ / "x" / "SAME.TXT", negative);  // other subfolder, other case
  WriteBytes(data_ / "diff.txt", "one");
  WriteBytes(second_ / "diff.txt", "two");
  WriteBytes(data_ / "left.txt", "");
  std::string only = AsciiBytes(3 * 1024 + 5, 4);
  WriteBytes(second_ / "only.txt", only);
  auto result = Compare({"key frmCRC.lvMain up 65 ctrl", "dump", "close frmCRC"});
  EXPECT_EQ(result.exitCode, 0);
  const Json& list = List();
  ASSERT_EQ(list["columns"].size(), 3u);
  EXPECT_EQ(list["columns"][0]["width"].Int(), 5000);
  EXPECT_EQ(list["columns"][1]["width"].Int(), 2100);
  EXPECT_EQ(list["columns"][2]["text"].text, "CRC (Fast method)");
  EXPECT_EQ(list["columns"][2]["width"].Int(), 2000);
  const Json& rows = list["rows"];
  ASSERT_EQ(rows.size(), 4u);
  std::string start = WinPath(data_);
  EXPECT_EQ(rows[0]["text"].text, start + "\\diff.txt");
  EXPECT_EQ(rows[0]["key"].text, "kdiff.txt");
  EXPECT_NE(rows[0]["sub"][0].text, rows[0]["sub"][1].text);
  // Rows not matched keep the list's own text colour, which Ctrl+A goes by.
  const long long plain = list["color"].Int();
  EXPECT_NE(plain, kGreen);
  EXPECT_EQ(rows[0]["color"].Int(), plain);
  EXPECT_TRUE(rows[0]["selected"].boolean);
  EXPECT_EQ(rows[1]["text"].text, start + "\\left.txt");
  EXPECT_EQ(rows[1]["sub"][0].text, "x/0kb");
  EXPECT_EQ(rows[1]["color"].Int(), plain);
  EXPECT_TRUE(rows[1]["selected"].boolean);
  EXPECT_EQ(rows[2]["text"].text, start + "\\same.txt");
  EXPECT_EQ(rows[2]["sub"][0].text, ComparisonCell(AsciiFastCrc(negative), negative.size()));
  EXPECT_EQ(rows[2]["sub"][0].text.substr(0, 2), "x-");
  EXPECT_EQ(rows[2]["color"].Int(), kGreen);
  EXPECT_FALSE(rows[2]["selected"].boolean);
  EXPECT_EQ(rows[3]["text"].text, WinPath(second_) + "\\only.txt");
  EXPECT_EQ(rows[3]["key"].text, "");
  ASSERT_EQ(rows[3]["sub"].size(), 2u);
  EXPECT_EQ(rows[3]["sub"][0].text, "");
  EXPECT_EQ(rows[3]["sub"][1].text, ComparisonCell(AsciiFastCrc(only), only.size()));
  EXPECT_EQ(rows[3]["sub"][1].text.substr(rows[3]["sub"][1].text.size() - 4), "/3kb");
  EXPECT_EQ(rows[3]["color"].Int(), plain);
  EXPECT_TRUE(rows[3]["selected"].boolean);
  const Json* form = DumpedForm("frmCRC", 0);
  EXPECT_EQ((*form)["controls"]["sbMain"]["text"].text, "Обработано 6 файлов");
}

TEST_F(CompareFolders, RepeatedStartFolderNameKeepsEveryFile) {
  WriteBytes(data_ / "n.txt", "first");
  WriteBytes(data_ / "s" / "n.txt", "later");
  WriteBytes(second_ / "n.txt", "first");
  auto result = Compare({"dump", "close frmCRC"});
  EXPECT_EQ(result.exitCode, 0);
  const Json& rows = List()["rows"];
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["key"].text, "kn.txt");
  EXPECT_EQ(rows[0]["color"].Int(), kGreen);
  EXPECT_EQ(rows[1]["text"].text, WinPath(data_) + "\\s\\n.txt");
  EXPECT_EQ(rows[1]["key"].text, "");
  ASSERT_GE(rows[1]["sub"].size(), 1u);
  EXPECT_EQ(rows[1]["sub"][0].text, ComparisonCell(AsciiFastCrc("later"), 5));
}

TEST_F(CompareFolders, ColumnWidthsChangeAbove24Rows) {
  struct Case {
    int rows;
    long long widths[3];
  };
  const Case cases[] = {{24, {5000, 2100, 2000}}, {25, {5000, 1900, 1900}}};
  for (const Case& c : cases) {
    std::filesystem::remove_all(data_);
    std::filesystem::create_directories(data_);
    for (int i = 0; i < c.rows; ++i) WriteBytes(data_ / ("r" + std::to_string(100 + i)), "z");
    auto result = Compare({"dump", "close frmCRC"});
    EXPECT_EQ(result.exitCode, 0);
    const Json& list = List();
    ASSERT_EQ(list["rows"].size(), static_cast<std::size_t>(c.rows));
    ASSERT_EQ(list["columns"].size(), 3u);
    for (int col = 0; col < 3; ++col) EXPECT_EQ(list["columns"][col]["width"].Int(), c.widths[col]) << c.rows;
  }
}

TEST_F(CompareFolders, CancelledFolderDialogEndsTheProgram) {
  WriteBytes(data_ / "a.txt", "a");
  auto result = Run("/CPR " + WinPath(data_), {"answer cancel", "dump"});
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(EndCode(), 0);
  EXPECT_TRUE(ScriptDumps().empty());
  auto dialogs = Events("dialog");
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ((*dialogs[0])["kind"].text, "folder");
  EXPECT_EQ((*dialogs[0])["title"].text, "Выберите папку...");
  // The window is shown with its caption and then disappears as the program ends.
  std::vector<std::string> seen;
  for (const Json& record : trace_) {
    const std::string& event = record["event"].text;
    if (event == "dialog" || event == "show" || event == "end") seen.push_back(event);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"dialog", "show", "end"}));
  EXPECT_TRUE(Events("msgbox").empty());
}

TEST_F(CompareFolders, SecondFolderThatDoesNotExistEndsTheProgram) {
  WriteBytes(data_ / "a.txt", "a");
  auto result = Run("/CPR " + WinPath(data_), {"answer folder " + WinPath(root_ / "gone"), "dump"});
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(EndCode(), 0);
  EXPECT_TRUE(ScriptDumps().empty());
  EXPECT_TRUE(Events("msgbox").empty());
}

}  // namespace

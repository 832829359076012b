// "/CML ": a checksum file list against a second list chosen in the open dialog;
// one row per bare name, red when seen once, green when both texts agree.
#include <gtest/gtest.h>

#include <cctype>

#include "tests/e2e/checksums_e2e.h"

namespace {

using checksums_e2e::Json;
using checksums_e2e::kAppTitle;
using checksums_e2e::WinPath;
using checksums_e2e::WriteBytes;

constexpr long long kRed = 255;
constexpr long long kGreen = 32768;

class CompareLists : public checksums_e2e::ChecksumRun {
 protected:
  std::string List(const std::string& name, const std::string& bytes) {
    WriteBytes(data_ / name, bytes);
    return WinPath(data_ / name);
  }
  const Json& Rows() const {
    const Json* form = DumpedForm("frmCRC", 0);
    static const Json none;
    return form ? (*form)["controls"]["lvMain"]["rows"] : none;
  }
};

TEST_F(CompareLists, ListsOfIdenticalTreesAreAllGreen) {
  std::string one = List("one.zfl", "C:\\A\\a.txt;-57\r\nC:\\A\\Sub\\b.txt;123\r\n");
  std::string two = List("two.zfl", "D:\\B\\a.txt;-57\r\nD:\\B\\Sub\\b.txt;123\r\n");
  auto result = Run("/CML " + one, {"answer open " + two, "key frmCRC.lvMain up 65 ctrl", "dump", "close frmCRC"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(EndCode(), 0);
  const Json* form = DumpedForm("frmCRC", 0);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ((*form)["caption"].text, kAppTitle + " -  Сравнение файлов из Файл-Листов");
  EXPECT_TRUE((*form)["visible"].boolean);
  const Json& list = (*form)["controls"]["lvMain"];
  ASSERT_EQ(list["columns"].size(), 3u);
  EXPECT_EQ(list["columns"][0]["text"].text, "Файл из Файл-Листа");
  EXPECT_EQ(list["columns"][1]["text"].text, "Z:\\...\\one.zfl");
  EXPECT_EQ(list["columns"][2]["text"].text, two);
  EXPECT_EQ(list["columns"][2]["width"].Int(), 2000);
  const Json& rows = list["rows"];
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["text"].text, "C:\\A\\a.txt");
  EXPECT_EQ(rows[0]["key"].text, "ka.txt");
  EXPECT_EQ(rows[0]["sub"][0].text, "-57");
  EXPECT_EQ(rows[0]["sub"][1].text, "-57");
  EXPECT_EQ(rows[1]["text"].text, "C:\\A\\Sub\\b.txt");
  for (const Json& row : rows.items) {
    EXPECT_EQ(row["color"].Int(), kGreen);
    EXPECT_FALSE(row["selected"].boolean);  // Ctrl+A finds no uncoloured row
  }
  EXPECT_EQ((*form)["controls"]["sbMain"]["text"].text, "");
  // The open dialog came before the window was shown.
  std::size_t dialogAt = 0, showAt = 0;
  for (std::size_t i = 0; i < trace_.size(); ++i) {
    if (trace_[i]["event"].text == "dialog" && !dialogAt) dialogAt = i + 1;
    if (trace_[i]["event"].text == "show" && trace_[i]["form"].text == "frmCRC" && !showAt) showAt = i + 1;
  }
  EXPECT_GT(dialogAt, 0u);
  EXPECT_GT(showAt, dialogAt);
}

TEST_F(CompareLists, DifferencesAndOneSidedNamesStayRed) {
  std::string one = List("one.zfl", "C:\\A\\same;1\r\nC:\\A\\diff;2\r\nC:\\A\\left;3\r\nno separator\r\n\r\n");
  std::string two = List("two.zfl", "D:\\SAME;1\r\nD:\\diff;+2\r\nD:\\right;4\r\nD:\\empty;\r\n");
  auto result = Run("/CML " + one, {"answer open " + two, "dump", "close frmCRC"});
  EXPECT_EQ(result.exitCode, 0);
  const Json& rows = Rows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0]["color"].Int(), kGreen);  // names match without regard to case
  EXPECT_EQ(rows[1]["sub"][1].text, "+2");
  EXPECT_EQ(rows[1]["color"].Int(), kRed);
  EXPECT_EQ(rows[2]["text"].text, "C:\\A\\left");
  EXPECT_EQ(rows[2]["color"].Int(), kRed);
  EXPECT_EQ(rows[3]["text"].text, "D:\\right");
  EXPECT_EQ(rows[3]["sub"][0].text, "4");
  EXPECT_EQ(rows[3]["color"].Int(), kRed);
  for (std::size_t i = 2; i < 4; ++i)
    EXPECT_TRUE(rows[i]["sub"].size() < 2 || rows[i]["sub"][1].text.empty()) << i;
}

TEST_F(CompareLists, ListComparedWithItselfIsAllRed) {
  std::string one = List("one.zfl", "C:\\A\\a;5\r\nC:\\A\\b;-6\r\n");
  auto result = Run("/CML " + one, {"answer open " + one, "dump", "close frmCRC"});
  EXPECT_EQ(result.exitCode, 0);
  const Json& rows = Rows();
  ASSERT_EQ(rows.size(), 2u);
  for (const Json& row : rows.items) {
    EXPECT_EQ(row["color"].Int(), kRed);
    EXPECT_TRUE(row["sub"].size() < 2 || row["sub"][1].text.empty());
  }
}

TEST_F(CompareLists, EmptyListOnTheCommandLineEndsWithItsMessage) {
  std::string empty = List("empty.zfl", "");
  std::string two = List("two.zfl", "C:\\a;1\r\n");
  auto result = Run("/CML " + empty, {"answer open " + two, "answer msgbox ok", "dump"});
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(EndCode(), 0);
  auto boxes = Events("msgbox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ((*boxes[0])["title"].text, kAppTitle);
  EXPECT_EQ((*boxes[0])["text"].text, "Файл-Лист " + empty + " пуст");
  EXPECT_EQ((*boxes[0])["style"].Int(), 64);
  EXPECT_TRUE(Events("show").empty());
  EXPECT_TRUE(ScriptDumps().empty());
}

TEST_F(CompareLists, CancelledOpenDialogEndsWithItsMessage) {
  std::string one = List("one.zfl", "C:\\a;1\r\n");
  auto result = Run("/CML " + one, {"answer cancel"});
  EXPECT_EQ(result.exitCode, 0);
  auto boxes = Events("msgbox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ((*boxes[0])["text"].text, "Папка не определена");
  EXPECT_EQ((*boxes[0])["style"].Int(), 64);
  EXPECT_EQ((*boxes[0])["title"].text, kAppTitle);
  EXPECT_TRUE(Events("show").empty());
  EXPECT_EQ(EndCode(), 0);
}

TEST_F(CompareLists, MissingListOnTheCommandLineEndsWithItsMessage) {
  std::string two = List("two.zfl", "C:\\a;1\r\n");
  std::string missing = WinPath(data_ / "missing.zfl");
  auto result = Run("/CML " + missing, {"answer open " + two, "dump"});
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(EndCode(), 0);
  auto boxes = Events("msgbox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ((*boxes[0])["text"].text, "Файл-Лист " + missing + " пуст");
  EXPECT_TRUE(Events("show").empty());
}

TEST_F(CompareLists, SameListUnderAnotherCaseIsReadTwiceAndAllGreen) {
  std::string one = List("one.zfl", "C:\\A\\a;5\r\nC:\\A\\b;-6\r\n");
  std::string upper = one;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ASSERT_NE(upper, one);
  auto result = Run("/CML " + one, {"answer open " + upper, "dump", "close frmCRC"});
  EXPECT_EQ(result.exitCode, 0);
  const Json& rows = Rows();
  ASSERT_EQ(rows.size(), 2u);
  for (const Json& row : rows.items) {
    EXPECT_EQ(row["color"].Int(), kGreen) << row["text"].text;
    ASSERT_EQ(row["sub"].size(), 2u);
    EXPECT_EQ(row["sub"][0].text, row["sub"][1].text);
  }
}

TEST_F(CompareLists, ListOfOnlyLineEndsGivesNoRowsAndNoMessage) {
  std::string one = List("one.zfl", "C:\\a;1\r\n");
  std::string blank = List("blank.zfl", "\r\n\r\n");
  auto result = Run("/CML " + one, {"answer open " + blank, "dump", "close frmCRC"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(Events("msgbox").empty());
  ASSERT_EQ(Rows().size(), 1u);
  EXPECT_EQ(Rows()[0]["color"].Int(), kRed);
}

}  // namespace

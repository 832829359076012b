// "/CRC ": the checksum window lists every file of a folder with its fast checksum
// and size; a row click shows the length, Ctrl+A selects every row.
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

class FolderChecksums : public checksums_e2e::ChecksumRun {};

std::string FolderCell(std::int32_t crc, std::size_t length) {
  std::string digits = crc == 0 ? "" : std::to_string(crc < 0 ? -static_cast<std::int64_t>(crc) : crc);
  return (crc < 0 ? "-x" : "x") + digits + "/" + std::to_string(length / 1024) + "kb";
}

TEST_F(FolderChecksums, ListsEveryFileWithItsCellInWalkOrder) {
  std::string positive = ContentWithSign(false, "p");
  std::string negative = ContentWithSign(true, "n");
  std::string k1023 = AsciiBytes(1023, 1), k1024 = AsciiBytes(1024, 2);
  WriteBytes(data_ / "b.txt", negative);
  WriteBytes(data_ / "A.txt", positive);
  WriteBytes(data_ / "empty.txt", "");
  WriteBytes(data_ / "k1023.bin", k1023);
  WriteBytes(data_ / "k1024.bin", k1024);
  WriteBytes(data_ / "sub" / "c.txt", positive);
  std::string start = WinPath(data_);

  auto result = Run("/CRC " + start, {"dump", "close frmCRC"});
  ASSERT_TRUE(result.started);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(EndCode(), 0);

  const Json* form = DumpedForm("frmCRC", 0);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ((*form)["caption"].text, kAppTitle + " -  Контрольные суммы файлов каталога Z:\\...\\data");
  EXPECT_TRUE((*form)["visible"].boolean);
  const Json& list = (*form)["controls"]["lvMain"];
  ASSERT_EQ(list["columns"].size(), 2u);
  EXPECT_EQ(list["columns"][0]["text"].text, "Файл");
  EXPECT_EQ(list["columns"][1]["text"].text, "CRC (Fast method)");
  EXPECT_EQ(list["columns"][1]["width"].Int(), 2100);

  struct Expected {
    std::string path;
    std::string cell;
  };
  const Expected expected[] = {
      {start + "\\A.txt", FolderCell(AsciiFastCrc(positive), positive.size())},
      {start + "\\b.txt", FolderCell(AsciiFastCrc(negative), negative.size())},
      {start + "\\empty.txt", "x/0kb"},
      {start + "\\k1023.bin", FolderCell(AsciiFastCrc(k1023), 1023)},
      {start + "\\k1024.bin", FolderCell(AsciiFastCrc(k1024), 1024)},
      {start + "\\sub\\c.txt", FolderCell(AsciiFastCrc(positive), positive.size())},
  };
  const Json& rows = list["rows"];
  ASSERT_EQ(rows.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(rows[i]["text"].text, expected[i].path);
    ASSERT_EQ(rows[i]["sub"].size(), 1u) << expected[i].path;
    EXPECT_EQ(rows[i]["sub"][0].text, expected[i].cell);
    EXPECT_FALSE(rows[i]["selected"].boolean);
    EXPECT_EQ(rows[i]["color"].Int(), list["color"].Int());
  }
  // Signs and sizes as the user reads them.
  EXPECT_EQ(rows[1]["sub"][0].text.substr(0, 2), "-x");
  EXPECT_EQ(rows[3]["sub"][0].text.substr(rows[3]["sub"][0].text.size() - 4), "/0kb");
  EXPECT_EQ(rows[4]["sub"][0].text.substr(rows[4]["sub"][0].text.size() - 4), "/1kb");
  EXPECT_EQ((*form)["controls"]["sbMain"]["text"].text, "");
}

TEST_F(FolderChecksums, CtrlASelectsEveryRowAndCtrlShiftADoesNothing) {
  for (int i = 0; i < 12; ++i) WriteBytes(data_ / ("f" + std::to_string(i + 10)), AsciiBytes(10, i));
  std::string start = WinPath(data_);
  auto result = Run("/CRC " + start, {"key frmCRC.lvMain up 65 ctrl shift", "dump",
                                      "key frmCRC.lvMain up 65 ctrl", "dump", "close frmCRC"});
  EXPECT_EQ(result.exitCode, 0);
  const Json* before = DumpedForm("frmCRC", 0);
  const Json* after = DumpedForm("frmCRC", 1);
  ASSERT_NE(before, nullptr);
  ASSERT_NE(after, nullptr);
  const Json& rowsBefore = (*before)["controls"]["lvMain"]["rows"];
  const Json& rowsAfter = (*after)["controls"]["lvMain"]["rows"];
  ASSERT_EQ(rowsAfter.size(), 12u);
  for (std::size_t i = 0; i < 12; ++i) {
    EXPECT_FALSE(rowsBefore[i]["selected"].boolean) << i;
    EXPECT_TRUE(rowsAfter[i]["selected"].boolean) << i;
  }
}

TEST_F(FolderChecksums, RowClickShowsPathAndLengthInTheStatusLine) {
  WriteBytes(data_ / "a.txt", AsciiBytes(1234, 3));
  WriteBytes(data_ / "b.txt", "xy");
  std::string start = WinPath(data_);
  auto result = Run("/CRC " + start, {"select frmCRC.lvMain 1", "dump", "close frmCRC"});
  EXPECT_EQ(result.exitCode, 0);
  const Json* form = DumpedForm("frmCRC", 0);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ((*form)["controls"]["sbMain"]["text"].text, start + "\\a.txt - 1234 Байт");
}

TEST_F(FolderChecksums, EmptyFolderGivesNoRowsAndClosingEndsTheProgram) {
  auto result = Run("/CRC " + WinPath(data_) + "\\", {"dump", "close frmCRC", "dump"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(EndCode(), 0);
  // The program ended at the close: the script's last dump never ran.
  EXPECT_EQ(ScriptDumps().size(), 1u);
  const Json* form = DumpedForm("frmCRC", 0);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ((*form)["caption"].text, kAppTitle + " -  Контрольные суммы файлов каталога Z:\\...\\");
  EXPECT_EQ((*form)["controls"]["lvMain"]["rows"].size(), 0u);
  EXPECT_EQ((*form)["controls"]["sbMain"]["text"].text, "");
}

TEST_F(FolderChecksums, MissingStartFolderLeavesTheListEmptyWithoutAMessage) {
  auto result = Run("/CRC " + WinPath(data_ / "gone"), {"dump", "close frmCRC"});
  EXPECT_EQ(result.exitCode, 0);
  const Json* form = DumpedForm("frmCRC", 0);
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE((*form)["visible"].boolean);
  EXPECT_EQ((*form)["controls"]["lvMain"]["rows"].size(), 0u);
  EXPECT_TRUE(Events("msgbox").empty());
}

}  // namespace

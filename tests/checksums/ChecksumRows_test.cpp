// Rows of the folder comparison and of the file-list comparison.
#include "checksums/ChecksumRows.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Cells by path; a path missing from the map has no readable length.
CellOfFile CellsFrom(std::map<Text, Text> cells) {
  return [cells = std::move(cells)](const Text& path) -> std::optional<Text> {
    auto it = cells.find(path);
    if (it == cells.end()) return std::nullopt;
    return it->second;
  };
}

TEST(CompareFolderFiles, IdenticalTreesAreAllGreenWithoutExtraRows) {
  std::vector<Text> one, two;
  std::map<Text, Text> cells;
  for (int i = 0; i < 10; ++i) {
    Text name = u"f" + cp::Ascii(std::to_string(i)) + u".txt";
    one.push_back(u"C:\\A\\" + name);
    two.push_back(u"C:\\B\\" + name);
    cells[one.back()] = cells[two.back()] = u"x" + cp::Ascii(std::to_string(i)) + u"/1kb";
  }
  FolderComparison result = CompareFolderFiles(one, two, CellsFrom(cells));
  EXPECT_EQ(result.fileCount, 20);
  ASSERT_EQ(result.rows.size(), 10u);
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(result.rows[i].text, one[i]);
    EXPECT_EQ(result.rows[i].key, u"k" + one[i].substr(5));
    EXPECT_EQ(result.rows[i].column2, result.rows[i].column3);
    EXPECT_EQ(result.rows[i].colour, kRowGreen);
  }
}

TEST(CompareFolderFiles, MatchesByBareNameAcrossSubfoldersIgnoringCase) {
  FolderComparison result =
      CompareFolderFiles({u"C:\\A\\x\\Same.txt", u"C:\\A\\diff.txt"}, {u"C:\\B\\y\\z\\SAME.TXT", u"C:\\B\\Diff.txt"},
                         CellsFrom({{u"C:\\A\\x\\Same.txt", u"x1/0kb"},
                                    {u"C:\\B\\y\\z\\SAME.TXT", u"x1/0kb"},
                                    {u"C:\\A\\diff.txt", u"x1/0kb"},
                                    {u"C:\\B\\Diff.txt", u"x2/0kb"}}));
  ASSERT_EQ(result.rows.size(), 2u);
  EXPECT_EQ(result.rows[0].colour, kRowGreen);
  EXPECT_EQ(result.rows[1].column2, u"x1/0kb");
  EXPECT_EQ(result.rows[1].column3, u"x2/0kb");
  EXPECT_FALSE(result.rows[1].colour);
}

TEST(CompareFolderFiles, FileOnlyInSecondFolderGetsItsOwnUnkeyedRowAtTheEnd) {
  FolderComparison result = CompareFolderFiles({u"C:\\A\\a"}, {u"C:\\B\\only", u"C:\\B\\a"},
                                               CellsFrom({{u"C:\\A\\a", u"x/0kb"},
                                                          {u"C:\\B\\a", u"x/0kb"},
                                                          {u"C:\\B\\only", u"x-57/3kb"}}));
  ASSERT_EQ(result.rows.size(), 2u);
  EXPECT_EQ(result.rows[0].colour, kRowGreen);
  EXPECT_EQ(result.rows[1].text, u"C:\\B\\only");
  EXPECT_TRUE(result.rows[1].key.empty());
  EXPECT_TRUE(result.rows[1].column2.empty());
  EXPECT_EQ(result.rows[1].column3, u"x-57/3kb");
  EXPECT_FALSE(result.rows[1].colour);
}

TEST(CompareFolderFiles, RepeatedNameInStartFolderKeepsEveryFile) {
  FolderComparison result = CompareFolderFiles(
      {u"C:\\A\\n.txt", u"C:\\A\\s\\N.TXT"}, {u"C:\\B\\n.txt"},
      CellsFrom({{u"C:\\A\\n.txt", u"x1/0kb"}, {u"C:\\A\\s\\N.TXT", u"x2/0kb"}, {u"C:\\B\\n.txt", u"x2/0kb"}}));
  ASSERT_EQ(result.rows.size(), 2u);
  EXPECT_EQ(result.rows[0].key, u"kn.txt");
  EXPECT_EQ(result.rows[1].text, u"C:\\A\\s\\N.TXT");
  EXPECT_TRUE(result.rows[1].key.empty());
  EXPECT_EQ(result.rows[1].column2, u"x2/0kb");
  // The second folder's file matches the keyed row, the first of the name.
  EXPECT_EQ(result.rows[0].column3, u"x2/0kb");
  EXPECT_FALSE(result.rows[0].colour);
  EXPECT_TRUE(result.rows[1].column3.empty());
  EXPECT_EQ(result.fileCount, 3);
}

TEST(CompareFolderFiles, OnlyFirstOfRepeatedSecondFolderNameFillsColumnThree) {
  FolderComparison result = CompareFolderFiles(
      {u"C:\\A\\n"}, {u"C:\\B\\n", u"C:\\B\\s\\n"},
      CellsFrom({{u"C:\\A\\n", u"x1/0kb"}, {u"C:\\B\\n", u"x2/0kb"}, {u"C:\\B\\s\\n", u"x1/0kb"}}));
  ASSERT_EQ(result.rows.size(), 1u);
  EXPECT_EQ(result.rows[0].column3, u"x2/0kb");
  EXPECT_FALSE(result.rows[0].colour);
}

TEST(CompareFolderFiles, UnreadableLengthLeavesCellEmptyAndNeverGreen) {
  // Start file unreadable: its row has no cell and stays default even when the
  // second folder's file is listed.
  FolderComparison result = CompareFolderFiles({u"C:\\A\\gone"}, {u"C:\\B\\gone"}, CellsFrom({{u"C:\\B\\gone", u"x/0kb"}}));
  ASSERT_EQ(result.rows.size(), 1u);
  EXPECT_TRUE(result.rows[0].column2.empty());
  EXPECT_EQ(result.rows[0].column3, u"x/0kb");
  EXPECT_FALSE(result.rows[0].colour);
  // Second folder's file unreadable: a later file of that name still fills column 3.
  result = CompareFolderFiles({u"C:\\A\\n"}, {u"C:\\B\\n", u"C:\\B\\s\\n"},
                              CellsFrom({{u"C:\\A\\n", u"x1/0kb"}, {u"C:\\B\\s\\n", u"x1/0kb"}}));
  ASSERT_EQ(result.rows.size(), 1u);
  EXPECT_EQ(result.rows[0].colour, kRowGreen);
}

TEST(CompareFolderFiles, EmptySecondFolderLeavesEveryRowUncoloured) {
  FolderComparison result =
      CompareFolderFiles({u"C:\\A\\a", u"C:\\A\\b"}, {}, CellsFrom({{u"C:\\A\\a", u"x/0kb"}, {u"C:\\A\\b", u"x/0kb"}}));
  ASSERT_EQ(result.rows.size(), 2u);
  for (const auto& row : result.rows) EXPECT_FALSE(row.colour);
  EXPECT_EQ(result.fileCount, 2);
}

std::vector<ChecksumFileListEntry> Entries(std::initializer_list<std::pair<const char16_t*, const char16_t*>> list) {
  std::vector<ChecksumFileListEntry> entries;
  for (auto& [path, checksum] : list) entries.push_back({path, checksum});
  return entries;
}

TEST(FileListComparison, ListComparedWithItselfInOnePassIsAllRed) {
  FileListComparison comparison;
  comparison.AddList(Entries({{u"C:\\A\\a", u"1"}, {u"C:\\A\\s\\b", u"-2"}}));
  ASSERT_EQ(comparison.Rows().size(), 2u);
  for (const auto& row : comparison.Rows()) {
    EXPECT_EQ(row.colour, kRowRed);
    EXPECT_TRUE(row.column3.empty());
  }
  EXPECT_EQ(comparison.Rows()[1].key, u"kb");
  EXPECT_EQ(comparison.Rows()[1].column2, u"-2");
}

TEST(FileListComparison, SecondListFillsColumnThreeAndEqualTextsTurnGreen) {
  FileListComparison comparison;
  comparison.AddList(Entries({{u"C:\\A\\same", u"1"}, {u"C:\\A\\diff", u"2"}, {u"C:\\A\\left", u"3"}}));
  comparison.AddList(Entries({{u"D:\\B\\x\\SAME", u"1"}, {u"D:\\B\\diff", u"+2"}, {u"D:\\B\\right", u"4"}}));
  const auto& rows = comparison.Rows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].text, u"C:\\A\\same");
  EXPECT_EQ(rows[0].column3, u"1");
  EXPECT_EQ(rows[0].colour, kRowGreen);
  EXPECT_EQ(rows[1].column3, u"+2");  // compared as text: +2 is not 2
  EXPECT_EQ(rows[1].colour, kRowRed);
  EXPECT_TRUE(rows[2].column3.empty());
  EXPECT_EQ(rows[2].colour, kRowRed);
  EXPECT_EQ(rows[3].text, u"D:\\B\\right");
  EXPECT_EQ(rows[3].column2, u"4");
  EXPECT_EQ(rows[3].colour, kRowRed);
}

TEST(FileListComparison, NameRepeatedInsideOneListIsItsOwnSecondSighting) {
  FileListComparison comparison;
  comparison.AddList(Entries({{u"C:\\A\\n", u"7"}, {u"C:\\A\\s\\n", u"7"}}));
  comparison.AddList(Entries({{u"D:\\n", u"8"}}));
  ASSERT_EQ(comparison.Rows().size(), 1u);
  EXPECT_EQ(comparison.Rows()[0].column3, u"7");
  EXPECT_EQ(comparison.Rows()[0].colour, kRowGreen);
}

}  // namespace

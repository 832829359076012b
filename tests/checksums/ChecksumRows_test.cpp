// Rows of the folder comparison and of the file-list comparison.
#include "checksums/ChecksumRows.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "platform/ui/forms.h"
#include "tests/testing/UiTesting.h"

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

// A window with the comparison's three columns; a list of lines compared into it.
class FileListRows : public ::testing::Test {
 protected:
  class frmRows : public ui::Form {
   public:
    frmRows() : ui::Form("frmRows", u"Rows") {
      for (int i = 0; i < 3; ++i) lvMain.ColumnHeaders().Add(u"c", 1000);
    }
    ui::ListView lvMain{*this, "lvMain"};
  };
  void SetUp() override {
    ASSERT_TRUE(harness_.ok);
    form_ = std::make_unique<frmRows>();
  }
  void TearDown() override { form_.reset(); }
  void Add(TextView listText) {
    FileListComparison comparison(Rows());
    ForEachChecksumFileListEntry(listText, [&](TextView path, TextView checksum) { comparison.AddEntry(path, checksum); });
  }
  ui::ListItems& Rows() { return form_->lvMain.ListItems(); }
  ui::ListItem& Row(int i) { return *Rows().Item(i); }
  ui_testing::Harness harness_;
  std::unique_ptr<frmRows> form_;
};

TEST_F(FileListRows, ListComparedWithItselfInOnePassIsAllRed) {
  Add(u"C:\\A\\a;1\r\nC:\\A\\s\\b;-2\r\n");
  ASSERT_EQ(Rows().Count(), 2);
  for (const ui::ListItem* row : Rows()) {
    EXPECT_EQ(row->ForeColor(), kRowRed);
    EXPECT_TRUE(row->SubItems(2).empty());
  }
  EXPECT_EQ(Row(2).Key(), u"kb");
  EXPECT_EQ(Row(2).SubItems(1), u"-2");
  EXPECT_EQ(Row(2).SubItemCount(), 1);
}

TEST_F(FileListRows, SecondListFillsColumnThreeAndEqualTextsTurnGreen) {
  Add(u"C:\\A\\same;1\r\nC:\\A\\diff;2\r\nC:\\A\\left;3\r\n");
  Add(u"D:\\B\\x\\SAME;1\r\nD:\\B\\diff;+2\r\nD:\\B\\right;4");
  ASSERT_EQ(Rows().Count(), 4);
  EXPECT_EQ(Row(1).GetText(), u"C:\\A\\same");
  EXPECT_EQ(Row(1).SubItems(2), u"1");
  EXPECT_EQ(Row(1).ForeColor(), kRowGreen);
  EXPECT_EQ(Row(2).SubItems(2), u"+2");  // compared as text: +2 is not 2
  EXPECT_EQ(Row(2).ForeColor(), kRowRed);
  EXPECT_TRUE(Row(3).SubItems(2).empty());
  EXPECT_EQ(Row(3).ForeColor(), kRowRed);
  EXPECT_EQ(Row(4).GetText(), u"D:\\B\\right");
  EXPECT_EQ(Row(4).SubItems(1), u"4");
  EXPECT_EQ(Row(4).ForeColor(), kRowRed);
}

TEST_F(FileListRows, NameRepeatedInsideOneListIsItsOwnSecondSighting) {
  Add(u"C:\\A\\n;7\r\nC:\\A\\s\\N;7\r\n");
  Add(u"D:\\n;8\r\n");
  ASSERT_EQ(Rows().Count(), 1);
  EXPECT_EQ(Row(1).SubItems(2), u"7");
  EXPECT_EQ(Row(1).ForeColor(), kRowGreen);
}

}  // namespace

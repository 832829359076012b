// Cells, status texts and the layout rule of the checksum windows.
#include "checksums/ChecksumCells.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct CellCase {
  std::int32_t checksum;
  std::int64_t length;
  const char16_t* folderCell;
  const char16_t* comparisonCell;
};

TEST(ChecksumCells, FolderAndComparisonCellsPlaceTheSignDifferently) {
  const CellCase cases[] = {
      {123, 12 * 1024, u"x123/12kb", u"x123/12kb"},
      {-123, 12 * 1024 + 1023, u"-x123/12kb", u"x-123/12kb"},
      {0, 1023, u"x/0kb", u"x/0kb"},
      {0, 1024, u"x/1kb", u"x/1kb"},
      {-57, 3 * 1024, u"-x57/3kb", u"x-57/3kb"},
      {INT32_MIN, 0, u"-x2147483648/0kb", u"x-2147483648/0kb"},
      {5, 5LL * 1024 * 1024 * 1024, u"x5/5242880kb", u"x5/5242880kb"},
  };
  for (const CellCase& c : cases) {
    EXPECT_EQ(FolderChecksumCell(c.checksum, c.length), c.folderCell);
    EXPECT_EQ(ComparisonCell(c.checksum, c.length), c.comparisonCell);
  }
}

TEST(ChecksumCells, StatusLineHasTheLengthWithItsLeadingBlank) {
  EXPECT_EQ(SizeStatusText(u"C:\\Data\\a.txt", 1234), u"C:\\Data\\a.txt - 1234 Байт");
  EXPECT_EQ(SizeStatusText(u"C:\\e", 0), u"C:\\e - 0 Байт");
}

TEST(ChecksumCells, SingleFileTextsKeepSignAndFullLength) {
  EXPECT_EQ(FileChecksumText(-57), u"x-57");
  EXPECT_EQ(FileChecksumText(0), u"x0");
  EXPECT_EQ(FileChecksumText(123), u"x123");
  EXPECT_EQ(FileSizeText(57), u"57 Байт");
  EXPECT_EQ(FileSizeText(0), u"0 Байт");
  // 2 GiB and more: shown in full, not wrapped to a negative 32-bit number.
  EXPECT_EQ(FileSizeText(2147483648LL), u"2147483648 Байт");
  EXPECT_EQ(FileSizeText(6442450944LL), u"6442450944 Байт");
}

TEST(ChecksumCells, CountTexts) {
  EXPECT_EQ(FoundFilesText(0), u"Найдено  0 файлов. Создание контрольных сумм");
  EXPECT_EQ(FoundFilesText(12), u"Найдено  12 файлов. Создание контрольных сумм");
  EXPECT_EQ(ProcessedFilesText(20), u"Обработано 20 файлов");
}

TEST(CrcLayout, ListFollowsTheWindowAndColumnOneTakesTheRest) {
  CrcLayout layout = CrcLayoutFor(9270, 6450, 240);
  ASSERT_TRUE(layout.list);
  EXPECT_EQ(layout.list->left, 0);
  EXPECT_EQ(layout.list->top, 0);
  EXPECT_EQ(layout.list->width, 9165);
  EXPECT_EQ(layout.list->height, 5730);
  ASSERT_TRUE(layout.column1Width);
  EXPECT_EQ(*layout.column1Width, 4670);
}

TEST(CrcLayout, NegativeValuesAreRefusedStepByStep) {
  struct Case {
    int width, height;
    bool list, column;
  };
  const Case cases[] = {
      {105, 720, true, false},    // zero-sized list is accepted, column 1 refused
      {104, 5000, false, false},  // too narrow
      {6000, 719, false, true},   // too low: list stays, column 1 still follows
      {4600, 720, true, true},
  };
  for (const Case& c : cases) {
    CrcLayout layout = CrcLayoutFor(c.width, c.height, 240);
    EXPECT_EQ(layout.list.has_value(), c.list) << c.width << "x" << c.height;
    EXPECT_EQ(layout.column1Width.has_value(), c.column) << c.width << "x" << c.height;
  }
}

}  // namespace

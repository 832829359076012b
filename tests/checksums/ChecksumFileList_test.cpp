// The checksum file list's line form and its reader's splitting rules.
#include "checksums/ChecksumFileList.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "tests/testing/TempPrefix.h"

namespace {

TEST(ChecksumFileList, LineIsPathSemicolonPlainChecksumCrLf) {
  struct Case {
    std::int32_t checksum;
    const char16_t* line;
  };
  const Case cases[] = {
      {-57, u"C:\\Data\\a.txt;-57\r\n"},
      {123, u"C:\\Data\\a.txt;123\r\n"},
      {0, u"C:\\Data\\a.txt;0\r\n"},
      {INT32_MIN, u"C:\\Data\\a.txt;-2147483648\r\n"},
      {INT32_MAX, u"C:\\Data\\a.txt;2147483647\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(ChecksumFileListLine(u"C:\\Data\\a.txt", c.checksum), c.line);
}

TEST(ChecksumFileList, NameWithSemicolonIsWrittenUnchanged) {
  EXPECT_EQ(ChecksumFileListLine(u"C:\\a;b.txt", 5), u"C:\\a;b.txt;5\r\n");
}

TEST(ChecksumFileList, ParsesWrittenLinesBackInOrder) {
  Text text = ChecksumFileListLine(u"C:\\Data\\a.txt", -57) + ChecksumFileListLine(u"C:\\Data\\Sub\\b.txt", 123);
  auto entries = ParseChecksumFileList(text);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].path, u"C:\\Data\\a.txt");
  EXPECT_EQ(entries[0].checksum, u"-57");
  EXPECT_EQ(entries[1].path, u"C:\\Data\\Sub\\b.txt");
  EXPECT_EQ(entries[1].checksum, u"123");
}

TEST(ChecksumFileList, LinesWithoutChecksumFieldCarryNoEntry) {
  struct Case {
    const char16_t* text;
    std::size_t entries;
  };
  const Case cases[] = {
      {u"", 0},
      {u"\r\n\r\n\r\n", 0},                // only CR LF pairs
      {u"C:\\a.txt\r\n", 0},               // no ";"
      {u"C:\\a.txt;\r\n", 0},              // empty second field
      {u"C:\\a.txt;;7\r\n", 0},            // second field empty, third ignored
      {u"C:\\a.txt;7", 1},                 // last line without CR LF still counts
      {u"C:\\a.txt;7\r\n\r\nC:\\b;8\r\n", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseChecksumFileList(c.text).size(), c.entries) << cp::ToUtf8(c.text);
}

TEST(ChecksumFileList, SplitsOnlyAtCrLfPairs) {
  // A lone CR or LF belongs to the line it stands in.
  auto entries = ParseChecksumFileList(u"C:\\a\nb.txt;1\rx\r\nC:\\c;2\r\n");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].path, u"C:\\a\nb.txt");
  EXPECT_EQ(entries[0].checksum, u"1\rx");
  EXPECT_EQ(entries[1].checksum, u"2");
}

TEST(ChecksumFileList, SemicolonInNameCutsThePathField) {
  auto entries = ParseChecksumFileList(u"C:\\a;b.txt;5\r\n");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].path, u"C:\\a");
  EXPECT_EQ(entries[0].checksum, u"b.txt");
}

TEST(ChecksumFileList, ChecksumTextIsKeptAsStored) {
  auto entries = ParseChecksumFileList(u"C:\\a;+05\r\nC:\\b; 5\r\n");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].checksum, u"+05");
  EXPECT_EQ(entries[1].checksum, u" 5");
}

// The reader takes a list a mebibyte at a time: lines that a piece's end cuts,
// wherever the cut falls, read as the whole text reads.
class ChecksumFileListFile : public testing_support::TempPrefixTest {};

TEST_F(ChecksumFileListFile, LinesCutByThePiecesReadAsTheWholeText) {
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  auto line = [](std::size_t length, char fill) {  // "path;7\r\n", length bytes in all
    return std::string(length - 4, fill) + ";7\r\n";
  };
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"CR ends a piece, LF starts the next", line(kPiece + 1, 'a') + line(40, 'b')},
      {"CR LF starts a piece", line(kPiece + 2, 'a') + line(40, 'b')},
      {"CR LF ends a piece", line(kPiece, 'a') + line(40, 'b')},
      {"a line over three pieces", line(40, 'a') + line(2 * kPiece + 100, 'b') + line(40, 'c')},
      {"a last line without CR LF", line(kPiece - 10, 'a') + std::string(30, 'b') + ";9"},
      {"a field cut by a piece's end", std::string(kPiece - 2, 'a') + ";12345\r\n"},
  };
  for (const Case& c : cases) {
    machine.MakeFile("list.zfl", c.bytes);
    std::vector<ChecksumFileListEntry> whole = ParseChecksumFileList(cp::FromAnsi(c.bytes));
    std::optional<std::vector<ChecksumFileListEntry>> read = ReadChecksumFileList(machine.Path("list.zfl"));
    ASSERT_TRUE(read) << c.name;
    ASSERT_EQ(read->size(), whole.size()) << c.name;
    for (std::size_t i = 0; i < whole.size(); ++i) {
      EXPECT_EQ((*read)[i].path, whole[i].path) << c.name << " " << i;
      EXPECT_EQ((*read)[i].checksum, whole[i].checksum) << c.name << " " << i;
    }
  }
}

}  // namespace

// The recursive file finder, its listing helpers and the text search, on small trees
// built in a throw-away machine.
#include "support/FileFinder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/ui/forms.h"
#include "platform/ui/toolkit.h"
#include "support/FolderScan.h"
#include "tests/testing/TempPrefix.h"

namespace fs = std::filesystem;

namespace {

// Files below C:\data of a throw-away machine.
class FinderTree : public testing_support::TempPrefixTest {
 protected:
  void SetUp() override {
    data_ = fs::path(machine.Prefix()) / "drive_c" / "data";
    fs::create_directories(data_);
    ClearScanResults();
  }
  void TearDown() override { ClearScanResults(); }

  // Host-side fixture makers, relative to C:\data ("/" between components).
  void File(const std::string& relative, const std::string& bytes = "x") {
    fs::path p = data_ / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  void SizedFile(const std::string& relative, std::uintmax_t size, const std::string& head) {
    File(relative, head);
    fs::resize_file(data_ / relative, size);  // sparse beyond the head
  }
  void Folder(const std::string& relative) { fs::create_directories(data_ / relative); }

  // Program paths below C:\data.
  static Text At(const Text& relative = Text()) { return relative.empty() ? Text(u"C:\\data") : u"C:\\data\\" + relative; }

  std::vector<Text> Find(const Text& masks, Text folder = At()) {
    std::vector<Text> files;
    FindFiles(folder, masks, files, false);
    return files;
  }

  fs::path data_;
};

TEST_F(FinderTree, OrderIsFilesMaskByMaskThenEachSubfolder) {
  File("a.txt");
  File("sub/b.txt");
  EXPECT_EQ(Find(u"*.txt;a*"),
            (std::vector<Text>{At(u"a.txt"), At(u"a.txt"), At(u"sub\\b.txt")}));
}

TEST_F(FinderTree, WalkIsDepthFirstPreOrderInNameOrder) {
  File("b.txt");
  File("A.txt");
  File("x/z/deep.txt");
  File("x/top.txt");
  File("y/y.txt");
  File("c.doc");
  Folder("empty");
  EXPECT_EQ(Find(u"*.txt"), (std::vector<Text>{At(u"A.txt"), At(u"b.txt"), At(u"x\\top.txt"),
                                               At(u"x\\z\\deep.txt"), At(u"y\\y.txt")}));
}

TEST_F(FinderTree, MaskListsThatNameTheSameFiles) {
  File("a.txt", "aa");
  File("b.doc", "bbb");
  File("s/c.TXT", "c");
  const std::map<Text, std::int64_t> length{{At(u"a.txt"), 2}, {At(u"b.doc"), 3}, {At(u"s\\c.TXT"), 1}};
  const std::vector<Text> everything{At(u"a.txt"), At(u"b.doc"), At(u"s\\c.TXT")};
  const std::vector<Text> texts{At(u"a.txt"), At(u"s\\c.TXT")};
  struct Case {
    Text masks;
    std::vector<Text> expected;
  };
  for (const Case& c : std::vector<Case>{
           {u"", everything},
           {u"*", everything},
           {u"*.*", everything},
           {u"*.txt;*", {At(u"a.txt"), At(u"a.txt"), At(u"b.doc"), At(u"s\\c.TXT"), At(u"s\\c.TXT")}},
           {u"*.txt", texts},
           {u"*.txt;", texts},
           {u";*.txt", texts},
           {u"*.txt;;", texts},
           {u";", {}},
           {u"*.txt; *.doc", texts},  // the blank stays part of the second mask
           {u"*.zip", {}},
       }) {
    SCOPED_TRACE(cp::ToUtf8(c.masks));
    EXPECT_EQ(Find(c.masks), c.expected);
    // The same walk with the lengths the listing saw, one beside each file.
    Text folder = At();
    std::vector<Text> files;
    std::vector<std::int64_t> lengths, expected;
    FindFilesWithLengths(folder, c.masks, files, lengths);
    EXPECT_EQ(files, c.expected);
    for (const Text& file : c.expected) expected.push_back(length.at(file));
    EXPECT_EQ(lengths, expected);
  }
}

// A link's record is its own: the walk cannot tell the length it leads to.
TEST_F(FinderTree, WalkWithLengthsTellsNoLengthForALink) {
  File("a.txt", "12345");
  fs::create_symlink(data_ / "a.txt", data_ / "b.txt");
  Text folder = At();
  std::vector<Text> files{u"C:\\before"};
  std::vector<std::int64_t> lengths{7};
  FindFilesWithLengths(folder, u"*", files, lengths);
  EXPECT_EQ(files, (std::vector<Text>{u"C:\\before", At(u"a.txt"), At(u"b.txt")}));
  EXPECT_EQ(lengths, (std::vector<std::int64_t>{7, 5, -1}));
  EXPECT_EQ(folder, u"C:\\data\\");
}

TEST_F(FinderTree, FolderVariableGetsItsTrailingBackslash) {
  File("a.txt");
  struct Case {
    Text folder;
    Text after;
    std::size_t found;
  };
  for (const Case& c : std::vector<Case>{{At(), At() + u"\\", 1},
                                         {At() + u"\\", At() + u"\\", 1},
                                         {u"", u"", 0},
                                         {u"C:\\no such folder", u"C:\\no such folder\\", 0}}) {
    Text folder = c.folder;
    std::vector<Text> files;
    FindFiles(folder, u"*", files, false);
    EXPECT_EQ(folder, c.after) << cp::ToUtf8(c.folder);
    EXPECT_EQ(files.size(), c.found) << cp::ToUtf8(c.folder);
  }
}

TEST_F(FinderTree, NewPathsGoAfterWhatTheListHolds) {
  File("a.txt");
  std::vector<Text> files{u"kept"};
  Text folder = At();
  FindFiles(folder, u"*", files, false);
  EXPECT_EQ(files, (std::vector<Text>{u"kept", At(u"a.txt")}));
}

TEST_F(FinderTree, FoldersOfSubfoldersOnlyGiveTheirFilesAndEmptyOnesNothing) {
  Folder("only/empty1");
  Folder("only/empty2/empty3");
  File("only/full/f.bin");
  EXPECT_EQ(Find(u"*", At(u"only")), (std::vector<Text>{At(u"only\\full\\f.bin")}));
  EXPECT_TRUE(Find(u"*", At(u"only\\empty2")).empty());
}

TEST_F(FinderTree, HiddenFilesAndFoldersAreIncluded) {
  File(".hidden/inner.txt");
  File(".dotfile");
  EXPECT_EQ(Find(u"*"), (std::vector<Text>{At(u".dotfile"), At(u".hidden\\inner.txt")}));
}

TEST_F(FinderTree, LinkedFoldersAreNotDescendedIntoSoLoopsEnd) {
  File("real/r.txt");
  fs::create_directory_symlink(data_, data_ / "real" / "loop");
  fs::create_directory_symlink(data_ / "real", data_ / "alias");
  EXPECT_EQ(Find(u"*"), (std::vector<Text>{At(u"real\\r.txt")}));
}

TEST_F(FinderTree, TopLevelStartsAtIndexOneAndPublishesTheScanLists) {
  File("a.txt");
  File("s/b.txt");
  ScanFolderTree(At(), u"", false);  // a previous scan's lists are released
  AllDriveFolders = std::vector<Text>{u"C:\\"};
  AllDriveFiles = std::vector<Text>{u"C:\\old.txt"};
  AllDriveNames = std::vector<Text>{u"old.txt"};
  std::vector<Text> files{u"dropped"};
  Text folder = At();
  FindFiles(folder, u"*", files, true);
  EXPECT_EQ(files, (std::vector<Text>{u"", At(u"a.txt"), At(u"s\\b.txt")}));
  ASSERT_TRUE(ScanFiles.has_value());
  ASSERT_TRUE(ScanNames.has_value());
  EXPECT_EQ(*ScanFiles, (std::vector<Text>{At(u"a.txt"), At(u"s\\b.txt")}));
  EXPECT_EQ(*ScanNames, (std::vector<Text>{u"a.txt", u"b.txt"}));
  EXPECT_FALSE(ScanFolders.has_value());
  EXPECT_FALSE(AllDriveFolders.has_value());
  EXPECT_FALSE(AllDriveFiles.has_value());
  EXPECT_FALSE(AllDriveNames.has_value());
}

TEST_F(FinderTree, ListFindEntriesReplacesTheListOnlyWhenSomethingMatches) {
  File("one.txt");
  std::vector<win::WIN32_FIND_DATA> entries(3);
  ListFindEntries(At(u"*.none"), entries);
  EXPECT_EQ(entries.size(), 3u);
  ListFindEntries(At(u"*.txt"), entries);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].cFileName, u"one.txt");
  EXPECT_EQ(IsDirectoryEntry(entries[0]), 0);
}

TEST_F(FinderTree, ListSubfoldersGivesBareNamesOfFoldersOnly) {
  File("f.txt");
  Folder("Beta");
  Folder("alpha");
  std::vector<Text> names{u"old"};
  Text folder = At();
  ListSubfolders(folder, names);
  EXPECT_EQ(names, (std::vector<Text>{u"alpha", u"Beta"}));
  EXPECT_EQ(folder, At() + u"\\");
  ListSubfolders(folder = At(u"missing"), names);
  EXPECT_TRUE(names.empty());
}

TEST_F(FinderTree, ListFilesByMaskGivesBareNamesOfFilesOnly) {
  File("a.txt");
  File("b.log");
  Folder("dir.txt");
  std::vector<Text> names{u"old"};
  Text folder = At();
  ListFilesByMask(folder, u"*.log;*.txt", names);
  EXPECT_EQ(names, (std::vector<Text>{u"b.log", u"a.txt"}));
  // "*.*" names every file, also one without a dot, as the walk takes it.
  File("noext");
  ListFilesByMask(folder, u"*.*", names);
  EXPECT_EQ(names, (std::vector<Text>{u"a.txt", u"b.log", u"noext"}));
  EXPECT_EQ(Find(u"*.*"), (std::vector<Text>{At(u"a.txt"), At(u"b.log"), At(u"noext")}));
}

// A window whose timer notes how far the walk has got each time it fires.
class frmWalkWatch : public ui::Form {
 public:
  explicit frmWalkWatch(const std::vector<Text>& files) : Form("frmWalkWatch", u"Watch") {
    clTick.SetInterval(100);
    clTick.OnTimer = [this, &files] { seen.push_back(files.size()); };
  }
  ui::Timer clTick{*this, "clTick"};
  std::vector<std::size_t> seen;
};

// The headless toolkit with a clock that is a second later at every reading, so a
// running timer is due at every servicing.
bool StartToolkit() {
  ui::StartOptions toolkit;
  toolkit.backend = "headless";
  toolkit.quietLastDump = true;
  if (!ui::Start(toolkit)) return false;
  static win::DWORD now;
  now = 0;
  win::SetTickSource([] { return now += 1000; });
  return true;
}

// Walks C:\data for every file with the watch window shown and its timer running.
void WalkWatched(frmWalkWatch& watch, std::vector<Text>& files) {
  watch.Show();
  watch.clTick.SetEnabled(true);
  Text folder = u"C:\\data";
  FindFiles(folder, u"*", files, false);
  watch.Unload();
  win::SetTickSource(nullptr);
}

TEST_F(FinderTree, WindowsTimersRunWhileTheWalkGoesOn) {
  for (const char* name : {"a/1", "a/2", "b/3", "b/4", "c/5", "c/6"}) File(name);
  ASSERT_TRUE(StartToolkit());
  std::vector<Text> files;
  frmWalkWatch watch(files);
  WalkWatched(watch, files);
  ASSERT_EQ(files.size(), 6u);
  std::size_t during = 0;
  for (std::size_t n : watch.seen) during += (n > 0 && n < files.size()) ? 1 : 0;
  EXPECT_GE(during, 4u) << "the timer fired between the files of the walk";
}

// Files and folders another program deletes while the walk is under way: the walk
// ends, lists nothing twice and nothing of a folder that was gone before its turn.
TEST_F(FinderTree, FilesThatVanishDuringTheWalkEndItCleanly) {
  for (const char* name : {"a/1", "a/2", "a/3", "b/4", "b/c/5", "d/6"}) File(name);
  ASSERT_TRUE(StartToolkit());
  std::vector<Text> files;
  frmWalkWatch watch(files);
  bool deleted = false;
  watch.clTick.OnTimer = [&] {
    if (deleted || files.empty()) return;
    deleted = true;  // the walk is inside a\ now
    fs::remove(data_ / "a" / "3");
    fs::remove_all(data_ / "b");
  };
  WalkWatched(watch, files);
  ASSERT_TRUE(deleted);
  EXPECT_EQ(files.front(), At(u"a\\1"));
  EXPECT_EQ(files.back(), At(u"d\\6"));
  for (const Text& path : files) {
    EXPECT_EQ(std::count(files.begin(), files.end(), path), 1) << cp::ToUtf8(path);
    EXPECT_EQ(path.find(u"C:\\data\\b\\"), Text::npos) << "b was gone before its turn";
  }
}

TEST(UpperBounds, AreTheHighestIndexAndMinusOneWhenEmpty) {
  EXPECT_EQ(ArrayUpperBound({}), -1);
  EXPECT_EQ(ArrayUpperBound({u"a"}), 0);
  EXPECT_EQ(ArrayUpperBound({u"a", u"b", u"c"}), 2);
  EXPECT_EQ(EntryArrayUpperBound({}), -1);
  EXPECT_EQ(EntryArrayUpperBound(std::vector<win::WIN32_FIND_DATA>(2)), 1);
}

TEST(DirectoryEntries, AreTheOnesWithTheDirectoryBit) {
  win::WIN32_FIND_DATA entry;
  entry.dwFileAttributes = win::FILE_ATTRIBUTE_DIRECTORY | win::FILE_ATTRIBUTE_HIDDEN;
  EXPECT_EQ(IsDirectoryEntry(entry), 1);
  entry.dwFileAttributes = win::FILE_ATTRIBUTE_ARCHIVE | win::FILE_ATTRIBUTE_REPARSE_POINT;
  EXPECT_EQ(IsDirectoryEntry(entry), 0);
}

std::vector<Text> Paths(const Collection& found) { return found.Items(); }

TEST_F(FinderTree, TextSearchSkipsFilesOfOneMebibyteAndMore) {
  SizedFile("limit.txt", 1048576, "needle");
  SizedFile("below.txt", 1048575, "needle");
  File("small.txt", "a needle here");
  EXPECT_EQ(Paths(FindFilesContainingText(u"needle", At(), u"*")),
            (std::vector<Text>{At(u"below.txt"), At(u"small.txt")}));
}

TEST_F(FinderTree, TextSearchFindsCyrillicTypedInCapitals) {
  // "привет, мир" and "пока" in Windows-1251.
  File("hello.txt", "\xEF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0");
  File("bye.txt", "\xEF\xEE\xEA\xE0");
  Collection found = FindFilesContainingText(u"ПРИВЕТ, МИР", At(), u"*.txt");
  EXPECT_EQ(Paths(found), (std::vector<Text>{At(u"hello.txt")}));
  ASSERT_EQ(found.Count(), 1);
  EXPECT_EQ(found.EntryAt(1).key, u"k" + At(u"hello.txt"));
}

TEST_F(FinderTree, TextSearchIgnoresCaseOfEveryCyrillicLetter) {
  // The whole Windows-1251 alphabet with Ё, the Ukrainian and Belarusian letters.
  std::string small, capital;
  for (int c = 0xE0; c <= 0xFF; ++c) small += static_cast<char>(c);
  for (int c = 0xC0; c <= 0xDF; ++c) capital += static_cast<char>(c);
  small += "\xB8\xB3\xBF\xBA\xA2\xB4";    // ё і ї є ў ґ
  capital += "\xA8\xB2\xAF\xAA\xA1\xA5";  // Ё І Ї Є Ў Ґ
  File("small.txt", "<" + small + ">");
  File("capital.txt", "<" + capital + ">");
  File("other.txt", small.substr(0, 10));
  struct Case {
    Text text;
    std::vector<Text> found;
  };
  const std::vector<Text> both{At(u"capital.txt"), At(u"small.txt")};
  for (const Case& c : std::vector<Case>{
           {u"<АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯЁІЇЄЎҐ>", both},
           {u"<абвгдежзийклмнопрстуфхцчшщъыьэюяёіїєўґ>", both},
           {u"ёіїєўґ>", both},
           {u"ЯЁ", both},
           {u"ЕЁ", {}},
       })
    EXPECT_EQ(Paths(FindFilesContainingText(c.text, At(), u"*")), c.found) << cp::ToUtf8(c.text);
}

TEST_F(FinderTree, TextSearchListsAFileOfTwoMasksOnceAndLeavesTheFolderAlone) {
  File("a.txt", "Word");
  File("s/b.txt", "no");
  File("s/c.log", "word");
  Text folder = At();
  EXPECT_EQ(Paths(FindFilesContainingText(u"WORD", folder, u"*.txt;a*;*.log")),
            (std::vector<Text>{At(u"a.txt"), At(u"s\\c.log")}));
  EXPECT_EQ(folder, At());
}

TEST_F(FinderTree, TextSearchForACharacterOutsideThePageFindsNothing) {
  File("micro.txt", "5 \xB5m");  // the micro sign
  File("latin.txt", "5 um");
  struct Case {
    Text text;
    std::vector<Text> found;
  };
  for (const Case& c : std::vector<Case>{
           {u"\u00B5M", {At(u"micro.txt")}},
           {u"\u65E5", {}},                   // a character no byte of the page stands for
           {u"5 \u65E5", {}},
       })
    EXPECT_EQ(Paths(FindFilesContainingText(c.text, At(), u"*")), c.found) << cp::ToUtf8(c.text);
}

TEST_F(FinderTree, TextSearchFindsTheTextWhereverItStandsInTheFile) {
  struct Case {
    const char* name;
    Text text;
    std::string bytes;
    bool found;
  };
  const std::string nul(1, '\0');
  // Filler of every length around the sixteen places tested at once.
  auto pad = [](std::size_t n) { return std::string(n, '.'); };
  const std::vector<Case> cases = {
      {"far in, across a block's edge", u"needle", pad(29) + "nEEdle" + pad(40), true},
      {"at the last place of a long file", u"needle", pad(47) + "needlE", true},
      {"one place past the end of a long file", u"needle", pad(47) + "needl", false},
      {"its rare letters without the rest", u"needle", pad(20) + "xxxdlx" + pad(20) + "nedle", false},
      {"in the tail after whole blocks", u"needle", pad(33) + "NEEDLE" + pad(3), true},
      {"long Cyrillic in a long file", u"ёлка", pad(64) + "\xB8\xEB\xEA\xE0" + pad(1), true},
      {"at the start", u"needle", "NEEDLE and more", true},
      {"at the very end", u"needle", "more and NeEdLe", true},
      {"the whole file", u"needle", "needle", true},
      {"one byte short", u"needle", "needl", false},
      {"cut off at the end", u"needle", "a needl", false},
      {"after a partial match", u"aab", "aaab", true},
      {"rare letter only before the rest", u"xq", "q then x", false},
      {"rare letter repeated", u"qqz", "qqqqqz", true},
      {"after zeros of a binary file", u"needle", nul + nul + "ne" + nul + "needle" + nul, true},
      {"letters split by a zero", u"needle", "nee" + nul + "dle", false},
      {"Cyrillic Yo in the other case", u"ёлка", "\xA8\xCB\xCA\xC0!", true},
      {"Cyrillic near miss", u"ёлка", "\xC5\xCB\xCA\xC0", false},
      {"one character", u"Q", "abcq", true},
      {"one character missing", u"Q", "abcd", false},
  };
  for (const Case& c : cases) {
    fs::remove_all(data_);
    File("f.txt", c.bytes);
    EXPECT_EQ(FindFilesContainingText(c.text, At(), u"*").Count(), c.found ? 1 : 0) << c.name;
  }
}

TEST_F(FinderTree, EmptySearchTextListsEveryNonEmptyFile) {
  File("empty.txt", "");
  File("one.txt", "1");
  EXPECT_EQ(Paths(FindFilesContainingText(u"", At(), u"")), (std::vector<Text>{At(u"one.txt")}));
}

}  // namespace

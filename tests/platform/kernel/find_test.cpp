// The find calls: NTFS order, "." and "..", Windows' wildcards, 8.3 names, and
// walks that end on link loops.
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include <unistd.h>

#include "tests/testing/TempPrefix.h"

using testing_support::TempPrefixTest;
using namespace win;

namespace {

class FindTest : public TempPrefixTest {
 protected:
  std::vector<std::string> Found(const Text& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATA d;
    HANDLE h = FindFirstFileA(pattern, d);
    if (h == INVALID_HANDLE_VALUE) return names;
    do names.push_back(cp::ToUtf8(d.cFileName));
    while (FindNextFileA(h, d));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    return names;
  }
};

using Names = std::vector<std::string>;

TEST_F(FindTest, NtfsOrderWithDotEntriesFirst) {
  for (const char* n : {"b.txt", "A.txt", "_x", "a_b", "Z", "~t", "ab"}) machine.MakeFile(n);
  machine.MakeFolder("c");
  EXPECT_EQ(Found(machine.Path() + u"\\*"), (Names{".", "..", "A.txt", "ab", "a_b", "b.txt", "c", "Z", "_x", "~t"}));
  EXPECT_EQ(Found(machine.Path() + u"\\*.*"), Found(machine.Path() + u"\\*"));
}

TEST_F(FindTest, RootsHaveNoDotEntries) {
  Names root = Found(u"C:\\*");
  ASSERT_FALSE(root.empty());
  EXPECT_EQ(root.front(), "Program Files");
  EXPECT_EQ(std::count(root.begin(), root.end(), "."), 0);
}

TEST_F(FindTest, EntryRecordsCarryAttributesSizesAndTimes) {
  machine.MakeSparseFile("big.bin", (std::int64_t{1} << 32) + 5);
  machine.MakeFolder("sub");
  WIN32_FIND_DATA d;
  HANDLE h = FindFirstFileA(machine.Path("BIG.BIN"), d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(d.cFileName, u"big.bin");
  EXPECT_EQ(d.nFileSizeHigh, 1u);
  EXPECT_EQ(d.nFileSizeLow, 5u);
  EXPECT_EQ(d.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_GT(d.ftLastWriteTime.dwHighDateTime, 0x01D00000u);  // after 2015
  EXPECT_EQ(d.cAlternateFileName, u"");                       // already 8.3
  EXPECT_FALSE(FindNextFileA(h, d));
  FindClose(h);
  h = FindFirstFileA(machine.Path("sub"), d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(d.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  FindClose(h);
}

struct WildCase {
  const char16_t* pattern;
  Names expected;
};

TEST_F(FindTest, WildcardsMatchAsWindowsDoes) {
  for (const char* n : {"a.txt", "A.TXT2", "ab.txt", "abc", "abc.d.txt", "readme", "x.tx", "b.TxT"})
    machine.MakeFile(std::string("w/") + n);
  const WildCase cases[] = {
      // A.TXT2 matches through its 8.3 name A~1.TXT, as on Windows.
      {u"*.txt", {"a.txt", "A.TXT2", "ab.txt", "abc.d.txt", "b.TxT"}},
      {u"*.TXT", {"a.txt", "A.TXT2", "ab.txt", "abc.d.txt", "b.TxT"}},
      {u"?.txt", {"a.txt", "b.TxT"}},
      {u"a?.txt", {"a.txt", "ab.txt"}},          // "?" before a dot may match nothing
      {u"*.tx?", {"a.txt", "A.TXT2", "ab.txt", "abc.d.txt", "b.TxT", "x.tx"}},
      {u"*.", {".", "..", "abc", "readme"}},     // names without an extension
      {u"abc.*", {"abc", "abc.d.txt"}},          // ".*" also matches no extension
      {u"a*", {"a.txt", "A.TXT2", "ab.txt", "abc", "abc.d.txt"}},
      {u"*c*", {"abc", "abc.d.txt"}},
      {u"readme", {"readme"}},
      {u"READ*E", {"readme"}},
      {u"*.d.*", {"abc.d.txt"}},
      {u"nothing*", {}},
      {u"???", {"abc"}},
  };
  for (const WildCase& c : cases)
    EXPECT_EQ(Found(machine.Path("w") + u"\\" + c.pattern), c.expected) << cp::ToUtf8(c.pattern);
}

TEST_F(FindTest, LongMasksEndAndMatchAsTheirShortForms) {
  for (const char* n : {"a.txt", "A.TXT2", "ab.txt", "abc", "abc.d.txt", "readme", "x.tx", "b.TxT"})
    machine.MakeFile(std::string("w/") + n);
  struct Case {
    const char16_t* piece;
    std::size_t times;       // a mask of the piece this many times over
    std::size_t shortTimes;  // finds what this shorter one finds
  };
  // No name here has more than 12 characters, so twelve "?" stand for any number.
  const Case cases[] = {
      {u"*", 200000, 1},   {u"*.", 100000, 1}, {u"*?", 100000, 2},    {u"?", 200000, 12},
      {u"*a", 100000, 12}, {u"*.*", 60000, 1}, {u"**.txt", 30000, 2},
  };
  auto repeated = [](const char16_t* piece, std::size_t times) {
    Text mask;
    for (std::size_t i = 0; i < times; ++i) mask += piece;
    return mask;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(cp::ToUtf8(c.piece) + " x " + std::to_string(c.times));
    Names expected = Found(machine.Path("w") + u"\\" + repeated(c.piece, c.shortTimes));
    EXPECT_EQ(Found(machine.Path("w") + u"\\" + repeated(c.piece, c.times)), expected);
  }
  EXPECT_EQ(Found(machine.Path("w") + u"\\" + repeated(u"*", 200000)), Found(machine.Path("w") + u"\\*"));
}

TEST_F(FindTest, ShortNamesAreGeneratedAndMatched) {
  for (const char* n : {"Program Files", "Programs Old", "long name.html", "ok.txt", "My Document.text",
                        ".hidden config", "a+b;c.txt"})
    machine.MakeFolder(std::string("s/") + n);
  std::map<std::string, std::string> shortOf;
  WIN32_FIND_DATA d;
  HANDLE h = FindFirstFileA(machine.Path("s") + u"\\*", d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  do shortOf[cp::ToUtf8(d.cFileName)] = cp::ToUtf8(d.cAlternateFileName);
  while (FindNextFileA(h, d));
  FindClose(h);
  EXPECT_EQ(shortOf["Program Files"], "PROGRA~1");
  EXPECT_EQ(shortOf["Programs Old"], "PROGRA~2");
  EXPECT_EQ(shortOf["long name.html"], "LONGNA~1.HTM");
  EXPECT_EQ(shortOf["ok.txt"], "");
  EXPECT_EQ(shortOf["My Document.text"], "MYDOCU~1.TEX");
  EXPECT_EQ(shortOf[".hidden config"], "HIDDEN~1");
  EXPECT_EQ(shortOf["a+b;c.txt"], "A_B_C~1.TXT");
  // A mask also matches the 8.3 name: "*.htm" finds the .html folder.
  EXPECT_EQ(Found(machine.Path("s") + u"\\*.htm"), Names{"long name.html"});
  EXPECT_EQ(Found(machine.Path("s") + u"\\progra~2"), Names{"Programs Old"});
}

TEST_F(FindTest, ManyLongNamesWithOneStemStayUniqueWithinEightCharacters) {
  for (int i = 0; i < 12; ++i) machine.MakeFile("m/Report number " + std::to_string(i) + ".document");
  machine.MakeFile("m/REPORT~3.DOC");  // an 8.3 name already taken
  std::set<std::string> shorts;
  WIN32_FIND_DATA d;
  HANDLE h = FindFirstFileA(machine.Path("m") + u"\\*.document", d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  do {
    std::string s = cp::ToUtf8(d.cAlternateFileName);
    EXPECT_LE(s.size(), 12u) << s;
    EXPECT_NE(s, "REPORT~3.DOC");
    EXPECT_TRUE(shorts.insert(s).second) << s;
  } while (FindNextFileA(h, d));
  FindClose(h);
  EXPECT_EQ(shorts.size(), 12u);
  EXPECT_TRUE(shorts.count("REPORT~1.DOC"));
  EXPECT_TRUE(shorts.count("REPOR~10.DOC"));
}

TEST_F(FindTest, FailuresTellWhatIsMissing) {
  machine.MakeFile("d/f.txt");
  WIN32_FIND_DATA d;
  EXPECT_EQ(FindFirstFileA(machine.Path("d") + u"\\*.doc", d), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(FindFirstFileA(machine.Path("missing") + u"\\*", d), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(FindFirstFileA(machine.Path("d") + u"\\", d), INVALID_HANDLE_VALUE);  // the folder alone
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(FindFirstFileA(u"Q:\\*", d), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(FindFirstFileA(machine.Path("d") + u"\\a|b*", d), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
  EXPECT_FALSE(FindNextFileA(12345, d));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(FindClose(12345));
}

TEST_F(FindTest, UnreadableFolderGivesAccessDenied) {
  machine.MakeFile("closed/f.txt");
  std::filesystem::permissions(machine.Host("closed"), std::filesystem::perms::none);
  // Root reads every folder: the look is taken by a child without privileges.
  auto report = machine.RunUnprivileged([&] {
    std::string wrong;
    for (const char16_t* mask : {u"\\*", u"\\*.*", u"\\f.txt"}) {
      WIN32_FIND_DATA d;
      HANDLE h = FindFirstFileA(machine.Path("closed") + mask, d);
      if (h != INVALID_HANDLE_VALUE) wrong += "listed; ";
      else if (GetLastError() != ERROR_ACCESS_DENIED) wrong += "error " + std::to_string(GetLastError()) + "; ";
    }
    return wrong;
  });
  if (!report) GTEST_SKIP() << "no unprivileged child can be made here";
  EXPECT_EQ(*report, "");
}

TEST_F(FindTest, HostNamesOutsideTheAnsiPageComeWithSubstitutes) {
  machine.MakeFile("u/\xe6\x97\xa5.txt");            // 日.txt
  machine.MakeFile("u/\xd0\xaf\xd0\xbd\xd0\xb2.txt");  // Янв.txt
  Names got = Found(machine.Path("u") + u"\\*.txt");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(std::count(got.begin(), got.end(), "?.txt") == 1);
  EXPECT_TRUE(std::count(got.begin(), got.end(), "Янв.txt") == 1);
}

TEST_F(FindTest, PseudoFileSystemsAreLeftOutOfTheHostRoot) {
  Names root = Found(u"Z:\\*");
  ASSERT_FALSE(root.empty());
  EXPECT_EQ(std::count(root.begin(), root.end(), "proc"), 0);
  EXPECT_EQ(std::count(root.begin(), root.end(), "sys"), 0);
  EXPECT_EQ(std::count(root.begin(), root.end(), "."), 0);
  EXPECT_GE(std::count(root.begin(), root.end(), "usr"), 1);
}

// A walker as the support code writes it: never into reparse points.
void Walk(const Text& folder, std::vector<Text>& files, int depth) {
  ASSERT_LT(depth, 50);
  WIN32_FIND_DATA d;
  HANDLE h = FindFirstFileA(folder + u"\\*.*", d);
  if (h == INVALID_HANDLE_VALUE) return;
  std::vector<Text> subs;
  do {
    if (d.cFileName == u"." || d.cFileName == u"..") continue;
    if (d.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
    if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) subs.push_back(folder + u"\\" + d.cFileName);
    else files.push_back(folder + u"\\" + d.cFileName);
  } while (FindNextFileA(h, d));
  FindClose(h);
  for (const Text& s : subs) Walk(s, files, depth + 1);
}

TEST_F(FindTest, AWalkOverALinkLoopEnds) {
  machine.MakeFile("tree/a/f.txt");
  machine.MakeLink("tree/a/loop", machine.Host("tree"));
  machine.MakeLink("tree/self", ".");
  std::vector<Text> files;
  Walk(machine.Path("tree"), files, 0);
  EXPECT_EQ(files, std::vector<Text>{machine.Path("tree") + u"\\a\\f.txt"});
  // The link itself is listed, as a reparse point to a folder.
  WIN32_FIND_DATA d;
  HANDLE h = FindFirstFileA(machine.Path("tree/a/loop"), d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(d.dwFileAttributes, FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY);
  FindClose(h);
}

}  // namespace

namespace {

// The walks' listing: files by name alone (or with their lengths), folders and links
// with their full records; the basic level leaves the 8.3 names out. The same names in the same order as the
// standard listing, whatever the level.
TEST_F(FindTest, ExtendedLevelsKeepNamesOrderAndKinds) {
  machine.MakeFile("A Long File Name.txt", "12345");
  machine.MakeFile("short.txt", "1");
  machine.MakeFolder("A Long Folder Name");
  machine.MakeLink("link", machine.Host("A Long Folder Name"));
  ASSERT_TRUE(SetFileAttributesA(machine.Path("short.txt"), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(SetFileAttributesA(machine.Path("A Long Folder Name"), FILE_ATTRIBUTE_HIDDEN));
  struct Case {
    FINDEX_INFO_LEVELS level;
    DWORD flags;
    bool fileRecords;  // files keep attributes, times and lengths
    bool shortNames;
    bool lengths = fileRecords;  // files keep their lengths
  };
  for (const Case& c :
       {Case{FindExInfoStandard, 0, true, true}, Case{FindExInfoBasic, 0, true, false},
        Case{FindExInfoBasic, FIND_FIRST_EX_KINDS_ONLY, false, false},
        Case{FindExInfoBasic, FIND_FIRST_EX_KINDS_ONLY | FIND_FIRST_EX_FILE_LENGTHS, false, false, true}}) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << " flags " << c.flags);
    std::map<std::string, WIN32_FIND_DATA> records;
    std::vector<std::string> order;
    WIN32_FIND_DATA d;
    HANDLE h = FindFirstFileExA(machine.Path() + u"\\*", c.level, d, c.flags);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    do {
      order.push_back(cp::ToUtf8(d.cFileName));
      records[order.back()] = d;
    } while (FindNextFileA(h, d));
    FindClose(h);
    EXPECT_EQ(order, Found(machine.Path() + u"\\*"));
    const WIN32_FIND_DATA& folder = records["A Long Folder Name"];
    EXPECT_EQ(folder.dwFileAttributes,
              c.fileRecords ? DWORD(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN) : FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_NE(folder.ftLastWriteTime.dwLowDateTime | folder.ftLastWriteTime.dwHighDateTime, 0u);
    EXPECT_EQ(folder.cAlternateFileName, c.shortNames ? Text(u"ALONGF~1") : Text());
    EXPECT_EQ(records["link"].dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT, FILE_ATTRIBUTE_REPARSE_POINT);
    const WIN32_FIND_DATA& longFile = records["A Long File Name.txt"];
    EXPECT_EQ(longFile.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(longFile.cAlternateFileName, c.shortNames ? Text(u"ALONGF~1.TXT") : Text());
    EXPECT_EQ(longFile.nFileSizeLow, c.lengths ? 5u : 0u);
    EXPECT_EQ(records["short.txt"].dwFileAttributes,
              c.fileRecords ? DWORD(FILE_ATTRIBUTE_HIDDEN) : DWORD(FILE_ATTRIBUTE_NORMAL));
  }
  // A mask that is not "*" still matches 8.3 names when they are not returned.
  WIN32_FIND_DATA d;
  HANDLE h = FindFirstFileExA(machine.Path() + u"\\ALONGF~1.T*", FindExInfoBasic, d, FIND_FIRST_EX_KINDS_ONLY);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(d.cFileName, u"A Long File Name.txt");
  FindClose(h);
}

}  // namespace

// The breadth-first folder scan, its program-wide lists and the empty-folder search.
#include <gtest/gtest.h>

#include <set>

#include "platform/machine.h"
#include "platform/kernel.h"
#include "support/DiskSpace.h"
#include "support/FolderScan.h"
#include "tests/testing/DrivesPrefix.h"

namespace {

using Texts = std::vector<Text>;

class FolderScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(machine.Started());
    ClearScanResults();
  }
  void TearDown() override { ClearScanResults(); }
  // The scratch folder in the program's form, and paths below it.
  Text Z(const std::string& relative = std::string()) const {
    return host::FromHostPath(relative.empty() ? machine.Root() : machine.Host(relative));
  }
  Text Below(const Text& folder, const Text& rest) const { return folder + u"\\" + rest; }

  DrivesPrefix machine;
};

TEST_F(FolderScanTest, ListsAreAbsentUntilTheFirstScanAndAfterClearing) {
  EXPECT_FALSE(ScanFolders.has_value());
  EXPECT_FALSE(ScanFiles.has_value());
  machine.MakeFile("t/f");
  ScanFolderTree(Z("t"), Text(), false);
  ASSERT_TRUE(ScanFolders.has_value());
  ClearScanResults();
  for (const ScanList* list : {&ScanFolders, &ScanFiles, &ScanNames, &AllDriveFolders, &AllDriveFiles, &AllDriveNames})
    EXPECT_FALSE(list->has_value());
}

TEST_F(FolderScanTest, ChainWithOneFileAndTheStartFoldersOwnSpelling) {
  machine.MakeFile("t/a/b/file.txt");
  const Text root = Z("t");
  for (const Text& start : {root, root + u"\\"}) {
    EXPECT_TRUE(ScanFolderTree(start, Text(), false));
    ASSERT_TRUE(ScanFolders && ScanFiles && ScanNames);
    EXPECT_EQ(*ScanFolders, (Texts{start, Below(root, u"a"), Below(root, u"a\\b")}));
    EXPECT_EQ(*ScanFiles, (Texts{Below(root, u"a\\b\\file.txt")}));
    EXPECT_EQ(*ScanNames, (Texts{u"file.txt"}));
  }
}

TEST_F(FolderScanTest, FoldersComeBreadthFirstAndFilesInFolderOrder) {
  machine.MakeFile("t/b/deep/y2");
  machine.MakeFile("t/a/deep/x1");
  machine.MakeFile("t/a/x0");
  machine.MakeFile("t/b/y0");
  machine.MakeFile("t/top");
  const Text root = Z("t");
  ScanFolderTree(root, Text(), false);
  ASSERT_TRUE(ScanFolders && ScanFiles);
  EXPECT_EQ(*ScanFolders, (Texts{root, Below(root, u"a"), Below(root, u"b"), Below(root, u"a\\deep"),
                                 Below(root, u"b\\deep")}));
  EXPECT_EQ(*ScanFiles, (Texts{Below(root, u"top"), Below(root, u"a\\x0"), Below(root, u"b\\y0"),
                               Below(root, u"a\\deep\\x1"), Below(root, u"b\\deep\\y2")}));
  EXPECT_EQ(*ScanNames, (Texts{u"top", u"x0", u"y0", u"x1", u"y2"}));
}

TEST_F(FolderScanTest, PagefileIsLeftOutInAnyCaseAtAnyLevel) {
  machine.MakeFile("t/pagefile.sys", 5);
  machine.MakeFile("t/sub/PageFile.Sys");
  machine.MakeFile("t/sub/deeper/PAGEFILE.SYS");
  machine.MakeFile("t/PAGEFILE.SYS.bak");
  machine.MakeFile("t/folder/pagefile.SYS/inside");  // a folder of that name is left out too
  const Text root = Z("t");
  ScanFolderTree(root, Text(), false);
  ASSERT_TRUE(ScanNames && ScanFolders);
  EXPECT_EQ(*ScanNames, (Texts{u"PAGEFILE.SYS.bak"}));
  EXPECT_EQ(*ScanFolders, (Texts{root, Below(root, u"folder"), Below(root, u"sub"), Below(root, u"sub\\deeper")}));
}

TEST_F(FolderScanTest, MasksFollowTheWildcardRule) {
  machine.MakeFile("t/a.txt");
  machine.MakeFile("t/B.TXT");
  machine.MakeFile("t/c.doc");
  machine.MakeFile("t/d1.txt");
  const struct {
    const char16_t* mask;
    bool caseSensitive;
    Texts names;
  } cases[] = {
      {u"", false, {u"a.txt", u"B.TXT", u"c.doc", u"d1.txt"}},
      {u"*.TXT", false, {u"a.txt", u"B.TXT", u"d1.txt"}},
      {u"*.TXT", true, {u"B.TXT"}},
      {u"?#.txt", false, {u"d1.txt"}},
      {u"[ab]*", false, {u"a.txt", u"B.TXT"}},
      {u"[ab]*", true, {u"a.txt"}},
      {u"*.txt", false, {u"a.txt", u"B.TXT", u"d1.txt"}},
  };
  for (const auto& c : cases) {
    ScanFolderTree(Z("t"), c.mask, c.caseSensitive);
    ASSERT_TRUE(ScanNames);
    EXPECT_EQ(*ScanNames, c.names) << cp::ToUtf8(c.mask) << (c.caseSensitive ? " case-sensitive" : "");
  }
}

TEST_F(FolderScanTest, StartFolderThatCannotBeListed) {
  for (const Text& start : {Text(u"Q:"), Text(u"Q:\\"), Z("missing")}) {
    EXPECT_FALSE(ScanFolderTree(start, Text(), false));
    ASSERT_TRUE(ScanFolders && ScanFiles && ScanNames);
    EXPECT_EQ(*ScanFolders, (Texts{start}));
    EXPECT_TRUE(ScanFiles->empty());
    EXPECT_TRUE(ScanNames->empty());
  }
}

// A name the ANSI page cannot hold comes back with substitutes and cannot be
// found again; the find record still tells a file from a folder, so such a file
// is listed as a file (not queued as a folder that would then count as empty).
TEST_F(FolderScanTest, NamesOutsideTheAnsiPageKeepTheirKind) {
  machine.MakeFile("t/\xE6\x97\xA5\xE6\x9C\xAC.txt", 7);  // two CJK letters
  machine.MakeFile("t/\xE4\xB8\xAD\xE6\x96\x87/a", 2);
  const Text root = Z("t");
  const Text file = cp::ThroughAnsi(u"\u65E5\u672C.txt");
  const Text folder = cp::ThroughAnsi(u"\u4E2D\u6587");
  ASSERT_NE(file, u"\u65E5\u672C.txt");
  ScanFolderTree(root, Text(), false);
  ASSERT_TRUE(ScanFolders && ScanFiles && ScanNames);
  EXPECT_EQ(*ScanFolders, (Texts{root, Below(root, folder)}));
  EXPECT_EQ(*ScanFiles, (Texts{Below(root, file)}));
  EXPECT_EQ(*ScanNames, (Texts{file}));
  // The folder that cannot be opened again measures 0; the file counts in its parent.
  EXPECT_EQ(FindEmptyFolders(root, 6), (Texts{Below(root, folder)}));
  EXPECT_EQ(FindEmptyFolders(root, 7), (Texts{root, Below(root, folder)}));
}

TEST_F(FolderScanTest, LinkLoopsEndAndLinkedFoldersAreNotEntered) {
  machine.MakeFile("t/a/f", 1);
  machine.MakeLink("t/a/loop", machine.Host("t"));
  const Text root = Z("t");
  ScanFolderTree(root, Text(), false);
  ASSERT_TRUE(ScanFolders && ScanFiles);
  EXPECT_EQ(*ScanFolders, (Texts{root, Below(root, u"a"), Below(root, u"a\\loop")}));
  EXPECT_EQ(*ScanFiles, (Texts{Below(root, u"a\\f")}));

  auto empty = FindEmptyFolders(root, 0);  // ends as well
  EXPECT_TRUE(std::find(empty.begin(), empty.end(), root) == empty.end());
}

TEST_F(FolderScanTest, ALargeTreeIsScannedCompletelyEachFolderOnce) {
  std::size_t made = 0;
  for (int a = 0; a < 40; ++a)
    for (int b = 0; b < 30; ++b)
      for (int c = 0; c < 10; ++c, ++made)
        machine.MakeDirs("t/" + std::to_string(a) + "/" + std::to_string(b) + "/" + std::to_string(c));
  machine.MakeFile("t/39/29/9/last");
  ScanFolderTree(Z("t"), Text(), false);
  ASSERT_TRUE(ScanFolders && ScanFiles);
  const std::size_t expected = 1 + 40 + 40 * 30 + made;
  EXPECT_EQ(ScanFolders->size(), expected);
  EXPECT_EQ(std::set<Text>(ScanFolders->begin(), ScanFolders->end()).size(), expected);
  EXPECT_EQ(ScanFiles->size(), 1u);
}

TEST_F(FolderScanTest, EmptyFoldersWithLimitZeroAndAZeroLengthFile) {
  machine.MakeFile("t/a/b/empty");
  machine.MakeDirs("t/c");
  const Text root = Z("t");
  EXPECT_EQ(FindEmptyFolders(root, 0), (Texts{root, Below(root, u"a"), Below(root, u"c"), Below(root, u"a\\b")}));
}

TEST_F(FolderScanTest, OneByteKeepsTheFolderAndItsAncestorsOut) {
  machine.MakeFile("t/a/b/one", 1);
  machine.MakeFile("t/a/side/zero");
  machine.MakeDirs("t/c/d");
  const Text root = Z("t");
  EXPECT_EQ(FindEmptyFolders(root, 0), (Texts{Below(root, u"c"), Below(root, u"a\\side"), Below(root, u"c\\d")}));
  // The limit is inclusive, and every folder is measured on its own.
  EXPECT_EQ(FindEmptyFolders(root, 1), (Texts{root, Below(root, u"a"), Below(root, u"c"), Below(root, u"a\\b"),
                                              Below(root, u"a\\side"), Below(root, u"c\\d")}));
  EXPECT_TRUE(FindEmptyFolders(root, -1).empty());
}

TEST_F(FolderScanTest, EmptyFoldersCountWhatTheScanLeavesOut) {
  machine.MakeFile("t/a/pagefile.sys", 100);
  machine.MakeFile("t/b/PAGEFILE.SYS/big", 100);
  machine.MakeFile("t/c/.hidden", 100);
  const Text root = Z("t");
  EXPECT_TRUE(FindEmptyFolders(root, 99).empty());
  EXPECT_EQ(FindEmptyFolders(root, 100), (Texts{Below(root, u"a"), Below(root, u"b"), Below(root, u"c")}));
}

// The search measures in one pass; its answer must stay that of measuring every
// scanned folder with a walk of its own, also over links and left-out folders.
TEST_F(FolderScanTest, EmptyFoldersAgreeWithAWalkPerFolder) {
  machine.MakeFile("t/full/f", 5);
  machine.MakeFile("t/pagefile.sys/x", 4);
  machine.MakeDirs("t/e/e2");
  machine.MakeFile("outside/full/g", 3);
  machine.MakeDirs("outside/empty");
  machine.MakeLink("t/linkfull", machine.Host("outside/full"));
  machine.MakeLink("t/linkempty", machine.Host("outside/empty"));
  const Text root = Z("t");
  const Text start = root + u"\\";
  const struct {
    std::int32_t limit;
    Texts folders;
  } cases[] = {
      {0, {Below(root, u"e"), Below(root, u"linkempty"), Below(root, u"e\\e2")}},
      {3, {Below(root, u"e"), Below(root, u"linkempty"), Below(root, u"linkfull"), Below(root, u"e\\e2")}},
      {9, {start, Below(root, u"e"), Below(root, u"full"), Below(root, u"linkempty"), Below(root, u"linkfull"),
           Below(root, u"e\\e2")}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindEmptyFolders(start, c.limit), c.folders) << "limit " << c.limit;
    ASSERT_TRUE(ScanFolders);
    Texts walked;
    for (const Text& folder : *ScanFolders)
      if (GetFolderSize(folder) <= c.limit) walked.push_back(folder);
    EXPECT_EQ(walked, c.folders) << "limit " << c.limit;
  }
}

TEST_F(FolderScanTest, EmptyFoldersOfAStartFolderThatCannotBeListed) {
  EXPECT_EQ(FindEmptyFolders(u"Q:", 0), (Texts{u"Q:"}));
  machine.MakeFile("file", 10);
  EXPECT_TRUE(FindEmptyFolders(Z("file"), 9).empty());  // a file start measures its length
  EXPECT_EQ(FindEmptyFolders(Z("file"), 10), (Texts{Z("file")}));
}

TEST_F(FolderScanTest, ResetCollectionGivesAFreshEmptyList) {
  ScanList list = Texts{u"x"};
  ResetCollection(list);
  ASSERT_TRUE(list.has_value());
  EXPECT_TRUE(list->empty());
  Texts plain{u"y"};
  ResetCollection(plain);
  EXPECT_TRUE(plain.empty());
  Collection keyed;
  keyed.Add(u"z", u"kz");
  ResetCollection(keyed);
  EXPECT_EQ(keyed.Count(), 0);
  EXPECT_FALSE(keyed.Contains(u"kz"));
}

// Every drive of its own small machine: C: and Z: are scratch folders here.
class AllDrivesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(machine.Started());
    ClearScanResults();
  }
  void TearDown() override { ClearScanResults(); }
  DrivesPrefix machine{
      "[drives]\n"
      "C = @/c, fixed\n"
      "D = @/d, fixed\n"
      "E = @/e-missing, removable\n"
      "Z = @/z, fixed\n"};
};

TEST_F(AllDrivesTest, DrivesWithFilesAccumulateInLetterOrder) {
  machine.MakeFile("c/one/f1");
  machine.MakeDirs("d/only/folders");
  machine.MakeFile("z/z1");
  machine.MakeDirs("z/sub");
  ScanAllDrives(Text());
  ASSERT_TRUE(AllDriveFolders && AllDriveFiles && AllDriveNames);
  EXPECT_EQ(*AllDriveFolders, (Texts{u"C:", u"C:\\one", u"Z:", u"Z:\\sub"}));
  EXPECT_EQ(*AllDriveFiles, (Texts{u"C:\\one\\f1", u"Z:\\z1"}));
  EXPECT_EQ(*AllDriveNames, (Texts{u"f1", u"z1"}));
  // The scan lists keep the last drive's scan.
  ASSERT_TRUE(ScanFolders);
  EXPECT_EQ(*ScanFolders, (Texts{u"Z:", u"Z:\\sub"}));

  EXPECT_EQ(FindEmptyFolders(Text(), 0), (Texts{u"C:", u"C:\\one", u"Z:", u"Z:\\sub"}));
}

TEST_F(AllDrivesTest, WithoutADriveZTheScanListsHoldItsLetter) {
  DrivesPrefix small("[drives]\nZ = @/none-such, fixed\n");
  ASSERT_TRUE(small.Started());
  ScanAllDrives(Text());
  ASSERT_TRUE(ScanFolders);
  EXPECT_EQ(*ScanFolders, (Texts{u"Z:"}));
}

}  // namespace

// Grouping by length and checksum: first files, copies, and repeats of one file left
// out.
#include <gtest/gtest.h>

#include <map>

#include "duplicates/DuplicateGroups.h"

namespace {

// A file list and which file each of its paths reaches, as a test declares them.
struct Listing {
  std::vector<Text> files;
  std::map<Text, FileIdentity> disk;
  DuplicateGrouper Grouper() {
    return DuplicateGrouper(files, [this](std::size_t i) -> std::optional<FileIdentity> {
      auto it = disk.find(files.at(i));
      if (it == disk.end()) return std::nullopt;
      return it->second;
    });
  }
};

TEST(DuplicateGroups, KeysAreThePlainSignedChecksumAndThePosition) {
  EXPECT_EQ(GroupKey(0), u"k0");
  EXPECT_EQ(GroupKey(-57), u"k-57");
  EXPECT_EQ(GroupKey(2147483647), u"k2147483647");
  EXPECT_EQ(GroupKey(-2147483647 - 1), u"k-2147483648");
  EXPECT_EQ(CopyKey(u"k-57", 9), u"k-57 9");
  EXPECT_EQ(CopyKey(u"k0", 40000), u"k0 40000");
  EXPECT_EQ(LaterGroupKey(-57, 1000), u"k-57_1000");
}

TEST(DuplicateGroups, SecondFileMakesTheGroupAndLaterOnesJoinIt) {
  Listing l{{u"C:\\a", u"C:\\d", u"C:\\b", u"C:\\c"},
            {{u"C:\\a", {1, 10}}, {u"C:\\b", {1, 11}}, {u"C:\\c", {1, 12}}, {u"C:\\d", {1, 13}}}};
  DuplicateGrouper grouper = l.Grouper();
  EXPECT_EQ(grouper.Add(0, 100, 5).kind, GroupStep::First);
  EXPECT_EQ(grouper.Add(1, 100, 6).kind, GroupStep::First);
  GroupStep b = grouper.Add(2, 100, 5);
  EXPECT_EQ(b.kind, GroupStep::Copy);
  EXPECT_TRUE(b.newGroup);
  EXPECT_EQ(b.groupPosition, 0u);
  EXPECT_EQ(b.key, u"k5");
  GroupStep c = grouper.Add(3, 100, 5);
  EXPECT_EQ(c.kind, GroupStep::Copy);
  EXPECT_FALSE(c.newGroup);
  EXPECT_EQ(c.groupPosition, 0u);
  EXPECT_EQ(c.key, u"k5");
}

// A checksum two lengths share (a collision of the 32 bits) makes two groups, never
// one: each keeps to its own files, and the one shown second takes a key of its own.
TEST(DuplicateGroups, EqualChecksumsOfOtherLengthsAreNoCopies) {
  Listing l{{u"C:\\a", u"C:\\b", u"C:\\c", u"C:\\d", u"C:\\e"},
            {{u"C:\\a", {1, 10}}, {u"C:\\b", {1, 11}}, {u"C:\\c", {1, 12}}, {u"C:\\d", {1, 13}}, {u"C:\\e", {1, 14}}}};
  DuplicateGrouper grouper = l.Grouper();
  EXPECT_EQ(grouper.Add(0, 100, 5).kind, GroupStep::First);
  EXPECT_EQ(grouper.Add(1, 200, 5).kind, GroupStep::First);
  GroupStep longer = grouper.Add(2, 200, 5);
  EXPECT_EQ(longer.kind, GroupStep::Copy);
  EXPECT_EQ(longer.groupPosition, 1u);
  EXPECT_EQ(longer.key, u"k5");
  GroupStep shorter = grouper.Add(3, 100, 5);
  EXPECT_EQ(shorter.kind, GroupStep::Copy);
  EXPECT_TRUE(shorter.newGroup);
  EXPECT_EQ(shorter.groupPosition, 0u);
  EXPECT_EQ(shorter.key, u"k5_100");
  GroupStep again = grouper.Add(4, 200, 5);
  EXPECT_FALSE(again.newGroup);
  EXPECT_EQ(again.groupPosition, 1u);
  EXPECT_EQ(again.key, u"k5");
}

TEST(DuplicateGroups, OneFileReachedTwiceIsNoCopyOfItself) {
  struct Case {
    const char* what;
    Text first, again;
    std::optional<FileIdentity> firstId, againId;
  };
  const Case cases[] = {
      {"the same path", u"C:\\x\\a", u"C:\\x\\a", FileIdentity{1, 7}, FileIdentity{1, 7}},
      {"other letter case", u"C:\\x\\a", u"c:\\X\\A", FileIdentity{1, 7}, FileIdentity{1, 7}},
      {"a hard link or a link on the way", u"C:\\x\\a", u"C:\\y\\b", FileIdentity{1, 7}, FileIdentity{1, 7}},
      // Gone or not to be asked: the spelling still tells.
      {"no identity, other separator", u"C:\\x\\a", u"C:/x/A", std::nullopt, std::nullopt},
      {"one side without identity", u"C:\\x\\a", u"C:\\X\\a", FileIdentity{1, 7}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Listing l{{c.first, c.again, u"C:\\other", c.again, u"C:\\OTHER"}, {{u"C:\\other", FileIdentity{1, 8}}}};
    if (c.firstId) l.disk[c.first] = *c.firstId;
    if (c.againId) l.disk[c.again] = *c.againId;
    DuplicateGrouper grouper = l.Grouper();
    EXPECT_EQ(grouper.Add(0, 100, 3).kind, GroupStep::First);
    EXPECT_EQ(grouper.Add(1, 100, 3).kind, GroupStep::Repeat);
    // A real copy still makes the group, named by the first file; repeats stay out.
    GroupStep real = grouper.Add(2, 100, 3);
    EXPECT_EQ(real.kind, GroupStep::Copy);
    EXPECT_TRUE(real.newGroup);
    EXPECT_EQ(real.groupPosition, 0u);
    EXPECT_EQ(grouper.Add(3, 100, 3).kind, GroupStep::Repeat);
    EXPECT_EQ(grouper.Add(4, 100, 3).kind, GroupStep::Repeat);
  }
}

TEST(DuplicateGroups, EqualFilesOfOneIndexOnOtherVolumesAreCopies) {
  Listing l{{u"C:\\a", u"D:\\a"}, {{u"C:\\a", {1, 7}}, {u"D:\\a", {2, 7}}}};
  DuplicateGrouper grouper = l.Grouper();
  grouper.Add(0, 100, 0);
  EXPECT_EQ(grouper.Add(1, 100, 0).kind, GroupStep::Copy);
}

}  // namespace

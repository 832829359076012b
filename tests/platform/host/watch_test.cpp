// The folder watches: which changes of a watched folder come back as which events,
// with the names, and what cannot be watched.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/watch.h"
#include "tests/testing/TempPrefix.h"

namespace {

namespace fs = std::filesystem;

struct Seen {
  int watch;
  std::uint32_t what;
  std::string name;
  bool operator==(const Seen&) const = default;
};

std::vector<Seen> Events(int set) {
  std::vector<Seen> seen;
  host::ReadEvents(set, [&seen](const host::FolderEvent& e) {
    seen.push_back({e.watch, e.what, std::string(e.name)});
    return true;
  });
  return seen;
}

class FolderWatches : public ::testing::Test {
 protected:
  void SetUp() override {
    set_ = host::OpenWatchSet();
    ASSERT_GE(set_, 0);
    machine_.MakeFolder("w");
  }
  void TearDown() override { host::CloseWatchSet(set_); }
  std::string Host(const std::string& relative) const { return machine_.Host(relative); }

  testing_support::TempPrefix machine_;
  int set_ = -1;
};

TEST_F(FolderWatches, EveryChangeOfANameComesBackInOrder) {
  const std::string w = Host("w");
  machine_.MakeFile("w/before", "x");  // before the watch: not seen
  int watch = host::WatchFolder(set_, w);
  ASSERT_GE(watch, 0);
  EXPECT_EQ(host::WatchFolder(set_, w), watch);  // the same folder, the same watch
  EXPECT_TRUE(Events(set_).empty());

  machine_.MakeFile("w/made", "x");
  fs::rename(w + "/made", w + "/renamed");
  fs::rename(w + "/renamed", Host("away"));
  fs::rename(Host("away"), w + "/back");
  fs::remove(w + "/back");
  fs::create_directory(w + "/sub");
  machine_.MakeFile("w/sub/deeper", "x");  // inside a subfolder: not this folder's change
  const std::vector<Seen> expected = {
      {watch, host::kEntryMade, "made"},       {watch, host::kEntryMovedOut, "made"},
      {watch, host::kEntryMovedIn, "renamed"}, {watch, host::kEntryMovedOut, "renamed"},
      {watch, host::kEntryMovedIn, "back"},    {watch, host::kEntryRemoved, "back"},
      {watch, host::kEntryMade, "sub"},
  };
  EXPECT_EQ(Events(set_), expected);
  EXPECT_TRUE(Events(set_).empty());  // read once
}

TEST_F(FolderWatches, ARemovedFolderEndsItsWatch) {
  int watch = host::WatchFolder(set_, Host("w"));
  ASSERT_GE(watch, 0);
  fs::remove(Host("w"));
  std::vector<Seen> seen = Events(set_);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], (Seen{watch, host::kFolderRemoved, ""}));
  EXPECT_EQ(seen[1], (Seen{watch, host::kWatchEnded, ""}));
}

TEST_F(FolderWatches, UnwatchedFolderTellsNoMoreChanges) {
  int watch = host::WatchFolder(set_, Host("w"));
  ASSERT_GE(watch, 0);
  host::Unwatch(set_, watch);
  machine_.MakeFile("w/made", "x");
  EXPECT_EQ(Events(set_), (std::vector<Seen>{{watch, host::kWatchEnded, ""}}));
}

TEST_F(FolderWatches, StopsWhereTheReaderSaysSo) {
  int watch = host::WatchFolder(set_, Host("w"));
  ASSERT_GE(watch, 0);
  machine_.MakeFile("w/a", "x");
  machine_.MakeFile("w/b", "x");
  int calls = 0;
  host::ReadEvents(set_, [&calls](const host::FolderEvent&) { return ++calls < 1; });
  EXPECT_EQ(calls, 1);
}

TEST_F(FolderWatches, RefusesWhatIsNoFolderOfItsOwn) {
  machine_.MakeFile("file", "x");
  fs::create_directory_symlink(Host("w"), Host("link"));
  for (const char* name : {"file", "link", "missing"}) EXPECT_LT(host::WatchFolder(set_, Host(name)), 0) << name;
  EXPECT_LT(host::WatchFolder(-1, Host("w")), 0);
  host::ReadEvents(-1, [](const host::FolderEvent&) {
    ADD_FAILURE() << "no set, no events";
    return true;
  });
}

}  // namespace

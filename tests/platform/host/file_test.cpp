// The host's open files: how they open, that reads and writes move what they say,
// and that the locks of one open file description are seen from another.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/host/file.h"
#include "tests/testing/TempPrefix.h"

namespace {

TEST(HostFile, OpeningFollowsTheCreationAsked) {
  testing_support::TempPrefix machine;
  machine.MakeFile("there", "abc");
  struct Case {
    const char* name;
    host::Creation creation;
    int err;  // 0: opens
  };
  for (const Case& c : {Case{"there", host::Creation::Existing, 0}, Case{"there", host::Creation::New, EEXIST},
                        Case{"there", host::Creation::Either, 0}, Case{"gone", host::Creation::Existing, ENOENT},
                        Case{"new1", host::Creation::New, 0}, Case{"new2", host::Creation::Either, 0}}) {
    int err = 0;
    int fd = host::OpenFile(machine.Host(c.name), true, true, c.creation, err);
    EXPECT_EQ(fd >= 0, c.err == 0) << c.name;
    if (fd < 0) {
      EXPECT_EQ(err, c.err) << c.name;
    }
    host::CloseFile(fd);
  }
  EXPECT_EQ(machine.ReadFile("there"), "abc") << "opening never truncates";
  EXPECT_TRUE(machine.Exists("new1"));
  EXPECT_TRUE(machine.Exists("new2"));
}

TEST(HostFile, AFifoInAFilesPlaceDoesNotBlockTheOpen) {
  testing_support::TempPrefix machine;
  ASSERT_EQ(::mkfifo(machine.Host("fifo").c_str(), 0600), 0);
  int err = 0;
  int fd = host::OpenFile(machine.Host("fifo"), true, false, host::Creation::Existing, err);
  EXPECT_GE(fd, 0) << err;  // returns at once, with no writer there
  char byte;
  EXPECT_EQ(host::ReadSome(fd, &byte, 1, err), 0) << "no writer: the end, at once";
  host::CloseFile(fd);
  int look = host::OpenToLook(machine.Host("fifo"));
  EXPECT_GE(look, 0);
  host::CloseFile(look);
}

TEST(HostFile, ReadsWritesPositionsAndLength) {
  testing_support::TempPrefix machine;
  int err = 0;
  int fd = host::OpenFile(machine.Host("f"), true, true, host::Creation::New, err);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(host::WriteSome(fd, "hello world", 11, err), 11);
  EXPECT_EQ(host::WriteSomeAt(fd, 0, "J", 1, err), 1);
  std::int64_t at = -1;
  EXPECT_EQ(host::PositionOf(fd, at), 0);
  EXPECT_EQ(at, 11) << "a positioned write leaves the position";
  char buffer[16] = {};
  EXPECT_EQ(host::ReadSomeAt(fd, 6, buffer, sizeof buffer, err), 5);
  EXPECT_EQ(std::string(buffer, 5), "world");
  EXPECT_EQ(host::ReadSome(fd, buffer, sizeof buffer, err), 0) << "at the end";
  EXPECT_EQ(host::MoveTo(fd, 0), 0);
  EXPECT_EQ(host::ReadSome(fd, buffer, 5, err), 5);
  EXPECT_EQ(std::string(buffer, 5), "Jello");
  EXPECT_EQ(host::SetLength(fd, 4), 0);
  EXPECT_EQ(host::SyncData(fd), 0);
  host::OpenFileStatus status;
  ASSERT_EQ(host::StatusOfOpen(fd, status), 0);
  EXPECT_EQ(status.size, 4);
  EXPECT_FALSE(status.folder);
  EXPECT_EQ(status.links, 1u);
  host::CloseFile(fd);
  EXPECT_EQ(machine.ReadFile("f"), "Jell");

  int readOnly = host::OpenFile(machine.Host("f"), true, false, host::Creation::Existing, err);
  ASSERT_GE(readOnly, 0);
  EXPECT_EQ(host::WriteSome(readOnly, "x", 1, err), -1);
  EXPECT_EQ(err, EBADF);
  host::CloseFile(readOnly);
  ASSERT_EQ(::chmod(machine.Host("f").c_str(), 0444), 0);
  int query = host::OpenFile(machine.Host("f"), false, false, host::Creation::Existing, err);
  ASSERT_GE(query, 0);
  ASSERT_EQ(host::StatusOfOpen(query, status), 0);
  EXPECT_FALSE(status.ownerMayWrite);
  host::CloseFile(query);
}

TEST(HostFile, SharedLocksAreSeenFromAnotherOpenUntilItCloses) {
  testing_support::TempPrefix machine;
  machine.MakeFile("f", "data");
  int err = 0;
  const std::int64_t far = std::int64_t(1) << 62;
  int holder = host::OpenFile(machine.Host("f"), true, false, host::Creation::Existing, err);
  int other = host::OpenToLook(machine.Host("f"));
  ASSERT_GE(holder, 0);
  ASSERT_GE(other, 0);
  EXPECT_FALSE(host::RangeHeldByOthers(other, far, 6));
  ASSERT_TRUE(host::HoldRangeShared(holder, far + 2, 2));
  EXPECT_TRUE(host::RangeHeldByOthers(other, far, 6));
  EXPECT_TRUE(host::RangeHeldByOthers(other, far + 3, 1));
  EXPECT_FALSE(host::RangeHeldByOthers(other, far + 4, 2));
  EXPECT_FALSE(host::RangeHeldByOthers(holder, far, 6)) << "its own lock holds nothing against itself";
  EXPECT_TRUE(host::HoldRangeShared(other, far + 2, 2)) << "shared with shared";
  host::CloseFile(holder);
  host::CloseFile(other);
  int again = host::OpenToLook(machine.Host("f"));
  EXPECT_FALSE(host::RangeHeldByOthers(again, far, 6)) << "the locks went with their descriptors";
  host::CloseFile(again);
}

}  // namespace

// The one copy loop: every way gives the same bytes, holes stay holes, a full disk
// is reported and a bad descriptor fails rather than hangs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>

#include "platform/host/files.h"
#include "tests/testing/TempPrefix.h"

namespace {

using host::CopyWay;

constexpr CopyWay kWays[] = {CopyWay::Fastest, CopyWay::Sendfile, CopyWay::ReadWrite};

const char* NameOf(CopyWay way) {
  switch (way) {
    case CopyWay::Fastest: return "fastest";
    case CopyWay::Sendfile: return "sendfile";
    case CopyWay::ReadWrite: return "read/write";
  }
  return "?";
}

std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

class CopyLoop : public ::testing::Test {
 protected:
  int Open(const std::string& relative, int flags) const {
    int fd = ::open(machine_.Host(relative).c_str(), flags | O_CLOEXEC, 0644);
    EXPECT_GE(fd, 0) << relative << ": " << std::strerror(errno);
    return fd;
  }
  // Copies source to target with CopyContents; the errno it gave.
  int Copy(const std::string& source, const std::string& target, std::int64_t length, CopyWay way) const {
    int in = Open(source, O_RDONLY);
    int out = Open(target, O_WRONLY | O_CREAT | O_TRUNC);
    int err = host::CopyContents(in, out, length, way);
    ::close(in);
    ::close(out);
    return err;
  }

  testing_support::TempPrefix machine_;
};

TEST_F(CopyLoop, EveryWayCopiesTheSameBytes) {
  const std::size_t sizes[] = {0, 1, 65535, 65536, 65537, 3 * 1024 * 1024 + 17};
  for (CopyWay way : kWays) {
    for (std::size_t size : sizes) {
      SCOPED_TRACE(std::string(NameOf(way)) + ", " + std::to_string(size) + " bytes");
      const std::string bytes = RandomBytes(size, static_cast<unsigned>(size));
      machine_.MakeFile("source", bytes);
      machine_.MakeFile("target", "old content that is longer than some of the sources");
      ASSERT_EQ(Copy("source", "target", static_cast<std::int64_t>(size), way), 0);
      EXPECT_TRUE(machine_.ReadFile("target") == bytes);
    }
  }
}

// A range lands at the offsets it has in the source; the rest of the target stays.
TEST_F(CopyLoop, ARangeGoesToTheSameOffsets) {
  const std::string bytes = RandomBytes(200000, 7);
  for (CopyWay way : kWays) {
    SCOPED_TRACE(NameOf(way));
    machine_.MakeFile("source", bytes);
    machine_.MakeFile("target", std::string(bytes.size(), 'z'));
    int in = Open("source", O_RDONLY);
    int out = Open("target", O_WRONLY);
    EXPECT_EQ(host::CopyRange(in, out, 70000, 140001, way), 0);
    ::close(in);
    ::close(out);
    std::string expected(bytes.size(), 'z');
    expected.replace(70000, 70001, bytes, 70000, 70001);
    EXPECT_TRUE(machine_.ReadFile("target") == expected);
  }
}

TEST_F(CopyLoop, HolesStayHoles) {
  const std::int64_t length = 8 * 1024 * 1024;
  machine_.MakeSparseFile("sparse", length);
  {
    int fd = Open("sparse", O_WRONLY);
    const std::string middle = RandomBytes(4096, 3);
    ASSERT_EQ(::pwrite(fd, middle.data(), middle.size(), length / 2), static_cast<ssize_t>(middle.size()));
    ::close(fd);
  }
  struct stat source;
  ASSERT_EQ(::stat(machine_.Host("sparse").c_str(), &source), 0);
  if (source.st_blocks * 512 >= length) GTEST_SKIP() << "the temporary folder's file system keeps no holes";
  for (CopyWay way : kWays) {
    SCOPED_TRACE(NameOf(way));
    ASSERT_EQ(Copy("sparse", "copy", length, way), 0);
    struct stat copy;
    ASSERT_EQ(::stat(machine_.Host("copy").c_str(), &copy), 0);
    EXPECT_EQ(copy.st_size, length);
    EXPECT_LT(copy.st_blocks * 512, length / 4);
    EXPECT_TRUE(machine_.ReadFile("copy") == machine_.ReadFile("sparse"));
  }
}

// Into a file just made: the bytes, holes kept where the source has them, and the
// length the source's status gives even where the source now holds fewer bytes.
TEST_F(CopyLoop, IntoAnEmptyFile) {
  const std::int64_t sparseLength = 8 * 1024 * 1024;
  struct Case {
    const char* name;
    std::size_t size;
    bool sparse;
    std::int64_t claimed;  // the length the status claims; -1: the real one
  };
  const Case cases[] = {
      {"empty", 0, false, -1},
      {"one byte", 1, false, -1},
      {"one block and a byte", 65537, false, -1},
      {"three megabytes", 3 * 1024 * 1024 + 17, false, -1},
      {"sparse", 0, true, -1},
      {"shorter than its status", 1000, false, 5000},
  };
  for (CopyWay way : kWays) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(NameOf(way)) + ", " + c.name);
      std::string bytes = RandomBytes(c.size, static_cast<unsigned>(c.size) + 1);
      if (c.sparse) {
        machine_.MakeSparseFile("source", sparseLength);
        int fd = Open("source", O_WRONLY);
        bytes = RandomBytes(4096, 3);
        ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), sparseLength / 2), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
      } else {
        machine_.MakeFile("source", bytes);
      }
      ::unlink(machine_.Host("target").c_str());
      int in = Open("source", O_RDONLY);
      int out = Open("target", O_WRONLY | O_CREAT | O_EXCL);
      struct stat st;
      ASSERT_EQ(::fstat(in, &st), 0);
      const bool keepsHoles = c.sparse && st.st_blocks * 512 < st.st_size;
      if (c.claimed >= 0) st.st_size = c.claimed;
      EXPECT_EQ(host::CopyContentsIntoEmpty(in, out, st, way), 0);
      ::close(in);
      ::close(out);
      std::string expected = machine_.ReadFile("source");
      if (c.claimed >= 0) expected.resize(static_cast<std::size_t>(c.claimed), '\0');
      EXPECT_TRUE(machine_.ReadFile("target") == expected);
      struct stat copy;
      ASSERT_EQ(::stat(machine_.Host("target").c_str(), &copy), 0);
      EXPECT_EQ(copy.st_size, st.st_size);
      if (keepsHoles) {
        EXPECT_LT(copy.st_blocks * 512, sparseLength / 4);
      }
    }
  }
}

TEST_F(CopyLoop, AFullDiskIsReported) {
  machine_.MakeFolder("small");
  const std::string small = machine_.Host("small");
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "mounting a tmpfs is refused: " << std::strerror(errno);
  machine_.MakeFile("source", RandomBytes(1024 * 1024, 5));
  for (CopyWay way : kWays) {
    SCOPED_TRACE(NameOf(way));
    EXPECT_EQ(Copy("source", "small/target", 1024 * 1024, way), ENOSPC);
  }
  ::umount2(small.c_str(), MNT_DETACH);
}

TEST_F(CopyLoop, ABadDescriptorFails) {
  machine_.MakeFile("source", "bytes");
  int in = Open("source", O_RDONLY);
  int readOnly = Open("source", O_RDONLY);
  for (CopyWay way : kWays) {
    SCOPED_TRACE(NameOf(way));
    EXPECT_NE(host::CopyRange(in, readOnly, 0, 5, way), 0);
    EXPECT_NE(host::CopyRange(-1, readOnly, 0, 5, way), 0);
  }
  ::close(in);
  ::close(readOnly);
}

}  // namespace

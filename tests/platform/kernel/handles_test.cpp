// File handles: creation dispositions, reads and writes at positions, lengths,
// and sharing between opens, also between processes.
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/testing/TempPrefix.h"

using testing_support::TempPrefixTest;
namespace fs = std::filesystem;
using namespace win;

namespace {

class HandlesTest : public TempPrefixTest {
 protected:
  void TearDown() override { CloseAllHandles(); }
};

struct Disposition {
  DWORD creation;
  bool existing;
  bool opens;
  DWORD error;  // on failure; ERROR_ALREADY_EXISTS / 0 on success
  const char* contentAfter;
};

TEST_F(HandlesTest, CreationDispositions) {
  const Disposition table[] = {
      {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
      {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
  };
  int i = 0;
  for (const Disposition& d : table) {
    std::string name = "f" + std::to_string(i++) + ".txt";
    if (d.existing) machine.MakeFile(name, "old");
    HANDLE h = CreateFileA(machine.Path(name), GENERIC_READ | GENERIC_WRITE, 0, d.creation);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, d.opens) << name;
    EXPECT_EQ(GetLastError(), d.error) << name;
    if (h != INVALID_HANDLE_VALUE) {
      EXPECT_TRUE(CloseHandle(h));
    }
    if (d.contentAfter) {
      EXPECT_EQ(machine.ReadFile(name), d.contentAfter) << name;
    } else {
      EXPECT_FALSE(machine.Exists(name)) << name;
    }
  }
}

TEST_F(HandlesTest, OpenErrors) {
  machine.MakeFolder("folder");
  machine.MakeFile("ro.txt", "ro");
  fs::permissions(machine.Host("ro.txt"), fs::perms::owner_read | fs::perms::group_read);
  EXPECT_EQ(CreateFileA(machine.Path("folder"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(CreateFileA(machine.Path("nofolder/x.txt"), GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(CreateFileA(machine.Path("ro.txt"), GENERIC_WRITE, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(CreateFileA(machine.Path("ro.txt"), GENERIC_READ, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(machine.ReadFile("ro.txt"), "ro");
  HANDLE h = CreateFileA(machine.Path("RO.TXT"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(CreateFileA(machine.Path("x"), GENERIC_READ, 0, 0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(HandlesTest, SequentialAndPositionedIo) {
  HANDLE h = CreateFileA(machine.Path("io.bin"), GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "hello world", 11, &n));
  EXPECT_EQ(n, 11u);
  ASSERT_TRUE(WriteFileAt(h, 6, "WORLD", 5, &n));
  char buf[32] = {0};
  ASSERT_TRUE(ReadFileAt(h, 0, buf, sizeof buf, &n));
  EXPECT_EQ(n, 11u);
  EXPECT_EQ(std::string(buf, n), "hello WORLD");
  ASSERT_TRUE(ReadFileAt(h, 100, buf, 4, &n));  // beyond the end: nothing, no error
  EXPECT_EQ(n, 0u);
  std::int64_t pos = -1;
  ASSERT_TRUE(SetFilePointerEx(h, -5, &pos, FILE_END));
  EXPECT_EQ(pos, 6);
  ASSERT_TRUE(ReadFile(h, buf, 3, &n));
  EXPECT_EQ(std::string(buf, n), "WOR");
  ASSERT_TRUE(SetFilePointerEx(h, -1, &pos, FILE_CURRENT));
  EXPECT_EQ(pos, 8);
  ASSERT_TRUE(SetEndOfFile(h));
  std::int64_t size = 0;
  ASSERT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(size, 8);
  EXPECT_FALSE(SetFilePointerEx(h, -100, &pos, FILE_BEGIN));
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  EXPECT_EQ(pos, 8);
  ASSERT_TRUE(CloseHandle(h));
  EXPECT_EQ(machine.ReadFile("io.bin"), "hello WO");
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(ReadFile(h, buf, 1, &n));
  EXPECT_EQ(n, 0u);
}

// A read to the end of a file opened for reading gives what it holds at the read,
// bytes added or taken away since the open included.
TEST_F(HandlesTest, AReadToTheEndSeesTheFileAsItIsThen) {
  machine.MakeFile("grows.txt", "12345");
  HANDLE h = CreateFileA(machine.Path("grows.txt"), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char buf[32] = {0};
  DWORD n = 0;
  ASSERT_TRUE(ReadFileAt(h, 0, buf, sizeof buf, &n));
  EXPECT_EQ(std::string(buf, n), "12345");
  ASSERT_TRUE(ReadFileAt(h, 2, buf, 3, &n));
  EXPECT_EQ(std::string(buf, n), "345");
  { std::ofstream(machine.Host("grows.txt"), std::ios::app) << "678"; }
  ASSERT_TRUE(ReadFileAt(h, 0, buf, sizeof buf, &n));
  EXPECT_EQ(std::string(buf, n), "12345678");
  ASSERT_TRUE(ReadFileAt(h, 3, buf, sizeof buf, &n));
  EXPECT_EQ(std::string(buf, n), "45678");
  fs::resize_file(machine.Host("grows.txt"), 2);
  ASSERT_TRUE(ReadFileAt(h, 0, buf, sizeof buf, &n));
  EXPECT_EQ(std::string(buf, n), "12");
  ASSERT_TRUE(CloseHandle(h));
}

TEST_F(HandlesTest, PositionsBeyondFourGigabytes) {
  machine.MakeSparseFile("big.bin", std::int64_t{6} << 30);
  HANDLE h = CreateFileA(machine.Path("big.bin"), GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  const std::int64_t at = (std::int64_t{5} << 30) + 7;
  DWORD n = 0;
  ASSERT_TRUE(WriteFileAt(h, at, "xyz", 3, &n));
  char buf[4] = {0};
  ASSERT_TRUE(ReadFileAt(h, at, buf, 3, &n));
  EXPECT_EQ(std::string(buf, 3), "xyz");
  std::int64_t size = 0;
  ASSERT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(size, std::int64_t{6} << 30);
}

TEST_F(HandlesTest, AccessIsEnforcedPerHandle) {
  machine.MakeFile("f.txt", "abc");
  HANDLE r = CreateFileA(machine.Path("f.txt"), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  HANDLE w = CreateFileA(machine.Path("f.txt"), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  ASSERT_NE(r, INVALID_HANDLE_VALUE);
  ASSERT_NE(w, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  char buf[4];
  EXPECT_FALSE(WriteFile(r, "x", 1, &n));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(ReadFile(w, buf, 1, &n));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(machine.ReadFile("f.txt"), "abc");
}

// A reader knows the length its open found without asking the file again; a
// handle that writes follows the file as it changes.
TEST_F(HandlesTest, TheLengthAsOpened) {
  machine.MakeFile("grows.txt", "abc");
  HANDLE reader = CreateFileA(machine.Path("grows.txt"), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              OPEN_EXISTING);
  HANDLE writer = CreateFileA(machine.Path("grows.txt"), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFileAt(writer, 3, "defg", 4, &n));
  std::int64_t size = -1;
  ASSERT_TRUE(GetFileSizeAsOpened(reader, &size));
  EXPECT_EQ(size, 3);
  ASSERT_TRUE(GetFileSizeEx(reader, &size));
  EXPECT_EQ(size, 7);
  ASSERT_TRUE(GetFileSizeAsOpened(writer, &size));
  EXPECT_EQ(size, 7);
  CloseHandle(writer);
  CloseHandle(reader);
  EXPECT_FALSE(GetFileSizeAsOpened(reader, &size));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

struct Share {
  DWORD firstAccess, firstShare, secondAccess, secondShare;
  bool secondOpens;
};

TEST_F(HandlesTest, SharingBetweenTwoOpens) {
  const DWORD R = GENERIC_READ, W = GENERIC_WRITE, D = DELETE_ACCESS;
  const DWORD SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE, SD = FILE_SHARE_DELETE;
  const Share table[] = {
      {R, SR, R, SR, true},
      {R, 0, R, SR, false},
      {R, SR, R | W, SR, false},
      {R, SR | SW, W, SR | SW, true},
      {R | W, SR, R, SR, false},
      {R | W, SR, R, SR | SW, true},
      {W, SR | SW, R, SR, false},
      {R, SR, W, SR | SW, false},
      {R, SR | SW, R, SR | SW, true},
      // Deletion access and its sharing.
      {R, SR | SW, D, SR | SW | SD, false},
      {R, SR | SW | SD, D, SR | SW | SD, true},
      {D, SR | SW | SD, W, SR | SW, false},
      {D, SR | SW | SD, R | W, SR | SW | SD, true},
      {R | W | D, 0, D, SR | SW | SD, false},
      {W, SR | SW | SD, R | D, SR | SW | SD, true},
      {W, SR, R | W, SR | SW | SD, false},
      // A reader that shares everything is kept out only by those who deny reading.
      {R, 0, R, SR | SW | SD, false},
      {W, SW | SD, R, SR | SW | SD, false},
      {R | W | D, SR, R, SR | SW | SD, true},
      {R, SR | SW | SD, R, SR | SW | SD, true},
      {R, SR | SW | SD, R, SR, true},
  };
  machine.MakeFile("s.txt", "x");
  for (const Share& s : table) {
    HANDLE a = CreateFileA(machine.Path("s.txt"), s.firstAccess, s.firstShare, OPEN_EXISTING);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    HANDLE b = CreateFileA(machine.Path("S.TXT"), s.secondAccess, s.secondShare, OPEN_EXISTING);
    EXPECT_EQ(b != INVALID_HANDLE_VALUE, s.secondOpens)
        << s.firstAccess << "/" << s.firstShare << " then " << s.secondAccess << "/" << s.secondShare;
    if (b == INVALID_HANDLE_VALUE) {
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    } else {
      CloseHandle(b);
    }
    CloseHandle(a);
  }
  // Closing releases the file for everyone.
  HANDLE again = CreateFileA(machine.Path("s.txt"), GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
  EXPECT_NE(again, INVALID_HANDLE_VALUE);
}

TEST_F(HandlesTest, AFailedOpenTruncatesNothing) {
  machine.MakeFile("keep.txt", "content");
  HANDLE a = CreateFileA(machine.Path("keep.txt"), GENERIC_READ, 0, OPEN_EXISTING);
  ASSERT_NE(a, INVALID_HANDLE_VALUE);
  EXPECT_EQ(CreateFileA(machine.Path("keep.txt"), GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(machine.ReadFile("keep.txt"), "content");
}

TEST_F(HandlesTest, DeleteAndMoveOfAHeldFile) {
  machine.MakeFile("held.txt", "x");
  HANDLE h = CreateFileA(machine.Path("held.txt"), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(DeleteFileA(machine.Path("held.txt")));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(MoveFileExA(machine.Path("held.txt"), machine.Path("moved.txt"), 0));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  machine.MakeFile("src.txt", "new");
  EXPECT_FALSE(CopyFileA(machine.Path("src.txt"), machine.Path("held.txt"), false));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(machine.ReadFile("held.txt"), "x");
  CloseHandle(h);
  HANDLE shared = CreateFileA(machine.Path("held.txt"), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
  ASSERT_NE(shared, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(MoveFileExA(machine.Path("held.txt"), machine.Path("moved.txt"), 0));
  EXPECT_TRUE(DeleteFileA(machine.Path("moved.txt")));
}

TEST_F(HandlesTest, CloseAllHandlesReleasesEverything) {
  machine.MakeFile("a.txt", "x");
  HANDLE h = CreateFileA(machine.Path("a.txt"), GENERIC_READ, 0, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseAllHandles();
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_TRUE(DeleteFileA(machine.Path("a.txt")));
}

// The child opens the file as asked, reports, and holds it until told to go.
pid_t HoldInChild(const Text& path, DWORD access, DWORD share, int& release) {
  int ready[2], go[2];
  if (::pipe(ready) != 0 || ::pipe(go) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    ::close(go[1]);
    HANDLE h = CreateFileA(path, access, share, OPEN_EXISTING);
    char ok = h != INVALID_HANDLE_VALUE ? 'y' : 'n';
    if (::write(ready[1], &ok, 1) != 1) ::_exit(2);
    char c;
    if (::read(go[0], &c, 1) < 0) ::_exit(3);
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(go[0]);
  char ok = 0;
  if (::read(ready[0], &ok, 1) != 1 || ok != 'y') {
    ::close(ready[0]);
    return -1;
  }
  ::close(ready[0]);
  release = go[1];
  return pid;
}

void Release(pid_t pid, int release) {
  char c = 'x';
  if (::write(release, &c, 1) != 1) {}
  ::close(release);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

TEST_F(HandlesTest, AFileHeldByAnotherProgram) {
  machine.MakeFile("locked.txt", "data");
  int release = -1;
  pid_t pid = HoldInChild(machine.Path("locked.txt"), GENERIC_READ | GENERIC_WRITE, 0, release);
  ASSERT_GT(pid, 0);
  for (DWORD share : {FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE}) {
    EXPECT_EQ(CreateFileA(machine.Path("locked.txt"), GENERIC_READ, share, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION) << share;
  }
  EXPECT_FALSE(DeleteFileA(machine.Path("locked.txt")));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  Release(pid, release);
  HANDLE h = CreateFileA(machine.Path("locked.txt"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
}

TEST_F(HandlesTest, AReaderInAnotherProgramSharingReadLetsReadersIn) {
  machine.MakeFile("shared.txt", "data");
  int release = -1;
  pid_t pid = HoldInChild(machine.Path("shared.txt"), GENERIC_READ, FILE_SHARE_READ, release);
  ASSERT_GT(pid, 0);
  HANDLE r = CreateFileA(machine.Path("shared.txt"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  EXPECT_NE(r, INVALID_HANDLE_VALUE);
  EXPECT_EQ(CreateFileA(machine.Path("shared.txt"), GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  Release(pid, release);
}

}  // namespace

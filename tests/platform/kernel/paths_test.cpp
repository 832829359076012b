// Path resolution: separators, relative forms, Win32 name rules, names through
// the ANSI page and case-insensitive matching.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <tuple>

#include "platform/machine.h"
#include "platform/kernel/internal.h"
#include "tests/testing/TempPrefix.h"

using testing_support::TempPrefixTest;

namespace {

class PathsTest : public TempPrefixTest {};

TEST_F(PathsTest, CaseInsensitiveMatchFolderByFolder) {
  machine.MakeFile("Mixed/Case/File.TXT", "x");
  EXPECT_EQ(host::ToHostPath(machine.Path() + u"\\mixed\\CASE\\file.txt"), machine.Host("Mixed/Case/File.TXT"));
  EXPECT_EQ(host::ToHostPath(machine.Path() + u"/MIXED/case/FILE.txt"), machine.Host("Mixed/Case/File.TXT"));
  // A missing last name keeps the case the program gave (for creation).
  EXPECT_EQ(host::ToHostPath(machine.Path() + u"\\mixed\\NewName.Txt"), machine.Host("Mixed/NewName.Txt"));
}

TEST_F(PathsTest, ExactMatchWinsOverAnotherCase) {
  machine.MakeFile("abc.txt", "lower");
  machine.MakeFile("ABC.txt", "upper");
  EXPECT_EQ(host::ToHostPath(machine.Path("ABC.txt")), machine.Host("ABC.txt"));
  EXPECT_EQ(host::ToHostPath(machine.Path("abc.txt")), machine.Host("abc.txt"));
}

TEST_F(PathsTest, CyrillicNamesMatchWithoutRegardToCase) {
  machine.MakeFile("\xd0\x9f\xd0\xb0\xd0\xbf\xd0\xba\xd0\xb0/\xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb.txt", "x");  // Папка/файл.txt
  Text path = machine.Path() + u"\\ПАПКА\\ФАЙЛ.TXT";
  EXPECT_EQ(host::ToHostPath(path), machine.Host("Папка/файл.txt"));
  EXPECT_NE(win::GetFileAttributesA(path), win::INVALID_FILE_ATTRIBUTES);
}

TEST_F(PathsTest, DotsBlanksAndDoubledSeparatorsFold) {
  machine.MakeFile("d/f.txt", "x");
  const std::string want = machine.Host("d/f.txt");
  for (const Text& tail :
       std::vector<Text>{u"\\d\\f.txt", u"\\d\\.\\f.txt", u"\\d\\..\\d\\f.txt", u"\\\\d\\\\f.txt", u"\\d\\f.txt.",
                         u"\\d\\f.txt  ", u"\\d.\\f.txt", u"\\d \\f.txt. .", u"/d/f.txt"})
    EXPECT_EQ(host::ToHostPath(machine.Path() + tail), want) << cp::ToUtf8(tail);
  EXPECT_EQ(host::ToHostPath(u"Z:\\..\\..\\usr"), "/usr");  // ".." stops at the root
}

TEST_F(PathsTest, CharactersWindowsRefusesGiveInvalidName) {
  machine.MakeFolder("d");
  for (const Text& name :
       std::vector<Text>{u"a<b", u"a>b", u"a:b", u"a\"b", u"a|b", u"a?b", u"a*b", u"a\001b", u"tab\tx"}) {
    Text path = machine.Path("d") + u"\\" + name;
    EXPECT_EQ(host::ToHostPath(path), std::nullopt) << cp::ToUtf8(name);
    EXPECT_EQ(win::GetFileAttributesA(path), win::INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_NAME) << cp::ToUtf8(name);
    EXPECT_EQ(win::CreateFileA(path, win::GENERIC_WRITE, 0, win::CREATE_ALWAYS), win::INVALID_HANDLE_VALUE);
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_NAME);
  }
  EXPECT_TRUE(machine.List("d").empty());
}

TEST_F(PathsTest, CharactersOutsideTheAnsiPageArriveAsSubstitutes) {
  // 日 has no byte in Windows-1251: the program sees "?", which no call accepts.
  Text path = machine.Path() + u"\\日.txt";
  EXPECT_EQ(win::CreateFileA(path, win::GENERIC_WRITE, 0, win::CREATE_ALWAYS), win::INVALID_HANDLE_VALUE);
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_NAME);
  EXPECT_TRUE(machine.List().empty());
}

TEST_F(PathsTest, MissingDriveAndNetworkPathsFail) {
  EXPECT_EQ(win::GetFileAttributesA(u"Q:\\x.txt"), win::INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(win::GetLastError(), win::ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(win::GetFileAttributesA(u"\\\\server\\share\\x"), win::INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(win::GetLastError(), win::ERROR_BAD_NETPATH);
  EXPECT_EQ(win::GetFileAttributesA(u""), win::INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(win::GetLastError(), win::ERROR_PATH_NOT_FOUND);
}

TEST_F(PathsTest, MissingFileAndMissingFolderAreTold) {
  machine.MakeFolder("d");
  EXPECT_EQ(win::GetFileAttributesA(machine.Path("d/none.txt")), win::INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(win::GetFileAttributesA(machine.Path("nofolder/none.txt")), win::INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(win::GetLastError(), win::ERROR_PATH_NOT_FOUND);
  machine.MakeFile("file.txt");
  EXPECT_EQ(win::GetFileAttributesA(machine.Path("file.txt/x")), win::INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(win::GetLastError(), win::ERROR_PATH_NOT_FOUND);
}

TEST_F(PathsTest, LinkLoopsFailWithoutHanging) {
  machine.MakeLink("a", machine.Host("b"));
  machine.MakeLink("b", machine.Host("a"));
  EXPECT_EQ(win::GetFileAttributesA(machine.Path("a")), win::FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(win::GetFileAttributesA(machine.Path("a\\x.txt")), win::INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(win::CreateFileA(machine.Path("a"), win::GENERIC_READ, 0, win::OPEN_EXISTING), win::INVALID_HANDLE_VALUE);
  EXPECT_EQ(win::CreateFileA(machine.Path("a\\new.txt"), win::GENERIC_WRITE, 0, win::CREATE_ALWAYS),
            win::INVALID_HANDLE_VALUE);
  EXPECT_FALSE(win::CreateDirectoryA(machine.Path("b\\sub")));
  EXPECT_TRUE(win::DeleteFileA(machine.Path("a")));  // the link itself
  EXPECT_TRUE(machine.Exists("b"));
}

// The inotify watches this process holds, from its descriptors' fdinfo.
int InotifyWatches() {
  namespace fs = std::filesystem;
  int watches = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
    std::error_code linkError;
    if (fs::read_symlink(entry.path(), linkError).string() != "anon_inode:inotify") continue;
    std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
    for (std::string line; std::getline(info, line);) watches += line.rfind("inotify wd:", 0) == 0 ? 1 : 0;
  }
  return watches;
}

TEST_F(PathsTest, ALargeFolderIsWatchedOnlyOnceItIsReadAgainAndAgain) {
  for (int i = 0; i < 200; ++i) machine.MakeFile("big/Entry " + std::to_string(i) + ".dat");
  kernel::UseFolderWatches(true);
  const Text big = machine.Path("big") + u"\\";
  // A look or two, as a save makes: no watch, whose teardown would cost the exit.
  EXPECT_FALSE(win::PathFileExistsA(big + u"missing"));
  EXPECT_TRUE(win::PathFileExistsA(big + u"ENTRY 7.DAT"));
  EXPECT_EQ(InotifyWatches(), 0);
  // A folder that changes between looks, as a destination fills, is read each time
  // until it is watched; found in every state on the way.
  for (int i = 0; i < kernel::kFolderReadsBeforeWatch; ++i) {
    machine.MakeFile("big/New " + std::to_string(i), "x");
    EXPECT_TRUE(win::PathFileExistsA(big + u"NEW " + cp::Ascii(std::to_string(i)))) << i;
  }
  EXPECT_EQ(InotifyWatches(), 1);
  machine.MakeFile("big/Late.txt", "x");
  EXPECT_TRUE(win::PathFileExistsA(big + u"LATE.TXT"));
  EXPECT_EQ(host::ToHostPath(big + u"late.TXT"), machine.Host("big/Late.txt"));
}

TEST_F(PathsTest, ShortNamesResolveToTheirFile) {
  machine.MakeFile("Long File Name.text", "x");
  Text shortPath = win::GetShortPathNameA(machine.Path("Long File Name.text"));
  ASSERT_FALSE(shortPath.empty());
  EXPECT_EQ(shortPath.substr(shortPath.rfind(u'\\') + 1), u"LONGFI~1.TEX");
  EXPECT_EQ(host::ToHostPath(machine.Path() + u"\\longfi~1.tex"), machine.Host("Long File Name.text"));
  EXPECT_EQ(win::GetShortPathNameA(machine.Path("missing.txt")), u"");
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
}

// Large folders keep their names between calls; a change made between two calls,
// by another process or on the host, must show in the next one. Both ways of
// keeping them: under a watch, and by the folder's mtime.
enum class Actor { Host, OtherProcess };

class FolderChangesTest : public TempPrefixTest, public ::testing::WithParamInterface<std::tuple<bool, Actor>> {
 protected:
  void SetUp() override {
    // Watched from the first read, so that the warm-up puts the folder under its watch.
    kernel::UseFolderWatches(std::get<0>(GetParam()), 1);
    for (int i = 0; i < 200; ++i) machine.MakeFile("big/Entry " + std::to_string(i) + ".dat");
    Settle();
    Warm();
  }
  void TearDown() override { kernel::UseFolderWatches(true); }

  // An mtime well in the past, so that a folder kept by its mtime is kept; each
  // one another, as the host's clock gives every change its own. They count from
  // one start: a second that passed between two of them must not make them equal.
  void Settle() {
    ++settled;
    struct timespec old[2] = {{start - 3600, 0}, {start - 3600 - settled, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, machine.Host("big").c_str(), old, 0), 0);
  }
  // A lookup of a missing name: the folder's names are now kept.
  void Warm() { EXPECT_FALSE(win::PathFileExistsA(machine.Path("big") + u"\\warm-up missing")); }

  Text Big(const Text& name) { return machine.Path("big") + u"\\" + name; }

  int settled = 0;
  const std::time_t start = ::time(nullptr);

  // Runs a change as the test's actor: host calls here, or the layer's calls in
  // a forked process that has looked at the folder itself first.
  void Change(const std::function<void()>& onHost, const std::function<bool()>& inProcess) {
    if (std::get<1>(GetParam()) == Actor::Host) {
      onHost();
    } else {
      pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        win::PathFileExistsA(Big(u"child warm-up missing"));
        ::_exit(inProcess() ? 0 : 1);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    if (!std::get<0>(GetParam())) Settle();  // the worst case for an mtime key: it is old again
  }

  std::vector<Text> Found(const Text& pattern) {
    std::vector<Text> names;
    win::WIN32_FIND_DATA d;
    win::HANDLE h = win::FindFirstFileA(pattern, d);
    if (h == win::INVALID_HANDLE_VALUE) return names;
    do names.push_back(d.cFileName);
    while (win::FindNextFileA(h, d));
    win::FindClose(h);
    return names;
  }
};

TEST_P(FolderChangesTest, CreatedRenamedAndDeletedElsewhereShowInTheNextCall) {
  namespace fs = std::filesystem;
  Change([&] { machine.MakeFile("big/Fresh.txt", "x"); },
         [&] {
           win::HANDLE h = win::CreateFileA(Big(u"Fresh.txt"), win::GENERIC_WRITE, 0, win::CREATE_NEW);
           return h != win::INVALID_HANDLE_VALUE && win::CloseHandle(h);
         });
  EXPECT_TRUE(win::PathFileExistsA(Big(u"Fresh.txt")));
  EXPECT_TRUE(win::PathFileExistsA(Big(u"FRESH.TXT")));
  EXPECT_EQ(host::ToHostPath(Big(u"fresh.TXT")), machine.Host("big/Fresh.txt"));
  EXPECT_EQ(win::CreateFileA(Big(u"FRESH.txt"), win::GENERIC_WRITE, 0, win::CREATE_NEW), win::INVALID_HANDLE_VALUE);
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_EXISTS);
  EXPECT_EQ(Found(Big(u"fresh.*")), std::vector<Text>{u"Fresh.txt"});

  Change([&] { fs::rename(machine.Host("big/Fresh.txt"), machine.Host("big/Renamed.txt")); },
         [&] { return win::MoveFileExA(Big(u"FRESH.TXT"), Big(u"Renamed.txt"), 0); });
  EXPECT_FALSE(win::PathFileExistsA(Big(u"FRESH.TXT")));
  EXPECT_FALSE(win::PathFileExistsA(Big(u"Fresh.txt")));
  EXPECT_EQ(host::ToHostPath(Big(u"RENAMED.TXT")), machine.Host("big/Renamed.txt"));
  EXPECT_TRUE(Found(Big(u"fresh.*")).empty());
  EXPECT_EQ(Found(Big(u"RENAMED.TXT")), std::vector<Text>{u"Renamed.txt"});

  Change([&] { fs::remove(machine.Host("big/Renamed.txt")); },
         [&] { return win::DeleteFileA(Big(u"renamed.TXT")); });
  EXPECT_FALSE(win::PathFileExistsA(Big(u"RENAMED.TXT")));
  EXPECT_TRUE(Found(Big(u"renamed.*")).empty());
  // The name is free again: a new file takes the case it is given.
  win::HANDLE h = win::CreateFileA(Big(u"RENAMED.txt"), win::GENERIC_WRITE, 0, win::CREATE_NEW);
  ASSERT_NE(h, win::INVALID_HANDLE_VALUE);
  win::CloseHandle(h);
  EXPECT_TRUE(machine.Exists("big/RENAMED.txt"));
  EXPECT_FALSE(machine.Exists("big/Renamed.txt"));
}

TEST_P(FolderChangesTest, ShortNamesFollowChangesElsewhere) {
  Change([&] { machine.MakeFile("big/A Long Name For Short.txt", "x"); },
         [&] {
           win::HANDLE h = win::CreateFileA(Big(u"A Long Name For Short.txt"), win::GENERIC_WRITE, 0, win::CREATE_NEW);
           return h != win::INVALID_HANDLE_VALUE && win::CloseHandle(h);
         });
  EXPECT_EQ(host::ToHostPath(Big(u"alongn~1.txt")), machine.Host("big/A Long Name For Short.txt"));
  Change([&] { std::filesystem::remove(machine.Host("big/A Long Name For Short.txt")); },
         [&] { return win::DeleteFileA(Big(u"ALONGN~1.TXT")); });
  EXPECT_EQ(win::GetFileAttributesA(Big(u"ALONGN~1.TXT")), win::INVALID_FILE_ATTRIBUTES);
}

TEST_P(FolderChangesTest, AFolderPutInTheOldOnesPlaceIsLookedAtAfresh) {
  Change(
      [&] {
        std::filesystem::remove_all(machine.Host("big"));
        for (int i = 0; i < 100; ++i) machine.MakeFile("big/Other " + std::to_string(i) + ".dat");
      },
      [&] {
        std::filesystem::remove_all(machine.Host("big"));
        for (int i = 0; i < 100; ++i) {
          win::CreateDirectoryA(machine.Path("big"));
          win::HANDLE h = win::CreateFileA(Big(u"Other " + cp::Ascii(std::to_string(i)) + u".dat"), win::GENERIC_WRITE,
                                           0, win::CREATE_NEW);
          if (h == win::INVALID_HANDLE_VALUE) return false;
          win::CloseHandle(h);
        }
        return true;
      });
  EXPECT_FALSE(win::PathFileExistsA(Big(u"ENTRY 5.DAT")));
  EXPECT_EQ(host::ToHostPath(Big(u"OTHER 5.DAT")), machine.Host("big/Other 5.dat"));
}

// A forked child shares the parent's event queue: its lookups must not take the
// events of a change the parent has yet to see.
TEST_P(FolderChangesTest, AChildsLookupsLeaveTheParentItsEvents) {
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(go[1]);
    char c;
    if (::read(go[0], &c, 1) != 1) ::_exit(3);
    ::_exit(win::PathFileExistsA(Big(u"LATE.TXT")) ? 0 : 1);
  }
  ::close(go[0]);
  machine.MakeFile("big/Late.txt", "x");
  if (!std::get<0>(GetParam())) Settle();
  ASSERT_EQ(::write(go[1], "g", 1), 1);
  ::close(go[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(host::ToHostPath(Big(u"late.TXT")), machine.Host("big/Late.txt"));
  EXPECT_TRUE(win::PathFileExistsA(Big(u"LATE.txt")));
}

// A folder found in another letter case is found again after its way there changed:
// moved away with another taking its name in yet another case, then removed.
TEST_P(FolderChangesTest, FoldersFoundInAnotherCaseFollowChangesOnTheWay) {
  namespace fs = std::filesystem;
  machine.MakeFile("Outer/Inner/f.txt", "old");
  const Text file = machine.Path() + u"\\OUTER\\INNER\\F.TXT";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(host::ToHostPath(file), machine.Host("Outer/Inner/f.txt"));
  Change(
      [&] {
        fs::rename(machine.Host("Outer"), machine.Host("Old"));
        machine.MakeFile("outer/Inner/f.txt", "new");
      },
      [&] {
        return win::MoveFileExA(machine.Path() + u"\\OUTER", machine.Path() + u"\\Old", 0) &&
               win::CreateDirectoryA(machine.Path() + u"\\outer") &&
               win::CreateDirectoryA(machine.Path() + u"\\outer\\Inner") &&
               win::CloseHandle(win::CreateFileA(machine.Path() + u"\\outer\\Inner\\f.txt", win::GENERIC_WRITE, 0,
                                                 win::CREATE_NEW));
      });
  EXPECT_EQ(host::ToHostPath(file), machine.Host("outer/Inner/f.txt"));
  EXPECT_TRUE(win::PathFileExistsA(file));
  Change([&] { fs::remove_all(machine.Host("outer")); },
         [&] {
           return win::DeleteFileA(machine.Path() + u"\\outer\\Inner\\f.txt") &&
                  win::RemoveDirectoryA(machine.Path() + u"\\outer\\Inner") &&
                  win::RemoveDirectoryA(machine.Path() + u"\\outer");
         });
  EXPECT_FALSE(win::PathFileExistsA(file));
  EXPECT_EQ(win::GetFileAttributesA(file), win::INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(win::GetLastError(), win::ERROR_PATH_NOT_FOUND);
}

// The exact form of a path wins over one found in another letter case, also when it
// comes into being (made, or moved into place) after the other was found and kept.
TEST_P(FolderChangesTest, AnExactFormMadeLaterTakesOverFromOneFoundInAnotherCase) {
  namespace fs = std::filesystem;
  machine.MakeFile("Outer/Inner/f.txt", "old");
  machine.MakeFile("Ready/INNER/f.txt", "moved");
  const Text file = machine.Path() + u"\\OUTER\\INNER\\f.txt";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(host::ToHostPath(file), machine.Host("Outer/Inner/f.txt"));
  auto inChild = [](const std::function<void()>& change) {
    return [change] {
      change();
      return true;
    };
  };
  auto make = [&] { machine.MakeFile("OUTER/INNER/f.txt", "new"); };
  Change(make, inChild(make));
  EXPECT_EQ(host::ToHostPath(file), machine.Host("OUTER/INNER/f.txt"));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(host::ToHostPath(file + u"\\..\\g.txt"), machine.Host("OUTER/INNER/g.txt"));
  auto remove = [&] { fs::remove_all(machine.Host("OUTER")); };
  Change(remove, inChild(remove));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(host::ToHostPath(file), machine.Host("Outer/Inner/f.txt"));
  auto move = [&] { fs::rename(machine.Host("Ready"), machine.Host("OUTER")); };
  Change(move, inChild(move));
  EXPECT_EQ(host::ToHostPath(file), machine.Host("OUTER/INNER/f.txt"));
  win::HANDLE h = win::CreateFileA(file, win::GENERIC_READ, win::FILE_SHARE_READ, win::OPEN_EXISTING);
  ASSERT_NE(h, win::INVALID_HANDLE_VALUE);
  char bytes[8] = {};
  win::DWORD got = 0;
  EXPECT_TRUE(win::ReadFileAt(h, 0, bytes, sizeof bytes, &got));
  EXPECT_EQ(std::string(bytes, got), "moved");
  win::CloseHandle(h);
}

INSTANTIATE_TEST_SUITE_P(Kept, FolderChangesTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(Actor::Host, Actor::OtherProcess)),
                         [](const auto& test) {
                           return std::string(std::get<0>(test.param) ? "Watched" : "ByMtime") +
                                  (std::get<1>(test.param) == Actor::Host ? "_Host" : "_OtherProcess");
                         });

// A folder this process made keeps its names from the first lookup in it on. Another
// program's name there, made right after a lookup, must be found in any case, also
// where the folder's mtime does not tell (a change in the same timestamp tick, on a
// file system with coarse times: the folder's mtime is put back to show it).
enum class Maker { HostThread, OtherProcess };

class MadeFolderTest : public TempPrefixTest, public ::testing::WithParamInterface<std::tuple<int, Maker>> {
 protected:
  void SetUp() override { kernel::UseFolderWatches(true); }

  // Makes "made/name" as another program does: host calls on another thread, or in
  // a forked process; then the folder's mtime is what it was.
  void OtherProgramMakes(const std::string& name) {
    const std::string path = machine.Host("made/" + name);
    struct stat folder;
    ASSERT_EQ(::stat(machine.Host("made").c_str(), &folder), 0);
    auto make = [path] {
      int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      bool ok = fd >= 0 && ::write(fd, "theirs", 6) == 6;
      if (fd >= 0) ::close(fd);
      return ok;
    };
    if (std::get<1>(GetParam()) == Maker::HostThread) {
      bool ok = false;
      std::thread other([&] { ok = make(); });
      other.join();
      ASSERT_TRUE(ok);
    } else {
      pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) ::_exit(make() ? 0 : 1);
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const struct timespec times[2] = {folder.st_atim, folder.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, machine.Host("made").c_str(), times, 0), 0);
  }
  // One file of ours in the folder, made as a copy makes it: a miss, then the file.
  void MakeOurs(const Text& folder, int i) {
    const Text path = folder + u"\\ours " + cp::Ascii(std::to_string(i)) + u".dat";
    EXPECT_FALSE(win::PathFileExistsA(path));
    win::HANDLE h = win::CreateFileA(path, win::GENERIC_WRITE, 0, win::CREATE_NEW);
    ASSERT_NE(h, win::INVALID_HANDLE_VALUE) << i;
    win::CloseHandle(h);
  }
};

TEST_P(MadeFolderTest, ANameAnotherProgramMakesThereIsFoundInAnyCase) {
  const int oursBefore = std::get<0>(GetParam());
  const Text folder = machine.Path("made");
  ASSERT_TRUE(win::CreateDirectoryA(folder));
  for (int i = 0; i < oursBefore; ++i) MakeOurs(folder, i);
  EXPECT_FALSE(win::PathFileExistsA(folder + u"\\b.txt"));
  OtherProgramMakes("A.TXT");
  const Text other = folder + u"\\a.txt";
  EXPECT_EQ(host::ToHostPath(other), machine.Host("made/A.TXT"));
  win::HANDLE made = win::CreateFileA(other, win::GENERIC_WRITE, 0, win::CREATE_NEW);
  EXPECT_EQ(made, win::INVALID_HANDLE_VALUE);
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_EXISTS);
  if (made != win::INVALID_HANDLE_VALUE) win::CloseHandle(made);
  win::HANDLE theirs = win::CreateFileA(other, win::GENERIC_READ, win::FILE_SHARE_READ, win::OPEN_EXISTING);
  ASSERT_NE(theirs, win::INVALID_HANDLE_VALUE);
  char bytes[16] = {};
  win::DWORD read = 0;
  EXPECT_TRUE(win::ReadFile(theirs, bytes, sizeof bytes, &read));
  EXPECT_EQ(std::string(bytes, read), "theirs");
  win::CloseHandle(theirs);
  // Gone again: the name is free for a file of ours, in the case given.
  ASSERT_EQ(::unlink(machine.Host("made/A.TXT").c_str()), 0);
  win::HANDLE ours = win::CreateFileA(other, win::GENERIC_WRITE, 0, win::CREATE_NEW);
  ASSERT_NE(ours, win::INVALID_HANDLE_VALUE);
  win::CloseHandle(ours);
  EXPECT_TRUE(machine.Exists("made/a.txt"));
  EXPECT_FALSE(machine.Exists("made/A.TXT"));
  // Filling one small folder takes no watch, whose teardown would cost the exit
  // more than reading the folder again costs; a run that fills hundreds of names
  // into small folders does.
  if (oursBefore < 100) EXPECT_EQ(InotifyWatches(), 0);
  else EXPECT_GT(InotifyWatches(), 0);
}

// From the folder's first reads to a run long enough for a watch.
INSTANTIATE_TEST_SUITE_P(Made, MadeFolderTest,
                         ::testing::Combine(::testing::Values(0, 1, kernel::kFolderReadsBeforeWatch + 1, 40, 300),
                                            ::testing::Values(Maker::HostThread, Maker::OtherProcess)),
                         [](const auto& test) {
                           return "After" + std::to_string(std::get<0>(test.param)) +
                                  (std::get<1>(test.param) == Maker::HostThread ? "_HostThread" : "_OtherProcess");
                         });

class PathLimit : public TempPrefixTest {};

TEST_F(PathLimit, PathsOfMaxPathCharactersOrMoreFail) {
  machine.MakeFile("f.txt", "x");
  const Text base = machine.Path();  // the data folder, without a trailing separator
  ASSERT_LT(base.size() + 10, win::MAX_PATH);
  // Padding to exactly n characters with separators before the name.
  auto padded = [&](std::size_t n) {
    Text name = u"\\f.txt";
    return base + Text(n - base.size() - name.size(), u'\\') + name;
  };
  struct Case {
    Text path;
    bool found;
  } cases[] = {
      {padded(win::MAX_PATH - 1), true},
      {padded(win::MAX_PATH), false},
      {padded(5000), false},
      {u"Z:" + Text(3000, u'\\'), false},
      {u"Z:" + Text(3000, u'/') + u"tmp", false},
  };
  for (const Case& c : cases) {
    const std::string shown = std::to_string(c.path.size()) + " characters";
    win::SetLastError(0);
    const win::DWORD attributes = win::GetFileAttributesA(c.path);
    if (c.found) {
      EXPECT_NE(attributes, win::INVALID_FILE_ATTRIBUTES) << shown;
      continue;
    }
    EXPECT_EQ(attributes, win::INVALID_FILE_ATTRIBUTES) << shown;
    EXPECT_EQ(win::GetLastError(), win::ERROR_FILENAME_EXCED_RANGE) << shown;
    win::WIN32_FIND_DATA data;
    EXPECT_EQ(win::FindFirstFileA(c.path + u"\\*.*", data), win::INVALID_HANDLE_VALUE) << shown;
    EXPECT_EQ(win::GetLastError(), win::ERROR_FILENAME_EXCED_RANGE) << shown;
  }
}

// The limit holds for the full path too: a short relative name below a deep
// current folder is refused once the two together reach it.
TEST_F(PathLimit, RelativeNamesCountWithTheCurrentFolder) {
  // A current folder of MAX_PATH - 20 characters, in components of at most 30.
  std::string deep;
  for (std::size_t left; (left = win::MAX_PATH - 20 - machine.Path(deep).size()) > 0;)
    deep += "/" + std::string(std::min<std::size_t>(left - 1, 30), 'd');
  deep.erase(0, 1);
  machine.MakeFile(deep + "/short.txt", "x");
  ASSERT_TRUE(win::SetCurrentDirectoryA(machine.Path(deep)));
  const Text folder = win::GetCurrentDirectoryA();
  const std::size_t room = win::MAX_PATH - 1 - folder.size() - 1;  // characters left for a name
  machine.MakeFile(deep + "/" + std::string(room, 'n'), "x");
  EXPECT_NE(win::GetFileAttributesA(u"short.txt"), win::INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(win::GetFileAttributesA(Text(room, u'n')), win::INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(win::GetFileAttributesA(Text(room + 1, u'n')), win::INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILENAME_EXCED_RANGE);
}

}  // namespace

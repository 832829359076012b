// Calls by path: attributes, lengths, folders, deletion, copy and move.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/machine.h"
#include "tests/testing/HostFixtures.h"
#include "tests/testing/TempPrefix.h"

using testing_support::SpecialKind;
using testing_support::TempPrefixTest;
namespace fs = std::filesystem;
using namespace win;

namespace {

class FilesTest : public TempPrefixTest {
 protected:
  void SetMode(const std::string& rel, mode_t mode) { ::chmod(machine.Host(rel).c_str(), mode); }
  static bool Root() { return ::geteuid() == 0; }
};

TEST_F(FilesTest, AttributesOfPlainEntries) {
  machine.MakeFile("plain.txt", "x");
  machine.MakeFile(".dotfile", "x");
  machine.MakeFolder("folder");
  machine.MakeFile("ro.txt", "x");
  SetMode("ro.txt", 0444);
  EXPECT_EQ(GetFileAttributesA(machine.Path("plain.txt")), FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(GetFileAttributesA(machine.Path(".dotfile")), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(GetFileAttributesA(machine.Path("folder")), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesA(machine.Path("ro.txt")), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(GetFileAttributesA(u"C:\\"), FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(FilesTest, SetAttributesKeepsThemInTheModeAndDosAttrib) {
  machine.MakeFile("f.txt", "x");
  Text f = machine.Path("f.txt");
  ASSERT_TRUE(SetFileAttributesA(f, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  EXPECT_EQ(GetFileAttributesA(f), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  struct stat st;
  ASSERT_EQ(::stat(machine.Host("f.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);
  char buf[32] = {0};
  ASSERT_GT(::getxattr(machine.Host("f.txt").c_str(), "user.DOSATTRIB", buf, sizeof buf - 1), 0);
  EXPECT_STREQ(buf, "0x6");
  // Hidden changes while the file stays read-only.
  ASSERT_TRUE(SetFileAttributesA(f, FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributesA(f), FILE_ATTRIBUTE_READONLY);
  ASSERT_TRUE(SetFileAttributesA(f, 0));
  EXPECT_EQ(GetFileAttributesA(f), FILE_ATTRIBUTE_NORMAL);
  ASSERT_TRUE(SetFileAttributesA(f, FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesA(f), FILE_ATTRIBUTE_NORMAL);
  ASSERT_TRUE(SetFileAttributesA(f, FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(GetFileAttributesA(f), FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_FALSE(SetFileAttributesA(machine.Path("missing"), 0));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FilesTest, DosAttribWrittenBySambaIsRead) {
  machine.MakeFile("s.txt", "x");
  ASSERT_EQ(::setxattr(machine.Host("s.txt").c_str(), "user.DOSATTRIB", "0x22", 4, 0), 0);
  EXPECT_EQ(GetFileAttributesA(machine.Path("s.txt")), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  // The binary form: empty text, version 5 twice, valid flags 0x11, attributes 0x24.
  const unsigned char blob[] = {0, 0, 5, 0, 5, 0, 0, 0, 0x11, 0, 0, 0, 0x24, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
  machine.MakeFile("b.txt", "x");
  ASSERT_EQ(::setxattr(machine.Host("b.txt").c_str(), "user.DOSATTRIB", blob, sizeof blob, 0), 0);
  EXPECT_EQ(GetFileAttributesA(machine.Path("b.txt")), FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
}

TEST_F(FilesTest, LinksAreReparsePointsAndMountsToo) {
  machine.MakeFolder("target");
  machine.MakeFile("file.txt", "x");
  machine.MakeLink("dirlink", machine.Host("target"));
  machine.MakeLink("filelink", machine.Host("file.txt"));
  machine.MakeLink("dangling", machine.Host("nothing"));
  EXPECT_EQ(GetFileAttributesA(machine.Path("dirlink")), FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesA(machine.Path("filelink")), FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(GetFileAttributesA(machine.Path("dangling")), FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_TRUE(PathFileExistsA(machine.Path("dangling")));
  // A path through a link still opens.
  machine.MakeFile("target/inside.txt", "y");
  EXPECT_EQ(GetFileAttributesA(machine.Path("dirlink/inside.txt")), FILE_ATTRIBUTE_ARCHIVE);
  struct stat proc, root;
  if (::stat("/proc", &proc) == 0 && ::stat("/", &root) == 0 && proc.st_dev != root.st_dev) {
    EXPECT_EQ(GetFileAttributesA(u"Z:\\proc") & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT),
              FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
  }
}

TEST_F(FilesTest, LengthsAreSixtyFourBit) {
  machine.MakeSparseFile("big.bin", (std::int64_t{5} << 30) + 3);
  machine.MakeFile("small.txt", "12345");
  machine.MakeFolder("folder");
  EXPECT_EQ(GetFileLength(machine.Path("big.bin")), (std::int64_t{5} << 30) + 3);
  EXPECT_EQ(GetFileLength(machine.Path("small.txt")), 5);
  EXPECT_EQ(GetFileLength(machine.Path("folder")), 0);
  EXPECT_EQ(GetFileLength(machine.Path("missing.txt")), std::nullopt);
}

TEST_F(FilesTest, CreateDirectoryResults) {
  EXPECT_TRUE(CreateDirectoryA(machine.Path("New Folder")));
  EXPECT_TRUE(fs::is_directory(machine.Host("New Folder")));
  EXPECT_FALSE(CreateDirectoryA(machine.Path("new folder")));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(CreateDirectoryA(machine.Path("a/b")));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(CreateDirectoryA(u"C:\\"));
  EXPECT_TRUE(CreateDirectoryA(machine.Path("trail\\")));
  EXPECT_TRUE(fs::is_directory(machine.Host("trail")));
}

TEST_F(FilesTest, RemoveDirectoryResults) {
  machine.MakeFile("full/f.txt", "x");
  machine.MakeFolder("empty");
  machine.MakeFile("file.txt", "x");
  EXPECT_FALSE(RemoveDirectoryA(machine.Path("full")));
  EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
  EXPECT_TRUE(RemoveDirectoryA(machine.Path("EMPTY")));
  EXPECT_FALSE(machine.Exists("empty"));
  EXPECT_FALSE(RemoveDirectoryA(machine.Path("file.txt")));
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  EXPECT_FALSE(RemoveDirectoryA(machine.Path("missing")));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(RemoveDirectoryA(u"C:\\"));
  EXPECT_TRUE(fs::is_directory(machine.Prefix() + "/drive_c"));
}

TEST_F(FilesTest, RemovingALinkedFolderRemovesOnlyTheLink) {
  machine.MakeFile("target/keep.txt", "x");
  machine.MakeLink("link", machine.Host("target"));
  EXPECT_TRUE(RemoveDirectoryA(machine.Path("link")));
  EXPECT_FALSE(machine.Exists("link"));
  EXPECT_EQ(machine.ReadFile("target/keep.txt"), "x");
}

TEST_F(FilesTest, MountPointsAreNeverRemoved) {
  struct stat proc, root;
  if (::stat("/proc", &proc) != 0 || ::stat("/", &root) != 0 || proc.st_dev == root.st_dev)
    GTEST_SKIP() << "no separate /proc";
  EXPECT_FALSE(RemoveDirectoryA(u"Z:\\proc"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(FilesTest, DeleteFileResults) {
  machine.MakeFile("f.txt", "x");
  machine.MakeFile("ro.txt", "x");
  SetMode("ro.txt", 0444);
  machine.MakeFolder("folder");
  EXPECT_TRUE(DeleteFileA(machine.Path("F.TXT")));
  EXPECT_FALSE(machine.Exists("f.txt"));
  EXPECT_FALSE(DeleteFileA(machine.Path("ro.txt")));  // read-only holds, even for root
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(machine.Exists("ro.txt"));
  EXPECT_TRUE(SetFileAttributesA(machine.Path("ro.txt"), 0));
  EXPECT_TRUE(DeleteFileA(machine.Path("ro.txt")));
  EXPECT_FALSE(DeleteFileA(machine.Path("folder")));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(DeleteFileA(machine.Path("missing.txt")));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(DeleteFileA(machine.Path("nofolder/missing.txt")));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

// What a user without rights meets; root would be let through by the host, so the
// calls run in a child without privileges.
TEST_F(FilesTest, CallsWithoutRightsAreRefused) {
  machine.MakeFile("plain.txt", "p");
  machine.MakeFile("locked/in.txt", "in");
  machine.MakeFile("secret.txt", "s");
  machine.MakeFile("wonly.txt", "w");
  machine.MakeFile("closed/Inner.txt", "i");
  SetMode("locked", 0555);
  SetMode("secret.txt", 0);
  SetMode("wonly.txt", 0200);
  SetMode("closed", 0);
  auto report = machine.RunUnprivileged([&] {
    std::string wrong;
    auto expect = [&](bool ok, const char* what) {
      DWORD e = GetLastError();
      if (!ok) wrong += std::string(what) + " succeeded; ";
      else if (e != ERROR_ACCESS_DENIED) wrong += std::string(what) + ": error " + std::to_string(e) + "; ";
    };
    auto opens = [&](const char* rel, DWORD access, DWORD creation) {
      HANDLE h = CreateFileA(machine.Path(rel), access, FILE_SHARE_READ, creation);
      if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
      return h != INVALID_HANDLE_VALUE;
    };
    expect(!DeleteFileA(machine.Path("locked/in.txt")), "deletion in a folder without write rights");
    expect(!CreateDirectoryA(machine.Path("locked/new")), "folder in a folder without write rights");
    expect(!opens("locked/new.txt", GENERIC_WRITE, CREATE_NEW), "new file in a folder without write rights");
    expect(!CopyFileA(machine.Path("plain.txt"), machine.Path("locked/copy.txt"), false),
           "copy into a folder without write rights");
    expect(!MoveFileExA(machine.Path("locked/in.txt"), machine.Path("moved.txt"), 0),
           "move out of a folder without write rights");
    expect(!opens("secret.txt", GENERIC_READ, OPEN_EXISTING), "reading an unreadable file");
    expect(!CopyFileA(machine.Path("secret.txt"), machine.Path("copy.txt"), false), "copy of an unreadable file");
    // A file that may be written but not read refuses an open for both.
    expect(!opens("wonly.txt", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING), "read-write open of a write-only file");
    if (!opens("wonly.txt", GENERIC_WRITE, OPEN_EXISTING)) wrong += "write open of a write-only file failed; ";
    expect(GetFileAttributesA(machine.Path("closed/inner.txt")) == INVALID_FILE_ATTRIBUTES,
           "attributes inside a folder that cannot be entered");
    return wrong;
  });
  if (!report) GTEST_SKIP() << "no unprivileged child can be made here";
  EXPECT_EQ(*report, "");
  EXPECT_EQ(machine.ReadFile("locked/in.txt"), "in");
  EXPECT_EQ(machine.List("locked"), std::vector<std::string>{"in.txt"});  // no copy, no temporary
  EXPECT_FALSE(machine.Exists("copy.txt"));
  EXPECT_FALSE(machine.Exists("moved.txt"));
  SetMode("wonly.txt", 0600);  // readable again for this process, root or not
  EXPECT_EQ(machine.ReadFile("wonly.txt"), "w");
}

TEST_F(FilesTest, DeletingALinkNeverTouchesItsTarget) {
  machine.MakeFile("target.txt", "keep");
  machine.MakeLink("link.txt", machine.Host("target.txt"));
  SetMode("target.txt", 0444);
  EXPECT_TRUE(DeleteFileA(machine.Path("link.txt")));
  EXPECT_FALSE(machine.Exists("link.txt"));
  EXPECT_EQ(machine.ReadFile("target.txt"), "keep");
}

TEST_F(FilesTest, CopyKeepsContentTimesAndAttributes) {
  machine.MakeFile("src.bin", std::string("a\0b\xff", 4));
  struct timespec times[2] = {{1000000000, 0}, {1200000000, 500}};
  ASSERT_EQ(::utimensat(AT_FDCWD, machine.Host("src.bin").c_str(), times, 0), 0);
  ASSERT_TRUE(SetFileAttributesA(machine.Path("src.bin"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  ASSERT_TRUE(CopyFileA(machine.Path("src.bin"), machine.Path("Dst.bin"), true));
  EXPECT_EQ(machine.ReadFile("Dst.bin"), std::string("a\0b\xff", 4));
  struct stat st;
  ASSERT_EQ(::stat(machine.Host("Dst.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);
  EXPECT_EQ(GetFileAttributesA(machine.Path("dst.bin")), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(machine.List(), (std::vector<std::string>{"Dst.bin", "src.bin"}));  // no temporary left
}

TEST_F(FilesTest, CopyOfAReadOnlyHiddenFileKeepsBoth) {
  machine.MakeFile("rh.txt", "x");
  ASSERT_TRUE(SetFileAttributesA(machine.Path("rh.txt"), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(CopyFileA(machine.Path("rh.txt"), machine.Path("copy.txt"), true));
  EXPECT_EQ(GetFileAttributesA(machine.Path("copy.txt")), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(machine.ReadFile("copy.txt"), "x");
}

// Every mode comes over whole: those the umask would cut, set-id bits, a read-only
// file, and a folder whose default ACL would shape new files otherwise.
TEST_F(FilesTest, CopyKeepsTheModeExactly) {
  machine.MakeFolder("acl");
  // A default ACL of user::rwx group::--- other::--- in the kernel's xattr form.
  const std::uint16_t acl[] = {2, 0, 0x01, 07, 0xFFFF, 0xFFFF, 0x04, 0, 0xFFFF, 0xFFFF, 0x20, 0, 0xFFFF, 0xFFFF};
  const bool aclSet = ::setxattr(machine.Host("acl").c_str(), "system.posix_acl_default", acl, sizeof acl, 0) == 0;
  machine.MakeLink("acl-link", machine.Host("acl"));
  struct Case {
    mode_t mode;
    const char* folder;
  };
  const Case cases[] = {{0644, ""},     {0600, ""},     {0640, ""},     {0755, ""},         {0666, ""},
                        {0777, ""},     {0604, ""},     {0444, ""},     {02755, ""},        {04711, ""},
                        {0644, "acl/"}, {0666, "acl/"}, {0400, "acl/"}, {0644, "acl-link/"}};
  int n = 0;
  for (const Case& c : cases) {
    if (*c.folder && !aclSet) continue;
    char octal[16];
    std::snprintf(octal, sizeof octal, "%04o ", static_cast<unsigned>(c.mode));
    SCOPED_TRACE(octal + std::string(c.folder));
    const std::string source = "src" + std::to_string(n), target = std::string(c.folder) + "copy" + std::to_string(n);
    ++n;
    machine.MakeFile(source, "bytes");
    SetMode(source, c.mode);
    ASSERT_TRUE(CopyFileA(machine.Path(source), machine.Path(target), true));
    struct stat st;
    ASSERT_EQ(::stat(machine.Host(target).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    EXPECT_EQ(machine.ReadFile(target), "bytes");
  }
}

// A copy leaves its two files open for the reads of a verification right after.
// What another program does to either name meanwhile is seen as a fresh open
// would see it: a file renamed over it is that file, a file written to shows its
// new bytes, a file held denying reading is refused.
TEST_F(FilesTest, ReadsRightAfterACopySeeWhatOthersDidMeanwhile) {
  struct Case {
    const char* name;
    const char* opened;  // "src" or "dst"
    std::function<void()> meanwhile;
    bool opens;
    const char* content;  // nullptr: a look without reading
  };
  HANDLE holder = INVALID_HANDLE_VALUE;
  auto elsewhere = [](std::function<void()> change) {
    std::thread other(std::move(change));
    other.join();
  };
  const Case cases[] = {
      {"nothing, the copy", "dst", [] {}, true, "source bytes"},
      {"nothing, the source", "src", [] {}, true, "source bytes"},
      {"the copy renamed over", "dst",
       [&] {
         elsewhere([this] {
           machine.MakeFile("other", "other bytes");
           fs::rename(machine.Host("other"), machine.Host("dst"));
         });
       },
       true, "other bytes"},
      {"the source renamed over", "src",
       [&] {
         elsewhere([this] {
           machine.MakeFile("other", "newer source");
           fs::rename(machine.Host("other"), machine.Host("src"));
         });
       },
       true, "newer source"},
      {"the copy written to", "dst",
       [&] { elsewhere([this] { std::ofstream(machine.Host("dst"), std::ios::app) << " and more"; }); }, true,
       "source bytes and more"},
      {"the copy renamed over, a look", "dst",
       [&] {
         elsewhere([this] {
           machine.MakeFile("other", "other bytes");
           fs::rename(machine.Host("other"), machine.Host("dst"));
         });
       },
       true, nullptr},
      {"the source renamed over, a look", "src",
       [&] {
         elsewhere([this] {
           machine.MakeFile("other", "newer source");
           fs::rename(machine.Host("other"), machine.Host("src"));
         });
       },
       true, nullptr},
      {"the copy removed", "dst", [&] { elsewhere([this] { fs::remove(machine.Host("dst")); }); }, false, nullptr},
      {"the copy held denying reading", "dst",
       [&] { holder = CreateFileA(machine.Path("dst"), GENERIC_WRITE, FILE_SHARE_WRITE, OPEN_EXISTING); }, false,
       nullptr},
      {"the source held denying reading", "src",
       [&] { holder = CreateFileA(machine.Path("src"), GENERIC_READ, FILE_SHARE_WRITE, OPEN_EXISTING); }, false,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink(machine.Host("dst").c_str());
    machine.MakeFile("src", "source bytes");
    ASSERT_TRUE(CopyFileA(machine.Path("src"), machine.Path("dst"), false));
    c.meanwhile();
    const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const bool reads = c.content || !c.opens;
    HANDLE h = CreateFileA(machine.Path(c.opened), reads ? GENERIC_READ : 0, kShareAll, OPEN_EXISTING);
    ASSERT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
    if (holder != INVALID_HANDLE_VALUE) {
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
      CloseHandle(holder);
      holder = INVALID_HANDLE_VALUE;
    }
    if (!c.opens) continue;
    char buf[64] = {};
    DWORD read = 0;
    if (reads) {
      ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &read));
      EXPECT_EQ(std::string(buf, read), c.content);
    } else {
      EXPECT_FALSE(ReadFile(h, buf, sizeof buf, &read));  // a look reads nothing
    }
    BY_HANDLE_FILE_INFORMATION info;
    ASSERT_TRUE(GetFileInformationByHandle(h, info));
    struct stat st;
    ASSERT_EQ(::stat(machine.Host(c.opened).c_str(), &st), 0);
    EXPECT_EQ((std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow, st.st_ino);
    EXPECT_EQ(info.nFileSizeLow, static_cast<DWORD>(st.st_size));
    EXPECT_FALSE(WriteFile(h, "x", 1, nullptr));  // opened for reading only, whatever it came from
    CloseHandle(h);
  }
}

// The opens after a copy, one after the other as a verification, a look and a
// deletion make them: each reads from the start, and a file another program holds
// denying deletion stays.
TEST_F(FilesTest, OpensInTurnAfterACopyEachStartAtTheBeginning) {
  const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  machine.MakeFolder("from");
  machine.MakeFile("from/src", "0123456789");
  const Text source = machine.Path("from/src");
  auto readFour = [&](bool sequential, bool thenSeek) {
    HANDLE h = CreateFileA(source, GENERIC_READ, kShareAll, OPEN_EXISTING);
    if (h == INVALID_HANDLE_VALUE) return std::string("not opened");
    char buf[4];
    DWORD read = 0;
    bool ok = sequential ? ReadFile(h, buf, 4, &read) : ReadFileAt(h, 0, buf, 4, &read);
    if (thenSeek) ok = ok && SetFilePointerEx(h, 7, nullptr, FILE_BEGIN);
    CloseHandle(h);
    return ok ? std::string(buf, read) : std::string("not read");
  };
  auto look = [&] {
    HANDLE h = CreateFileA(source, 0, kShareAll, OPEN_EXISTING);
    BY_HANDLE_FILE_INFORMATION info;
    bool ok = h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, info) && info.nFileSizeLow == 10;
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    return ok;
  };
  ASSERT_TRUE(CopyFileA(source, machine.Path("dst"), false));
  EXPECT_EQ(readFour(false, false), "0123");
  EXPECT_TRUE(look());
  EXPECT_EQ(readFour(false, false), "0123");
  // Held denying deletion by another program (another thread here: what a copy
  // leaves open is its own thread's).
  HANDLE holder = INVALID_HANDLE_VALUE;
  std::thread([&] { holder = CreateFileA(source, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING); }).join();
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(DeleteWithin(machine.Path("from"), source, DELETE_WITHIN_FILE));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_TRUE(machine.Exists("from/src"));
  CloseHandle(holder);
  // Reads from where the last one stopped, a seek: the next open starts at 0.
  for (bool thenSeek : {false, true}) {
    SCOPED_TRACE(thenSeek ? "read, then seek" : "read");
    ASSERT_TRUE(CopyFileA(source, machine.Path("dst"), false));
    EXPECT_EQ(readFour(true, thenSeek), "0123");
    EXPECT_EQ(readFour(true, false), "0123");
  }
  ASSERT_TRUE(CopyFileA(source, machine.Path("dst"), false));
  EXPECT_EQ(readFour(false, false), "0123");
  EXPECT_TRUE(DeleteWithin(machine.Path("from"), source, DELETE_WITHIN_FILE));
  EXPECT_FALSE(machine.Exists("from/src"));
}

// What a copy leaves open goes with the next open that does not take it, and with
// the thread.
TEST_F(FilesTest, NothingACopyLeftOpenOutlivesTheNextOpenOrItsThread) {
  auto openFiles = [] {
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) n += entry.is_symlink();
    return n;
  };
  machine.MakeFile("src", "bytes");
  machine.MakeFile("other", "x");
  const std::size_t before = openFiles();
  ASSERT_TRUE(CopyFileA(machine.Path("src"), machine.Path("dst"), false));
  HANDLE h = CreateFileA(machine.Path("other"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_EQ(openFiles(), before);
  std::thread([this] { ASSERT_TRUE(CopyFileA(machine.Path("src"), machine.Path("dst2"), false)); }).join();
  EXPECT_EQ(openFiles(), before);
}

TEST_F(FilesTest, CopyFailIfExistsAndOverwrite) {
  machine.MakeFile("a.txt", "new");
  machine.MakeFile("b.txt", "old");
  EXPECT_FALSE(CopyFileA(machine.Path("a.txt"), machine.Path("B.TXT"), true));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_EQ(machine.ReadFile("b.txt"), "old");
  EXPECT_TRUE(CopyFileA(machine.Path("a.txt"), machine.Path("B.TXT"), false));
  EXPECT_EQ(machine.ReadFile("b.txt"), "new");
  EXPECT_FALSE(machine.Exists("B.TXT"));  // the existing name is the one replaced
  machine.MakeFile("ro.txt", "ro");
  SetMode("ro.txt", 0444);
  EXPECT_FALSE(CopyFileA(machine.Path("a.txt"), machine.Path("ro.txt"), false));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(machine.ReadFile("ro.txt"), "ro");
}

TEST_F(FilesTest, CopyOntoItselfLeavesTheFileWhole) {
  machine.MakeFile("self.txt", "precious");
  EXPECT_FALSE(CopyFileA(machine.Path("self.txt"), machine.Path("SELF.txt"), false));
  EXPECT_EQ(machine.ReadFile("self.txt"), "precious");
  machine.MakeLink("alias.txt", machine.Host("self.txt"));
  EXPECT_FALSE(CopyFileA(machine.Path("alias.txt"), machine.Path("self.txt"), false));
  EXPECT_EQ(machine.ReadFile("self.txt"), "precious");
}

TEST_F(FilesTest, CopyErrors) {
  machine.MakeFolder("folder");
  machine.MakeFile("a.txt", "x");
  EXPECT_FALSE(CopyFileA(machine.Path("missing"), machine.Path("x"), false));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(CopyFileA(machine.Path("folder"), machine.Path("x"), false));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  ASSERT_EQ(::mkfifo(machine.Host("pipe").c_str(), 0600), 0);
  EXPECT_FALSE(CopyFileA(machine.Path("pipe"), machine.Path("x"), false));  // and no hang
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(CreateFileA(machine.Path("pipe"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(CopyFileA(machine.Path("a.txt"), machine.Path("nofolder/x"), false));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(CopyFileA(machine.Path("a.txt"), machine.Path("folder"), false));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(machine.Exists("x"));
}

// The open that found the target absent spares the copy a second lookup; what
// came into being there meanwhile is still met as the copy onto it meets it.
TEST_F(FilesTest, ACopyAfterAMissedOpenMeetsWhatCameThereMeanwhile) {
  struct Case {
    const char* name;
    std::function<void()> meanwhile;
    bool copied;
    DWORD error;
    const char* replaced;  // the entry that holds the copy, or keeps its bytes
    const char* absent;    // an entry that must not be there
  };
  const Case cases[] = {
      {"nothing", [] {}, true, ERROR_SUCCESS, "dst/f.txt", nullptr},
      {"a look at the source by this program",
       [this] {
         HANDLE h = CreateFileA(machine.Path("src.txt"), 0, FILE_SHARE_READ, OPEN_EXISTING);
         ASSERT_NE(h, INVALID_HANDLE_VALUE);
         CloseHandle(h);
       },
       true, ERROR_SUCCESS, "dst/f.txt", nullptr},
      {"a file in this case by another program", [this] { machine.MakeFile("dst/f.txt", "other"); }, true,
       ERROR_SUCCESS, "dst/f.txt", nullptr},
      {"a read-only file by another program",
       [this] {
         machine.MakeFile("dst/f.txt", "kept");
         SetMode("dst/f.txt", 0444);
       },
       false, ERROR_ACCESS_DENIED, "dst/f.txt", nullptr},
      {"a folder by another program", [this] { machine.MakeFolder("dst/f.txt"); }, false, ERROR_ACCESS_DENIED, nullptr,
       nullptr},
      {"a file in other case by this program",
       [this] {
         HANDLE h = CreateFileA(machine.Path("dst/F.TXT"), GENERIC_WRITE, 0, CREATE_NEW);
         ASSERT_NE(h, INVALID_HANDLE_VALUE);
         CloseHandle(h);
       },
       true, ERROR_SUCCESS, "dst/F.TXT", "dst/f.txt"},
      {"the folder gone", [this] { fs::remove_all(machine.Host("dst")); }, false, ERROR_PATH_NOT_FOUND, nullptr,
       nullptr},
  };
  machine.MakeFile("src.txt", "new bytes");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(machine.Host("dst"));
    machine.MakeFolder("dst");
    EXPECT_EQ(CreateFileA(machine.Path("dst/f.txt"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING),
              INVALID_HANDLE_VALUE);
    c.meanwhile();
    EXPECT_EQ(CopyFileA(machine.Path("src.txt"), machine.Path("dst/f.txt"), false), c.copied);
    if (!c.copied) {
      EXPECT_EQ(GetLastError(), c.error);
    }
    if (c.replaced) {
      EXPECT_EQ(machine.ReadFile(c.replaced), c.copied ? "new bytes" : "kept");
    }
    if (c.absent) {
      EXPECT_FALSE(machine.Exists(c.absent));
    }
    if (machine.Exists("dst")) {
      for (const auto& entry : fs::directory_iterator(machine.Host("dst")))
        EXPECT_NE(entry.path().filename().string().rfind(".zemfo-copy-", 0), 0u) << entry.path();
    }
  }
  // Only a copy onto that very path right after is spared the lookup.
  machine.MakeFolder("dst");
  EXPECT_EQ(CreateFileA(machine.Path("dst/g.txt"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  machine.MakeFile("dst/G.TXT", "other");
  EXPECT_TRUE(CopyFileA(machine.Path("src.txt"), machine.Path("dst/G.txt"), false));
  EXPECT_EQ(machine.ReadFile("dst/G.TXT"), "new bytes");
}

TEST_F(FilesTest, ACopyOfASourceHeldDenyingReadIsRefused) {
  machine.MakeFile("src.txt", "bytes");
  struct Case {
    DWORD share;
    bool copied;
  };
  for (const Case c : {Case{0, false}, Case{FILE_SHARE_WRITE, false}, Case{FILE_SHARE_READ, true}}) {
    SCOPED_TRACE(c.share);
    ::unlink(machine.Host("copy.txt").c_str());
    HANDLE h = CreateFileA(machine.Path("src.txt"), GENERIC_READ, c.share, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(CopyFileA(machine.Path("src.txt"), machine.Path("copy.txt"), false), c.copied);
    if (!c.copied) {
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    }
    EXPECT_EQ(machine.Exists("copy.txt"), c.copied);
    CloseHandle(h);
  }
}

TEST_F(FilesTest, CopyOfASparseLargeFileKeepsItsLength) {
  machine.MakeSparseFile("big.bin", (std::int64_t{1} << 32) + 17);
  ASSERT_TRUE(CopyFileA(machine.Path("big.bin"), machine.Path("copy.bin"), true));
  EXPECT_EQ(GetFileLength(machine.Path("copy.bin")), (std::int64_t{1} << 32) + 17);
}

TEST_F(FilesTest, MoveRules) {
  machine.MakeFile("a.txt", "a");
  machine.MakeFile("b.txt", "b");
  EXPECT_FALSE(MoveFileExA(machine.Path("a.txt"), machine.Path("B.txt"), 0));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(machine.ReadFile("a.txt"), "a");
  EXPECT_TRUE(MoveFileExA(machine.Path("a.txt"), machine.Path("B.txt"), MOVEFILE_REPLACE_EXISTING));
  EXPECT_FALSE(machine.Exists("a.txt"));
  EXPECT_EQ(machine.ReadFile("b.txt"), "a");
  EXPECT_TRUE(MoveFileExA(machine.Path("b.txt"), machine.Path("sub.txt"), 0));
  EXPECT_EQ(machine.ReadFile("sub.txt"), "a");
  EXPECT_FALSE(MoveFileExA(machine.Path("missing"), machine.Path("x"), 0));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(MoveFileExA(machine.Path("sub.txt"), machine.Path("nofolder/x"), 0));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(machine.ReadFile("sub.txt"), "a");
}

TEST_F(FilesTest, MoveChangingOnlyTheCaseRenames) {
  machine.MakeFile("name.txt", "n");
  EXPECT_TRUE(MoveFileExA(machine.Path("name.txt"), machine.Path("NAME.TXT"), 0));
  EXPECT_EQ(machine.List(), std::vector<std::string>{"NAME.TXT"});
  EXPECT_EQ(machine.ReadFile("NAME.TXT"), "n");
}

TEST_F(FilesTest, MoveOntoAnotherLinkOfTheSameFile) {
  machine.MakeFile("a.txt", "same");
  machine.MakeFolder("sub");
  ASSERT_EQ(::link(machine.Host("a.txt").c_str(), machine.Host("b.txt").c_str()), 0);
  ASSERT_EQ(::link(machine.Host("a.txt").c_str(), machine.Host("sub/c.txt").c_str()), 0);
  EXPECT_FALSE(MoveFileExA(machine.Path("a.txt"), machine.Path("b.txt"), 0));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(machine.Exists("a.txt"));
  EXPECT_TRUE(MoveFileExA(machine.Path("a.txt"), machine.Path("B.TXT"), MOVEFILE_REPLACE_EXISTING));
  EXPECT_FALSE(machine.Exists("a.txt"));
  EXPECT_TRUE(MoveFileExA(machine.Path("b.txt"), machine.Path("sub/c.txt"), MOVEFILE_REPLACE_EXISTING));
  EXPECT_FALSE(machine.Exists("b.txt"));
  EXPECT_EQ(machine.ReadFile("sub/c.txt"), "same");
}

TEST_F(FilesTest, MoveFoldersWithinTheVolume) {
  machine.MakeFile("dir/f.txt", "x");
  machine.MakeFolder("other");
  EXPECT_TRUE(MoveFileExA(machine.Path("dir"), machine.Path("moved"), 0));
  EXPECT_EQ(machine.ReadFile("moved/f.txt"), "x");
  EXPECT_FALSE(MoveFileExA(machine.Path("moved"), machine.Path("other"), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(machine.ReadFile("moved/f.txt"), "x");
}

TEST_F(FilesTest, MoveAcrossVolumesNeedsCopyAllowed) {
  std::string other = "/dev/shm";
  struct stat a, b;
  if (::stat(other.c_str(), &a) != 0 || ::stat(machine.Data().c_str(), &b) != 0 || a.st_dev == b.st_dev ||
      ::access(other.c_str(), W_OK) != 0)
    GTEST_SKIP() << "no second writable volume";
  std::string name = other + "/zemfo-move-" + std::to_string(::getpid());
  machine.MakeFile("m.txt", "moving");
  Text target = host::FromHostPath(name);
  EXPECT_FALSE(MoveFileExA(machine.Path("m.txt"), target, 0));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SAME_DEVICE);
  EXPECT_TRUE(machine.Exists("m.txt"));
  EXPECT_TRUE(MoveFileExA(machine.Path("m.txt"), target, MOVEFILE_COPY_ALLOWED));
  EXPECT_FALSE(machine.Exists("m.txt"));
  EXPECT_EQ(GetFileLength(target), 6);
  ::unlink(name.c_str());
}

TEST_F(FilesTest, PathFileExistsForFilesAndFolders) {
  machine.MakeFile("f.txt");
  machine.MakeFolder("d");
  EXPECT_TRUE(PathFileExistsA(machine.Path("F.txt")));
  EXPECT_TRUE(PathFileExistsA(machine.Path("D")));
  EXPECT_TRUE(PathFileExistsA(machine.Path("d\\")));
  EXPECT_FALSE(PathFileExistsA(machine.Path("g.txt")));
  EXPECT_FALSE(PathFileExistsA(u"Q:\\"));
  EXPECT_TRUE(PathFileExistsA(u"C:\\"));
}

class SpecialFiles : public TempPrefixTest, public ::testing::WithParamInterface<SpecialKind> {
 protected:
  void SetUp() override {
    std::string why = testing_support::MakeSpecial(GetParam(), machine.Host("special"));
    if (!why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(::lstat(machine.Host("special").c_str(), &before_), 0);
    machine.MakeFile("plain.txt", "text");
  }
  // The entry is still the one made, of its kind.
  void ExpectUntouched() {
    struct stat now{};
    ASSERT_EQ(::lstat(machine.Host("special").c_str(), &now), 0) << "the entry is gone";
    EXPECT_EQ(now.st_ino, before_.st_ino);
    EXPECT_EQ(now.st_mode, before_.st_mode);
    EXPECT_EQ(now.st_rdev, before_.st_rdev);
  }
  struct stat before_{};
};

TEST_P(SpecialFiles, AreNeitherDeletedReplacedTruncatedNorMoved) {
  const Text special = machine.Path("SPECIAL"), plain = machine.Path("plain.txt");
  struct Step {
    const char* what;
    std::function<bool()> call;
  } steps[] = {
      {"DeleteFileA", [&] { return DeleteFileA(special); }},
      {"MoveFileExA over it", [&] { return MoveFileExA(plain, special, MOVEFILE_REPLACE_EXISTING); }},
      {"MoveFileExA over it, copy allowed",
       [&] { return MoveFileExA(plain, special, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED); }},
      {"MoveFileExA of it", [&] { return MoveFileExA(special, machine.Path("moved"), 0); }},
      {"CopyFileA over it", [&] { return CopyFileA(plain, special, false); }},
      {"CreateFileA CREATE_ALWAYS", [&] {
         HANDLE h = CreateFileA(special, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
         if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
         return h != INVALID_HANDLE_VALUE;
       }},
      {"CreateFileA TRUNCATE_EXISTING", [&] {
         HANDLE h = CreateFileA(special, GENERIC_WRITE, FILE_SHARE_READ, TRUNCATE_EXISTING);
         if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
         return h != INVALID_HANDLE_VALUE;
       }},
  };
  for (const Step& step : steps) {
    SetLastError(0);
    EXPECT_FALSE(step.call()) << step.what;
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << step.what;
    ExpectUntouched();
  }
  EXPECT_EQ(machine.ReadFile("plain.txt"), "text");
  EXPECT_FALSE(machine.Exists("moved"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpecialFiles,
                         ::testing::Values(SpecialKind::CharDevice, SpecialKind::Fifo, SpecialKind::Socket),
                         [](const auto& p) { return std::string(testing_support::SpecialName(p.param)); });

}  // namespace

// File and folder calls by path: attributes, lengths, folders, deletion, copy and
// move, with Windows' results and error codes.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host/files.h"
#include "platform/host/tree.h"
#include "platform/kernel/internal.h"

namespace {

constexpr const char* kDosAttrib = "user.DOSATTRIB";
constexpr win::DWORD kDosBits =
    win::FILE_ATTRIBUTE_HIDDEN | win::FILE_ATTRIBUTE_SYSTEM | win::FILE_ATTRIBUTE_ARCHIVE;

// user.DOSATTRIB as Wine and older Samba write it, in text ("0x20"), or as newer
// Samba does: an empty text, then version, version again, valid flags and the
// attribute word, little-endian.
bool ReadDosAttrib(const std::string& path, win::DWORD& bits) {
  std::string value;
  if (host::ReadLinkAttribute(path, kDosAttrib, value) != 0 || value.empty()) return false;
  const int n = static_cast<int>(value.size());
  unsigned char buf[256];
  std::memcpy(buf, value.data(), value.size());
  buf[n] = 0;
  if (n >= 2 && buf[0] == '0' && (buf[1] == 'x' || buf[1] == 'X')) {
    char* text = reinterpret_cast<char*>(buf);
    char* end = nullptr;
    unsigned long v = std::strtoul(text + 2, &end, 16);
    if (end == text + 2) return false;
    bits = static_cast<win::DWORD>(v);
    return true;
  }
  auto u16 = [&](int at) { return static_cast<unsigned>(buf[at] | (buf[at + 1] << 8)); };
  auto u32 = [&](int at) { return static_cast<win::DWORD>(u16(at) | (u16(at + 2) << 16)); };
  if (n >= 16 && buf[0] == 0) {
    unsigned version = u16(2);
    if (version >= 3 && version <= 5 && u16(4) == version && (u32(8) & 1u)) {
      bits = u32(12);
      return true;
    }
  }
  return false;
}

// 0, or the errno of the write.
int WriteDosAttrib(const std::string& path, win::DWORD bits) {
  char buf[32];
  int n = std::snprintf(buf, sizeof buf, "0x%x", bits);
  const int err = host::WriteLinkAttribute(path, kDosAttrib, std::string(buf, static_cast<std::size_t>(n)));
  // A file system without extended attributes keeps only what the mode bits say.
  return err == ENOTSUP ? 0 : err;
}

std::string BaseName(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DirName(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool LstatPath(const Text& path, kernel::HostPath& hp, struct stat& st, win::DWORD& error) {
  if (!kernel::Resolve(path, hp, error)) return false;
  int err = 0;
  if (!kernel::LstatOf(hp, st, err)) {
    error = kernel::MissingError(hp, err);
    return false;
  }
  return true;
}

bool ReadOnly(const struct stat& st) { return !S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR); }

// Devices, pipes and sockets: Windows can neither delete nor replace such a name.
bool Special(const struct stat& st) {
  return S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Where a whole-file copy stopped, as the Windows copy reports it.
bool CopyFailure(const host::CopyResult& copied) {
  switch (copied.step) {
    case host::CopyStep::None: return true;
    case host::CopyStep::Source: return kernel::Fail(kernel::ErrorFromErrno(copied.err));
    case host::CopyStep::NotAFile: return kernel::Fail(win::ERROR_ACCESS_DENIED);
    case host::CopyStep::Temporary:
      return kernel::Fail(copied.err == ENOENT ? win::ERROR_PATH_NOT_FOUND : kernel::ErrorFromErrno(copied.err));
    case host::CopyStep::Data:
    case host::CopyStep::PutInPlace: break;
  }
  return kernel::Fail(copied.err == EEXIST ? win::ERROR_FILE_EXISTS : kernel::ErrorFromErrno(copied.err));
}

bool CopyFileHost(const std::string& source, const std::string& target, bool failIfExists) {
  return CopyFailure(host::CopyFileWhole(source, target, failIfExists, kDosAttrib));
}

struct AbsentPath {
  bool known = false;
  Text path;
  kernel::HostPath resolved;
};
thread_local AbsentPath lastAbsent;

// The rules of the Windows calls for a deletion by folder handles: entries in the
// order a listing gives them, a name the ANSI page cannot express out of reach (a
// find record would carry a substitute that names nothing), a file held without
// sharing deletion kept (its attributes cleared all the same, as the attribute call
// before the deletion does), a read-only folder refused.
host::RemoveRules WindowsRemoveRules(bool stopAtFirstFailure) {
  host::RemoveRules rules;
  rules.stopAtFirstFailure = stopAtFirstFailure;
  rules.fileFailuresCount = false;
  rules.order = [](std::vector<std::string>& names) {
    std::vector<Text> upper(names.size());
    std::vector<std::size_t> order(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      upper[i] = vb::UCase(cp::FromUtf8(names[i]));
      order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return upper[a] < upper[b]; });
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (std::size_t i : order) sorted.push_back(std::move(names[i]));
    names = std::move(sorted);
  };
  rules.reachable = [](const std::string& name) { return cp::ToUtf8(cp::ThroughAnsi(cp::FromUtf8(name))) == name; };
  rules.fileMayGo = [](int dirfd, const std::string& name, const struct stat& st) {
    if (!S_ISREG(st.st_mode)) return true;  // devices, pipes, sockets: the name goes, nothing is opened
    // The file a copy just verified is still open here (a move deletes its source).
    const int keptFd = kernel::KeptDescriptor(st.st_dev, st.st_ino);
    host::FileHandle file = keptFd >= 0 ? host::FileHandle(keptFd) : host::OpenFileAt(dirfd, name);
    if (!file.IsOpen()) return true;
    struct stat opened = st;
    bool held = (keptFd >= 0 || (host::FileStatus(file, opened) == 0 && SameFile(opened, st))) &&
                kernel::DeleteDeniedFd(file.Fd());
    if (held) {
      host::SetFileMode(file, (opened.st_mode & 07777) | S_IWUSR);
      host::WriteFileAttribute(file, kDosAttrib, "0x0");
    }
    if (keptFd >= 0) file.Release();  // it stays kept
    return !held;
  };
  rules.folderMayGo = [](const struct stat& st) { return (st.st_mode & S_IWUSR) != 0; };
  return rules;
}

win::DWORD DeletionError(int err, bool oneFile) {
  switch (err) {
    case ELOOP:
    case ENOTDIR: return win::ERROR_PATH_NOT_FOUND;  // a folder of the path is a link by now
    case EXDEV:
      return win::ERROR_ACCESS_DENIED;  // or a mount point
    // A file held without sharing deletion; a folder that is a mount point.
    case EBUSY: return oneFile ? win::ERROR_SHARING_VIOLATION : win::ERROR_ACCESS_DENIED;
    case EISDIR: return win::ERROR_DIRECTORY;
    default: return kernel::ErrorFromErrno(err);
  }
}

}  // namespace

namespace kernel {

void RememberAbsent(const Text& path, const HostPath& resolved) {
  lastAbsent.known = true;
  lastAbsent.path = path;
  lastAbsent.resolved = resolved;
}

void ForgetAbsent() { lastAbsent.known = false; }

bool RecallAbsent(const Text& path, HostPath& resolved) {
  if (!lastAbsent.known || lastAbsent.path != path || !lastAbsent.resolved.parentExists) return false;
  resolved = lastAbsent.resolved;
  return true;
}

win::DWORD MissingError(const HostPath& path, int err) {
  if (err == ENOENT) return path.parentExists ? win::ERROR_FILE_NOT_FOUND : win::ERROR_PATH_NOT_FOUND;
  return ErrorFromErrno(err);
}

win::FILETIME FileTimeOf(const struct timespec& ts) {
  std::int64_t ticks = (static_cast<std::int64_t>(ts.tv_sec) + 11644473600LL) * 10000000LL + ts.tv_nsec / 100;
  if (ticks < 0) ticks = 0;
  win::FILETIME ft;
  ft.dwLowDateTime = static_cast<win::DWORD>(static_cast<std::uint64_t>(ticks) & 0xFFFFFFFFu);
  ft.dwHighDateTime = static_cast<win::DWORD>(static_cast<std::uint64_t>(ticks) >> 32);
  return ft;
}

bool IsMountPoint(const std::string& hostPath, const struct stat& st) {
  return S_ISDIR(st.st_mode) && host::IsMountRoot(hostPath);
}

win::DWORD AttributesOf(const std::string& hostPath, const struct stat& st, const std::string& name, bool isDriveRoot,
                        const bool* mountRoot) {
  win::DWORD a = 0;
  if (S_ISLNK(st.st_mode)) {
    a = win::FILE_ATTRIBUTE_REPARSE_POINT;
    struct stat target;
    if (host::Status(hostPath, target) == 0 && S_ISDIR(target.st_mode)) a |= win::FILE_ATTRIBUTE_DIRECTORY;
  } else {
    if (S_ISDIR(st.st_mode)) {
      a = win::FILE_ATTRIBUTE_DIRECTORY;
      if (!isDriveRoot) {
        bool mount = mountRoot ? *mountRoot : IsMountPoint(hostPath, st);
        if (mount) a |= win::FILE_ATTRIBUTE_REPARSE_POINT;
      }
    } else {
      a = win::FILE_ATTRIBUTE_ARCHIVE;  // what a file written on Windows carries
    }
    win::DWORD dos = 0;
    if (ReadDosAttrib(hostPath, dos)) a = (a & ~kDosBits) | (dos & kDosBits);
    if (!(st.st_mode & S_IWUSR)) a |= win::FILE_ATTRIBUTE_READONLY;
  }
  if (!isDriveRoot && name.size() > 1 && name[0] == '.' && name != "..") a |= win::FILE_ATTRIBUTE_HIDDEN;
  if (a == 0) a = win::FILE_ATTRIBUTE_NORMAL;
  return a;
}

}  // namespace kernel

namespace win {

DWORD GetFileAttributesA(const Text& path) {
  kernel::HostPath hp;
  struct stat st;
  DWORD error = 0;
  if (!LstatPath(path, hp, st, error)) {
    SetLastError(error);
    return INVALID_FILE_ATTRIBUTES;
  }
  return kernel::AttributesOf(hp.host, st, BaseName(hp.host), hp.isRoot);
}

bool SetFileAttributesA(const Text& path, DWORD attributes) {
  kernel::HostPath hp;
  struct stat st;
  DWORD error = 0;
  if (!LstatPath(path, hp, st, error)) return kernel::Fail(error);
  if (S_ISLNK(st.st_mode)) return true;  // a link has no mode or attributes of its own here
  mode_t mode = st.st_mode & 07777;
  mode_t wanted = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~mode_t(0222)) : (mode | S_IWUSR);
  DWORD dos = attributes & kDosBits;
  DWORD present = 0;
  bool had = ReadDosAttrib(hp.host, present);
  DWORD implied = S_ISDIR(st.st_mode) ? 0 : FILE_ATTRIBUTE_ARCHIVE;
  bool dosChanges = !((had && (present & kDosBits) == dos) || (!had && dos == implied));
  if (dosChanges) {
    // Extended attributes of a file without the write bit cannot be written:
    // lift it for the write, then give the file the mode it is to have.
    if (!(mode & S_IWUSR)) {
      if (int e = host::SetMode(hp.host, mode | S_IWUSR); e != 0) return kernel::Fail(kernel::ErrorFromErrno(e));
    }
    if (int e = WriteDosAttrib(hp.host, dos); e != 0) {
      host::SetMode(hp.host, mode);
      return kernel::Fail(kernel::ErrorFromErrno(e));
    }
    mode |= S_IWUSR;
  }
  if (wanted != mode) {
    if (int e = host::SetMode(hp.host, wanted); e != 0) return kernel::Fail(kernel::ErrorFromErrno(e));
  }
  return true;
}

bool PathFileExistsA(const Text& path) {
  kernel::HostPath hp;
  DWORD error = 0;
  if (!kernel::Resolve(path, hp, error)) return false;
  struct stat st;
  int err = 0;
  // A dangling link still exists as an entry.
  return kernel::LstatOf(hp, st, err);
}

std::optional<std::int64_t> GetFileLength(const Text& path) {
  kernel::HostPath hp;
  DWORD error = 0;
  if (!kernel::Resolve(path, hp, error)) {
    SetLastError(error);
    return std::nullopt;
  }
  struct stat st;
  int err = 0;
  if (!kernel::StatOf(hp, st, err)) {
    SetLastError(kernel::MissingError(hp, err));
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) return 0;
  return static_cast<std::int64_t>(st.st_size);
}

bool CreateDirectoryA(const Text& path) {
  kernel::ForgetAbsent();
  kernel::ForgetKept();
  kernel::HostPath hp;
  DWORD error = 0;
  if (!kernel::Resolve(path, hp, error)) return kernel::Fail(error);
  if (hp.isRoot) return kernel::Fail(ERROR_ACCESS_DENIED);
  if (!hp.parentExists) return kernel::Fail(ERROR_PATH_NOT_FOUND);
  if (int e = host::CreateFolder(hp.host, 0777); e != 0)
    return kernel::Fail(e == ENOENT || e == ENOTDIR ? ERROR_PATH_NOT_FOUND : kernel::ErrorFromErrno(e));
  kernel::FolderMade(hp.host);
  return true;
}

bool RemoveDirectoryA(const Text& path) {
  kernel::ForgetKept();
  kernel::HostPath hp;
  struct stat st;
  DWORD error = 0;
  if (!LstatPath(path, hp, st, error)) return kernel::Fail(error);
  if (hp.isRoot) return kernel::Fail(ERROR_ACCESS_DENIED);
  if (S_ISLNK(st.st_mode)) {
    // The link itself goes, never what it points at.
    struct stat target;
    if (host::Status(hp.host, target) != 0 || !S_ISDIR(target.st_mode)) return kernel::Fail(ERROR_DIRECTORY);
    if (int e = host::RemoveEntry(hp.host); e != 0) return kernel::Fail(kernel::ErrorFromErrno(e));
    return true;
  }
  if (!S_ISDIR(st.st_mode)) return kernel::Fail(ERROR_DIRECTORY);
  if (kernel::IsMountPoint(hp.host, st)) return kernel::Fail(ERROR_ACCESS_DENIED);
  if (!(st.st_mode & S_IWUSR)) return kernel::Fail(ERROR_ACCESS_DENIED);
  if (int e = host::RemoveFolder(hp.host); e != 0)
    return kernel::Fail(e == EEXIST ? ERROR_DIR_NOT_EMPTY : kernel::ErrorFromErrno(e));
  return true;
}

bool DeleteFileA(const Text& path) {
  kernel::ForgetKept();
  kernel::HostPath hp;
  struct stat st;
  DWORD error = 0;
  if (!LstatPath(path, hp, st, error)) return kernel::Fail(error);
  if (S_ISDIR(st.st_mode) || Special(st)) return kernel::Fail(ERROR_ACCESS_DENIED);
  if (ReadOnly(st)) return kernel::Fail(ERROR_ACCESS_DENIED);
  if (!S_ISLNK(st.st_mode) && kernel::DeleteDenied(hp.host)) return kernel::Fail(ERROR_SHARING_VIOLATION);
  if (int e = host::RemoveEntry(hp.host); e != 0) return kernel::Fail(kernel::ErrorFromErrno(e));
  return true;
}

bool CopyFileA(const Text& source, const Text& target, bool failIfExists) {
  kernel::HostPath src, dst;
  struct stat sst, dstSt;
  DWORD error = 0;
  int err = 0;
  // A target the open just before found absent is taken as resolved then. Its copy
  // is put in place only where still nothing is there; else it is looked up afresh.
  const bool recalled = kernel::RecallAbsent(target, dst);
  kernel::ForgetAbsent();
  kernel::ForgetKept();
  if (!kernel::Resolve(source, src, error)) return kernel::Fail(error);
  if (!kernel::StatOf(src, sst, err)) return kernel::Fail(kernel::MissingError(src, err));
  if (!S_ISREG(sst.st_mode)) return kernel::Fail(ERROR_ACCESS_DENIED);  // folders, pipes, devices
  bool exists = false;
  if (!recalled) {
    if (!kernel::Resolve(target, dst, error)) return kernel::Fail(error);
    if (!dst.parentExists) return kernel::Fail(ERROR_PATH_NOT_FOUND);
    exists = kernel::StatOf(dst, dstSt, err);
  }
  if (exists) {
    if (failIfExists) return kernel::Fail(ERROR_FILE_EXISTS);
    if (S_ISDIR(dstSt.st_mode) || Special(dstSt)) return kernel::Fail(ERROR_ACCESS_DENIED);
    // Copying a file onto itself would truncate it on the way: Windows refuses.
    if (SameFile(sst, dstSt)) return kernel::Fail(ERROR_SHARING_VIOLATION);
    if (!(dstSt.st_mode & S_IWUSR)) return kernel::Fail(ERROR_ACCESS_DENIED);
    if (kernel::HeldByAnyone(dst.host)) return kernel::Fail(ERROR_SHARING_VIOLATION);
  }
  // One open of the source serves the sharing check and the copy.
  struct stat opened;
  int openError = 0;
  host::FileHandle in(host::OpenCopySource(src.host, opened, openError));
  if (!in.IsOpen()) {
    // Opened to look (perhaps for writing only), it may still be held denying reading.
    if (kernel::DeniesRead(src.host)) return kernel::Fail(ERROR_SHARING_VIOLATION);
    return kernel::Fail(kernel::ErrorFromErrno(openError));
  }
  if (!S_ISREG(opened.st_mode)) return kernel::Fail(ERROR_ACCESS_DENIED);
  if (kernel::DeniesReadFd(in.Fd())) return kernel::Fail(ERROR_SHARING_VIOLATION);
  // Writing through a link to the target would leave the link: replace the entry itself.
  host::KeptCopy copy;
  const host::CopyResult copied = host::CopyOpenFileWhole(in.Fd(), opened, dst.host, failIfExists || recalled,
                                                          kDosAttrib, &copy);
  if (recalled && !failIfExists &&
      (copied.step == host::CopyStep::Temporary || (copied.step == host::CopyStep::PutInPlace && copied.err == EEXIST)))
    return CopyFileA(source, target, false);  // the folder changed meanwhile
  if (copied.step != host::CopyStep::None) return CopyFailure(copied);
  // Both stay open for the verification's reads that follow a copy (each taken
  // over only where its path still names it then).
  kernel::KeepForReading(source, in.Release(), opened.st_dev, opened.st_ino);
  if (copy.fd >= 0) kernel::KeepForReading(target, copy.fd, copy.device, copy.inode);
  return true;
}

bool MoveFileExA(const Text& source, const Text& target, DWORD flags) {
  kernel::ForgetAbsent();
  kernel::ForgetKept();
  kernel::HostPath src, dst;
  struct stat sst, dstSt;
  DWORD error = 0;
  if (!LstatPath(source, src, sst, error)) return kernel::Fail(error);
  if (src.isRoot || Special(sst)) return kernel::Fail(ERROR_ACCESS_DENIED);
  if (!kernel::Resolve(target, dst, error)) return kernel::Fail(error);
  if (!dst.parentExists) return kernel::Fail(ERROR_PATH_NOT_FOUND);
  if (dst.isRoot) return kernel::Fail(ERROR_ACCESS_DENIED);
  std::string targetHost = dst.host;
  int err = 0;
  bool exists = kernel::LstatOf(dst, dstSt, err);
  bool caseChange = false, secondName = false;
  if (exists && SameFile(sst, dstSt)) {
    // One file under two spellings: a change of case, or nothing to do.
    if (src.host == dst.host) {
      std::string given = kernel::JoinHost(DirName(dst.host), cp::ToUtf8(dst.lastName));
      if (given == src.host) return true;
      targetHost = given;
      exists = false;
    } else if (DirName(src.host) == DirName(dst.host) &&
               vb::EqualsText(cp::FromUtf8(BaseName(src.host)), cp::FromUtf8(BaseName(dst.host)))) {
      caseChange = true;  // a host folder that ignores case itself: rename over it
      exists = false;
    } else {
      secondName = true;  // another hard link of the same file
    }
  }
  if (exists) {
    if (!(flags & MOVEFILE_REPLACE_EXISTING)) return kernel::Fail(ERROR_ALREADY_EXISTS);
    if (S_ISDIR(dstSt.st_mode) || S_ISDIR(sst.st_mode) || Special(dstSt)) return kernel::Fail(ERROR_ACCESS_DENIED);
    if (ReadOnly(dstSt)) return kernel::Fail(ERROR_ACCESS_DENIED);
    if (!S_ISLNK(dstSt.st_mode) && kernel::HeldByAnyone(dst.host)) return kernel::Fail(ERROR_SHARING_VIOLATION);
  }
  if (S_ISREG(sst.st_mode) && kernel::DeleteDenied(src.host)) return kernel::Fail(ERROR_SHARING_VIOLATION);
  if (S_ISDIR(sst.st_mode) && kernel::IsMountPoint(src.host, sst)) return kernel::Fail(ERROR_ACCESS_DENIED);
  // rename() between two links of one file does nothing and reports success: the
  // target already is the file, so the source name just goes.
  if (secondName) {
    if (int e = host::RemoveEntry(src.host); e != 0) return kernel::Fail(kernel::ErrorFromErrno(e));
    return true;
  }
  const int e = exists || caseChange ? host::Rename(src.host, targetHost)
                                     : host::RenameNoReplace(src.host, targetHost, !S_ISDIR(sst.st_mode));
  if (e == 0) return true;
  if (e == EXDEV) {
    if (!(flags & MOVEFILE_COPY_ALLOWED) || !S_ISREG(sst.st_mode)) return kernel::Fail(ERROR_NOT_SAME_DEVICE);
    if (!CopyFileHost(src.host, targetHost, !exists)) return false;
    if (int gone = host::RemoveEntry(src.host); gone != 0) return kernel::Fail(kernel::ErrorFromErrno(gone));
    return true;
  }
  if (e == EEXIST) return kernel::Fail(ERROR_ALREADY_EXISTS);
  if (e == ENOENT) return kernel::Fail(ERROR_PATH_NOT_FOUND);
  return kernel::Fail(kernel::ErrorFromErrno(e));
}

namespace {

// The folder of the last file deleted in a deletion batch, kept open for the next.
struct KeptDeletionFolder {
  Text within;             // the within of the call that walked down to it
  std::string folderHost;  // its host path as that walk reached it
  host::FolderHandle folder;
};
thread_local int deletionBatches = 0;
thread_local KeptDeletionFolder keptDeletion;

std::string TrimmedHost(std::string host) {
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  return host;
}

// Whether the entry (its lstat record st) is the file expected describes, in the
// terms GetFileInformationByHandle gives.
bool IsExpectedFile(int dirfd, const std::string& name, const struct stat& st,
                    const BY_HANDLE_FILE_INFORMATION& expected) {
  struct stat file = st;
  if (S_ISLNK(st.st_mode) && host::StatusAt(dirfd, name, file) != 0) return false;
  const std::uint64_t dev = file.st_dev, ino = file.st_ino, size = static_cast<std::uint64_t>(file.st_size);
  const FILETIME written = kernel::FileTimeOf(file.st_mtim);
  return kernel::VolumeSerialOf(dev) == expected.dwVolumeSerialNumber &&
         static_cast<DWORD>(ino >> 32) == expected.nFileIndexHigh &&
         static_cast<DWORD>(ino & 0xFFFFFFFFu) == expected.nFileIndexLow &&
         static_cast<DWORD>(size >> 32) == expected.nFileSizeHigh &&
         static_cast<DWORD>(size & 0xFFFFFFFFu) == expected.nFileSizeLow &&
         written.dwLowDateTime == expected.ftLastWriteTime.dwLowDateTime &&
         written.dwHighDateTime == expected.ftLastWriteTime.dwHighDateTime;
}

bool DeleteWithinAs(const Text& within, const Text& path, DWORD what, const BY_HANDLE_FILE_INFORMATION* expected) {
  // What a copy left open may still serve the sharing check below; it goes after.
  struct ForgetAfter {
    ~ForgetAfter() { kernel::ForgetKept(); }
  } forgetAfter;
  const bool oneFile = what == DELETE_WITHIN_FILE;
  // A tree may hold the kept folder, or lie on a mount it would keep busy.
  if (!oneFile) keptDeletion = KeptDeletionFolder();
  kernel::HostPath target;
  DWORD error = 0;
  if (!kernel::Resolve(path, target, error)) {
    kernel::HostPath root;
    DWORD rootError = 0;
    return kernel::Fail(kernel::Resolve(within, root, rootError) ? error : rootError);
  }
  const std::string targetHost = TrimmedHost(target.host);
  host::RemoveRules rules = WindowsRemoveRules(!oneFile);
  if (expected)
    rules.entryIsTheOne = [expected](int dirfd, const std::string& name, const struct stat& st) {
      return IsExpectedFile(dirfd, name, st, *expected);
    };
  const bool batch = oneFile && deletionBatches > 0;
  auto result = [&](int err, bool folderReached, bool nested) {
    if (err == 0) return true;
    if (err == ESTALE || (expected && err == ENOENT && folderReached)) return kernel::Fail(ERROR_FILE_NOT_FOUND);
    if (err == ENOENT && nested) return kernel::Fail(ERROR_PATH_NOT_FOUND);
    return kernel::Fail(DeletionError(err, oneFile));
  };

  // The next file of the kept folder: through that folder, while the path reaches
  // the entry the folder holds under that name (a folder of the path swapped or
  // renamed meanwhile reaches another entry, or none, and the walk starts afresh).
  const std::size_t slash = targetHost.rfind('/');
  struct stat named;
  int namedError = 0;
  if (batch && keptDeletion.folder.IsOpen() && keptDeletion.within == within && slash != std::string::npos &&
      slash + 1 < targetHost.size() && targetHost.compare(0, slash, keptDeletion.folderHost) == 0 &&
      slash == keptDeletion.folderHost.size() && kernel::LstatOf(target, named, namedError)) {
    bool reached = false;
    host::RemoveRules kept = rules;
    kept.entryIsTheOne = [&](int dirfd, const std::string& name, const struct stat& st) {
      reached = SameFile(st, named);
      return reached && (!rules.entryIsTheOne || rules.entryIsTheOne(dirfd, name, st));
    };
    const int err = host::RemoveEntryOf(keptDeletion.folder, targetHost.substr(slash + 1), kept);
    if (reached) return result(err, true, true);
  }

  kernel::HostPath root;
  if (!kernel::Resolve(within, root, error)) return kernel::Fail(error);
  const std::string rootHost = TrimmedHost(root.host);
  std::string relative;
  if (targetHost != rootHost) {
    const std::string prefix = rootHost == "/" ? rootHost : rootHost + "/";
    if (targetHost.compare(0, prefix.size(), prefix) != 0) return kernel::Fail(ERROR_ACCESS_DENIED);
    relative = targetHost.substr(prefix.size());
  }
  host::RemoveWhat how = oneFile ? host::RemoveWhat::Entry : host::RemoveWhat::Folder;
  if (what == DELETE_WITHIN_CONTENTS) how = host::RemoveWhat::Contents;
  if (relative.empty() && root.isRoot) {
    // A drive's root is never removed: emptied at most.
    if (how != host::RemoveWhat::Contents) return kernel::Fail(ERROR_ACCESS_DENIED);
  }
  // The folder a drive stands for is taken as the host finds it, a link included.
  const std::string start = root.isRoot && !relative.empty() ? kernel::JoinHost(rootHost, ".") : rootHost;
  host::FolderHandle reached;
  const int err = host::RemoveWithin(start, relative, how, rules, oneFile ? &reached : nullptr);
  const bool folderReached = reached.IsOpen();
  if (batch) {
    keptDeletion = KeptDeletionFolder();
    if (folderReached) {
      keptDeletion.within = within;
      keptDeletion.folderHost = targetHost.substr(0, slash);
      keptDeletion.folder = std::move(reached);
    }
  }
  return result(err, folderReached, !relative.empty() && relative.find('/') != std::string::npos);
}

}  // namespace

bool DeleteWithin(const Text& within, const Text& path, DWORD what) {
  return DeleteWithinAs(within, path, what, nullptr);
}

bool DeleteFileWithin(const Text& within, const Text& path, const BY_HANDLE_FILE_INFORMATION& expected) {
  return DeleteWithinAs(within, path, DELETE_WITHIN_FILE, &expected);
}

DeletionBatch::DeletionBatch() { ++deletionBatches; }

DeletionBatch::~DeletionBatch() {
  if (--deletionBatches == 0) keptDeletion = KeptDeletionFolder();
}

}  // namespace win

// File handles: CreateFileA with Windows' sharing rules between processes,
// sequential and positioned reads and writes, lengths and closing.
//
// Sharing lives in open-file-description locks on bytes far beyond any data:
// every open takes shared locks on "has READ / WRITE / DELETE" bytes for the
// access it holds and on "denies READ / WRITE / DELETE" bytes for what it does
// not share. A new open probes with a write lock whether someone denies an
// access it wants or holds an access it does not share.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/host/file.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/internal.h"

namespace {

constexpr std::int64_t kLockBase = std::int64_t(1) << 62;
// The order puts what the usual opens mark side by side (a reader sharing
// reading and writing: has READ, denies DELETE), so one lock call covers them.
enum : int { kDenyRead = 0, kHasWrite = 1, kHasRead = 2, kDenyDelete = 3, kDenyWrite = 4, kHasDelete = 5, kBytes = 6 };
constexpr int kHas[3] = {kHasRead, kHasWrite, kHasDelete};
constexpr int kDeny[3] = {kDenyRead, kDenyWrite, kDenyDelete};

struct FileHandle {
  int fd = -1;
  win::DWORD access = 0;
  bool canRead = false;
  bool canWrite = false;
  // The length the file had as it was opened (read-only opens of plain files), -1
  // when unknown: a read that comes up short exactly there has met the file's end
  // and needs no further read to learn it.
  std::int64_t openedLength = -1;
  // A descriptor a copy left open, lent to this handle: given back at the close
  // where nothing moved its position.
  bool lent = false;
  bool moved = false;
};

// The open files by handle value, in value order: a flat table, as few are open at
// once and a walk opens and closes one for every file.
class HandleTable {
 public:
  using Entry = std::pair<win::HANDLE, FileHandle>;
  FileHandle* Find(win::HANDLE handle) {
    auto it = At(handle);
    return it != entries_.end() && it->first == handle ? &it->second : nullptr;
  }
  void Insert(win::HANDLE handle, const FileHandle& file) {
    auto it = At(handle);
    if (it != entries_.end() && it->first == handle) it->second = file;
    else entries_.insert(it, Entry(handle, file));
  }
  bool Erase(win::HANDLE handle, FileHandle& erased) {
    auto it = At(handle);
    if (it == entries_.end() || it->first != handle) return false;
    erased = it->second;
    entries_.erase(it);
    return true;
  }
  std::vector<Entry> TakeAll() { return std::exchange(entries_, {}); }

 private:
  std::vector<Entry>::iterator At(win::HANDLE handle) {
    return std::lower_bound(entries_.begin(), entries_.end(), handle,
                            [](const Entry& e, win::HANDLE h) { return e.first < h; });
  }
  std::vector<Entry> entries_;
};

std::mutex handleMutex;
HandleTable& Handles() {
  static HandleTable handles;
  return handles;
}

std::atomic<win::HANDLE> nextHandle{0x100};

// Whether some other open file description holds a lock on a byte of [first, first + count).
bool Taken(int fd, int first, int count = 1) { return host::RangeHeldByOthers(fd, kLockBase + first, count); }

bool Mark(int fd, int first, int count) { return host::HoldRangeShared(fd, kLockBase + first, count); }

struct Wants {
  bool access[3] = {false, false, false};  // read, write, delete
  bool denies[3] = {false, false, false};
};

Wants WantsOf(win::DWORD access, win::DWORD share) {
  Wants w;
  w.access[0] = access & win::GENERIC_READ;
  w.access[1] = access & win::GENERIC_WRITE;
  w.access[2] = access & win::DELETE_ACCESS;
  w.denies[0] = !(share & win::FILE_SHARE_READ);
  w.denies[1] = !(share & win::FILE_SHARE_WRITE);
  w.denies[2] = !(share & win::FILE_SHARE_DELETE);
  return w;
}

bool Conflicts(int fd, const Wants& w) {
  // Most files are open nowhere else: one look at all the bytes settles it.
  if (!Taken(fd, 0, kBytes)) return false;
  for (int k = 0; k < 3; ++k) {
    if (w.access[k] && Taken(fd, kDeny[k])) return true;
    if (w.denies[k] && Taken(fd, kHas[k])) return true;
  }
  return false;
}

// Marks what the open holds and denies, one lock call per run of adjacent bytes.
void MarkAll(int fd, const Wants& w) {
  bool marked[kBytes] = {};
  for (int k = 0; k < 3; ++k) {
    if (w.access[k]) marked[kHas[k]] = true;
    if (w.denies[k]) marked[kDeny[k]] = true;
  }
  for (int b = 0; b < kBytes;) {
    if (!marked[b]) {
      ++b;
      continue;
    }
    int end = b;
    while (end < kBytes && marked[end]) ++end;
    Mark(fd, b, end - b);
    b = end;
  }
}

bool AnyTaken(const std::string& hostPath, int first, int count) {
  int fd = host::OpenToLook(hostPath);
  if (fd < 0) return false;
  bool taken = Taken(fd, first, count);
  host::CloseFile(fd);
  return taken;
}

// What a copy left open for its verification (kernel::KeepForReading): each file
// either kept here, or lent to the handle that took it over, which gives it back
// when closed on this thread. Both go with the next open of another file.
struct KeptFile {
  Text path;
  int fd = -1;  // -1 while lent
  win::HANDLE lentTo = 0;
  dev_t device = 0;
  ino_t inode = 0;
};
struct KeptFiles {
  KeptFile files[2];
  int count = 0;
  ~KeptFiles() { Forget(); }
  void Forget() {
    for (int i = 0; i < count; ++i) host::CloseFile(files[i].fd);
    count = 0;
  }
  // The file kept for path where path now names it (st: its stat just taken), or -1.
  int Find(const Text& path, const struct stat& st) const {
    for (int i = 0; i < count; ++i) {
      const KeptFile& f = files[i];
      if (f.fd >= 0 && f.path == path && f.device == st.st_dev && f.inode == st.st_ino) return i;
    }
    return -1;
  }
  void Remove(int i) {
    host::CloseFile(files[i].fd);
    files[i] = std::move(files[count - 1]);
    files[count - 1] = KeptFile();
    --count;
  }
  // The descriptor lent to handle, back where it may serve again; else the entry
  // goes and the caller closes it.
  bool GiveBack(win::HANDLE handle, int fd, bool mayServe) {
    for (int i = 0; i < count; ++i) {
      if (files[i].fd >= 0 || files[i].lentTo != handle) continue;
      if (!mayServe) {
        Remove(i);
        return false;
      }
      files[i].fd = fd;
      files[i].lentTo = 0;
      return true;
    }
    return false;
  }
  int Peek(dev_t device, ino_t inode) const {
    for (int i = 0; i < count; ++i)
      if (files[i].fd >= 0 && files[i].device == device && files[i].inode == inode) return files[i].fd;
    return -1;
  }
};
thread_local KeptFiles kept;

bool Lookup(win::HANDLE handle, FileHandle& out) {
  std::lock_guard<std::mutex> lock(handleMutex);
  const FileHandle* found = Handles().Find(handle);
  if (!found) return false;
  out = *found;
  return true;
}

// A lent descriptor whose position a call moves is not given back.
void MarkMoved(win::HANDLE handle, const FileHandle& h) {
  if (!h.lent || h.moved) return;
  std::lock_guard<std::mutex> lock(handleMutex);
  if (FileHandle* found = Handles().Find(handle)) found->moved = true;
}

}  // namespace

namespace kernel {

win::HANDLE NewHandleValue() { return nextHandle.fetch_add(4); }

bool DeleteDenied(const std::string& hostPath) { return AnyTaken(hostPath, kDenyDelete, 1); }

bool DeniesRead(const std::string& hostPath) { return AnyTaken(hostPath, kDenyRead, 1); }

bool DeleteDeniedFd(int fd) { return Taken(fd, kDenyDelete, 1); }

bool DeniesReadFd(int fd) { return Taken(fd, kDenyRead, 1); }

bool HeldByAnyone(const std::string& hostPath) { return AnyTaken(hostPath, 0, kBytes); }

void KeepForReading(const Text& path, int fd, dev_t device, ino_t inode) {
  if (kept.count == 2) {
    host::CloseFile(fd);
    return;
  }
  KeptFile& f = kept.files[kept.count++];
  f.path = path;
  f.fd = fd;
  f.device = device;
  f.inode = inode;
}

void ForgetKept() {
  if (kept.count > 0) kept.Forget();
}

int KeptDescriptor(dev_t device, ino_t inode) { return kept.Peek(device, inode); }

}  // namespace kernel

namespace win {

HANDLE CreateFileA(const Text& path, DWORD access, DWORD share, DWORD creation) {
  if (creation < CREATE_NEW || creation > TRUNCATE_EXISTING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  bool wantsWrite = access & GENERIC_WRITE;
  if (creation == TRUNCATE_EXISTING && !wantsWrite) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  // A reader that shares everything and holds nobody back may read through what a
  // copy just left open, and so may a look at the file; every other open ends that.
  const bool mayTakeKept = creation == OPEN_EXISTING && (access == 0 || (access == GENERIC_READ && share == kShareAll));
  // An open that may make the file changes what a lookup finds; one of a file that
  // exists does not.
  if (creation != OPEN_EXISTING && creation != TRUNCATE_EXISTING) kernel::ForgetAbsent();
  kernel::HostPath hp;
  DWORD error = 0;
  if (!kernel::Resolve(path, hp, error)) {
    kernel::ForgetKept();
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  if (hp.isRoot) {
    kernel::ForgetKept();
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  struct stat st;
  int e = 0;
  bool exists = kernel::StatOf(hp, st, e);
  // Taken over only where the path, looked up afresh, still names the very file:
  // one renamed over it meanwhile is opened as itself below.
  int fd = -1;
  const int taken = mayTakeKept && exists && S_ISREG(st.st_mode) ? kept.Find(path, st) : -1;
  if (taken >= 0) fd = std::exchange(kept.files[taken].fd, -1);
  else kernel::ForgetKept();
  if (!exists) {
    struct stat link;
    int linkError = 0;
    if (e == ENOENT && kernel::LstatOf(hp, link, linkError)) {
      SetLastError(ERROR_FILE_NOT_FOUND);  // a link to nothing
      return INVALID_HANDLE_VALUE;
    }
    if (e != ENOENT || !hp.parentExists) {
      SetLastError(kernel::MissingError(hp, e));
      return INVALID_HANDLE_VALUE;
    }
    if (creation == OPEN_EXISTING || creation == TRUNCATE_EXISTING) {
      kernel::RememberAbsent(path, hp);
      SetLastError(ERROR_FILE_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
  } else {
    if (creation == CREATE_NEW) {
      SetLastError(ERROR_FILE_EXISTS);
      return INVALID_HANDLE_VALUE;
    }
    if (!S_ISREG(st.st_mode)) {
      SetLastError(ERROR_ACCESS_DENIED);  // folders, devices, pipes
      return INVALID_HANDLE_VALUE;
    }
    bool truncates = creation == CREATE_ALWAYS || creation == TRUNCATE_EXISTING;
    if ((wantsWrite || truncates) && !(st.st_mode & S_IWUSR)) {
      SetLastError(ERROR_ACCESS_DENIED);  // read-only
      return INVALID_HANDLE_VALUE;
    }
  }
  bool needsWrite = wantsWrite || creation == CREATE_ALWAYS;
  const host::Creation made = creation == CREATE_NEW                                 ? host::Creation::New
                              : creation == CREATE_ALWAYS || creation == OPEN_ALWAYS ? host::Creation::Either
                                                                                     : host::Creation::Existing;
  // No access at all asks only about the file, as Windows allows without read rights.
  bool queryOnly = access == 0 && creation == OPEN_EXISTING;
  if (fd < 0)
    fd = queryOnly ? host::OpenFile(hp.host, false, false, made, e)
                   : host::OpenFile(hp.host, true, needsWrite, made, e);
  // Reading is opened beside writing only to take the sharing locks; a file that may
  // be written but not read still opens for writing alone, never for a reader.
  if (fd < 0 && needsWrite && !(access & GENERIC_READ) && e == EACCES)
    fd = host::OpenFile(hp.host, false, true, made, e);
  if (fd < 0) {
    SetLastError(e == EEXIST ? ERROR_FILE_EXISTS : e == ENOENT ? kernel::MissingError(hp, e) : kernel::ErrorFromErrno(e));
    return INVALID_HANDLE_VALUE;
  }
  Wants w = WantsOf(access, share);
  bool sharingApplies = w.access[0] || w.access[1] || w.access[2];
  if (access == GENERIC_READ && share == (FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)) {
    // A reader that shares everything holds nobody back, so it marks nothing: one
    // look at the byte of those who deny reading settles whether it may open.
    if (Taken(fd, kDenyRead)) {
      ::close(fd);
      if (taken >= 0) kept.Remove(taken);
      SetLastError(ERROR_SHARING_VIOLATION);
      return INVALID_HANDLE_VALUE;
    }
  } else if (sharingApplies) {
    // Mark, then look: of two opens racing, each sees the other's marks, so neither
    // wins wrongly. A failed open's marks go with its descriptor.
    MarkAll(fd, w);
    if (Conflicts(fd, w)) {
      host::CloseFile(fd);
      SetLastError(ERROR_SHARING_VIOLATION);
      return INVALID_HANDLE_VALUE;
    }
  }
  if (exists && (creation == CREATE_ALWAYS || creation == TRUNCATE_EXISTING) && (e = host::SetLength(fd, 0)) != 0) {
    host::CloseFile(fd);
    SetLastError(kernel::ErrorFromErrno(e));
    return INVALID_HANDLE_VALUE;
  }
  FileHandle h;
  h.fd = fd;
  h.access = access;
  h.canRead = access & GENERIC_READ;
  h.canWrite = wantsWrite;
  if (exists && !needsWrite && S_ISREG(st.st_mode)) h.openedLength = st.st_size;
  h.lent = taken >= 0;
  HANDLE value = kernel::NewHandleValue();
  if (taken >= 0) kept.files[taken].lentTo = value;
  {
    std::lock_guard<std::mutex> lock(handleMutex);
    Handles().Insert(value, h);
  }
  SetLastError(exists && (creation == CREATE_ALWAYS || creation == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                 : ERROR_SUCCESS);
  return value;
}

bool ReadFileAt(HANDLE file, std::int64_t offset, void* buffer, DWORD count, DWORD* read) {
  if (read) *read = 0;
  FileHandle h;
  if (!Lookup(file, h)) return kernel::Fail(ERROR_INVALID_HANDLE);
  if (!h.canRead) return kernel::Fail(ERROR_ACCESS_DENIED);
  if (offset < 0) return kernel::Fail(ERROR_NEGATIVE_SEEK);
  DWORD done = 0;
  while (done < count) {
    int err = 0;
    long n = host::ReadSomeAt(h.fd, offset + done, static_cast<char*>(buffer) + done, count - done, err);
    if (n < 0) {
      if (read) *read = done;
      return kernel::Fail(kernel::ErrorFromErrno(err));
    }
    if (n == 0) break;
    done += static_cast<DWORD>(n);
    if (done < count && offset + done == h.openedLength) break;  // the end, as the file was opened
  }
  if (read) *read = done;
  return true;
}

bool WriteFileAt(HANDLE file, std::int64_t offset, const void* buffer, DWORD count, DWORD* written) {
  if (written) *written = 0;
  FileHandle h;
  if (!Lookup(file, h)) return kernel::Fail(ERROR_INVALID_HANDLE);
  if (!h.canWrite) return kernel::Fail(ERROR_ACCESS_DENIED);
  if (offset < 0) return kernel::Fail(ERROR_NEGATIVE_SEEK);
  DWORD done = 0;
  while (done < count) {
    int err = 0;
    long n = host::WriteSomeAt(h.fd, offset + done, static_cast<const char*>(buffer) + done, count - done, err);
    if (n < 0) {
      if (written) *written = done;
      return kernel::Fail(kernel::ErrorFromErrno(err));
    }
    done += static_cast<DWORD>(n);
  }
  if (written) *written = done;
  return true;
}

bool ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* read) {
  if (read) *read = 0;
  FileHandle h;
  if (!Lookup(file, h)) return kernel::Fail(ERROR_INVALID_HANDLE);
  if (!h.canRead) return kernel::Fail(ERROR_ACCESS_DENIED);
  MarkMoved(file, h);
  DWORD done = 0;
  while (done < count) {
    int err = 0;
    long n = host::ReadSome(h.fd, static_cast<char*>(buffer) + done, count - done, err);
    if (n < 0) {
      if (read) *read = done;
      return kernel::Fail(kernel::ErrorFromErrno(err));
    }
    if (n == 0) break;
    done += static_cast<DWORD>(n);
  }
  if (read) *read = done;
  return true;
}

bool WriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* written) {
  if (written) *written = 0;
  FileHandle h;
  if (!Lookup(file, h)) return kernel::Fail(ERROR_INVALID_HANDLE);
  if (!h.canWrite) return kernel::Fail(ERROR_ACCESS_DENIED);
  DWORD done = 0;
  while (done < count) {
    int err = 0;
    long n = host::WriteSome(h.fd, static_cast<const char*>(buffer) + done, count - done, err);
    if (n < 0) {
      if (written) *written = done;
      return kernel::Fail(kernel::ErrorFromErrno(err));
    }
    done += static_cast<DWORD>(n);
  }
  if (written) *written = done;
  return true;
}

bool SetFilePointerEx(HANDLE file, std::int64_t distance, std::int64_t* newPosition, DWORD method) {
  FileHandle h;
  if (!Lookup(file, h)) return kernel::Fail(ERROR_INVALID_HANDLE);
  MarkMoved(file, h);
  std::int64_t base = 0;
  if (method == FILE_CURRENT) {
    if (int err = host::PositionOf(h.fd, base); err != 0) return kernel::Fail(kernel::ErrorFromErrno(err));
  } else if (method == FILE_END) {
    host::OpenFileStatus st;
    if (int err = host::StatusOfOpen(h.fd, st); err != 0) return kernel::Fail(kernel::ErrorFromErrno(err));
    base = st.size;
  } else if (method != FILE_BEGIN) {
    return kernel::Fail(ERROR_INVALID_PARAMETER);
  }
  std::int64_t target = base + distance;
  if (target < 0) return kernel::Fail(ERROR_NEGATIVE_SEEK);
  if (int err = host::MoveTo(h.fd, target); err != 0) return kernel::Fail(kernel::ErrorFromErrno(err));
  if (newPosition) *newPosition = target;
  return true;
}

bool GetFileSizeEx(HANDLE file, std::int64_t* size) {
  FileHandle h;
  if (!Lookup(file, h)) return kernel::Fail(ERROR_INVALID_HANDLE);
  host::OpenFileStatus st;
  if (int err = host::StatusOfOpen(h.fd, st); err != 0) return kernel::Fail(kernel::ErrorFromErrno(err));
  if (size) *size = st.size;
  return true;
}

bool GetFileSizeAsOpened(HANDLE file, std::int64_t* size) {
  FileHandle h;
  if (!Lookup(file, h)) return kernel::Fail(ERROR_INVALID_HANDLE);
  if (h.openedLength < 0) return GetFileSizeEx(file, size);
  if (size) *size = h.openedLength;
  return true;
}

bool SetEndOfFile(HANDLE file) {
  FileHandle h;
  if (!Lookup(file, h)) return kernel::Fail(ERROR_INVALID_HANDLE);
  if (!h.canWrite) return kernel::Fail(ERROR_ACCESS_DENIED);
  std::int64_t pos = 0;
  int err = host::PositionOf(h.fd, pos);
  if (err == 0) err = host::SetLength(h.fd, pos);
  if (err != 0) return kernel::Fail(kernel::ErrorFromErrno(err));
  return true;
}

bool FlushFileBuffers(HANDLE file) {
  FileHandle h;
  if (!Lookup(file, h)) return kernel::Fail(ERROR_INVALID_HANDLE);
  if (!h.canWrite) return kernel::Fail(ERROR_ACCESS_DENIED);
  if (int err = host::SyncData(h.fd); err != 0) return kernel::Fail(kernel::ErrorFromErrno(err));
  return true;
}

bool CloseHandle(HANDLE handle) {
  if (handle >= FIRST_SYSTEM_HANDLE && handle <= LAST_SYSTEM_HANDLE) {
    if (host::CloseSystemHandle(handle)) return true;
    return kernel::Fail(ERROR_INVALID_HANDLE);
  }
  FileHandle closed;
  {
    std::lock_guard<std::mutex> lock(handleMutex);
    if (!Handles().Erase(handle, closed)) return kernel::Fail(ERROR_INVALID_HANDLE);
  }
  if (closed.lent && kept.GiveBack(handle, closed.fd, !closed.moved)) return true;
  host::CloseFile(closed.fd);  // the locks of this open go with it
  return true;
}

void CloseAllHandles() {
  std::vector<HandleTable::Entry> all;
  {
    std::lock_guard<std::mutex> lock(handleMutex);
    all = Handles().TakeAll();
  }
  for (auto& [value, h] : all) host::CloseFile(h.fd);
  kernel::ForgetKept();
  kernel::CloseAllSearches();
}

}  // namespace win

namespace win {

bool GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION& info) {
  FileHandle h;
  if (!Lookup(file, h)) return kernel::Fail(ERROR_INVALID_HANDLE);
  host::OpenFileStatus st;
  if (int err = host::StatusOfOpen(h.fd, st); err != 0) return kernel::Fail(kernel::ErrorFromErrno(err));
  BY_HANDLE_FILE_INFORMATION out;
  out.dwFileAttributes = st.folder ? FILE_ATTRIBUTE_DIRECTORY : 0;
  if (!st.ownerMayWrite) out.dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
  if (out.dwFileAttributes == 0) out.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
  struct timespec modified = {}, accessed = {};
  modified.tv_sec = static_cast<std::time_t>(st.modifiedSeconds);
  modified.tv_nsec = st.modifiedNanoseconds;
  accessed.tv_sec = static_cast<std::time_t>(st.accessedSeconds);
  accessed.tv_nsec = st.accessedNanoseconds;
  out.ftCreationTime = kernel::FileTimeOf(modified);
  out.ftLastAccessTime = kernel::FileTimeOf(accessed);
  out.ftLastWriteTime = kernel::FileTimeOf(modified);
  out.dwVolumeSerialNumber = kernel::VolumeSerialOf(st.device);
  std::uint64_t size = static_cast<std::uint64_t>(st.size);
  out.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  out.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
  out.nNumberOfLinks = static_cast<DWORD>(st.links);
  std::uint64_t ino = st.inode;
  out.nFileIndexHigh = static_cast<DWORD>(ino >> 32);
  out.nFileIndexLow = static_cast<DWORD>(ino & 0xFFFFFFFFu);
  info = out;
  return true;
}

}  // namespace win

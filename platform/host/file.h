// The host's open files by descriptor: opening, reading and writing with
// interrupted calls taken up again, lengths, and the byte-range locks of the open
// file description (F_OFD_*) that the kernel keeps Windows' sharing in. Below the
// kernel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

enum class Creation {
  Existing,  // only a file that is there
  New,       // only a file that is not there yet (EEXIST)
  Either,    // created when missing
};

// Opens path for reading, writing or both; neither only refers to the file (to
// ask about it, O_PATH). The open never blocks (a FIFO put in a file's place, a
// file under another program's lease), never takes a terminal as ours, and does
// not reach programs we start. A new file is made with mode 0666 (less the umask).
// The descriptor, or -1 with err set.
int OpenFile(const std::string& path, bool read, bool write, Creation creation, int& err);
// Opens path in whatever way it lets this process (reading, else writing), only to
// look at its locks; -1 when it cannot be opened at all.
int OpenToLook(const std::string& path);
void CloseFile(int fd);

// Whether another open file description holds a lock on a byte of
// [start, start + length) of the file open as fd.
bool RangeHeldByOthers(int fd, std::int64_t start, std::int64_t length);
// Takes a shared lock on [start, start + length) for the open file description; it
// goes when its last descriptor closes. False when refused.
bool HoldRangeShared(int fd, std::int64_t start, std::int64_t length);

// One read or write of up to count bytes (at offset for the At forms): the bytes
// moved, 0 at the end of the file, -1 with err set. An interrupted call is taken up
// again.
long ReadSome(int fd, void* buffer, std::size_t count, int& err);
long ReadSomeAt(int fd, std::int64_t offset, void* buffer, std::size_t count, int& err);
long WriteSome(int fd, const void* buffer, std::size_t count, int& err);
long WriteSomeAt(int fd, std::int64_t offset, const void* buffer, std::size_t count, int& err);

// The file position: 0 and where it stands, or the errno.
int PositionOf(int fd, std::int64_t& position);
int MoveTo(int fd, std::int64_t position);
// Cuts or extends the file to length; 0 or the errno.
int SetLength(int fd, std::int64_t length);
// Writes the file's data through to the device; 0 or the errno.
int SyncData(int fd);

struct OpenFileStatus {
  bool folder = false;
  bool ownerMayWrite = false;
  std::int64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  long modifiedNanoseconds = 0;
  std::int64_t accessedSeconds = 0;
  long accessedNanoseconds = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t links = 0;
};
// 0 and what fstat tells of the open file, or the errno.
int StatusOfOpen(int fd, OpenFileStatus& status);

}  // namespace host

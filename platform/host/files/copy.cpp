// The copy loop (see platform/host/files.h).
#include <fcntl.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/host/files.h"

namespace host {

namespace {

constexpr std::size_t kBufferBytes = std::size_t(1) << 16;

thread_local bool positionsMoved = false;

// Writes all n bytes of buf at pos; 0 or the errno.
int WriteAllAt(int out, const char* buf, std::size_t n, off_t pos) {
  for (std::size_t done = 0; done < n;) {
    ssize_t m = ::pwrite(out, buf + done, n - done, pos + static_cast<off_t>(done));
    if (m < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (m == 0) return ENOSPC;
    done += static_cast<std::size_t>(m);
  }
  return 0;
}

// CopyRange, telling where the bytes reached (to, or less where the source ended).
int CopyRangeReaching(int in, int out, std::int64_t from, std::int64_t to, CopyWay way, std::int64_t& reached) {
  // A way the kernel refused once is not asked again on this thread.
  static thread_local bool rangeOk = true, sendOk = true;
  bool useRange = way == CopyWay::Fastest && rangeOk;
  bool useSend = way != CopyWay::ReadWrite && sendOk;
  off_t pos = static_cast<off_t>(from);
  while (pos < to) {
    std::size_t chunk = static_cast<std::size_t>(std::min<off_t>(static_cast<off_t>(to) - pos, off_t(1) << 30));
    ssize_t n = -1;
    if (useRange) {
      loff_t inOff = pos, outOff = pos;
      n = ::copy_file_range(in, &inOff, out, &outOff, chunk, 0);
      if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
        // Two file systems that cannot share a copy say nothing of the next pair.
        if (way == CopyWay::Fastest && errno != EXDEV) rangeOk = false;
        useRange = false;
        continue;
      }
    } else if (useSend) {
      off_t inOff = pos;
      positionsMoved = true;
      if (::lseek(out, pos, SEEK_SET) < 0) return errno;
      n = ::sendfile(out, in, &inOff, chunk);
      if (n < 0 && (errno == EINVAL || errno == ENOSYS)) {
        if (way != CopyWay::ReadWrite) sendOk = false;
        useSend = false;
        continue;
      }
    } else {
      char buf[kBufferBytes];
      n = ::pread(in, buf, std::min(chunk, sizeof buf), pos);
      if (n > 0) {
        if (int err = WriteAllAt(out, buf, static_cast<std::size_t>(n), pos); err != 0) return err;
      }
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;  // the source got shorter meanwhile
    pos += n;
  }
  reached = pos;
  return 0;
}

}  // namespace

bool CopyMovedPositions() { return std::exchange(positionsMoved, false); }

int CopyRange(int in, int out, std::int64_t from, std::int64_t to, CopyWay way) {
  std::int64_t reached = 0;
  return CopyRangeReaching(in, out, from, to, way, reached);
}

int CopyContents(int in, int out, std::int64_t length, CopyWay way) {
  off_t pos = 0;
  positionsMoved = true;
  while (pos < length) {
    off_t data = ::lseek(in, pos, SEEK_DATA);
    if (data < 0) {
      if (errno == ENXIO) break;  // only a hole remains
      // No hole support: copy the rest whole.
      if (int err = CopyRange(in, out, pos, length, way); err != 0) return err;
      break;
    }
    off_t hole = ::lseek(in, data, SEEK_HOLE);
    if (hole < 0 || hole > length) hole = static_cast<off_t>(length);
    if (int err = CopyRange(in, out, data, hole, way); err != 0) return err;
    pos = hole;
  }
  if (::ftruncate(out, static_cast<off_t>(length)) != 0) return errno;
  return 0;
}

int CopyContentsIntoEmpty(int in, int out, const struct stat& source, CopyWay way) {
  const std::int64_t length = source.st_size;
  // Blocks for every byte: no hole to look for (a compressed or inline file only
  // takes the longer way).
  if (static_cast<std::int64_t>(source.st_blocks) * 512 < length) return CopyContents(in, out, length, way);
  std::int64_t reached = 0;
  if (int err = CopyRangeReaching(in, out, 0, length, way, reached); err != 0) return err;
  if (reached < length && ::ftruncate(out, static_cast<off_t>(length)) != 0) return errno;
  return 0;
}

}  // namespace host

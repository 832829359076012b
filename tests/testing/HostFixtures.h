// Host entries and mounts that ordinary files cannot stand for: devices, pipes and
// sockets, and a small file system of its own (a full disk).
#pragma once

#include <cstdint>
#include <string>

namespace testing_support {

enum class SpecialKind { CharDevice, Fifo, Socket };
const char* SpecialName(SpecialKind kind);

// Makes the entry at hostPath: a character device with the numbers of /dev/null
// (needs root), a FIFO, or a bound Unix socket. Empty on success, else why not.
std::string MakeSpecial(SpecialKind kind, const std::string& hostPath);

// A tmpfs of the given size mounted on a fresh folder, unmounted at destruction.
// Mounting needs root: where it is refused, Path() is empty and Why() says so.
class SmallDisk {
 public:
  SmallDisk(const std::string& folder, std::int64_t bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  const std::string& Path() const { return path_; }
  const std::string& Why() const { return why_; }
  // Remounts the file system read-only or writable again (false when refused).
  bool SetReadOnly(bool readOnly);

 private:
  std::string path_, why_;
};

}  // namespace testing_support

// Which file a path reaches: the volume and the file's index on it, so that two
// paths to one file (another spelling, a link on the way, a hard link) are known
// as one.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/text.h"

struct FileIdentity {
  std::uint32_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct FileIdentityHash {
  std::size_t operator()(const FileIdentity& id) const noexcept {
    return std::hash<std::uint64_t>()(id.index * 0x9E3779B97F4A7C15ull ^ id.volume);
  }
};

// nullopt when the path reaches no file that can be asked (missing, a folder, a
// device, pipe or socket).
std::optional<FileIdentity> GetFileIdentity(const Text& path);

// Grouping of the duplicate search: files of equal length and fast checksum form a
// group; the first file found names it and every later one is a copy. A file
// already in its group (the same path listed again, another name of one file) is
// never a copy. Files of different lengths never share a group, even where their
// checksums agree.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/text.h"
#include "support/FileIdentity.h"

// The group key of a checksum: "k" and the signed decimal number.
Text GroupKey(std::int32_t checksum);
// The key of a group whose checksum an earlier group of another length holds:
// the group key, "_" and the length.
Text LaterGroupKey(std::int32_t checksum, std::int64_t length);
// The key of the copy at position i of the file list: group key, blank, i.
Text CopyKey(const Text& groupKey, std::int64_t position);

// What the tree gets for one file of the list.
struct GroupStep {
  enum Kind {
    First,   // the first file of its checksum: remembered, nothing shown
    Copy,    // a copy node (after the group node when newGroup)
    Repeat,  // a file its group already holds: left out
  };
  Kind kind = First;
  bool newGroup = false;
  std::size_t groupPosition = 0;  // the position of the group's first file
  Text key;                       // the group's key, for a copy
};

class DuplicateGrouper {
 public:
  // Which file the path at a position of the list reaches; asked only for files
  // whose length and checksum another file of the list shares.
  using IdentityOf = std::function<std::optional<FileIdentity>(std::size_t position)>;
  DuplicateGrouper(const std::vector<Text>& files, IdentityOf identityOf);

  GroupStep Add(std::size_t position, std::int64_t length, std::int32_t checksum);

 private:
  struct Members {
    std::unordered_set<FileIdentity, FileIdentityHash> identities;
    std::unordered_set<Text> spellings;  // upper-cased paths with "\" as separator
  };
  struct Group {
    std::size_t first = 0;
    Text key;                          // empty until the group is shown
    std::unique_ptr<Members> members;  // from the second file on
  };
  struct Fingerprint {
    std::int64_t length = 0;
    std::int32_t checksum = 0;
    bool operator==(const Fingerprint&) const = default;
  };
  struct FingerprintHash {
    std::size_t operator()(const Fingerprint& f) const noexcept {
      return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(f.length) * 0x9E3779B97F4A7C15ull ^
                                        static_cast<std::uint32_t>(f.checksum));
    }
  };
  // Records the file among the members; false when they hold it already.
  bool Enter(Members& members, std::size_t position);

  const std::vector<Text>& files_;
  IdentityOf identityOf_;
  std::unordered_map<Fingerprint, Group, FingerprintHash> groups_;
  // The checksums whose plain group key a shown group holds.
  std::unordered_set<std::int32_t> keyed_;
};

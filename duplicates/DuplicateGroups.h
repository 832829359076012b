// Grouping of the duplicate search: files of equal fast checksum form a group; the
// first file found names it and every later one is a copy. A file already in its
// group (the same path listed again, another name of one file) is never a copy.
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
};

class DuplicateGrouper {
 public:
  // Which file the path at a position of the list reaches; asked only for files
  // whose checksum another file of the list shares.
  using IdentityOf = std::function<std::optional<FileIdentity>(std::size_t position)>;
  DuplicateGrouper(const std::vector<Text>& files, IdentityOf identityOf);

  GroupStep Add(std::size_t position, std::int32_t checksum);

 private:
  struct Members {
    std::unordered_set<FileIdentity, FileIdentityHash> identities;
    std::unordered_set<Text> spellings;  // upper-cased paths with "\" as separator
  };
  struct Group {
    std::size_t first = 0;
    bool shown = false;  // has a group node
    std::unique_ptr<Members> members;  // from the second file on
  };
  // Records the file among the members; false when they hold it already.
  bool Enter(Members& members, std::size_t position);

  const std::vector<Text>& files_;
  IdentityOf identityOf_;
  std::unordered_map<std::int32_t, Group> groups_;
};

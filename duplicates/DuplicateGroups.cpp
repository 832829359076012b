// Grouping of the duplicate search by length and fast checksum, with repeats of one
// file left out.
#include "duplicates/DuplicateGroups.h"

#include <string>

Text GroupKey(std::int32_t checksum) { return u"k" + cp::Ascii(std::to_string(checksum)); }

Text LaterGroupKey(std::int32_t checksum, std::int64_t length) {
  return GroupKey(checksum) + u"_" + cp::Ascii(std::to_string(length));
}

Text CopyKey(const Text& groupKey, std::int64_t position) {
  return groupKey + u" " + cp::Ascii(std::to_string(position));
}

namespace {

// One spelling for the forms a path can take that name one file whatever the disk
// says: letter case and either separator. It decides where no identity is known.
Text Spelling(const Text& path) {
  Text folded = vb::UCase(path);
  for (char16_t& c : folded)
    if (c == u'/') c = u'\\';
  return folded;
}

}  // namespace

DuplicateGrouper::DuplicateGrouper(const std::vector<Text>& files, IdentityOf identityOf)
    : files_(files), identityOf_(std::move(identityOf)) {
  groups_.reserve(files.size());
}

bool DuplicateGrouper::Enter(Members& members, std::size_t position) {
  std::optional<FileIdentity> id = identityOf_(position);
  Text spelling = Spelling(files_[position]);
  if (members.spellings.count(spelling) != 0 || (id && members.identities.count(*id) != 0)) return false;
  members.spellings.insert(std::move(spelling));
  if (id) members.identities.insert(*id);
  return true;
}

GroupStep DuplicateGrouper::Add(std::size_t position, std::int64_t length, std::int32_t checksum) {
  GroupStep step;
  auto [it, inserted] = groups_.try_emplace(Fingerprint{length, checksum});
  Group& group = it->second;
  if (inserted) {
    group.first = position;
    return step;
  }
  step.groupPosition = group.first;
  if (!group.members) {
    group.members = std::make_unique<Members>();
    Enter(*group.members, group.first);
  }
  if (!Enter(*group.members, position)) {
    step.kind = GroupStep::Repeat;
    return step;
  }
  step.kind = GroupStep::Copy;
  if (group.key.empty()) {
    // The first group shown of a checksum has its plain key, as the tree always had.
    group.key = keyed_.insert(checksum).second ? GroupKey(checksum) : LaterGroupKey(checksum, length);
    step.newGroup = true;
  }
  step.key = group.key;
  return step;
}

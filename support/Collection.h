// Ordered keyed list of texts: items keep their order, keys compare without regard
// to case, and adding under a key that is already present fails.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/text.h"

class Collection {
 public:
  struct Entry {
    Text item;
    Text key;  // empty for an item added without a key
    bool hasKey = false;
  };

  // False (and nothing added) when the key is already present, in any case.
  bool Add(const Text& item, const Text& key) {
    Text folded = vb::UCase(key);
    if (index_.count(folded)) return false;
    index_.emplace(std::move(folded), entries_.size());
    entries_.push_back({item, key, true});
    return true;
  }
  void Add(const Text& item) { entries_.push_back({item, Text(), false}); }

  int Count() const { return static_cast<int>(entries_.size()); }
  bool Empty() const { return entries_.empty(); }
  // 1-based, as the lists are counted by their users.
  const Text& Item(int index) const { return entries_.at(static_cast<std::size_t>(index - 1)).item; }
  const Entry& EntryAt(int index) const { return entries_.at(static_cast<std::size_t>(index - 1)); }
  bool Contains(const Text& key) const { return index_.count(vb::UCase(key)) != 0; }
  std::optional<Text> ItemByKey(const Text& key) const {
    auto it = index_.find(vb::UCase(key));
    if (it == index_.end()) return std::nullopt;
    return entries_[it->second].item;
  }
  bool Remove(int index) {
    if (index < 1 || index > Count()) return false;
    entries_.erase(entries_.begin() + (index - 1));
    Reindex();
    return true;
  }
  bool Remove(const Text& key) {
    auto it = index_.find(vb::UCase(key));
    if (it == index_.end()) return false;
    return Remove(static_cast<int>(it->second) + 1);
  }
  void Clear() {
    entries_.clear();
    index_.clear();
  }

  std::vector<Text> Items() const {
    std::vector<Text> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) out.push_back(e.item);
    return out;
  }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

 private:
  void Reindex() {
    index_.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].hasKey) index_.emplace(vb::UCase(entries_[i].key), i);
  }

  std::vector<Entry> entries_;
  std::unordered_map<Text, std::size_t> index_;
};

// The list view in report view (columns, keyed rows with sub-items) and the tree
// view (keyed nodes with check boxes, positions in order of insertion).
#include <algorithm>
#include <bit>
#include <cstring>
#include <cstdint>
#include <stdexcept>

#include "platform/ui/backend.h"

namespace ui {

namespace {
Text Fold(const Text& key) { return vb::UCase(key); }
}  // namespace

// ---------------------------------------------------------------- columns
void ColumnHeader::SetText(const Text& text) { text_ = text; }
bool ColumnHeader::SetWidth(int twips) {
  if (twips < 0) return false;
  width_ = twips;
  return true;
}

ColumnHeader* ColumnHeaders::Add(int index, const Text& key, const Text& text, int width) {
  int count = Count();
  if (index == 0) index = count + 1;
  if (index < 1 || index > count + 1) return nullptr;
  if (!key.empty())
    for (const auto& c : columns_)
      if (vb::EqualsText(c->key_, key)) return nullptr;
  auto column = std::make_unique<ColumnHeader>();
  column->view_ = view_;
  column->key_ = key;
  column->text_ = text;
  if (width >= 0) column->width_ = width;
  ColumnHeader* raw = column.get();
  columns_.insert(columns_.begin() + (index - 1), std::move(column));
  for (std::size_t i = 0; i < columns_.size(); ++i) columns_[i]->index_ = static_cast<int>(i) + 1;
  return raw;
}
ColumnHeader* ColumnHeaders::Item(int index) {
  if (index < 1 || index > Count()) return nullptr;
  return columns_[static_cast<std::size_t>(index - 1)].get();
}
bool ColumnHeaders::Remove(int index) {
  if (index < 1 || index > Count()) return false;
  columns_.erase(columns_.begin() + (index - 1));
  for (std::size_t i = 0; i < columns_.size(); ++i) columns_[i]->index_ = static_cast<int>(i) + 1;
  return true;
}
void ColumnHeaders::Clear() { columns_.clear(); }

// ---------------------------------------------------------------- rows
namespace {

constexpr std::size_t kLongLength = 0x8000;  // from here on a length takes two units
constexpr std::size_t kMaxLength = std::size_t{1} << 31;

std::size_t LengthUnits(std::size_t length) { return length < kLongLength ? 1 : 2; }

std::size_t ReadLength(const char16_t*& at) {
  std::size_t unit = *at++;
  if (unit < kLongLength) return unit;
  return ((unit - kLongLength) << 16) | *at++;
}

void WriteLength(char16_t*& at, std::size_t length) {
  if (length < kLongLength) {
    *at++ = static_cast<char16_t>(length);
  } else {
    *at++ = static_cast<char16_t>(kLongLength | (length >> 16));
    *at++ = static_cast<char16_t>(length & 0xFFFF);
  }
}

// The fields of a block, in a buffer that holds a row's usual few without allocating.
class FieldViews {
 public:
  explicit FieldViews(std::size_t count) : count_(count) {
    if (count > kInline) more_.resize(count);
  }
  TextView& operator[](std::size_t i) { return count_ > kInline ? more_[i] : inline_[i]; }
  const TextView* data() const { return count_ > kInline ? more_.data() : inline_; }

 private:
  static constexpr std::size_t kInline = 12;
  std::size_t count_;
  TextView inline_[kInline];
  std::vector<TextView> more_;
};

// Field count and the lengths from the block's front; at is left on the first character.
std::size_t ReadHeader(const char16_t* block, const char16_t*& at) {
  at = block;
  return ReadLength(at);
}

}  // namespace

RowTexts& RowTexts::operator=(RowTexts&& other) noexcept {
  if (this != &other) {
    delete[] block_;
    block_ = other.block_;
    other.block_ = nullptr;
  }
  return *this;
}

std::size_t RowTexts::Count() const {
  if (!block_) return kFirstSubItem;
  const char16_t* at = nullptr;
  return ReadHeader(block_, at);
}

TextView RowTexts::Field(std::size_t i) const {
  if (!block_) return TextView();
  const char16_t* at = nullptr;
  std::size_t count = ReadHeader(block_, at);
  if (i >= count) return TextView();
  std::size_t offset = 0, length = 0;
  for (std::size_t j = 0; j < count; ++j) {
    std::size_t n = ReadLength(at);
    if (j < i) offset += n;
    if (j == i) length = n;
  }
  return TextView(at + offset, length);
}

void RowTexts::Set(std::size_t i, TextView text) {
  const std::size_t had = Count();
  const std::size_t count = std::max(had, i + 1);
  FieldViews fields(count);
  if (block_) {
    const char16_t* lengths = nullptr;
    ReadHeader(block_, lengths);
    const char16_t* chars = lengths;
    for (std::size_t j = 0; j < had; ++j) (void)ReadLength(chars);
    for (std::size_t j = 0; j < had; ++j) {
      std::size_t n = ReadLength(lengths);
      fields[j] = TextView(chars, n);
      chars += n;
    }
  }
  fields[i] = text;
  Assign(fields.data(), count);
}

void RowTexts::Assign(const TextView* fields, std::size_t count) {
  bool empty = count <= kFirstSubItem;
  std::size_t units = LengthUnits(count);
  for (std::size_t j = 0; j < count; ++j) {
    if (fields[j].size() >= kMaxLength) throw std::length_error("row text too long");
    units += LengthUnits(fields[j].size()) + fields[j].size();
    empty = empty && fields[j].empty();
  }
  char16_t* block = nullptr;
  if (!empty) {
    block = new char16_t[units];
    char16_t* at = block;
    WriteLength(at, count);
    for (std::size_t j = 0; j < count; ++j) WriteLength(at, fields[j].size());
    for (std::size_t j = 0; j < count; ++j) at = std::copy(fields[j].begin(), fields[j].end(), at);
  }
  delete[] block_;
  block_ = block;
}

void RowTexts::Clear() {
  delete[] block_;
  block_ = nullptr;
}

void ListItem::SetText(TextView text) { texts_.Set(RowTexts::kText, text); }
TextView ListItem::SubItemView(int i) const {
  if (i < 1 || i > SubItemCount()) return TextView();
  return texts_.Field(RowTexts::kFirstSubItem + static_cast<std::size_t>(i - 1));
}
Text ListItem::SubItems(int i) const { return Text(SubItemView(i)); }
bool ListItem::SetSubItem(int i, TextView text) {
  if (i < 1 || i >= view_->columns_.Count()) return false;
  texts_.Set(RowTexts::kFirstSubItem + static_cast<std::size_t>(i - 1), text);
  return true;
}
void ListItem::SetForeColor(Color color) { foreColor_ = color; }
void ListItem::SetSelected(bool selected) {
  if (selected == selected_) {
    if (selected) view_->selectedItem_ = this;
    return;
  }
  if (selected && !view_->multiSelect_ && view_->selectedItem_ && view_->selectedItem_ != this)
    view_->selectedItem_->selected_ = false;
  selected_ = selected;
  if (selected)
    view_->selectedItem_ = this;
  else if (view_->selectedItem_ == this)
    view_->selectedItem_ = nullptr;
}

namespace {

// Upper case as vb::UCaseChar gives it, ASCII without the call.
char16_t FoldChar(char16_t ch) {
  if (ch < 0x80) return ch >= u'a' && ch <= u'z' ? static_cast<char16_t>(ch - 32) : ch;
  return vb::UCaseChar(ch);
}

bool SameFolded(TextView a, TextView b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && FoldChar(a[i]) != FoldChar(b[i])) return false;
  return true;
}

}  // namespace

namespace {

// Four code units in one word, each upper-cased as FoldChar does it.
std::uint64_t FoldedWord(const char16_t* at) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, 8);
  constexpr std::uint64_t kHigh = 0xFF80FF80FF80FF80ull, kLanes = 0x0001000100010001ull;
  if (word & kHigh) {
    return FoldChar(at[0]) | std::uint64_t{FoldChar(at[1])} << 16 | std::uint64_t{FoldChar(at[2])} << 32 |
           std::uint64_t{FoldChar(at[3])} << 48;
  }
  // All ASCII: each lane below 0x80, so adding keeps within the lane; bit 15 of a
  // lane tells "at least 'a'" and "past 'z'".
  const std::uint64_t fromA = (word + (0x8000 - u'a') * kLanes) & (0x8000 * kLanes);
  const std::uint64_t pastZ = (word + (0x8000 - u'z' - 1) * kLanes) & (0x8000 * kLanes);
  return word - ((fromA & ~pastZ) >> 10);  // 0x8000 >> 10 is the 0x20 between the cases
}

}  // namespace

std::uint32_t ListItems::KeyIndex::Hash(TextView key) {
  // Four folded code units a step, then a final mix for the low bits the slots use.
  static_assert(std::endian::native == std::endian::little, "code units are read four to a word");
  const std::size_t n = key.size();
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    h = (h ^ FoldedWord(key.data() + i)) * 0xff51afd7ed558ccdull;
    h ^= h >> 32;
  }
  std::uint64_t tail = 0;
  for (std::size_t shift = 0; i < n; ++i, shift += 16) tail |= std::uint64_t{FoldChar(key[i])} << shift;
  h = (h ^ tail) * 0xc4ceb9fe1a85ec53ull;
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  return static_cast<std::uint32_t>(h);
}

ListItem* ListItems::KeyIndex::Find(TextView key, std::uint32_t hash) const {
  if (slots_.empty()) return nullptr;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask; slots_[i].place; i = (i + 1) & mask)
    if (slots_[i].hash == hash && SameFolded(RowAt(slots_[i])->KeyView(), key)) return RowAt(slots_[i]);
  return nullptr;
}

void ListItems::KeyIndex::Insert(const ListItem* item, std::uint32_t hash) {
  // Kept at most half full, so a search mostly ends in the cache line it starts in.
  if ((used_ + 1) * 2 > slots_.size()) Grow();
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i].place) i = (i + 1) & mask;
  slots_[i] = Slot{hash, item->place_ + 1};
  ++used_;
}

void ListItems::KeyIndex::Grow() {
  std::vector<Slot> old(std::max<std::size_t>(16, slots_.size() * 2));
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (!slot.place) continue;
    std::size_t i = slot.hash & mask;
    while (slots_[i].place) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

void ListItems::KeyIndex::Erase(const ListItem* item) {
  if (slots_.empty()) return;
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = Hash(item->KeyView()) & mask;
  while (slots_[i].place && slots_[i].place != item->place_ + 1) i = (i + 1) & mask;
  if (!slots_[i].place) return;
  // Later slots of the run move back into the gap unless their home lies after it.
  for (std::size_t j = (i + 1) & mask; slots_[j].place; j = (j + 1) & mask) {
    std::size_t home = slots_[j].hash & mask;
    bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
    if (stays) continue;
    slots_[i] = slots_[j];
    i = j;
  }
  slots_[i] = Slot{};
  --used_;
}

void ListItems::KeyIndex::Prefetch(std::uint32_t hash) const {
  if (!slots_.empty()) __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
}

ListItems::PreparedKey::PreparedKey(TextView key) : key_(key), hash_(key.empty() ? 0 : KeyIndex::Hash(key)) {}

void ListItems::KeyIndex::Clear() {
  std::vector<Slot>().swap(slots_);
  used_ = 0;
}

ListItem* ListItems::Add(int index, TextView key, TextView text) { return Add(index, key, text, {}); }

ListItem* ListItems::Add(int index, TextView key, TextView text, std::initializer_list<TextView> subItems) {
  return Add(index, PreparedKey(key), text, subItems);
}

ListItem* ListItems::Add(int index, const PreparedKey& prepared, TextView text, std::initializer_list<TextView> subItems) {
  int count = Count();
  if (index == 0) index = count + 1;
  if (index < 1 || index > count + 1) return nullptr;
  const TextView key = prepared.key_;
  const std::uint32_t hash = prepared.hash_;
  if (!key.empty() && keys_.Find(key, hash)) return nullptr;
  const std::size_t subs = std::min(subItems.size(), static_cast<std::size_t>(std::max(0, view_->columns_.Count() - 1)));
  FieldViews fields(RowTexts::kFirstSubItem + subs);
  fields[RowTexts::kText] = text;
  fields[RowTexts::kKey] = key;
  std::copy_n(subItems.begin(), subs, &fields[RowTexts::kFirstSubItem]);
  RowTexts texts;
  texts.Assign(fields.data(), RowTexts::kFirstSubItem + subs);
  ListItem* raw = nullptr;
  if (freePlaces_.empty()) {
    raw = &store_.emplace_back();
    raw->place_ = static_cast<std::uint32_t>(store_.size() - 1);
  } else {
    raw = freePlaces_.back();
    freePlaces_.pop_back();
  }
  raw->view_ = view_;
  raw->texts_ = std::move(texts);
  raw->foreColor_ = view_->ForeColor();
  raw->selected_ = false;
  if (index == count + 1) {
    items_.push_back(raw);
    raw->index_ = index;
  } else {
    items_.insert(items_.begin() + (index - 1), raw);
    for (std::size_t i = static_cast<std::size_t>(index - 1); i < items_.size(); ++i)
      items_[i]->index_ = static_cast<int>(i) + 1;
  }
  if (!key.empty()) keys_.Insert(raw, hash);
  return raw;
}
ListItem* ListItems::Item(int index) {
  if (index < 1 || index > Count()) return nullptr;
  return items_[static_cast<std::size_t>(index - 1)];
}
const ListItem* ListItems::Item(int index) const {
  if (index < 1 || index > Count()) return nullptr;
  return items_[static_cast<std::size_t>(index - 1)];
}
ListItem* ListItems::Item(TextView key) { return Item(PreparedKey(key)); }
ListItem* ListItems::Item(const PreparedKey& key) {
  return key.key_.empty() ? nullptr : keys_.Find(key.key_, key.hash_);
}
bool ListItems::Remove(int index) {
  ListItem* item = Item(index);
  if (!item) return false;
  if (view_->selectedItem_ == item) view_->selectedItem_ = nullptr;
  if (view_->anchor_ == item) view_->anchor_ = nullptr;
  if (!item->KeyView().empty()) keys_.Erase(item);
  items_.erase(items_.begin() + (index - 1));
  for (std::size_t i = static_cast<std::size_t>(index - 1); i < items_.size(); ++i)
    items_[i]->index_ = static_cast<int>(i) + 1;
  item->texts_.Clear();
  item->selected_ = false;
  freePlaces_.push_back(item);
  return true;
}
void ListItems::Clear() {
  view_->selectedItem_ = nullptr;
  view_->anchor_ = nullptr;
  items_.clear();
  keys_.Clear();
  freePlaces_.clear();
  store_.clear();
}

ListView::ListView(Form& form, std::string name, int index)
    : Control(form, std::move(name), index), columns_(*this), items_(*this) {
  SetTabStop(true);
  look().backColor = vbWindowBackground;
}
ListView::~ListView() = default;

void ListView::SetSelectedItem(ListItem* item) {
  if (item == nullptr) {
    if (selectedItem_) selectedItem_->selected_ = false;
    selectedItem_ = nullptr;
    return;
  }
  item->SetSelected(true);
}

void ListView::UserItemClick(ListItem& item, int shift) {
  SetFocus();
  ListItem* anchor = anchor_ ? anchor_ : selectedItem_;
  if (multiSelect_ && (shift & vbCtrlMask)) {
    item.selected_ = !item.selected_;
    selectedItem_ = anchor_ = &item;
  } else if (multiSelect_ && (shift & vbShiftMask) && anchor) {
    // The run goes from the anchor, which stays, so Shift can widen or narrow it.
    int a = std::min(anchor->index_, item.index_), b = std::max(anchor->index_, item.index_);
    for (const auto& row : items_.items_) row->selected_ = row->index_ >= a && row->index_ <= b;
    selectedItem_ = &item;
    anchor_ = anchor;
  } else {
    for (const auto& row : items_.items_) row->selected_ = false;
    selectedItem_ = nullptr;
    item.SetSelected(true);
    anchor_ = &item;
  }
  Changed();
  if (OnItemClick) OnItemClick(item);
}

bool ListView::UserMoveKey(int keyCode, int shift, int pageRows) {
  int count = items_.Count();
  if (count == 0) return false;
  int page = std::max(1, pageRows - 1);
  int from = selectedItem_ ? selectedItem_->index_ : 0;
  int to = 0;
  switch (keyCode) {
    case 38: to = from ? from - 1 : 1; break;     // Up
    case 40: to = from + 1; break;                // Down
    case 36: to = 1; break;                       // Home
    case 35: to = count; break;                   // End
    case 33: to = from ? from - page : 1; break;  // PageUp
    case 34: to = from ? from + page : 1; break;  // PageDown
    default: return false;
  }
  ListItem* target = items_.Item(std::clamp(to, 1, count));
  if (multiSelect_ && (shift & vbCtrlMask) && !(shift & vbShiftMask)) {
    // Ctrl moves the focus alone; Ctrl+Space would then pick the row.
    SetFocus();
    selectedItem_ = target;
    Changed();
    return true;
  }
  UserItemClick(*target, shift & vbShiftMask);
  return true;
}

void ListView::WriteState(StateWriter& out) const {
  Control::WriteState(out);
  out.Field("text", selectedItem_ ? selectedItem_->GetText() : Text());
  out.Field("color", look().foreColor);
  out.BeginList("columns");
  for (const auto& c : columns_.columns_) {
    out.BeginObject();
    out.Field("text", c->text_);
    out.Field("width", c->width_);
    out.EndObject();
  }
  out.EndList();
  out.BeginList("rows");
  std::vector<Text> sub;
  for (const ListItem* r : items_.items_) {
    out.BeginObject();
    out.Field("text", r->GetText());
    out.Field("key", r->Key());
    sub.clear();
    for (int i = 1; i <= r->SubItemCount(); ++i) sub.push_back(r->SubItems(i));
    out.Texts("sub", sub);
    out.Field("color", r->foreColor_);
    out.Flag("selected", r->selected_);
    out.EndObject();
  }
  out.EndList();
  if (selectedItem_) out.Field("selectedItem", selectedItem_->index_);
}

// ---------------------------------------------------------------- nodes
void Node::SetText(const Text& text) { text_ = text; }
void Node::SetChecked(bool checked) { checked_ = checked; }
void Node::SetExpanded(bool expanded) { expanded_ = expanded; }
bool Node::Selected() const { return tree_->selected_ == this; }
void Node::SetSelected(bool selected) {
  if (selected)
    tree_->selected_ = this;
  else if (tree_->selected_ == this)
    tree_->selected_ = nullptr;
}
Node* Node::FirstSibling() const {
  if (parent_) return parent_->firstChild_;
  return tree_->nodes_.firstRoot_;
}
Node* Node::LastSibling() const {
  if (parent_) return parent_->lastChild_;
  return tree_->nodes_.lastRoot_;
}
Node* Node::Root() const {
  const Node* n = this;
  while (n->parent_) n = n->parent_;
  return n->FirstSibling();
}

Node* Nodes::Add(const Text& relativeKey, int relationship, const Text& key, const Text& text) {
  Node* relative = Item(relativeKey);
  if (!relative) return nullptr;
  return Add(relative, relationship, key, text);
}

Node* Nodes::Add(Node* relative, int relationship, const Text& key, const Text& text) {
  if (relative && relative->tree_ != tree_) return nullptr;
  if (relationship < tvwFirst || relationship > tvwChild) return nullptr;
  Text folded;
  if (!key.empty()) {
    folded = Fold(key);
    if (keys_.count(folded)) return nullptr;
  }
  auto node = std::make_unique<Node>();
  Node* n = node.get();
  n->tree_ = tree_;
  n->key_ = key;
  n->text_ = text;
  // Where the node goes: under `parent`, after `after` (nullptr: first).
  Node* parent = nullptr;
  Node* after = nullptr;
  bool first = false;
  if (!relative) {
    first = relationship == tvwFirst;
    after = first ? nullptr : lastRoot_;
  } else if (relationship == tvwChild) {
    parent = relative;
    after = relative->lastChild_;
  } else {
    parent = relative->parent_;
    switch (relationship) {
      case tvwFirst: first = true; break;
      case tvwLast: after = relative->LastSibling(); break;
      case tvwNext: after = relative; break;
      case tvwPrevious:
        after = relative->prev_;
        first = after == nullptr;
        break;
    }
  }
  Node*& head = parent ? parent->firstChild_ : firstRoot_;
  Node*& tail = parent ? parent->lastChild_ : lastRoot_;
  n->parent_ = parent;
  if (first || after == nullptr) {
    n->next_ = head;
    if (head) head->prev_ = n;
    head = n;
    if (!tail) tail = n;
  } else {
    n->prev_ = after;
    n->next_ = after->next_;
    if (after->next_)
      after->next_->prev_ = n;
    else
      tail = n;
    after->next_ = n;
  }
  if (parent) ++parent->childCount_;
  nodes_.push_back(std::move(node));
  n->index_ = static_cast<int>(nodes_.size());
  if (!key.empty()) keys_.emplace(std::move(folded), n);
  return n;
}

Node* Nodes::Item(int index) {
  if (index < 1 || index > Count()) return nullptr;
  return nodes_[static_cast<std::size_t>(index - 1)].get();
}
const Node* Nodes::Item(int index) const {
  if (index < 1 || index > Count()) return nullptr;
  return nodes_[static_cast<std::size_t>(index - 1)].get();
}
Node* Nodes::Item(const Text& key) {
  if (key.empty()) return nullptr;
  auto it = keys_.find(Fold(key));
  return it == keys_.end() ? nullptr : it->second;
}

void Nodes::Unlink(Node* node) {
  Node*& head = node->parent_ ? node->parent_->firstChild_ : firstRoot_;
  Node*& tail = node->parent_ ? node->parent_->lastChild_ : lastRoot_;
  if (node->prev_) node->prev_->next_ = node->next_; else head = node->next_;
  if (node->next_) node->next_->prev_ = node->prev_; else tail = node->prev_;
  if (node->parent_) --node->parent_->childCount_;
}

bool Nodes::Remove(int index) {
  Node* node = Item(index);
  if (!node) return false;
  Unlink(node);
  // Mark the node and everything below it.
  std::vector<Node*> stack{node};
  std::unordered_map<Node*, bool> gone;
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    gone[n] = true;
    for (Node* c = n->firstChild_; c; c = c->next_) stack.push_back(c);
  }
  if (tree_->selected_ && gone.count(tree_->selected_)) tree_->selected_ = nullptr;
  for (auto& [n, unused] : gone)
    if (!n->key_.empty()) keys_.erase(Fold(n->key_));
  nodes_.erase(std::remove_if(nodes_.begin(), nodes_.end(), [&](const std::unique_ptr<Node>& p) { return gone.count(p.get()) != 0; }),
               nodes_.end());
  for (std::size_t i = 0; i < nodes_.size(); ++i) nodes_[i]->index_ = static_cast<int>(i) + 1;
  return true;
}
bool Nodes::Remove(const Text& key) {
  Node* node = Item(key);
  return node && Remove(node->index_);
}
void Nodes::Clear() {
  tree_->selected_ = nullptr;
  nodes_.clear();
  keys_.clear();
  firstRoot_ = lastRoot_ = nullptr;
}

TreeView::TreeView(Form& form, std::string name, int index) : Control(form, std::move(name), index), nodes_(*this) {
  SetTabStop(true);
  look().backColor = vbWindowBackground;
}
TreeView::~TreeView() = default;

void TreeView::SetSelectedItem(Node* node) {
  if (node && node->tree_ != this) return;
  selected_ = node;
  Changed();
}

void TreeView::UserNodeClick(Node& node) {
  SetFocus();
  selected_ = &node;
  Changed();
  if (OnNodeClick) OnNodeClick(node);
}

void TreeView::UserNodeCheck(Node& node, bool checked) {
  if (node.checked_ == checked) return;
  node.checked_ = checked;
  Changed();
  if (OnNodeCheck) OnNodeCheck(node);
}

namespace {
// The nodes a tree shows, top to bottom: those whose parents are all open.
void AddShown(Node* first, std::vector<Node*>& shown) {
  for (Node* n = first; n; n = n->Next()) {
    shown.push_back(n);
    if (n->Expanded() && n->Child()) AddShown(n->Child(), shown);
  }
}
}  // namespace

bool TreeView::UserMoveKey(int keyCode, int pageRows) {
  if (!nodes_.firstRoot_) return false;
  Node* current = selected_;
  Node* target = nullptr;
  if (keyCode == 37 || keyCode == 39) {  // Left, Right
    if (!current) {
      target = nodes_.firstRoot_;
    } else if (keyCode == 37 && current->expanded_ && current->firstChild_) {
      current->expanded_ = false;
      Changed();
      if (OnCollapse) OnCollapse(*current);
      return true;
    } else if (keyCode == 39 && !current->expanded_ && current->firstChild_) {
      current->expanded_ = true;
      Changed();
      if (OnExpand) OnExpand(*current);
      return true;
    } else {
      target = keyCode == 37 ? current->parent_ : current->firstChild_;
    }
  } else {
    std::vector<Node*> shown;
    AddShown(nodes_.firstRoot_, shown);
    int last = static_cast<int>(shown.size()) - 1;
    int at = -1;
    for (int i = 0; current && i <= last; ++i)
      if (shown[static_cast<std::size_t>(i)] == current) at = i;
    int page = std::max(1, pageRows - 1);
    int to = 0;
    switch (keyCode) {
      case 38: to = at < 0 ? 0 : at - 1; break;     // Up
      case 40: to = at + 1; break;                  // Down
      case 36: to = 0; break;                       // Home
      case 35: to = last; break;                    // End
      case 33: to = at < 0 ? 0 : at - page; break;  // PageUp
      case 34: to = at < 0 ? 0 : at + page; break;  // PageDown
      default: return false;
    }
    target = shown[static_cast<std::size_t>(std::clamp(to, 0, last))];
  }
  // At the edge, or a node without parent or child: the key does nothing.
  if (target && target != current) UserNodeClick(*target);
  return true;
}

void TreeView::WriteState(StateWriter& out) const {
  Control::WriteState(out);
  out.Field("text", selected_ ? selected_->text_ : Text());
  out.BeginList("nodes");
  for (const auto& n : nodes_.nodes_) {
    out.BeginObject();
    out.Field("key", n->key_);
    out.Field("text", n->text_);
    out.Field("parent", n->parent_ ? n->parent_->key_ : Text());
    out.Flag("checked", n->checked_);
    out.Flag("expanded", n->expanded_);
    out.EndObject();
  }
  out.EndList();
  out.Field("selected", selected_ ? static_cast<std::int64_t>(selected_->index_) : 0);
  out.Field("selectedKey", selected_ ? selected_->key_ : Text());
  if (ToolTipText().empty()) out.Field("tooltip", Text());  // otherwise written with the common fields
}

}  // namespace ui

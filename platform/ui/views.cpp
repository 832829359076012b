// The list view in report view (columns, keyed rows with sub-items) and the tree
// view (keyed nodes with check boxes, positions in order of insertion).
#include <algorithm>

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
void ListItem::SetText(const Text& text) { text_ = text; }
Text ListItem::SubItems(int i) const {
  if (i < 1 || i > static_cast<int>(sub_.size())) return Text();
  return sub_[static_cast<std::size_t>(i - 1)];
}
bool ListItem::SetSubItem(int i, const Text& text) {
  if (i < 1 || i >= view_->columns_.Count()) return false;
  if (static_cast<int>(sub_.size()) < i) sub_.resize(static_cast<std::size_t>(i));
  sub_[static_cast<std::size_t>(i - 1)] = text;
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

ListItem* ListItems::Add(int index, const Text& key, const Text& text) {
  int count = Count();
  if (index == 0) index = count + 1;
  if (index < 1 || index > count + 1) return nullptr;
  Text folded;
  if (!key.empty()) {
    folded = Fold(key);
    if (keys_.count(folded)) return nullptr;
  }
  auto item = std::make_unique<ListItem>();
  item->view_ = view_;
  item->key_ = key;
  item->text_ = text;
  item->foreColor_ = view_->ForeColor();
  ListItem* raw = item.get();
  if (index == count + 1) {
    items_.push_back(std::move(item));
    raw->index_ = index;
  } else {
    items_.insert(items_.begin() + (index - 1), std::move(item));
    for (std::size_t i = static_cast<std::size_t>(index - 1); i < items_.size(); ++i)
      items_[i]->index_ = static_cast<int>(i) + 1;
  }
  if (!key.empty()) keys_.emplace(std::move(folded), raw);
  return raw;
}
ListItem* ListItems::Item(int index) {
  if (index < 1 || index > Count()) return nullptr;
  return items_[static_cast<std::size_t>(index - 1)].get();
}
const ListItem* ListItems::Item(int index) const {
  if (index < 1 || index > Count()) return nullptr;
  return items_[static_cast<std::size_t>(index - 1)].get();
}
ListItem* ListItems::Item(const Text& key) {
  auto it = keys_.find(Fold(key));
  return it == keys_.end() ? nullptr : it->second;
}
bool ListItems::Remove(int index) {
  ListItem* item = Item(index);
  if (!item) return false;
  if (view_->selectedItem_ == item) view_->selectedItem_ = nullptr;
  if (!item->key_.empty()) keys_.erase(Fold(item->key_));
  items_.erase(items_.begin() + (index - 1));
  for (std::size_t i = static_cast<std::size_t>(index - 1); i < items_.size(); ++i)
    items_[i]->index_ = static_cast<int>(i) + 1;
  return true;
}
void ListItems::Clear() {
  view_->selectedItem_ = nullptr;
  items_.clear();
  keys_.clear();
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
  if (multiSelect_ && (shift & vbCtrlMask)) {
    item.selected_ = !item.selected_;
    selectedItem_ = &item;
  } else if (multiSelect_ && (shift & vbShiftMask) && selectedItem_) {
    int a = std::min(selectedItem_->index_, item.index_), b = std::max(selectedItem_->index_, item.index_);
    for (const auto& row : items_.items_) row->selected_ = row->index_ >= a && row->index_ <= b;
    selectedItem_ = &item;
  } else {
    for (const auto& row : items_.items_) row->selected_ = false;
    selectedItem_ = nullptr;
    item.SetSelected(true);
  }
  Changed();
  if (OnItemClick) OnItemClick(item);
}

void ListView::WriteState(StateWriter& out) const {
  Control::WriteState(out);
  out.Field("text", selectedItem_ ? selectedItem_->text_ : Text());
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
  for (const auto& r : items_.items_) {
    out.BeginObject();
    out.Field("text", r->text_);
    out.Field("key", r->key_);
    out.Texts("sub", r->sub_);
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

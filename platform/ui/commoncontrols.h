// The common controls: status bar, progress bar, up-down, list view, tree view and
// the common dialog (file open and save).
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/text.h"
#include "platform/ui/forms.h"

namespace ui {

// Tree view relationships for Nodes.Add.
inline constexpr int tvwFirst = 0;
inline constexpr int tvwLast = 1;
inline constexpr int tvwNext = 2;
inline constexpr int tvwPrevious = 3;
inline constexpr int tvwChild = 4;

class StatusBar : public Control {
 public:
  StatusBar(Form& form, std::string name, int index = -1);
  const char* Kind() const override { return "statusbar"; }
  Text SimpleText() const { return simpleText_; }
  void SetSimpleText(const Text& text);
  void WriteState(StateWriter& out) const override;

 private:
  Text simpleText_;
};

class ProgressBar : public Control {
 public:
  ProgressBar(Form& form, std::string name, int index = -1);
  const char* Kind() const override { return "progressbar"; }
  int Min() const { return min_; }
  int Max() const { return max_; }
  int Value() const { return value_; }
  // A value outside Min..Max, or Min not below Max, is refused (false), as the
  // control refuses it.
  bool SetMin(int min);
  bool SetMax(int max);
  bool SetValue(int value);
  void WriteState(StateWriter& out) const override;

 private:
  int min_ = 0, max_ = 100, value_ = 0;
};

class UpDown : public Control {
 public:
  UpDown(Form& form, std::string name, int index = -1);
  const char* Kind() const override { return "updown"; }
  int Value() const { return value_; }
  void SetValue(int value);
  int Min() const { return min_; }
  int Max() const { return max_; }
  void SetRange(int min, int max);
  int Increment() const { return increment_; }
  void SetIncrement(int step) { increment_ = step; }
  std::function<void()> OnUpClick;
  std::function<void()> OnDownClick;
  std::function<void()> OnChange;
  // The user presses an arrow: the position steps within the range, then the event.
  void UserArrow(bool up);
  void WriteState(StateWriter& out) const override;

 private:
  int value_ = 0, min_ = 0, max_ = 10, increment_ = 1;
};

// ---------------------------------------------------------------- list view
class ListView;

class ColumnHeader {
 public:
  Text GetText() const { return text_; }
  void SetText(const Text& text);
  int Width() const { return width_; }
  bool SetWidth(int twips);  // a negative width is refused
  Text Key() const { return key_; }
  int Index() const { return index_; }  // 1-based

 private:
  friend class ColumnHeaders;
  friend class ListView;
  ListView* view_ = nullptr;
  Text text_, key_;
  int width_ = 1440;
  int index_ = 0;
};

class ColumnHeaders {
 public:
  explicit ColumnHeaders(ListView& view) : view_(&view) {}
  // index 0 (or Count()+1) adds at the end; nullptr for a key already present
  // or an index out of range.
  ColumnHeader* Add(int index, const Text& key, const Text& text, int width = -1);
  ColumnHeader* Add(const Text& text, int width = -1) { return Add(0, Text(), text, width); }
  int Count() const { return static_cast<int>(columns_.size()); }
  ColumnHeader* Item(int index);  // 1-based; nullptr outside
  bool Remove(int index);
  void Clear();

 private:
  friend class ListView;
  ListView* view_;
  std::vector<std::unique_ptr<ColumnHeader>> columns_;
};

// A row's texts in one block: its text, key and tag, then its sub-items. A list
// of a million rows holds a million of these, so each is one allocation with the
// lengths in front (one code unit each below 32768, else two); a row whose three
// texts are empty and that has no sub-items holds no block at all.
class RowTexts {
 public:
  static constexpr std::size_t kText = 0, kKey = 1, kTag = 2, kFirstSubItem = 3;
  RowTexts() = default;
  RowTexts(const RowTexts&) = delete;
  RowTexts& operator=(const RowTexts&) = delete;
  RowTexts(RowTexts&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
  RowTexts& operator=(RowTexts&& other) noexcept;
  ~RowTexts() { delete[] block_; }
  std::size_t Count() const;         // never below kFirstSubItem
  TextView Field(std::size_t i) const;  // empty beyond Count()
  // Field i := text; the fields before it that are missing become empty.
  void Set(std::size_t i, TextView text);
  // All the fields at once: the first count of fields (count >= kFirstSubItem).
  void Assign(const TextView* fields, std::size_t count);
  void Clear();

 private:
  char16_t* block_ = nullptr;
};

class ListItem {
 public:
  Text GetText() const { return Text(texts_.Field(RowTexts::kText)); }
  void SetText(TextView text);
  Text Key() const { return Text(texts_.Field(RowTexts::kKey)); }
  int Index() const { return index_; }  // 1-based
  // Sub-item i (1 to columns - 1): column i + 1. Outside that range: empty text,
  // and a set is refused (false).
  Text SubItems(int i) const;
  bool SetSubItem(int i, TextView text);
  int SubItemCount() const { return static_cast<int>(texts_.Count() - RowTexts::kFirstSubItem); }
  Color ForeColor() const { return foreColor_; }
  void SetForeColor(Color color);
  bool Selected() const { return selected_; }
  void SetSelected(bool selected);
  Text Tag() const { return Text(texts_.Field(RowTexts::kTag)); }
  void SetTag(TextView tag) { texts_.Set(RowTexts::kTag, tag); }
  // The same texts without a copy, valid until the row changes.
  TextView View() const { return texts_.Field(RowTexts::kText); }
  TextView KeyView() const { return texts_.Field(RowTexts::kKey); }
  TextView SubItemView(int i) const;

 private:
  friend class ListItems;
  friend class ListView;
  ListView* view_ = nullptr;
  RowTexts texts_;
  Color foreColor_ = vbWindowText;
  int index_ = 0;
  std::uint32_t place_ = 0;  // in its list's store
  bool selected_ = false;
};

class ListItems {
 public:
  explicit ListItems(ListView& view) : view_(&view), keys_(store_) {}
  // index 0 (or Count()+1) adds at the end. nullptr, nothing added, when the key
  // is already present (keys compare without regard to case) or the index is out
  // of range. An empty key adds the row without a key.
  ListItem* Add(int index, TextView key, TextView text);
  // The same with the row's first sub-items (those the columns have room for).
  ListItem* Add(int index, TextView key, TextView text, std::initializer_list<TextView> subItems);
  // A key whose hash is worked out once, for a caller that announces it (Expect)
  // before adding or finding it. It views the key's text, which must stay unchanged.
  class PreparedKey {
   public:
    explicit PreparedKey(TextView key);
    TextView View() const { return key_; }

   private:
    friend class ListItems;
    TextView key_;
    std::uint32_t hash_ = 0;
  };
  ListItem* Add(int index, const PreparedKey& key, TextView text, std::initializer_list<TextView> subItems);
  ListItem* Add(TextView text) { return Add(0, TextView(), text); }
  int Count() const { return static_cast<int>(items_.size()); }
  ListItem* Item(int index);  // 1-based; nullptr outside
  const ListItem* Item(int index) const;
  ListItem* Item(TextView key);  // nullptr when absent
  ListItem* Item(const PreparedKey& key);
  // A hint that key is about to be added or looked up: its place in the index is
  // fetched into the cache ahead, so filling a large list need not wait for each.
  void Expect(const PreparedKey& key) const { keys_.Prefetch(key.hash_); }
  bool Remove(int index);
  void Clear();
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  friend class ListView;
  friend class ListItem;
  // The keyed rows by their keys without regard to case: open addressing over the
  // rows' own keys, so no key is held twice.
  class KeyIndex {
   public:
    explicit KeyIndex(const std::deque<ListItem>& store) : store_(&store) {}
    static std::uint32_t Hash(TextView key);
    ListItem* Find(TextView key, std::uint32_t hash) const;
    void Insert(const ListItem* item, std::uint32_t hash);  // its key is not present yet
    void Erase(const ListItem* item);
    void Clear();
    void Prefetch(std::uint32_t hash) const;

   private:
    // Eight bytes a slot, eight slots a cache line: the row by its place in the
    // store, and its key's hash, which also gives the slot.
    struct Slot {
      std::uint32_t hash = 0;
      std::uint32_t place = 0;  // 0: free; else the row's place + 1
    };
    ListItem* RowAt(const Slot& slot) const { return const_cast<ListItem*>(&(*store_)[slot.place - 1]); }
    void Grow();
    const std::deque<ListItem>* store_;
    std::vector<Slot> slots_;  // a power of two in size, or empty
    std::size_t used_ = 0;
  };
  ListView* view_;
  std::vector<ListItem*> items_;
  // The rows themselves, where their addresses stay put; a removed row's place is reused.
  std::deque<ListItem> store_;
  std::vector<ListItem*> freePlaces_;
  KeyIndex keys_;
};

// Report (details) view with column headers and sub-items.
class ListView : public Control {
 public:
  ListView(Form& form, std::string name, int index = -1);
  ~ListView() override;
  const char* Kind() const override { return "listview"; }
  class ColumnHeaders& ColumnHeaders() { return columns_; }
  const class ColumnHeaders& ColumnHeaders() const { return columns_; }
  class ListItems& ListItems() { return items_; }
  const class ListItems& ListItems() const { return items_; }
  // The default text colour new rows take.
  Color ForeColor() const { return look().foreColor; }
  void SetForeColor(Color color) { look().foreColor = color; }
  bool MultiSelect() const { return multiSelect_; }
  void SetMultiSelect(bool multi) { multiSelect_ = multi; }
  ListItem* SelectedItem() const { return selectedItem_; }
  void SetSelectedItem(ListItem* item);
  bool CanTakeFocus() const override { return true; }
  std::function<void(ListItem& item)> OnItemClick;
  std::function<void(ColumnHeader& column)> OnColumnClick;
  // The user clicks a row: it becomes the selected item (the only one; with
  // multi-select, Ctrl adds or removes it and Shift takes the run from the anchor,
  // the row last clicked without Shift), then OnItemClick.
  void UserItemClick(ListItem& item, int shift = 0);
  // A key goes down in the list: Up, Down, Home, End, PageUp and PageDown move the
  // selected item as a click does (Shift extending from the anchor; Ctrl moves it
  // without selecting). pageRows: the rows the list shows at once. False for
  // other keys and an empty list.
  bool UserMoveKey(int keyCode, int shift, int pageRows);
  void WriteState(StateWriter& out) const override;

 private:
  friend class ui::ListItems;
  friend class ui::ListItem;
  class ColumnHeaders columns_;
  class ListItems items_;
  bool multiSelect_ = false;
  ListItem* selectedItem_ = nullptr;
  ListItem* anchor_ = nullptr;
};

// ---------------------------------------------------------------- tree view
class TreeView;

class Node {
 public:
  Text GetText() const { return text_; }
  void SetText(const Text& text);
  Text Key() const { return key_; }
  int Index() const { return index_; }  // 1-based position in order of insertion
  bool Checked() const { return checked_; }
  void SetChecked(bool checked);
  bool Expanded() const { return expanded_; }
  void SetExpanded(bool expanded);
  bool Selected() const;
  void SetSelected(bool selected);
  Node* Parent() const { return parent_; }
  int Children() const { return childCount_; }
  Node* Child() const { return firstChild_; }  // first child
  Node* Next() const { return next_; }         // next sibling
  Node* Previous() const { return prev_; }
  Node* FirstSibling() const;
  Node* LastSibling() const;
  Node* Root() const;
  Color ForeColor() const { return foreColor_; }
  void SetForeColor(Color color) { foreColor_ = color; }
  Text Tag() const { return tag_; }
  void SetTag(const Text& tag) { tag_ = tag; }

 private:
  friend class Nodes;
  friend class TreeView;
  TreeView* tree_ = nullptr;
  Text text_, key_, tag_;
  bool checked_ = false;
  bool expanded_ = false;
  Color foreColor_ = vbWindowText;
  int index_ = 0;
  Node* parent_ = nullptr;
  Node* firstChild_ = nullptr;
  Node* lastChild_ = nullptr;
  Node* next_ = nullptr;
  Node* prev_ = nullptr;
  int childCount_ = 0;
};

class Nodes {
 public:
  explicit Nodes(TreeView& tree) : tree_(&tree) {}
  // A node at the top level, last. nullptr (nothing added) when the key is already
  // present (keys compare without regard to case).
  Node* Add(const Text& key, const Text& text) { return Add(nullptr, tvwLast, key, text); }
  // Relative to another node (nullptr: the top level, where only tvwFirst and
  // tvwLast apply). nullptr when the key is present or the relative is unknown.
  Node* Add(Node* relative, int relationship, const Text& key, const Text& text);
  Node* Add(const Text& relativeKey, int relationship, const Text& key, const Text& text);
  int Count() const { return static_cast<int>(nodes_.size()); }
  Node* Item(int index);  // 1-based; nullptr outside
  const Node* Item(int index) const;
  Node* Item(const Text& key);
  // Removes the node and everything below it; positions close up.
  bool Remove(int index);
  bool Remove(const Text& key);
  void Clear();
  auto begin() const { return nodes_.begin(); }
  auto end() const { return nodes_.end(); }

 private:
  friend class TreeView;
  friend class Node;
  void Unlink(Node* node);
  TreeView* tree_;
  std::vector<std::unique_ptr<Node>> nodes_;
  std::unordered_map<Text, Node*> keys_;
  Node* firstRoot_ = nullptr;
  Node* lastRoot_ = nullptr;
};

class TreeView : public Control {
 public:
  TreeView(Form& form, std::string name, int index = -1);
  ~TreeView() override;
  const char* Kind() const override { return "treeview"; }
  class Nodes& Nodes() { return nodes_; }
  const class Nodes& Nodes() const { return nodes_; }
  bool Checkboxes() const { return checkboxes_; }
  void SetCheckboxes(bool on) { checkboxes_ = on; }
  Node* SelectedItem() const { return selected_; }
  void SetSelectedItem(Node* node);
  bool CanTakeFocus() const override { return true; }
  std::function<void(Node& node)> OnNodeClick;
  std::function<void(Node& node)> OnNodeCheck;
  std::function<void(Node& node)> OnExpand;
  std::function<void(Node& node)> OnCollapse;
  // The user clicks a node (it becomes the selected node) or ticks its box.
  void UserNodeClick(Node& node);
  void UserNodeCheck(Node& node, bool checked);
  // A key goes down in the tree: Up and Down go to the node shown above or below,
  // Home and End to the first and the last one shown, PageUp and PageDown a page
  // of pageRows, each selecting it as a click does; Left closes the node or goes to
  // its parent, Right opens it or goes to its first child. False for other keys.
  bool UserMoveKey(int keyCode, int pageRows);
  void WriteState(StateWriter& out) const override;

 private:
  friend class Node;
  friend class ui::Nodes;
  class Nodes nodes_;
  bool checkboxes_ = false;
  Node* selected_ = nullptr;
};

// ---------------------------------------------------------------- common dialog
class CommonDialog : public Control {
 public:
  CommonDialog(Form& form, std::string name, int index = -1);
  const char* Kind() const override { return "commondialog"; }
  Text Filter() const { return filter_; }
  void SetFilter(const Text& filter) { filter_ = filter; }
  Text FileName() const { return fileName_; }
  void SetFileName(const Text& name) { fileName_ = name; }
  Text DialogTitle() const { return title_; }
  void SetDialogTitle(const Text& title) { title_ = title; }
  Text InitDir() const { return initDir_; }
  void SetInitDir(const Text& dir) { initDir_ = dir; }
  int FilterIndex() const { return filterIndex_; }
  void SetFilterIndex(int index) { filterIndex_ = index; }
  // Modal. True with FileName set to the chosen path; false for Cancel, which
  // leaves FileName empty (the error of a cancelled dialog is not raised).
  bool ShowOpen();
  bool ShowSave();
  void WriteState(StateWriter& out) const override;

 private:
  bool Run(const char* kind);
  Text filter_, fileName_, title_, initDir_;
  int filterIndex_ = 0;
};

}  // namespace ui

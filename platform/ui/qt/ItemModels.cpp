// Item models over the toolkit's lists: list box, list view (report view) and tree.
#include "platform/ui/qt/ItemModels.h"

#include <QApplication>
#include <QBrush>

namespace ui::qt {

namespace {
QString Q(const Text& text) { return QString::fromStdU16String(text); }

void Mix(std::uint64_t& hash, std::uint64_t value) { hash = (hash ^ value) * 1099511628211ull; }
void Mix(std::uint64_t& hash, const QVariant& value) {
  if (value.typeId() == QMetaType::QString) {
    Mix(hash, static_cast<std::uint64_t>(qHash(value.toString())));
  } else if (value.canConvert<QBrush>()) {
    Mix(hash, static_cast<std::uint64_t>(value.value<QBrush>().color().rgba()));
  } else {
    Mix(hash, static_cast<std::uint64_t>(value.toLongLong()));
  }
}
}  // namespace

QColor ToQColor(Color color, const QPalette& palette) {
  auto value = static_cast<std::uint32_t>(color);
  if (value & 0x80000000u) {
    // A colour of the desktop scheme, by its index.
    switch (value & 0xFF) {
      case 5: return palette.color(QPalette::Base);
      case 8: return palette.color(QPalette::Text);
      case 12: return palette.color(QPalette::Dark);
      case 13: return palette.color(QPalette::Highlight);
      case 14: return palette.color(QPalette::HighlightedText);
      case 16: return palette.color(QPalette::Mid);
      case 17: return palette.color(QPalette::PlaceholderText);
      case 18: return palette.color(QPalette::ButtonText);
      case 15:
      default: return palette.color(QPalette::Button);
    }
  }
  return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

std::uint64_t VisibleHash(const QAbstractItemView& view, int columns) {
  std::uint64_t hash = 1469598103934665603ull;
  const QAbstractItemModel* model = view.model();
  if (!model) return hash;
  QModelIndex first = view.indexAt(QPoint(1, 1));
  if (!first.isValid()) first = model->index(0, 0);
  int height = view.viewport()->height();
  int shown = 0;
  for (QModelIndex i = first.siblingAtColumn(0); i.isValid() && shown < 200; ++shown) {
    Mix(hash, reinterpret_cast<std::uintptr_t>(i.internalPointer()));
    for (int c = 0; c < columns; ++c) {
      QModelIndex cell = i.siblingAtColumn(c);
      for (int role : {int(Qt::DisplayRole), int(Qt::CheckStateRole), int(Qt::ForegroundRole), int(Qt::BackgroundRole)})
        Mix(hash, model->data(cell, role));
    }
    if (view.visualRect(i).top() > height) break;
    // The next row on screen: below in a flat list, or the next visible node of a tree.
    QModelIndex below = view.indexAt(QPoint(1, view.visualRect(i).bottom() + 2));
    if (!below.isValid() || below.siblingAtColumn(0) == i) {
      QModelIndex next = i.sibling(i.row() + 1, 0);
      if (!next.isValid() || view.visualRect(next).top() > height) break;
      below = next;
    }
    i = below.siblingAtColumn(0);
  }
  return hash;
}

// ---------------------------------------------------------------- list box
int ListBoxModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

QVariant ListBoxModel::data(const QModelIndex& index, int role) const {
  int row = index.row();
  if (row < 0 || row >= list_->ListCount()) return QVariant();
  bool checkStyle = list_->Style() == vbListBoxCheckbox;
  bool highlighted = checkStyle ? list_->ListIndex() == row : list_->Selected(row);
  const QPalette palette = QApplication::palette();
  switch (role) {
    case Qt::DisplayRole: return Q(list_->List(row));
    case Qt::CheckStateRole:
      if (!checkStyle) return QVariant();
      return list_->Selected(row) ? Qt::Checked : Qt::Unchecked;
    case Qt::BackgroundRole:
      if (highlighted) return QBrush(palette.color(QPalette::Highlight));
      return QVariant();
    case Qt::ForegroundRole:
      if (highlighted) return QBrush(palette.color(QPalette::HighlightedText));
      return QBrush(ToQColor(list_->look().foreColor, palette));
    default: return QVariant();
  }
}

Qt::ItemFlags ListBoxModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = Qt::ItemIsEnabled;
  if (index.isValid() && list_->Style() == vbListBoxCheckbox) f |= Qt::ItemIsUserCheckable;
  return f;
}

void ListBoxModel::Sync(QAbstractItemView& view) {
  int n = list_->ListCount();
  bool same = n == rows_;
  for (int i = 0; same && i < n; ++i) same = shown_[static_cast<std::size_t>(i)] == list_->List(i);
  if (!same) {
    beginResetModel();
    rows_ = n;
    shown_.clear();
    for (int i = 0; i < n; ++i) shown_.push_back(list_->List(i));
    endResetModel();
  }
  std::uint64_t hash = VisibleHash(view, 1);
  if (hash != visible_ || !same) {
    visible_ = hash;
    view.viewport()->update();
  }
}

// ---------------------------------------------------------------- list view
int ListViewModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }
int ListViewModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : std::max(1, static_cast<int>(columns_.size()));
}

ListItem* ListViewModel::Row(const QModelIndex& index) const {
  if (!index.isValid()) return nullptr;
  return view_->ListItems().Item(index.row() + 1);
}

QVariant ListViewModel::data(const QModelIndex& index, int role) const {
  const ListItem* item = Row(index);
  if (!item) return QVariant();
  const QPalette palette = QApplication::palette();
  switch (role) {
    case Qt::DisplayRole: return Q(index.column() == 0 ? item->GetText() : item->SubItems(index.column()));
    case Qt::BackgroundRole:
      if (item->Selected()) return QBrush(palette.color(QPalette::Highlight));
      return QVariant();
    case Qt::ForegroundRole:
      if (item->Selected()) return QBrush(palette.color(QPalette::HighlightedText));
      return QBrush(ToQColor(item->ForeColor(), palette));
    default: return QVariant();
  }
}

QVariant ListViewModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
  if (section < 0 || section >= static_cast<int>(columns_.size())) return QVariant();
  return Q(columns_[static_cast<std::size_t>(section)]);
}

bool ListViewModel::Sync(QAbstractItemView& view) {
  auto& headers = const_cast<ColumnHeaders&>(view_->ColumnHeaders());
  std::vector<Text> columns;
  for (int i = 1; i <= headers.Count(); ++i) columns.push_back(headers.Item(i)->GetText());
  const auto& items = view_->ListItems();
  int n = items.Count();
  const ListItem* last = n > 0 ? items.Item(n) : nullptr;
  bool columnsChanged = columns != columns_;
  bool changed = columnsChanged;
  if (columnsChanged) {
    beginResetModel();
    columns_ = std::move(columns);
    rows_ = n;
    last_ = last;
    endResetModel();
  } else if (n > rows_ && (rows_ == 0 || items.Item(rows_) == last_)) {
    // Rows added at the end, as a walk adds them.
    beginInsertRows(QModelIndex(), rows_, n - 1);
    rows_ = n;
    last_ = last;
    endInsertRows();
    changed = true;
  } else if (n != rows_ || last != last_) {
    beginResetModel();
    rows_ = n;
    last_ = last;
    endResetModel();
    changed = true;
  }
  std::uint64_t hash = VisibleHash(view, columnCount());
  if (hash != visible_ || changed) {
    visible_ = hash;
    view.viewport()->update();
  }
  return columnsChanged;
}

// ---------------------------------------------------------------- tree view
Node* TreeModel::NodeAt(const QModelIndex& index) const {
  return index.isValid() ? static_cast<Node*>(index.internalPointer()) : nullptr;
}

QModelIndex TreeModel::IndexOf(Node* node) const {
  auto it = row_.find(node);
  if (!node || it == row_.end()) return QModelIndex();
  return createIndex(it->second, 0, node);
}

QModelIndex TreeModel::index(int row, int column, const QModelIndex& parent) const {
  const std::vector<Node*>* list = &roots_;
  if (parent.isValid()) {
    auto it = children_.find(NodeAt(parent));
    if (it == children_.end()) return QModelIndex();
    list = &it->second;
  }
  if (row < 0 || column != 0 || row >= static_cast<int>(list->size())) return QModelIndex();
  return createIndex(row, 0, (*list)[static_cast<std::size_t>(row)]);
}

QModelIndex TreeModel::parent(const QModelIndex& index) const {
  Node* n = NodeAt(index);
  if (!n || !n->Parent()) return QModelIndex();
  return IndexOf(n->Parent());
}

int TreeModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return static_cast<int>(roots_.size());
  auto it = children_.find(NodeAt(parent));
  return it == children_.end() ? 0 : static_cast<int>(it->second.size());
}

int TreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant TreeModel::data(const QModelIndex& index, int role) const {
  Node* n = NodeAt(index);
  if (!n) return QVariant();
  const QPalette palette = QApplication::palette();
  switch (role) {
    case Qt::DisplayRole: return Q(n->GetText());
    case Qt::CheckStateRole:
      if (!tree_->Checkboxes()) return QVariant();
      return n->Checked() ? Qt::Checked : Qt::Unchecked;
    case Qt::BackgroundRole:
      if (tree_->SelectedItem() == n) return QBrush(palette.color(QPalette::Highlight));
      return QVariant();
    case Qt::ForegroundRole:
      if (tree_->SelectedItem() == n) return QBrush(palette.color(QPalette::HighlightedText));
      return QBrush(ToQColor(n->ForeColor(), palette));
    default: return QVariant();
  }
}

Qt::ItemFlags TreeModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = Qt::ItemIsEnabled;
  if (index.isValid() && tree_->Checkboxes()) f |= Qt::ItemIsUserCheckable;
  return f;
}

void TreeModel::Rebuild() {
  order_.clear();
  roots_.clear();
  children_.clear();
  row_.clear();
  for (const auto& n : tree_->Nodes()) order_.push_back(n.get());
  for (Node* r = order_.empty() ? nullptr : order_.front()->FirstSibling(); r; r = r->Next()) {
    row_[r] = static_cast<int>(roots_.size());
    roots_.push_back(r);
  }
  for (Node* n : order_) {
    if (!n->Child()) continue;
    auto& list = children_[n];
    for (Node* c = n->Child(); c; c = c->Next()) {
      row_[c] = static_cast<int>(list.size());
      list.push_back(c);
    }
  }
}

bool TreeModel::Sync(QAbstractItemView& view) {
  // Nodes are only added and removed, never moved: the collection tells the layout.
  bool same = static_cast<int>(order_.size()) == tree_->Nodes().Count();
  if (same) {
    std::size_t i = 0;
    for (const auto& n : tree_->Nodes())
      if (order_[i++] != n.get()) {
        same = false;
        break;
      }
  }
  if (!same) {
    beginResetModel();
    Rebuild();
    endResetModel();
  }
  std::uint64_t hash = VisibleHash(view, 1);
  if (hash != visible_ || !same) {
    visible_ = hash;
    view.viewport()->update();
  }
  return !same;
}

}  // namespace ui::qt

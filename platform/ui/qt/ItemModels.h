// Qt item models that read the toolkit's list box, list view and tree view where
// they stand, so a view of 100,000 rows costs only the rows on screen. Sync()
// tells the view what changed since the last look: rows added at the end, a new
// layout, or new texts in the rows on screen.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QPalette>

#include "platform/ui/commoncontrols.h"
#include "platform/ui/forms.h"

namespace ui::qt {

QColor ToQColor(Color color, const QPalette& palette);

// The rows shown by `view` from the first on screen to the last, as a number that
// changes when what they show changes.
std::uint64_t VisibleHash(const QAbstractItemView& view, int role);

class ListBoxModel : public QAbstractListModel {
 public:
  explicit ListBoxModel(ListBox& list) : list_(&list) {}
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  void Sync(QAbstractItemView& view);

 private:
  ListBox* list_;
  int rows_ = 0;
  std::vector<Text> shown_;
  std::uint64_t visible_ = 0;
};

class ListViewModel : public QAbstractTableModel {
 public:
  explicit ListViewModel(ListView& view) : view_(&view) {}
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // Returns true when the columns changed (the header needs its widths again).
  bool Sync(QAbstractItemView& view);
  ListItem* Row(const QModelIndex& index) const;

 private:
  ListView* view_;
  int rows_ = 0;
  const ListItem* last_ = nullptr;
  std::vector<Text> columns_;
  std::uint64_t visible_ = 0;
};

class TreeModel : public QAbstractItemModel {
 public:
  explicit TreeModel(TreeView& tree) : tree_(&tree) {}
  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& index) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Returns true when the nodes were laid out anew.
  bool Sync(QAbstractItemView& view);
  Node* NodeAt(const QModelIndex& index) const;
  QModelIndex IndexOf(Node* node) const;
  const std::vector<Node*>& Order() const { return order_; }

 private:
  void Rebuild();
  TreeView* tree_;
  std::vector<Node*> order_;  // the nodes in the order of the tree's collection
  std::vector<Node*> roots_;
  std::unordered_map<const Node*, std::vector<Node*>> children_;
  std::unordered_map<const Node*, int> row_;
  std::uint64_t visible_ = 0;
};

}  // namespace ui::qt

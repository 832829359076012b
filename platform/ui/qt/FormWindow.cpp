// The generic drawing of forms: a widget for each control kind, kept in step with
// the model both ways.
#include "platform/ui/qt/FormWindow.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string_view>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QStyledItemDelegate>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWindow>

#include "platform/ui/backend.h"
#include "platform/ui/qt/ItemModels.h"
#include "platform/ui/qt/Pictures.h"

namespace ui::qt {

namespace {
PaceClock paceClock = nullptr;
}  // namespace

std::chrono::steady_clock::time_point PaceNow() { return paceClock ? paceClock() : std::chrono::steady_clock::now(); }
void SetPaceClock(PaceClock clock) { paceClock = clock; }

namespace {

int syncing = 0;

class SyncScope {
 public:
  SyncScope() { ++syncing; }
  ~SyncScope() { --syncing; }
  SyncScope(const SyncScope&) = delete;
  SyncScope& operator=(const SyncScope&) = delete;
};

QString Q(const Text& text) { return QString::fromStdU16String(text); }
Text T(const QString& text) { return text.toStdU16String(); }

int Round(double value) { return static_cast<int>(std::lround(value)); }

QFont FontOf(const Look& look) {
  QString family = Q(look.fontName);
  QFont font;
  if (family.compare(u"MS Sans Serif", Qt::CaseInsensitive) == 0 || family.compare(u"Tahoma", Qt::CaseInsensitive) == 0 ||
      family.compare(u"Arial", Qt::CaseInsensitive) == 0) {
    // Where the family is missing, a condensed face comes nearest to its widths:
    // the texts are laid out for it and a wider one wraps or cuts them.
    font.setFamilies({family, QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Sans Serif")});
    font.setStyleHint(QFont::SansSerif);
  } else if (family.compare(u"MS Serif", Qt::CaseInsensitive) == 0 ||
             family.compare(u"Times New Roman", Qt::CaseInsensitive) == 0) {
    font.setFamilies({family, QStringLiteral("DejaVu Serif Condensed"), QStringLiteral("DejaVu Serif"),
                      QStringLiteral("Serif")});
    font.setStyleHint(QFont::Serif);
  } else {
    font.setFamily(family);
  }
  // Points at 96 dots an inch, as 15 twips a pixel means.
  font.setPixelSize(std::max(1, Round(look.fontSize * 96.0 / 72.0)));
  font.setBold(look.fontBold);
  // Even the condensed DejaVu faces are some 6% wider than the Windows faces the
  // windows were laid out in: narrowed that much, the longest captions fit.
  QString face = QFontInfo(font).family();
  if (face == u"DejaVu Sans Condensed" || face == u"DejaVu Serif Condensed") font.setStretch(82);
  // MS Serif is a narrow bitmap face: its stand-in needs 72% for the monitor strip's
  // title to end where its value begins.
  if (face == u"DejaVu Serif Condensed" && family.compare(u"MS Serif", Qt::CaseInsensitive) == 0) font.setStretch(72);
  return font;
}

Qt::Alignment AlignmentOf(int alignment) {
  switch (alignment) {
    case vbRightJustify: return Qt::AlignRight | Qt::AlignTop;
    case vbCenter: return Qt::AlignHCenter | Qt::AlignTop;
    default: return Qt::AlignLeft | Qt::AlignTop;
  }
}

void ApplyCursor(QWidget* w, int pointer) {
  switch (pointer) {
    case 0: w->unsetCursor(); break;
    case 1: w->setCursor(Qt::ArrowCursor); break;
    case 2: w->setCursor(Qt::CrossCursor); break;
    case 3: w->setCursor(Qt::IBeamCursor); break;
    case 4: w->setCursor(IconCursor()); break;
    case 10: w->setCursor(Qt::UpArrowCursor); break;
    case 11: w->setCursor(Qt::WaitCursor); break;
    case 99: w->setCursor(HandCursor()); break;
    default: w->unsetCursor(); break;
  }
}

int ButtonOf(Qt::MouseButton b) {
  switch (b) {
    case Qt::RightButton: return vbRightButton;
    case Qt::MiddleButton: return vbMiddleButton;
    default: return vbLeftButton;
  }
}

// ANSI code of a typed character (the key press's KeyAscii), 0 when it has none.
int AsciiOf(const QString& text) {
  if (text.size() != 1) return 0;
  char16_t c = text.at(0).unicode();
  if (c < 0x80) return c;
  std::string bytes = cp::ToAnsi(Text(1, c));
  return bytes.size() == 1 ? static_cast<unsigned char>(bytes[0]) : 0;
}

// A picture box: its picture at the top left corner.
class PictureWidget : public QWidget {
 public:
  explicit PictureWidget(QWidget* parent) : QWidget(parent) {}
  void SetPicture(const Text& name, const QColor& back, bool border) {
    if (name != name_) {
      name_ = name;
      pixmap_ = Picture(name);
    } else if (back == back_ && border == border_) {
      return;  // unchanged: the window syncs every control whenever any one changed
    }
    back_ = back;
    border_ = border;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), back_);
    if (!pixmap_.isNull()) p.drawPixmap(0, 0, pixmap_);
    if (border_) {
      p.setPen(palette().color(QPalette::Dark));
      p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
  }

 private:
  Text name_;
  QPixmap pixmap_;
  QColor back_;
  bool border_ = false;
};

// A check box takes a click anywhere on it, not only on its box and text.
class WholeCheckBox : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

 protected:
  bool hitButton(const QPoint& at) const override { return rect().contains(at); }
};

// A combo box whose list was just closed on an item: only that picks an item. Qt
// would also pick one when typed text that matches it loses the focus.
class PickCombo : public QComboBox {
 public:
  using QComboBox::QComboBox;
  bool picked = false;
  void showPopup() override {
    picked = false;
    QComboBox::showPopup();
  }
  void hidePopup() override {
    picked = true;
    QComboBox::hidePopup();
    QTimer::singleShot(0, this, [this] { picked = false; });
  }
};

// The up-down control: two arrow buttons one above the other.
class UpDownWidget : public QWidget {
 public:
  explicit UpDownWidget(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    up = new QToolButton(this);
    down = new QToolButton(this);
    up->setArrowType(Qt::UpArrow);
    down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up, down}) {
      b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
      b->setFocusPolicy(Qt::NoFocus);
      layout->addWidget(b);
    }
  }
  QToolButton* up;
  QToolButton* down;
};

// The selection is the model's, drawn through the rows' colours: Qt's own focus
// frame on its current row would look like a second selection.
class RowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem plain(option);
    plain.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, plain, index);
  }
};

// Hit tests shared by the item views: the check box of an item as the style draws it.
template <class View>
class ItemView : public View {
 public:
  explicit ItemView(QWidget* parent) : View(parent) { this->setItemDelegate(new RowDelegate(this)); }
  QRect CheckRect(const QModelIndex& index) const {
    QStyleOptionViewItem option;
    this->initViewItemOption(&option);
    option.rect = this->visualRect(index);
    option.index = index;
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    return this->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
  }
};

// The rows a view shows at once, for PageUp and PageDown.
int PageRows(const QAbstractItemView& view) {
  QModelIndex first = view.model() ? view.model()->index(0, 0) : QModelIndex();
  int height = first.isValid() ? view.visualRect(first).height() : 0;
  return height > 0 ? std::max(1, view.viewport()->height() / height) : 1;
}

// Enter clicks a button that has the focus, as Space does.
class Button : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
      click();
      return;
    }
    QPushButton::keyPressEvent(event);
  }
};

class ListBoxView : public ItemView<QListView> {
 public:
  ListBoxView(ListBox& list, QWidget* parent) : ItemView<QListView>(parent), list_(&list) {
    setSelectionMode(QAbstractItemView::NoSelection);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    QModelIndex index = indexAt(event->position().toPoint());
    QListView::mousePressEvent(event);
    if (Syncing() || !index.isValid() || event->button() != Qt::LeftButton) return;
    int i = index.row();
    if (list_->Style() == vbListBoxCheckbox && CheckRect(index).contains(event->position().toPoint())) {
      list_->UserItemCheck(i, !list_->Selected(i));
    } else {
      list_->UserItemClick(i, ShiftState(event->modifiers()));
    }
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Space && list_->Style() == vbListBoxCheckbox && list_->ListIndex() >= 0) {
      int i = list_->ListIndex();
      list_->UserItemCheck(i, !list_->Selected(i));
      return;
    }
    int step = event->key() == Qt::Key_Down ? 1 : event->key() == Qt::Key_Up ? -1 : 0;
    if (step && list_->ListCount() > 0) {
      int i = std::clamp(list_->ListIndex() + step, 0, list_->ListCount() - 1);
      list_->UserItemClick(i, ShiftState(event->modifiers()) & vbShiftMask);
      scrollTo(model()->index(i, 0));
      return;
    }
    QListView::keyPressEvent(event);
  }

 private:
  ListBox* list_;
};

class ReportView : public ItemView<QTreeView> {
 public:
  ReportView(ListView& view, QWidget* parent) : ItemView<QTreeView>(parent), view_(&view) {
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setStretchLastSection(false);
    header()->setSectionsClickable(true);
    header()->setSectionsMovable(false);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int section) {
      if (Syncing() || InputBlockedByModal(view_->Parent())) return;
      ColumnHeader* column = view_->ColumnHeaders().Item(section + 1);
      if (column && view_->OnColumnClick) view_->OnColumnClick(*column);
    });
  }
  ListViewModel* rows = nullptr;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    QModelIndex index = indexAt(event->position().toPoint());
    QTreeView::mousePressEvent(event);
    if (Syncing() || !index.isValid() || event->button() != Qt::LeftButton) return;
    if (ListItem* item = rows->Row(index)) view_->UserItemClick(*item, ShiftState(event->modifiers()));
  }
  void keyPressEvent(QKeyEvent* event) override {
    // The keys move the model's selection; Qt's invisible current row stays put.
    if (view_->UserMoveKey(VirtualKey(event->key()), ShiftState(event->modifiers()), PageRows(*this))) {
      if (ListItem* focus = view_->SelectedItem()) scrollTo(model()->index(focus->Index() - 1, 0));
      return;
    }
    QTreeView::keyPressEvent(event);
  }

 private:
  ListView* view_;
};

class NodeView : public ItemView<QTreeView> {
 public:
  NodeView(TreeView& tree, QWidget* parent) : ItemView<QTreeView>(parent), tree_(&tree) {
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(true);
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) { Toggled(index, true); });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) { Toggled(index, false); });
  }
  TreeModel* nodes = nullptr;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    QPoint at = event->position().toPoint();
    QModelIndex index = indexAt(at);
    Node* node = nodes->NodeAt(index);
    if (Syncing() || !node || event->button() != Qt::LeftButton) return QTreeView::mousePressEvent(event);
    if (tree_->Checkboxes() && CheckRect(index).contains(at)) {
      tree_->UserNodeCheck(*node, !node->Checked());
      return;
    }
    QTreeView::mousePressEvent(event);
    // A press on the branch sign opens or closes the node and selects nothing.
    if (at.x() < visualRect(index).left()) return;
    tree_->UserNodeClick(*node);
  }
  void keyPressEvent(QKeyEvent* event) override {
    Node* node = tree_->SelectedItem();
    if (event->key() == Qt::Key_Space && tree_->Checkboxes() && node) {
      tree_->UserNodeCheck(*node, !node->Checked());
      return;
    }
    // As in the list: the model's selected node moves, with its click event, and
    // the handlers' next key acts on the node on screen.
    if (tree_->UserMoveKey(VirtualKey(event->key()), PageRows(*this))) {
      if (Node* moved = tree_->SelectedItem()) scrollTo(nodes->IndexOf(moved));
      return;
    }
    QTreeView::keyPressEvent(event);
  }

 private:
  void Toggled(const QModelIndex& index, bool open) {
    Node* node = nodes->NodeAt(index);
    if (Syncing() || !node || node->Expanded() == open) return;
    node->SetExpanded(open);
    if (open && tree_->OnExpand) tree_->OnExpand(*node);
    if (!open && tree_->OnCollapse) tree_->OnCollapse(*node);
  }
  TreeView* tree_;
};

}  // namespace

bool Syncing() { return syncing > 0; }

int PxX(int twips) { return Round(twips / static_cast<double>(std::max(TK().tppX, 1))); }
int PxY(int twips) { return Round(twips / static_cast<double>(std::max(TK().tppY, 1))); }

int ShiftState(Qt::KeyboardModifiers m) {
  return (m & Qt::ShiftModifier ? vbShiftMask : 0) | (m & Qt::ControlModifier ? vbCtrlMask : 0) |
         (m & Qt::AltModifier ? vbAltMask : 0);
}
Qt::KeyboardModifiers Modifiers(int shift) {
  Qt::KeyboardModifiers m;
  if (shift & vbShiftMask) m |= Qt::ShiftModifier;
  if (shift & vbCtrlMask) m |= Qt::ControlModifier;
  if (shift & vbAltMask) m |= Qt::AltModifier;
  return m;
}

namespace {
const std::pair<int, int> kKeys[] = {
    {8, Qt::Key_Backspace}, {9, Qt::Key_Tab},      {13, Qt::Key_Return}, {16, Qt::Key_Shift},  {17, Qt::Key_Control},
    {18, Qt::Key_Alt},      {19, Qt::Key_Pause},   {20, Qt::Key_CapsLock}, {27, Qt::Key_Escape}, {32, Qt::Key_Space},
    {33, Qt::Key_PageUp},   {34, Qt::Key_PageDown}, {35, Qt::Key_End},   {36, Qt::Key_Home},   {37, Qt::Key_Left},
    {38, Qt::Key_Up},       {39, Qt::Key_Right},   {40, Qt::Key_Down},   {45, Qt::Key_Insert}, {46, Qt::Key_Delete},
};
}  // namespace

int VirtualKey(int key) {
  if (key == Qt::Key_Enter) return 13;
  for (auto [vk, qk] : kKeys)
    if (qk == key) return vk;
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return 48 + (key - Qt::Key_0);
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 65 + (key - Qt::Key_A);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return 112 + (key - Qt::Key_F1);
  return 0;
}
int QtKey(int vk) {
  for (auto [v, qk] : kKeys)
    if (v == vk) return qk;
  if (vk >= 48 && vk <= 57) return Qt::Key_0 + (vk - 48);
  if (vk >= 65 && vk <= 90) return Qt::Key_A + (vk - 65);
  if (vk >= 112 && vk <= 123) return Qt::Key_F1 + (vk - 112);
  return Qt::Key_unknown;
}

// ---------------------------------------------------------------- entries
struct FormWindow::Entry {
  Control* control = nullptr;
  const Adapter* adapter = nullptr;
  QWidget* widget = nullptr;  // nullptr: drawn on the form or not seen
  std::unique_ptr<QAbstractItemModel> rows;  // the lists' rows, read where they stand
  bool consumesMouse = false;  // a control without a click of its own: the press ends here
  bool clickOnRelease = false;
  bool pressed = false;
  // Last applied appearance.
  QRect geometry;
  Look look;
  bool lookSet = false;
  std::vector<int> widths;
  Text tip;
};

// ---------------------------------------------------------------- adapters
// What the window does for one kind of control, in one place: makes its widget and
// says how the widget takes input, paints its background, and brings the widget to
// the control's own state. A kind of control is one adapter here, as it is one
// WriteState in the model; a kind without one has no widget.
class FormWindow::Adapter {
 public:
  virtual ~Adapter() = default;
  // How the control's back colour reaches its widget.
  enum class Back {
    None,    // the widget's own
    Window,  // its window colour, filled where not see-through and not the form's
    Filled,  // its window colour, always filled: it may lie over other controls
    Base,    // the colour behind a list's rows or a box's text
  };
  // Controls that hold others are made first, so those find their parent.
  virtual bool HoldsControls() const { return false; }
  virtual QWidget* Make(FormWindow& window, Entry& e, QWidget* parent) const = 0;
  virtual Back Background() const { return Back::None; }
  virtual bool TakesDoubleClicks() const { return true; }
  // Where the widget stands: the control's place, or a size of its own.
  virtual QRect Place(const Control&, QRect place) const { return place; }
  // The rows of a list, which change without notice.
  virtual void SyncRows(Entry&) const {}
  virtual void Sync(Entry&) const {}
  // What the control draws on the form itself.
  virtual void Paint(QPainter&, const Control&) const {}
};

namespace {

template <class C>
C& Of(FormWindow::Entry& e) {
  return static_cast<C&>(*e.control);
}
template <class W>
W* Widget(FormWindow::Entry& e) {
  return static_cast<W*>(e.widget);
}

class LabelAdapter : public FormWindow::Adapter {
 public:
  QWidget* Make(FormWindow&, FormWindow::Entry& e, QWidget* parent) const override {
    auto* q = new QLabel(parent);
    q->setWordWrap(true);
    q->setTextFormat(Qt::PlainText);
    e.consumesMouse = e.clickOnRelease = true;
    return q;
  }
  Back Background() const override { return Back::Window; }
  void Sync(FormWindow::Entry& e) const override {
    auto* q = Widget<QLabel>(e);
    const Label& label = Of<Label>(e);
    if (q->text() != Q(label.Caption())) q->setText(Q(label.Caption()));
    q->setAlignment(AlignmentOf(label.look().alignment));
  }
};

class TextBoxAdapter : public FormWindow::Adapter {
 public:
  QWidget* Make(FormWindow&, FormWindow::Entry& e, QWidget* parent) const override {
    auto* q = new QLineEdit(parent);
    TextBox* box = &Of<TextBox>(e);
    QObject::connect(q, &QLineEdit::textEdited, q, [box](const QString& text) {
      if (!Syncing()) box->SetText(T(text));
    });
    return q;
  }
  Back Background() const override { return Back::Base; }
  void Sync(FormWindow::Entry& e) const override {
    auto* q = Widget<QLineEdit>(e);
    const TextBox& box = Of<TextBox>(e);
    if (q->text() != Q(box.GetText())) {
      q->setText(Q(box.GetText()));
      // A text the program sets has the caret where the model puts it (the start).
      q->setSelection(box.SelStart(), box.SelLength());
    }
    // Qt repaints the box on each of these calls, changed or not.
    if (q->isReadOnly() != box.Locked()) q->setReadOnly(box.Locked());
    const Qt::Alignment alignment = AlignmentOf(box.look().alignment) & Qt::AlignHorizontal_Mask;
    if (q->alignment() != alignment) q->setAlignment(alignment);
    if (q->hasFrame() != (box.look().borderStyle != 0)) q->setFrame(box.look().borderStyle != 0);
  }
};

class ButtonAdapter : public FormWindow::Adapter {
 public:
  QWidget* Make(FormWindow&, FormWindow::Entry& e, QWidget* parent) const override {
    auto* q = new Button(parent);
    CommandButton* button = &Of<CommandButton>(e);
    QObject::connect(q, &QPushButton::clicked, q, [button] {
      if (!Syncing()) button->UserClick();
    });
    return q;
  }
  bool TakesDoubleClicks() const override { return false; }
  void Sync(FormWindow::Entry& e) const override {
    auto* q = Widget<QPushButton>(e);
    const CommandButton& button = Of<CommandButton>(e);
    if (q->text() != Q(button.Caption())) q->setText(Q(button.Caption()));
  }
};

class CheckBoxAdapter : public FormWindow::Adapter {
 public:
  QWidget* Make(FormWindow& window, FormWindow::Entry& e, QWidget* parent) const override {
    auto* q = new WholeCheckBox(parent);
    CheckBox* check = &Of<CheckBox>(e);
    QObject::connect(q, &QCheckBox::clicked, q, [&window, check] {
      if (Syncing()) return;
      check->UserClick();
      window.MarkDirty();
      window.Sync(true);
    });
    return q;
  }
  Back Background() const override { return Back::Filled; }
  bool TakesDoubleClicks() const override { return false; }
  void Sync(FormWindow::Entry& e) const override {
    auto* q = Widget<QCheckBox>(e);
    const CheckBox& check = Of<CheckBox>(e);
    if (q->text() != Q(check.Caption())) q->setText(Q(check.Caption()));
    Qt::CheckState state = check.Value() == vbChecked  ? Qt::Checked
                           : check.Value() == vbGrayed ? Qt::PartiallyChecked
                                                       : Qt::Unchecked;
    if (q->checkState() != state) q->setCheckState(state);
  }
};

class ComboBoxAdapter : public FormWindow::Adapter {
 public:
  QWidget* Make(FormWindow& window, FormWindow::Entry& e, QWidget* parent) const override {
    ComboBox* combo = &Of<ComboBox>(e);
    auto* q = new PickCombo(parent);
    q->setEditable(combo->Style() != vbComboDropdownList);
    q->setInsertPolicy(QComboBox::NoInsert);
    // Typed text stays as typed: no completion picks an item behind the model's back.
    q->setCompleter(nullptr);
    QObject::connect(q, qOverload<int>(&QComboBox::activated), q, [combo, q](int index) {
      bool chosen = q->picked || !q->isEditable();
      q->picked = false;
      if (!Syncing() && chosen) combo->UserItemClick(index);
    });
    if (QLineEdit* edit = q->lineEdit()) {
      QObject::connect(edit, &QLineEdit::textEdited, q, [combo](const QString& text) {
        if (!Syncing()) combo->SetText(T(text));
      });
      window.Own(edit, e, true);
    }
    return q;
  }
  Back Background() const override { return Back::Base; }
  void Sync(FormWindow::Entry& e) const override {
    auto* q = Widget<QComboBox>(e);
    const ComboBox& combo = Of<ComboBox>(e);
    bool same = q->count() == combo.ListCount();
    for (int i = 0; same && i < q->count(); ++i) same = q->itemText(i) == Q(combo.List(i));
    if (!same) {
      q->clear();
      for (int i = 0; i < combo.ListCount(); ++i) q->addItem(Q(combo.List(i)));
    }
    if (q->currentIndex() != combo.ListIndex()) q->setCurrentIndex(combo.ListIndex());
    if (q->isEditable()) {
      if (q->currentText() != Q(combo.GetText())) {
        q->setEditText(Q(combo.GetText()));
        q->lineEdit()->setSelection(combo.SelStart(), combo.SelLength());
      }
      q->lineEdit()->setReadOnly(combo.Locked());
    }
  }
};

class ListBoxAdapter : public FormWindow::Adapter {
 public:
  QWidget* Make(FormWindow& window, FormWindow::Entry& e, QWidget* parent) const override {
    ListBox& list = Of<ListBox>(e);
    auto* q = new ListBoxView(list, parent);
    e.rows = std::make_unique<ListBoxModel>(list);
    q->setModel(e.rows.get());
    window.Own(q->viewport(), e, false);
    return q;
  }
  Back Background() const override { return Back::Base; }
  void SyncRows(FormWindow::Entry& e) const override {
    static_cast<ListBoxModel&>(*e.rows).Sync(*Widget<QAbstractItemView>(e));
  }
};

class FrameAdapter : public FormWindow::Adapter {
 public:
  bool HoldsControls() const override { return true; }
  QWidget* Make(FormWindow&, FormWindow::Entry& e, QWidget* parent) const override {
    e.consumesMouse = e.clickOnRelease = true;
    // A frame without a border is a plain panel: a group box draws its box always.
    if (e.control->look().borderStyle == 0) return new QWidget(parent);
    return new QGroupBox(parent);
  }
  Back Background() const override { return Back::Filled; }
  void Sync(FormWindow::Entry& e) const override {
    auto* q = qobject_cast<QGroupBox*>(e.widget);
    const Frame& frame = Of<Frame>(e);
    if (q && q->title() != Q(frame.Caption())) q->setTitle(Q(frame.Caption()));
  }
};

class PictureAdapter : public FormWindow::Adapter {
 public:
  QWidget* Make(FormWindow&, FormWindow::Entry& e, QWidget* parent) const override {
    e.consumesMouse = e.clickOnRelease = true;
    return new PictureWidget(parent);
  }
  Back Background() const override { return Back::Window; }
  // A picture box sizes itself to its picture.
  QRect Place(const Control& c, QRect place) const override {
    QPixmap pixmap = Picture(c.look().picture);
    if (!pixmap.isNull()) place.setSize(pixmap.size());
    return place;
  }
  void Sync(FormWindow::Entry& e) const override {
    const Look& look = e.control->look();
    Widget<PictureWidget>(e)->SetPicture(look.picture, ToQColor(look.backColor, QApplication::palette()),
                                         look.borderStyle != 0 && Picture(look.picture).isNull());
  }
};

class StatusBarAdapter : public FormWindow::Adapter {
 public:
  QWidget* Make(FormWindow&, FormWindow::Entry& e, QWidget* parent) const override {
    auto* q = new QLabel(parent);
    q->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    q->setTextFormat(Qt::PlainText);
    e.consumesMouse = e.clickOnRelease = true;
    return q;
  }
  void Sync(FormWindow::Entry& e) const override {
    auto* q = Widget<QLabel>(e);
    const StatusBar& status = Of<StatusBar>(e);
    if (q->text() != Q(status.SimpleText())) q->setText(Q(status.SimpleText()));
  }
};

class ProgressBarAdapter : public FormWindow::Adapter {
 public:
  QWidget* Make(FormWindow&, FormWindow::Entry& e, QWidget* parent) const override {
    auto* q = new QProgressBar(parent);
    q->setTextVisible(false);
    e.consumesMouse = e.clickOnRelease = true;
    return q;
  }
  void Sync(FormWindow::Entry& e) const override {
    auto* q = Widget<QProgressBar>(e);
    const ProgressBar& bar = Of<ProgressBar>(e);
    if (q->minimum() != bar.Min() || q->maximum() != bar.Max()) q->setRange(bar.Min(), bar.Max());
    if (q->value() != bar.Value()) q->setValue(bar.Value());
  }
};

class UpDownAdapter : public FormWindow::Adapter {
 public:
  QWidget* Make(FormWindow& window, FormWindow::Entry& e, QWidget* parent) const override {
    UpDown* upDown = &Of<UpDown>(e);
    auto* q = new UpDownWidget(parent);
    QObject::connect(q->up, &QToolButton::clicked, q, [upDown] {
      if (!Syncing()) upDown->UserArrow(true);
    });
    QObject::connect(q->down, &QToolButton::clicked, q, [upDown] {
      if (!Syncing()) upDown->UserArrow(false);
    });
    window.Own(q->up, e, false);
    window.Own(q->down, e, false);
    return q;
  }
};

class ListViewAdapter : public FormWindow::Adapter {
 public:
  QWidget* Make(FormWindow& window, FormWindow::Entry& e, QWidget* parent) const override {
    ListView& view = Of<ListView>(e);
    auto* q = new ReportView(view, parent);
    auto rows = std::make_unique<ListViewModel>(view);
    q->rows = rows.get();
    q->setModel(rows.get());
    e.rows = std::move(rows);
    window.Own(q->viewport(), e, false);
    return q;
  }
  Back Background() const override { return Back::Base; }
  void SyncRows(FormWindow::Entry& e) const override {
    auto* view = Widget<ReportView>(e);
    bool columns = view->rows->Sync(*view);
    auto& headers = Of<ListView>(e).ColumnHeaders();
    std::vector<int> widths;
    for (int i = 1; i <= headers.Count(); ++i) widths.push_back(headers.Item(i)->Width());
    if (columns || widths != e.widths) {
      e.widths = widths;
      for (std::size_t i = 0; i < widths.size(); ++i) view->setColumnWidth(static_cast<int>(i), PxX(widths[i]));
    }
  }
};

class TreeViewAdapter : public FormWindow::Adapter {
 public:
  QWidget* Make(FormWindow& window, FormWindow::Entry& e, QWidget* parent) const override {
    TreeView& tree = Of<TreeView>(e);
    auto* q = new NodeView(tree, parent);
    auto nodes = std::make_unique<TreeModel>(tree);
    q->nodes = nodes.get();
    q->setModel(nodes.get());
    e.rows = std::move(nodes);
    window.Own(q->viewport(), e, false);
    return q;
  }
  Back Background() const override { return Back::Base; }
  void SyncRows(FormWindow::Entry& e) const override {
    auto* view = Widget<NodeView>(e);
    view->nodes->Sync(*view);
    // Open and closed nodes as the model has them.
    for (Node* n : view->nodes->Order()) {
      if (!n->Child()) continue;
      QModelIndex index = view->nodes->IndexOf(n);
      if (view->isExpanded(index) != n->Expanded()) view->setExpanded(index, n->Expanded());
    }
  }
};

// A line control's ends in the form's own coordinates (its containers' offsets added).
struct LineEnds {
  int x1, y1, x2, y2;
};
LineEnds EndsOnForm(const Line& line) {
  int ox = 0, oy = 0;
  for (Control* f = line.Container(); f; f = f->Container()) {
    ox += f->Left();
    oy += f->Top();
  }
  return {line.X1() + ox, line.Y1() + oy, line.X2() + ox, line.Y2() + oy};
}

// A line has no widget: it is drawn on the form.
class LineAdapter : public FormWindow::Adapter {
 public:
  QWidget* Make(FormWindow&, FormWindow::Entry&, QWidget*) const override { return nullptr; }
  void Paint(QPainter& p, const Control& c) const override {
    const Line& line = static_cast<const Line&>(c);
    if (!line.Visible()) return;
    const LineEnds e = EndsOnForm(line);
    p.setPen(QPen(ToQColor(line.BorderColor(), QApplication::palette()), 1));
    p.drawLine(PxX(e.x1), PxY(e.y1), PxX(e.x2), PxY(e.y2));
  }
};

// The adapter of a control's kind; nullptr for the kinds never seen (timers, menus,
// common dialogs).
const FormWindow::Adapter* AdapterOf(const Control& c) {
  static const LabelAdapter label;
  static const TextBoxAdapter textBox;
  static const ButtonAdapter button;
  static const CheckBoxAdapter checkBox;
  static const ComboBoxAdapter comboBox;
  static const ListBoxAdapter listBox;
  static const FrameAdapter frame;
  static const PictureAdapter picture;
  static const StatusBarAdapter statusBar;
  static const ProgressBarAdapter progressBar;
  static const UpDownAdapter upDown;
  static const ListViewAdapter listView;
  static const TreeViewAdapter treeView;
  static const LineAdapter line;
  static const std::unordered_map<std::string_view, const FormWindow::Adapter*> kinds = {
      {"label", &label},         {"textbox", &textBox},
      {"button", &button},       {"checkbox", &checkBox},
      {"combobox", &comboBox},   {"listbox", &listBox},
      {"frame", &frame},         {"picture", &picture},
      {"statusbar", &statusBar}, {"progressbar", &progressBar},
      {"updown", &upDown},       {"listview", &listView},
      {"treeview", &treeView},   {"line", &line},
  };
  auto it = kinds.find(c.Kind());
  return it == kinds.end() ? nullptr : it->second;
}

}  // namespace

FormWindow::FormWindow(Form& form) : QWidget(nullptr), form_(&form) {
  setAttribute(Qt::WA_ShowWithoutActivating, false);
  setAutoFillBackground(true);
  setFocusPolicy(Qt::StrongFocus);
  setObjectName(QString::fromStdString(form.Name()));
}

FormWindow::~FormWindow() = default;

void FormWindow::Detach() {
  form_ = nullptr;
  for (auto& e : entries_) e->control = nullptr;
  byControl_.clear();
}

QWidget* FormWindow::WidgetOf(const Control& control) const {
  auto it = byControl_.find(&control);
  return it == byControl_.end() ? nullptr : it->second->widget;
}

QWidget* FormWindow::ParentFor(const Control& control) {
  if (Control* frame = control.Container()) {
    auto it = byControl_.find(frame);
    if (it != byControl_.end() && it->second->widget) return it->second->widget;
  }
  return this;
}

void FormWindow::Own(QObject* object, Entry& e, bool keys) {
  owners_[object] = Owner{&e, keys};
  object->installEventFilter(this);
}

FormWindow::Entry* FormWindow::Make(Control& c) {
  auto entry = std::make_unique<Entry>();
  Entry& e = *entry;
  e.control = &c;
  e.adapter = AdapterOf(c);
  QWidget* w = e.adapter ? e.adapter->Make(*this, e, ParentFor(c)) : nullptr;
  e.widget = w;
  if (w) {
    w->setObjectName(QString::fromStdString(c.FullName()));
    // Keys reach the model where they arrive: at a control that takes them, never
    // again at a frame or label they pass on the way up.
    auto* combo = qobject_cast<QComboBox*>(w);
    Own(w, e, !e.consumesMouse && !(combo && combo->lineEdit()));
  }
  Entry* raw = entry.get();
  byControl_[&c] = raw;
  entries_.push_back(std::move(entry));
  return raw;
}

// ---------------------------------------------------------------- model -> widgets
namespace {

// What the form's own paint event draws, as numbers: the line controls where they
// show, and the program's drawing.
std::vector<int> DrawingOf(const Form& form) {
  std::vector<int> out;
  for (Control* c : form.Controls()) {
    if (std::string_view(c->Kind()) != "line") continue;
    const Line& line = static_cast<const Line&>(*c);
    if (!line.Visible()) continue;
    const LineEnds e = EndsOnForm(line);
    out.insert(out.end(), {e.x1, e.y1, e.x2, e.y2, static_cast<int>(line.BorderColor())});
  }
  for (const auto& l : form.DrawnLines()) out.insert(out.end(), {l.x1, l.y1, l.x2, l.y2, static_cast<int>(l.color)});
  return out;
}

}  // namespace

void FormWindow::Sync(bool full) {
  if (!form_) return;
  SyncScope scope;
  // A walk adds rows after every entry: the views take them ten times a second,
  // since a tree view lays out all its rows again for each insertion.
  auto now = PaceNow();
  bool rows = full || now - rowsSynced_ >= std::chrono::milliseconds(100);
  if (rows) rowsSynced_ = now;
  if (!made_) {
    made_ = true;
    // Frames first, so the controls inside them find their parent.
    for (Control* c : form_->Controls())
      if (AdapterOf(*c) && AdapterOf(*c)->HoldsControls()) Make(*c);
    for (Control* c : form_->Controls())
      if (!AdapterOf(*c) || !AdapterOf(*c)->HoldsControls()) Make(*c);
    // Tab goes through the controls in the model's tab order.
    std::vector<Entry*> order;
    for (auto& e : entries_)
      if (e->widget && e->widget->focusPolicy() & Qt::TabFocus) order.push_back(e.get());
    std::stable_sort(order.begin(), order.end(),
                     [](Entry* a, Entry* b) { return a->control->TabIndex() < b->control->TabIndex(); });
    for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1]->widget, order[i]->widget);
    // A control made later lies over those before it, as the model orders them.
    for (Control* c : form_->Controls())
      if (QWidget* w = WidgetOf(*c)) w->raise();
    full = true;
  }
  if (full || dirty_) {
    dirty_ = false;
    SyncWindow();
    for (auto& e : entries_) SyncControl(*e, true, rows);
    // The focus follows the model's active control.
    if (Control* focus = form_->ActiveControl()) {
      QWidget* w = WidgetOf(*focus);
      if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->lineEdit()) w = combo->lineEdit();
      if (w && focusWidget() != w) w->setFocus(Qt::OtherFocusReason);
    }
    // The form paints only its lines; the controls' widgets repaint themselves as
    // they change. A walk changes a label after every entry: repainting the whole
    // window each time would cost more than the walk.
    std::vector<int> drawing = DrawingOf(*form_);
    if (drawing != drawing_) {
      drawing_ = std::move(drawing);
      update();
    }
  } else if (rows) {
    for (auto& e : entries_)
      if (e->rows) SyncControl(*e, false, true);
  }
}

void FormWindow::SyncWindow() {
  Form& f = *form_;
  if (windowTitle() != Q(f.Caption())) setWindowTitle(Q(f.Caption()));
  // The window's kind from its border and buttons.
  Qt::WindowFlags flags = Qt::Window;
  int style = f.BorderStyle();
  bool tool = style == vbFixedToolWindow || style == vbSizableToolWindow;
  if (tool || !f.ShowInTaskbar()) flags = Qt::Tool;
  if (style == vbBSNone) {
    flags |= Qt::FramelessWindowHint;
  } else {
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (f.MinButton() && !tool && style != vbFixedDialog) flags |= Qt::WindowMinimizeButtonHint;
    if (f.MaxButton() && (style == vbSizable)) flags |= Qt::WindowMaximizeButtonHint;
  }
  if (f.TopMost()) flags |= Qt::WindowStaysOnTopHint;
  if (flags != flags_) {
    bool shown = isVisible();
    flags_ = flags;
    setWindowFlags(flags);
    // Topmost windows come up without taking the keyboard focus.
    setAttribute(Qt::WA_ShowWithoutActivating, f.TopMost());
    if (shown) show();
  } else if (f.TopMost() && topMost_ && isVisible() && QGuiApplication::platformName() != u"offscreen") {
    raise();
  }
  topMost_ = f.TopMost();
  if (f.HasIcon()) {
    static const QIcon icon = ProgramIcon();
    if (windowIcon().cacheKey() != icon.cacheKey()) setWindowIcon(icon);
  }
  QRect place(PxX(f.Left()), PxY(f.Top()), PxX(f.ScaleWidth()), PxY(f.ScaleHeight()));
  if (place != placed_) {
    placed_ = place;
    bool sizable = style == vbSizable || style == vbSizableToolWindow;
    if (sizable) {
      setMinimumSize(0, 0);
      setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
      resize(place.size());
    } else {
      setFixedSize(place.size());
    }
    move(place.topLeft());
  }
  QPalette palette = this->palette();
  QColor back = ToQColor(f.look().backColor, QApplication::palette());
  if (palette.color(QPalette::Window) != back) {
    palette.setColor(QPalette::Window, back);
    setPalette(palette);
  }
  static const Look plain;
  if (f.look().fontName != plain.fontName || f.look().fontSize != plain.fontSize || f.look().fontBold != plain.fontBold)
    setFont(FontOf(f.look()));
  // Window effects: opacity of a layered window and the rounded region.
  int alpha = f.Layered() ? f.Alpha() : 255;
  if (alpha != alpha_) {
    alpha_ = alpha;
    setWindowOpacity(alpha / 255.0);
  }
  const auto& region = f.WindowRegion();
  bool same = region.has_value() == regionSet_ &&
              (!region || (region->x1 == region_.x1 && region->y1 == region_.y1 && region->x2 == region_.x2 &&
                           region->y2 == region_.y2 && region->ellipseWidth == region_.ellipseWidth &&
                           region->ellipseHeight == region_.ellipseHeight));
  if (!same) {
    regionSet_ = region.has_value();
    if (region) {
      region_ = *region;
      // The region is given from the window's outer corner; the mask from the inner one.
      int dx = PxX(f.Width() - f.ScaleWidth()) / 2, dy = PxY(f.Height() - f.ScaleHeight()) - dx;
      QPainterPath path;
      path.addRoundedRect(QRectF(region->x1 - dx, region->y1 - dy, region->x2 - region->x1, region->y2 - region->y1),
                          region->ellipseWidth / 2.0, region->ellipseHeight / 2.0);
      setMask(QRegion(path.toFillPolygon().toPolygon()));
    } else {
      clearMask();
    }
  }
}

void FormWindow::SyncControl(Entry& e, bool full, bool rows) {
  Control* c = e.control;
  QWidget* w = e.widget;
  if (!c || !w) return;
  if (rows) e.adapter->SyncRows(e);
  if (!full) return;

  QRect g = e.adapter->Place(*c, QRect(PxX(c->Left()), PxY(c->Top()), PxX(c->Width()), PxY(c->Height())));
  if (g != e.geometry) {
    e.geometry = g;
    w->setGeometry(g);
  }
  bool visible = c->Visible();
  if (w->isVisibleTo(this) != visible || w->isHidden() == visible) w->setVisible(visible);
  if (w->isEnabled() != c->Enabled()) w->setEnabled(c->Enabled());
  if (e.tip != c->ToolTipText()) {
    e.tip = c->ToolTipText();
    w->setToolTip(Q(e.tip));
  }
  const Look& look = c->look();
  if (!e.lookSet || look.fontName != e.look.fontName || look.fontSize != e.look.fontSize ||
      look.fontBold != e.look.fontBold)
    w->setFont(FontOf(look));
  if (!e.lookSet || look.foreColor != e.look.foreColor || look.backColor != e.look.backColor ||
      look.transparent != e.look.transparent) {
    QPalette palette = w->palette();
    const QPalette base = QApplication::palette();
    QColor fore = ToQColor(look.foreColor, base), back = ToQColor(look.backColor, base);
    palette.setColor(QPalette::WindowText, fore);
    palette.setColor(QPalette::Text, fore);
    switch (e.adapter->Background()) {
      case Adapter::Back::Window:
      case Adapter::Back::Filled:
        palette.setColor(QPalette::Window, back);
        w->setAutoFillBackground(e.adapter->Background() == Adapter::Back::Filled ||
                                 (!look.transparent && look.backColor != form_->look().backColor));
        break;
      case Adapter::Back::Base: palette.setColor(QPalette::Base, back); break;
      case Adapter::Back::None: break;
    }
    w->setPalette(palette);
  }
  if (!e.lookSet || look.mousePointer != e.look.mousePointer) ApplyCursor(w, look.mousePointer);
  e.look = look;
  e.lookSet = true;
  e.adapter->Sync(e);
}

QWidget* FormWindow::ItemTarget(const Control& control, int item, bool checkBox, QPoint& at) {
  auto* view = dynamic_cast<ListBoxView*>(WidgetOf(control));
  if (!view) return nullptr;
  QModelIndex index = view->model()->index(item, 0);
  view->scrollTo(index);
  QRect r = checkBox ? view->CheckRect(index) : view->visualRect(index);
  if (!checkBox && static_cast<const ListBox&>(control).Style() == vbListBoxCheckbox)
    r.setLeft(view->CheckRect(index).right() + 2);
  if (!r.isValid() || !view->viewport()->rect().intersects(r)) return nullptr;
  at = r.center();
  return view->viewport();
}

QWidget* FormWindow::NodeTarget(TreeView& tree, Node& node, bool checkBox, QPoint& at) {
  auto* view = dynamic_cast<NodeView*>(WidgetOf(tree));
  if (!view || !view->nodes) return nullptr;
  QModelIndex index = view->nodes->IndexOf(&node);
  // A node under a closed one cannot be reached by the mouse.
  for (Node* p = node.Parent(); p; p = p->Parent())
    if (!view->isExpanded(view->nodes->IndexOf(p))) return nullptr;
  view->scrollTo(index);
  QRect r = view->visualRect(index);
  if (checkBox) {
    if (!tree.Checkboxes()) return nullptr;
    r = view->CheckRect(index);
  } else if (tree.Checkboxes()) {
    r.setLeft(view->CheckRect(index).right() + 2);
  }
  if (!r.isValid() || !view->viewport()->rect().intersects(r)) return nullptr;
  at = r.center();
  return view->viewport();
}

QWidget* FormWindow::RowTarget(ListView& listView, ListItem& row, QPoint& at) {
  auto* view = dynamic_cast<ReportView*>(WidgetOf(listView));
  if (!view) return nullptr;
  QModelIndex index = view->model()->index(row.Index() - 1, 0);
  view->scrollTo(index);
  QRect r = view->visualRect(index);
  if (!r.isValid() || !view->viewport()->rect().intersects(r)) return nullptr;
  at = QPoint(r.left() + std::min(r.width() / 2, 20), r.center().y());
  return view->viewport();
}

// ---------------------------------------------------------------- drawing and input
void FormWindow::paintEvent(QPaintEvent*) {
  if (!form_) return;
  QPainter p(this);
  const QPalette base = QApplication::palette();
  // Line controls and what the program drew stay on the form.
  for (Control* c : form_->Controls())
    if (const Adapter* adapter = AdapterOf(*c)) adapter->Paint(p, *c);
  for (const auto& l : form_->DrawnLines()) {
    p.setPen(QPen(ToQColor(l.color, base), 1));
    p.drawLine(PxX(l.x1), PxY(l.y1), PxX(l.x2), PxY(l.y2));
  }
}

void FormWindow::closeEvent(QCloseEvent* event) {
  // The window goes only when the form unloads; the form may refuse.
  event->ignore();
  if (!form_ || Syncing() || InputBlockedByModal(*form_)) return;
  form_->UserClose();
}

void FormWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!form_ || Syncing() || !isVisible()) return;
  int tx = std::max(TK().tppX, 1), ty = std::max(TK().tppY, 1);
  int w = event->size().width() * tx + (form_->Width() - form_->ScaleWidth());
  int h = event->size().height() * ty + (form_->Height() - form_->ScaleHeight());
  if (PxX(form_->ScaleWidth()) == event->size().width() && PxY(form_->ScaleHeight()) == event->size().height()) return;
  placed_.setSize(event->size());
  form_->Move(form_->Left(), form_->Top(), w, h);
}

void FormWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (!form_ || Syncing() || !isVisible() || !event->spontaneous()) return;
  QPoint at = frameGeometry().topLeft();
  if (at == placed_.topLeft()) return;
  placed_.moveTopLeft(at);
  form_->Move(at.x() * std::max(TK().tppX, 1), at.y() * std::max(TK().tppY, 1), form_->Width(), form_->Height());
}

void FormWindow::mousePressEvent(QMouseEvent* event) {
  if (!form_ || InputBlockedByModal(*form_)) return;
  form_->UserMouse(nullptr, true, ButtonOf(event->button()), ShiftState(event->modifiers()));
}

void FormWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (!form_ || InputBlockedByModal(*form_)) return;
  form_->UserMouse(nullptr, false, ButtonOf(event->button()), ShiftState(event->modifiers()));
}

void FormWindow::keyPressEvent(QKeyEvent* event) {
  // Keys a control let through were given to the model there already.
  QWidget* focus = focusWidget();
  if (!form_ || InputBlockedByModal(*form_) || (focus && focus != this && owners_.count(focus))) return;
  int shift = ShiftState(event->modifiers());
  if (int code = VirtualKey(event->key())) form_->UserKey(nullptr, 0, code, shift);
  if (int ascii = AsciiOf(event->text()); ascii && form_) form_->UserKey(nullptr, 2, ascii, shift);
}

void FormWindow::keyReleaseEvent(QKeyEvent* event) {
  QWidget* focus = focusWidget();
  if (!form_ || InputBlockedByModal(*form_) || (focus && focus != this && owners_.count(focus))) return;
  if (int code = VirtualKey(event->key())) form_->UserKey(nullptr, 1, code, ShiftState(event->modifiers()));
}

bool FormWindow::eventFilter(QObject* watched, QEvent* event) {
  auto it = owners_.find(watched);
  if (it == owners_.end() || !form_ || Syncing()) return false;
  Entry& e = *it->second.entry;
  Control* c = e.control;
  if (!c) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
      if (InputBlockedByModal(*form_)) return true;
      if (itemInput_ && e.rows) return false;
      auto* m = static_cast<QMouseEvent*>(event);
      int button = ButtonOf(m->button()), shift = ShiftState(m->modifiers());
      if (event->type() == QEvent::MouseButtonPress) {
        e.pressed = true;
        form_->UserMouse(c, true, button, shift);
      } else if (event->type() == QEvent::MouseButtonRelease) {
        bool click = e.pressed && e.clickOnRelease && static_cast<QWidget*>(watched)->rect().contains(m->position().toPoint());
        e.pressed = false;
        form_->UserMouse(c, false, button, shift);
        if (click && m->button() == Qt::LeftButton && e.control) c->UserClick();
      } else if (e.adapter->TakesDoubleClicks()) {
        c->UserDblClick();
      }
      return e.consumesMouse;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      if (!it->second.keys) return false;
      if (InputBlockedByModal(*form_)) return true;
      auto* k = static_cast<QKeyEvent*>(event);
      int shift = ShiftState(k->modifiers());
      int code = VirtualKey(k->key());
      if (event->type() == QEvent::KeyRelease) {
        if (code) form_->UserKey(c, 1, code, shift);
        return false;
      }
      // A handler that sets the code to 0 swallows the key: the control never sees it.
      bool swallowed = code && form_->UserKey(c, 0, code, shift) == 0;
      int ascii = AsciiOf(k->text());
      if (ascii && form_ && e.control) swallowed = form_->UserKey(c, 2, ascii, shift) == 0 || swallowed;
      if (!form_ || !e.control) return true;
      // The control does its own part of the key on what the handlers left.
      if (dirty_) Sync(false);
      // A character without a key is the key press alone, for the handlers.
      return swallowed || k->key() == Qt::Key_unknown;
    }
    case QEvent::FocusIn:
      // A window coming up or back gives the focus to a control of Qt's choosing; the
      // model chooses (its tab order, or the control it had) and the window follows.
      if (static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason || itemInput_) {
        dirty_ = true;
        return false;
      }
      if (c->CanTakeFocus()) c->SetFocus();
      return false;
    default: return false;
  }
}

}  // namespace ui::qt

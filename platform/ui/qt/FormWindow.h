// A form drawn with Qt widgets: one top-level window per form and one widget per
// control, made from the control's kind, so any form of the program is drawn
// without code of its own. Sync() brings the widgets to the model's state; the
// widgets' input reaches the model as the user's input.
#pragma once

#include <chrono>
#include <memory>
#include <unordered_map>
#include <vector>

#include <QWidget>

#include "platform/ui/commoncontrols.h"
#include "platform/ui/forms.h"

namespace ui::qt {

class ListBoxModel;
class ListViewModel;
class TreeModel;

// True while the widgets are being brought to the model's state: what the widgets
// report meanwhile is our own doing, not the user's.
bool Syncing();
// Pixels of twips at 15 twips per pixel (or the toolkit's setting).
int PxX(int twips);
int PxY(int twips);

class FormWindow : public QWidget {
 public:
  explicit FormWindow(Form& form);
  ~FormWindow() override;

  Form* form() const { return form_; }
  // The form is unloaded: the window no longer speaks to it.
  void Detach();
  // Brings the window and every control's widget to the model's state. `full`:
  // everything at once; otherwise what changed, and the lists' rows (which change
  // without notice) at most ten times a second.
  void Sync(bool full);
  void MarkDirty() { dirty_ = true; }
  bool Dirty() const { return dirty_; }

  // The widget that takes a control's input (nullptr for a control without one).
  QWidget* WidgetOf(const Control& control) const;
  // Where a click lands on a row, node or item, in the coordinates of the widget
  // returned (nullptr when the item cannot be reached on screen).
  QWidget* ItemTarget(const Control& control, int item, bool checkBox, QPoint& at);
  QWidget* NodeTarget(TreeView& tree, Node& node, bool checkBox, QPoint& at);
  QWidget* RowTarget(ListView& view, ListItem& row, QPoint& at);
  // While set, clicks on the rows, nodes and items of the lists are the script's
  // select and tick: the item's own input, which takes the focus only as the model
  // says and is no mouse press or release of the model's (the script's "mouse" is).
  void SetItemInput(bool on) { itemInput_ = on; }

  // A control's widget and what the window keeps of it; the adapter of its kind.
  struct Entry;
  class Adapter;
  // The window takes the input events of a widget (or part) of the control's:
  // mouse buttons always, keys where `keys` is set.
  void Own(QObject* object, Entry& e, bool keys);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Entry* Make(Control& control);
  void SyncControl(Entry& e, bool full, bool rows);
  void SyncWindow();
  QWidget* ParentFor(const Control& control);

  Form* form_;
  bool dirty_ = true;
  bool made_ = false;
  bool itemInput_ = false;
  std::vector<std::unique_ptr<Entry>> entries_;
  std::unordered_map<const Control*, Entry*> byControl_;
  struct Owner {
    Entry* entry;
    bool keys;
  };
  std::unordered_map<QObject*, Owner> owners_;
  // What was last applied to the window, so unchanged state costs no Qt call.
  Qt::WindowFlags flags_;
  QRect placed_;
  int alpha_ = 255;
  bool topMost_ = false;
  bool regionSet_ = false;
  std::chrono::steady_clock::time_point rowsSynced_{};
  Form::Region region_{};
  std::vector<int> drawing_{-1};  // what the form itself painted last; at first no drawing at all
};

// The clock that paces servicing Qt and the lists' rows: the steady clock, or one a
// test moves by hand (nullptr: the steady clock again).
using PaceClock = std::chrono::steady_clock::time_point (*)();
std::chrono::steady_clock::time_point PaceNow();
void SetPaceClock(PaceClock clock);

// Windows virtual-key codes and Qt keys, both ways (0 / Qt::Key_unknown when none).
int VirtualKey(int qtKey);
int QtKey(int virtualKey);
int ShiftState(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers Modifiers(int shift);

}  // namespace ui::qt

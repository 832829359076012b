// The Qt backend in the test's own process, drawing offscreen: input given as Qt's
// own events (QTest) reaches the form's handlers as the events the toolkit names,
// and what a handler changes shows in the widgets at the next servicing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QFontMetrics>
#include <QInputDialog>
#include <QMessageBox>
#include <QTimer>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QWindow>

#include "platform/kernel.h"
#include "platform/ui/commoncontrols.h"
#include "platform/ui/forms.h"
#include "platform/ui/qt/FormWindow.h"
#include "platform/ui/qt/Pictures.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/toolkit.h"
#include "platform/ui/window.h"
#include "tests/testing/TempPrefix.h"

namespace {

// A form with one control of each kind the tests click, recording its events.
class frmProbe : public ui::Form {
 public:
  frmProbe() : ui::Form("frmProbe", u"Проба") {
    SetBorderStyle(ui::vbSizable);
    SetClientSize(6000, 4500);
    SetKeyPreview(true);
    btGo.Move(120, 120, 1200, 375);
    btGo.SetCaption(u"Пуск");
    btGo.OnClick = [this] { Note("btGo_Click"); };
    txName.Move(1440, 120, 2400, 300);
    txName.OnChange = [this] { Note("txName_Change " + cp::ToUtf8(txName.GetText())); };
    txName.OnKeyDown = [this](int& key, int shift) { Note("txName_KeyDown " + std::to_string(key) + " " + std::to_string(shift)); };
    txName.OnKeyPress = [this](int& key) { Note("txName_KeyPress " + std::to_string(key)); };
    chOn.Move(120, 600, 2400, 300);
    chOn.SetCaption(u"Включить");
    chOn.OnClick = [this] { Note("chOn_Click " + std::to_string(chOn.Value())); };
    lbItems.Move(120, 1000, 2400, 1200);
    for (const char16_t* item : {u"один", u"два", u"три"}) lbItems.AddItem(item);
    lbItems.OnClick = [this] { Note("lbItems_Click " + std::to_string(lbItems.ListIndex())); };
    tvTree.Move(2700, 1000, 3000, 1500);
    tvTree.SetCheckboxes(true);
    ui::Node* root = tvTree.Nodes().Add(u"kRoot", u"Корень");
    root->SetExpanded(true);
    tvTree.Nodes().Add(root, ui::tvwChild, u"kLeaf", u"Лист");
    tvTree.OnNodeCheck = [this](ui::Node& node) {
      Note("tvTree_NodeCheck " + cp::ToUtf8(node.Key()) + " " + (node.Checked() ? "1" : "0"));
    };
    tvTree.OnNodeClick = [this](ui::Node& node) { Note("tvTree_NodeClick " + cp::ToUtf8(node.Key())); };
    lbCaption.Move(120, 2400, 2400, 300);
    lbCaption.SetCaption(u"Начало");
    lvRows.Move(120, 2800, 5700, 1500);
    lvRows.ColumnHeaders().Add(u"Файл", 3000);
    lvRows.ColumnHeaders().Add(u"CRC", 1500);
    lvRows.OnItemClick = [this](ui::ListItem& item) { Note("lvRows_ItemClick " + std::to_string(item.Index())); };
    // A menu that only pops up: it has no bar of its own.
    mnMain.SetCaption(u"HideMenu");
    mnMain.SetVisible(false);
    mnFirst.SetCaption(u"Первый");
    mnSecond.SetCaption(u"Второй");
    mnMain.AddItem(mnFirst);
    mnMain.AddItem(mnSecond);
    btAsk.Move(4500, 120, 1200, 375);
    btAsk.SetCaption(u"Спросить");
    btAsk.OnClick = [this] {
      int answer = ui::MsgBox(u"Дальше?", ui::vbYesNoCancel | ui::vbQuestion);
      Note("btAsk_Click " + std::to_string(answer) + " " + cp::ToUtf8(ui::InputBox(u"Маска", u"", u"*.*")));
    };
    mnFirst.OnClick = [this] { Note("mnFirst_Click"); };
    mnSecond.OnClick = [this] { Note("mnSecond_Click"); };
  }
  void Form_KeyDown(int& key, int shift) override { Note("Form_KeyDown " + std::to_string(key) + " " + std::to_string(shift)); }
  void Form_QueryUnload(int& cancel, int mode) override {
    Note("Form_QueryUnload " + std::to_string(mode));
    cancel = refuseClose ? 1 : 0;
  }
  void Form_Resize() override { Note("Form_Resize " + std::to_string(ScaleWidth()) + " " + std::to_string(ScaleHeight())); }

  void Note(const std::string& event) { events.push_back(event); }
  // The lists' mouse buttons too (the scripted runs).
  void NoteListMouse() {
    for (ui::Control* list : {static_cast<ui::Control*>(&lbItems), static_cast<ui::Control*>(&tvTree)}) {
      std::string name = list->Name();
      list->OnMouseDown = [this, name](int button, int shift, float, float) {
        Note(name + "_MouseDown " + std::to_string(button) + " " + std::to_string(shift));
      };
      list->OnMouseUp = [this, name](int button, int shift, float, float) {
        Note(name + "_MouseUp " + std::to_string(button) + " " + std::to_string(shift));
      };
    }
  }
  ui::CommandButton btGo{*this, "btGo"};
  ui::TextBox txName{*this, "txName"};
  ui::CheckBox chOn{*this, "chOn"};
  ui::ListBox lbItems{*this, "lbItems"};
  ui::TreeView tvTree{*this, "tvTree"};
  ui::Label lbCaption{*this, "lbCaption"};
  ui::ListView lvRows{*this, "lvRows"};
  ui::Menu mnMain{*this, "mnMain"};
  ui::Menu mnFirst{*this, "mnFirst"};
  ui::Menu mnSecond{*this, "mnSecond"};
  ui::CommonDialog cdFiles{*this, "cdFiles"};
  ui::CommandButton btAsk{*this, "btAsk"};
  std::vector<std::string> events;
  bool refuseClose = false;
};

// A strip without a title bar, 200 x 40 pixels, that the user drags by its client
// area, as the program's strips are.
class frmStrip : public ui::Form {
 public:
  frmStrip() : ui::Form("frmStrip", u"Полоса") {
    SetBorderStyle(ui::vbBSNone);
    Move(1500, 1500, 3000, 600);
  }
  void Form_MouseDown(int button, int, float, float) override {
    if (button != ui::vbLeftButton) return;
    win::ReleaseCapture();
    win::SendMessageA(hWnd(), win::WM_NCLBUTTONDOWN, win::HTCAPTION, 0);
  }
  QWidget* Window() const {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "frmStrip" && w->isVisible()) return w;
    return nullptr;
  }
};

class QtBackend : public testing_support::TempPrefixTest {
 protected:
  void SetUp() override {
    pace = std::chrono::steady_clock::now();
    ui::qt::SetPaceClock([] { return pace; });
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ui::StartOptions options;
    options.backend = "qt";
    ASSERT_TRUE(ui::Start(options));
    form = new frmProbe();
    form->Show();
    Service();
    form->events.clear();
    window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "frmProbe" && w->isVisible()) window = w;
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    if (form->Loaded()) {
      form->refuseClose = false;
      form->Unload();
    }
    // The unloaded window goes when Qt next turns its loop: here, without waiting
    // for DoEvents' next slice, and before its form does.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete form;
    ui::qt::SetPaceClock(nullptr);
  }
  // DoEvents services Qt at most every few milliseconds, the lists' rows at most
  // ten times a second, by the pace clock, which the tests move by hand.
  static void Service() {
    pace += std::chrono::milliseconds(110);
    ui::DoEvents();
  }
  static inline std::chrono::steady_clock::time_point pace{};
  template <class W>
  W* Widget(const char* name) {
    W* w = window->findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  frmProbe* form = nullptr;
  QWidget* window = nullptr;
};

TEST_F(QtBackend, ButtonClickRunsTheClickHandler) {
  QTest::mouseClick(Widget<QPushButton>("btGo"), Qt::LeftButton);
  EXPECT_EQ(form->events, (std::vector<std::string>{"btGo_Click"}));
  EXPECT_EQ(form->ActiveControl(), &form->btGo);
}

// A walk calls DoEvents after every entry and Qt is serviced every few
// milliseconds; a click queued meanwhile, from the thread that reads the display
// as Qt's does, is handled at the next call that comes a tenth of a millisecond
// later, not when the slice has passed.
TEST_F(QtBackend, InputQueuedDuringAWalkIsHandledAtTheNextDoEvents) {
  auto* button = Widget<QPushButton>("btGo");
  QPointF at = button->rect().center();
  // The walk has been under way for a while: Qt is serviced at its own pace, last
  // just now.
  for (int i = 0; i < 3; ++i) {
    pace += std::chrono::milliseconds(4);
    ui::DoEvents();
  }
  // Made here, posted there: Qt's input devices belong to the main thread.
  std::vector<QEvent*> click;
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
    click.push_back(new QMouseEvent(type, at, button->mapToGlobal(at), Qt::LeftButton,
                                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
  std::thread reader([button, click] {
    for (QEvent* event : click) QCoreApplication::postEvent(button, event);
  });
  reader.join();
  // Before the look a tenth of a millisecond later, nothing is asked of Qt.
  pace += std::chrono::microseconds(50);
  ui::DoEvents();
  EXPECT_TRUE(form->events.empty());
  pace += std::chrono::microseconds(150);
  ui::DoEvents();
  EXPECT_EQ(form->events, (std::vector<std::string>{"btGo_Click"}));
}

TEST_F(QtBackend, KeysReachTheFormFirstThenTheControl) {
  auto* edit = Widget<QLineEdit>("txName");
  // Shift goes down first, as on a keyboard.
  QTest::keyClick(edit, Qt::Key_Escape, Qt::ShiftModifier);
  EXPECT_EQ(form->events, (std::vector<std::string>{"Form_KeyDown 16 1", "txName_KeyDown 16 1", "Form_KeyDown 27 1",
                                                    "txName_KeyDown 27 1", "txName_KeyPress 27"}));
}

TEST_F(QtBackend, TypingChangesTheTextOneCharacterAtATime) {
  QTest::keyClicks(Widget<QLineEdit>("txName"), "ab");
  EXPECT_EQ(form->txName.GetText(), u"ab");
  std::vector<std::string> changes;
  for (const auto& e : form->events)
    if (e.rfind("txName_Change", 0) == 0) changes.push_back(e);
  EXPECT_EQ(changes, (std::vector<std::string>{"txName_Change a", "txName_Change ab"}));
}

// The box does its own part of a key (a Backspace deletes) only when no handler
// swallowed it, and on the text a handler left, the caret at its start as a text the
// program sets has it.
TEST_F(QtBackend, AKeyAHandlerSwallowsNeverReachesTheBoxAndOneItLetsThroughActsOnTheHandlersText) {
  auto* edit = Widget<QLineEdit>("txName");
  form->txName.OnKeyDown = [this](int& key, int) {
    if (key == 46) key = 0;
    if (key == 8) form->txName.SetText(u"новый");
  };
  QTest::keyClicks(edit, "abc");
  QTest::keyClick(edit, Qt::Key_Home);
  QTest::keyClick(edit, Qt::Key_Delete);
  EXPECT_EQ(form->txName.GetText(), u"abc");
  EXPECT_EQ(edit->text(), "abc");
  QTest::keyClick(edit, Qt::Key_End);
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(form->txName.GetText(), u"новый");
  EXPECT_EQ(edit->text(), QString::fromUtf8("новый"));
}

TEST_F(QtBackend, CheckBoxClickTicksItInTheModelAndTheWidget) {
  auto* box = Widget<QCheckBox>("chOn");
  QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_EQ(form->chOn.Value(), ui::vbChecked);
  EXPECT_TRUE(box->isChecked());
  QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_EQ(form->chOn.Value(), ui::vbUnchecked);
  EXPECT_FALSE(box->isChecked());
  EXPECT_EQ(form->events, (std::vector<std::string>{"chOn_Click 1", "chOn_Click 0"}));
}

TEST_F(QtBackend, ListClickSelectsTheItemUnderTheMouse) {
  auto* view = Widget<QListView>("lbItems");
  QRect second = view->visualRect(view->model()->index(1, 0));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second.center());
  EXPECT_EQ(form->lbItems.ListIndex(), 1);
  EXPECT_TRUE(form->lbItems.Selected(1));
  EXPECT_EQ(form->events, (std::vector<std::string>{"lbItems_Click 1"}));
}

TEST_F(QtBackend, TreeTickOnTheCheckBoxChecksTheNodeWithoutSelectingIt) {
  auto* view = Widget<QTreeView>("tvTree");
  QModelIndex leaf = view->model()->index(0, 0, view->model()->index(0, 0));
  ASSERT_TRUE(leaf.isValid());
  QRect r = view->visualRect(leaf);
  // The check box is the first square of the row; its text lies to the right.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(r.left() + r.height() / 2 + 2, r.center().y()));
  EXPECT_TRUE(form->tvTree.Nodes().Item(u"kLeaf")->Checked());
  EXPECT_EQ(form->tvTree.SelectedItem(), nullptr);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(r.right() - 5, r.center().y()));
  EXPECT_EQ(form->tvTree.SelectedItem(), form->tvTree.Nodes().Item(u"kLeaf"));
  EXPECT_EQ(form->events, (std::vector<std::string>{"tvTree_NodeCheck kLeaf 1", "tvTree_NodeClick kLeaf"}));
}

TEST_F(QtBackend, EnterOnAFocusedButtonClicksItAsSpaceDoes) {
  auto* button = Widget<QPushButton>("btGo");
  button->setFocus(Qt::TabFocusReason);
  QTest::keyClick(button, Qt::Key_Return);
  QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
  QTest::keyClick(button, Qt::Key_Space);
  std::vector<std::string> clicks;
  for (const auto& e : form->events)
    if (e.rfind("Form_", 0) != 0) clicks.push_back(e);
  EXPECT_EQ(clicks, (std::vector<std::string>{"btGo_Click", "btGo_Click", "btGo_Click"}));
  // Enter reaches the form's handlers first, as every key does.
  EXPECT_EQ(form->events.front(), "Form_KeyDown 13 0");
  form->events.clear();
  QTest::keyClick(Widget<QLineEdit>("txName"), Qt::Key_Return);
  EXPECT_EQ(std::count(form->events.begin(), form->events.end(), "btGo_Click"), 0) << "only the button with the focus";
}

// Keys in the list view move the model's selection with the click event, as a
// Windows list view does, and the view shows the row moved to.
TEST_F(QtBackend, NavigationKeysInTheListViewMoveTheModelsSelection) {
  form->lvRows.SetMultiSelect(true);
  for (int i = 1; i <= 60; ++i) form->lvRows.ListItems().Add(u"row " + cp::Ascii(std::to_string(i)));
  Service();
  auto* view = Widget<QTreeView>("lvRows");
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(1, 0)).center());
  QTest::keyClick(view, Qt::Key_End);
  EXPECT_EQ(form->lvRows.SelectedItem()->Index(), 60);
  EXPECT_TRUE(form->lvRows.ListItems().Item(60)->Selected());
  EXPECT_FALSE(form->lvRows.ListItems().Item(2)->Selected());
  EXPECT_TRUE(view->viewport()->rect().contains(view->visualRect(view->model()->index(59, 0)).center()))
      << "the last row is on screen";
  QTest::keyClick(view, Qt::Key_Home);
  QTest::keyClick(view, Qt::Key_PageDown);
  int page = form->lvRows.SelectedItem()->Index();
  EXPECT_GT(page, 2) << "a page is more than a row";
  EXPECT_LT(page, 60);
  // Ctrl+click, then Shift with the arrows: the run keeps the anchor.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                    view->visualRect(view->model()->index(page - 1 + 1, 0)).center());
  QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
  QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
  std::vector<int> selected;
  for (ui::ListItem* row : form->lvRows.ListItems())
    if (row->Selected()) selected.push_back(row->Index());
  EXPECT_EQ(selected, (std::vector<int>{page + 1, page + 2, page + 3}));
  std::vector<std::string> clicks(form->events.begin(), form->events.end());
  clicks.erase(std::remove_if(clicks.begin(), clicks.end(),
                              [](const std::string& e) { return e.rfind("Form_", 0) == 0; }),
               clicks.end());
  EXPECT_EQ(clicks, (std::vector<std::string>{"lvRows_ItemClick 2", "lvRows_ItemClick 60", "lvRows_ItemClick 1",
                                              "lvRows_ItemClick " + std::to_string(page),
                                              "lvRows_ItemClick " + std::to_string(page + 1),
                                              "lvRows_ItemClick " + std::to_string(page + 2),
                                              "lvRows_ItemClick " + std::to_string(page + 3)}));
}

// The handlers act on the tree's selected node: after Down, a key handler finds the
// node moved to, the one the view shows selected.
TEST_F(QtBackend, ArrowKeysInTheTreeMoveTheSelectedNodeTheHandlersActOn) {
  std::vector<std::string> acted;
  form->tvTree.OnKeyDown = [&](int& key, int) {
    if (key == 46 && form->tvTree.SelectedItem()) acted.push_back(cp::ToUtf8(form->tvTree.SelectedItem()->Key()));
  };
  auto* view = Widget<QTreeView>("tvTree");
  QModelIndex root = view->model()->index(0, 0);
  QRect r = view->visualRect(root);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(r.right() - 5, r.center().y()));
  QTest::keyClick(view, Qt::Key_Down);
  QTest::keyClick(view, Qt::Key_Delete);
  QTest::keyClick(view, Qt::Key_Down);
  EXPECT_EQ(acted, (std::vector<std::string>{"kLeaf"}));
  EXPECT_EQ(form->tvTree.SelectedItem(), form->tvTree.Nodes().Item(u"kLeaf")) << "the last node stays selected";
  // Space ticks the node moved to, as Delete acted on it.
  QTest::keyClick(view, Qt::Key_Space);
  EXPECT_TRUE(form->tvTree.Nodes().Item(u"kLeaf")->Checked());
  EXPECT_FALSE(form->tvTree.Nodes().Item(u"kRoot")->Checked());
  Service();
  QModelIndex leaf = view->model()->index(0, 0, root);
  EXPECT_EQ(view->model()->data(leaf, Qt::BackgroundRole).value<QBrush>().color(),
            QApplication::palette().color(QPalette::Highlight))
      << "drawn selected";
  QTest::keyClick(view, Qt::Key_Left);
  QTest::keyClick(view, Qt::Key_Left);
  EXPECT_FALSE(form->tvTree.Nodes().Item(u"kRoot")->Expanded());
  Service();
  EXPECT_FALSE(view->isExpanded(root));
  std::vector<std::string> nodes;
  for (const auto& e : form->events)
    if (e.rfind("tvTree_", 0) == 0) nodes.push_back(e);
  EXPECT_EQ(nodes, (std::vector<std::string>{"tvTree_NodeClick kRoot", "tvTree_NodeClick kLeaf",
                                             "tvTree_NodeCheck kLeaf 1", "tvTree_NodeClick kRoot"}));
}

// The stand-in faces are narrowed to the widths the windows were laid out in: the
// monitor strip's longest title, bold MS Serif, ends before its value at 3600 twips.
TEST_F(QtBackend, TheMonitorStripsTitleEndsBeforeItsValue) {
  form->lbCaption.Move(75, 45, 4065, 165);
  form->lbCaption.look().fontName = u"MS Serif";
  form->lbCaption.look().fontSize = 8.25;
  form->lbCaption.look().fontBold = true;
  form->lbCaption.SetCaption(u"Grelk's Zemfo  v 0.9.8.3 JQ - мониторинг памяти");
  Service();
  auto* label = Widget<QLabel>("lbCaption");
  EXPECT_LE(label->x() + QFontMetrics(label->font()).horizontalAdvance(label->text()), 3600 / 15);
}

TEST_F(QtBackend, ClosingTheTitleBarAsksTheFormWhichMayRefuse) {
  form->refuseClose = true;
  window->windowHandle()->close();
  EXPECT_TRUE(form->Loaded());
  EXPECT_TRUE(window->isVisible());
  form->refuseClose = false;
  window->windowHandle()->close();
  EXPECT_FALSE(form->Loaded());
  Service();
  EXPECT_EQ(form->events, (std::vector<std::string>{"Form_QueryUnload 0", "Form_QueryUnload 0"}));
}

TEST_F(QtBackend, ResizingTheWindowResizesTheFormInTwips) {
  window->resize(500, 320);
  EXPECT_EQ(form->ScaleWidth(), 500 * 15);
  EXPECT_EQ(form->ScaleHeight(), 320 * 15);
  EXPECT_EQ(form->events, (std::vector<std::string>{"Form_Resize 7500 4800"}));
}

TEST_F(QtBackend, WidgetsStandWhereTheModelPutsThemAtFifteenTwipsAPixel) {
  EXPECT_EQ(window->size(), QSize(400, 300));
  EXPECT_EQ(Widget<QPushButton>("btGo")->geometry(), QRect(8, 8, 80, 25));
  form->btGo.Move(1500, 150, 1500, 450);
  Service();
  EXPECT_EQ(Widget<QPushButton>("btGo")->geometry(), QRect(100, 10, 100, 30));
}

TEST_F(QtBackend, HandlerChangesShowAtTheNextServicing) {
  form->lbCaption.SetCaption(u"Готово");
  form->btGo.SetEnabled(false);
  for (int i = 1; i <= 500; ++i) form->lvRows.ListItems().Add(u"row " + cp::Ascii(std::to_string(i)));
  Service();
  EXPECT_EQ(Widget<QLabel>("lbCaption")->text(), QString::fromUtf8("Готово"));
  EXPECT_FALSE(Widget<QPushButton>("btGo")->isEnabled());
  auto* rows = Widget<QTreeView>("lvRows");
  EXPECT_EQ(rows->model()->rowCount(), 500);
  EXPECT_EQ(rows->model()->headerData(1, Qt::Horizontal).toString(), "CRC");
  // Rows added after the view has shown them join at the end; a text set later shows too.
  form->lvRows.ListItems().Add(u"row 501");
  form->lvRows.ListItems().Item(1)->SetText(u"first");
  Service();
  EXPECT_EQ(rows->model()->rowCount(), 501);
  EXPECT_EQ(rows->model()->index(0, 0).data().toString(), "first");
  QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(rows->model()->index(2, 0)).center());
  EXPECT_EQ(form->events, (std::vector<std::string>{"lvRows_ItemClick 3"}));
  EXPECT_TRUE(form->lvRows.ListItems().Item(3)->Selected());
}

// A walk that ends within the rows' tenth of a second: its last rows show once the
// loop waits for input, not when the next input comes.
TEST_F(QtBackend, RowsAddedJustBeforeTheLoopWaitsShowWhileItWaits) {
  class frmWalk : public ui::Form {
   public:
    frmWalk() : ui::Form("frmWalk", u"Обход") {
      lvRows.Move(0, 0, 3000, 1500);
      lvRows.ColumnHeaders().Add(u"Файл", 2000);
      tmTick.SetInterval(50);
      tmTick.OnTimer = [this] {
        if (++ticks == 1) {
          // The rows were synced just now; the walk adds three more and ends.
          pace += std::chrono::milliseconds(110);
          ui::DoEvents();
          for (const char16_t* row : {u"a.txt", u"b.txt", u"c.txt"}) lvRows.ListItems().Add(row);
          return;
        }
        for (QWidget* w : QApplication::topLevelWidgets())
          if (auto* view = w->objectName() == "frmWalk" ? w->findChild<QTreeView*>("lvRows") : nullptr)
            shown = view->model()->rowCount();
        Unload();
      };
    }
    ui::ListView lvRows{*this, "lvRows"};
    ui::Timer tmTick{*this, "tmTick"};
    int ticks = 0;
    int shown = -1;
  } walk;
  walk.Show(ui::vbModal);
  EXPECT_EQ(walk.shown, 3);
}

TEST_F(QtBackend, ButtonsOfAWindowBelowAModalOneTakeNoInput) {
  class frmModal : public ui::Form {
   public:
    frmModal() : ui::Form("frmModal", u"Модальное") {
      tmClick.SetInterval(10);
      tmClick.OnTimer = [this] {
        // While it is up, a click on the window below does nothing.
        QTest::mouseClick(below->findChild<QPushButton*>("btGo"), Qt::LeftButton);
        Unload();
      };
    }
    ui::Timer tmClick{*this, "tmClick"};
    QWidget* below = nullptr;
  } modal;
  modal.below = window;
  modal.Show(ui::vbModal);
  EXPECT_TRUE(form->events.empty());
}

// Answers the dialog of that kind once it is up; it runs its own loop, which turns
// the timers. A file dialog fills itself in as its folder loads, which may undo
// an answer typed too soon: the answer is given again while the dialog stays up.
// A dialog that never goes fails the test instead of hanging it.
template <class Dialog>
void WhenUp(std::function<void(Dialog*)> answer) {
  auto* poll = new QTimer(qApp);
  auto tries = std::make_shared<int>(0);
  auto answered = std::make_shared<int>(0);
  QObject::connect(poll, &QTimer::timeout, [poll, tries, answered, answer] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    ++*tries;
    if (dialog && *tries % 30 == 1 && *answered < 5) {
      ++*answered;
      return answer(dialog);
    }
    QWidget* up = QApplication::activeModalWidget();
    if (*answered && up && !dialog) {
      ADD_FAILURE() << "another dialog came up: " << up->windowTitle().toStdString();
      up->close();
    } else if (*answered && !up) {
      poll->stop();
      poll->deleteLater();
    } else if (*tries >= 500) {
      poll->stop();
      poll->deleteLater();
      ADD_FAILURE() << "the dialog did not come up and go";
      if (QWidget* other = QApplication::activeModalWidget()) other->close();
    }
  });
  poll->start(10);
}

TEST_F(QtBackend, MessageBoxesShowTheIconAndButtonsOfTheirStyle) {
  using B = QMessageBox::StandardButton;
  struct Case {
    int style;
    QMessageBox::Icon icon;
    std::vector<B> buttons;  // in the box's order
    B defaultButton;
    B press;  // NoButton: the box is closed by Escape
    int answer;
  };
  const Case cases[] = {
      {ui::vbOKOnly | ui::vbCritical, QMessageBox::Critical, {B::Ok}, B::Ok, B::Ok, ui::vbOK},
      {ui::vbOKCancel | ui::vbQuestion, QMessageBox::Question, {B::Ok, B::Cancel}, B::Ok, B::NoButton, ui::vbCancel},
      {ui::vbAbortRetryIgnore | ui::vbExclamation | ui::vbDefaultButton3, QMessageBox::Warning,
       {B::Abort, B::Retry, B::Ignore}, B::Ignore, B::Retry, ui::vbRetry},
      {ui::vbYesNoCancel | ui::vbInformation | ui::vbDefaultButton2, QMessageBox::Information,
       {B::Yes, B::No, B::Cancel}, B::No, B::Yes, ui::vbYes},
      {ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2, QMessageBox::Question, {B::Yes, B::No}, B::No, B::No,
       ui::vbNo},
      {ui::vbRetryCancel, QMessageBox::NoIcon, {B::Retry, B::Cancel}, B::Retry, B::NoButton, ui::vbCancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    WhenUp<QMessageBox>([&c](QMessageBox* box) {
      EXPECT_EQ(box->icon(), c.icon);
      EXPECT_EQ(box->text(), QString::fromUtf8("Удалить?"));
      EXPECT_EQ(box->windowTitle(), QString::fromUtf8("Заголовок"));
      std::vector<B> shown;
      for (B b : {B::Ok, B::Cancel, B::Abort, B::Retry, B::Ignore, B::Yes, B::No})
        if (box->button(b)) shown.push_back(b);
      std::vector<B> wanted = c.buttons;
      std::sort(wanted.begin(), wanted.end());
      std::sort(shown.begin(), shown.end());
      EXPECT_EQ(shown, wanted);
      EXPECT_EQ(box->defaultButton(), box->button(c.defaultButton));
      if (c.press == B::NoButton)
        QTest::keyClick(box, Qt::Key_Escape);
      else
        QTest::mouseClick(box->button(c.press), Qt::LeftButton);
    });
    EXPECT_EQ(ui::MsgBox(u"Удалить?", c.style, u"Заголовок"), c.answer);
  }
}

// Qt's own buttons read as on a Russian Windows, next to the program's Russian texts.
TEST_F(QtBackend, DialogButtonsSpeakRussian) {
  std::vector<QString> texts;
  WhenUp<QMessageBox>([&texts](QMessageBox* box) {
    for (auto b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
      if (box->button(b)) texts.push_back(box->button(b)->text().remove(u'&'));
    QTest::keyClick(box, Qt::Key_Escape);
  });
  ui::MsgBox(u"Удалить?", ui::vbYesNoCancel, u"Заголовок");
  EXPECT_EQ(texts,
            (std::vector<QString>{QString::fromUtf8("Да"), QString::fromUtf8("Нет"), QString::fromUtf8("Отмена")}));
}

// The readable dump of the windows at the end is the headless backend's way of
// showing them; real windows were there to be seen.
TEST_F(QtBackend, TheEndOfARunWithoutAScriptWritesNoDumpOnStandardOutput) {
  // A loaded form nobody can see: no input will come, and the run ends.
  form->Hide();
  testing::internal::CaptureStdout();
  ui::RunMessageLoop();
  std::string written = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(form->Loaded());
  EXPECT_EQ(written, "");
}

TEST_F(QtBackend, InputBoxGivesTheTypedTextOrNothingForCancel) {
  WhenUp<QInputDialog>([](QInputDialog* dialog) {
    EXPECT_EQ(dialog->labelText(), QString::fromUtf8("Маска"));
    auto* edit = dialog->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "*.txt");
    edit->selectAll();
    QTest::keyClicks(edit, "*.doc");
    QTest::keyClick(edit, Qt::Key_Return);
  });
  EXPECT_EQ(ui::InputBox(u"Маска", u"Выбор", u"*.txt"), u"*.doc");
  WhenUp<QInputDialog>([](QInputDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
  EXPECT_EQ(ui::InputBox(u"Маска", u"Выбор", u"*.txt"), u"");
}

// The folder typed into the dialog comes back in the program's form: a host folder
// on drive Z:, a folder of the prefix's drive C on C:.
TEST_F(QtBackend, FolderDialogGivesTheFolderInTheProgramsForm) {
  machine.MakeFolder("chosen");
  std::optional<std::string> driveC = testing_support::TempPrefix::HostPath(u"C:\\");
  ASSERT_TRUE(driveC);
  std::filesystem::create_directories(*driveC + "/Игры");
  struct Case {
    std::string typed;  // host path; empty: Cancel
    Text result;
  };
  const Case cases[] = {
      {machine.Host("chosen"), machine.Path("chosen")},
      {*driveC + "/Игры", u"C:\\Игры"},
      {"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    WhenUp<QFileDialog>([&c](QFileDialog* dialog) {
      auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(edit, nullptr);
      if (c.typed.empty()) return (void)QTest::keyClick(edit, Qt::Key_Escape);
      edit->setText(QString::fromStdString(c.typed));
      QTest::keyClick(edit, Qt::Key_Return);
    });
    Text chosen = ui::BrowseFolderDialog(u"Папка");
    // A folder may come back with its closing backslash.
    if (chosen.size() > 3 && chosen.back() == u'\\') chosen.pop_back();
    EXPECT_EQ(chosen, c.result);
  }
}

// The open and save dialogs offer the program's filters in Qt's form and give the
// file in the program's form.
TEST_F(QtBackend, FileDialogsOfferTheFiltersAndGiveTheProgramsPath) {
  machine.MakeFile("lists/photos.zfl", "list");
  std::optional<std::string> driveC = testing_support::TempPrefix::HostPath(u"C:\\");
  ASSERT_TRUE(driveC);
  struct Case {
    bool save;
    std::string typed;  // host path; empty: Cancel
    Text result;
  };
  const Case cases[] = {
      {false, machine.Host("lists/photos.zfl"), machine.Path("lists/photos.zfl")},
      {true, *driveC + "/new.zfl", u"C:\\new.zfl"},
      {false, "", u""},
  };
  ui::CommonDialog& dialog = form->cdFiles;
  dialog.SetFilter(u"Файл-Лист Zemfo *.zfl|*.zfl|Все файлы|*.*");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    WhenUp<QFileDialog>([&c](QFileDialog* shown) {
      EXPECT_EQ(shown->nameFilters(), (QStringList{QString::fromUtf8("Файл-Лист Zemfo *.zfl (*.zfl)"),
                                                   QString::fromUtf8("Все файлы (*)")}));
      EXPECT_EQ(shown->acceptMode(), c.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
      auto* edit = shown->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(edit, nullptr);
      if (c.typed.empty()) return (void)QTest::keyClick(edit, Qt::Key_Escape);
      // Typed where a person types it: the name box has the focus.
      edit->setFocus();
      edit->setText(QString::fromStdString(c.typed));
      QTest::keyClick(edit, Qt::Key_Return);
    });
    dialog.SetFileName(Text());
    bool chosen = c.save ? dialog.ShowSave() : dialog.ShowOpen();
    EXPECT_EQ(chosen, !c.typed.empty());
    EXPECT_EQ(dialog.FileName(), c.result);
  }
}

TEST_F(QtBackend, ClipboardIsTheDesktops) {
  ui::ClipboardSetText(u"Привет");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("Привет"));
  QGuiApplication::clipboard()->setText(QStringLiteral("from another program"));
  EXPECT_EQ(ui::ClipboardGetText(), u"from another program");
  ui::ClipboardClear();
  EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

// Window effects through the window calls: a translucent layered window, the
// rounded region, and a window kept on top that comes up without taking the focus.
TEST_F(QtBackend, WindowEffectsReachTheWindow) {
  frmStrip strip;
  strip.Load();
  win::HWND hwnd = strip.hWnd();
  // Before it shows, as a strip's load handler does it.
  win::SetWindowPos(hwnd, win::HWND_TOPMOST, 0, 0, 0, 0, win::SWP_NOSIZE | win::SWP_NOMOVE | win::SWP_NOACTIVATE);
  win::SetWindowLongA(hwnd, win::GWL_EXSTYLE, win::GetWindowLongA(hwnd, win::GWL_EXSTYLE) | win::WS_EX_LAYERED);
  bool translucent = win::SetLayeredWindowAttributes(hwnd, 0, 128, win::LWA_ALPHA);
  win::SetWindowRgn(hwnd, win::CreateRoundRectRgn(0, 0, 200, 40, 20, 20), true);
  strip.Show();
  Service();
  QWidget* w = strip.Window();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
  // Shown without asking for the focus (the offscreen platform gives every window
  // it shows the focus all the same, so the focus itself is not looked at here).
  EXPECT_TRUE(w->testAttribute(Qt::WA_ShowWithoutActivating));
  // The 9x family of the prefix's Windows version has no translucent windows.
  if (translucent) {
    EXPECT_NEAR(w->windowOpacity(), 128 / 255.0, 0.01);
  }
  QRegion mask = w->mask();
  EXPECT_FALSE(mask.contains(QPoint(1, 1)));
  EXPECT_FALSE(mask.contains(QPoint(198, 38)));
  EXPECT_TRUE(mask.contains(QPoint(100, 20)));
  EXPECT_TRUE(mask.contains(QPoint(15, 1)));
  win::SetWindowRgn(hwnd, 0, true);
  Service();
  EXPECT_TRUE(w->mask().isEmpty());
  strip.Unload();
  Service();
}

// What the program draws stays on the form: drawn again after the window is
// covered or resized, until the form is cleared.
TEST_F(QtBackend, DrawingOnTheFormStays) {
  form->DrawLine(0, 4350, 6000, 4350, 0x0000FF);  // red, near the bottom
  Service();
  auto red = [this] {
    QImage image = window->grab().toImage();
    return image.pixelColor(200, 290) == QColor(255, 0, 0);
  };
  EXPECT_TRUE(red());
  window->resize(420, 310);
  Service();
  EXPECT_TRUE(red());
  form->Cls();
  Service();
  EXPECT_FALSE(red());
}

// Servicing brings each changed control to its state: a label's new caption repaints
// where the label lies, not the whole window (a walk changes one after every entry);
// what the program draws on the form later is painted there.
TEST_F(QtBackend, AChangedCaptionRepaintsItsLabelAloneAndNewDrawingTheForm) {
  struct Painted : QObject {
    QRegion region;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(event)->region();
      return false;
    }
  } painted;
  window->installEventFilter(&painted);
  auto* label = Widget<QLabel>("lbCaption");
  const QRect where(label->mapTo(window, QPoint(0, 0)), label->size());
  for (const char16_t* caption : {u"Первый", u"Второй", u"Третий"}) {
    form->lbCaption.SetCaption(caption);
    Service();
    EXPECT_EQ(label->text(), QString::fromStdU16String(caption));
  }
  EXPECT_TRUE(painted.region.subtracted(where).isEmpty())
      << painted.region.boundingRect().width() << " x " << painted.region.boundingRect().height();
  painted.region = QRegion();
  form->DrawLine(0, 4350, 6000, 4350, 0x0000FF);
  Service();
  EXPECT_TRUE(painted.region.contains(QPoint(200, 290)));
  window->removeEventFilter(&painted);
}

// A window without a title bar dragged by its client area: with no window manager
// to move it, it follows the mouse until the button is let go.
TEST_F(QtBackend, DraggingByTheClientAreaMovesTheWindow) {
  frmStrip strip;
  strip.Show();
  Service();
  QWidget* w = strip.Window();
  ASSERT_NE(w, nullptr);
  QWindow* handle = w->windowHandle();
  ASSERT_NE(handle, nullptr);
  QPoint before = w->pos();
  // Through the window, as the platform gives a person's mouse; each position is
  // where the mouse stands in the window as it is then.
  QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseMove(handle, QPoint(11, 11));
  QTest::mouseMove(handle, QPoint(41, 31));
  QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(11, 11));
  QTest::mouseMove(handle, QPoint(5, 5));
  EXPECT_EQ(w->pos(), before + QPoint(30, 20));
  EXPECT_EQ(strip.Left(), w->pos().x() * 15);
  EXPECT_EQ(strip.Top(), w->pos().y() * 15);
  // A drag begun by a click, after the button was let go, moves nothing.
  QPoint after = w->pos();
  win::SendMessageA(strip.hWnd(), win::WM_NCLBUTTONDOWN, win::HTCAPTION, 0);
  QTest::mouseMove(handle, QPoint(20, 20));
  QTest::mouseMove(handle, QPoint(40, 30));
  EXPECT_EQ(w->pos(), after);
  strip.Unload();
  Service();
}

// The script's input under the Qt backend: menu items are clicked in the popup of
// their menu, the title bar is closed through the window, and the trace is the one
// the headless backend writes for the same script.
class ScriptedRun {
 public:
  struct Result {
    std::vector<std::string> events, trace;
    int menuClicks = 0;  // mouse buttons let go over a popup menu
    int listPresses = 0;  // mouse buttons pressed over a list's rows or beside them
    int boxesShown = 0;   // message and input boxes
  };
  // The lines run on both backends: the same handlers run and the same trace is
  // written. The Qt run's result.
  static Result OnBoth(const std::vector<std::string>& lines) {
    Result headless = Run("headless", lines);
    Result qt = Run("qt", lines);
    EXPECT_EQ(qt.events, headless.events);
    EXPECT_EQ(qt.trace, headless.trace);
    return qt;
  }
  static Result Run(const char* backend, const std::vector<std::string>& lines) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string dir = (std::filesystem::temp_directory_path() / "zemfo-qt-XXXXXX").string();
    if (!mkdtemp(dir.data())) ADD_FAILURE() << "no temporary folder";
    ui::StartOptions options;
    options.backend = backend;
    options.scriptLines = lines;
    options.traceFile = dir + "/trace.jsonl";
    options.quietLastDump = true;
    EXPECT_TRUE(ui::Start(options));
    Result result;
    MouseCounter counter(result);
    if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(&counter);
    {
      frmProbe form;
      form.NoteListMouse();
      form.Show();
      ui::RunMessageLoop();
      result.events = form.events;
    }
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(&counter);
    ui::StartOptions after;  // closes the trace
    after.backend = "headless";
    after.scriptLines = std::vector<std::string>{};
    after.traceFile = dir + "/after.jsonl";
    after.quietLastDump = true;
    ui::Start(after);
    std::ifstream in(options.traceFile);
    for (std::string line; std::getline(in, line);) result.trace.push_back(line);
    std::filesystem::remove_all(dir);
    return result;
  }

 private:
  class MouseCounter : public QObject {
   public:
    explicit MouseCounter(Result& result) : result_(result) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::MouseButtonRelease && qobject_cast<QMenu*>(watched)) ++result_.menuClicks;
      if (event->type() == QEvent::MouseButtonPress && qobject_cast<QAbstractItemView*>(watched->parent()))
        ++result_.listPresses;
      if (event->type() == QEvent::Show && (qobject_cast<QMessageBox*>(watched) || qobject_cast<QInputDialog*>(watched)))
        ++result_.boxesShown;
      return false;
    }

   private:
    Result& result_;
  };
};

TEST(QtScript, MouseButtonsOnAListGoDownBesideItsRowsAndPickNone) {
  const std::vector<std::string> lines = {"mouse frmProbe.lbItems down left", "mouse frmProbe.lbItems up left",
                                          "mouse frmProbe.tvTree down right shift", "mouse frmProbe.tvTree up right shift",
                                          "dump"};
  auto qt = ScriptedRun::OnBoth(lines);
  EXPECT_EQ(qt.events, (std::vector<std::string>{"Form_Resize 6000 4500", "lbItems_MouseDown 1 0", "lbItems_MouseUp 1 0",
                                                "tvTree_MouseDown 2 1", "tvTree_MouseUp 2 1", "Form_QueryUnload 0"}));
  EXPECT_EQ(qt.listPresses, 2);
}

// The script's answers are given in the boxes themselves: a button clicked, a text
// typed and Enter pressed, Escape for Cancel.
TEST(QtScript, AnswersAreGivenInTheBoxes) {
  const std::vector<std::string> lines = {"answer msgbox no", "answer input Привет", "answer cancel", "answer cancel",
                                          "click frmProbe.btAsk", "click frmProbe.btAsk"};
  auto qt = ScriptedRun::OnBoth(lines);
  EXPECT_EQ(qt.events, (std::vector<std::string>{"Form_Resize 6000 4500", "btAsk_Click 7 Привет", "btAsk_Click 2 ",
                                                "Form_QueryUnload 0"}));
  EXPECT_EQ(qt.boxesShown, 4);
}

// The script's select and tick are clicks on the item, but the item's own input:
// no mouse button of the list's, and the focus only where the model gives it.
TEST(QtScript, SelectingAndTickingItemsIsTheItemsInputAsHeadless) {
  const std::vector<std::string> lines = {"tick frmProbe.tvTree kLeaf 1", "dump", "select frmProbe.lbItems 2",
                                          "select frmProbe.tvTree kRoot", "dump", "close frmProbe"};
  auto headless = ScriptedRun::Run("headless", lines);
  auto qt = ScriptedRun::Run("qt", lines);
  EXPECT_EQ(qt.events, (std::vector<std::string>{"Form_Resize 6000 4500", "tvTree_NodeCheck kLeaf 1", "lbItems_Click 2",
                                                "tvTree_NodeClick kRoot", "Form_QueryUnload 0"}));
  EXPECT_EQ(qt.listPresses, 3);
  EXPECT_EQ(qt.events, headless.events);
  EXPECT_EQ(qt.trace, headless.trace);
}

TEST(QtScript, MenuItemsAreClickedInTheirPopupAndTheTraceIsTheHeadlessOne) {
  const std::vector<std::string> lines = {"menu frmProbe.mnSecond", "click frmProbe.mnFirst", "dump",
                                          "close frmProbe"};
  auto qt = ScriptedRun::OnBoth(lines);
  EXPECT_EQ(qt.events, (std::vector<std::string>{"Form_Resize 6000 4500", "mnSecond_Click", "mnFirst_Click",
                                                "Form_QueryUnload 0"}));
  EXPECT_EQ(qt.menuClicks, 2);
}

TEST(QtPictures, HaveTheSizesAndHotSpotTheWindowsExpect) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ui::StartOptions options;
  options.backend = "qt";
  ASSERT_TRUE(ui::Start(options));
  EXPECT_EQ(ui::qt::Picture(u"folder").size(), QSize(34, 31));
  EXPECT_EQ(ui::qt::Picture(u"plus").size(), QSize(34, 31));
  EXPECT_EQ(ui::qt::Picture(u"tick").size(), QSize(12, 12));
  EXPECT_TRUE(ui::qt::Picture(u"nothing").isNull());
  // The names the windows give: the kind first, maybe with its colour.
  EXPECT_EQ(ui::qt::Picture(u"FolderYellow").size(), QSize(34, 31));
  EXPECT_EQ(ui::qt::Picture(u"TickOrange").size(), QSize(12, 12));
  QCursor hand = ui::qt::HandCursor();
  EXPECT_EQ(hand.hotSpot(), QPoint(5, 0));
  EXPECT_EQ(hand.bitmap().size(), QSize(32, 32));
  // The finger tip is drawn, in the black of the outline, above the white finger.
  QImage shape = hand.bitmap().toImage(), mask = hand.mask().toImage();
  EXPECT_NE(mask.pixelIndex(5, 0), mask.pixelIndex(0, 0));
  EXPECT_EQ(shape.pixelIndex(5, 0), shape.pixelIndex(3, 1));
  EXPECT_NE(shape.pixelIndex(5, 0), shape.pixelIndex(4, 1));
  // The tick is orange on a dark ground.
  QImage tick = ui::qt::Picture(u"tick").toImage();
  EXPECT_LT(qGray(tick.pixel(0, 0)), 64);
  bool orange = false;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      QColor c = tick.pixelColor(x, y);
      orange = orange || (c.red() > 200 && c.green() > 100 && c.green() < 180 && c.blue() < 60);
    }
  EXPECT_TRUE(orange);
  EXPECT_FALSE(ui::qt::ProgramIcon().isNull());
}

}  // namespace

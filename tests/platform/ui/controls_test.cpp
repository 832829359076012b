// Controls, list and tree views, forms' geometry and lifecycle, dialogs and dumps.
#include <algorithm>

#include "platform/ui/commoncontrols.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/toolkit.h"
#include "tests/testing/UiTesting.h"

using ui_testing::frmDialog;
using ui_testing::frmProbe;
using ui_testing::Harness;

namespace {

class frmViews : public ui::Form {
 public:
  frmViews() : Form("frmViews", u"Views") {
    lvMain.ColumnHeaders().Add(0, Text(), u"Файл", 7000);
    lvMain.ColumnHeaders().Add(0, Text(), u"CRC", 2100);
    tvMain.SetCheckboxes(true);
    lvMain.OnItemClick = [this](ui::ListItem& item) { clicked.push_back(item.Index()); };
    tvMain.OnNodeCheck = [this](ui::Node& n) { nodeChecks.push_back(n.Key()); };
  }
  ui::ListView lvMain{*this, "lvMain"};
  ui::TreeView tvMain{*this, "tvMain"};
  ui::ComboBox cbPattern{*this, "cbPattern"};
  ui::CheckBox cxMove{*this, "cxMove"};
  ui::ProgressBar pbMain{*this, "pbMain"};
  ui::UpDown udSize{*this, "udSize"};
  ui::CommonDialog cdMain{*this, "cdMain"};
  std::vector<int> clicked;
  std::vector<Text> nodeChecks;
};

class frmCounted : public ui::Form {
 public:
  frmCounted() : Form("frmCounted", u"Design caption") {}
  ui::Label frText{*this, "frText"};
  void Form_Load() override { SetCaption(u"Loaded"); }
};
UI_DEFAULT_INSTANCE(frmCounted)
UI_DEFINE_DEFAULT_INSTANCE(frmCounted)

int formsFreed = 0;
class frmFreed : public ui::Form {
 public:
  frmFreed() : Form("frmFreed", u"Freed") {}
  ~frmFreed() override { ++formsFreed; }
};
UI_DEFAULT_INSTANCE(frmFreed)
UI_DEFINE_DEFAULT_INSTANCE(frmFreed)

}  // namespace

TEST(ListViewRows, KeysAreUniqueWithoutRegardToCase) {
  Harness h;
  frmViews f;
  auto& rows = f.lvMain.ListItems();
  ASSERT_NE(rows.Add(0, u"kReadme.txt", u"C:\\a\\readme.txt"), nullptr);
  EXPECT_EQ(rows.Add(0, u"KREADME.TXT", u"C:\\b\\README.TXT"), nullptr);
  ui::ListItem* folder = rows.Add(0, u"kПапка", u"x");
  EXPECT_EQ(folder, rows.Item(2));
  EXPECT_EQ(rows.Add(0, u"kпапка", u"y"), nullptr) << "Cyrillic folds too";
  EXPECT_NE(rows.Add(u"no key"), nullptr);
  EXPECT_NE(rows.Add(u"no key"), nullptr) << "rows without a key never collide";
  EXPECT_EQ(rows.Count(), 4);
  EXPECT_EQ(rows.Item(u"KREADME.txt")->GetText(), u"C:\\a\\readme.txt");
}

TEST(ListViewRows, KeysFoldOnlyLetters) {
  // Keys are compared four code units at a time; the neighbours of the letters
  // ('@', '[', '`', '{') and letters beyond ASCII must fold as vb::UCase does.
  struct Case {
    const char16_t* first;
    const char16_t* second;
    bool same;
  };
  const Case cases[] = {
      {u"abcdefgh", u"ABCDEFGH", true},     {u"kfile.txt", u"KFILE.TXT", true},
      {u"a`b{c@d[", u"A`B{C@D[", true},     {u"````", u"@@@@", false},
      {u"{{{{", u"[[[[", false},            {u"zzzz", u"ZZZZ", true},
      {u"ключ.txt", u"КЛЮЧ.TXT", true},     {u"abcdéfgh", u"ABCDÉFGH", true},
      {u"abcd", u"abcde", false},           {u"x", u"X", true},
  };
  for (const Case& c : cases) {
    Harness h;
    frmViews f;
    auto& rows = f.lvMain.ListItems();
    ASSERT_NE(rows.Add(0, c.first, u"first"), nullptr);
    EXPECT_EQ(rows.Add(0, c.second, u"second") == nullptr, c.same) << cp::ToUtf8(c.first) << " " << cp::ToUtf8(c.second);
    EXPECT_EQ(rows.Item(c.second) == rows.Item(1), c.same) << cp::ToUtf8(c.second);
    EXPECT_EQ(vb::EqualsText(c.first, c.second), c.same) << "the rule the keys follow";
  }
}

TEST(ListViewRows, InsertAndRemoveRenumberPositions) {
  Harness h;
  frmViews f;
  auto& rows = f.lvMain.ListItems();
  rows.Add(u"a");
  rows.Add(u"c");
  ASSERT_NE(rows.Add(2, u"kb", u"b"), nullptr);
  EXPECT_EQ(rows.Add(5, Text(), u"far"), nullptr);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(rows.Item(i)->Index(), i);
  EXPECT_EQ(rows.Item(2)->GetText(), u"b");
  EXPECT_TRUE(rows.Remove(1));
  EXPECT_EQ(rows.Item(u"kb")->Index(), 1);
  EXPECT_FALSE(rows.Remove(3));
}

TEST(ListViewRows, SubItemsExistOnlyForColumns) {
  Harness h;
  frmViews f;
  ui::ListItem* row = f.lvMain.ListItems().Add(u"C:\\a.txt");
  EXPECT_TRUE(row->SetSubItem(1, u"x12/1kb"));
  EXPECT_FALSE(row->SetSubItem(2, u"beyond")) << "two columns give one sub-item";
  EXPECT_FALSE(row->SetSubItem(0, u"the text itself"));
  f.lvMain.ColumnHeaders().Add(0, Text(), u"CRC", 2000);
  EXPECT_TRUE(row->SetSubItem(2, u"x-5/0kb"));
  EXPECT_EQ(row->SubItems(1), u"x12/1kb");
  EXPECT_EQ(row->SubItems(2), u"x-5/0kb");
  EXPECT_EQ(row->SubItems(3), u"");
}

TEST(ListViewRows, LongTextsAndEmptySubItemsKeepTheirPlaces) {
  Harness h;
  frmViews f;
  f.lvMain.ColumnHeaders().Add(0, Text(), u"CRC 2", 2000);
  ui::ListItem* row = f.lvMain.ListItems().Add(0, u"kLong", u"short");
  const Text longText(70000, u'ж');
  row->SetText(longText);
  ASSERT_TRUE(row->SetSubItem(2, u""));
  EXPECT_EQ(row->SubItemCount(), 2) << "an empty sub-item still counts";
  row->SetTag(Text(40000, u't'));
  ASSERT_TRUE(row->SetSubItem(1, longText.substr(1)));
  EXPECT_EQ(row->GetText(), longText);
  EXPECT_EQ(row->Key(), u"kLong");
  EXPECT_EQ(row->SubItems(1), longText.substr(1));
  EXPECT_EQ(row->SubItems(2), u"");
  EXPECT_EQ(row->Tag(), Text(40000, u't'));
  row->SetText(row->View().substr(69990));  // from the row's own text
  EXPECT_EQ(row->GetText(), Text(10, u'ж'));
  EXPECT_EQ(f.lvMain.ListItems().Item(u"KLONG"), row);
}

TEST(ListViewRows, KeysStayFoundThroughRemovalsAndReuse) {
  Harness h;
  frmViews f;
  auto& rows = f.lvMain.ListItems();
  auto key = [](int i) { return u"k" + Text(1, static_cast<char16_t>(u'a' + i % 26)) + vb::Str(i); };
  for (int i = 0; i < 3000; ++i) ASSERT_NE(rows.Add(0, key(i), vb::Str(i)), nullptr);
  for (int i = 2999; i >= 0; i -= 3) ASSERT_TRUE(rows.Remove(i + 1));
  for (int i = 0; i < 3000; ++i) {
    ui::ListItem* row = rows.Item(vb::UCase(key(i)));
    if (i % 3 == 2) {
      EXPECT_EQ(row, nullptr) << i;
    } else {
      ASSERT_NE(row, nullptr) << i;
      EXPECT_EQ(row->GetText(), vb::Str(i));
      EXPECT_EQ(rows.Item(row->Index()), row);
    }
  }
  // Removed rows' keys are free again, and new rows take the removed rows' places.
  for (int i = 2; i < 3000; i += 3) ASSERT_NE(rows.Add(1, key(i), u"again"), nullptr) << i;
  EXPECT_EQ(rows.Count(), 3000);
  EXPECT_EQ(rows.Item(key(2))->GetText(), u"again");
  EXPECT_EQ(rows.Item(key(2))->SubItemCount(), 0);
  for (int i = 1; i <= rows.Count(); ++i) EXPECT_EQ(rows.Item(i)->Index(), i);
  rows.Clear();
  EXPECT_EQ(rows.Item(key(0)), nullptr);
  EXPECT_NE(rows.Add(0, key(0), u"after clear"), nullptr);
}

TEST(ListViewRows, NewRowsTakeTheDefaultColourAndSingleSelection) {
  Harness h;
  frmViews f;
  auto& rows = f.lvMain.ListItems();
  auto* a = rows.Add(u"a");
  f.lvMain.SetForeColor(ui::vbRed);
  auto* b = rows.Add(u"b");
  EXPECT_EQ(a->ForeColor(), ui::vbWindowText);
  EXPECT_EQ(b->ForeColor(), ui::vbRed);
  a->SetSelected(true);
  b->SetSelected(true);
  EXPECT_FALSE(a->Selected()) << "one row at a time without multi-select";
  EXPECT_EQ(f.lvMain.SelectedItem(), b);
  f.lvMain.SetMultiSelect(true);
  a->SetSelected(true);
  EXPECT_TRUE(a->Selected() && b->Selected());
  rows.Remove(b->Index());
  EXPECT_EQ(f.lvMain.SelectedItem(), a);
  rows.Clear();
  EXPECT_EQ(f.lvMain.SelectedItem(), nullptr);
}

// The selected rows, 1-based, and the row that has the focus.
std::vector<int> SelectedRows(ui::ListView& view) {
  std::vector<int> rows;
  for (ui::ListItem* row : view.ListItems())
    if (row->Selected()) rows.push_back(row->Index());
  return rows;
}

TEST(ListViewKeys, MoveTheSelectionAsAClickDoesWithItsEvent) {
  struct Case {
    const char* what;
    int from;  // selected row before the key, 0 for none
    int key;
    int to;
  };
  const Case cases[] = {
      {"Down", 2, 40, 3},
      {"Up", 2, 38, 1},
      {"Up at the top", 1, 38, 1},
      {"Down at the bottom", 10, 40, 10},
      {"Home", 6, 36, 1},
      {"End", 2, 35, 10},
      {"PageDown, a page of four", 2, 34, 5},
      {"PageDown near the end", 9, 34, 10},
      {"PageUp", 6, 33, 3},
      {"PageUp near the top", 2, 33, 1},
      {"Down with none selected", 0, 40, 1},
      {"End with none selected", 0, 35, 10},
  };
  for (const Case& c : cases) {
    Harness h;
    frmViews f;
    for (int i = 1; i <= 10; ++i) f.lvMain.ListItems().Add(u"row");
    if (c.from) f.lvMain.UserItemClick(*f.lvMain.ListItems().Item(c.from));
    f.clicked.clear();
    EXPECT_TRUE(f.lvMain.UserMoveKey(c.key, 0, 4)) << c.what;
    EXPECT_EQ(SelectedRows(f.lvMain), std::vector<int>{c.to}) << c.what;
    EXPECT_EQ(f.lvMain.SelectedItem()->Index(), c.to) << c.what;
    EXPECT_EQ(f.clicked, std::vector<int>{c.to}) << c.what << ": the row clicked by the key";
  }
}

TEST(ListViewKeys, ShiftExtendsFromTheAnchorWhichACtrlClickSets) {
  Harness h;
  frmViews f;
  f.lvMain.SetMultiSelect(true);
  for (int i = 1; i <= 10; ++i) f.lvMain.ListItems().Add(u"row");
  auto& rows = f.lvMain.ListItems();
  f.lvMain.UserItemClick(*rows.Item(2));
  f.lvMain.UserItemClick(*rows.Item(5), ui::vbCtrlMask);
  EXPECT_EQ(SelectedRows(f.lvMain), (std::vector<int>{2, 5}));
  f.lvMain.UserMoveKey(40, ui::vbShiftMask, 4);
  f.lvMain.UserMoveKey(40, ui::vbShiftMask, 4);
  EXPECT_EQ(SelectedRows(f.lvMain), (std::vector<int>{5, 6, 7})) << "the run keeps its anchor, row 5";
  f.lvMain.UserMoveKey(36, ui::vbShiftMask, 4);
  EXPECT_EQ(SelectedRows(f.lvMain), (std::vector<int>{1, 2, 3, 4, 5})) << "and turns over it";
  f.lvMain.UserItemClick(*rows.Item(8), ui::vbShiftMask);
  EXPECT_EQ(SelectedRows(f.lvMain), (std::vector<int>{5, 6, 7, 8})) << "a Shift+click too";
  f.lvMain.UserMoveKey(35, 0, 4);
  EXPECT_EQ(SelectedRows(f.lvMain), std::vector<int>{10});
  f.lvMain.UserMoveKey(38, ui::vbShiftMask, 4);
  EXPECT_EQ(SelectedRows(f.lvMain), (std::vector<int>{9, 10})) << "a plain key moves the anchor";
  f.clicked.clear();
  f.lvMain.UserMoveKey(36, ui::vbCtrlMask, 4);
  EXPECT_EQ(SelectedRows(f.lvMain), (std::vector<int>{9, 10})) << "Ctrl moves the focus alone";
  EXPECT_EQ(f.lvMain.SelectedItem(), rows.Item(1));
  EXPECT_TRUE(f.clicked.empty());
  rows.Remove(10);
  f.lvMain.UserItemClick(*rows.Item(3), ui::vbShiftMask);
  EXPECT_EQ(SelectedRows(f.lvMain), (std::vector<int>{1, 2, 3})) << "a removed anchor: the run starts at the focus";
}

TEST(ListViewKeys, OtherKeysAndAnEmptyListAreLeftToTheControl) {
  Harness h;
  frmViews f;
  EXPECT_FALSE(f.lvMain.UserMoveKey(40, 0, 4));
  f.lvMain.ListItems().Add(u"row");
  EXPECT_FALSE(f.lvMain.UserMoveKey(65, ui::vbCtrlMask, 4));
  EXPECT_FALSE(f.lvMain.UserMoveKey(46, 0, 4));
  EXPECT_EQ(f.lvMain.SelectedItem(), nullptr);
}

TEST(TreeViewNodes, RelationshipsPlaceNodesAndPositionsFollowInsertion) {
  Harness h;
  frmViews f;
  auto& nodes = f.tvMain.Nodes();
  ui::Node* load = nodes.Add(u"Load", u"Обработка");
  ui::Node* group = nodes.Add(u"k57", u"C:\\a.txt");
  ui::Node* copy = nodes.Add(group, ui::tvwChild, u"k57 3", u"C:\\b\\a.txt");
  ui::Node* first = nodes.Add(group, ui::tvwChild, u"k57 1", u"C:\\c\\a.txt");
  ui::Node* before = nodes.Add(u"k57 3", ui::tvwPrevious, u"k57 2", u"C:\\d\\a.txt");
  ui::Node* top = nodes.Add(nullptr, ui::tvwFirst, u"k0", u"top");
  ASSERT_TRUE(load && group && copy && first && before && top);
  EXPECT_EQ(nodes.Add(u"LOAD", u"again"), nullptr);
  EXPECT_EQ(nodes.Add(u"kNone", ui::tvwChild, u"k9", u"orphan"), nullptr);
  EXPECT_EQ(copy->Index(), 3);
  EXPECT_EQ(top->Index(), 6);
  EXPECT_EQ(group->Children(), 3);
  std::vector<Text> order;
  for (ui::Node* n = group->Child(); n; n = n->Next()) order.push_back(n->Key());
  EXPECT_EQ(order, (std::vector<Text>{u"k57 2", u"k57 3", u"k57 1"}));
  EXPECT_EQ(before->Next(), copy);
  EXPECT_EQ(first->Next(), nullptr);
  EXPECT_EQ(copy->Parent(), group);
  EXPECT_EQ(top->Next(), load);
  EXPECT_EQ(copy->Root(), top);
}

TEST(TreeViewNodes, RemovingANodeTakesItsSubtreeAndClosesUpPositions) {
  Harness h;
  frmViews f;
  auto& nodes = f.tvMain.Nodes();
  nodes.Add(u"Load", u"progress");
  ui::Node* g = nodes.Add(u"k1", u"group");
  nodes.Add(g, ui::tvwChild, u"k1 1", u"copy");
  ui::Node* g2 = nodes.Add(u"k2", u"group 2");
  f.tvMain.SetSelectedItem(nodes.Item(u"k1 1"));
  EXPECT_TRUE(nodes.Remove(u"k1"));
  EXPECT_EQ(nodes.Count(), 2);
  EXPECT_EQ(nodes.Item(u"k1 1"), nullptr);
  EXPECT_EQ(f.tvMain.SelectedItem(), nullptr);
  EXPECT_EQ(g2->Index(), 2);
  EXPECT_EQ(nodes.Item(1)->Next(), g2);
  EXPECT_NE(nodes.Add(u"k1", u"the key is free again"), nullptr);
}

// A duplicate tree: two groups of copies, the second one closed.
struct KeyTree {
  explicit KeyTree(frmViews& f) {
    auto& nodes = f.tvMain.Nodes();
    ui::Node* g1 = nodes.Add(u"g1", u"g1");
    nodes.Add(g1, ui::tvwChild, u"c11", u"c11");
    nodes.Add(g1, ui::tvwChild, u"c12", u"c12");
    ui::Node* g2 = nodes.Add(u"g2", u"g2");
    nodes.Add(g2, ui::tvwChild, u"c21", u"c21");
    nodes.Add(u"g3", u"g3");
    g1->SetExpanded(true);
    f.tvMain.OnNodeClick = [this](ui::Node& n) { events.push_back(u"click " + n.Key()); };
    f.tvMain.OnExpand = [this](ui::Node& n) { events.push_back(u"expand " + n.Key()); };
    f.tvMain.OnCollapse = [this](ui::Node& n) { events.push_back(u"collapse " + n.Key()); };
  }
  std::vector<Text> events;
};

TEST(TreeViewKeys, MoveTheSelectionOverTheNodesShownWithTheClickEvent) {
  struct Case {
    const char* what;
    const char16_t* from;  // nullptr: none selected
    int key;
    const char16_t* to;
    std::vector<Text> events;
  };
  const std::vector<Case> cases = {
      {"Down into the open group", u"g1", 40, u"c11", {u"click c11"}},
      {"Down out of it", u"c12", 40, u"g2", {u"click g2"}},
      {"Down past a closed group", u"g2", 40, u"g3", {u"click g3"}},
      {"Up", u"g2", 38, u"c12", {u"click c12"}},
      {"Up at the top", u"g1", 38, u"g1", {}},
      {"Down at the bottom", u"g3", 40, u"g3", {}},
      {"Home", u"g3", 36, u"g1", {u"click g1"}},
      {"End", u"c11", 35, u"g3", {u"click g3"}},
      {"PageDown, a page of four", u"g1", 34, u"g2", {u"click g2"}},
      {"PageUp", u"g3", 33, u"c11", {u"click c11"}},
      {"Down with none selected", nullptr, 40, u"g1", {u"click g1"}},
      {"Left from a copy goes to its group", u"c12", 37, u"g1", {u"click g1"}},
      {"Left on an open group closes it", u"g1", 37, u"g1", {u"collapse g1"}},
      {"Right on a closed group opens it", u"g2", 39, u"g2", {u"expand g2"}},
      {"Right on an open group goes to its first copy", u"g1", 39, u"c11", {u"click c11"}},
      {"Right on a copy does nothing", u"c11", 39, u"c11", {}},
  };
  for (const Case& c : cases) {
    Harness h;
    frmViews f;
    KeyTree tree(f);
    if (c.from) f.tvMain.SetSelectedItem(f.tvMain.Nodes().Item(Text(c.from)));
    EXPECT_TRUE(f.tvMain.UserMoveKey(c.key, 4)) << c.what;
    ASSERT_NE(f.tvMain.SelectedItem(), nullptr) << c.what;
    EXPECT_EQ(f.tvMain.SelectedItem()->Key(), Text(c.to)) << c.what;
    EXPECT_EQ(tree.events, c.events) << c.what;
  }
}

TEST(TreeViewKeys, AClosedGroupHidesItsCopiesFromTheKeys) {
  Harness h;
  frmViews f;
  KeyTree tree(f);
  f.tvMain.SetSelectedItem(f.tvMain.Nodes().Item(u"g1"));
  f.tvMain.UserMoveKey(37, 4);
  EXPECT_FALSE(f.tvMain.Nodes().Item(u"g1")->Expanded());
  f.tvMain.UserMoveKey(40, 4);
  EXPECT_EQ(f.tvMain.SelectedItem()->Key(), u"g2");
  EXPECT_FALSE(f.tvMain.UserMoveKey(46, 4)) << "Delete is the handlers' own";
  f.tvMain.Nodes().Clear();
  EXPECT_FALSE(f.tvMain.UserMoveKey(40, 4));
}

TEST(ScriptOnViews, SelectAndTickReachRowsAndNodesByPositionOrKey) {
  Harness h({"select frmViews.lvMain 2", "select frmViews.lvMain kA", "tick frmViews.tvMain 2 1",
             "tick frmViews.tvMain Load 1", "select frmViews.tvMain k1", "select frmViews.cbPattern 1",
             "check frmViews.cxMove 1", "click frmViews.udSize up", "close frmViews"});
  frmViews f;
  f.lvMain.ListItems().Add(0, u"kA", u"a");
  f.lvMain.ListItems().Add(0, u"kB", u"b");
  f.tvMain.Nodes().Add(u"Load", u"progress");
  f.tvMain.Nodes().Add(u"k1", u"group");
  f.cbPattern.AddItem(u"*.*");
  f.cbPattern.AddItem(u"*.jpg");
  int moves = 0, ups = 0;
  f.cxMove.OnClick = [&] { ++moves; };
  f.udSize.OnUpClick = [&] { ++ups; };
  ui::Node* selectedAtClose = nullptr;
  f.tvMain.OnNodeClick = [&](ui::Node& n) { selectedAtClose = &n; };
  f.Show();
  ui::RunMessageLoop();
  EXPECT_EQ(f.clicked, (std::vector<int>{2, 1}));
  EXPECT_EQ(f.nodeChecks, (std::vector<Text>{u"k1", u"Load"}));
  EXPECT_EQ(f.tvMain.SelectedItem(), f.tvMain.Nodes().Item(2));
  EXPECT_EQ(selectedAtClose, f.tvMain.Nodes().Item(2));
  EXPECT_EQ(f.cbPattern.GetText(), u"*.jpg");
  EXPECT_EQ(f.cxMove.Value(), ui::vbChecked);
  EXPECT_EQ(moves, 1);
  EXPECT_EQ(ups, 1);
}

TEST(ListBoxes, CheckBoxStyleTicksAreSelectedAndTheHighlightIsListIndex) {
  Harness h({"tick frmProbe.lbItems 1 1", "select frmProbe.lbItems 2", "tick frmProbe.lbItems 1 0", "close frmProbe"});
  frmProbe p;
  p.lbItems.SetStyle(ui::vbListBoxCheckbox);
  for (auto t : {u"C:\\a", u"C:\\b", u"C:\\c"}) p.lbItems.AddItem(t);
  p.Show();
  ui::RunMessageLoop();
  EXPECT_EQ(p.checkedEvents, (std::vector<int>{1, 1}));
  EXPECT_FALSE(p.lbItems.Selected(1));
  EXPECT_FALSE(p.lbItems.Selected(2)) << "selecting highlights, it does not tick";
  EXPECT_EQ(p.lbItems.ListIndex(), 2);
  EXPECT_EQ(p.lbItems.GetText(), u"C:\\c");
}

TEST(ListBoxes, RemovingItemsKeepsTheCurrentIndexOnItsItem) {
  Harness h;
  frmProbe p;
  for (auto t : {u"a", u"b", u"c", u"d"}) p.lbItems.AddItem(t);
  ASSERT_TRUE(p.lbItems.SetListIndex(2));
  p.lbItems.RemoveItem(0);
  EXPECT_EQ(p.lbItems.GetText(), u"c");
  p.lbItems.RemoveItem(1);
  EXPECT_EQ(p.lbItems.ListIndex(), -1);
  EXPECT_FALSE(p.lbItems.SetListIndex(7));
  EXPECT_FALSE(p.lbItems.RemoveItem(-1));
  EXPECT_FALSE(p.lbItems.AddItem(u"x", 9));
  EXPECT_EQ(p.lbItems.List(99), u"");
}

TEST(SimpleControls, RefusedValuesLeaveTheControlAsItWas) {
  Harness h;
  frmViews f;
  EXPECT_FALSE(f.pbMain.SetValue(101));
  EXPECT_TRUE(f.pbMain.SetMax(10));
  EXPECT_FALSE(f.pbMain.SetValue(11));
  EXPECT_TRUE(f.pbMain.SetValue(10));
  EXPECT_FALSE(f.pbMain.SetMax(0)) << "the maximum must stay above the minimum";
  EXPECT_EQ(f.pbMain.Value(), 10);
  EXPECT_FALSE(f.lvMain.SetWidth(-1));
  EXPECT_FALSE(f.lvMain.Move(0, 0, 100, -480));
  EXPECT_EQ(f.lvMain.Height(), 0);
}

TEST(TextBoxes, SelectionIsClampedToTheText) {
  Harness h;
  frmProbe p;
  p.txName.SetText(u"*.jpg");
  p.txName.SetSelStart(2);
  p.txName.SetSelLength(99);
  EXPECT_EQ(p.txName.SelText(), u"jpg");
  p.txName.SetSelStart(-4);
  EXPECT_EQ(p.txName.SelStart(), 0);
}

TEST(Forms, OuterSizeIsInnerSizePlusBorderAndResizeRunsOnShowAndChange) {
  Harness h;
  frmProbe p;
  p.SetBorderStyle(ui::vbFixedToolWindow);
  p.SetClientSize(6225, 570);
  EXPECT_EQ(p.ScaleWidth(), 6225);
  EXPECT_EQ(p.ScaleHeight(), 570);
  EXPECT_GT(p.Width(), 6225);
  EXPECT_GT(p.Height(), 570);
  p.SetWidth(9000);
  EXPECT_EQ(p.resizes, 0) << "no resize before the form is shown";
  p.Show();
  EXPECT_EQ(p.resizes, 1);
  p.Move(0, 0, 9000, 4000);
  EXPECT_EQ(p.resizes, 2);
  EXPECT_FALSE(p.SetHeight(-5));
  EXPECT_EQ(p.Height(), 4000);
}

TEST(Forms, StartUpPositionCentresOnTheScreen) {
  Harness h;
  frmProbe p;
  p.SetStartUpPosition(ui::vbStartUpScreen);
  p.Show();
  EXPECT_EQ(p.Left(), (ui::Screen::Width() - p.Width()) / 2);
  EXPECT_EQ(p.Top(), (ui::Screen::Height() - p.Height()) / 2);
  EXPECT_NE(p.hWnd(), 0);
  EXPECT_EQ(ui::FormFromHandle(p.hWnd()), &p);
}

TEST(Forms, DefaultInstanceIsRenewedWithItsDesignStateAfterUnload) {
  Harness h;
  auto& first = frmCounted();
  EXPECT_EQ(&frmCounted(), &first) << "one instance while in use";
  first.Show();
  first.frText.SetCaption(u"changed");
  EXPECT_EQ(first.Caption(), u"Loaded");
  first.Unload();
  EXPECT_FALSE(first.Loaded());
  EXPECT_EQ(first.Caption(), u"Loaded") << "the old object stays valid";
  auto& second = frmCounted();
  EXPECT_EQ(second.Caption(), u"Design caption");
  EXPECT_EQ(second.frText.Caption(), u"");
}

// A run that never enters the message loop still frees the forms it replaced:
// the next start of the toolkit does, the instance in use stays.
TEST(Forms, RetiredInstancesAreFreedWithoutTheMessageLoop) {
  formsFreed = 0;
  const void* current = nullptr;
  {
    Harness h;
    for (int i = 0; i < 3; ++i) {
      frmFreed().Show();
      frmFreed().Unload();
    }
    current = &frmFreed();
    EXPECT_EQ(formsFreed, 0) << "the old objects stay valid while the run goes on";
  }
  EXPECT_EQ(formsFreed, 3);
  Harness h;
  EXPECT_EQ(static_cast<const void*>(&frmFreed()), current);
}

TEST(Forms, QueryUnloadCanCancelAnUnload) {
  Harness h;
  frmProbe p;
  int asked = 0;
  p.onQuery = [&](int& cancel) { cancel = ++asked == 1; };
  p.Show();
  EXPECT_FALSE(p.Unload());
  EXPECT_TRUE(p.Loaded());
  EXPECT_TRUE(p.Unload());
  EXPECT_EQ(p.hWnd(), 0);
}

TEST(Forms, DrawingOverTheSamePointsReplacesTheEarlierLine) {
  Harness h;
  frmProbe p;
  p.DrawLine(120, 525, 120, 555, ui::RGB(255, 128, 0));
  p.DrawLine(120, 495, 120, 645, ui::RGB(255, 224, 192));
  p.DrawLine(120, 495, 120, 645, ui::vbBlack);
  ASSERT_EQ(p.DrawnLines().size(), 2u);
  EXPECT_EQ(p.DrawnLines().back().color, ui::vbBlack);
  p.Cls();
  EXPECT_TRUE(p.DrawnLines().empty());
}

TEST(Dialogs, MessageBoxesTakeQueuedAnswersInOrderElseTheirDefaultButton) {
  Harness h({"answer msgbox no", "answer msgbox yes", "answer cancel"});
  EXPECT_EQ(ui::MsgBox(u"Удалить?", ui::vbYesNo + ui::vbQuestion, u"T"), ui::vbNo);
  EXPECT_EQ(ui::MsgBox(u"Ещё?", ui::vbYesNo, u"T"), ui::vbYes);
  EXPECT_EQ(ui::MsgBox(u"Отмена?", ui::vbOKCancel, u"T"), ui::vbCancel);
  EXPECT_EQ(ui::MsgBox(u"Нет ответа", ui::vbYesNoCancel + ui::vbDefaultButton2, u"T"), ui::vbNo);
  EXPECT_EQ(ui::MsgBox(u"Нет ответа", ui::vbOKOnly, u"T"), ui::vbOK);
  auto boxes = h.Find({{"event", "msgbox"}});
  ASSERT_EQ(boxes.size(), 5u);
  EXPECT_NE(boxes[0].find("\"text\":\"Удалить?\""), std::string::npos);
  EXPECT_NE(boxes[0].find("\"style\":36,\"answer\":7"), std::string::npos);
}

TEST(Dialogs, AnAnswerTheBoxCannotGiveEndsTheRun) {
  Harness h({"answer msgbox yes"});
  EXPECT_EXIT(ui::MsgBox(u"?", ui::vbOKOnly, u"T"), ::testing::ExitedWithCode(2), "no such button");
}

TEST(Dialogs, InputBoxGivesTheAnswerOrEmptyForCancelAndNeverTracesIt) {
  Harness h({"answer input s3cret key", "answer input", "answer cancel"});
  EXPECT_EQ(ui::InputBox(u"Ключ", u"T"), u"s3cret key");
  EXPECT_EQ(ui::InputBox(u"Ключ", u"T", u"def"), u"");
  EXPECT_EQ(ui::InputBox(u"Ключ", u"T", u"def"), u"");
  EXPECT_EQ(ui::InputBox(u"Ключ", u"T", u"def"), u"") << "no answer queued: Cancel";
  auto inputs = h.Find({{"event", "input"}});
  ASSERT_EQ(inputs.size(), 4u);
  EXPECT_NE(inputs[0].find("\"answered\":true"), std::string::npos);
  EXPECT_NE(inputs[1].find("\"answered\":false"), std::string::npos);
  for (const auto& line : h.Trace()) EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
}

TEST(Dialogs, InputAnswerTakenByAnotherDialogEndsTheRunWithoutShowingItsText) {
  struct Case {
    const char* name;
    void (*open)();
  };
  for (Case c : {Case{"msgbox", [] { ui::MsgBox(u"?", ui::vbOKCancel, u"T"); }},
                 Case{"folder", [] { ui::BrowseFolderDialog(u"P"); }}}) {
    Harness h({"answer input s3cret key"});
    std::string errors = (h.Dir() / "stderr").string();
    EXPECT_EXIT(
        {
          if (!std::freopen(errors.c_str(), "w", stderr)) std::_Exit(9);
          c.open();
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(2), "")
        << c.name;
    ASSERT_EQ(h.Find({{"event", "script-error"}, {"line", 1}}).size(), 1u) << c.name;
    for (const auto& line : h.Trace()) EXPECT_EQ(line.find("s3cret"), std::string::npos) << c.name << ": " << line;
    std::ifstream in(errors);
    std::string shown((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(shown.find("line 1"), std::string::npos) << c.name << ": " << shown;
    EXPECT_EQ(shown.find("s3cret"), std::string::npos) << c.name << ": " << shown;
  }
}

TEST(Dialogs, FileAndFolderDialogsReturnThePathOrNothing) {
  Harness h({"answer open C:\\lists\\a.zfl", "answer cancel", "answer folder D:\\Backup"});
  frmViews f;
  f.cdMain.SetFilter(u"File list (*.zfl)|*.zfl");
  EXPECT_TRUE(f.cdMain.ShowOpen());
  EXPECT_EQ(f.cdMain.FileName(), u"C:\\lists\\a.zfl");
  EXPECT_FALSE(f.cdMain.ShowSave());
  EXPECT_EQ(f.cdMain.FileName(), u"");
  EXPECT_EQ(ui::BrowseFolderDialog(u"Папка"), u"D:\\Backup");
  EXPECT_EQ(ui::BrowseFolderDialog(u"Папка"), u"") << "no answer of this kind left";
}

TEST(Services, ClipboardTextIsKeptAndTraced) {
  Harness h;
  ui::ClipboardClear();
  ui::ClipboardSetText(u"x-57");
  EXPECT_EQ(ui::ClipboardGetText(), u"x-57");
  EXPECT_EQ(h.Find({{"event", "clipboard"}, {"text", "x-57"}}).size(), 1u);
  EXPECT_EQ(ui::Screen::TwipsPerPixelX(), 15);
}

TEST(Dumps, EveryLoadedFormWithItsControlsState) {
  Harness h({"dump", "close frmViews"});
  frmViews f;
  f.SetCaption(u"Контрольные суммы");
  auto* row = f.lvMain.ListItems().Add(0, u"kA", u"C:\\a.txt");
  row->SetSubItem(1, u"x1/0kb");
  row->SetForeColor(ui::vbGreen);
  f.tvMain.Nodes().Add(u"Load", u"progress")->SetChecked(true);
  f.Show();
  ui::RunMessageLoop();
  auto dumps = h.Find({{"event", "dump"}});
  ASSERT_GE(dumps.size(), 1u);
  const std::string& d = dumps[0];
  for (const char* part :
       {"\"name\":\"frmViews\"", "\"caption\":\"Контрольные суммы\"", "\"lvMain\":{\"kind\":\"listview\"",
        "\"columns\":[{\"text\":\"Файл\",\"width\":7000},{\"text\":\"CRC\",\"width\":2100}]",
        "\"rows\":[{\"text\":\"C:\\\\a.txt\",\"key\":\"kA\",\"sub\":[\"x1/0kb\"],\"color\":32768,\"selected\":false}]",
        "\"nodes\":[{\"key\":\"Load\",\"text\":\"progress\",\"parent\":\"\",\"checked\":true,\"expanded\":false}]",
        "\"pbMain\":{\"kind\":\"progressbar\""})
    EXPECT_NE(d.find(part), std::string::npos) << part << "\n" << d;
}

// The keys of the JSON object that starts at text[at] ('{'), its own level only.
static std::vector<std::string> TopKeys(const std::string& text, std::size_t at) {
  std::vector<std::string> keys;
  int depth = 0;
  bool inString = false, expectKey = false;
  std::string current;
  for (std::size_t i = at; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\') current += text[++i];
      else if (c == '"') {
        inString = false;
        if (depth == 1 && expectKey) keys.push_back(current);
        expectKey = false;
      } else current += c;
      continue;
    }
    if (c == '"') {
      inString = true;
      current.clear();
    } else if (c == '{' || c == '[') {
      ++depth;
      expectKey = c == '{' && depth == 1;
    } else if (c == '}' || c == ']') {
      if (--depth == 0) break;
    } else if (c == ',' && depth == 1) {
      expectKey = true;
    }
  }
  return keys;
}

TEST(Dumps, EveryControlKindHasItsKindTextVisibilityAndEnabledState) {
  class frmAll : public ui::Form {
   public:
    frmAll() : Form("frmAll", u"All") {}
    ui::Label lbA{*this, "lbA"};
    ui::TextBox txA{*this, "txA"};
    ui::CommandButton btA{*this, "btA"};
    ui::CheckBox cxA{*this, "cxA"};
    ui::ComboBox cbA{*this, "cbA"};
    ui::ListBox lsA{*this, "lsA"};
    ui::Frame frA{*this, "frA"};
    ui::Line lnA{*this, "lnA"};
    ui::PictureBox pbA{*this, "pbA"};
    ui::Timer clA{*this, "clA"};
    ui::Menu mnA{*this, "mnA"};
    ui::StatusBar sbA{*this, "sbA"};
    ui::ProgressBar prA{*this, "prA"};
    ui::UpDown udA{*this, "udA"};
    ui::ListView lvA{*this, "lvA"};
    ui::TreeView tvA{*this, "tvA"};
    ui::CommonDialog cdA{*this, "cdA"};
  };
  Harness h({"dump", "close frmAll"});
  frmAll f;
  f.lvA.ListItems().Add(0, u"kA", u"row");
  f.tvA.Nodes().Add(u"kN", u"node");
  f.Show();
  ui::RunMessageLoop();
  auto dumps = h.Find({{"event", "dump"}});
  ASSERT_GE(dumps.size(), 1u);
  const std::string& d = dumps[0];
  for (const ui::Control* c : f.Controls()) {
    std::size_t at = d.find("\"" + c->FullName() + "\":{");
    ASSERT_NE(at, std::string::npos) << c->FullName();
    auto keys = TopKeys(d, d.find('{', at));
    for (const char* key : {"kind", "text", "visible", "enabled"})
      EXPECT_EQ(std::count(keys.begin(), keys.end(), key), 1) << c->FullName() << " " << key;
  }
}

TEST(ScriptOnViews, ControlsInAHiddenFrameOrAHiddenFormTakeNoInput) {
  class frmFramed : public ui::Form {
   public:
    frmFramed() : Form("frmFramed", u"Framed") {
      btCopy.SetContainer(&frLog);
      btCopy.OnClick = [this] { ++clicks; };
    }
    ui::Frame frLog{*this, "frLog"};
    ui::CommandButton btCopy{*this, "btCopy"};
    int clicks = 0;
  };
  Harness h({"click frmFramed.btCopy", "click frmProbe.btGo", "close frmProbe"});
  frmFramed f;
  frmProbe loadedNotShown;
  f.frLog.SetVisible(false);
  int probeClicks = 0;
  loadedNotShown.onGo = [&] { ++probeClicks; };
  f.Show();
  loadedNotShown.Load();
  ui::RunMessageLoop();
  EXPECT_EQ(f.clicks, 0);
  EXPECT_EQ(probeClicks, 0);
  EXPECT_EQ(h.Find({{"event", "ignored"}}).size(), 3u);
}

TEST(ScriptOnViews, CtrlAndShiftExtendTheSelectionOfMultiSelectLists) {
  Harness h({"select frmProbe.lbItems 1", "select frmProbe.lbItems 3 shift", "select frmProbe.lbItems 2 ctrl",
             "select frmViews.lvMain 1", "select frmViews.lvMain kC ctrl", "select frmViews.tvMain k1 2",
             "tick frmViews.tvMain k1 2 1", "close frmProbe", "close frmViews"});
  frmProbe p;
  p.lbItems.SetMultiSelect(ui::vbMultiSelectExtended);
  for (auto t : {u"a", u"b", u"c", u"d", u"e"}) p.lbItems.AddItem(t);
  frmViews f;
  f.lvMain.SetMultiSelect(true);
  for (auto k : {u"kA", u"kB", u"kC"}) f.lvMain.ListItems().Add(0, k, k);
  f.tvMain.Nodes().Add(u"k1", u"group");
  f.tvMain.Nodes().Add(u"k1", ui::tvwChild, u"k1 2", u"copy");
  p.Show();
  f.Show();
  ui::RunMessageLoop();
  std::vector<bool> sel;
  sel.reserve(5);
  for (int i = 0; i < 5; ++i) sel.push_back(p.lbItems.Selected(i));
  EXPECT_EQ(sel, (std::vector<bool>{false, true, false, true, false}));
  EXPECT_EQ(p.lbItems.ListIndex(), 2);
  EXPECT_TRUE(f.lvMain.ListItems().Item(1)->Selected());
  EXPECT_FALSE(f.lvMain.ListItems().Item(2)->Selected());
  EXPECT_TRUE(f.lvMain.ListItems().Item(3)->Selected());
  EXPECT_EQ(f.tvMain.SelectedItem(), f.tvMain.Nodes().Item(u"k1 2")) << "a node key may hold a blank";
  EXPECT_EQ(f.nodeChecks, (std::vector<Text>{u"k1 2"}));
}

TEST(Menus, ContextMenuPopsUpAndItsItemsAreClickedByIndex) {
  class frmMenu : public ui::Form {
   public:
    frmMenu() : Form("frmMenu", u"Menu") {
      mnMain.SetVisible(false);
      mnSelByMask[0].SetCaption(u"Выделить содержащие ...");
      mnSelByMask[1].SetCaption(u"Снять выделение у содержащих ...");
      mnUnselect.SetCaption(u"Снять выделение");
      mnUnselect.SetEnabled(false);
      for (int i : mnSelByMask.Indexes()) {
        mnMain.AddItem(mnSelByMask[i]);
        mnSelByMask[i].OnClick = [this, i] { chosen.push_back(i); };
      }
      mnMain.AddItem(mnUnselect);
      mnUnselect.OnClick = [this] { chosen.push_back(99); };
      tvMain.OnMouseUp = [this](int button, int shift, float, float) {
        if (button == ui::vbRightButton && shift == 0) PopupMenu(mnMain);
      };
    }
    ui::TreeView tvMain{*this, "tvMain"};
    ui::Menu mnMain{*this, "mnMain"};
    ui::ControlArray<ui::Menu> mnSelByMask{*this, "mnSelByMask", {0, 1}};
    ui::Menu mnUnselect{*this, "mnUnselect"};
    std::vector<int> chosen;
  };
  Harness h({"mouse frmMenu.tvMain up 2 shift", "mouse frmMenu.tvMain up right", "menu frmMenu.mnSelByMask(1)",
             "menu frmMenu.mnUnselect", "close frmMenu"});
  frmMenu f;
  f.Show();
  ui::RunMessageLoop();
  EXPECT_EQ(f.chosen, (std::vector<int>{1}));
  auto popups = h.Find({{"event", "popup"}});
  ASSERT_EQ(popups.size(), 1u) << "only the right button without Shift pops it up";
  EXPECT_NE(popups[0].find("\"items\":[\"Выделить содержащие ...\",\"Снять выделение у содержащих ...\",\"Снять выделение\"]"),
            std::string::npos)
      << popups[0];
  EXPECT_EQ(h.Find({{"event", "ignored"}, {"line", 4}}).size(), 1u);
}

TEST(ListBoxes, SingleSelectionHighlightFollowsTheCurrentItem) {
  Harness h;
  frmProbe p;
  for (auto t : {u"a", u"b", u"c"}) p.lbItems.AddItem(t);
  int clicks = 0;
  p.lbItems.OnClick = [&] { ++clicks; };
  p.lbItems.SetSelected(1, true);
  EXPECT_EQ(p.lbItems.ListIndex(), 1);
  p.lbItems.SetListIndex(2);
  EXPECT_FALSE(p.lbItems.Selected(1));
  EXPECT_TRUE(p.lbItems.Selected(2));
  p.lbItems.SetSelected(2, false);
  EXPECT_EQ(p.lbItems.ListIndex(), -1);
  EXPECT_EQ(p.lbItems.SelCount(), 0);
  EXPECT_EQ(clicks, 3) << "each change of the current item is a click";
}

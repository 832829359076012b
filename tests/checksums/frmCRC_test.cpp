// The checksum window's own rules: layout on resize, the row click on a row that
// names no file, and which key combination Ctrl+A is.
#include "checksums/frmCRC.h"

#include <gtest/gtest.h>

#include "platform/ui/commoncontrols.h"
#include "platform/ui/forms.h"
#include "platform/ui/toolkit.h"

namespace {

class ChecksumWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::StartOptions options;
    options.backend = "headless";
    options.scriptLines = std::vector<std::string>{};
    options.quietLastDump = true;
    ASSERT_TRUE(ui::Start(options));
  }
};

TEST_F(ChecksumWindow, ResizeFollowsTheWindowAndRefusesNegativeValues) {
  class frmCRC form;
  struct Step {
    int width, height;
    int listWidth, listHeight, column1;
  };
  const Step steps[] = {
      {9000, 6000, 8895, 5280, 4400},
      {100, 6000, 8895, 5280, 4400},  // too narrow: nothing moves
      {5000, 700, 8895, 5280, 400},   // too low: the list stays, column 1 follows
      {4700, 720, 4595, 0, 100},
  };
  for (const Step& step : steps) {
    form.Move(0, 0, step.width, step.height);
    form.Form_Resize();
    EXPECT_EQ(form.lvMain.Left(), 0);
    EXPECT_EQ(form.lvMain.Top(), 0);
    EXPECT_EQ(form.lvMain.Width(), step.listWidth) << step.width << "x" << step.height;
    EXPECT_EQ(form.lvMain.Height(), step.listHeight) << step.width << "x" << step.height;
    EXPECT_EQ(form.lvMain.ColumnHeaders().Item(1)->Width(), step.column1) << step.width << "x" << step.height;
    EXPECT_EQ(form.lvMain.ColumnHeaders().Item(2)->Width(), 2100);
  }
}

TEST_F(ChecksumWindow, ClickOnARowThatNamesNoFileKeepsTheStatusLine) {
  class frmCRC form;
  ui::ListItem* row = form.lvMain.ListItems().Add(u"Обработка ...");
  ASSERT_NE(row, nullptr);
  form.sbMain.SetSimpleText(u"before");
  form.lvMain_ItemClick(*row);
  EXPECT_EQ(form.sbMain.SimpleText(), u"before");
}

TEST_F(ChecksumWindow, CtrlASelectsOnlyUncolouredRowsAndOnlyForCtrlAlone) {
  struct Case {
    int key, shift;
    bool selects;
  };
  const Case cases[] = {
      {ui::vbKeyA, ui::vbCtrlMask, true},
      {ui::vbKeyA, ui::vbCtrlMask | ui::vbShiftMask, false},
      {ui::vbKeyA, ui::vbCtrlMask | ui::vbAltMask, false},
      {ui::vbKeyA, 0, false},
      {66, ui::vbCtrlMask, false},
  };
  for (const Case& c : cases) {
    class frmCRC form;
    ui::ListItems& rows = form.lvMain.ListItems();
    rows.Add(u"plain");
    rows.Add(u"green")->SetForeColor(ui::vbGreen);
    rows.Add(u"red")->SetForeColor(ui::vbRed);
    rows.Add(u"plain too");
    rows.Item(4)->SetSelected(true);  // a selection already made stays
    int key = c.key;
    form.lvMain_KeyUp(key, c.shift);
    EXPECT_EQ(rows.Item(1)->Selected(), c.selects) << c.key << "/" << c.shift;
    EXPECT_FALSE(rows.Item(2)->Selected());
    EXPECT_FALSE(rows.Item(3)->Selected());
    EXPECT_TRUE(rows.Item(4)->Selected());
  }
}

}  // namespace

// What each checksum window shows at the first moment its load lets messages through:
// a timer of a helper window fires there and takes a picture of the window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checksums/frmCRC.h"
#include "checksums/frmCreateFileList.h"
#include "checksums/frmFileCRC.h"
#include "platform/ui/commoncontrols.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/toolkit.h"
#include "support/PathText.h"
#include "support/ProgramState.h"
#include "tests/testing/TempPrefix.h"

namespace {

class Probe : public ui::Form {
 public:
  Probe() : ui::Form("frmProbe", u"probe") {}
  ui::Timer tmr{*this, "tmr"};
};

// The window as it stood when messages were first serviced.
struct Picture {
  bool taken = false;
  bool visible = false;
  Text caption;
  std::vector<Text> rows;  // row texts, with " | " and the sub-items
  std::vector<int> widths;
  std::vector<Text> labels;
};

class LoadOrder : public testing_support::TempPrefixTest {
 protected:
  void Begin(const std::vector<std::string>& script) {
    ui::StartOptions options;
    options.backend = "headless";
    options.scriptLines = script;
    options.quietLastDump = true;
    ASSERT_TRUE(ui::Start(options));
    CompareFoldersMode = 0;
    CompareFileListsMode = 0;
  }
  // Arms the probe: it fires at the next servicing of the queue outside a dialog, once.
  void Arm(const std::function<void(Picture&)>& take) {
    probe_.Load();
    probe_.tmr.SetInterval(1);
    probe_.tmr.SetEnabled(true);
    probe_.tmr.OnTimer = [this, take] {
      // A dialog's own loop comes first: wait for the window's next servicing.
      if (ui::DialogIsOpen()) {
        ui::AdvanceClock(5);
        return;
      }
      probe_.tmr.SetEnabled(false);
      picture_.taken = true;
      take(picture_);
    };
    ui::AdvanceClock(5);
  }
  static void TakeList(Picture& p, const class frmCRC& form) {
    p.visible = form.Visible();
    p.caption = form.Caption();
    for (const auto& item : form.lvMain.ListItems()) {
      Text row = item->GetText();
      for (int i = 1; i <= item->SubItemCount(); ++i) row += u" | " + item->SubItems(i);
      p.rows.push_back(row);
    }
    for (int i = 1; i <= form.lvMain.ColumnHeaders().Count(); ++i)
      p.widths.push_back(const_cast<class frmCRC&>(form).lvMain.ColumnHeaders().Item(i)->Width());
  }

  Probe probe_;
  Picture picture_;
};

TEST_F(LoadOrder, FileChecksumShowsSizeAndFastChecksumBeforeTheFullOne) {
  machine.MakeFile("f.bin", std::string(600, 'q'));
  Begin({});
  StartPath = machine.Path("f.bin");
  class frmFileCRC form;
  Arm([&form](Picture& p) {
    p.visible = form.Visible();
    p.caption = form.Caption();
    p.labels = {form.frFile.Caption(), form.frCRC[0].Caption(), form.frCRC[1].Caption(), form.frCRC[2].Caption()};
  });
  form.Load();
  ASSERT_TRUE(picture_.taken);
  EXPECT_TRUE(picture_.visible);
  EXPECT_EQ(picture_.caption, AppTitle + u" - CRC файла");
  ASSERT_EQ(picture_.labels.size(), 4u);
  EXPECT_EQ(picture_.labels[0], ShortenPath(StartPath));
  EXPECT_EQ(picture_.labels[1], u"accounting ...");  // the full checksum comes last
  EXPECT_EQ(picture_.labels[2].substr(0, 1), u"x");
  EXPECT_EQ(picture_.labels[3], u"600 Байт");
  EXPECT_NE(form.frCRC[0].Caption(), u"accounting ...");
}

TEST_F(LoadOrder, FolderChecksumsShowThePlaceholderDuringTheWalk) {
  machine.MakeFile("a.txt", "a");
  machine.MakeFile("b.txt", "b");
  Begin({});
  StartPath = machine.Path();
  class frmCRC form;
  Arm([&form](Picture& p) { TakeList(p, form); });
  form.Load();
  ASSERT_TRUE(picture_.taken);
  EXPECT_TRUE(picture_.visible);
  EXPECT_EQ(picture_.caption, AppTitle + u" -  Контрольные суммы файлов каталога " + ShortenPath(machine.Path()));
  EXPECT_EQ(picture_.rows, std::vector<Text>{u"Обработка ..."});
  EXPECT_EQ(form.lvMain.ListItems().Count(), 2);
}

TEST_F(LoadOrder, FolderComparisonShowsItsColumnsAndThePlaceholderDuringTheWalks) {
  machine.MakeFile("one/a.txt", "a");
  machine.MakeFile("two/a.txt", "a");
  Text second = machine.Path("two");
  Begin({"answer folder " + cp::ToUtf8(second)});
  StartPath = machine.Path("one");
  CompareFoldersMode = -1;
  class frmCRC form;
  Arm([&form](Picture& p) { TakeList(p, form); });
  form.Load();
  ASSERT_TRUE(picture_.taken);
  EXPECT_TRUE(picture_.visible);
  EXPECT_EQ(picture_.caption, AppTitle + u" -  Сравнение с каталогом " + ShortenPath(second));
  EXPECT_EQ(picture_.rows, std::vector<Text>{u"Обработка ..."});
  EXPECT_EQ(picture_.widths, (std::vector<int>{5000, 2100, 2000}));
  EXPECT_EQ(form.sbMain.SimpleText(), u"Обработано 2 файлов");
}

TEST_F(LoadOrder, FileListWriterReportsTheWalkWhileItRuns) {
  machine.MakeFile("tree/a.txt", "a");
  Text list = machine.Path("out.zfl");
  Begin({"answer save " + cp::ToUtf8(list)});
  StartPath = machine.Path("tree");
  class frmCreateFileList form;
  Arm([&form](Picture& p) {
    p.visible = form.Visible();
    p.labels = {form.frMain.Caption()};
  });
  form.Load();
  ASSERT_TRUE(picture_.taken);
  EXPECT_TRUE(picture_.visible);
  EXPECT_EQ(picture_.labels, std::vector<Text>{u"Обзор файлов каталога ..."});
  EXPECT_EQ(form.frMain.Caption(), u"Завершено.");
  EXPECT_TRUE(machine.Exists("out.zfl"));
}

TEST_F(LoadOrder, ClosingTheWriterDuringTheWalkLeavesTheOldListAlone) {
  machine.MakeFile("tree/a.txt", "a");
  machine.MakeFile("out.zfl", "old list");
  Begin({"answer save " + cp::ToUtf8(machine.Path("out.zfl"))});
  StartPath = machine.Path("tree");
  class frmCreateFileList form;
  Arm([&form](Picture&) { form.UserClose(); });
  form.Load();
  ASSERT_TRUE(picture_.taken);
  EXPECT_FALSE(form.Loaded());
  EXPECT_EQ(machine.ReadFile("out.zfl"), "old list");
}

}  // namespace

// The single-file checksum window: cheap values first, then the full checksum.
#include "checksums/frmFileCRC.h"

#include "checksums/ChecksumCells.h"
#include "platform/kernel.h"
#include "platform/ui/dialogs.h"
#include "support/Checksums.h"
#include "support/PathText.h"
#include "support/ProgramState.h"

UI_DEFINE_DEFAULT_INSTANCE(frmFileCRC)

namespace {

void Place(ui::Label& label, const char16_t* caption, int left, int top, int width, int height) {
  label.SetCaption(caption);
  label.Move(left, top, width, height);
  label.look().transparent = true;
}

}  // namespace

frmFileCRC::frmFileCRC() : ui::Form("frmFileCRC", u"Zemfo - Контрольная сумма файла") {
  SetBorderStyle(ui::vbFixedToolWindow);
  SetMinButton(false);
  SetMaxButton(false);
  SetIcon(true);
  SetStartUpPosition(ui::vbStartUpScreen);
  SetClientSize(3435, 1455);
  Place(frFile, u"File", 75, 75, 5715, 165);
  Place(fr01, u"Full CRC", 75, 525, 1290, 240);
  Place(frCRC[0], u"accounting ...", 1350, 525, 2040, 240);
  Place(fr02, u"Fast CRC", 75, 825, 1290, 240);
  Place(frCRC[1], u"accounting ...", 1350, 825, 2040, 240);
  Place(Метка1, u"Размер файла", 75, 1200, 1290, 240);
  Place(frCRC[2], u"accounting ...", 1350, 1200, 2040, 240);
  frCRC[0].look().mousePointer = 10;  // up arrow
  frCRC[1].look().mousePointer = 10;
  frCRC[2].look().mousePointer = 4;  // icon
  lnOne[0].SetPoints(75, 375, 3300, 375);
  lnOne[1].SetPoints(75, 1125, 3300, 1125);
  lnOne[0].SetBorderColor(ui::vbApplicationWorkspace);
  lnOne[1].SetBorderColor(ui::vbApplicationWorkspace);
  for (int i : frCRC.Indexes()) frCRC[i].OnClick = [this, i] { frCRC_Click(i); };
}

void frmFileCRC::Form_Load() {
  SetCaption(AppTitle + u" - CRC файла");
  frFile.SetCaption(ShortenPath(StartPath));
  SetVisible(true);
  if (std::optional<std::int64_t> length = win::GetFileLength(StartPath)) frCRC[2].SetCaption(FileSizeText(*length));
  frCRC[1].SetCaption(FileChecksumText(FastCRC(StartPath, 0)));
  // Size and fast checksum show before the slow whole-file checksum.
  ui::DoEvents();
  frCRC[0].SetCaption(FileChecksumText(FullFileCRC(StartPath)));
}

void frmFileCRC::Form_KeyPress(int& keyAscii) {
  if (keyAscii == ui::vbKeyEscape) QuitProgram();
}

void frmFileCRC::Form_QueryUnload(int&, int) { QuitProgram(); }

void frmFileCRC::frCRC_Click(int index) { ui::ClipboardSetText(frCRC[index].Caption()); }

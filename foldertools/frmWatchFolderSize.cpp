// The monitor strip: the mode is chosen once at load; the timer refreshes the figure
// and the marker and puts the strip back on top.
#include "foldertools/frmWatchFolderSize.h"

#include "platform/kernel.h"
#include "support/ProgramState.h"
#include "support/DiskSpace.h"
#include "support/MemoryStatus.h"
#include "support/PathText.h"
#include "support/WindowDrag.h"
#include "support/mdlWindowsTransparent.h"

UI_DEFINE_DEFAULT_INSTANCE(frmWatchFolderSize)

namespace {

constexpr ui::Color kTitleColor = ui::RGB(192, 64, 0);
constexpr ui::Color kTickColor = ui::RGB(255, 128, 0);
constexpr ui::Color kMarkerColor = ui::RGB(255, 224, 192);
constexpr std::int64_t kMiB = 1048576;
constexpr std::int32_t kFirstTick = 120;
constexpr std::int32_t kLastTick = 4320;
constexpr std::int32_t kTickStep = 60;

Text Trimmed(const Text& text) {
  std::size_t first = text.find_first_not_of(u' ');
  if (first == Text::npos) return Text();
  return text.substr(first, text.find_last_not_of(u' ') - first + 1);
}

void StyleLabel(ui::Label& label, const char16_t* caption, const char16_t* font, bool bold, ui::Color color) {
  label.SetCaption(caption);
  label.look().transparent = true;
  label.look().fontName = font;
  label.look().fontSize = 8.25;
  label.look().fontBold = bold;
  label.look().fontCharset = 204;
  label.look().foreColor = color;
}

}  // namespace

std::int32_t ScaleMarkerX(std::int64_t value) {
  return static_cast<std::int32_t>((value % 10485760) / 149796) * kTickStep + kFirstTick;
}

frmWatchFolderSize::frmWatchFolderSize() : ui::Form("frmWatchFolderSize", u"Мониторинг размера папки") {
  SetBorderStyle(ui::vbBSNone);
  SetIcon(true);
  SetStartUpPosition(ui::vbStartUpScreen);
  SetClientSize(4440, 690);
  look().backColor = ui::vbBlack;
  look().fontName = u"MS Serif";
  look().fontSize = 8.25;
  look().fontBold = false;
  look().fontCharset = 204;
  // Esc reaches the strip whatever holds the focus.
  SetKeyPreview(true);

  frRights.Move(75, 45, 4065, 165);
  StyleLabel(frRights, u"Rights", u"MS Serif", true, kTitleColor);
  frRights.SetTabIndex(0);
  lnOne.SetPoints(75, 255, 3525, 255);
  lnOne.SetBorderColor(kTitleColor);
  frFolder.Move(75, 270, 3465, 195);
  StyleLabel(frFolder, u"Folder", u"Arial", true, kTitleColor);
  frFolder.SetTabIndex(3);
  frSizeMB.Move(3600, 150, 840, 165);
  StyleLabel(frSizeMB, u"...", u"Arial", false, kTickColor);
  frSizeMB.SetTabIndex(2);
  pbExit.Move(4275, 0, 165, 165);
  pbExit.look().picture = u"TickOrange";
  pbExit.look().borderStyle = 0;
  pbExit.look().backColor = ui::vbWindowBackground;
  pbExit.look().mousePointer = 99;
  pbExit.SetTabIndex(1);
  clMain.SetInterval(2000);
  clMain.SetEnabled(true);

  clMain.OnTimer = [this] { clMain_Timer(); };
  frRights.OnMouseDown = [this](int button, int shift, float x, float y) { frRights_MouseDown(button, shift, x, y); };
  frFolder.OnClick = [this] { frFolder_Click(); };
  frSizeMB.OnClick = [this] { frSizeMB_Click(); };
  pbExit.OnClick = [this] { pbExit_Click(); };
}

void frmWatchFolderSize::Form_Load() {
  IsDiskMode = AddBackslash(NormalizeDrive(StartPath)) == AddBackslash(StartPath);
  IsMemoryMode = Trimmed(StartPath).empty();
  if (IsDiskMode) {
    DiskSpace space = GetDiskSpace(StartPath);
    Text volumeLabel;
    if (!win::GetVolumeInformationA(AddBackslash(NormalizeDrive(StartPath)), &volumeLabel)) volumeLabel.clear();
    frFolder.SetCaption(u"Диск " + StartPath + u" [" + volumeLabel + u"]  Объем:" + vb::Str(space.TotalBytes / kMiB) +
                        u" Mb");
    frRights.SetCaption(AppTitle + u" - мониторинг диска");
  } else if (IsMemoryMode) {
    frFolder.SetCaption(u"Оперативная память. Всего" + vb::Str(GetMemoryStatus().TotalPhysKB / 1000) + u" Mb");
    frRights.SetCaption(AppTitle + u" - мониторинг памяти");
  } else {
    frFolder.SetCaption(ShortenPath(StartPath));
    frRights.SetCaption(AppTitle + u" - мониторинг папки");
  }
  SetWindowAlpha(hWnd(), 150);
  DrawScaleMarker(-1);
  SetWindowRoundRegion(*this, 0, 0, 0, 0, 5, 5);
  SetVisible(true);
}

void frmWatchFolderSize::clMain_Timer() {
  SetWindowTopMost(hWnd(), true);
  std::int64_t value = 0;
  Text text;
  if (IsDiskMode) {
    value = GetDiskSpace(StartPath).FreeBytes;
    text = vb::Str(value / kMiB) + u" Mb";
  } else if (IsMemoryMode) {
    value = GetMemoryStatus().MemoryLoad;
    text = vb::Str(value) + u" %";
  } else {
    value = GetFolderSizeFSO(StartPath);
    text = vb::Str(value / kMiB) + u" Mb";
    if (value == 0 && !win::PathFileExistsA(StartPath)) text = u"нет папки";
  }
  frSizeMB.SetCaption(text);
  DrawScaleMarker(value);
}

void frmWatchFolderSize::DrawScaleMarker(std::int64_t value) {
  if (value == -1) {
    for (std::int32_t x = kFirstTick; x <= kLastTick; x += kTickStep) DrawLine(x, 525, x, 555, kTickColor);
    LastMarkerX = kFirstTick;
    return;
  }
  const std::int32_t x = ScaleMarkerX(value);
  if (x == LastMarkerX) return;
  DrawLine(LastMarkerX, 495, LastMarkerX, 645, ui::vbBlack);
  DrawLine(LastMarkerX, 525, LastMarkerX, 555, kTickColor);
  LastMarkerX = x;
  DrawLine(x, 495, x, 645, kMarkerColor);
}

void frmWatchFolderSize::Form_MouseDown(int, int, float, float) { DragForm(*this); }

void frmWatchFolderSize::Form_KeyPress(int& keyAscii) {
  if (keyAscii == ui::vbKeyEscape) QuitProgram();
}

void frmWatchFolderSize::frRights_MouseDown(int, int, float, float) { DragForm(*this); }

void frmWatchFolderSize::frFolder_Click() { DragForm(*this); }

void frmWatchFolderSize::frSizeMB_Click() { DragForm(*this); }

void frmWatchFolderSize::pbExit_Click() { QuitProgram(); }

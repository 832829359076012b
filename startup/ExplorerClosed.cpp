// The batch of "/EAS " and "/RAS ".
#include "startup/ExplorerClosed.h"

#include <algorithm>

#include "platform/shell.h"
#include "support/DiskSpace.h"
#include "support/FileIO.h"
#include "support/PathText.h"
#include "support/ShellServices.h"
#include "support/WinDosConv2.h"

namespace {

Text TwoDigits(unsigned value) {
  return Text{static_cast<char16_t>(u'0' + value / 10 % 10), static_cast<char16_t>(u'0' + value % 10)};
}

bool HoldsControlCharacter(const Text& text) {
  return std::any_of(text.begin(), text.end(), [](char16_t ch) { return ch < 0x20; });
}

}  // namespace

Text ExplorerClosedBatchText(const Text& exe, const Text& winDir, const Text& shortName) {
  const Text crlf = u"\r\n";
  return u"taskkill /F /IM explorer.exe" + crlf +
         NormalizeDrive(exe) + crlf +
         u"chdir " + QuotePath(FolderOf(exe)) + crlf +
         u"start /wait " + shortName + crlf +
         NormalizeDrive(winDir) + crlf +
         u"chdir " + winDir + crlf +
         u"start explorer.exe" + crlf;
}

Text ExplorerClosedBatchName(const win::SYSTEMTIME& now) {
  return u"zb" + TwoDigits(now.wYear % 100) + TwoDigits(now.wMonth) + TwoDigits(now.wDay) + TwoDigits(now.wHour) +
         TwoDigits(now.wMinute) + TwoDigits(now.wSecond) + u".bat";
}

void RunWithExplorerClosed(const Text& exe) {
  if (HoldsControlCharacter(exe)) return;
  InitWinDosTables();
  const EnvironmentInfo environment = GetEnvironmentInfo();
  win::SYSTEMTIME now;
  win::GetLocalTime(now);
  const Text batch = AddBackslash(environment.Temp) + ExplorerClosedBatchName(now);
  Text text = ExplorerClosedBatchText(exe, environment.WinDir, GetShortFileName(exe));
  WinToDos(text);
  WriteStringToFile(text, batch, false);
  vb::Shell(QuotePath(batch), vb::vbMinimizedFocus);
}

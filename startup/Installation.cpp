// The self-installation and its Explorer verbs.
#include "startup/Installation.h"

#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "support/ProgramState.h"
#include "support/Checksums.h"
#include "support/FileIO.h"
#include "support/OsFamily.h"
#include "support/PathText.h"
#include "support/ProgramLocations.h"
#include "support/Registry.h"

std::vector<ExplorerVerb> ExplorerVerbs(bool winNT) {
  std::vector<ExplorerVerb> verbs = {
      {u"*\\Shell\\Посмотреть как DOS текст\\command", u" /ASD %L"},
      {u"*\\Shell\\Посмотреть как текст\\command", u" /SHT %L"},
      {u"lnkfile\\Shell\\Показать объект\\command", u" /GOP %L"},
      {u"exefile\\Shell\\Запуск Системным\\command", u" /EAS %L"},
  };
  if (winNT) verbs.push_back({u"lnkfile\\Shell\\Запуск Системным\\command", u" /RAS %L"});
  return verbs;
}

Text OwnExePath() {
  const Text own = win::GetModuleFileNameA();
  Text name = FileNameOf(own);
  const std::size_t dot = name.rfind(u'.');
  if (dot != Text::npos) name.erase(dot);
  return AddBackslash(FolderOf(own)) + name + u".exe";
}

namespace {

bool VerbsInPlace(const std::vector<ExplorerVerb>& verbs) {
  for (const ExplorerVerb& verb : verbs)
    if (GetRegValue(win::HKEY_CLASSES_ROOT, verb.commandKey, Text()) != InstalledExePath + verb.switchText)
      return false;
  return true;
}

}  // namespace

void RunInstallation() {
  const Text own = OwnExePath();
  const std::int32_t ownCRC = FullFileCRC(own);
  const std::vector<ExplorerVerb> verbs = ExplorerVerbs(IsWinNT());
  // A checksum of 0 is that of a file that could not be read: it proves nothing.
  const bool copyEqual = ownCRC != 0 && ownCRC == FullFileCRC(InstalledExePath);
  // Installed means the copy and its verbs: a run whose verbs were refused (no
  // rights then) installs again once it may write them.
  if (copyEqual && VerbsInPlace(verbs)) {
    ui::MsgBox(u"Версия " + AppTitle + u" уже установлена", ui::vbOKOnly | ui::vbInformation, u"Zemfo");
    QuitProgram();
  }

  // An equal copy stays: it may be the very file that runs.
  if (!copyEqual) CopySingleFile(own, InstalledExePath, true);
  // The verbs would call a program that is not there (or an older one), and the
  // user would be told it was installed: a failed copy ends the installation.
  const bool copied = copyEqual || (ownCRC != 0 && FullFileCRC(InstalledExePath) == ownCRC);

  bool registered = copied;
  if (copied) {
    for (const ExplorerVerb& verb : verbs)
      SetRegValue(win::HKEY_CLASSES_ROOT, verb.commandKey, Text(), InstalledExePath + verb.switchText, 0);
    // The registry wrappers report nothing: a refused write shows only here.
    registered = VerbsInPlace(verbs);
  }
  // Explorer's entry does not depend on our copy: it is repaired either way.
  if (!win::PathFileExistsA(GetAppPath(u"explorer")))
    SetAppPath(u"explorer.exe", GetRegValue(win::HKEY_CLASSES_ROOT, u"Drive\\shell\\find\\command", Text()));

  if (registered)
    ui::MsgBox(u"Программа установлена", ui::vbOKOnly | ui::vbInformation, AppTitle);
  else
    ui::MsgBox(u"Программа не установлена", ui::vbOKOnly | ui::vbCritical, AppTitle);
  win::ExitProcess(0);
}

// The Punto Switcher exclusion list.
#include "startup/PuntoExclusions.h"

#include <optional>

#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "support/ProgramState.h"
#include "support/FileIO.h"
#include "support/PathText.h"
#include "support/Registry.h"
#include "support/mdlKillProcess.h"

Text GetPuntoFolder() {
  Text result;
  const EnvironmentInfo environment = GetEnvironmentInfo();
  const Text inProgramFiles = AddBackslash(environment.ProgramFiles) + u"Punto Switcher";
  if (win::PathFileExistsA(inProgramFiles)) result = inProgramFiles;
  const Text inWindows = AddBackslash(environment.WinDir) + u"Punto Switcher";
  if (win::PathFileExistsA(inWindows)) result = inWindows;
  return result;
}

void AddToPuntoExclusions(const Text& exe) {
  const Text list = GetPuntoFolder() + u"\\prog_ex.dat";
  if (!win::PathFileExistsA(list)) {
    int answer = ui::MsgBox(u"Punto Switcher не найден, отключить данную возможность",
                            ui::vbOKCancel | ui::vbQuestion, AppTitle);
    if (answer == ui::vbOK) {
      DeleteRegKey(win::HKEY_CLASSES_ROOT, u"exefile\\Shell\\Отключить в Punto");
      QuitProgram();
    }
    return;
  }
  // A list that could not be read whole is not rewritten: the rewrite would keep
  // only the new line and lose every program listed before.
  std::optional<Text> content = ReadWholeFile(list);
  if (!content) return;
  if (content->find(exe) != Text::npos) {
    ui::MsgBox(u"Программа уже имеется в списке Punto", ui::vbOKOnly | ui::vbInformation, AppTitle);
    return;
  }
  Text updated = *content;
  // A last line without its line end would run into the new one, spoiling both.
  if (!updated.empty() && updated.back() != u'\n' && updated.back() != u'\r') updated += u"\r\n";
  updated += exe + u"\r\n";
  WriteStringToFile(updated, list, false);
  KillProcess(u"ps.exe");
  // Quoted: the folder name holds blanks, and an unquoted path could start a
  // program named by its first words instead.
  vb::Shell(QuotePath(GetPuntoFolder() + u"\\PS.exe"), vb::vbNormalFocus);
  ui::MsgBox(u"Программа добавлена в списк Punto", ui::vbOKOnly | ui::vbInformation, AppTitle);
}

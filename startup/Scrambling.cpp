// The scrambling commands over the whole-file reader and writer.
#include "startup/Scrambling.h"

#include <optional>
#include <vector>

#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "support/ProgramState.h"
#include "support/Checksums.h"
#include "support/FileFinder.h"
#include "support/FileIO.h"

namespace {

// Written back only what was read whole: a partial or empty read written over the
// file would destroy its content. Scrambled in place, so no second copy of a
// large file's text is needed.
bool ScrambleText(const Text& path, std::optional<Text>& content, const Text& key) {
  if (!content) return false;
  XorWithKey(*content, key);
  WriteStringToFile(*content, path, false);
  return true;
}

}  // namespace

bool ScrambleFileWithKey(const Text& path, const Text& key) {
  std::optional<Text> content = ReadWholeFile(path);
  return ScrambleText(path, content, key);
}

void ScrambleStartFile() {
  std::optional<Text> content = ReadWholeFile(StartPath);
  // Nothing was read, so nothing is scrambled: no key is asked and no success shown.
  if (!content) return;
  Text key = ui::InputBox(u"Key please", AppTitle, Text());
  ScrambleText(StartPath, content, key);
  ui::MsgBox(u"Complete", ui::vbOKOnly | ui::vbInformation, AppTitle);
}

void XorFolderFiles(const Text& folder, const Text& key) {
  std::vector<Text> files;
  Text walked = folder;
  FindFiles(walked, u"*.*", files, false);
  for (const Text& path : files) ScrambleFileWithKey(path, key);
  ui::MsgBox(u"Work Complete!", ui::vbOKOnly, AppTitle);
  QuitProgram();
}

void ScrambleStartFolder() {
  Text key = ui::InputBox(u"PassKey", AppTitle, Text());
  XorFolderFiles(StartPath, key);
}

// The file-base builder's run: the whole file list first, then folder after folder.
#include "foldertools/BuildFileBase.h"

#include "foldertools/frmFileBase.h"
#include "platform/kernel.h"
#include "platform/ui/commoncontrols.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "support/Checksums.h"
#include "support/FileFinder.h"
#include "support/FileIO.h"
#include "support/PathText.h"

Text NumberedFileName(const Text& filePrefix, std::int32_t index, const Text& sourcePath) {
  Text name = filePrefix + vb::Format(index, u"000");
  Text extension = TextAfterLast(FileNameOf(sourcePath), u".");
  if (!extension.empty()) name += u"." + extension;
  return name;
}

void BuildFileBase(const std::vector<Text>& sources, Text base, std::int32_t filesPerFolder, const Text& dirPrefix,
                   const Text& filePrefix, const Text& masks, bool moveFiles, bool keepNames) {
  std::vector<Text> files;
  for (const Text& source : sources) {
    if (!win::PathFileExistsA(source)) continue;
    Text folder = source;
    FindFiles(folder, masks, files, false);
  }
  const std::int32_t last = ArrayUpperBound(files);
  if (last == -1) return;
  ui::ProgressBar& progress = frmFileBase().pbMain;
  progress.SetMax(last);
  AddBackslashInPlace(base);
  // A number of files per folder below 1 fills no folder, so none is made.
  if (filesPerFolder < 1) return;

  std::int32_t taken = -1;
  for (std::int32_t d = 0; taken < last; ++d) {
    Text folder = base + dirPrefix + vb::Format(d, u"000");
    CreateFolderPath(folder);
    if (!win::PathFileExistsA(folder)) {
      ui::MsgBox(u"Не могу создать каталог (" + folder + u")", ui::vbOKOnly, u"Zemfo");
      return;
    }
    folder += u'\\';
    for (std::int32_t slot = 0; slot < filesPerFolder; ++slot) {
      // The slot takes the next file whose name is still free in this folder, or
      // already holds that file's bytes (an earlier run placed it there): such a
      // file counts as placed, so a second run with the same inputs places nothing.
      // A name holding other bytes passes its file over. A copy never replaces a
      // name that exists, so it is tried first and the name looked at only when it
      // failed: a free name costs one lookup, not two. A move tests the name first,
      // since a move onto the file's own name in other letter case would rename it.
      // A placement that failed on a free name still uses up the slot.
      for (;;) {
        if (++taken > last) return;
        const Text& file = files[static_cast<std::size_t>(taken)];
        const Text target = folder + (keepNames ? FileNameOf(file) : NumberedFileName(filePrefix, taken, file));
        if (moveFiles) {
          if (!win::PathFileExistsA(target)) {
            MoveSingleFile(file, target, false);
            break;
          }
        } else if (win::CopyFileA(file, target, true) || !win::PathFileExistsA(target)) {
          break;
        }
        if (FilesHoldSameBytes(file, target)) break;
      }
      if (taken % 100 == 0) {
        progress.SetValue(taken);
        progress.Refresh();
        ui::DoEvents();
      }
    }
  }
}

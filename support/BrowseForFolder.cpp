// The shell's folder dialog, over the window toolkit's folder dialog.
#include "support/BrowseForFolder.h"

#include "platform/ui/dialogs.h"

Text BrowseForFolder(ui::WindowHandle owner) {
  return ui::BrowseFolderDialog(u"Выберите папку...", ui::FormFromHandle(owner));
}

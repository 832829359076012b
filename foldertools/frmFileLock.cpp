// The file lock window: the file is opened at load and closed by the program's exit.
#include "foldertools/frmFileLock.h"

#include "platform/kernel.h"
#include "support/ProgramState.h"

UI_DEFINE_DEFAULT_INSTANCE(frmFileLock)

namespace {

const Text kDesignCaption = u"Блокирование файла";

// Others may still read the file; writing, deleting and renaming it are refused
// to every other program of the machine until the exit closes the handle.
constexpr win::DWORD kShare = win::FILE_SHARE_READ;

}  // namespace

frmFileLock::frmFileLock() : ui::Form("frmFileLock", kDesignCaption) {
  SetBorderStyle(ui::vbFixedSingle);
  SetMinButton(false);
  SetMaxButton(false);
  SetIcon(false);
  SetStartUpPosition(ui::vbStartUpWindowsDefault);
  SetClientSize(7140, 690);
  frMain.Move(75, 75, 6990, 465);
  frMain.SetCaption(u"...");
  frMain.look().transparent = true;
}

void frmFileLock::Form_Load() {
  SetCaption(AppTitle + u" - " + kDesignCaption);
  frMain.SetCaption(StartPath);
  // Reading and writing where allowed, else reading alone; a missing file is
  // created empty. A failure leaves nothing held and is not reported.
  win::HANDLE file = win::CreateFileA(StartPath, win::GENERIC_READ | win::GENERIC_WRITE, kShare, win::OPEN_ALWAYS);
  if (file == win::INVALID_HANDLE_VALUE)
    win::CreateFileA(StartPath, win::GENERIC_READ, kShare, win::OPEN_EXISTING);
}

void frmFileLock::Form_QueryUnload(int&, int) { QuitProgram(); }

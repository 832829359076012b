// The caption drag: the toolkit's capture is given up and the window is told the
// press was on its title bar; the move runs inside the call.
#include "support/WindowDrag.h"

#include "platform/ui/window.h"

void DragForm(ui::Form& frm) {
  win::ReleaseCapture();
  ui::WindowHandle handle = frm.hWnd();
  if (handle == 0) return;
  win::SendMessageA(handle, win::WM_NCLBUTTONDOWN, win::HTCAPTION, 0);
}

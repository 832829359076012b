// Translucency, topmost placement and rounded regions through the window calls.
#include "support/mdlWindowsTransparent.h"

#include <cmath>

#include "platform/text.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/window.h"

void SetWindowAlpha(ui::WindowHandle hWnd, std::uint8_t alpha) {
  std::int32_t style = win::GetWindowLongA(hWnd, win::GWL_EXSTYLE);
  win::SetWindowLongA(hWnd, win::GWL_EXSTYLE, static_cast<std::int32_t>(static_cast<std::uint32_t>(style) | win::WS_EX_LAYERED));
  win::SetLayeredWindowAttributes(hWnd, 0, alpha, win::LWA_ALPHA);
}

void SetWindowTopMost(ui::WindowHandle hWnd, bool onTop) {
  if (onTop)
    win::SetWindowPos(hWnd, win::HWND_TOPMOST, 0, 0, 0, 0, win::SWP_NOSIZE | win::SWP_NOMOVE | win::SWP_NOACTIVATE);
  else
    win::SetWindowPos(hWnd, win::HWND_NOTOPMOST, 0, 0, 0, 0, win::SWP_NOSIZE | win::SWP_NOMOVE);
}

bool SetWindowRoundRegion(ui::Form& frm, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                          std::int32_t ellipseWidth, std::int32_t ellipseHeight) {
  auto perPixel = [](int twips) {
    auto n = static_cast<std::int32_t>(vb::RoundHalfEven(static_cast<double>(twips)));
    return n == 0 ? 1 : n;
  };
  std::int32_t tx = perPixel(ui::Screen::TwipsPerPixelX());
  std::int32_t ty = perPixel(ui::Screen::TwipsPerPixelY());
  if (!frm.Loaded()) return false;
  if (x2 == 0) x2 = frm.Width();
  if (y2 == 0) y2 = frm.Height();
  auto px = [](std::int32_t v, std::int32_t per) {
    return static_cast<int>(vb::RoundHalfEven(static_cast<double>(v) / static_cast<double>(per)));
  };
  win::HRGN region = win::CreateRoundRectRgn(px(x1, tx), px(y1, ty), px(x2, tx), px(y2, ty), ellipseWidth, ellipseHeight);
  return win::SetWindowRgn(frm.hWnd(), region, true);
}

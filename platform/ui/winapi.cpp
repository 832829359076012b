// The window calls behind the window effects: extended styles, layered opacity,
// z-order, window regions, and the caption drag.
#include <unordered_map>

#include "platform/kernel.h"
#include "platform/ui/backend.h"
#include "platform/ui/window.h"

namespace ui {

struct EffectAccess {
  static std::uint32_t& ExStyle(Form& f) { return f.exStyle_; }
  static bool& Layered(Form& f) { return f.layered_; }
  static int& Alpha(Form& f) { return f.alpha_; }
  static bool& TopMost(Form& f) { return f.topMost_; }
  static std::optional<Form::Region>& Region(Form& f) { return f.region_; }
};

}  // namespace ui

namespace win {

namespace {

std::unordered_map<HRGN, ui::Form::Region>& Regions() {
  static std::unordered_map<HRGN, ui::Form::Region> regions;
  return regions;
}

ui::Form* Window(HWND window) {
  ui::Form* f = ui::FormFromHandle(window);
  if (!f) SetLastError(1400);  // ERROR_INVALID_WINDOW_HANDLE
  return f;
}

}  // namespace

std::int32_t GetWindowLongA(HWND window, int index) {
  ui::Form* f = Window(window);
  if (!f || index != GWL_EXSTYLE) return 0;
  return static_cast<std::int32_t>(ui::EffectAccess::ExStyle(*f));
}

std::int32_t SetWindowLongA(HWND window, int index, std::int32_t value) {
  ui::Form* f = Window(window);
  if (!f || index != GWL_EXSTYLE) return 0;
  auto& style = ui::EffectAccess::ExStyle(*f);
  auto old = static_cast<std::int32_t>(style);
  style = static_cast<std::uint32_t>(value);
  ui::EffectAccess::Layered(*f) = (style & WS_EX_LAYERED) != 0;
  ui::EffectAccess::TopMost(*f) = (style & WS_EX_TOPMOST) != 0;
  f->Refresh();
  return old;
}

bool SetLayeredWindowAttributes(HWND window, std::uint32_t, std::uint8_t alpha, std::uint32_t flags) {
  // The 9x family has no translucent windows.
  OSVERSIONINFO info;
  if (GetVersionExA(info) && info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return false;
  }
  ui::Form* f = Window(window);
  if (!f) return false;
  if (!ui::EffectAccess::Layered(*f)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (flags & LWA_ALPHA) ui::EffectAccess::Alpha(*f) = alpha;
  f->Refresh();
  return true;
}

bool SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, std::uint32_t flags) {
  ui::Form* f = Window(window);
  if (!f) return false;
  int tx = std::max(ui::Screen::TwipsPerPixelX(), 1), ty = std::max(ui::Screen::TwipsPerPixelY(), 1);
  if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
    bool top = insertAfter == HWND_TOPMOST;
    ui::EffectAccess::TopMost(*f) = top;
    auto& style = ui::EffectAccess::ExStyle(*f);
    style = top ? (style | WS_EX_TOPMOST) : (style & ~WS_EX_TOPMOST);
  }
  if (!(flags & SWP_NOMOVE)) f->Move(x * tx, y * ty, f->Width(), f->Height());
  if (!(flags & SWP_NOSIZE)) f->Move(f->Left(), f->Top(), cx * tx, cy * ty);
  if (!(flags & SWP_NOACTIVATE)) ui::TK().foreground = window;
  f->Refresh();
  return true;
}

HRGN CreateRoundRectRgn(int x1, int y1, int x2, int y2, int ellipseWidth, int ellipseHeight) {
  static HRGN next = 0x4000;
  HRGN h = next++;
  Regions()[h] = ui::Form::Region{x1, y1, x2, y2, ellipseWidth, ellipseHeight};
  return h;
}

bool SetWindowRgn(HWND window, HRGN region, bool) {
  ui::Form* f = Window(window);
  if (!f) return false;
  if (region == 0) {
    ui::EffectAccess::Region(*f).reset();
  } else {
    auto it = Regions().find(region);
    if (it == Regions().end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    // The window owns the region from now on.
    ui::EffectAccess::Region(*f) = it->second;
    Regions().erase(it);
  }
  f->Refresh();
  return true;
}

bool ReleaseCapture() { return true; }

std::intptr_t SendMessageA(HWND window, std::uint32_t message, std::intptr_t wParam, std::intptr_t) {
  ui::Form* f = Window(window);
  if (!f) return 0;
  if (message == WM_NCLBUTTONDOWN && wParam == HTCAPTION && ui::TK().backend) ui::TK().backend->Drag(*f);
  return 0;
}

HWND GetForegroundWindow() { return ui::TK().foreground; }

}  // namespace win

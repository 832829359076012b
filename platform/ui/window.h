// Window calls of the Windows API: the window effects (layered, top-most and
// rounded windows, dragging by the client area) and the wait for window input.
#pragma once

#include <cstdint>

#include "platform/ui/forms.h"

namespace win {

using HWND = ui::WindowHandle;
using HRGN = std::intptr_t;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr std::uint32_t WS_EX_LAYERED = 0x80000;
inline constexpr std::uint32_t WS_EX_TOPMOST = 0x8;
inline constexpr std::uint32_t LWA_ALPHA = 2;
inline constexpr HWND HWND_TOPMOST = -1;
inline constexpr HWND HWND_NOTOPMOST = -2;
inline constexpr std::uint32_t SWP_NOSIZE = 1;
inline constexpr std::uint32_t SWP_NOMOVE = 2;
inline constexpr std::uint32_t SWP_NOACTIVATE = 0x10;
inline constexpr std::uint32_t WM_NCLBUTTONDOWN = 0xA1;
inline constexpr std::intptr_t HTCAPTION = 2;

// 0 (error code set) for a handle that names no window.
std::int32_t GetWindowLongA(HWND window, int index);
std::int32_t SetWindowLongA(HWND window, int index, std::int32_t value);
bool SetLayeredWindowAttributes(HWND window, std::uint32_t colorKey, std::uint8_t alpha, std::uint32_t flags);
bool SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, std::uint32_t flags);
HRGN CreateRoundRectRgn(int x1, int y1, int x2, int y2, int ellipseWidth, int ellipseHeight);
bool SetWindowRgn(HWND window, HRGN region, bool redraw);
bool ReleaseCapture();
std::intptr_t SendMessageA(HWND window, std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam);
HWND GetForegroundWindow();

// Waits for window input of the thread (no handles are waited on here): 0 when
// input is pending, WAIT_TIMEOUT when the time passed, WAIT_FAILED otherwise.
inline constexpr std::uint32_t INFINITE = 0xFFFFFFFF;
inline constexpr std::uint32_t WAIT_TIMEOUT = 258;
inline constexpr std::uint32_t WAIT_FAILED = 0xFFFFFFFF;
inline constexpr std::uint32_t QS_ALLINPUT = 255;
std::uint32_t MsgWaitForMultipleObjects(std::uint32_t count, const std::intptr_t* handles, bool waitAll,
                                        std::uint32_t milliseconds, std::uint32_t wakeMask);

}  // namespace win

// Window effects of the floating gadgets: translucency, topmost placement and a
// rounded window region.
#pragma once

#include <cstdint>

#include "platform/ui/forms.h"

// The whole window drawn with the opacity alpha (0 transparent, 255 opaque); the
// layered style stays once set.
void SetWindowAlpha(ui::WindowHandle hWnd, std::uint8_t alpha);
// Joins (without activation) or leaves the topmost windows, keeping place and size.
void SetWindowTopMost(ui::WindowHandle hWnd, bool onTop);
// Cuts the window to a rectangle with rounded corners: corners in twips relative
// to the window's top left (x2 or y2 of 0: the window's outer width or height),
// the corner ellipse in pixels. False when the window does not answer.
bool SetWindowRoundRegion(ui::Form& frm, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                          std::int32_t ellipseWidth, std::int32_t ellipseHeight);

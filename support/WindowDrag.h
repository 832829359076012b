// Moving a window by pressing anywhere on it, as if on its title bar.
#pragma once

#include "platform/ui.h"

void DragForm(ui::Form& frm);

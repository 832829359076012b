// Moving a window by pressing anywhere on it, as if on its title bar.
#pragma once

#include "platform/ui/forms.h"

void DragForm(ui::Form& frm);

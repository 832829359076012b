// Message servicing. No window exists yet, so there is nothing to dispatch.
#include "platform/ui.h"

namespace ui {

void DoEvents() {}

}  // namespace ui

// The readable dump of a run without a script: every loaded form and control with
// its state, indented, written when input has run out.
#pragma once

#include <ostream>

namespace ui::headless {

void WriteReadableDump(std::ostream& out);

}  // namespace ui::headless

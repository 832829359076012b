// The window toolkit's entry points that the system's walkers need.
#pragma once

namespace ui {

// Dispatches every pending message of the thread (input, paint, timers), so any
// handler of any window may run here. Cheap when nothing is pending.
void DoEvents();

}  // namespace ui

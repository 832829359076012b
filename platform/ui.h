// The window toolkit's entry points that the system's non-window code needs.
#pragma once

#include "platform/text.h"

namespace ui {

// Dispatches every pending message of the thread (input, paint, timers), so any
// handler of any window may run here. Cheap when nothing is pending.
void DoEvents();

// What a list box or combo box offers to code that fills or saves it: its text,
// its items counted from 0, and adding an item at the end.
class ListControl {
 public:
  virtual ~ListControl() = default;
  virtual Text GetText() const = 0;
  virtual int ListCount() const = 0;
  virtual Text List(int index) const = 0;
  virtual void AddItem(const Text& item) = 0;
};

}  // namespace ui

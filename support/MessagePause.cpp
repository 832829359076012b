// The message-pumping pause. Tick arithmetic is modulo 2^32, read as signed, so a
// wrap of the counter during a pause changes nothing.
#include "support/MessagePause.h"

#include "platform/kernel.h"
#include "platform/ui/forms.h"
#include "platform/ui/window.h"

std::int32_t WaitWithEvents(std::int32_t ms) {
  std::uint32_t end = 0;
  std::int32_t remaining = -1;
  if (ms != -1) end = win::GetTickCount() + static_cast<std::uint32_t>(ms);
  for (;;) {
    if (ms != -1) {
      remaining = static_cast<std::int32_t>(end - win::GetTickCount());
      // A remaining time larger than the whole pause means the tick count ran backwards.
      bool up = (remaining ^ ms) > 0 ? remaining > ms : remaining < 0;
      if (up) return static_cast<std::int32_t>(win::WAIT_TIMEOUT);
    }
    std::uint32_t woke = win::MsgWaitForMultipleObjects(0, nullptr, false, static_cast<std::uint32_t>(remaining),
                                                        win::QS_ALLINPUT);
    ui::DoEvents();
    if (woke != 0) return static_cast<std::int32_t>(woke);
  }
}

// The toolkit's life: choosing and starting a backend, the message loop, the clock
// of test runs, and what the platform tells the trace.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/text.h"

namespace ui {

struct StartOptions {
  // "headless" or "qt"; empty: ZEMFO_UI, else qt with a display, else headless.
  std::string backend;
  // Script and trace files; empty: ZEMFO_UI_SCRIPT and ZEMFO_UI_TRACE.
  std::string scriptFile;
  std::string traceFile;
  // Script lines given directly (in-process tests); used instead of a file.
  std::optional<std::vector<std::string>> scriptLines;
  // The virtual clock (always on under a script), starting at this tick count.
  bool virtualClock = false;
  std::uint32_t startTicks = 0;
  // Where the readable last dump of a run without a script goes (stdout when empty).
  bool quietLastDump = false;
};
// Chooses the backend, reads the script, opens the trace and installs the clock
// and the exit hook. A second call starts afresh (tests): every form is dropped.
bool Start(const StartOptions& options = StartOptions());
// Serves the message loop until no form is loaded.
void RunMessageLoop();
// The virtual clock's advance (tests).
void AdvanceClock(std::uint32_t ms);
// Screen metrics of the headless backend (tests).
void SetTwipsPerPixel(int x, int y);

// Tells the backend that the program started another program: its command line and
// the show command it was started with (1 normal, 2 minimized, ...).
void NoteLaunch(const Text& commandLine, std::uint32_t showCommand = 1);

}  // namespace ui

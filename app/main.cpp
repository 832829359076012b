// The process entry: the platform's start-up, the window toolkit, the program's
// own Main, then the message loop until the last window is gone.
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/kernel.h"
#include "platform/ui/forms.h"
#include "platform/ui/toolkit.h"
#include "startup/mdlMain.h"

int main(int argc, char** argv) {
  host::StartOptions options;
  options.arguments.assign(argv + 1, argv + argc);
  if (!host::StartPlatform(options)) return 1;
  // A script or trace that cannot be opened would let a test pass unseen.
  if (!ui::Start()) win::ExitProcess(2);
  Main();
  ui::RunMessageLoop();
  win::ExitProcess(0);
}

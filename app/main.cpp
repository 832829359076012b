// The process entry: the platform's start-up, then the program's own Main.
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "startup/mdlMain.h"

int main(int argc, char** argv) {
  host::StartOptions options;
  options.arguments.assign(argv + 1, argv + argc);
  if (!host::StartPlatform(options)) return 1;
  Main();
  win::ExitProcess(0);
}

// Start-up and the common exit.
#include "startup/mdlMain.h"

#include "platform/kernel.h"

void Main() {}

void QuitProgram() { win::ExitProcess(0); }

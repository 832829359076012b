// Start-up, the command table and the common exit.
#pragma once

#include "platform/text.h"

void Main();
[[noreturn]] void QuitProgram();

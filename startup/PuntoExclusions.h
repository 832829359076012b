// "/NPS ": a program added to the exclusion list of the keyboard-layout switcher
// Punto Switcher, which is then started again.
#pragma once

#include "platform/text.h"

// The "Punto Switcher" folder in the program-files folder, or in the Windows folder
// (the later hit wins); empty when neither exists.
Text GetPuntoFolder();
// Appends exe and CR LF to "prog_ex.dat" unless it is listed there already; asks
// whether to drop the Explorer verb when the list is missing.
void AddToPuntoExclusions(const Text& exe);

// Termination of every running process whose image name ends with a file name.
#pragma once

#include "platform/text.h"

// True when the last characters of image equal name, both lower-cased; an empty
// name matches nothing.
bool ImageNameMatches(TextView image, TextView name);
// True when at least one process matched (each was sent the termination).
bool KillProcess(const Text& name);

// The program's wildcard rule: "*", "?", "#" and bracket lists, the whole text
// against the whole pattern, characters compared by their codes.
#pragma once

#include "platform/text.h"

// True when the whole text matches the whole pattern. Callers that ignore case
// lower-case both sides first. A pattern with an unclosed "[" matches nothing.
bool MatchesWildcard(TextView text, TextView pattern);

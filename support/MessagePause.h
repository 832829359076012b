// A pause that keeps the windows serviced: waits for input with a time-out and
// dispatches what arrives, instead of sleeping.
#pragma once

#include <cstdint>

// ms: milliseconds, -1 for no limit. 258 when the time is up, otherwise the
// failure value of the wait call (-1). Any other negative ms ends at once with 258.
std::int32_t WaitWithEvents(std::int32_t ms);

// The host's clocks: the monotonic clock that the tick count runs on and the local
// wall-clock time. Below the kernel.
#pragma once

#include <cstdint>
#include <ctime>

namespace host {

// Milliseconds of the monotonic clock (since some point before this process).
std::uint64_t MonotonicMilliseconds();

// The wall-clock time now, as file times count it (seconds and nanoseconds since 1970).
std::timespec WallClockNow();

// The wall-clock time now in the host's time zone.
struct LocalTime {
  int year = 0;       // 2027
  int month = 0;      // 1-12
  int dayOfWeek = 0;  // 0 Sunday
  int day = 0;        // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};
LocalTime LocalTimeNow();

}  // namespace host

// The host's folder watches: a set of watches on folders, each queueing an event for
// every entry made, removed or renamed in its folder before the call that did it
// returns, whatever process made it; read without waiting. Below the kernel; the
// kernel's cache of folder names builds on it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace host {

// A set of watches, a descriptor closed with CloseWatchSet (which ends every watch
// in it); -1 when the host has none to give.
int OpenWatchSet();
void CloseWatchSet(int set);
// Watches the folder path (never through a link; anything but a folder is refused)
// for its entries made, removed and renamed and for its own removal. The watch's
// number, the same one for a folder watched already; -1 when refused.
int WatchFolder(int set, const std::string& path);
void Unwatch(int set, int watch);

// What an event tells, as bits of FolderEvent::what.
enum FolderEventKind : std::uint32_t {
  kEntryMade = 1u << 0,
  kEntryRemoved = 1u << 1,
  kEntryMovedOut = 1u << 2,  // renamed away from the folder (or within it: out, then in)
  kEntryMovedIn = 1u << 3,
  kFolderRemoved = 1u << 4,
  kWatchEnded = 1u << 5,  // the watch is gone (removed, or its folder is)
  kUnmounted = 1u << 6,   // the folder's file system went away
  kEventsLost = 1u << 7,  // the queue overflowed: events are missing (watch is -1)
};
struct FolderEvent {
  int watch = -1;
  std::uint32_t what = 0;
  std::string_view name;  // the entry's name; empty for the folder's own events
};
// Hands every event queued in set to onEvent in order, without waiting for more;
// when onEvent returns false, the events read with that one are dropped (for a
// reader that starts afresh).
void ReadEvents(int set, const std::function<bool(const FolderEvent&)>& onEvent);

}  // namespace host

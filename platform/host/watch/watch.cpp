// The folder watches (see platform/host/watch.h), on inotify.
#include "platform/host/watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace host {

namespace {

constexpr std::uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                        IN_ONLYDIR | IN_DONT_FOLLOW;

constexpr std::size_t kLargestEvent = sizeof(struct inotify_event) + NAME_MAX + 1;

std::uint32_t KindsOf(std::uint32_t mask) {
  std::uint32_t what = 0;
  if (mask & IN_CREATE) what |= kEntryMade;
  if (mask & IN_DELETE) what |= kEntryRemoved;
  if (mask & IN_MOVED_FROM) what |= kEntryMovedOut;
  if (mask & IN_MOVED_TO) what |= kEntryMovedIn;
  if (mask & IN_DELETE_SELF) what |= kFolderRemoved;
  if (mask & IN_IGNORED) what |= kWatchEnded;
  if (mask & IN_UNMOUNT) what |= kUnmounted;
  if (mask & IN_Q_OVERFLOW) what |= kEventsLost;
  return what;
}

}  // namespace

int OpenWatchSet() { return ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC); }

void CloseWatchSet(int set) {
  if (set >= 0) ::close(set);
}

int WatchFolder(int set, const std::string& path) { return ::inotify_add_watch(set, path.c_str(), kFolderEvents); }

void Unwatch(int set, int watch) { ::inotify_rm_watch(set, watch); }

void ReadEvents(int set, const std::function<bool(const FolderEvent&)>& onEvent) {
  if (set < 0) return;
  alignas(struct inotify_event) char buf[65536];
  for (;;) {
    ssize_t n = ::read(set, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // EAGAIN: nothing more queued
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const struct inotify_event*>(buf + at);
      at += static_cast<ssize_t>(sizeof(struct inotify_event) + e->len);
      FolderEvent event;
      event.watch = e->wd;
      event.what = KindsOf(e->mask);
      if (e->len > 0) event.name = std::string_view(e->name);
      if (!onEvent(event)) return;
    }
    // A read hands over queued events for as long as the next one fits: one that
    // left room for the largest event found the queue empty, and whatever came
    // after it came after this call too.
    if (static_cast<std::size_t>(n) + kLargestEvent <= sizeof buf) return;
  }
}

}  // namespace host

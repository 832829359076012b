#include "tests/testing/ReadGate.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace testing_support {

BeforeEachRead::BeforeEachRead(const std::string& hostPath, std::function<void(int)> action)
    : action_(std::move(action)) {
  int fan = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_LARGEFILE | O_CLOEXEC);
  if (fan < 0) {
    why_ = std::string("fanotify_init: ") + std::strerror(errno);
    return;
  }
  if (fanotify_mark(fan, FAN_MARK_ADD, FAN_ACCESS_PERM, AT_FDCWD, hostPath.c_str()) != 0) {
    why_ = std::string("fanotify_mark: ") + std::strerror(errno);
    close(fan);
    return;
  }
  if (pipe2(stop_, O_CLOEXEC) != 0) {
    why_ = std::string("pipe: ") + std::strerror(errno);
    close(fan);
    return;
  }
  fan_ = fan;
  // However the watch ends, its descriptor closes with it: reads waiting go on.
  thread_ = std::thread([this] {
    Watch();
    close(fan_);
  });
}

BeforeEachRead::~BeforeEachRead() {
  if (fan_ < 0) return;
  char byte = 's';
  if (write(stop_[1], &byte, 1) != 1) {
    // The watcher then ends with the descriptor below.
  }
  thread_.join();
  close(stop_[0]);
  close(stop_[1]);
}

void BeforeEachRead::Watch() {
  alignas(fanotify_event_metadata) char buffer[4096];
  for (;;) {
    pollfd fds[2] = {{fan_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    ssize_t got = read(fan_, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return;
    }
    auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
    for (; FAN_EVENT_OK(event, got); event = FAN_EVENT_NEXT(event, got)) {
      if (event->vers != FANOTIFY_METADATA_VERSION) return;
      if (event->mask & FAN_ACCESS_PERM) action_(reads_++);
      if (event->fd >= 0) {
        fanotify_response response = {event->fd, FAN_ALLOW};
        if (write(fan_, &response, sizeof response) != sizeof response) {
          // Closing the watch at the end allows it.
        }
        close(event->fd);
      }
    }
  }
}

}  // namespace testing_support

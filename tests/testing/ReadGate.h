// Runs an action each time another thread or program reads a file, before that read
// goes on: the reader waits in the kernel (a fanotify permission event) until the
// action is done. A change "while the file is read" then happens at a known point
// instead of whenever a writer thread is scheduled. Watching reads needs the rights
// of root; where they are refused Available() is false and Why() says why.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace testing_support {

class BeforeEachRead {
 public:
  // The action gets the number of the read, 0 for the first.
  BeforeEachRead(const std::string& hostPath, std::function<void(int)> action);
  // Stops watching; a read waiting then goes on.
  ~BeforeEachRead();
  BeforeEachRead(const BeforeEachRead&) = delete;
  BeforeEachRead& operator=(const BeforeEachRead&) = delete;

  bool Available() const { return fan_ >= 0; }
  const std::string& Why() const { return why_; }
  // Reads held so far.
  int Reads() const { return reads_; }

 private:
  void Watch();

  std::function<void(int)> action_;
  int fan_ = -1;
  int stop_[2] = {-1, -1};
  std::string why_;
  std::atomic<int> reads_{0};
  std::thread thread_;
};

}  // namespace testing_support

// Another program of the layer holding a file: a forked child opens it for reading
// and writing with the given sharing and keeps it open until this object goes.
#pragma once

#include "platform/kernel.h"

namespace testing_support {

class HeldByAnotherProgram {
 public:
  explicit HeldByAnotherProgram(const Text& path, win::DWORD share = 0);
  ~HeldByAnotherProgram();
  HeldByAnotherProgram(const HeldByAnotherProgram&) = delete;
  HeldByAnotherProgram& operator=(const HeldByAnotherProgram&) = delete;

  // True once the child holds the file open.
  bool Held() const { return held_; }

 private:
  int ready_[2] = {-1, -1};
  int release_[2] = {-1, -1};
  int pid_ = -1;
  bool held_ = false;
};

}  // namespace testing_support

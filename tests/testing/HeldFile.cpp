// A file held open by a forked child of the test.
#include "tests/testing/HeldFile.h"

#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

HeldByAnotherProgram::HeldByAnotherProgram(const Text& path, win::DWORD share) {
  if (pipe(ready_) != 0 || pipe(release_) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    win::HANDLE file = win::CreateFileA(path, win::GENERIC_READ | win::GENERIC_WRITE, share, win::OPEN_EXISTING);
    char answer = file == win::INVALID_HANDLE_VALUE ? 'n' : 'y';
    (void)!write(ready_[1], &answer, 1);
    char ignored;
    (void)!read(release_[0], &ignored, 1);
    _exit(0);
  }
  close(ready_[1]);
  close(release_[0]);
  char answer = 'n';
  held_ = pid_ > 0 && read(ready_[0], &answer, 1) == 1 && answer == 'y';
}

HeldByAnotherProgram::~HeldByAnotherProgram() {
  if (pid_ <= 0) return;
  (void)!write(release_[1], "x", 1);
  close(release_[1]);
  close(ready_[0]);
  int status = 0;
  waitpid(pid_, &status, 0);
}

}  // namespace testing_support

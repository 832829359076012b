// Fast checksums and identities of a file list worked out ahead of the search on
// helper threads: the search takes them in list order; while the next one is still
// in a helper's hands it works on a later one itself, and sleeps only when none is
// left. The helpers touch no window; they only read files.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/text.h"
#include "support/FileIdentity.h"

// Where the listing could not tell a file's length (-1: a link), the length its path
// gives now; -1 stays where none can be had.
void CompleteLengths(const std::vector<Text>& files, std::vector<std::int64_t>& lengths);
// Which files share their length with another file of the list: only those can be
// copies of one, so only those need reading.
std::vector<char> SharedLengths(const std::vector<std::int64_t>& lengths);

class FingerprintAhead {
 public:
  // workers 0: everything is worked out when it is asked for. Only the files marked
  // in wanted are read (every file when it is empty); the others are not known.
  FingerprintAhead(const std::vector<Text>& files, std::int32_t blockSize, unsigned workers,
                   std::vector<char> wanted = {});
  ~FingerprintAhead();
  FingerprintAhead(const FingerprintAhead&) = delete;
  FingerprintAhead& operator=(const FingerprintAhead&) = delete;

  // FastCRC(files[i], blockSize).
  std::int32_t Checksum(std::size_t i);
  // The length of the file whose fingerprint was read, as the read handle had it.
  std::int64_t Length(std::size_t i);
  // Which file files[i] reached when its checksum was taken: the file read.
  std::optional<FileIdentity> Identity(std::size_t i);
  // files[i] is a plain file whose content is known: its fingerprint was read, or
  // it is empty. A device, pipe or socket, a file whose bytes cannot be read, one
  // gone meanwhile and one not wanted are not.
  bool Known(std::size_t i);

  // Helpers worth starting on this machine.
  static unsigned DefaultWorkers();

 private:
  static constexpr std::size_t kNobody = static_cast<std::size_t>(-1);

  void Work();
  void Fill(std::size_t i);
  void WaitFor(std::size_t i);
  // Takes the next wanted position nobody has taken; false when none is left.
  bool Take(std::size_t& i);
  // Marks position i ready and wakes the search when it waits for it.
  void Publish(std::size_t i);

  const std::vector<Text>& files_;
  const std::int32_t blockSize_;
  std::vector<std::size_t> order_;  // the wanted positions in list order
  std::vector<std::int32_t> values_;
  std::vector<std::int64_t> lengths_;
  std::vector<std::optional<FileIdentity>> identities_;
  std::vector<char> known_;
  std::unique_ptr<std::atomic<std::uint8_t>[]> state_;  // 0 free, 1 taken, 2 ready
  std::atomic<std::size_t> next_{0};                    // into order_
  std::atomic<bool> stop_{false};
  // The search sleeps on ready_ for one position at a time; a helper takes the lock
  // only to wake it, so finishing a file costs no system call otherwise.
  std::mutex mutex_;
  std::condition_variable ready_;
  std::atomic<std::size_t> awaited_{kNobody};
  std::vector<std::thread> threads_;
};

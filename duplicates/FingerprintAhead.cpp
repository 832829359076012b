// Checksums and identities of the search's files on helper threads, handed out in
// list order.
#include "duplicates/FingerprintAhead.h"

#include <algorithm>
#include <unordered_map>

#include "platform/kernel.h"
#include "support/Checksums.h"

namespace {
enum : std::uint8_t { kFree = 0, kTaken = 1, kReady = 2 };
}

void CompleteLengths(const std::vector<Text>& files, std::vector<std::int64_t>& lengths) {
  lengths.resize(files.size(), -1);
  for (std::size_t i = 0; i < files.size(); ++i)
    if (lengths[i] < 0) lengths[i] = win::GetFileLength(files[i]).value_or(-1);
}

std::vector<char> SharedLengths(const std::vector<std::int64_t>& lengths) {
  std::unordered_map<std::int64_t, std::uint32_t> count;
  count.reserve(lengths.size());
  for (std::int64_t length : lengths)
    if (length >= 0) ++count[length];
  std::vector<char> shared(lengths.size(), 0);
  for (std::size_t i = 0; i < lengths.size(); ++i) shared[i] = lengths[i] >= 0 && count[lengths[i]] > 1;
  return shared;
}

FingerprintAhead::FingerprintAhead(const std::vector<Text>& files, std::int32_t blockSize, unsigned workers,
                                   std::vector<char> wanted)
    : files_(files),
      blockSize_(blockSize),
      values_(files.size(), 0),
      lengths_(files.size(), 0),
      identities_(files.size()),
      known_(files.size(), 0),
      state_(new std::atomic<std::uint8_t>[files.size()]) {
  order_.reserve(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    // What is not wanted is ready from the start, and unknown.
    const bool want = wanted.empty() || (i < wanted.size() && wanted[i]);
    state_[i].store(want ? kFree : kReady, std::memory_order_relaxed);
    if (want) order_.push_back(i);
  }
  workers = std::min<unsigned>(workers, static_cast<unsigned>(order_.size() / 64));
  for (unsigned w = 0; w < workers; ++w) threads_.emplace_back([this] { Work(); });
}

FingerprintAhead::~FingerprintAhead() {
  stop_.store(true);
  for (std::thread& t : threads_) t.join();
}

// Each further reader shortens the search less and costs more: the readers share the
// process's table of open files, in the kernel and in the platform, and wait on it.
// Two helpers beside the search itself take most of the gain.
unsigned FingerprintAhead::DefaultWorkers() {
  unsigned n = std::thread::hardware_concurrency();
  return n <= 1 ? 0 : std::min(n - 1, 2u);
}

bool FingerprintAhead::Take(std::size_t& i) {
  for (;;) {
    const std::size_t at = next_.fetch_add(1, std::memory_order_relaxed);
    if (at >= order_.size()) return false;
    i = order_[at];
    std::uint8_t expected = kFree;
    // The search may have taken it itself when it came first.
    if (state_[i].compare_exchange_strong(expected, kTaken, std::memory_order_acq_rel)) return true;
  }
}

void FingerprintAhead::Work() {
  std::size_t i = 0;
  while (!stop_.load(std::memory_order_relaxed) && Take(i)) {
    Fill(i);
    Publish(i);
  }
}

void FingerprintAhead::Publish(std::size_t i) {
  // Both sides store, then load the other's flag (sequentially consistent): either
  // the search sees the position ready, or this helper sees it awaited and wakes it.
  state_[i].store(kReady, std::memory_order_seq_cst);
  if (awaited_.load(std::memory_order_seq_cst) != i) return;
  { std::lock_guard<std::mutex> lock(mutex_); }
  ready_.notify_one();
}

void FingerprintAhead::Fill(std::size_t i) {
  // Only a plain file has an identity: the platform opens no device, pipe or socket.
  FastCRCIdentityResult fingerprint = FastCRCAndIdentity(files_[i], blockSize_);
  identities_[i] = fingerprint.identity;
  if (!identities_[i]) return;
  values_[i] = fingerprint.crc;
  lengths_[i] = fingerprint.length.value_or(0);
  known_[i] = fingerprint.read || fingerprint.length == std::optional<std::int64_t>(0);
}

void FingerprintAhead::WaitFor(std::size_t i) {
  std::uint8_t expected = kFree;
  if (state_[i].compare_exchange_strong(expected, kTaken, std::memory_order_acq_rel)) {
    Fill(i);
    state_[i].store(kReady, std::memory_order_release);
    return;
  }
  if (expected == kReady) return;
  // A helper has it in hand: rather than sleep, the search works on a later file
  // meanwhile, and sleeps only when none is left to take.
  std::size_t other = 0;
  while (state_[i].load(std::memory_order_acquire) != kReady && Take(other)) {
    Fill(other);
    state_[other].store(kReady, std::memory_order_release);
  }
  if (state_[i].load(std::memory_order_acquire) == kReady) return;
  std::unique_lock<std::mutex> lock(mutex_);
  awaited_.store(i, std::memory_order_seq_cst);
  while (state_[i].load(std::memory_order_seq_cst) != kReady) ready_.wait(lock);
  awaited_.store(kNobody, std::memory_order_relaxed);
}

std::int32_t FingerprintAhead::Checksum(std::size_t i) {
  WaitFor(i);
  return values_[i];
}

std::int64_t FingerprintAhead::Length(std::size_t i) {
  WaitFor(i);
  return lengths_[i];
}

std::optional<FileIdentity> FingerprintAhead::Identity(std::size_t i) {
  WaitFor(i);
  return identities_[i];
}

bool FingerprintAhead::Known(std::size_t i) {
  WaitFor(i);
  return known_[i] != 0;
}

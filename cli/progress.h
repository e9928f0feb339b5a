#pragma once
// The one-line progress display of a command, on standard error.
//
// It counts what it is told and knows nothing of what that is: items done
// of a total (files), a tally (sessions) and bytes done of a total (input
// read). Workers add to the counts from any thread; the command's own
// thread calls Draw now and then, which shows the line only on a terminal,
// only once the run has lasted half a second, at most ten times a second,
// each frame one write. Finish wipes the line, leaving the terminal clean.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace vigilon::cli {

class Progress {
 public:
  struct Labels {
    std::string items;
    std::string tally;
  };
  // Shown only when `enabled` and `fd` is a terminal.
  Progress(int fd, bool enabled, std::uint64_t totalItems, std::uint64_t totalBytes, Labels labels = {"files", "sessions"});
  ~Progress() { Finish(); }

  void ItemDone() { items_.fetch_add(1, std::memory_order_relaxed); }
  void AddTally(std::uint64_t count) { tally_.fetch_add(count, std::memory_order_relaxed); }
  void AddBytes(std::uint64_t count) { bytes_.fetch_add(count, std::memory_order_relaxed); }

  void Draw();
  // Wipes the line for a message; the next Draw shows it again.
  void Wipe();
  void Finish() { Wipe(); }

  // The line for these counts (no terminal control), for tests.
  static std::string Line(const Labels& labels, std::uint64_t items, std::uint64_t totalItems, std::uint64_t tally,
                          std::uint64_t bytes, std::uint64_t totalBytes, double seconds);

 private:
  using Clock = std::chrono::steady_clock;
  int fd_;
  bool shown_;
  std::uint64_t totalItems_, totalBytes_;
  Labels labels_;
  std::atomic<std::uint64_t> items_{0}, tally_{0}, bytes_{0};
  Clock::time_point start_ = Clock::now();
  Clock::time_point lastDraw_{};
  bool drawn_ = false;
};

}  // namespace vigilon::cli

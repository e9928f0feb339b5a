#pragma once
// The one-line progress display of a command, on standard error.
//
// It counts what it is told and knows nothing of what that is: items done
// of a total (files), a tally (sessions, pages) and bytes done of a total,
// the measure of the work the time left is reckoned from. The commands
// count within a file, where the work is done, so that the line moves
// while one long file is read or drawn. Once every byte is counted, what
// is left is handing on the files not yet done (a workbook's sheets, say),
// reckoned from the files handed on since. Workers add to the counts from any
// thread; the command's own thread calls Draw now and then (and Wipe, and
// Finish), which shows the line only on a terminal, only once the run has
// lasted half a second, at most four times a second, each frame one write
// of the whole line. Wipe clears it before any other line goes to the
// terminal; Finish clears it at the end.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vigilon::cli {

class Progress {
 public:
  using Clock = std::chrono::steady_clock;
  // Where the time comes from: the steady clock, or a test's own.
  using TimeSource = std::function<Clock::time_point()>;
  struct Labels {
    std::string items;
    std::string tally;
  };
  // Shown only when `enabled` and `fd` is a terminal.
  Progress(int fd, bool enabled, std::uint64_t totalItems, std::uint64_t totalBytes,
           Labels labels = {"files", "sessions"}, TimeSource now = &Clock::now);
  ~Progress() { Finish(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void ItemDone() { items_.fetch_add(1, std::memory_order_relaxed); }
  void AddTally(std::uint64_t count) { tally_.fetch_add(count, std::memory_order_relaxed); }
  void AddBytes(std::uint64_t count) { bytes_.fetch_add(count, std::memory_order_relaxed); }

  void Draw();
  // Wipes the line for a message; the next Draw shows it again.
  void Wipe();
  void Finish() { Wipe(); }

  // The whole seconds the rest of `total` takes at the rate `done` in
  // `elapsed` gives, rounded up: never less than that, so never 0 while
  // something remains. Nothing before there is a rate (nothing done, no
  // time gone), nor once `done` has reached `total`.
  static std::optional<std::uint64_t> SecondsLeft(std::uint64_t done, std::uint64_t total,
                                                  std::chrono::nanoseconds elapsed);

  struct Counts {
    std::uint64_t items = 0, totalItems = 0, tally = 0, bytes = 0, totalBytes = 0;
    std::chrono::nanoseconds elapsed{0};
    // When every byte is counted: the items done at that moment, and the
    // time gone since.
    std::uint64_t itemsWhenBytesDone = 0;
    std::chrono::nanoseconds sinceBytesDone{0};
  };
  // The line for these counts (no terminal control). The time left is the
  // bytes' while bytes remain, then the items'; without a rate, none
  // (and what is left once every item is done, the end of a document or
  // the commit, has no measure: none either).
  static std::string Line(const Labels& labels, const Counts& counts);

 private:
  int fd_;
  bool shown_;
  std::uint64_t totalItems_, totalBytes_;
  Labels labels_;
  TimeSource now_;
  std::atomic<std::uint64_t> items_{0}, tally_{0}, bytes_{0};
  Clock::time_point start_;
  std::optional<Clock::time_point> lastDraw_;
  std::optional<Clock::time_point> bytesDoneAt_;
  std::uint64_t itemsWhenBytesDone_ = 0;
  bool drawn_ = false;
};

}  // namespace vigilon::cli

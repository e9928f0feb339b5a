/*
 * Turns counts raised by workers into one terminal line redrawn in place. Draw takes a snapshot of
 * the atomic counters, remembers when it first saw the bytes reach their total, and gives both to
 * Line, which asks SecondsLeft for the estimate. Apart from the counters nothing is guarded, so
 * Draw and Wipe belong on one thread.
 */
#include "commands/runner/progress.h"

#include <cstdio>

#include "commands/outputs/output_file.h"
#include "engine/error_codes/basic_error.h"
#include "host/terminal.h"

namespace vigilon::cli {

namespace {

constexpr auto kQuietStart = std::chrono::milliseconds(500);
constexpr auto kFrameGap = std::chrono::milliseconds(250);

// A megabyte is a million bytes here: 1250000 bytes are 1.25 MB before rounding to one decimal.
std::string Megabytes(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / 1e6);
  return text;
}

// "0:07", "12:30", "1:02:03".
std::string TimeText(std::uint64_t seconds) {
  char text[48];
  const unsigned long long s = seconds;
  if (s < 3600)
    std::snprintf(text, sizeof text, "%llu:%02llu", s / 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", s / 3600, s / 60 % 60, s % 60);
  return text;
}

}  // namespace

// start_ is set by calling now_, so now_ must stay declared before start_ in the class.
Progress::Progress(int fd, bool enabled, std::uint64_t totalItems, std::uint64_t totalBytes, Labels labels,
                   TimeSource now)
    : fd_(fd),
      shown_(enabled && IsTerminal(fd)),
      totalItems_(totalItems),
      totalBytes_(totalBytes),
      labels_(std::move(labels)),
      now_(std::move(now)),
      start_(now_()) {}

std::optional<std::uint64_t> Progress::SecondsLeft(std::uint64_t done, std::uint64_t total,
                                                   std::chrono::nanoseconds elapsed) {
  // Also keeps the division from a zero divisor and the subtraction from wrapping below zero.
  if (done == 0 || elapsed.count() <= 0 || done >= total) return std::nullopt;
  // remaining / (done / elapsed), in whole nanoseconds then whole seconds,
  // each rounded up; 128 bits hold the products of any sizes and times.
  using Wide = unsigned __int128;
  // With 300 of 1000 done in 2 s, work is 700 times 2000000000 and per is 300 times 1000000000.
  // The quotient, 4.67, is rounded up to 5 by adding per - 1 first.
  const Wide work = static_cast<Wide>(total - done) * static_cast<Wide>(elapsed.count());
  const Wide per = static_cast<Wide>(done) * 1000000000u;
  return static_cast<std::uint64_t>((work + per - 1) / per);
}

std::string Progress::Line(const Labels& labels, const Counts& c) {
  // The byte total is left out once more bytes are counted than it foresaw, so the line never
  // shows a part larger than its whole.
  std::string line = std::to_string(c.items) + "/" + std::to_string(c.totalItems) + " " + labels.items + ", " +
                     std::to_string(c.tally) + " " + labels.tally + ", " + Megabytes(c.bytes) +
                     (c.totalBytes >= c.bytes ? "/" + Megabytes(c.totalBytes) : "") + " MB";
  const double seconds = std::chrono::duration<double>(c.elapsed).count();
  if (c.bytes > 0 && seconds > 0)
    line += ", " + Megabytes(static_cast<std::uint64_t>(static_cast<double>(c.bytes) / seconds)) + " MB/s";
  std::optional<std::uint64_t> left;
  // If 3 of 10 items were done when the bytes ended and 5 are done 4 s later, the rate is 2 items
  // in 4 s and the 5 remaining take 10 s. The comparisons before the subtractions keep the
  // unsigned counts from wrapping.
  if (c.bytes < c.totalBytes)
    left = SecondsLeft(c.bytes, c.totalBytes, c.elapsed);
  else if (c.items >= c.itemsWhenBytesDone && c.totalItems >= c.itemsWhenBytesDone)
    left = SecondsLeft(c.items - c.itemsWhenBytesDone, c.totalItems - c.itemsWhenBytesDone, c.sinceBytesDone);
  if (left) line += ", " + TimeText(*left) + " left";
  return line;
}

void Progress::Draw() {
  if (!shown_) return;
  const Clock::time_point now = now_();
  // The counters are read one after another while workers add to them, so one frame may mix
  // slightly different moments.
  Counts counts{items_.load(), totalItems_, tally_.load(), bytes_.load(), totalBytes_, now - start_};
  // Stands before the frame test below, so the moment is noted even by a call that draws nothing.
  if (!bytesDoneAt_ && counts.bytes >= totalBytes_) {
    bytesDoneAt_ = now;
    itemsWhenBytesDone_ = counts.items;
  }
  if (now - start_ < kQuietStart || (lastDraw_ && now - *lastDraw_ < kFrameGap)) return;
  // Set before the write, so the gap is measured between attempts.
  lastDraw_ = now;
  counts.itemsWhenBytesDone = itemsWhenBytesDone_;
  if (bytesDoneAt_) counts.sinceBytesDone = now - *bytesDoneAt_;
  std::string line = Line(labels_, counts);
  // Never wider than the terminal: a wrapped line could not be redrawn.
  if (const std::optional<TerminalSize> size = TerminalSizeOf(fd_);
      size && size->columns > 1 && line.size() >= size->columns)
    line.resize(size->columns - 1u);
  try {
    WriteAll(fd_, "\r" + line + "\x1b[K");
    drawn_ = true;
  } catch (const BasicError&) {
    shown_ = false;  // a terminal that cannot take it gets no more of it
  }
}

void Progress::Wipe() {
  if (!drawn_) return;
  // Cleared first, so a second Wipe, such as the destructor's, writes nothing.
  drawn_ = false;
  try {
    WriteAll(fd_, "\r\x1b[K");
  } catch (const BasicError&) {
    // The terminal is gone; nothing to clean.
  }
}

}  // namespace vigilon::cli

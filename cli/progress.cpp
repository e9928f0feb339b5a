/*
 * Keeps one terminal line current with the counts, speed and time left of a run. Draw builds the
 * text with Line and writes it over the previous frame; Wipe clears it. drawn_ records that a
 * frame is on the screen, so Wipe writes nothing without one, and shown_ turns drawing off for
 * good once a write fails.
 */
#include "cli/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

#include "cli/output_file.h"
#include "console/basic_error.h"

namespace vigilon::cli {

namespace {

// A run shorter than half a second shows no line, and later frames come at most ten a second.
constexpr auto kQuietStart = std::chrono::milliseconds(500);
constexpr auto kFrameGap = std::chrono::milliseconds(100);

std::string Megabytes(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / 1e6);
  return text;
}

// Rounds to the nearest second: 89.6 becomes 90 and gives "1:30".
std::string MinutesSeconds(double seconds) {
  long whole = static_cast<long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  return text;
}

}  // namespace

Progress::Progress(int fd, bool enabled, std::uint64_t totalItems, std::uint64_t totalBytes, Labels labels)
    : fd_(fd), shown_(enabled && isatty(fd)), totalItems_(totalItems), totalBytes_(totalBytes), labels_(std::move(labels)) {}

std::string Progress::Line(const Labels& labels, std::uint64_t items, std::uint64_t totalItems, std::uint64_t tally,
                           std::uint64_t bytes, std::uint64_t totalBytes, double seconds) {
  std::string line = std::to_string(items) + "/" + std::to_string(totalItems) + " " + labels.items + ", " +
                     std::to_string(tally) + " " + labels.tally + ", " + Megabytes(bytes) + "/" +
                     Megabytes(totalBytes) + " MB";
  // Both must be above zero, or the divisions below would have a zero divisor. At 20 of 50 MB
  // after 4 seconds the line ends "5.0 MB/s, 0:06 left".
  if (seconds > 0 && bytes > 0) {
    double rate = static_cast<double>(bytes) / seconds;
    line += ", " + Megabytes(static_cast<std::uint64_t>(rate)) + " MB/s";
    // The difference is unsigned and would wrap if more bytes were counted than expected.
    if (totalBytes >= bytes) line += ", " + MinutesSeconds(static_cast<double>(totalBytes - bytes) / rate) + " left";
  }
  return line;
}

void Progress::Draw() {
  if (!shown_) return;
  Clock::time_point now = Clock::now();
  if (now - start_ < kQuietStart || now - lastDraw_ < kFrameGap) return;
  lastDraw_ = now;
  double seconds = std::chrono::duration<double>(now - start_).count();
  std::string line = Line(labels_, items_.load(), totalItems_, tally_.load(), bytes_.load(), totalBytes_, seconds);
  // Never wider than the terminal: a wrapped line could not be redrawn.
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 && line.size() >= size.ws_col)
    line.resize(size.ws_col - 1u);
  // The carriage return goes back to the line's start, and the escape sequence erases what a
  // longer earlier frame left behind.
  std::string frame = "\r" + line + "\x1b[K";
  try {
    WriteAll(fd_, frame);
    drawn_ = true;
  } catch (const BasicError&) {
    shown_ = false;  // a terminal that cannot take it gets no more of it
  }
}

void Progress::Wipe() {
  if (!drawn_) return;
  drawn_ = false;
  try {
    WriteAll(fd_, "\r\x1b[K");
  } catch (const BasicError&) {
    // The terminal is gone; nothing to clean.
  }
}

}  // namespace vigilon::cli

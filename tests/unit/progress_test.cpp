// The progress line: the time left it reckons, and what it writes to a
// terminal (a pseudo-terminal here) and to what is not one, on a clock the
// test moves itself.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <random>
#include <string>

#include "commands/runner/progress.h"

namespace vigilon::testing {
namespace {

using cli::Progress;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

const Progress::Labels kLabels{"files", "sessions"};

TEST(ProgressEstimate, NeverBelowTheRemainingWorkAtTheRateSoFar) {
  // Rounded up: at least the time the rest takes at the rate so far, and
  // less than a second more; none before there is a rate or after the end.
  std::mt19937_64 random(20240611);
  for (int n = 0; n < 20000; ++n) {
    const std::uint64_t total = random() % (std::uint64_t{1} << (random() % 44));
    const std::uint64_t done = total == 0 ? 0 : random() % (total + 1);
    const nanoseconds elapsed(static_cast<std::int64_t>(random() % (std::uint64_t{1} << (random() % 45))));
    const auto left = Progress::SecondsLeft(done, total, elapsed);
    SCOPED_TRACE(std::to_string(done) + " of " + std::to_string(total) + " in " + std::to_string(elapsed.count()) +
                 " ns");
    if (done == 0 || done >= total || elapsed.count() == 0) {
      EXPECT_FALSE(left);
      continue;
    }
    ASSERT_TRUE(left);
    EXPECT_GE(*left, 1u);
    // remaining / (done / elapsed) <= left < that + 1, in exact integers.
    using Wide = unsigned __int128;
    const Wide needed = Wide{total - done} * static_cast<Wide>(elapsed.count());
    const Wide perSecond = Wide{done} * 1000000000u;
    EXPECT_TRUE(Wide{*left} * perSecond >= needed);
    EXPECT_TRUE(Wide{*left - 1} * perSecond < needed);
  }
}

TEST(ProgressEstimate, TheLineNeverSaysNoTimeIsLeftWhileWorkRemains) {
  struct Case {
    Progress::Counts counts;
    std::string shown;
  };
  using C = Progress::Counts;
  const Case cases[] = {
      // One byte left, a microsecond's work: still a second, never "0:00 left".
      {C{0, 1, 7, 999999, 1000000, seconds(10)}, "0/1 files, 7 sessions, 1.0/1.0 MB, 0.1 MB/s, 0:01 left"},
      {C{0, 1, 7, 1000000, 3000000, seconds(2)}, "0/1 files, 7 sessions, 1.0/3.0 MB, 0.5 MB/s, 0:04 left"},
      {C{0, 1, 7, 1000000, 3000000, milliseconds(1500)}, "0/1 files, 7 sessions, 1.0/3.0 MB, 0.7 MB/s, 0:03 left"},
      {C{0, 1, 7, 1000000, 10000000000, seconds(1)}, "0/1 files, 7 sessions, 1.0/10000.0 MB, 1.0 MB/s, 2:46:39 left"},
      // No rate yet: no byte done, or no time gone.
      {C{0, 1, 0, 0, 3000000, seconds(2)}, "0/1 files, 0 sessions, 0.0/3.0 MB"},
      {C{0, 1, 0, 5, 3000000, nanoseconds(0)}, "0/1 files, 0 sessions, 0.0/3.0 MB"},
      // Every byte counted (or more than there were at the start): the
      // files still to be handed on, at the rate of those handed on since.
      {C{4, 10, 9, 3000000, 3000000, seconds(3), 2, seconds(1)},
       "4/10 files, 9 sessions, 3.0/3.0 MB, 1.0 MB/s, 0:03 left"},
      {C{4, 10, 9, 4000000, 3000000, seconds(2), 3, milliseconds(100)},
       "4/10 files, 9 sessions, 4.0 MB, 2.0 MB/s, 0:01 left"},
      {C{2, 10, 9, 3000000, 3000000, seconds(3), 2, seconds(1)}, "2/10 files, 9 sessions, 3.0/3.0 MB, 1.0 MB/s"},
      {C{1, 1, 9, 3000000, 3000000, seconds(2), 0, seconds(1)}, "1/1 files, 9 sessions, 3.0/3.0 MB, 1.5 MB/s"},
  };
  for (const Case& c : cases) EXPECT_EQ(Progress::Line(kLabels, c.counts), c.shown);
}

// A pseudo-terminal in raw mode: what is written to `slave` is read from
// `master` byte for byte.
struct Terminal {
  int master = -1, slave = -1;
  Terminal() {
    termios raw{};
    cfmakeraw(&raw);
    if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0) ADD_FAILURE() << "no pseudo-terminal";
  }
  ~Terminal() {
    close(master);
    close(slave);
  }
  // What was written to the slave since the last call: a mark is written
  // after it, and everything before the mark is read.
  std::string Written() const { return WrittenTo(master, slave); }

  static std::string WrittenTo(int reader, int writer) {
    EXPECT_EQ(write(writer, "\x01", 1), 1);
    std::string got;
    for (;;) {
      pollfd ready{reader, POLLIN, 0};
      if (poll(&ready, 1, 10000) != 1) {
        ADD_FAILURE() << "the mark never came: " << got;
        return got;
      }
      char c;
      if (read(reader, &c, 1) != 1) return got;
      if (c == '\x01') return got;
      got += c;
    }
  }
};

struct FakeClock {
  Progress::Clock::time_point now{};
  Progress::TimeSource Source() {
    return [this] { return now; };
  }
};

TEST(ProgressOnATerminal, FramesAreWholeLinesAFewTimesASecondAndTheLastIsWiped) {
  Terminal terminal;
  FakeClock clock;
  const auto start = clock.now;
  Progress progress(terminal.slave, true, 3, 4000000, kLabels, clock.Source());
  auto at = [&](int ms) {
    clock.now = start + milliseconds(ms);
    progress.Draw();
    return terminal.Written();
  };
  progress.AddBytes(1000000);
  progress.AddTally(12);
  // Quiet for the first half second.
  EXPECT_EQ(at(499), "");
  // One frame: a carriage return, the whole line, the rest of the row cleared.
  EXPECT_EQ(at(500), "\r0/3 files, 12 sessions, 1.0/4.0 MB, 2.0 MB/s, 0:02 left\x1b[K");
  // Within the first file the counts move; the next frame waits its turn.
  progress.AddBytes(1000000);
  progress.AddTally(10);
  EXPECT_EQ(at(700), "");
  EXPECT_EQ(at(1000), "\r0/3 files, 22 sessions, 2.0/4.0 MB, 2.0 MB/s, 0:01 left\x1b[K");
  // Wiped for another line, once; drawn again on the next turn.
  progress.Wipe();
  progress.Wipe();
  EXPECT_EQ(terminal.Written(), "\r\x1b[K");
  // Every byte read, no file handed on yet: no rate to tell the rest by.
  progress.AddBytes(2000000);
  EXPECT_EQ(at(1250), "\r0/3 files, 22 sessions, 4.0/4.0 MB, 3.2 MB/s\x1b[K");
  // Then the files' own rate: one in a second, two to go.
  progress.ItemDone();
  EXPECT_EQ(at(2250), "\r1/3 files, 22 sessions, 4.0/4.0 MB, 1.8 MB/s, 0:02 left\x1b[K");
  progress.ItemDone();
  progress.ItemDone();
  EXPECT_EQ(at(2500), "\r3/3 files, 22 sessions, 4.0/4.0 MB, 1.6 MB/s\x1b[K");
  progress.Finish();
  EXPECT_EQ(terminal.Written(), "\r\x1b[K");
  progress.Finish();
  EXPECT_EQ(terminal.Written(), "");
}

TEST(ProgressOnATerminal, ALineWiderThanTheTerminalIsCut) {
  Terminal terminal;
  winsize size{};
  size.ws_col = 20;
  size.ws_row = 5;
  ASSERT_EQ(ioctl(terminal.master, TIOCSWINSZ, &size), 0);
  FakeClock clock;
  const auto start = clock.now;
  Progress progress(terminal.slave, true, 3, 1000, kLabels, clock.Source());
  clock.now = start + seconds(1);
  progress.Draw();
  EXPECT_EQ(terminal.Written(), "\r0/3 files, 0 sessio\x1b[K");
}

TEST(ProgressOffATerminal, NothingOfItIsWritten) {
  FakeClock clock;
  const auto start = clock.now;
  auto drawAll = [&](Progress& progress) {
    progress.AddBytes(500);
    for (int tenth = 1; tenth <= 30; ++tenth) {
      clock.now = start + milliseconds(100 * tenth);
      progress.Draw();
    }
    progress.Wipe();
    progress.Finish();
  };
  // Standard error a pipe (or a file): no frame, no wipe.
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  {
    Progress progress(pipeEnds[1], true, 2, 1000, kLabels, clock.Source());
    drawAll(progress);
  }
  EXPECT_EQ(Terminal::WrittenTo(pipeEnds[0], pipeEnds[1]), "");
  close(pipeEnds[0]);
  close(pipeEnds[1]);
  // A terminal, but the line is not wanted (--quiet).
  Terminal terminal;
  {
    Progress progress(terminal.slave, false, 2, 1000, kLabels, clock.Source());
    drawAll(progress);
  }
  EXPECT_EQ(terminal.Written(), "");
}

}  // namespace
}  // namespace vigilon::testing

/*
 * Runs a pool of workers that claim indexes in order and leave each outcome in its own slot, while
 * the calling thread empties the slots strictly in order. Both sides share one mutex and one
 * condition variable: workers signal an outcome or an exception, the caller signals a delivery or
 * a stop. The gap between claimed and delivered indexes is held within a window, and the threads
 * are joined on every way out once the loop has begun.
 */
#include "commands/runner/parallel_files.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/console/step_watch.h"
#include "host/signals.h"

namespace vigilon::cli {

// The library gives 0 when it cannot tell the number of cores; one job is used then.
int DefaultJobs() {
  unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(cores);
}

namespace {

struct Shared {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::optional<FileOutcome>> outcomes;
  size_t next = 0;       // next index to start
  size_t delivered = 0;  // indexes handed on so far
  size_t window = 0;     // how far ahead of the delivery workers may start
  bool stop = false;
  std::exception_ptr thrown;  // something a worker could not turn into an outcome
};

void Worker(Shared& s, size_t count, const std::function<FileOutcome(size_t)>& work) {
  for (;;) {
    size_t index;
    {
      std::unique_lock lock(s.mutex);
      // The end and the stop are tested too, or a worker held back by the window would sleep
      // through them and never be joined.
      s.changed.wait(lock, [&] { return s.stop || s.next >= count || s.next < s.delivered + s.window; });
      if (s.stop || s.next >= count) return;
      index = s.next++;
    }
    FileOutcome outcome;
    try {
      outcome = work(index);
    } catch (...) {
      std::lock_guard lock(s.mutex);
      // Only the first exception is kept; the caller can rethrow just one.
      if (!s.thrown) s.thrown = std::current_exception();
      s.stop = true;
      s.changed.notify_all();
      return;
    }
    std::lock_guard lock(s.mutex);
    s.outcomes[index] = std::move(outcome);
    s.changed.notify_all();
  }
}

}  // namespace

void RunInOrder(size_t count, int jobs, const std::function<FileOutcome(size_t)>& work,
                const std::function<void(size_t, FileOutcome&)>& deliver, Progress& progress,
                const std::function<void(size_t)>& whileWaiting) {
  Shared s;
  s.outcomes.resize(count);
  const size_t threads = static_cast<size_t>(std::max(1, jobs));
  // With 4 jobs the window is 10: indexes 0 to 9 may start at once, and index 10 waits until file
  // 0 is delivered.
  s.window = 2 * threads + 2;
  std::vector<std::thread> pool;
  // The threads use s and work by reference, so they must have ended before this function returns.
  // A worker looks at stop only between files, so the join waits for the work in hand.
  auto stopAll = [&] {
    {
      std::lock_guard lock(s.mutex);
      s.stop = true;
    }
    s.changed.notify_all();
    for (auto& thread : pool) thread.join();
    pool.clear();
  };
  for (size_t t = 0; t < std::min(threads, count); ++t) pool.emplace_back(Worker, std::ref(s), count, std::cref(work));
  try {
    for (size_t index = 0; index < count; ++index) {
      FileOutcome outcome;
      // The next file's bytes may go out from the moment it is the next.
      if (whileWaiting) whileWaiting(index);
      {
        std::unique_lock lock(s.mutex);
        while (!s.outcomes[index] && !s.stop) {
          s.changed.wait_for(lock, std::chrono::milliseconds(50));
          if (InterruptRequested()) throw Interrupted{};
          // Released while writing and drawing so that workers can store outcomes. A signal missed
          // meanwhile does no harm, since the loop tests the slot again under the lock.
          lock.unlock();
          if (whileWaiting) whileWaiting(index);
          progress.Draw();
          lock.lock();
        }
        // Tested before the outcome: a worker's exception on a later file ends the run even when
        // this file is ready.
        if (s.thrown) std::rethrow_exception(s.thrown);
        if (!s.outcomes[index]) throw Interrupted{};
        outcome = std::move(*s.outcomes[index]);
        s.outcomes[index].reset();
      }
      if (InterruptRequested()) throw Interrupted{};
      deliver(index, outcome);
      progress.ItemDone();
      progress.Draw();
      {
        std::lock_guard lock(s.mutex);
        // Moves the window on by one only after deliver has returned, so a slow delivery holds the
        // workers back.
        s.delivered = index + 1;
      }
      s.changed.notify_all();
    }
  } catch (...) {
    stopAll();
    throw;
  }
  stopAll();
}

}  // namespace vigilon::cli

#pragma once
// Independent data files on several threads, their results in argument
// order.
//
// `work(i)` runs for every index on one of `jobs` threads and gives the
// outcome of file i: the bytes it adds to the output, its counts, or the
// Failure that stopped it (its bytes are then dropped). `deliver(i, outcome)`
// runs on the calling thread, strictly in index order, so the output is the
// same bytes whatever `jobs` is. Workers run at most a few files ahead of
// the delivery, so memory stays bounded. The calling thread draws the
// progress line while it waits. An interrupt (a signal, or Interrupted
// thrown by a worker) stops the run: Run then throws Interrupted after the
// threads have ended; so does a failure thrown by `deliver`.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "commands/runner/progress.h"
#include "engine/data/reading_warnings.h"
#include "engine/trap/failure_policy.h"

namespace vigilon::cli {

struct FileOutcome {
  std::string bytes;
  long sessionsRead = 0;
  long sessionsReported = 0;
  std::optional<Failure> failure;
  // A failure after which what the file gave so far is kept (--salvage):
  // told as a failure, its bytes delivered as a success's.
  std::optional<Failure> salvagedFailure;
  // What the reading found odd (told, failing nothing), and the command
  // that lists it all.
  ReadingWarnings warnings;
  std::string checkCommand;
};

// The number of cores, for --jobs' default.
int DefaultJobs();

// `whileWaiting(i)`, when given, runs on the calling thread while file i,
// the next to be delivered, is still being worked on (at least every 50 ms),
// so that its bytes can be written out as they are made.
void RunInOrder(size_t count, int jobs, const std::function<FileOutcome(size_t)>& work,
                const std::function<void(size_t, FileOutcome&)>& deliver, Progress& progress,
                const std::function<void(size_t)>& whileWaiting = nullptr);

}  // namespace vigilon::cli

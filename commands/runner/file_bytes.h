#pragma once
// The output bytes of one data file, made on a worker thread and written out
// in argument order. Until their file is the next to be written they wait
// in memory up to a bound, beyond it in an unnamed spill file, so that
// memory never grows with a file's output. Once it is the next, the
// delivering thread hands them on (WriteThrough) and from then on the worker
// writes straight into the output.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "engine/trap/failure_policy.h"
#include "host/spill_file.h"

namespace vigilon::cli {

class FileBytes {
 public:
  static constexpr size_t kMemoryBound = 1 << 20;
  static constexpr size_t kWriteSize = 64 * 1024;  // bytes gathered for one write through
  using Writer = std::function<void(std::string_view)>;

  // Adds bytes at the end (worker). Throws a Failure: the spill file's,
  // or the output's when it is written through (OutputFailure says so).
  void Append(std::string_view bytes);
  // Hands the bytes waiting to `writer` and sends every later one on to it,
  // a write's worth at a time (delivering thread, while the worker may still
  // append); Drain hands on the last of them.
  void WriteThrough(const Writer& writer);
  // Hands the bytes waiting to `writer` (once the worker has ended).
  void Drain(const Writer& writer);
  // How the output failed while bytes were written through, if it did.
  std::optional<Failure> OutputFailure() const;

 private:
  void DrainLocked(const Writer& writer);

  mutable std::mutex mutex_;
  std::unique_ptr<SpillFile> spill_;  // the older bytes waiting
  std::string memory_;                // the newest bytes waiting
  Writer through_;
  std::optional<Failure> outputFailure_;
};

}  // namespace vigilon::cli

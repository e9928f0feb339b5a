#pragma once
// The bytes of every data file of a run, into one output in argument order,
// in memory bounded by the number of files worked on at once: each file's
// worker appends to its own FileBytes; the next file in order is written
// straight into the output where the output can be cut back again (a file
// that then fails is cut out of it), and a file finished ahead of its turn
// waits, in memory up to a bound and beyond it on the disk.

#include <cstdint>
#include <memory>
#include <vector>

#include "commands/runner/file_bytes.h"
#include "commands/runner/parallel_files.h"
#include "commands/outputs/output_file.h"

namespace vigilon::cli {

class OrderedOutput {
 public:
  // `output` may be null: each file's bytes are then handed to Deliver's writer.
  OrderedOutput(size_t count, Output* output);

  // Where file `index`'s worker appends.
  FileBytes& Of(size_t index) { return *files_[index]; }
  // For RunInOrder's whileWaiting: file `index` is the next to be delivered.
  void WhileWaiting(size_t index);
  // File `index` has ended: its bytes into the output (all of them, or when
  // it failed none). Throws the output's failure.
  void Deliver(size_t index, const FileOutcome& outcome);
  // The same, into a writer of its own (one output per file); nothing when
  // the file failed.
  void DeliverTo(size_t index, const FileOutcome& outcome, const FileBytes::Writer& writer);

 private:
  Output* output_;
  std::vector<std::unique_ptr<FileBytes>> files_;
  size_t through_ = SIZE_MAX;    // the file written through, if any
  std::uint64_t startedAt_ = 0;  // the output's length when it began
};

}  // namespace vigilon::cli

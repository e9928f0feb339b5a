#pragma once
// Bytes on their way to a file or the printer, kept so that a repeated
// output step writes its text exactly once.
//
// Every byte the program writes has a logical offset. Bytes already held
// (delivered to the target or waiting in the buffer) are not taken again
// when a step that failed is run again after a rollback: the step produces
// the same bytes, so the ones at offsets already held are skipped and only
// the rest is added. Bytes of the failed step that were still waiting are
// dropped on rollback, so nothing half-written is kept from it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vigilon {

// Writes some of the bytes to the target and returns how many (at least one),
// or throws BasicError.
using ByteWriter = std::function<size_t(const char* data, size_t size)>;

class OutputBuffer {
 public:
  explicit OutputBuffer(size_t capacity) : capacity_(capacity) { pending_.reserve(capacity * 2); }

  void Append(std::string_view bytes);
  bool Full() const { return pending_.size() >= capacity_; }
  bool Empty() const { return pending_.empty(); }
  // Hands every waiting byte to the writer; on a failure the bytes not yet
  // taken stay waiting.
  void Flush(const ByteWriter& writer);

  std::uint64_t Mark() const { return produced_; }
  // Back to `mark`; bytes before `keep` that are still waiting stay waiting
  // (whole lines a quit is to keep), and a repetition skips them as held.
  void Rollback(std::uint64_t mark, std::uint64_t keep = 0);

  std::uint64_t Delivered() const { return delivered_; }
  size_t Waiting() const { return pending_.size(); }

 private:
  size_t capacity_;
  std::uint64_t produced_ = 0;   // logical offset of the next byte written
  std::uint64_t delivered_ = 0;  // bytes the target has taken
  std::string pending_;          // bytes from offset delivered_ on, not yet taken
};

}  // namespace vigilon

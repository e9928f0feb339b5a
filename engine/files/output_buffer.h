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
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>

namespace vigilon {

// Writes some of the bytes to the target and returns how many (at least one),
// or throws BasicError.
using ByteWriter = std::function<size_t(const char* data, size_t size)>;

// Hands the bytes to the writer until it has taken them all; `taken` counts
// those taken, also when the writer throws.
void WriteEvery(std::string_view bytes, const ByteWriter& writer, size_t& taken);

class OutputBuffer {
 public:
  explicit OutputBuffer(size_t capacity)
      : capacity_(capacity), allocated_(capacity), data_(std::make_unique<char[]>(capacity)) {}

  // Report lines arrive a few bytes at a time: the usual case is a short
  // copy into room the buffer already has.
  void Append(std::string_view bytes) {
    if (produced_ != delivered_ + size_ || bytes.size() > allocated_ - size_) [[unlikely]] {
      AppendSlowly(bytes);
      return;
    }
    CopyShort(data_.get() + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
    produced_ += bytes.size();
  }
  // Room for `size` bytes to be written in place, or nullptr (a step being
  // run again must go through Append); Took then takes those written.
  char* Room(size_t size) {
    return produced_ == delivered_ + size_ && size <= allocated_ - size_ ? data_.get() + size_ : nullptr;
  }
  void Took(size_t size) {
    size_ += size;
    produced_ += size;
  }
  bool Full() const { return size_ >= capacity_; }
  bool Empty() const { return size_ == 0; }
  // Hands every waiting byte to the writer; on a failure the bytes not yet
  // taken stay waiting.
  void Flush(const ByteWriter& writer);

  std::uint64_t Mark() const { return produced_; }
  // Back to `mark`; bytes before `keep` that are still waiting stay waiting
  // (whole lines a quit is to keep), and a repetition skips them as held.
  void Rollback(std::uint64_t mark, std::uint64_t keep = 0);

  std::uint64_t Delivered() const { return delivered_; }
  size_t Waiting() const { return size_; }

 private:
  // Bytes of a step run again (those already held are skipped), or more
  // than the room left.
  void AppendSlowly(std::string_view bytes);
  // memcpy without a call for the few bytes of a number or a blank run;
  // every access stays within the two ranges.
  static void CopyShort(char* to, const char* from, size_t size) {
    if (size > 16) {
      std::memcpy(to, from, size);
    } else if (size >= 8) {
      std::memcpy(to, from, 8);
      std::memcpy(to + size - 8, from + size - 8, 8);
    } else if (size >= 4) {
      std::memcpy(to, from, 4);
      std::memcpy(to + size - 4, from + size - 4, 4);
    } else if (size > 0) {
      to[0] = from[0];
      to[size / 2] = from[size / 2];
      to[size - 1] = from[size - 1];
    }
  }

  size_t capacity_;
  std::uint64_t produced_ = 0;   // logical offset of the next byte written
  std::uint64_t delivered_ = 0;  // bytes the target has taken
  // Bytes from offset delivered_ on, not yet taken: size_ of them in an
  // allocation of allocated_.
  size_t size_ = 0;
  size_t allocated_;
  std::unique_ptr<char[]> data_;
};

}  // namespace vigilon

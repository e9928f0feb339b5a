/*
 * Logical offsets decide which bytes are new: produced_ falls behind delivered_ + size_ only after
 * a rollback, and appending then skips bytes until it catches up.
 */
#include "engine/files/output_buffer.h"

#include <algorithm>

namespace vigilon {

void OutputBuffer::AppendSlowly(std::string_view bytes) {
  const std::uint64_t held = delivered_ + size_;
  // With 10 bytes held and produced_ at 4, an 8-byte append skips 6 and stores 2.
  if (produced_ < held) {
    const std::uint64_t skip = std::min<std::uint64_t>(held - produced_, bytes.size());
    produced_ += skip;
    bytes.remove_prefix(static_cast<size_t>(skip));
  }
  if (bytes.size() > allocated_ - size_) {
    const size_t grown = std::max(allocated_ * 2, size_ + bytes.size());
    auto data = std::make_unique<char[]>(grown);
    std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    allocated_ = grown;
  }
  if (!bytes.empty()) std::memcpy(data_.get() + size_, bytes.data(), bytes.size());
  size_ += bytes.size();
  produced_ += bytes.size();
}

void WriteEvery(std::string_view bytes, const ByteWriter& writer, size_t& taken) {
  while (taken < bytes.size()) taken += writer(bytes.data() + taken, bytes.size() - taken);
}

void OutputBuffer::Flush(const ByteWriter& writer) {
  size_t taken = 0;
  try {
    WriteEvery(std::string_view(data_.get(), size_), writer, taken);
  } catch (...) {
    // Moving the taken bytes from size_ to delivered_ keeps their sum, so a later flush resends
    // none.
    std::memmove(data_.get(), data_.get() + taken, size_ - taken);
    size_ -= taken;
    delivered_ += taken;
    throw;
  }
  size_ = 0;
  delivered_ += taken;
}

void OutputBuffer::Rollback(std::uint64_t mark, std::uint64_t keep) {
  produced_ = mark;
  // Delivered bytes cannot be withdrawn: with mark 100, delivered_ 120 and 30 waiting, the 30 are
  // dropped and the repetition skips 20.
  keep = std::max({mark, keep, delivered_});
  if (delivered_ + size_ > keep) size_ = static_cast<size_t>(keep - delivered_);
}

}  // namespace vigilon

/*
 * Holds output by logical offset, so a step repeated after Rollback adds only bytes that are not
 * yet held.
 */
#include "console/output_buffer.h"

#include <algorithm>

namespace vigilon {

void OutputBuffer::Append(std::string_view bytes) {
  const std::uint64_t held = delivered_ + pending_.size();
  if (produced_ < held) [[unlikely]] {
    const std::uint64_t skip = std::min<std::uint64_t>(held - produced_, bytes.size());
    produced_ += skip;
    bytes.remove_prefix(static_cast<size_t>(skip));
  }
  pending_.append(bytes);
  produced_ += bytes.size();
}

void OutputBuffer::Flush(const ByteWriter& writer) {
  size_t taken = 0;
  try {
    while (taken < pending_.size()) taken += writer(pending_.data() + taken, pending_.size() - taken);
  } catch (...) {
    // Bytes taken before the throw count as delivered, so the next Flush does not send them twice.
    pending_.erase(0, taken);
    delivered_ += taken;
    throw;
  }
  pending_.clear();
  delivered_ += taken;
}

void OutputBuffer::Rollback(std::uint64_t mark, std::uint64_t keep) {
  produced_ = mark;
  // Delivered bytes cannot be recalled: with delivered_ 100 and mark 40, keep becomes 100 and the
  // repetition skips 60 bytes.
  keep = std::max({mark, keep, delivered_});
  if (delivered_ + pending_.size() > keep) pending_.resize(static_cast<size_t>(keep - delivered_));
}

}  // namespace vigilon

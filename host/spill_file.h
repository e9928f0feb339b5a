#pragma once
// Bytes waiting on the disk instead of in memory: an unnamed temporary file
// that disappears when it is closed, however the program ends.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/files/byte_store.h"

namespace vigilon {

class SpillFile : public ByteStore {
 public:
  // In `folder` (default: the temporary folder, TMPDIR or /tmp). Throws
  // BasicError when no such file can be made.
  explicit SpillFile(const std::string& folder = {});
  ~SpillFile() override;
  SpillFile(const SpillFile&) = delete;
  SpillFile& operator=(const SpillFile&) = delete;

  // Adds the bytes at the end; throws BasicError.
  void Append(std::string_view bytes) override;
  // Up to `size` bytes from `offset`; 0 at the end. Throws BasicError.
  size_t ReadAt(std::uint64_t offset, char* data, size_t size) const override;
  std::uint64_t Size() const override { return size_; }
  // Empty again (its disk space given back).
  void Clear();
  // A name that opens the file again, with an offset of its own, for as
  // long as this object lives.
  std::string ReopenName() const;

 private:
  std::string folder_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

}  // namespace vigilon

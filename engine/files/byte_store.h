#pragma once
// Bytes kept outside memory while a run needs them: appended, read back,
// gone with their owner. The host keeps them in an unnamed temporary file
// (host/spill_file.h); an output that must not hold its data in memory asks
// for one through a ByteStoreMaker.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vigilon {

class ByteStore {
 public:
  virtual ~ByteStore() = default;
  // Adds the bytes at the end; throws BasicError.
  virtual void Append(std::string_view bytes) = 0;
  // Up to `size` bytes from `offset`; 0 at the end. Throws BasicError.
  virtual size_t ReadAt(std::uint64_t offset, char* data, size_t size) const = 0;
  virtual std::uint64_t Size() const = 0;
};

// Bytes kept in memory, where a run is small or a test needs no disk.
class MemoryByteStore final : public ByteStore {
 public:
  void Append(std::string_view bytes) override { bytes_ += bytes; }
  size_t ReadAt(std::uint64_t offset, char* data, size_t size) const override {
    if (offset >= bytes_.size()) return 0;
    return bytes_.copy(data, size, static_cast<size_t>(offset));
  }
  std::uint64_t Size() const override { return bytes_.size(); }

 private:
  std::string bytes_;
};

using ByteStoreMaker = std::function<std::unique_ptr<ByteStore>()>;

}  // namespace vigilon

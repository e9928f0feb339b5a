#pragma once
// Bytes read from a file and held in memory. The allocation starts on a page
// boundary: the kernel copies pages from its cache to such a buffer at
// nearly twice the speed it copies them to one that starts a few bytes into
// a page. Room is made without being filled first, as a read fills it.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

namespace vigilon {

class HeldBytes {
 public:
  HeldBytes() = default;
  HeldBytes(HeldBytes&& other) noexcept { Swap(other); }
  HeldBytes& operator=(HeldBytes&& other) noexcept {
    HeldBytes gone(std::move(*this));
    Swap(other);
    return *this;
  }

  const char* data() const { return bytes_.get(); }
  char* data() { return bytes_.get(); }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  char operator[](size_t at) const { return bytes_.get()[at]; }
  operator std::string_view() const { return std::string_view(bytes_.get(), size_); }

  // Room for at least `count` bytes in all, the held ones kept.
  void Reserve(size_t count) {
    if (count <= capacity_) return;
    Pages grown(static_cast<char*>(::operator new(count, kPage)));
    if (size_ > 0) std::memcpy(grown.get(), bytes_.get(), size_);
    bytes_ = std::move(grown);
    capacity_ = count;
  }
  // `count` more bytes past the held ones, not filled: the caller writes
  // them and then gives the size they really hold with Resize.
  char* Extend(size_t count) {
    if (size_ + count > capacity_) Reserve(std::max(capacity_ * 2, size_ + count));
    char* room = bytes_.get() + size_;
    size_ += count;
    return room;
  }
  // Down to `count` bytes (never more than held).
  void Resize(size_t count) { size_ = std::min(count, size_); }
  void EraseFront(size_t count) {
    count = std::min(count, size_);
    if (count < size_) std::memmove(bytes_.get(), bytes_.get() + count, size_ - count);
    size_ -= count;
  }
  void Clear() { size_ = 0; }
  void Swap(HeldBytes& other) noexcept {
    std::swap(bytes_, other.bytes_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

 private:
  static constexpr std::align_val_t kPage{4096};
  struct FreePages {
    void operator()(char* p) const { ::operator delete(p, kPage); }
  };
  using Pages = std::unique_ptr<char, FreePages>;

  Pages bytes_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace vigilon

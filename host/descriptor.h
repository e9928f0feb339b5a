#pragma once
// A file descriptor owned by one object, closed when it goes; and the
// standard streams, which nobody owns.

#include <string>
#include <string_view>

#include "host/terminal.h"  // IsTerminal, for the standard streams

namespace vigilon {

inline constexpr int kStandardInput = 0;
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor();
  Descriptor(Descriptor&& other) noexcept : fd_(other.Release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  // Opened for reading (close-on-exec); an invalid one when it cannot be.
  static Descriptor OpenForReading(const std::string& path);

  bool Valid() const { return fd_ >= 0; }
  int Get() const { return fd_; }
  // Gives the descriptor up without closing it.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

// A name that opens the descriptor's file again, with an offset of its own
// (an unnamed or unlinked file too), while the descriptor stays open.
std::string ReopenName(int fd);

// Writes every byte to a descriptor (EINTR and short writes taken care of
// by the host's file layer); throws BasicError.
void WriteAll(int fd, std::string_view bytes);

}  // namespace vigilon

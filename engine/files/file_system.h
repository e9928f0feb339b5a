#pragma once
// The file system as the system's text files see it. Paths are the DOS-style
// names the dialogues build (an optional drive letter and colon, "\" between
// directories). Every failure throws BasicError with the system's code.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vigilon {

using FileHandle = int;

// Which file a handle is open on, whatever name reached it (links included).
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // The file must exist.
  virtual FileHandle OpenForReading(const std::string& path) = 0;
  // Opens for writing at the end, creating an empty file when missing.
  virtual FileHandle OpenForAppending(const std::string& path) = 0;
  // Up to `size` bytes from the current place; 0 at the end of the file.
  virtual size_t Read(FileHandle file, char* data, size_t size) = 0;
  // Appends some of the bytes (at least one) and returns how many.
  virtual size_t Write(FileHandle file, const char* data, size_t size) = 0;
  virtual void Close(FileHandle file) = 0;
  virtual FileIdentity Identity(FileHandle file) = 0;

  // For appending over an end-of-file mark: the file's size, a read at an
  // offset that leaves the current place alone, and cutting the file short.
  virtual std::uint64_t Size(FileHandle file) = 0;
  virtual size_t ReadAt(FileHandle file, std::uint64_t offset, char* data, size_t size) = 0;
  virtual void Truncate(FileHandle file, std::uint64_t size) = 0;
  // The file's bytes are on the disk, not only in the system's memory.
  virtual void Sync(FileHandle file) = 0;
  // The disk may start on these bytes now, so that a later Sync has less
  // to wait for; a hint, with no failure.
  virtual void StartWriting(FileHandle, std::uint64_t /*offset*/, std::uint64_t /*length*/) {}
};

}  // namespace vigilon

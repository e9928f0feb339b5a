#pragma once
// The file system of the host: names as the dialogues build them, with drive
// letters mapped to directories, or the host's own paths used verbatim.

#include "engine/files/file_system.h"
#include "host/drive_map.h"

namespace vigilon {

class PosixFileSystem : public FileSystem {
 public:
  // Names in PC-set bytes through the drives' rules (DriveMap::Resolve): the
  // names typed in the dialogues.
  explicit PosixFileSystem(const DriveMap& drives) : drives_(&drives) {}
  // Paths in the host's encoding, opened exactly as given: no drive letters,
  // "\" is a character of a name, no search ignoring case. The names on the
  // command line; a failure the code alone would mislead about (a file
  // locked by another program) carries its cause as its message.
  static PosixFileSystem ForHostPaths() { return PosixFileSystem(nullptr); }

  FileHandle OpenForReading(const std::string& path) override;
  FileHandle OpenForAppending(const std::string& path) override;
  size_t Read(FileHandle file, char* data, size_t size) override;
  size_t Write(FileHandle file, const char* data, size_t size) override;
  void Close(FileHandle file) override;
  FileIdentity Identity(FileHandle file) override;
  std::uint64_t Size(FileHandle file) override;
  size_t ReadAt(FileHandle file, std::uint64_t offset, char* data, size_t size) override;
  void Truncate(FileHandle file, std::uint64_t size) override;
  void Sync(FileHandle file) override;
  void StartWriting(FileHandle file, std::uint64_t offset, std::uint64_t length) override;

 private:
  explicit PosixFileSystem(const DriveMap* drives) : drives_(drives) {}
  FileHandle Open(const std::string& path, int flags);
  const DriveMap* drives_;  // none: host paths
};

}  // namespace vigilon

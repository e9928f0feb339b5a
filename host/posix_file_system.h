#pragma once
// The file system of the host, with drive letters mapped to directories.

#include "host/drive_map.h"
#include "console/file_system.h"

namespace vigilon {

class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(const DriveMap& drives) : drives_(drives) {}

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

 private:
  FileHandle Open(const std::string& path, int flags);
  const DriveMap& drives_;
};

}  // namespace vigilon

#pragma once
// What the file system says of a path, links followed, in one look: the
// file it names (device and inode, so that another name of the same file,
// a hard link or a symbolic link, is the same file), whether it is a
// regular file or a folder, and its size.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/files/file_system.h"

namespace vigilon {

struct PathFacts {
  FileIdentity identity;
  std::uint64_t size = 0;
  bool regular = false;
  bool folder = false;
};

// None when the path names nothing (a dangling link included) or cannot be
// looked at. "-" is standard input's copy once a command has taken it, as
// it is for opening (host/standard_input.h).
std::optional<PathFacts> FactsOf(const std::string& path);

// What an open descriptor is (standard output, say), or none when it is
// closed.
std::optional<PathFacts> FactsOfDescriptor(int descriptor);

// The file a path names (links followed), or none when there is none.
std::optional<FileIdentity> IdentityOf(const std::string& path);

}  // namespace vigilon

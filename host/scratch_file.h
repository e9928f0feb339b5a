#pragma once
// The temporary folder, and a file in it that another library writes by its
// name: unnamed where the folder takes such a file (its name reached through
// /proc/self/fd), else named and removed with this object; gone however the
// program ends in the first case, and however this object goes in the
// second.

#include <string>

#include "host/descriptor.h"

namespace vigilon {

// TMPDIR, else /tmp.
std::string TemporaryFolder();

class NamedScratchFile {
 public:
  // In the temporary folder. Throws BasicError with the file error's code.
  NamedScratchFile();
  ~NamedScratchFile();
  NamedScratchFile(const NamedScratchFile&) = delete;
  NamedScratchFile& operator=(const NamedScratchFile&) = delete;

  const std::string& Name() const { return name_; }

 private:
  Descriptor unnamed_;
  std::string name_;
};

}  // namespace vigilon

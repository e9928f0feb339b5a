/*
 * Provides a path that other code can write to. The constructor first tries an unnamed file, and
 * any failure there leads to mkstemp; an exception is thrown only if that fails as well, carrying
 * the second error.
 */
#include "host/scratch_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "engine/error_codes/basic_error.h"
#include "host/errno_codes.h"

namespace vigilon {

std::string TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder && *folder ? folder : "/tmp";
}

NamedScratchFile::NamedScratchFile() {
  const std::string folder = TemporaryFolder();
  unnamed_ = Descriptor(open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (unnamed_.Valid()) {
    name_ = ReopenName(unnamed_.Get());
    return;
  }
  std::string name = folder + "/vigilon-workbook-XXXXXX";
  const Descriptor made(mkstemp(name.data()));
  if (!made.Valid()) {
    const int error = errno;
    throw BasicError{FileErrorCode(error), {}, error};
  }
  name_ = name;
}

NamedScratchFile::~NamedScratchFile() {
  // An unnamed file has no directory entry, so only the mkstemp path is unlinked.
  if (!unnamed_.Valid() && !name_.empty()) unlink(name_.c_str());
}

}  // namespace vigilon

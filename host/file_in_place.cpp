/*
 * Replaces a file through PublishWholeFile and fills in an empty error message on the way out.
 */
#include "host/file_in_place.h"

#include <cstring>

#include "console/basic_error.h"
#include "host/published_file.h"

namespace vigilon {

void WriteFileInPlace(const std::string& path, std::string_view bytes) {
  try {
    PublishWholeFile(path, bytes, PublishedFile::Mode::Replace);
  } catch (BasicError& error) {
    // Caught by reference, so the rethrow carries the added text.
    if (error.message.empty() && error.osError != 0) error.message = path + ": " + std::strerror(error.osError);
    throw;
  }
}

}  // namespace vigilon

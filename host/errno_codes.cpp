/*
 * Folds the many errno values into a few numbered codes with one switch, so that callers can
 * report a host failure without knowing errno.
 */
#include "host/errno_codes.h"

#include <cerrno>

#include "engine/error_codes/basic_error.h"

namespace vigilon {

int FileErrorCode(int error, bool missingDirectory) {
  switch (error) {
    case ENOENT:
      return missingDirectory ? ErrorCode::PathNotFound : ErrorCode::FileNotFound;
    case ENOTDIR:
      return ErrorCode::PathNotFound;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ErrorCode::DiskFull;
    case EROFS:
    case ETXTBSY:
    // On Linux this is the same number as EAGAIN; a separate case for that would not compile.
    case EWOULDBLOCK:
      return ErrorCode::PermissionDenied;
    case EACCES:
    case EPERM:
    case EISDIR:
      return ErrorCode::PathFileAccessError;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
      return ErrorCode::BadFileName;
    case EMFILE:
    case ENFILE:
      return ErrorCode::TooManyFiles;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return ErrorCode::DiskNotReady;
    // Anything unlisted lands here, EIO included, so every value gets a code.
    default:
      return ErrorCode::DeviceIoError;
  }
}

}  // namespace vigilon

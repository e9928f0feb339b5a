#pragma once
// Host failures as the system's numbered error codes.

namespace vigilon {

// A failed file operation. `missingDirectory` tells a missing file (53) from
// a path whose directory does not exist (76) for ENOENT.
int FileErrorCode(int error, bool missingDirectory = false);

}  // namespace vigilon

#include "host/made_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "console/basic_error.h"
#include "host/errno_codes.h"

namespace vigilon {

namespace {

[[noreturn]] void Fail(int error) { throw BasicError{FileErrorCode(error), {}, error}; }

bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

MadeFolder::MadeFolder(const std::string& path) {
  if (path.empty()) Fail(ENOENT);
  // Every prefix ending before a '/', then the whole path; "a//b" and a
  // trailing '/' make nothing twice.
  std::vector<std::string> steps;
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
    if (path[at - 1] != '/') steps.push_back(path.substr(0, at));
  if (path.back() != '/') steps.push_back(path);
  try {
    for (const std::string& step : steps) {
      if (mkdir(step.c_str(), 0777) == 0) {
        made_.push_back(step);
        continue;
      }
      const int error = errno;
      if (error == EEXIST && IsFolder(step)) continue;
      Fail(error == EEXIST ? ENOTDIR : error);
    }
  } catch (...) {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) rmdir(it->c_str());
    throw;
  }
}

MadeFolder::~MadeFolder() {
  // Only when empty: what the run kept in a folder stays, and so does the
  // folder with it and every one above.
  for (auto it = made_.rbegin(); it != made_.rend(); ++it)
    if (rmdir(it->c_str()) != 0) break;
}

}  // namespace vigilon

#include "host/folders.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "console/basic_error.h"
#include "host/errno_codes.h"

namespace vigilon {

std::vector<std::string> NamesInFolder(const std::string& folder) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return names;
  while (const dirent* entry = readdir(dir.get()))
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      names.emplace_back(entry->d_name);
  return names;
}

OutputFolder::OutputFolder(std::string path, Existing existing) : path_(std::move(path)) {
  if (mkdir(path_.c_str(), 0777) == 0) {
    made_ = true;
    return;
  }
  int error = errno;
  if (error == EEXIST) {
    if (existing == Existing::AsItIs) return;
    struct stat info;
    if (stat(path_.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return;
    error = ENOTDIR;
  }
  throw BasicError{FileErrorCode(error), {}, error};
}

OutputFolder::~OutputFolder() {
  if (made_) rmdir(path_.c_str());  // fails, as it should, when something is in it
}

}  // namespace vigilon

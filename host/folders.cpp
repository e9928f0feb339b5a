#include "host/folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "engine/error_codes/basic_error.h"
#include "host/errno_codes.h"
#include "host/path_names.h"

namespace vigilon {

std::vector<std::string> NamesInFolder(const std::string& folder) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  // An unreadable folder and an empty one look the same to the caller.
  if (!dir) return names;
  while (const dirent* entry = readdir(dir.get()))
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      names.emplace_back(entry->d_name);
  return names;
}

int SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
  close(fd);
  return error;
}

FolderContents ContentsOfFolder(const std::string& folder) {
  FolderContents contents;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return contents;
  while (const dirent* entry = readdir(dir.get())) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    struct stat info;
    const bool looked = fstatat(dirfd(dir.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0;
    if (!looked && errno == ENOENT) continue;  // gone since it was listed
    if (looked && S_ISREG(info.st_mode))
      contents.files.emplace_back(entry->d_name, FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                                                              static_cast<std::uint64_t>(info.st_ino)});
    else
      contents.others.emplace_back(entry->d_name);  // a folder, a link, a device, or one that cannot be looked at
  }
  std::sort(contents.files.begin(), contents.files.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::sort(contents.others.begin(), contents.others.end());
  return contents;
}

bool RemoveIfStill(const std::string& path, const FileIdentity& identity) {
  struct stat info;
  if (lstat(path.c_str(), &info) == 0) {
    const FileIdentity now{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    if (!S_ISREG(info.st_mode) || now != identity) return false;
    if (unlink(path.c_str()) == 0) return true;
  }
  const int error = errno;
  if (error == ENOENT) return false;
  throw BasicError{FileErrorCode(error), {}, error};
}

namespace {

bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// What a name that mkdir found taken is: 0 for a folder, ENOTDIR for
// anything else, ENOENT when it was removed meanwhile.
int TakenBy(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return errno == ENOENT ? ENOENT : ENOTDIR;
  return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

}  // namespace

OutputFolder::OutputFolder(const std::string& path, Existing existing) {
  if (path.empty()) throw BasicError{FileErrorCode(ENOENT), {}, ENOENT};
  // Each folder above it, from the outermost; "a//b" and a trailing '/'
  // make nothing twice.
  std::vector<std::string> above;
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
    if (path[at - 1] != '/' && at + 1 < path.size()) above.push_back(path.substr(0, at));
  const std::string whole = path.size() > 1 && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
  try {
    // A folder above that another run made may be removed by it (its run
    // kept nothing) between our finding it and making ours inside it: then
    // the folders are made again from the outermost.
    constexpr int kTries = 64;
    for (int tries = 1;; ++tries) {
      int error = 0;
      for (const std::string& folder : above) {
        if (mkdir(folder.c_str(), 0777) == 0) {
          made_.push_back(folder);
        } else if ((error = errno == EEXIST ? TakenBy(folder) : errno) != 0) {
          break;
        }
      }
      if (error == 0 && mkdir(whole.c_str(), 0777) == 0) {
        made_.push_back(whole);
        for (const std::string& folder : made_)
          if (const int failed = SyncFolder(FolderOf(folder))) throw BasicError{FileErrorCode(failed), {}, failed};
        return;
      }
      if (error == 0) error = errno;
      if (error == EEXIST) {
        if (existing == Existing::AsItIs) return;
        if ((error = TakenBy(whole)) == 0) return;
      }
      if (error != ENOENT || tries == kTries) throw BasicError{FileErrorCode(error), {}, error};
      std::erase_if(made_, [](const std::string& folder) { return !IsFolder(folder); });
    }
  } catch (...) {
    RemoveMade();
    throw;
  }
}

OutputFolder::~OutputFolder() { RemoveMade(); }

void OutputFolder::RemoveMade() {
  // rmdir fails, as it should, when something is in a folder: that one and
  // those above it stay.
  for (auto it = made_.rbegin(); it != made_.rend(); ++it)
    if (rmdir(it->c_str()) != 0) break;
  made_.clear();
}

}  // namespace vigilon

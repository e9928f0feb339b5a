#pragma once
// Folders: the names a folder holds, and a folder made for a command's
// files.

#include <string>
#include <utility>
#include <vector>

#include "engine/files/file_system.h"

namespace vigilon {

// The names of the entries of `folder` ("." and ".." not among them), as
// the file system spells them; none when it cannot be read.
std::vector<std::string> NamesInFolder(const std::string& folder);

// Syncs a folder's entries to the disk (a name just made, linked or renamed
// in it): 0, or the error. File systems that cannot sync a folder say
// EINVAL; that is no failure.
int SyncFolder(const std::string& folder);

// What a folder holds, each entry as it is itself (a link not followed),
// by name: its regular files with the file each is, and the names of
// everything else (a folder, a link, a device). Nothing when it cannot be
// read.
struct FolderContents {
  std::vector<std::pair<std::string, FileIdentity>> files;
  std::vector<std::string> others;
};
FolderContents ContentsOfFolder(const std::string& folder);

// Removes the file at `path` when it is still the regular file `identity`,
// never what has taken its name since. Whether it was removed (not when it
// is gone or another file now); throws BasicError when it cannot be.
bool RemoveIfStill(const std::string& path, const FileIdentity& identity);

// A folder a command puts its files in: made when it is missing, with every
// missing folder above it (as mkdir -p does), and when this goes (unless
// kept) the folders it made removed again, deepest first, each only if it
// is empty, so that nothing put in them is lost. A name that already
// exists is used as it is: with Existing::MustBeFolder only a folder
// (anything else fails as ENOTDIR), with Existing::AsItIs anything (a file
// in it then fails on its own). Failures throw BasicError with the file
// error's code, and leave nothing made. Every folder made is synced into
// the folder above it, so that it outlives a power cut with the files
// later put in it.
class OutputFolder {
 public:
  enum class Existing { MustBeFolder, AsItIs };
  OutputFolder(const std::string& path, Existing existing);
  ~OutputFolder();
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;

  // This run made it.
  bool Made() const { return !made_.empty(); }
  // It stays, whatever it holds, and so does every folder made above it.
  void Keep() { made_.clear(); }

 private:
  void RemoveMade();
  std::vector<std::string> made_;  // outermost first
};

}  // namespace vigilon

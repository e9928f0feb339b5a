/*
 * Turns a DOS-style name into a host path in two stages. Resolve first swaps the drive prefix for
 * its mapped directory, turns backslashes into slashes and tries the name as typed. Only when that
 * finds nothing does it walk the components, listing directories for an entry that differs in
 * case. Drive letters are stored and looked up in upper case, so "c" and "C" are one drive.
 */
#include "host/drive_map.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <vector>

#include "engine/error_codes/basic_error.h"
#include "host/host_names.h"

namespace vigilon {

namespace {

bool Exists(const std::string& path) {
  struct stat info;
  // lstat does not follow links, so a dangling link counts as existing and keeps its name.
  return lstat(path.c_str(), &info) == 0;
}

std::string Join(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

// The host name of the entry of `directory` that is the PC-set name
// `pcName` ignoring case; the name in the host's spelling when there is none.
std::string FindIgnoringCase(const std::string& directory, const std::string& pcName) {
  std::string found = PcNameToHost(pcName);
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (!dir) return found;
  while (dirent* entry = readdir(dir)) {
    std::optional<std::string> entryName = HostNameToPc(entry->d_name);
    // Entries with no PC-set spelling cannot match; among names differing only in case, the first
    // one listed wins.
    if (entryName && SameNameIgnoringCase(*entryName, pcName)) {
      found = entry->d_name;
      break;
    }
  }
  closedir(dir);
  return found;
}

}  // namespace

void DriveMap::Map(char letter, const std::string& directory) {
  drives_[static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))] = directory;
}

bool DriveMap::IsMapped(char letter) const {
  return drives_.count(static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))) > 0;
}

std::string DriveMap::Resolve(const std::string& dosPath) const {
  std::string rest = dosPath;
  std::string base;
  if (rest.size() >= 2 && std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':') {
    auto it = drives_.find(static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0]))));
    if (it == drives_.end()) throw BasicError{ErrorCode::DiskNotReady};
    // An empty directory becomes "." so that "C:\X" gives "./X"; left empty, the root case below
    // would make it "/X".
    base = it->second.empty() ? "." : it->second;
    rest = rest.substr(2);
  }
  for (char& c : rest)
    if (c == '\\') c = '/';
  // A leading slash means the top of the drive: with C on "/srv", "C:\A\B" gives "/srv/A/B".
  // Without a drive it means the host's root.
  if (!rest.empty() && rest[0] == '/') {
    if (base.empty()) base = "/";
    rest = rest.substr(1);
  }
  std::string exact = Join(base, PcNameToHost(rest));
  if (rest.empty() || Exists(exact)) return exact;

  std::vector<std::string> parts;
  for (size_t start = 0; start <= rest.size();) {
    size_t slash = rest.find('/', start);
    if (slash == std::string::npos) slash = rest.size();
    if (slash > start) parts.push_back(rest.substr(start, slash - start));
    start = slash + 1;
  }
  std::string path = base;
  bool searching = true;
  for (const std::string& part : parts) {
    std::string next = Join(path, PcNameToHost(part));
    if (searching && !Exists(next) && part != "." && part != "..") {
      next = Join(path, FindIgnoringCase(path, part));
      // Once a component has no match, nothing below it can exist, so the remaining ones are
      // joined as typed without listing directories.
      searching = Exists(next);
    }
    path = next;
  }
  // Splitting drops empty parts, and with them a trailing slash, which is put back here.
  if (!rest.empty() && rest.back() == '/') path += "/";
  return path;
}

}  // namespace vigilon

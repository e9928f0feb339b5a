#pragma once
// Drive letters and DOS-style paths on the host's file system.

#include <map>
#include <string>

namespace vigilon {

class DriveMap {
 public:
  void Map(char letter, const std::string& directory);
  bool IsMapped(char letter) const;

  // The host path for a name as the dialogues build it, in PC-set bytes: an
  // optional drive prefix, "\" or "/" between directories. The name is
  // spelt in UTF-8 for the host; a drive's directory is used as given. A
  // drive that is not mapped throws error 71. Where the exact name does not exist, an existing entry
  // is found case-insensitively, component by component; the rest is kept
  // as typed (so a new file gets the name as typed).
  std::string Resolve(const std::string& dosPath) const;

 private:
  std::map<char, std::string> drives_;
};

}  // namespace vigilon

#pragma once
// A folder a run writes its outputs into: made when it is not there yet,
// with every missing folder above it (as mkdir -p does), and the folders it
// made removed again, deepest first, when the run kept nothing in them.

#include <string>
#include <vector>

namespace vigilon {

class MadeFolder {
 public:
  // Throws BasicError when the folder can be neither found nor made (a
  // file of that name is ENOTDIR).
  explicit MadeFolder(const std::string& path);
  ~MadeFolder();
  MadeFolder(const MadeFolder&) = delete;
  MadeFolder& operator=(const MadeFolder&) = delete;
  // The run keeps what it wrote: nothing is removed.
  void Keep() { made_.clear(); }
  bool Made() const { return !made_.empty(); }

 private:
  std::vector<std::string> made_;  // outermost first
};

}  // namespace vigilon

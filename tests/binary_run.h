#pragma once
// Runs the real binary headless in a scratch directory: keys in; exit
// status, standard output and error, the screen log and the files out.

#include <map>
#include <string>
#include <vector>

namespace vigilon::testing {

struct LoggedScreen {
  std::string header;  // "@@ screen N wait=... cursor=ROW,COL"
  std::vector<std::string> rows, colours;
  bool Shows(const std::string& text) const;
};

struct BinaryRun {
  int status = -1;
  std::string out, err, log;
  std::vector<LoggedScreen> screens;
  std::map<std::string, std::string> files;  // every file of the directory afterwards
};

// `files` are written into the scratch directory first (names may hold
// sub-directories). Drive B is mapped to that directory.
BinaryRun RunBinary(const std::string& keys, const std::map<std::string, std::string>& files = {},
                    const std::string& args = "");

// Text at a column: the row as the screen log shows it.
std::string At(int column, const std::string& text);

}  // namespace vigilon::testing

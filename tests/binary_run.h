#pragma once
// Runs the real binary headless in a scratch directory: keys in; exit
// status, standard output and error, the screen log and the files out.

#include <sys/types.h>

#include <functional>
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

// The binary running headless while the test acts on it: keys typed through
// a pipe when the test chooses, signals sent, the work directory watched.
class LiveRun {
 public:
  // `environment` entries are NAME=VALUE, added to the binary's.
  LiveRun(const std::map<std::string, std::string>& files, const std::string& args,
          const std::vector<std::string>& environment = {});
  ~LiveRun();
  LiveRun(const LiveRun&) = delete;
  LiveRun& operator=(const LiveRun&) = delete;

  std::string Work() const { return dir_ + "/work"; }
  void Type(const std::string& keys);
  // No more keys: the key script ends.
  void EndKeys();
  void Signal(int signal);
  std::string ScreenLog() const;
  // Waits up to `ms` for the screen log to show the text.
  bool WaitForScreen(const std::string& text, int ms);
  bool WaitFor(const std::function<bool()>& condition, int ms);
  // Waits up to `ms` for the binary to end.
  bool Exited(int ms);
  // Ends the keys, waits up to `ms` for the end (status -2 when it had to be
  // killed) and gathers what the run left.
  BinaryRun Finish(int ms = 10000);

 private:
  std::string dir_;
  pid_t pid_ = -1;
  int keys_ = -1;
  int status_ = 0;
  bool reaped_ = false;
};

// Text at a column: the row as the screen log shows it.
std::string At(int column, const std::string& text);

}  // namespace vigilon::testing

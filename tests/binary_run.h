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

// How the child is set up beyond its keys, files and arguments.
struct RunSetup {
  // The directory the program works in (a small file system, say); a fresh
  // one when empty. Its files are collected afterwards all the same.
  std::string workDir;
  // RLIMIT_FSIZE of the child in bytes, as `ulimit -f` would set it; < 0: none.
  long long fileSizeLimit = -1;
  // The screen log is written too (a size limit applies to it as well).
  bool screenLog = true;
  // Called with the working directory once the files are in it.
  std::function<void(const std::string&)> prepare;
  // NAME=VALUE entries added to the child's environment.
  std::vector<std::string> environment;
  // --verbose: the summary after the end, which a run from a script
  // otherwise leaves out.
  bool verbose = true;
};

// `files` are written into the scratch directory first (names may hold
// sub-directories). Drive B is mapped to that directory.
BinaryRun RunBinary(const std::string& keys, const std::map<std::string, std::string>& files = {},
                    const std::string& args = "", const RunSetup& setup = {});

// A run whose keys are typed while it works (through a FIFO), so that a test
// can change the world between two keys (free a disk, supply a file, read a
// printer FIFO) or send the program a signal. The program runs in a process
// group of its own, so that signals meant for it reach only it.
class LiveRun {
 public:
  LiveRun(const std::map<std::string, std::string>& files, const std::string& args = "", const RunSetup& setup = {});
  ~LiveRun();
  LiveRun(const LiveRun&) = delete;
  LiveRun& operator=(const LiveRun&) = delete;

  void Type(const std::string& keys);
  // No more keys: the key script ends.
  void EndKeys();
  void Signal(int signal);
  std::string ScreenLog() const;
  // Waits until the last logged screen shows the text; false after the timeout.
  bool WaitFor(const std::string& text, int timeoutMs = 20000);
  bool WaitFor(const std::function<bool()>& condition, int timeoutMs);
  // Waits up to `timeoutMs` for the program to end.
  bool Exited(int timeoutMs);
  // Ends the keys, waits up to `timeoutMs` for the end (status -2 when the
  // program had to be killed) and collects what it left.
  BinaryRun Finish(int timeoutMs = 20000);

  const std::string& WorkDir() const { return work_; }
  // The program's process (the shell that started it became the program).
  pid_t Pid() const { return child_; }

 private:
  std::string dir_, work_;
  bool ownWork_ = true;
  pid_t child_ = -1;
  int keysFd_ = -1;
  int status_ = -1;  // once reaped
};

// A file system on a loop device whose 64 MB backing image sits in a tmpfs
// of `tmpfsSize` of its own, all in a fresh folder under /tmp, unmounted,
// detached and removed at the end. `makeFs` is the command that makes the
// file system, given the image after it. Needs root and a loop device;
// Mounted() says whether it worked.
class LoopDisk {
 public:
  LoopDisk(const std::string& tmpfsSize, const std::string& makeFs);
  ~LoopDisk();
  LoopDisk(const LoopDisk&) = delete;
  LoopDisk& operator=(const LoopDisk&) = delete;
  bool Mounted() const { return mounted_; }
  const std::string& Path() const { return mount_; }

 protected:
  std::string dir_, backing_, mount_, device_;
  bool mounted_ = false;
};

// A disk that takes the bytes and then loses them: an ext2 image whose
// backing file sits in a 3 MB tmpfs. The file system believes it has
// 64 MB, takes every write into memory and fails only when the bytes go to
// the disk (a sync).
class LyingDisk : public LoopDisk {
 public:
  LyingDisk() : LoopDisk("3m", "mkfs.ext2 -q -F") {}
};

// A disk on which a file's reads fail part way, as on a failing drive: an
// ext4 image without a journal (a file one extent). Place writes a file and
// then cuts the backing file after the file's first `readable` bytes, so
// that reading beyond them fails with EIO.
class FailingReadDisk : public LoopDisk {
 public:
  FailingReadDisk() : LoopDisk("80m", "mkfs.ext4 -q -F -O ^has_journal -b 4096") {}
  // `readable` a multiple of 4096, below the file's size. Once only: the
  // disk is read-only afterwards. False when it could not be done.
  bool Place(const std::string& name, const std::string& bytes, size_t readable);
};

// A tmpfs of the given size mounted on a fresh directory, unmounted and
// removed at the end. Mounting needs root; Mounted() says whether it worked.
class SmallDisk {
 public:
  explicit SmallDisk(size_t bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool Mounted() const { return mounted_; }
  const std::string& Path() const { return path_; }
  // Fills the disk with FILLER, leaving `bytes` free (whole pages).
  void LeaveFree(size_t bytes);
  // Removes FILLER: the disk has room again.
  void Free();

 private:
  std::string path_;
  bool mounted_ = false;
};

// Every file below `dir`, by its path from there.
std::map<std::string, std::string> CollectFiles(const std::string& dir);

// Text at a column: the row as the screen log shows it.
std::string At(int column, const std::string& text);

}  // namespace vigilon::testing

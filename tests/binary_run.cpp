/*
 * Runs the program under test in a scratch directory and gathers its exit status, output, screen
 * log and files. RunBinary does so in one go with the keys in a regular file, while LiveRun feeds
 * them through a FIFO so that a test can react to the screen; both end in Collected, which reads
 * the results and then deletes the directory. The disk classes mount file systems that run out of
 * room or fail on reads, and mounted_ records whether the mount worked.
 */
#include "tests/binary_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/command_run.h"

namespace vigilon::testing {

namespace {

// A block is a header line, 25 text rows, one line that is dropped, and 25 colour rows. A log read
// while it is still being written can end inside a block; that screen is kept with the rows it
// has.
std::vector<LoggedScreen> Screens(const std::string& log) {
  std::vector<LoggedScreen> screens;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("@@ screen", 0) != 0) continue;
    LoggedScreen s;
    s.header = line;
    for (int i = 0; i < 25 && std::getline(in, line); ++i) s.rows.push_back(line);
    std::getline(in, line);
    for (int i = 0; i < 25 && std::getline(in, line); ++i) s.colours.push_back(line);
    screens.push_back(s);
  }
  return screens;
}

// Descends into subdirectories, so the keys are paths relative to the first directory, such as
// "sub/name". A directory that cannot be opened adds nothing.
void Collect(const std::string& dir, const std::string& prefix, std::map<std::string, std::string>& files) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (dirent* entry = readdir(d)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string path = dir + "/" + name;
    struct stat info;
    if (stat(path.c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode))
      Collect(path, prefix + name + "/", files);
    else if (S_ISREG(info.st_mode))
      files[prefix + name] = ReadFileBytes(path);  // a FIFO would block
  }
  closedir(d);
}

// The scratch directory (keys, logs, output) and the working directory.
struct Scratch {
  std::string dir, work;
  bool ownWork = true;
};

Scratch MakeScratch(const std::map<std::string, std::string>& files, const RunSetup& setup) {
  char name[] = "/tmp/vigilon-run-XXXXXX";
  Scratch s;
  s.dir = mkdtemp(name);
  s.ownWork = setup.workDir.empty();
  s.work = s.ownWork ? s.dir + "/work" : setup.workDir;
  // For a given workDir that exists already this fails without effect, which is why the result is
  // not looked at.
  mkdir(s.work.c_str(), 0755);
  for (const auto& [file, content] : files) {
    std::string path = s.work + "/" + file;
    // Makes each parent directory in turn, outermost first: for "a/b/c.txt" it makes a, then a/b.
    // The search starts past the working directory's own path.
    for (size_t slash = path.find('/', s.work.size() + 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
      mkdir(path.substr(0, slash).c_str(), 0755);
    std::ofstream(path, std::ios::binary) << content;
  }
  if (setup.prepare) setup.prepare(s.work);
  return s;
}

// Starts the binary in the working directory; the size limit and the
// default SIGXFSZ action apply to the child alone.
pid_t Launch(const Scratch& s, const std::string& args, const RunSetup& setup) {
  // The exec replaces the shell, so the child's pid is the program's own and signals and the exit
  // status pass through no shell. Output goes to files, so the program cannot block on a full
  // pipe.
  std::string command = "cd '" + s.work + "' && exec " VIGILON_BINARY " --keys '" + s.dir + "/keys'" +
                        (setup.screenLog ? " --screen-log '" + s.dir + "/screen.log'" : std::string()) +
                        (setup.verbose ? " --verbose" : "") + " --drive B=. " + args + " >'" + s.dir + "/out' 2>'" +
                        s.dir + "/err' </dev/null";
  pid_t child = fork();
  if (child == 0) {
    // In a group of its own the child is not hit by signals sent to the test's group, such as an
    // interrupt from the terminal.
    setpgid(0, 0);
    for (const std::string& variable : setup.environment) putenv(const_cast<char*>(variable.c_str()));
    // Ignored signals stay ignored across exec, and LiveRun ignores SIGPIPE in this process, so
    // the defaults are restored here.
    signal(SIGXFSZ, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    // Zero is a real limit; a negative value means none. The limit also covers the redirected
    // output and the screen log.
    if (setup.fileSizeLimit >= 0) {
      rlimit limit{static_cast<rlim_t>(setup.fileSizeLimit), static_cast<rlim_t>(setup.fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    // _exit leaves the buffers copied from the parent unflushed, so nothing is written twice.
    _exit(127);
  }
  return child;
}

// The exit status as a shell gives it: 128 + the signal for a killed child.
int WaitForExit(pid_t child) {
  // A wait interrupted by a signal is repeated. A child killed by SIGKILL, signal 9, gives 137.
  int raw = 0;
  while (waitpid(child, &raw, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}

BinaryRun Collected(const Scratch& s, int status) {
  BinaryRun run;
  run.status = status;
  run.out = ReadFileBytes(s.dir + "/out");
  run.err = ReadFileBytes(s.dir + "/err");
  run.log = ReadFileBytes(s.dir + "/screen.log");
  run.screens = Screens(run.log);
  Collect(s.work, "", run.files);
  // Comes last, since all results are read from here. A workDir given by the setup lies outside
  // and survives.
  std::system(("rm -rf '" + s.dir + "'").c_str());
  return run;
}

}  // namespace

std::map<std::string, std::string> CollectFiles(const std::string& dir) {
  std::map<std::string, std::string> files;
  Collect(dir, "", files);
  return files;
}

bool LoggedScreen::Shows(const std::string& text) const {
  for (const auto& row : rows)
    if (row.find(text) != std::string::npos) return true;
  return false;
}

std::string At(int column, const std::string& text) { return std::string(static_cast<size_t>(column - 1), ' ') + text; }

BinaryRun RunBinary(const std::string& keys, const std::map<std::string, std::string>& files, const std::string& args,
                    const RunSetup& setup) {
  Scratch s = MakeScratch(files, setup);
  // The temporary stream is closed at the end of this statement, so the keys are complete before
  // the program starts.
  std::ofstream(s.dir + "/keys", std::ios::binary) << keys;
  return Collected(s, WaitForExit(Launch(s, args, setup)));
}

LiveRun::LiveRun(const std::map<std::string, std::string>& files, const std::string& args, const RunSetup& setup) {
  signal(SIGPIPE, SIG_IGN);  // a program that ended early is seen by Finish
  Scratch s = MakeScratch(files, setup);
  dir_ = s.dir;
  work_ = s.work;
  ownWork_ = s.ownWork;
  // The FIFO must exist before the launch, because the program opens it by name.
  mkfifo((dir_ + "/keys").c_str(), 0600);
  child_ = Launch(s, args, setup);
  // The program opens its keys first of all; wait for it to do so.
  for (int i = 0; i < 1000 && keysFd_ < 0; ++i) {
    // Opening a FIFO for writing without blocking fails until a reader has it open, hence the
    // retries, up to about 10 seconds. A blocking open would hang if the program ended before
    // opening its keys. Close-on-exec keeps other children from holding the write end, which would
    // delay the end of the keys.
    keysFd_ = open((dir_ + "/keys").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (keysFd_ < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Back to blocking, so that Type waits for room in the pipe instead of losing keys.
  if (keysFd_ >= 0) fcntl(keysFd_, F_SETFL, fcntl(keysFd_, F_GETFL) & ~O_NONBLOCK);
}

LiveRun::~LiveRun() {
  if (keysFd_ >= 0) close(keysFd_);
  if (child_ > 0 && status_ < 0) {
    kill(child_, SIGKILL);
    WaitForExit(child_);
  }
  // Finish empties dir_ when Collected takes over the removal.
  if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
}

void LiveRun::Type(const std::string& keys) {
  size_t done = 0;
  // A write may take only part of the keys, so it resumes after the bytes already taken. An
  // interrupted write is repeated; another error, such as a closed reader, ends the typing
  // quietly.
  while (keysFd_ >= 0 && done < keys.size()) {
    ssize_t put = write(keysFd_, keys.data() + done, keys.size() - done);
    if (put <= 0 && errno != EINTR) break;
    if (put > 0) done += static_cast<size_t>(put);
  }
}

void LiveRun::EndKeys() {
  // Closing the write end is what the program sees as the end of its keys. The -1 makes later
  // calls to Type or EndKeys do nothing.
  if (keysFd_ >= 0) close(keysFd_);
  keysFd_ = -1;
}

void LiveRun::Signal(int signal) {
  if (status_ < 0) kill(child_, signal);
}

std::string LiveRun::ScreenLog() const { return ReadFileBytes(dir_ + "/screen.log"); }

bool LiveRun::WaitFor(const std::function<bool()>& condition, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The condition is tested before the deadline, so even a timeout of 0 checks once.
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

bool LiveRun::WaitFor(const std::string& text, int timeoutMs) {
  return WaitFor(
      [&] {
        // Only the latest screen counts; text that has since been replaced does not match.
        std::vector<LoggedScreen> screens = Screens(ScreenLog());
        return !screens.empty() && screens.back().Shows(text);
      },
      timeoutMs);
}

bool LiveRun::Exited(int timeoutMs) {
  return WaitFor(
      [&] {
        // A child can be reaped only once, so the status is kept for later calls.
        if (status_ >= 0) return true;
        int raw = 0;
        if (waitpid(child_, &raw, WNOHANG) != child_) return false;
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : 0;
        return true;
      },
      timeoutMs);
}

BinaryRun LiveRun::Finish(int timeoutMs) {
  // The keys end first, so that a program waiting for input can finish by itself before the
  // timeout.
  EndKeys();
  if (!Exited(timeoutMs)) {
    kill(child_, SIGKILL);
    WaitForExit(child_);
    status_ = -2;  // did not end in time
  }
  Scratch s{dir_, work_, ownWork_};
  dir_.clear();
  return Collected(s, status_);
}

LoopDisk::LoopDisk(const std::string& tmpfsSize, const std::string& makeFs) {
  char name[] = "/tmp/vigilon-loop-XXXXXX";
  // The user check comes first, so without root no directory is made and the destructor finds
  // nothing to undo.
  if (geteuid() != 0 || !mkdtemp(name)) return;
  dir_ = name;
  backing_ = dir_ + "/backing";
  mount_ = dir_ + "/disk";
  // The image is a sparse file of 64 MB. With a smaller tmpfs beneath it, the disk reports more
  // room than its backing can store.
  const std::string image = backing_ + "/image", devicePath = dir_ + "/device";
  // The file system is made on the image itself: made through the device,
  // it would be written out through a tmpfs too small for it to hold.
  if (std::system(("mkdir -p '" + backing_ + "' '" + mount_ + "' && mount -t tmpfs -o size=" + tmpfsSize + " tmpfs '" +
                   backing_ + "' && truncate -s 64M '" + image + "' && " + makeFs + " '" + image +
                   "' >/dev/null 2>&1 && losetup -f --show '" + image + "' > '" + devicePath + "' 2>/dev/null")
                      .c_str()) != 0)
    return;
  std::ifstream in(devicePath);
  std::getline(in, device_);
  mounted_ = !device_.empty() && std::system(("mount '" + device_ + "' '" + mount_ + "' 2>/dev/null").c_str()) == 0;
}

LoopDisk::~LoopDisk() {
  // Undone in reverse order of setup, because each layer holds the one below it in use.
  if (mounted_) umount2(mount_.c_str(), MNT_DETACH);
  if (!device_.empty()) std::system(("losetup -d '" + device_ + "'").c_str());
  if (!backing_.empty()) umount2(backing_.c_str(), MNT_DETACH);
  if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
}

bool FailingReadDisk::Place(const std::string& name, const std::string& bytes, size_t readable) {
  if (!mounted_) return false;
  WriteFileBytes(mount_ + "/" + name, bytes);
  // The file's first block, from the file system's own map of it.
  const std::string where = dir_ + "/where";
  // Cleared before the unmount, so that the destructor does not unmount again after a failure
  // below.
  mounted_ = false;
  // From an extent such as (0-3):1234 this takes 1234. The pattern needs a first extent of at
  // least two blocks; a single block is listed without a range, and Place then gives false.
  if (std::system(("sync && umount '" + mount_ + "' && debugfs -R 'stat " + name + "' '" + device_ +
                   "' 2>/dev/null | grep -o '(0-[0-9]*):[0-9]*' | cut -d: -f2 > '" + where + "'")
                      .c_str()) != 0)
    return false;
  std::ifstream in(where);
  long first = -1;
  if (!(in >> first) || first <= 0) return false;
  // Cut the backing file, not the device: the device keeps its size, and
  // its reads beyond the backing file's end fail.
  const long cut = first * 4096 + static_cast<long>(readable);
  mounted_ = std::system(("truncate -s " + std::to_string(cut) + " '" + backing_ + "/image' && mount -o ro '" +
                          device_ + "' '" + mount_ + "' 2>/dev/null")
                             .c_str()) == 0;
  return mounted_;
}

SmallDisk::SmallDisk(size_t bytes) {
  char name[] = "/tmp/vigilon-disk-XXXXXX";
  path_ = mkdtemp(name);
  std::string options = "size=" + std::to_string(bytes);
  mounted_ = mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
  if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  rmdir(path_.c_str());
}

void SmallDisk::LeaveFree(size_t bytes) {
  std::string filler = path_ + "/FILLER";
  int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::string block(4096, 'F');
  off_t size = 0;
  // Writes until the disk refuses more, so that size is all the room there was.
  for (;;) {
    ssize_t put = write(fd, block.data(), block.size());
    if (put <= 0) break;
    size += put;
  }
  const off_t page = 4096;
  off_t room = (static_cast<off_t>(bytes) + page - 1) / page * page;
  // Space is given back in whole pages, rounded up: for 5000 bytes room is 8192, and a filler of
  // 40960 shrinks to 32768. A filler no larger than room is emptied.
  if (ftruncate(fd, size > room ? (size - room) / page * page : 0) != 0) {
  }
  close(fd);
}

void SmallDisk::Free() { unlink((path_ + "/FILLER").c_str()); }

}  // namespace vigilon::testing

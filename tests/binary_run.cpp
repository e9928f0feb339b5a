#include "tests/binary_run.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vigilon::testing {

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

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

void Collect(const std::string& dir, const std::string& prefix, std::map<std::string, std::string>& files) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (dirent* entry = readdir(d)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string path = dir + "/" + name;
    struct stat info;
    if (stat(path.c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) Collect(path, prefix + name + "/", files);
    else if (S_ISREG(info.st_mode)) files[prefix + name] = ReadAll(path);  // not a FIFO
  }
  closedir(d);
}

}  // namespace

bool LoggedScreen::Shows(const std::string& text) const {
  for (const auto& row : rows)
    if (row.find(text) != std::string::npos) return true;
  return false;
}

std::string At(int column, const std::string& text) { return std::string(static_cast<size_t>(column - 1), ' ') + text; }

namespace {

// A scratch directory with the files written into its "work" folder.
std::string MakeScratch(const std::map<std::string, std::string>& files) {
  char name[] = "/tmp/vigilon-run-XXXXXX";
  std::string dir = mkdtemp(name);
  std::string work = dir + "/work";
  mkdir(work.c_str(), 0755);
  for (const auto& [file, content] : files) {
    std::string path = work + "/" + file;
    for (size_t slash = path.find('/', work.size() + 1); slash != std::string::npos; slash = path.find('/', slash + 1))
      mkdir(path.substr(0, slash).c_str(), 0755);
    std::ofstream(path, std::ios::binary) << content;
  }
  return dir;
}

// What the run left: output, errors, the screen log and the files.
BinaryRun Gather(const std::string& dir, int rawStatus) {
  BinaryRun run;
  run.status = WIFEXITED(rawStatus) ? WEXITSTATUS(rawStatus) : -1;
  run.out = ReadAll(dir + "/out");
  run.err = ReadAll(dir + "/err");
  run.log = ReadAll(dir + "/screen.log");
  run.screens = Screens(run.log);
  Collect(dir + "/work", "", run.files);
  return run;
}

const char* const kCommonArgs = " --screen-log ../screen.log --drive B=. ";

}  // namespace

BinaryRun RunBinary(const std::string& keys, const std::map<std::string, std::string>& files,
                    const std::string& args) {
  std::string dir = MakeScratch(files);
  std::ofstream(dir + "/keys", std::ios::binary) << keys;
  std::string command = "cd '" + dir + "/work' && " VIGILON_BINARY " --keys ../keys" + std::string(kCommonArgs) +
                        args + " >../out 2>../err </dev/null";
  BinaryRun run = Gather(dir, std::system(command.c_str()));
  std::system(("rm -rf '" + dir + "'").c_str());
  return run;
}

LiveRun::LiveRun(const std::map<std::string, std::string>& files, const std::string& args,
                 const std::vector<std::string>& environment)
    : dir_(MakeScratch(files)) {
  int keys[2];
  if (pipe(keys) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    dup2(keys[0], STDIN_FILENO);
    close(keys[0]);
    close(keys[1]);
    setpgid(0, 0);  // signals meant for the binary reach only it and its children
    for (const std::string& variable : environment) putenv(const_cast<char*>(variable.c_str()));
    std::string command = "cd '" + dir_ + "/work' && exec " VIGILON_BINARY " --keys -" + std::string(kCommonArgs) +
                          args + " >../out 2>../err";
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(keys[0]);
  keys_ = keys[1];
}

LiveRun::~LiveRun() {
  if (keys_ >= 0) close(keys_);
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
  }
  std::system(("rm -rf '" + dir_ + "'").c_str());
}

void LiveRun::Type(const std::string& keys) {
  if (keys_ >= 0 && write(keys_, keys.data(), keys.size()) < 0) {
    // The binary has ended; Finish tells.
  }
}

void LiveRun::EndKeys() {
  if (keys_ >= 0) close(keys_);
  keys_ = -1;
}

bool LiveRun::WaitFor(const std::function<bool()>& condition, int ms) {
  for (int waited = 0; waited < ms; waited += 10) {
    if (condition()) return true;
    usleep(10000);
  }
  return condition();
}

std::string LiveRun::ScreenLog() const { return ReadAll(dir_ + "/screen.log"); }

bool LiveRun::WaitForScreen(const std::string& text, int ms) {
  return WaitFor([&] { return ScreenLog().find(text) != std::string::npos; }, ms);
}

bool LiveRun::Exited(int ms) {
  return WaitFor([&] { return reaped_ || (reaped_ = waitpid(pid_, &status_, WNOHANG) == pid_); }, ms);
}

void LiveRun::Signal(int signal) { kill(pid_, signal); }

BinaryRun LiveRun::Finish(int ms) {
  EndKeys();
  if (!Exited(ms)) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
    reaped_ = true;
    BinaryRun run = Gather(dir_, status_);
    run.status = -2;  // did not end in time
    return run;
  }
  return Gather(dir_, status_);
}

}  // namespace vigilon::testing

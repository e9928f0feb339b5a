/*
 * Runs the binary through /bin/sh in a temporary folder and gathers what it leaves. RunCommand
 * writes the input files, builds one shell line, forks, applies the terminal and size limit in the
 * child, and reads results only after waitpid. The small helpers read and write whole files, poll
 * for a condition and list a process's open descriptors through /proc.
 */
#include "tests/command_run.h"

#include "tests/binary_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace vigilon::testing {

std::string ReadFileBytes(const std::string& path) {
  // A file that cannot be opened gives an empty string, the same as an empty file.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

std::vector<OpenFile> OpenFilesOf(pid_t pid) {
  std::vector<OpenFile> open;
  // The process may close a descriptor, or end, while it is looked at.
  std::error_code error;
  for (std::filesystem::directory_iterator fd("/proc/" + std::to_string(pid) + "/fd", error), end; !error && fd != end;
       fd.increment(error)) {
    // A separate error code, so that one vanished link is skipped without ending the loop.
    std::error_code unread;
    std::string target = std::filesystem::read_symlink(fd->path(), unread).string();
    if (!unread) open.push_back({fd->path().string(), std::move(target)});
  }
  return open;
}

CommandResult RunCommand(const std::string& args, const CommandSetup& setup) {
  TempDir dir;
  std::string work = dir.path + "/work";
  mkdir(work.c_str(), 0755);
  for (const auto& [file, content] : setup.files) {
    std::string path = work + "/" + file;
    // Creates each parent in turn: A/B/X.DAT makes A, then A/B. An existing folder just makes
    // mkdir fail, which is ignored.
    for (size_t slash = path.find('/', work.size() + 1); slash != std::string::npos; slash = path.find('/', slash + 1))
      mkdir(path.substr(0, slash).c_str(), 0755);
    WriteFileBytes(path, content);
  }
  const std::string input = setup.terminalIn ? "" : setup.pipedIn.empty() ? " </dev/null" : "";
  // Output goes beside the work folder, so it is not among the collected files. With exec the
  // program replaces the shell; in a pipeline the status is that of its last command, again the
  // program.
  std::string command = "cd '" + work + "' && " + (setup.before.empty() ? "" : setup.before + " && ") +
                        (setup.pipedIn.empty() ? "exec " : "cat '" + setup.pipedIn + "' | ") + VIGILON_BINARY " " +
                        args + " >../out 2>../err" + input;
  int terminal = -1;
  if (setup.terminalIn) {
    terminal = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(terminal);
    unlockpt(terminal);
  }
  CommandResult result;
  pid_t child = fork();
  if (child == 0) {
    if (terminal >= 0) {
      const int far = open(ptsname(terminal), O_RDWR | O_NOCTTY);
      dup2(far, 0);
    }
    if (setup.fileSizeLimit >= 0) {
      // An ignored signal stays ignored across exec, so a write beyond the limit fails with EFBIG
      // instead of killing the program.
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit{static_cast<rlim_t>(setup.fileSizeLimit), static_cast<rlim_t>(setup.fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int raw = 0;
  waitpid(child, &raw, 0);
  // Closed only after the child has ended, since closing it earlier would hang up the child's
  // terminal.
  if (terminal >= 0) close(terminal);
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.out = ReadFileBytes(dir.path + "/out");
  result.err = ReadFileBytes(dir.path + "/err");
  result.files = CollectFiles(work);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(work))
    if (entry.is_directory()) result.folders.insert(entry.path().lexically_relative(work).string());
  return result;
}

}  // namespace vigilon::testing

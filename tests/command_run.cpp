#include "tests/command_run.h"

#include "tests/binary_run.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace vigilon::testing {


std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

CommandResult RunCommand(const std::string& args, const CommandSetup& setup) {
  TempDir dir;
  std::string work = dir.path + "/work";
  mkdir(work.c_str(), 0755);
  for (const auto& [file, content] : setup.files) {
    std::string path = work + "/" + file;
    for (size_t slash = path.find('/', work.size() + 1); slash != std::string::npos; slash = path.find('/', slash + 1))
      mkdir(path.substr(0, slash).c_str(), 0755);
    WriteFileBytes(path, content);
  }
  std::string command = "cd '" + work + "' && " + (setup.before.empty() ? "" : setup.before + " && ") +
                        "exec " VIGILON_BINARY " " + args + " >../out 2>../err </dev/null";
  CommandResult result;
  pid_t child = fork();
  if (child == 0) {
    if (setup.fileSizeLimit >= 0) {
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit{static_cast<rlim_t>(setup.fileSizeLimit), static_cast<rlim_t>(setup.fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int raw = 0;
  waitpid(child, &raw, 0);
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.out = ReadFileBytes(dir.path + "/out");
  result.err = ReadFileBytes(dir.path + "/err");
  result.files = CollectFiles(work);
  return result;
}

}  // namespace vigilon::testing

#include "tests/binary_run.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
    else files[prefix + name] = ReadAll(path);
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

BinaryRun RunBinary(const std::string& keys, const std::map<std::string, std::string>& files,
                    const std::string& args) {
  char name[] = "/tmp/vigilon-run-XXXXXX";
  std::string dir = mkdtemp(name);
  std::string work = dir + "/work";
  mkdir(work.c_str(), 0755);
  std::ofstream(dir + "/keys", std::ios::binary) << keys;
  for (const auto& [file, content] : files) {
    std::string path = work + "/" + file;
    for (size_t slash = path.find('/', work.size() + 1); slash != std::string::npos; slash = path.find('/', slash + 1))
      mkdir(path.substr(0, slash).c_str(), 0755);
    std::ofstream(path, std::ios::binary) << content;
  }
  std::string command = "cd '" + work + "' && " VIGILON_BINARY " --keys ../keys --screen-log ../screen.log --drive B=. " +
                        args + " >../out 2>../err </dev/null";
  BinaryRun run;
  int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = ReadAll(dir + "/out");
  run.err = ReadAll(dir + "/err");
  run.log = ReadAll(dir + "/screen.log");
  run.screens = Screens(run.log);
  Collect(work, "", run.files);
  std::system(("rm -rf '" + dir + "'").c_str());
  return run;
}

}  // namespace vigilon::testing

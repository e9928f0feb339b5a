#pragma once
// In-memory stand-ins for the host layer, with failures on demand.

#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/console/console.h"
#include "engine/console/key_decoder.h"
#include "engine/error_codes/basic_error.h"
#include "engine/files/file_system.h"
#include "engine/files/printer.h"
#include "engine/files/printer_port.h"
#include "engine/files/text_files.h"
#include "menu/shell/program.h"

namespace vigilon::testing {

enum class Op { Open, Read, Write, Close, Truncate, Sync };

// Counts calls per operation and fails chosen ones once each.
class FaultPlan {
 public:
  // The n-th call of `op` from now on (1 = the next) fails with `code`.
  void FailNth(Op op, int n, int code) { failures_[{op, calls_[op] + n}] = code; }
  // Fails every call of `op` until Clear.
  void FailAlways(Op op, int code) { always_[op] = code; }
  void Clear() { failures_.clear(), always_.clear(); }
  int Calls(Op op) const {
    auto it = calls_.find(op);
    return it == calls_.end() ? 0 : it->second;
  }
  void Check(Op op) {
    int call = ++calls_[op];
    if (auto it = always_.find(op); it != always_.end()) throw BasicError{it->second};
    if (auto it = failures_.find({op, call}); it != failures_.end()) {
      int code = it->second;
      failures_.erase(it);
      throw BasicError{code};
    }
  }

 private:
  std::map<Op, int> calls_;
  std::map<std::pair<Op, int>, int> failures_;
  std::map<Op, int> always_;
};

class MemoryFileSystem : public FileSystem {
 public:
  std::map<std::string, std::string> files;  // by the path as given
  FaultPlan faults;
  size_t readChunk = 7;  // small reads, so that refilling is exercised

  FileHandle OpenForReading(const std::string& path) override;
  FileHandle OpenForAppending(const std::string& path) override;
  size_t Read(FileHandle file, char* data, size_t size) override;
  size_t Write(FileHandle file, const char* data, size_t size) override;
  void Close(FileHandle file) override;
  FileIdentity Identity(FileHandle file) override;
  std::uint64_t Size(FileHandle file) override;
  size_t ReadAt(FileHandle file, std::uint64_t offset, char* data, size_t size) override;
  void Truncate(FileHandle file, std::uint64_t size) override;
  void Sync(FileHandle file) override;

  int OpenHandles() const { return static_cast<int>(open_.size()); }

 private:
  struct OpenFile {
    std::string path;
    size_t position = 0;
  };
  std::map<FileHandle, OpenFile> open_;
  std::map<std::string, std::uint64_t> inodes_;
  FileHandle next_ = 10;
};

class MemoryPrinterPort : public PrinterPort {
 public:
  std::string printed;
  FaultPlan faults;
  int releases = 0;
  size_t Write(const char* data, size_t size) override {
    faults.Check(Op::Write);
    printed.append(data, size);
    return size;
  }
  void Release() override { ++releases; }
};

// Keys typed in advance; running out ends the wait like a headless run.
class ScriptedKeys : public KeySource {
 public:
  // The bytes are decoded as a terminal's would be ("\r" is Enter).
  void Type(const std::string& bytes);
  // Runs the action just before the next key typed after it is taken (a
  // person supplying a file before pressing Y, say).
  void Then(std::function<void()> action) { pendingAction_ = std::move(action); }
  size_t Left() const { return keys_.size(); }
  // Keys typed ahead of all the others.
  void TypeFirst(const std::string& bytes);

  std::optional<Key> Poll() override;
  void AwaitInput() override { throw KeysExhausted{}; }

 private:
  struct Typed {
    Key key;
    std::function<void()> before;
  };
  std::deque<Typed> keys_;
  std::function<void()> pendingAction_;
};

// A console, text files and printer on the stand-ins.
struct Rig {
  // The tests' files are small: with a 512-byte write buffer they still take
  // many disk writes, as the program's long reports do with its own buffer
  // (TextFiles::kWriteBufferSize), which a rig may be given instead.
  static constexpr size_t kWriteBufferSize = 512;
  explicit Rig(size_t writeBufferSize = kWriteBufferSize) : files{fs, printer, writeBufferSize} {}

  ScriptedKeys keys;
  MemoryFileSystem fs;
  MemoryPrinterPort printerPort;
  Printer printer{printerPort};
  TextFiles files;
  Console console{keys};
};

// The screen's text at every wait, as the screen log would show it.
class ScreenRecorder : public ConsoleObserver {
 public:
  std::vector<std::string> screens;
  void BeforeWait(const Screen& screen, WaitKind) override;
  // Row `row` (from 1) of the screen recorded at wait `index` (from 0; -1 the last).
  std::string Row(int index, int row) const;
  bool AnyShows(const std::string& text) const;
};

// Answers every question of the error trap with the given keys, as a
// person would once the trap's lines appear.
class TrapAnswerer : public ConsoleObserver {
 public:
  TrapAnswerer(ScriptedKeys& keys, std::string answer) : keys_(keys), answer_(std::move(answer)) {}
  void BeforeWait(const Screen&, WaitKind kind) override {
    if (kind == WaitKind::Poll) keys_.TypeFirst(answer_);
  }

 private:
  ScriptedKeys& keys_;
  std::string answer_;
};

// A whole program on the stand-ins.
struct ProgramRig : Rig {
  ScreenRecorder recorder;
  MenuRun menu{console, files};
  EngineState& program = menu.program;
  // Recording every screen is for tests that look at them; fuzzing skips it.
  explicit ProgramRig(bool recordScreens = true, size_t writeBufferSize = kWriteBufferSize) : Rig(writeBufferSize) {
    if (recordScreens) console.AddObserver(recorder);
  }
  // Runs the program: 0 when the job ended, the ProgramEnd status, or 3 when
  // the keys ran out.
  int Run();
};

// A folder of its own in /tmp, removed with everything in it.
struct TempDir {
  std::string path;
  TempDir() {
    char name[] = "/tmp/vigilon-test-XXXXXX";
    path = mkdtemp(name);
  }
  // Made writable first: a test may have taken the write bits away.
  ~TempDir() { std::system(("chmod -R u+rwx '" + path + "' 2>/dev/null; rm -rf '" + path + "'").c_str()); }
  // Gives the file's path.
  std::string Write(const std::string& name, const std::string& content) const {
    std::ofstream(path + "/" + name, std::ios::binary) << content;
    return path + "/" + name;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(path + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

// The error code an action failed with, or 0 when it succeeded.
int ErrorOf(const std::function<void()>& action);

// Whether any row of the screen holds the text.
bool ScreenTextHas(const Screen& screen, const std::string& text);
// Row `row` of the screen, trailing blanks removed.
std::string RowText(const Screen& screen, int row);
// One letter per cell of a row ('.', 'H', 'R', 'F', '?'), trailing '.' removed.
std::string RowColours(const Screen& screen, int row);

}  // namespace vigilon::testing

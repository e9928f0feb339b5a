/*
 * Keeps files as strings in a map and feeds typed keys to the program, so that tests run it
 * without a disk or a terminal. Each open handle holds a path and a read position, while the bytes
 * stay in the shared map, so a write through one handle is seen at once by a read through another.
 * Operations that can be made to fail ask the fault plan before they touch the bytes, so a planned
 * failure leaves the content as it was; Close alone drops its handle first. Screens are recorded
 * as text at each wait, and rows are cut from that text.
 */
#include "tests/test_support.h"

#include <algorithm>

#include "host/screen_log.h"

namespace vigilon::testing {

FileHandle MemoryFileSystem::OpenForReading(const std::string& path) {
  faults.Check(Op::Open);
  if (!files.count(path)) throw BasicError{ErrorCode::FileNotFound};
  open_[next_] = OpenFile{path, 0};
  return next_++;
}

FileHandle MemoryFileSystem::OpenForAppending(const std::string& path) {
  faults.Check(Op::Open);
  // Creates an empty file if the path is new and keeps the content of an existing one.
  files[path];
  open_[next_] = OpenFile{path, 0};
  return next_++;
}

size_t MemoryFileSystem::Read(FileHandle file, char* data, size_t size) {
  faults.Check(Op::Read);
  OpenFile& f = open_.at(file);
  const std::string& content = files.at(f.path);
  // With 10 bytes and a readChunk of 7, successive large reads give 7, 3 and 0. The inner min
  // keeps the subtraction from wrapping when a truncation has left the position past the end.
  size_t n = std::min({size, readChunk, content.size() - std::min(f.position, content.size())});
  std::copy_n(content.data() + f.position, n, data);
  f.position += n;
  return n;
}

size_t MemoryFileSystem::Write(FileHandle file, const char* data, size_t size) {
  faults.Check(Op::Write);
  files.at(open_.at(file).path).append(data, size);
  return size;
}

void MemoryFileSystem::Close(FileHandle file) {
  open_.erase(file);  // as on the host: the handle is gone even when closing fails
  faults.Check(Op::Close);
}

// One inode per path as given.
FileIdentity MemoryFileSystem::Identity(FileHandle file) {
  // The size is taken before the insertion, so the first path gets 1 and the second 2; a known
  // path keeps its number.
  auto [it, added] = inodes_.try_emplace(open_.at(file).path, inodes_.size() + 1);
  return FileIdentity{1, it->second};
}

std::uint64_t MemoryFileSystem::Size(FileHandle file) { return files.at(open_.at(file).path).size(); }

// Leaves the handle's position alone and ignores both readChunk and the fault plan.
size_t MemoryFileSystem::ReadAt(FileHandle file, std::uint64_t offset, char* data, size_t size) {
  const std::string& content = files.at(open_.at(file).path);
  size_t n = std::min<size_t>(size, content.size() - std::min<size_t>(offset, content.size()));
  std::copy_n(content.data() + offset, n, data);
  return n;
}

void MemoryFileSystem::Truncate(FileHandle file, std::uint64_t size) {
  faults.Check(Op::Truncate);
  files.at(open_.at(file).path).resize(size);
}

void MemoryFileSystem::Sync(FileHandle file) {
  open_.at(file);
  faults.Check(Op::Sync);
}

void ScriptedKeys::Type(const std::string& bytes) {
  KeyDecoder decoder;
  decoder.Feed(bytes);
  while (auto decoded = decoder.Next(false)) {
    keys_.push_back(Typed{decoded->key, std::move(pendingAction_)});
    // A moved-from function has no specified state; clearing it ties the action to the first key
    // only.
    pendingAction_ = nullptr;
  }
}

void ScriptedKeys::TypeFirst(const std::string& bytes) {
  KeyDecoder decoder;
  decoder.Feed(bytes);
  std::vector<Typed> typed;
  while (auto decoded = decoder.Next(false)) typed.push_back(Typed{decoded->key, nullptr});
  keys_.insert(keys_.begin(), typed.begin(), typed.end());
}

std::optional<Key> ScriptedKeys::Poll() {
  if (keys_.empty()) return std::nullopt;
  // Taken off the queue before its action runs, since the action may type more keys.
  Typed typed = keys_.front();
  keys_.pop_front();
  if (typed.before) typed.before();
  return typed.key;
}

namespace {
std::string Line(const std::string& text, int row) {
  size_t start = 0;
  for (int i = 1; i < row; ++i) start = text.find('\n', start) + 1;
  return text.substr(start, text.find('\n', start) - start);
}
}  // namespace

void ScreenRecorder::BeforeWait(const Screen& screen, WaitKind) { screens.push_back(ScreenText(screen)); }

std::string ScreenRecorder::Row(int index, int row) const {
  // A negative index wraps around in size_t: -1 with 4 screens gives 3.
  return Line(screens.at(index < 0 ? screens.size() + static_cast<size_t>(index) : static_cast<size_t>(index)), row);
}

bool ScreenRecorder::AnyShows(const std::string& text) const {
  for (const auto& screen : screens)
    if (screen.find(text) != std::string::npos) return true;
  return false;
}

int ProgramRig::Run() {
  try {
    RunProgram(menu);
  } catch (const ProgramEnd& end) {
    console.Finish();
    return end.status;
  } catch (const KeysExhausted&) {
    // Out of keys, the console is left without Finish.
    return 3;
  }
  console.Finish();
  return 0;
}

int ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const BasicError& e) {
    return e.code;
  }
  return 0;
}

bool ScreenTextHas(const Screen& screen, const std::string& text) {
  return ScreenText(screen).find(text) != std::string::npos;
}

std::string RowText(const Screen& screen, int row) { return Line(ScreenText(screen), row); }
std::string RowColours(const Screen& screen, int row) { return Line(ScreenColours(screen), row); }

}  // namespace vigilon::testing

#include "commands/runner/file_bytes.h"

namespace vigilon::cli {

namespace {

[[noreturn]] void FailToKeep(const BasicError& error) { throw TemporaryFolderFailure("its output", error); }

}  // namespace

void FileBytes::Append(std::string_view bytes) {
  std::lock_guard lock(mutex_);
  if (through_) {
    // Gathered into writes of a useful size, as a file's buffer would; a
    // large piece goes as it is.
    const bool direct = memory_.empty() && bytes.size() >= kWriteSize;
    if (!direct) memory_.append(bytes);
    if (!direct && memory_.size() < kWriteSize) return;
    try {
      through_(direct ? bytes : std::string_view(memory_));
    } catch (const Failure& failure) {
      outputFailure_ = failure;
      throw;
    }
    memory_.clear();
    return;
  }
  if (memory_.size() + bytes.size() <= kMemoryBound) {
    memory_.append(bytes);
    return;
  }
  // Over the bound: what waits in memory goes after what waits on the disk.
  try {
    if (!spill_) spill_ = std::make_unique<SpillFile>();
    spill_->Append(memory_);
    spill_->Append(bytes);
  } catch (const BasicError& error) {
    FailToKeep(error);
  }
  memory_.clear();
}

void FileBytes::DrainLocked(const Writer& to) {
  // What the writer throws is the output's failure.
  auto writer = [&](std::string_view bytes) {
    try {
      to(bytes);
    } catch (const Failure& failure) {
      outputFailure_ = failure;
      throw;
    }
  };
  if (spill_) {
    std::string chunk(kMemoryBound, '\0');
    for (std::uint64_t at = 0;;) {
      size_t got;
      try {
        got = spill_->ReadAt(at, chunk.data(), chunk.size());
      } catch (const BasicError& error) {
        FailToKeep(error);
      }
      if (got == 0) break;
      writer(std::string_view(chunk.data(), got));
      at += got;
    }
    spill_.reset();
  }
  if (!memory_.empty()) writer(memory_);
  memory_.clear();
  if (!through_) memory_.shrink_to_fit();
}

void FileBytes::WriteThrough(const Writer& writer) {
  std::lock_guard lock(mutex_);
  if (through_) return;
  DrainLocked(writer);
  through_ = writer;
}

void FileBytes::Drain(const Writer& writer) {
  std::lock_guard lock(mutex_);
  DrainLocked(writer);
}

std::optional<Failure> FileBytes::OutputFailure() const {
  std::lock_guard lock(mutex_);
  return outputFailure_;
}

}  // namespace vigilon::cli

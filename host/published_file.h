#pragma once
// The one way a file that a command writes reaches its name: whole, and only
// once the disk has it.
//
// A new file (New, Replace) is written beside its final name: an unnamed
// file in the same folder where the file system allows it, else a hidden
// temporary name. Publish syncs it, links it into place (New: an existing
// file of the name is refused, at the start and again here) or renames it
// over the old file (Replace), then syncs the folder. With Append the bytes
// go at the end of the existing file (over an end-of-file mark among its last
// 128 bytes, as the menu's report file does); Publish syncs it; until then
// it can be cut back to exactly what it held. Seal syncs a finished file and
// closes its descriptor early, so that many outputs need not stay open; it
// is published later all the same. A file that is not published (a failure,
// an interrupt: the destructor runs) leaves nothing: no file, or the
// appended file as it was.
//
// A name that holds a character device or a FIFO (a null device, a pipe)
// is written into as it is, in every mode: nothing beside it, no sync,
// nothing renamed over it or removed. A name that holds anything else but a
// regular file (a block device, a socket) is refused.
//
// Failures throw BasicError with the file error's code, the operating
// system's error and a message naming the path; an existing file that New
// refuses throws ExistingFile.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/files/file_system.h"
#include "host/file_facts.h"  // IdentityOf, which outputs are checked with
#include "host/path_names.h"

namespace vigilon {

struct ExistingFile {
  std::string path;
};

class PublishedFile {
 public:
  enum class Mode { New, Append, Replace };
  using Existing = ExistingFile;  // what New throws for a name that is taken
  PublishedFile(std::string path, Mode mode);
  ~PublishedFile();
  PublishedFile(const PublishedFile&) = delete;
  PublishedFile& operator=(const PublishedFile&) = delete;

  // Every byte, or a failure (short writes and EINTR taken care of).
  void Write(std::string_view bytes);
  // Back to the first `bytes` bytes this wrote (a part not to be kept).
  void CutBack(std::uint64_t bytes);
  // The file is complete: synced and closed now, published later.
  void Seal();
  // Under its final name, on the disk. Nothing happens a second time.
  void Publish();
  // Back to what was there before (no file, or the file as it was).
  void Abandon();
  // Published, and taken away again: the run cannot keep the set of files
  // it belongs to. (A file it replaced is not given back.)
  void Withdraw();

  const std::string& Path() const { return path_; }
  Mode FileMode() const { return mode_; }
  std::uint64_t BytesWritten() const { return written_; }
  // Append: the file did not exist before.
  bool Created() const { return created_; }
  // Replace: a file of the name was there when this began.
  bool Replacing() const { return replacing_; }
  bool Published() const { return published_; }

 private:
  [[noreturn]] void Fail(int osError) const;
  std::string HiddenName() const;
  void SyncAndKeepName();

  std::string path_;
  Mode mode_;
  bool device_ = false;  // a character device or a FIFO, written into as it is
  int fd_ = -1;
  std::string temporary_;  // the hidden name, when the file has one
  bool published_ = false;
  bool sealed_ = false;
  std::uint64_t written_ = 0;
  static constexpr std::uint64_t kSyncAhead = 8 << 20;
  std::uint64_t syncStarted_ = 0;  // bytes whose writing to the disk has been started
  // Append: whether the file was made, where writing starts, and the bytes
  // cut off from there at the opening (an end-of-file mark and what followed).
  bool created_ = false;
  bool replacing_ = false;
  std::uint64_t start_ = 0;
  std::string tail_;
};

// A whole file in one step, replacing what the name held (New: refusing an
// existing file); throws as PublishedFile does.
void PublishWholeFile(const std::string& path, std::string_view bytes, PublishedFile::Mode mode);

}  // namespace vigilon

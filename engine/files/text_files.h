#pragma once
// Sequential text files on numbered channels: opening for reading or
// appending, the field rules, the end-of-file rule, buffered line output and
// closing. Also what a failed step undoes before it is run again.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/files/field_rules.h"
#include "engine/files/file_system.h"
#include "engine/files/held_bytes.h"
#include "engine/files/printer.h"
#include "engine/numbers/numbers.h"
#include "engine/text/text_destination.h"

namespace vigilon {

namespace Channel {
constexpr int SpecificationFile = 4;
constexpr int DataFile = 5;
constexpr int MergeSource = 6;
constexpr int Output = 7;  // the report file or the new merged file
}  // namespace Channel

// Where appending to an open file starts when it is not its end: the first
// end-of-file mark among its last 128 bytes, which the new text replaces.
std::optional<std::uint64_t> AppendingStart(FileSystem& fileSystem, FileHandle handle);

class TextFiles {
 public:
  static constexpr int kFirstChannel = 4;
  static constexpr int kLastChannel = 7;
  // Text written to a file reaches the disk a full buffer at a time, and
  // when the file is closed.
  static constexpr size_t kWriteBufferSize = 64 * 1024;

  TextFiles(FileSystem& fileSystem, Printer& printer, size_t writeBufferSize = kWriteBufferSize);
  ~TextFiles();

  // A file the run has appended to is not opened for reading, and a file it
  // has read is not opened for appending: the new file of a job is never one
  // of its inputs (error 75, with kSameFileMessage).
  void OpenForReading(const std::string& path, int channel);
  void OpenForAppending(const std::string& path, int channel);
  static constexpr const char* kSameFileMessage = "NEW FILE IS ALSO BEING READ.";
  // A file the run writes outside the channels (the printer file, the screen
  // log): opening it for reading or for appending fails in the same way.
  void RegisterWrittenFile(const FileIdentity& identity) {
    filesAppended_.push_back(identity);
    filesRead_.push_back(identity);
  }
  // The whole field, or as much of a long one as `keep` says.
  std::string ReadTextField(int channel, TextFieldKeep keep = {});
  double ReadNumberField(int channel);
  // A number field's text as it stands, before the text-to-number rule.
  std::string ReadNumberText(int channel);
  Whole ReadWholeField(int channel) { return RoundToWhole(ReadNumberField(channel)); }
  // `count` number fields in a row as single-precision values, the channel
  // found once for all of them. `index` is the one being read and `offset`
  // where its field starts, for the place of a failure.
  void ReadSingleFields(int channel, float* values, int count, int& index, std::uint64_t& offset);
  // As ReadSingleFields, for a reader that judges the file: a field that is
  // not digits alone ended by a line end or a comma is handed to `watch`
  // after it is read, with the header line that starts at it, if one does.
  class FieldWatch {
   public:
    virtual ~FieldWatch() = default;
    virtual void OddField(int index, std::uint64_t offset, const std::string& text,
                          const std::optional<std::string>& headerLine) = 0;
  };
  void ReadWatchedFields(int channel, float* values, int count, int& index, std::uint64_t& offset, FieldWatch& watch);
  // Where number field `index` (from 0) starts, counting from the one that
  // starts at `from`, among the fields a reading channel has read: the place
  // of a value named after its record was read, found by reading the bytes
  // again (for the few places told, so that none need be kept).
  std::uint64_t NumberFieldOffset(int channel, std::uint64_t from, size_t index);
  // The byte before a reading channel's place (kNoByte at the start).
  int ByteBefore(int channel);
  // The next text field's text when it holds fewer than `length`
  // characters; reads nothing (ShortTextFieldAhead).
  std::optional<std::string> ShortFieldAhead(int channel, size_t length);
  // Where the end-of-file mark that ends a reading channel stands, when it
  // ends at one.
  std::optional<std::uint64_t> EndOfFileMarkAhead(int channel);
  // Up to `size` bytes of a reading channel's file from `offset` as they
  // stand; the channel's place does not move.
  std::string BytesAt(int channel, std::uint64_t offset, size_t size);
  bool AtEndOfFile(int channel);
  // Whether the next text field holds at least `length` characters; reads
  // nothing (TextFieldAheadHolds).
  bool TextFieldAhead(int channel, size_t length);
  // The byte offset of a reading channel's next byte, from 0.
  std::uint64_t Position(int channel);
  // Everything left on a reading channel, up to its end-of-file mark; the
  // second form into `into`, using its allocation where that is larger.
  HeldBytes ReadRemainingBytes(int channel);
  void ReadRemainingBytes(int channel, HeldBytes& into);
  // Whole lines, each with its CR LF, to a channel open for appending.
  void WriteLines(int channel, std::string_view lines);
  // The text destination of a channel open for appending.
  TextDestination& Output(int channel);
  void CloseFile(int channel);
  // Closes every channel and releases the printer; every one is closed even
  // when one fails, and the first failure is thrown at the end. A file open
  // for appending is cut back to the end of its last whole line first.
  void CloseAllFiles();
  bool IsOpen(int channel) const;

  Printer& PrinterOutput() { return printer_; }

  // What the run wrote to files opened for appending: the bytes that reached
  // them, and whether the first file so opened held bytes already.
  struct WriteTally {
    std::uint64_t bytes = 0;  // on the disk, after any cut back to a whole line
    long wholeParts = 0;      // parts marked whole (session reports) among them
    bool opened = false;
    bool appended = false;
  };
  const WriteTally& Written() const { return written_; }

  // A guarded step: what it read and wrote is undone when it fails, so that
  // running it again reads the same fields and writes its text exactly once.
  struct StepMark {
    // BeginStep sets every field (no zeroing first: a step starts for every
    // line written).
    struct ChannelMark {
      std::uint64_t generation;  // which opening of the channel
      std::uint64_t offset;      // read position, or logical write offset
      int linePosition;
    };
    std::array<ChannelMark, kLastChannel - kFirstChannel + 1> channels;
    Printer::Mark printer{};
  };
  StepMark BeginStep();
  void RollbackStep(const StepMark& mark);
  void EndStep();

  class ReadChannel;
  class AppendChannel;

 private:
  struct Slot;
  // Opens with `open` and refuses, closing it again, a file found in `others`;
  // otherwise notes it in `mine`.
  template <typename Open>
  FileHandle OpenChecked(Open open, std::vector<FileIdentity>& mine, const std::vector<FileIdentity>& others);
  Slot& SlotFor(int channel);
  const Slot& SlotFor(int channel) const;
  ReadChannel& Reader(int channel);
  void Abandon(Slot& slot);
  void CountWritten(const AppendChannel& channel);
  void Abandon(FileHandle handle);

  FileSystem& fileSystem_;
  Printer& printer_;
  size_t writeBufferSize_;
  std::array<std::unique_ptr<Slot>, kLastChannel - kFirstChannel + 1> slots_;
  std::uint64_t nextGeneration_ = 1;
  std::vector<FileIdentity> filesRead_, filesAppended_;  // every file of the run, by identity
  WriteTally written_;
  int stepDepth_ = 0;
};

// Closes a channel on every way out of a scope that opened it for reading;
// a failure to close it loses nothing and is not told.
struct ClosingChannel {
  TextFiles& files;
  int channel;
  ClosingChannel(TextFiles& openedIn, int opened) : files(openedIn), channel(opened) {}
  ClosingChannel(const ClosingChannel&) = delete;
  ClosingChannel& operator=(const ClosingChannel&) = delete;
  ~ClosingChannel() {
    try {
      if (files.IsOpen(channel)) files.CloseFile(channel);
    } catch (const BasicError&) {
    }
  }
};

}  // namespace vigilon

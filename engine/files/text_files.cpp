#include "engine/files/text_files.h"

#include <algorithm>
#include <deque>
#include <cstring>
#include <limits>
#include <optional>

#include "engine/error_codes/basic_error.h"
#include "engine/files/field_rules.h"
#include "engine/files/output_buffer.h"

namespace vigilon {

namespace {
constexpr size_t kReadChunk = 64 * 1024;
constexpr std::uint64_t kAppendMarkWindow = 128;
constexpr std::uint64_t kNotPinned = std::numeric_limits<std::uint64_t>::max();
}  // namespace

// A file open for reading, with the bytes read ahead of the current place.
// What it holds does not grow with the length of a line or a field: bytes
// behind the current place are kept for a step that may be repeated only
// up to kKeptBehind of them (a longer step that fails reads its bytes from
// the file again), and a long run of blanks looked at ahead of the current
// place is counted rather than held.
class TextFiles::ReadChannel {
 public:
  ReadChannel(FileSystem& fs, FileHandle handle, bool lfLines) : fs_(fs), handle_(handle), lfLines_(lfLines) {}

  FileHandle Handle() const { return handle_; }
  bool LfLines() const { return lfLines_; }
  std::uint64_t Position() const { return position_; }
  void SetPosition(std::uint64_t position) { position_ = position; }
  // Bytes before this offset may be dropped from memory (a step may still
  // have to read again from it).
  void Pin(std::uint64_t offset) { pinned_ = offset; }

  // The byte `ahead` places after the current one, or kNoByte at the end of
  // the file or at its end-of-file mark.
  int Peek(size_t ahead = 0) {
    // One comparison: a place before the bytes held wraps round to beyond them.
    const std::uint64_t at = position_ + ahead - start_;
    if (at >= data_.size()) [[unlikely]]
      return PeekElsewhere(ahead);
    int byte = static_cast<unsigned char>(data_[static_cast<size_t>(at)]);
    return byte == kEndOfFileMark ? kNoByte : byte;
  }
  void Advance() { ++position_; }
  // The byte before the current place, or kNoByte at the start of the file.
  int ByteBefore() {
    if (position_ == 0) return kNoByte;
    const std::uint64_t at = position_ - 1;
    if (at >= start_ && at - start_ < data_.size())
      return static_cast<unsigned char>(data_[static_cast<size_t>(at - start_)]);
    char byte;
    return fs_.ReadAt(handle_, at, &byte, 1) == 1 ? static_cast<unsigned char>(byte) : kNoByte;
  }
  // Where the end-of-file mark stands when only blanks come before it from
  // the current place on; nothing when the file ends otherwise or goes on.
  std::optional<std::uint64_t> MarkAhead() {
    size_t ahead = 0;
    while (Peek(ahead) == ' ') ++ahead;
    if (Peek(ahead) != kNoByte) return std::nullopt;
    const std::uint64_t at = position_ + ahead;
    char byte;
    if (fs_.ReadAt(handle_, at, &byte, 1) != 1 || byte != kEndOfFileMark) return std::nullopt;
    return at;
  }
  // Up to `size` bytes of the file from `offset`, as they stand (the
  // end-of-file mark no end): the reading place does not move.
  std::string BytesAt(std::uint64_t offset, size_t size) {
    std::string bytes(size, '\0');
    size_t got = 0;
    while (got < size) {
      const size_t more = fs_.ReadAt(handle_, offset + got, bytes.data() + got, size - got);
      if (more == 0) break;
      got += more;
    }
    bytes.resize(got);
    return bytes;
  }
  // The bytes read ahead from the current place on (the file may go on
  // after them; none when the current place is not among the bytes held),
  // and a move past some of them.
  std::string_view Buffered() const {
    const std::uint64_t at = position_ - start_;
    return at <= data_.size() ? std::string_view(data_).substr(static_cast<size_t>(at)) : std::string_view();
  }
  void Skip(size_t count) { position_ += count; }
  // Everything from the current place to the end-of-file mark or the end,
  // handed over without a copy; the channel is at its end afterwards. The
  // reading goes into the allocation `rest` brings when that is the larger,
  // so that one buffer serves a merge of many files.
  void TakeRest(HeldBytes& rest) {
    if (position_ < start_) Reload();
    if (rest.capacity() > data_.capacity()) {
      rest.Clear();
      rest.Extend(data_.size());
      if (!data_.empty()) std::memcpy(rest.data(), data_.data(), data_.size());
      data_.Swap(rest);
    }
    try {
      std::uint64_t size = fs_.Size(handle_);
      const std::uint64_t needed = size - start_ + kReadChunk;
      // Grown once, with room for a slightly larger next file (room never
      // written takes no memory).
      if (size > start_ && needed > data_.capacity()) data_.Reserve(static_cast<size_t>(needed + needed / 8));
    } catch (const BasicError&) {
      // The size is only a hint for memory; reading tells the truth.
    }
    // The end-of-file mark is looked for in each piece as it arrives, while
    // it is in the cache; reading stops there, as the file ends there.
    size_t searched = static_cast<size_t>(position_ - start_);
    size_t mark = std::string::npos;
    for (;;) {
      const void* found = searched < data_.size()
                              ? std::memchr(data_.data() + searched, kEndOfFileMark, data_.size() - searched)
                              : nullptr;
      if (found) {
        mark = static_cast<size_t>(static_cast<const char*>(found) - data_.data());
        markAt_ = start_ + mark;
        break;
      }
      searched = data_.size();
      if (Exhausted()) break;
      Refill();
    }
    rest = std::move(data_);
    if (mark != std::string::npos) rest.Resize(mark);
    rest.EraseFront(static_cast<size_t>(position_ - start_));
    data_.Clear();
    position_ += rest.size();
    start_ = blanksFrom_ = position_;
  }

 private:
  // Bytes kept behind the current place for a step that may be repeated.
  static constexpr std::uint64_t kKeptBehind = 1024 * 1024;

  // Peek where the bytes held do not reach: beyond them (more is read, or
  // the file ends), among the blanks counted ahead, or before them (the
  // bytes are read again).
  [[gnu::noinline]] int PeekElsewhere(size_t ahead) {
    for (;;) {
      const std::uint64_t at = position_ + ahead;
      if (at >= markAt_) return kNoByte;
      if (at < start_) {
        if (at >= blanksFrom_) return ' ';
        Reload();
      } else if (at < start_ + data_.size()) {
        int byte = static_cast<unsigned char>(data_[static_cast<size_t>(at - start_)]);
        return byte == kEndOfFileMark ? kNoByte : byte;
      } else {
        if (Exhausted()) return kNoByte;
        CountBlanksAhead();
        Refill();
      }
    }
  }

  // A look far ahead (the end-of-file test over a line of blanks) holds
  // what it has passed only while that is short: a whole read's worth of
  // blanks from the current place on is dropped and counted instead.
  void CountBlanksAhead() {
    if (position_ < blanksFrom_) return;
    const std::uint64_t from = std::max(position_, start_);
    const std::uint64_t end = start_ + data_.size();
    if (end - from < kReadChunk) return;
    const char* p = data_.data() + (from - start_);
    const char* last = data_.data() + data_.size();
    if (std::find_if(p, last, [](char c) { return c != ' '; }) != last) return;
    if (position_ >= start_) blanksFrom_ = position_;
    data_.Clear();
    start_ = end;
  }

  // Holds nothing, so that the next byte wanted, at the current place, is
  // read from the file again.
  void Reload() {
    data_.Clear();
    start_ = blanksFrom_ = position_;
  }

  bool Exhausted() const { return ended_ && start_ + data_.size() >= readEnd_; }

  [[gnu::noinline]] void Refill() {
    std::uint64_t keep = std::min(position_, pinned_);
    if (position_ - keep > kKeptBehind) keep = position_;
    if (keep > start_ && keep - start_ >= kReadChunk) {
      data_.EraseFront(static_cast<size_t>(keep - start_));
      start_ = blanksFrom_ = keep;
    }
    const std::uint64_t next = start_ + data_.size();
    const size_t old = data_.size();
    char* room = data_.Extend(kReadChunk);
    size_t got = 0;
    try {
      // Bytes dropped and wanted again are read where they stand; new ones
      // go on from where the file was read to.
      if (next < readEnd_) {
        got =
            fs_.ReadAt(handle_, next, room, static_cast<size_t>(std::min<std::uint64_t>(kReadChunk, readEnd_ - next)));
        if (got == 0) readEnd_ = next;  // the file is shorter now: it ends here
      } else {
        got = fs_.Read(handle_, room, kReadChunk);
        readEnd_ += got;
        if (got == 0) ended_ = true;
      }
    } catch (...) {
      data_.Resize(old);
      throw;
    }
    data_.Resize(old + got);
  }

  FileSystem& fs_;
  FileHandle handle_;
  bool lfLines_;
  HeldBytes data_;
  std::uint64_t start_ = 0;            // file offset of data_[0]
  std::uint64_t blanksFrom_ = 0;       // the bytes from here to start_ are blanks not held
  std::uint64_t position_ = 0;         // file offset of the next byte to read
  std::uint64_t readEnd_ = 0;          // file offset the reads in order have reached
  std::uint64_t markAt_ = kNotPinned;  // the end-of-file mark, once found by TakeRest
  std::uint64_t pinned_ = kNotPinned;
  bool ended_ = false;  // the reads in order have reached the end of the file
};

namespace {

// Whether the file's lines end in LF alone: no carriage return before its
// end or its end-of-file mark. Decided once, when it is opened; a file with
// CR LF lines has its first CR within the first line.
bool HasLfLines(FileSystem& fs, FileHandle handle) {
  char chunk[64 * 1024];  // on the stack: the heap the file's bytes will fill is left alone
  for (std::uint64_t offset = 0;;) {
    size_t got = fs.ReadAt(handle, offset, chunk, sizeof chunk);
    if (got == 0) return true;
    std::string_view bytes(chunk, got);
    size_t carriageReturn = bytes.find('\r');
    size_t mark = bytes.find(static_cast<char>(kEndOfFileMark));
    if (carriageReturn != bytes.npos) return mark < carriageReturn;
    if (mark != bytes.npos) return true;
    offset += got;
  }
}

}  // namespace

// A file open for appending: a text destination of unlimited width whose
// bytes collect in the write buffer and go to the disk a full buffer at a
// time. It knows where the last whole line it put on the disk ends, so that
// a run ended early leaves no torn line.
class TextFiles::AppendChannel final : public TextDestination {
 public:
  // `start`: where its bytes begin in the file (the end, or the end-of-file
  // mark `cutAt` near the end that they are written over).
  AppendChannel(FileSystem& fs, FileHandle handle, std::uint64_t start, std::optional<std::uint64_t> cutAt,
                size_t bufferSize)
      : TextDestination(0),
        fs_(fs),
        handle_(handle),
        cutAt_(cutAt),
        bufferSize_(bufferSize),
        buffer_(bufferSize),
        start_(start),
        wholeEnd_(start) {}

  FileHandle Handle() const { return handle_; }
  int LinePosition() const override { return linePosition_; }
  std::uint64_t Delivered() const { return buffer_.Delivered(); }

  void Flush() {
    // The end-of-file mark goes when text is written over it: a file that
    // gets nothing stays byte for byte as it was.
    if (cutAt_ && !buffer_.Empty()) {
      fs_.Truncate(handle_, *cutAt_);
      cutAt_.reset();
    }
    buffer_.Flush([this](const char* data, size_t size) {
      size_t put = fs_.Write(handle_, data, size);
      std::string_view taken(data, put);
      size_t lineFeed = taken.rfind('\n');
      if (lineFeed != std::string_view::npos) wholeEnd_ = start_ + written_ + lineFeed + 1;
      written_ += put;
      return put;
    });
    // The disk starts on the bytes while more are made: the sync at the
    // close has little left to wait for.
    if (written_ - syncStarted_ >= kSyncAhead) {
      fs_.StartWriting(handle_, start_ + syncStarted_, written_ - syncStarted_);
      syncStarted_ = written_;
    }
  }

  // For a run that ends early: writes what it can, then cuts the file back
  // to the end of its last whole line, so that it ends on one and the next
  // append starts a line of its own.
  void FlushWholeLines() {
    try {
      Flush();
    } catch (const BasicError&) {
      CutToWholeLine();
      throw;
    }
    CutToWholeLine();
  }

  // Whole lines, each ending in CR LF. Every whole line taken stays taken: a
  // failed step that is not repeated (a quit) still writes it when the file
  // is closed.
  // They go in pieces that fill the buffer exactly, and the whole lines of
  // each piece count as taken before the piece goes to the disk.
  void AppendLines(std::string_view lines) {
    while (!lines.empty()) {
      const size_t room = bufferSize_ - std::min(buffer_.Waiting(), bufferSize_);
      const std::string_view piece = lines.substr(0, std::max<size_t>(room, 1));
      buffer_.Append(piece);
      const size_t lineFeed = piece.rfind('\n');
      if (lineFeed != std::string_view::npos) keep_ = buffer_.Mark() - (piece.size() - lineFeed - 1);
      lines.remove_prefix(piece.size());
      if (buffer_.Full()) Flush();
    }
    linePosition_ = 0;
  }

  // Bytes the disk has taken, and how many whole parts they hold.
  std::uint64_t OnDisk() const { return written_; }
  void MarkWholePart() override {
    partEnds_.push_back(buffer_.Mark());
    // Only the last parts can be cut off by an early end: the bytes a disk
    // has not taken are at most a buffer and a line.
    if (partEnds_.size() > kPartEndsKept) {
      partEnds_.pop_front();
      ++partsBefore_;
    }
  }
  long WholePartsOnDisk() const {
    long parts = partsBefore_;
    for (std::uint64_t end : partEnds_) parts += end <= written_;
    return parts;
  }

  // The bytes taken are on the disk. A failure stays: the system reports a
  // lost write once, and a second sync would claim bytes that are gone.
  void Sync() {
    if (syncFailure_) throw *syncFailure_;
    try {
      fs_.Sync(handle_);
    } catch (const BasicError& failure) {
      syncFailure_ = failure;
      throw;
    }
  }

  std::uint64_t Mark() const { return buffer_.Mark(); }
  void Rollback(std::uint64_t mark, int linePosition) {
    buffer_.Rollback(mark, keep_);
    linePosition_ = linePosition;
  }

 protected:
  void PutChar(unsigned char c) override {
    char byte = static_cast<char>(c);
    Append(std::string_view(&byte, 1));
    ++linePosition_;
  }
  void PutText(std::string_view text) override {
    Append(text);
    linePosition_ += static_cast<int>(text.size());
  }
  void PutLineEnd() override {
    Append("\r\n");
    linePosition_ = 0;
  }
  // Only where the item cannot reach the end of the buffer, which Append
  // would cut at that end.
  char* Room(size_t size) override { return buffer_.Waiting() + size < bufferSize_ ? buffer_.Room(size) : nullptr; }
  void Took(size_t size) override {
    buffer_.Took(size);
    linePosition_ += static_cast<int>(size);
  }

 private:
  void Append(std::string_view bytes) {
    if (buffer_.Waiting() + bytes.size() < bufferSize_) [[likely]] {
      buffer_.Append(bytes);
      return;
    }
    AppendFilling(bytes);
  }

  // In pieces that fill the buffer exactly, so that the disk sees the same
  // full-buffer writes however the text was cut into calls.
  [[gnu::noinline]] void AppendFilling(std::string_view bytes) {
    for (;;) {
      const size_t room = bufferSize_ - std::min(buffer_.Waiting(), bufferSize_);
      if (bytes.size() < room) {
        buffer_.Append(bytes);
        return;
      }
      buffer_.Append(bytes.substr(0, room));
      bytes.remove_prefix(room);
      if (buffer_.Full()) Flush();
      if (bytes.empty()) return;
    }
  }

  void CutToWholeLine() {
    if (start_ + written_ == wholeEnd_) return;  // ends on a whole line already
    fs_.Truncate(handle_, wholeEnd_);
    written_ = wholeEnd_ - start_;
  }

  FileSystem& fs_;
  FileHandle handle_;
  // Where an end-of-file mark near the end stood: the file is cut there
  // before the first bytes are written over it.
  std::optional<std::uint64_t> cutAt_;
  size_t bufferSize_;
  OutputBuffer buffer_;
  int linePosition_ = 0;
  std::uint64_t start_;        // file offset of the channel's first byte
  std::uint64_t written_ = 0;  // bytes the disk has taken
  std::uint64_t wholeEnd_;     // file offset after the last line feed on the disk
  std::uint64_t keep_ = 0;     // logical offset after the last whole line of AppendLines
  std::optional<BasicError> syncFailure_;
  static constexpr std::uint64_t kSyncAhead = 8 << 20;
  std::uint64_t syncStarted_ = 0;  // bytes whose writing to the disk has been started
  static constexpr size_t kPartEndsKept = 4096;
  std::deque<std::uint64_t> partEnds_;  // logical offsets where the last whole parts end
  long partsBefore_ = 0;                // parts before those
};

struct TextFiles::Slot {
  std::uint64_t generation = 0;  // which opening of the channel this is; 0 when free
  std::unique_ptr<ReadChannel> reader;
  std::unique_ptr<AppendChannel> writer;
  bool Open() const { return reader || writer; }
  // Frees the channel and gives the handle it held, for closing.
  FileHandle Release() {
    FileHandle handle = reader ? reader->Handle() : writer->Handle();
    reader.reset();
    writer.reset();
    generation = 0;
    return handle;
  }
};

TextFiles::TextFiles(FileSystem& fileSystem, Printer& printer, size_t writeBufferSize)
    : fileSystem_(fileSystem), printer_(printer), writeBufferSize_(writeBufferSize) {
  for (auto& slot : slots_) slot = std::make_unique<Slot>();
  // Room for every file of a run (a merge reads at most 20) from the start:
  // a list growing between two large source buffers would keep the heap from
  // reusing the first buffer's memory for the second.
  filesRead_.reserve(32);
  filesAppended_.reserve(32);
}

TextFiles::~TextFiles() = default;

TextFiles::Slot& TextFiles::SlotFor(int channel) {
  if (channel < kFirstChannel || channel > kLastChannel) throw BasicError{ErrorCode::BadFileNumber};
  return *slots_[static_cast<size_t>(channel - kFirstChannel)];
}

const TextFiles::Slot& TextFiles::SlotFor(int channel) const {
  if (channel < kFirstChannel || channel > kLastChannel) throw BasicError{ErrorCode::BadFileNumber};
  return *slots_[static_cast<size_t>(channel - kFirstChannel)];
}

bool TextFiles::IsOpen(int channel) const { return SlotFor(channel).Open(); }

template <typename Open>
FileHandle TextFiles::OpenChecked(Open open, std::vector<FileIdentity>& mine, const std::vector<FileIdentity>& others) {
  FileHandle handle = open();
  try {
    FileIdentity identity = fileSystem_.Identity(handle);
    if (std::find(others.begin(), others.end(), identity) != others.end())
      throw BasicError{ErrorCode::PathFileAccessError, kSameFileMessage};
    if (std::find(mine.begin(), mine.end(), identity) == mine.end()) mine.push_back(identity);
  } catch (...) {
    Abandon(handle);
    throw;
  }
  return handle;
}

void TextFiles::OpenForReading(const std::string& path, int channel) {
  Slot& slot = SlotFor(channel);
  if (slot.Open()) throw BasicError{ErrorCode::FileAlreadyOpen};
  FileHandle handle = OpenChecked([&] { return fileSystem_.OpenForReading(path); }, filesRead_, filesAppended_);
  bool lfLines = false;
  try {
    lfLines = HasLfLines(fileSystem_, handle);
  } catch (...) {
    Abandon(handle);
    throw;
  }
  slot.reader = std::make_unique<ReadChannel>(fileSystem_, handle, lfLines);
  if (stepDepth_ > 0) slot.reader->Pin(0);
  slot.generation = nextGeneration_++;
}

void TextFiles::OpenForAppending(const std::string& path, int channel) {
  Slot& slot = SlotFor(channel);
  if (slot.Open()) throw BasicError{ErrorCode::FileAlreadyOpen};
  FileHandle handle = OpenChecked([&] { return fileSystem_.OpenForAppending(path); }, filesAppended_, filesRead_);
  std::optional<std::uint64_t> cutAt;
  std::uint64_t size = 0;
  try {
    size = fileSystem_.Size(handle);
    cutAt = AppendingStart(fileSystem_, handle);
    if (!written_.opened) written_.appended = cutAt.value_or(fileSystem_.Size(handle)) > 0;
  } catch (...) {
    Abandon(handle);
    throw;
  }
  slot.writer = std::make_unique<AppendChannel>(fileSystem_, handle, cutAt.value_or(size), cutAt, writeBufferSize_);
  slot.generation = nextGeneration_++;
  written_.opened = true;
}

std::optional<std::uint64_t> AppendingStart(FileSystem& fileSystem, FileHandle handle) {
  std::uint64_t size = fileSystem.Size(handle);
  std::uint64_t from = size > kAppendMarkWindow ? size - kAppendMarkWindow : 0;
  std::string tail(static_cast<size_t>(size - from), '\0');
  size_t got = tail.empty() ? 0 : fileSystem.ReadAt(handle, from, tail.data(), tail.size());
  size_t mark = tail.substr(0, got).find(static_cast<char>(kEndOfFileMark));
  if (mark == std::string::npos) return std::nullopt;
  return from + mark;
}

TextFiles::ReadChannel& TextFiles::Reader(int channel) {
  Slot& slot = SlotFor(channel);
  if (!slot.reader) throw BasicError{ErrorCode::BadFileNumber};
  return *slot.reader;
}

std::string TextFiles::ReadTextField(int channel, TextFieldKeep keep) {
  return ReadTextFieldFrom(Reader(channel), keep);
}

double TextFiles::ReadNumberField(int channel) { return ReadNumberFieldFrom(Reader(channel)); }

void TextFiles::ReadSingleFields(int channel, float* values, int count, int& index, std::uint64_t& offset) {
  ReadChannel& reader = Reader(channel);
  for (index = 0; index < count; ++index) {
    offset = reader.Position();
    values[index] = ToSingle(ReadNumberFieldFrom(reader));
  }
}

void TextFiles::ReadWatchedFields(int channel, float* values, int count, int& index, std::uint64_t& offset,
                                  FieldWatch& watch) {
  ReadChannel& reader = Reader(channel);
  const bool lfLines = reader.LfLines();
  for (index = 0; index < count; ++index) {
    offset = reader.Position();
    double value;
    size_t used;
    bool plain = false;
    if (!lfLines && field_rules::TakeNumberFieldInPlace(reader.Buffered(), value, used, &plain) && plain) {
      reader.Skip(used);
      values[index] = ToSingle(value);
      continue;
    }
    // Anything else is looked at: a line that starts here and reads as a
    // header, and a text the number rule does not read whole.
    std::optional<std::string> header;
    if (offset == 0 || reader.ByteBefore() == '\n') header = HeaderLineAhead(reader);
    const std::string text = ReadNumberTextFrom(reader);
    PlainDigits digits;
    for (char c : text) digits.Take(c);
    values[index] = ToSingle(digits.Of(text));
    if (header || !digits.plain || text.empty()) watch.OddField(index, offset, text, header);
  }
}

int TextFiles::ByteBefore(int channel) { return Reader(channel).ByteBefore(); }

std::uint64_t TextFiles::NumberFieldOffset(int channel, std::uint64_t from, size_t index) {
  ReadChannel& reader = Reader(channel);
  const std::uint64_t to = reader.Position();
  if (to <= from) return from;
  const std::string bytes = reader.BytesAt(from, static_cast<size_t>(to - from));
  MemoryBytes in(bytes, reader.LfLines());
  try {
    for (size_t k = 0; k < index; ++k) ReadNumberTextFrom(in);
  } catch (const BasicError&) {
    // Fewer fields than that before the place: the last one's end.
  }
  return from + in.Taken();
}

std::optional<std::string> TextFiles::ShortFieldAhead(int channel, size_t length) {
  return ShortTextFieldAhead(Reader(channel), length);
}

std::optional<std::uint64_t> TextFiles::EndOfFileMarkAhead(int channel) { return Reader(channel).MarkAhead(); }

std::string TextFiles::BytesAt(int channel, std::uint64_t offset, size_t size) {
  return Reader(channel).BytesAt(offset, size);
}

std::string TextFiles::ReadNumberText(int channel) { return ReadNumberTextFrom(Reader(channel)); }

std::uint64_t TextFiles::Position(int channel) { return Reader(channel).Position(); }

bool TextFiles::AtEndOfFile(int channel) { return AtEndFrom(Reader(channel)); }

bool TextFiles::TextFieldAhead(int channel, size_t length) { return TextFieldAheadHolds(Reader(channel), length); }

HeldBytes TextFiles::ReadRemainingBytes(int channel) {
  HeldBytes rest;
  ReadRemainingBytes(channel, rest);
  return rest;
}

void TextFiles::ReadRemainingBytes(int channel, HeldBytes& into) { Reader(channel).TakeRest(into); }

void TextFiles::WriteLines(int channel, std::string_view lines) {
  Slot& slot = SlotFor(channel);
  if (!slot.writer) throw BasicError{ErrorCode::BadFileNumber};
  slot.writer->AppendLines(lines);
}

TextDestination& TextFiles::Output(int channel) {
  Slot& slot = SlotFor(channel);
  if (!slot.writer) throw BasicError{ErrorCode::BadFileNumber};
  return *slot.writer;
}

void TextFiles::CloseFile(int channel) {
  Slot& slot = SlotFor(channel);
  if (!slot.Open()) return;
  if (slot.writer) {
    slot.writer->Flush();  // a failure leaves the channel open, bytes kept
    slot.writer->Sync();
  }
  if (slot.writer) CountWritten(*slot.writer);
  fileSystem_.Close(slot.Release());
}

// Frees a channel whose bytes cannot or need not reach the file any more.
void TextFiles::CountWritten(const AppendChannel& channel) {
  written_.bytes += channel.OnDisk();
  written_.wholeParts += channel.WholePartsOnDisk();
}

void TextFiles::Abandon(Slot& slot) {
  if (slot.writer) CountWritten(*slot.writer);
  Abandon(slot.Release());
}

void TextFiles::Abandon(FileHandle handle) {
  try {
    fileSystem_.Close(handle);
  } catch (const BasicError&) {
    // The handle is gone all the same; nothing more can be done for it.
  }
}

void TextFiles::CloseAllFiles() {
  std::optional<BasicError> first;
  for (int channel = kFirstChannel; channel <= kLastChannel; ++channel) {
    Slot& slot = SlotFor(channel);
    if (!slot.Open()) continue;
    try {
      if (slot.writer) slot.writer->FlushWholeLines();
      CloseFile(channel);
    } catch (const BasicError& error) {
      if (!first) first = error;
      if (slot.Open()) Abandon(slot);
    }
  }
  try {
    printer_.Release();
  } catch (const BasicError& error) {
    if (!first) first = error;
  }
  if (first) throw *first;
}

TextFiles::StepMark TextFiles::BeginStep() {
  StepMark mark;
  for (int channel = kFirstChannel; channel <= kLastChannel; ++channel) {
    Slot& slot = SlotFor(channel);
    std::uint64_t offset = 0;
    int linePosition = 0;
    if (slot.reader) {
      offset = slot.reader->Position();
      if (stepDepth_ == 0) slot.reader->Pin(offset);
    } else if (slot.writer) {
      offset = slot.writer->Mark();
      linePosition = slot.writer->LinePosition();
    }
    mark.channels[static_cast<size_t>(channel - kFirstChannel)] = {slot.generation, offset, linePosition};
  }
  mark.printer = printer_.GetMark();
  ++stepDepth_;
  return mark;
}

void TextFiles::RollbackStep(const StepMark& mark) {
  for (int channel = kFirstChannel; channel <= kLastChannel; ++channel) {
    Slot& slot = SlotFor(channel);
    const auto& m = mark.channels[static_cast<size_t>(channel - kFirstChannel)];
    if (!slot.Open()) continue;
    if (slot.generation != m.generation) {
      // Opened during the failed step: the step opens it again when repeated.
      Abandon(slot);
      continue;
    }
    if (slot.reader) slot.reader->SetPosition(m.offset);
    if (slot.writer) slot.writer->Rollback(m.offset, m.linePosition);
  }
  printer_.Rollback(mark.printer);
}

void TextFiles::EndStep() {
  if (--stepDepth_ > 0) return;
  for (auto& slot : slots_)
    if (slot->reader) slot->reader->Pin(kNotPinned);
}

}  // namespace vigilon

/*
 * Rows are flattened into one byte string per table and later parsed back into cells for another
 * sink. WriteRow encodes and ReplayRows decodes, so both must keep to one layout: a 32-bit cell
 * count, then for each cell a kind byte and the payload that kind calls for. A string that reaches
 * kMemoryBytes is appended to a spill file shared by the tables and remembered as a Piece. Replay
 * takes a table's pieces first and its in-memory rest last, which restores the order of writing.
 * It changes nothing in the recorder; Clear is what empties it.
 */
#include "analysis/tables/cell_recorder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "engine/files/output_buffer.h"
#include "analysis/tables/table_builder.h"

namespace vigilon::tables {

namespace {

// Stores the value's bytes in the machine's own order, which is enough because the same process
// reads them back with Take.
template <typename T>
void Put(std::string& out, const T& value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <typename T>
T Take(const char*& in) {
  T value;
  // Values follow one-byte kinds and texts of any length, so `in` may be unaligned for T; memcpy
  // copes with that where a cast pointer would not.
  std::memcpy(&value, in, sizeof value);
  in += sizeof value;
  return value;
}

// Writes the rows kept in `bytes` (whole rows only) to the sink.
void ReplayRows(TableId table, std::string_view bytes, std::vector<Cell>& cells, RowSink& sink) {
  const char* in = bytes.data();
  const char* end = in + bytes.size();
  while (in < end) {
    // Resets each cell as well as the count, so nothing of the preceding row stays in the reused
    // vector.
    cells.assign(Take<std::uint32_t>(in), Cell{});
    for (Cell& cell : cells) {
      cell.kind = static_cast<Cell::Kind>(*in++);
      switch (cell.kind) {
        case Cell::Kind::Empty:
          break;
        case Cell::Kind::Whole:
        case Cell::Kind::Hundredths:
          cell.whole = Take<std::int64_t>(in);
          break;
        case Cell::Kind::Single:
          cell.single = Take<float>(in);
          break;
        case Cell::Kind::Double:
          cell.real = Take<double>(in);
          break;
        case Cell::Kind::Text:
        case Cell::Kind::Date:
        case Cell::Kind::Decimal: {
          const auto size = Take<std::uint64_t>(in);
          // A view into `bytes`, not a copy: it holds only while that buffer is unchanged, so a
          // sink that needs the text after WriteRow must copy it.
          cell.text = std::string_view(in, size);
          in += size;
          break;
        }
      }
    }
    sink.WriteRow(table, cells);
  }
}

}  // namespace

// An unnamed file in the temporary folder ($TMPDIR, else /tmp): no name
// ever points at it (O_TMPFILE, or a unique name removed at once), so it
// is gone when its descriptor closes, even after SIGKILL.
class CellRecorder::SpillFile {
 public:
  SpillFile() {
    std::error_code error;
    folder_ = std::filesystem::temp_directory_path(error).string();
    if (error) Fail("cannot wait in the temporary folder", error.value());
    fd_ = open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // These errors can mean that the kernel or the file system lacks O_TMPFILE, so a named file is
    // tried instead. Any other error goes straight to Fail below.
    if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
      std::string name = folder_ + "/.vigilon-cells-XXXXXX";
      // mkostemp replaces the X's in `name` itself, so the unlink that follows removes the file
      // really made. The open descriptor keeps the data after the name is gone.
      fd_ = mkostemp(name.data(), O_CLOEXEC);
      if (fd_ >= 0) unlink(name.c_str());
    }
    if (fd_ < 0) Fail(WaitIn(), errno);
  }
  ~SpillFile() { close(fd_); }
  SpillFile(const SpillFile&) = delete;
  SpillFile& operator=(const SpillFile&) = delete;

  // Appends the bytes; gives where they begin.
  std::uint64_t Append(std::string_view bytes) {
    // Taken before writing, because WriteSome moves size_ forward as the bytes go out.
    const std::uint64_t offset = size_;
    size_t taken = 0;
    WriteEvery(
        bytes, [this](const char* data, size_t size) { return WriteSome(data, size); }, taken);
    return offset;
  }

  // The piece's bytes into `out`.
  void Read(const Piece& piece, std::string& out) const {
    out.resize(piece.size);
    size_t got = 0;
    while (got < piece.size) {
      // pread may give fewer bytes than asked, so each turn asks for the remainder at a matching
      // offset. Reaching the end of the file before the piece is complete is reported as EIO.
      const ssize_t n = pread(fd_, out.data() + got, piece.size - got, static_cast<off_t>(piece.offset + got));
      if (n > 0) {
        got += static_cast<size_t>(n);
      } else if (n == 0) {
        Fail("cannot be read back from " + folder_, EIO);
      } else if (errno != EINTR) {
        Fail("cannot be read back from " + folder_, errno);
      }
    }
  }

  std::uint64_t Size() const { return size_; }

 private:
  std::string WaitIn() const { return "cannot wait in " + folder_ + " until it has been read whole"; }

  // Some of the bytes (at least one) at the end; a failure leaves bytes
  // that no piece names.
  size_t WriteSome(const char* data, size_t size) {
    for (;;) {
      const ssize_t put = pwrite(fd_, data, size, static_cast<off_t>(size_));
      if (put > 0) {
        size_ += static_cast<size_t>(put);
        return static_cast<size_t>(put);
      }
      if (put == 0) Fail(WaitIn(), ENOSPC);
      if (errno != EINTR) Fail(WaitIn(), errno);
    }
  }

  [[noreturn]] static void Fail(const std::string& what, int error) {
    throw TableError("its tables " + what + ": " + std::strerror(error));
  }

  std::string folder_;
  int fd_ = -1;
  std::uint64_t size_ = 0;  // bytes written, where the next piece begins
};

// Defined here, where SpillFile is a complete type, because destroying the unique_ptr to it needs
// that.
CellRecorder::CellRecorder() = default;
CellRecorder::~CellRecorder() = default;

void CellRecorder::WriteRow(TableId table, Row cells) {
  Kept& kept = tables_[static_cast<size_t>(TableIndex(table))];
  std::string& out = kept.rows;
  Put(out, static_cast<std::uint32_t>(cells.size()));
  for (const Cell& cell : cells) {
    out += static_cast<char>(cell.kind);
    switch (cell.kind) {
      case Cell::Kind::Empty:
        break;
      case Cell::Kind::Whole:
      case Cell::Kind::Hundredths:
        Put(out, cell.whole);
        break;
      case Cell::Kind::Single:
        Put(out, cell.single);
        break;
      case Cell::Kind::Double:
        Put(out, cell.real);
        break;
      case Cell::Kind::Text:
      case Cell::Kind::Date:
      case Cell::Kind::Decimal:
        Put(out, static_cast<std::uint64_t>(cell.text.size()));
        out += cell.text;
        break;
    }
  }
  // Tested only after a whole row, so a piece can exceed the limit: 1,048,570 bytes and a 40-byte
  // row give one piece of 1,048,610.
  if (out.size() < kMemoryBytes) return;
  // The piece holds whole rows, so that each can be replayed by itself.
  if (!spill_) spill_ = std::make_unique<SpillFile>();
  // If Append throws, no piece is recorded and the rows stay in memory, since clear comes last.
  kept.spilled.push_back(Piece{spill_->Append(out), out.size()});
  out.clear();
}

void CellRecorder::Replay(RowSink& sink) const {
  std::vector<Cell> cells;
  std::string piece;
  for (TableId table : kAllTables) {
    const Kept& kept = tables_[static_cast<size_t>(TableIndex(table))];
    for (const Piece& spilled : kept.spilled) {
      // A recorded piece implies that spill_ exists: WriteRow makes the file first, and Clear
      // drops both. Each Read overwrites `piece`, which ends the text views given out for the one
      // before.
      spill_->Read(spilled, piece);
      ReplayRows(table, piece, cells, sink);
    }
    ReplayRows(table, kept.rows, cells, sink);
  }
}

void CellRecorder::Clear() {
  for (Kept& kept : tables_) {
    kept.rows.clear();
    kept.spilled.clear();
  }
  // Closes the descriptor and so frees the disk space; the next spill starts a new file at offset
  // 0.
  spill_.reset();
}

std::uint64_t CellRecorder::SpilledBytes() const { return spill_ ? spill_->Size() : 0; }

}  // namespace vigilon::tables

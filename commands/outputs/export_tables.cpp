#include "commands/outputs/export_tables.h"

#include "host/child_step.h"

#include <utility>

#include "engine/trap/failure_policy.h"
#include "host/spill_file.h"
#include "analysis/tables/table_builder.h"

namespace vigilon::cli {

namespace {

[[noreturn]] void Fail(const std::string& path, const BasicError& error) { throw FailureOn(path, error); }

[[noreturn]] void Fail(const std::string& path, const tables::TableError& error) {
  Failure failure;
  failure.file = path;
  failure.reason = error.what();
  throw failure;
}

// A failure of the data file being exported, which the command names: its
// tables could not be kept in `where`.
[[noreturn]] void FailToKeep(const std::string& where, const BasicError& error) {
  Failure cause;
  cause.error = error;
  Failure failure;
  failure.reason = "its tables cannot wait in " + where + " until it has been read whole: " + FailureReason(cause);
  throw failure;
}

// A table's lines waiting in an unnamed file in the output's folder: it
// disappears when closed, however the command ends.
class TableSpill : public tables::Spill {
 public:
  explicit TableSpill(const std::string& folder) : folder_(folder), file_(Made(folder)) {}

  void Append(std::string_view bytes) override {
    try {
      file_->Append(bytes);
    } catch (const BasicError& error) {
      FailToKeep(folder_, error);
    }
  }
  void WriteTo(const tables::ByteWriter& writer) override {
    std::string chunk(1 << 20, '\0');
    for (std::uint64_t at = 0;;) {
      size_t got;
      try {
        got = file_->ReadAt(at, chunk.data(), chunk.size());
      } catch (const BasicError& error) {
        Fail(folder_, error);
      }
      if (got == 0) return;
      writer(std::string_view(chunk.data(), got));
      at += got;
    }
  }

 private:
  static std::unique_ptr<SpillFile> Made(const std::string& folder) {
    try {
      return std::make_unique<SpillFile>(folder);
    } catch (const BasicError& error) {
      FailToKeep(folder, error);
    }
  }
  std::string folder_;
  std::unique_ptr<SpillFile> file_;
};

}  // namespace

// A table's lines written straight into its output: their data file is the
// next to be added, so nothing else is written there before it. Unless the
// file is added, they are cut off again.
class ExportTables::DirectSpill : public tables::Spill {
 public:
  DirectSpill(ExportTables& owner, OutputFile& file) : owner_(owner), file_(file), mark_(file.BytesWritten()) {}
  ~DirectSpill() override {
    if (kept_) return;
    try {
      file_.CutBack(mark_);
    } catch (const Failure& failure) {
      std::lock_guard lock(owner_.mutex_);
      owner_.broken_ = failure;
    }
  }
  void Append(std::string_view bytes) override {
    try {
      file_.Write(bytes);
    } catch (const Failure& failure) {
      FailToKeep(owner_.path_, failure.error);
    }
  }
  // The lines are where they belong already.
  void WriteTo(const tables::ByteWriter&) override { kept_ = true; }

 private:
  ExportTables& owner_;
  OutputFile& file_;
  std::uint64_t mark_;
  bool kept_ = false;
};

std::vector<std::string> ExportTableNames() {
  std::vector<std::string> names;
  for (tables::TableId table : tables::kAllTables) names.emplace_back(tables::TableName(table));
  return names;
}

ExportTables::ExportTables(tables::ExportFormat format, const std::string& path, bool replace, bool pooled)
    : format_(format), path_(path.empty() ? "." : path), files_(path_, format == tables::ExportFormat::Xlsx) {
  const auto mode = replace ? OutputFile::Mode::Replace : OutputFile::Mode::New;
  if (format == tables::ExportFormat::Xlsx) {
    files_.Add(path, mode);
    workbook_ = std::make_unique<Workbook>();
    try {
      workbook_->output = tables::XlsxOutput(workbook_->scratch.Name(), pooled, RunInChild);
    } catch (const tables::TableError& error) {
      Fail(path, error);
    }
    return;
  }
  // The current folder holds the data files too: --force replaces the
  // tables there and removes nothing.
  const std::vector<std::string> names = ExportTableNames();
  files_.OpenFolder(replace && !path.empty(), [&names](const std::string& name) { return IsTableFileOf(name, names); });
  const auto text = format == tables::ExportFormat::Csv ? tables::TextFormat::Csv : tables::TextFormat::Tsv;
  // A file that cannot be begun: those begun are abandoned before the folder goes.
  std::array<tables::ByteWriter, tables::kTableCount> writers;
  for (tables::TableId table : tables::kAllTables) {
    if (table == tables::TableId::PooledTransitions && !pooled) continue;
    const std::string name = path_ + "/" + TableFileName(tables::TableName(table), text);
    OutputFile& file = files_.Add(name, mode);
    writers[static_cast<size_t>(tables::TableIndex(table))] = [&file](std::string_view bytes) { file.Write(bytes); };
  }
  text_ = tables::TextOutput(text, std::move(writers));
}

// The members go in their order: the tables' writers and the workbook,
// the files (abandoned unless committed), then the folder.
ExportTables::~ExportTables() = default;

void ExportTables::SetWideColumns(const tables::WideColumns& columns) {
  ThrowIfBroken();
  try {
    (text_ ? *text_ : *workbook_->output).SetWideColumns(columns);
  } catch (const tables::TableError& error) {
    Fail(path_, error);
  }
}

void ExportTables::Add(tables::FileRows& rows) {
  ThrowIfBroken();
  try {
    (text_ ? *text_ : *workbook_->output).Add(rows);
  } catch (const tables::TableError& error) {
    Fail(path_, error);
  }
}

void ExportTables::Commit(const tables::AboutItems& about) {
  ThrowIfBroken();
  if (text_) {
    try {
      text_->Finish(about);
    } catch (const tables::TableError& error) {
      Fail(path_, error);
    }
  }
  if (workbook_) {
    try {
      workbook_->output->Finish(about);
    } catch (const tables::TableError& error) {
      Fail(path_, error);
    }
    workbook_->scratch.CopyInto([&](std::string_view bytes) { files_.File(0).Write(bytes); });
  }
  // Every table on the disk before any is put into place: a disk that fails
  // them leaves none.
  files_.Publish();
}

void ExportTables::RemoveEarlier(CommandRun& run) { files_.RemoveEarlier(run); }

std::uint64_t ExportTables::BytesWritten() const { return files_.BytesWritten(); }

tables::SpillMaker ExportTables::Spills(size_t index) {
  if (workbook_) return {};
  return [this, index](tables::TableId table) -> std::unique_ptr<tables::Spill> {
    if (NextToAdd(index))
      return std::make_unique<DirectSpill>(*this, files_.File(static_cast<size_t>(tables::TableIndex(table))));
    return std::make_unique<TableSpill>(path_);
  };
}

bool ExportTables::NextToAdd(size_t index) {
  std::lock_guard lock(mutex_);
  return index == next_;
}

void ExportTables::Passed(size_t index) {
  std::lock_guard lock(mutex_);
  next_ = index + 1;
}

void ExportTables::ThrowIfBroken() {
  std::lock_guard lock(mutex_);
  if (broken_) throw *broken_;
}

std::string ExportTables::Where() const { return files_.Where(); }

}  // namespace vigilon::cli

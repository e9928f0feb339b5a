/*
 * Writes a command's tables either as one text file each or as a single workbook. The constructor
 * settles which and registers the outputs; WriteTables then fills them and commits. Text goes
 * straight to its outputs as rows are made, while a workbook is first built in a scratch file and
 * then copied into output 0. Errors of the scratch file and of the workbook library leave here as
 * a Failure that names a path.
 */
#include "commands/outputs/command_tables.h"

#include "host/child_step.h"

#include "engine/trap/failure_policy.h"
#include "host/posix_file_system.h"
#include "host/signals.h"
#include "analysis/tables/table_builder.h"

namespace vigilon::cli {

namespace {

[[noreturn]] void Fail(const std::string& path, const BasicError& error) { throw FailureOn(path, error); }

}  // namespace

WorkbookScratch::WorkbookScratch() {
  try {
    file_ = std::make_unique<NamedScratchFile>();
  } catch (const BasicError& error) {
    Fail(TemporaryFolder(), error);
  }
}

void WorkbookScratch::CopyInto(const std::function<void(std::string_view)>& write) const {
  Descriptor in;
  try {
    in = Descriptor(HostFiles().OpenForReading(Name()));
  } catch (const BasicError& error) {
    Fail(Name(), error);
  }
  std::string chunk(1 << 20, '\0');
  // The offset advances by what was read, so short reads do no harm. A file of 2.5 MiB takes at
  // least three reads, then one of 0 bytes that ends the loop; an empty file never calls write.
  for (std::uint64_t offset = 0;;) {
    size_t got;
    try {
      got = HostFiles().ReadAt(in.Get(), offset, chunk.data(), chunk.size());
    } catch (const BasicError& error) {
      Fail(Name(), error);
    }
    if (got == 0) return;
    // Kept outside the try, so that a failure of the output is not blamed on the scratch file.
    write(std::string_view(chunk.data(), got));
    offset += got;
  }
}

std::string TableFileName(std::string_view table, tables::TextFormat format) {
  return std::string(table) + "." + std::string(tables::Extension(format));
}

bool IsTableFileOf(const std::string& name, const std::vector<std::string>& names) {
  for (const std::string& table : names)
    for (const tables::TextFormat format : {tables::TextFormat::Csv, tables::TextFormat::Tsv})
      if (name == TableFileName(table, format)) return true;
  return false;
}

// files_ is built from path_ and workbook_, so both must stay declared before it. The parameter
// path has been moved from by then; the body uses path_.
CommandTables::CommandTables(std::string path, tables::ExportFormat format, const std::vector<std::string>& names,
                             bool replace)
    : path_(std::move(path)), workbook_(format == tables::ExportFormat::Xlsx), files_(path_, workbook_) {
  const auto mode = replace ? OutputFile::Mode::Replace : OutputFile::Mode::New;
  if (workbook_) {
    files_.Add(path_, mode);
    return;
  }
  files_.OpenFolder(replace, [&names](const std::string& name) { return IsTableFileOf(name, names); });
  const auto text = format == tables::ExportFormat::Tsv ? tables::TextFormat::Tsv : tables::TextFormat::Csv;
  // The order of these calls gives each table its index for File.
  for (const std::string& table : names) files_.Add(path_ + "/" + TableFileName(table, text), mode);
}

CommandTables::~CommandTables() = default;

// This fills output 0 without committing, so a direct caller must call Commit afterwards.
void CommandTables::WriteWorkbook(const std::function<void(const std::string& name)>& write) {
  const WorkbookScratch scratch;
  write(scratch.Name());
  scratch.CopyInto([&](std::string_view bytes) { files_.File(0).Write(bytes); });
}

void CommandTables::WriteTables(std::span<const tables::KeptTable* const> kept, tables::TextFormat format,
                                const std::vector<std::pair<std::string, std::string>>& about) {
  std::vector<tables::TableHead> heads;
  for (const tables::KeptTable* table : kept) heads.push_back({table->name, table->columns});
  WriteTables(heads, format, about, [&](tables::TableRows& rows) {
    for (size_t t = 0; t < kept.size(); ++t)
      for (const tables::KeptRow& row : kept[t]->rows) rows.Add(t, row);
  });
}

// In text mode heads must follow the order of the constructor's names, and format must agree with
// the one given there, which already fixed the extensions. The workbook ignores format, and the
// text files leave out about.
void CommandTables::WriteTables(std::span<const tables::TableHead> heads, tables::TextFormat format,
                                const std::vector<std::pair<std::string, std::string>>& about,
                                const std::function<void(tables::TableRows&)>& make) {
  if (workbook_) {
    WriteWorkbook([&](const std::string& name) {
      try {
        tables::WriteWorkbook(name, heads, about, StopIfInterrupted, make, RunInChild);
      } catch (const tables::TableError& error) {
        Failure failure;
        // Names the output the user asked for, not the scratch file being written.
        failure.file = path_;
        failure.reason = error.what();
        throw failure;
      }
    });
  } else {
    std::vector<std::function<void(std::string_view)>> writes;
    for (size_t t = 0; t < heads.size(); ++t)
      writes.push_back([this, t](std::string_view piece) { File(t).Write(piece); });
    tables::TextTableRows rows(heads, format, std::move(writes), StopIfInterrupted);
    make(rows);
    rows.Finish();
  }
  // An exception from make or from a write skips this, so a partial set is not published.
  Commit();
}

void CommandTables::Commit() { files_.Publish(); }

void CommandTables::RemoveEarlier(CommandRun& run) { files_.RemoveEarlier(run); }

std::uint64_t CommandTables::BytesWritten() const { return files_.BytesWritten(); }

std::string CommandTables::Where() const { return files_.Where(); }

}  // namespace vigilon::cli

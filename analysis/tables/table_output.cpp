/*
 * Sends the rows of an export either to one text writer per table or to a single workbook, behind
 * the same three calls. SetWideColumns has to come before the first Add, since it supplies the
 * wide table's header, and Finish comes last. Text goes out to the writers as each call is made,
 * while the workbook is closed only in Finish.
 */
#include "analysis/tables/table_output.h"

#include "analysis/tables/xlsx_workbook.h"

namespace vigilon::tables {

namespace {

// The columns table: what each behaviour column of the wide table holds.
void WriteColumnRows(const WideColumns& columns, RowSink& sink) {
  for (const WideColumn& column : columns) {
    const Cell row[] = {Cell::Of(column.name), Cell::Of(std::int64_t{column.behaviour}), Cell::Of(column.behaviourText),
                        Cell::Of(measures::MeasureName(column.measure))};
    sink.WriteRow(TableId::Columns, row);
  }
}

class TextTableOutput : public TableOutput {
 public:
  TextTableOutput(TextFormat format, std::array<ByteWriter, kTableCount> writers)
      : format_(format), writers_(std::move(writers)) {
    // A table without a writer is one not asked for (the pooled transitions).
    for (TableId table : kAllTables)
      if (table != TableId::Wide && table != TableId::Columns && Writer(table))
        Writer(table)(TextTables::Header(table, format));
  }
  void SetWideColumns(const WideColumns& columns) override {
    // Only the first call counts: a second would put another header in the middle of the output.
    if (wideSet_) return;
    wideSet_ = true;
    Writer(TableId::Wide)(TextTables::Header(WideHeader(columns), format_));
    Writer(TableId::Columns)(TextTables::Header(TableId::Columns, format_));
    TextTables text(format_);
    WriteColumnRows(columns, text);
    Writer(TableId::Columns)(text.Text(TableId::Columns));
  }
  // Rows go straight below what each writer already has, so wide rows added before SetWideColumns
  // would stand above their own header.
  void Add(FileRows& rows) override {
    for (TableId table : kAllTables)
      if (Writer(table)) rows.WriteLines(table, Writer(table));
  }
  // Does nothing when the columns were set; otherwise, as when no file was added, the wide and
  // columns tables still get their header rows.
  void Finish(const AboutItems&) override { SetWideColumns({}); }

 private:
  ByteWriter& Writer(TableId table) { return writers_[static_cast<size_t>(TableIndex(table))]; }
  TextFormat format_;
  std::array<ByteWriter, kTableCount> writers_;
  bool wideSet_ = false;
};

class XlsxTableOutput : public TableOutput {
 public:
  XlsxTableOutput(const std::string& path, bool pooled, CloseRunner close)
      : workbook_(path, pooled), close_(std::move(close)) {}
  void SetWideColumns(const WideColumns& columns) override {
    if (workbook_.HasWideColumns()) return;
    workbook_.SetWideColumns(WideHeader(columns));
    WriteColumnRows(columns, workbook_);
  }
  void Add(FileRows& rows) override { rows.Cells().Replay(workbook_); }
  void Finish(const AboutItems& about) override {
    // An export without wide columns gets a wide header with no behaviour columns, and it must be
    // in place before Close.
    if (!workbook_.HasWideColumns()) workbook_.SetWideColumns(WideHeader({}));
    workbook_.SetAbout(about);
    workbook_.Close(close_);
  }

 private:
  XlsxWorkbook workbook_;
  CloseRunner close_;
};

}  // namespace

std::unique_ptr<TableOutput> TextOutput(TextFormat format, std::array<ByteWriter, kTableCount> writers) {
  return std::make_unique<TextTableOutput>(format, std::move(writers));
}

std::unique_ptr<TableOutput> XlsxOutput(const std::string& path, bool pooled, CloseRunner close) {
  return std::make_unique<XlsxTableOutput>(path, pooled, std::move(close));
}

}  // namespace vigilon::tables

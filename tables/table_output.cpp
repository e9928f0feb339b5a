/*
 * Delivers finished rows either as text lines to one writer per table or as cells replayed into a
 * single workbook. Both follow the same order: construct, Add for each set of rows, then Finish,
 * which completes the workbook but has nothing left to do for text.
 */
#include "tables/table_output.h"

#include "tables/xlsx_workbook.h"

namespace vigilon::tables {

namespace {

class TextTableOutput : public TableOutput {
 public:
  TextTableOutput(TextFormat format, std::array<ByteWriter, kTableCount> writers) : writers_(std::move(writers)) {
    // Headers go out on construction, so they precede all rows and appear even when none are
    // added.
    for (TableId table : kAllTables) Writer(table)(TextTables::Header(table, format));
  }
  void Add(FileRows& rows) override {
    for (TableId table : kAllTables) rows.WriteLines(table, Writer(table));
  }
  void Finish(const AboutItems&) override {}

 private:
  ByteWriter& Writer(TableId table) { return writers_[static_cast<size_t>(TableIndex(table))]; }
  std::array<ByteWriter, kTableCount> writers_;
};

class XlsxTableOutput : public TableOutput {
 public:
  explicit XlsxTableOutput(const std::string& path) : workbook_(path) {}
  void Add(FileRows& rows) override { rows.Cells().Replay(workbook_); }
  void Finish(const AboutItems& about) override {
    // The about items must be handed over before Close ends the workbook.
    workbook_.SetAbout(about);
    workbook_.Close();
  }

 private:
  XlsxWorkbook workbook_;
};

}  // namespace

std::unique_ptr<TableOutput> TextOutput(TextFormat format, std::array<ByteWriter, kTableCount> writers) {
  return std::make_unique<TextTableOutput>(format, std::move(writers));
}

std::unique_ptr<TableOutput> XlsxOutput(const std::string& path) { return std::make_unique<XlsxTableOutput>(path); }

}  // namespace vigilon::tables

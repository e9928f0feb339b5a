#pragma once
// The rows of the tables, made from the values the engine decodes: the
// study's parameters, each session record with its position in the file and
// the file-wide reading state, and the entries of the sequence section.

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "engine/data/data_file_reader.h"
#include "engine/data/session_date.h"
#include "engine/data/session_record.h"
#include "analysis/measures/session_measures.h"
#include "engine/numbers/hundredths.h"
#include "engine/params/study_parameters.h"
#include "analysis/tables/schema.h"

namespace vigilon::tables {

struct TableOptions {
  double binSeconds = 0;  // 0: the intervals as recorded; else bins of this many seconds
  int centuryPivot = kDefaultCenturyPivot;
  // Transitions count steps this many of a subject's entries apart.
  int lag = 1;
};

// A record that the options cannot export; the message names the reason.
struct TableError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Writes the rows of one data file after the other to a sink. The records
// come as the reader gives them (their condition text already masked when
// the study's condition is to stay hidden; its number is then left empty).
// Transitions summed over files, sections and subjects: (from, to) keys,
// each the slot or the number itself when it names none.
using PooledSteps = std::map<std::pair<double, double>, std::int64_t>;

// The rows of the pooled transitions: each step's count, its share of the
// steps away from its behaviour, the count the pooled table's margins
// expect and the adjusted residual.
void WritePooledTransitions(const PooledSteps& pooled, const std::vector<std::string>& descriptions, RowSink& sink);

class TableBuilder {
 public:
  TableBuilder(const StudyParameters& study, const TableOptions& options, RowSink& sink);

  // Starts the rows of a data file, named as the user named it.
  void BeginFile(std::string file);
  // One session record, `position` counted from 1 in its file: its rows of
  // sessions, intervals, totals and the wide table. TableError (naming the reason, not the
  // record) when the bin length does not fit it.
  void Session(int position, const SessionRecord& record, const DataFileState& state);
  // A sequence section, read to its end, begun by the field that ended the
  // session records before it: its rows of entries and then of transitions
  // (none crosses from one section to the next). A last entry cut off after
  // its subject has no behaviour, counts in no transition and is told in
  // Notes.
  void SequenceSection(DataFileReader& reader, const SessionRecord& record);
  // The file's transitions of every section and subject summed (from, to).
  const PooledSteps& Pooled() const { return pooled_; }
  // The behaviour texts of the study, UTF-8, slots 0 to 35.
  const std::vector<std::string>& Descriptions() const { return descriptions_; }
  // What the file's rows leave out or show differently from the report,
  // to be told (the file is exported all the same); taken once.
  std::vector<std::string> TakeNotes() { return std::exchange(notes_, {}); }

 private:
  // A subject as the report prints it: the first entry's text, or a number
  // (every later entry's, and a first entry's text that is a number).
  using Subject = std::variant<double, std::string>;
  void SequenceEntryRow(const Subject& subject, std::optional<double> behaviour);
  // The transitions of the section whose entries were last written.
  void TransitionRows();
  Cell SubjectCell(const Subject& subject) const;
  // The cell of an exact value: its hundredths, or its decimal's text,
  // kept in `texts` while the rows that show it are written.
  static Cell ExactCell(const ExactValue& value, std::deque<std::string>& texts);
  static Cell DecimalCell(const ExactDecimal& value, std::deque<std::string>& texts);
  // The cell of one of a behaviour's measures (empty where it has none).
  static Cell MeasureCell(const measures::BehaviourMeasures& m, measures::Measure measure,
                          std::deque<std::string>& texts);
  // The record's interval values as whole hundredths, behaviour after
  // behaviour, kNoHundredths for a value that is none.
  void ReadHundredths(const SessionRecord& r, int intervals);
  // The exact seconds of a behaviour over intervals first to last.
  ExactValue SecondsOf(const SessionRecord& r, int behaviour, int first, int last, int intervals) const;
  // The intervals of a record, `perBin` of them to a row.
  void IntervalRows(const SessionRecord& r, const DataFileState& state, Cell position, std::string_view subject,
                    int perBin);

  const StudyParameters& study_;
  TableOptions options_;
  RowSink& sink_;
  std::vector<std::string> descriptions_;  // UTF-8, slots 0 to 35
  std::string weightUnit_;
  std::string menuHeading_;

  std::string file_;
  std::int64_t sections_ = 0;
  std::int64_t entries_ = 0;  // of the section
  // The section's transitions as its entries come: each subject's last
  // `lag` behaviour keys (the slot, or the number itself when it names
  // none), the count of each step from one behaviour to the one `lag`
  // entries on.
  std::map<Subject, std::deque<double>> recentOf_;
  std::map<std::tuple<Subject, double, double>, std::int64_t> steps_;
  PooledSteps pooled_;  // of the file, every section and subject
  std::vector<std::string> notes_;
  // The cells of a record's intervals table, kept from record to record.
  std::vector<Cell> leadCells_, fixedCells_, valueCells_;
  std::vector<Cell> wideCells_;  // a row of the wide table
  // What the fixed cells (interval, start, end) were made of.
  struct FixedOf {
    float interval = 0, minutes = 0;
    int intervals = 0, perBin = 0;
    bool operator==(const FixedOf&) const = default;
  } fixedOf_;
  // The texts of decimal cells: of the rows being written, and of the fixed
  // cells while they are kept (deques, so that views of earlier texts stay
  // good).
  std::deque<std::string> decimalTexts_, fixedTexts_;
  static constexpr std::int64_t kNoHundredths = INT64_MIN;
  std::vector<std::int64_t> hundredths_;
};

}  // namespace vigilon::tables

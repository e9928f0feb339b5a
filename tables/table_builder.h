#pragma once
// The rows of the five tables, made from the values the engine decodes: the
// study's parameters, each session record with its position in the file and
// the file-wide reading state, and the entries of the sequence section.

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "data/data_file_reader.h"
#include "data/session_record.h"
#include "params/study_parameters.h"
#include "data/session_date.h"
#include "tables/schema.h"

namespace vigilon::tables {

struct TableOptions {
  double binSeconds = 0;  // 0: the intervals as recorded; else bins of this many seconds
  int centuryPivot = kDefaultCenturyPivot;
};

// A record that the options cannot export; the message names the reason.
struct TableError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Writes the rows of one data file after the other to a sink. The records
// come as the reader gives them (their condition text already masked when
// the study's condition is to stay hidden; its number is then left empty).
class TableBuilder {
 public:
  TableBuilder(const StudyParameters& study, const TableOptions& options, RowSink& sink);

  // Starts the rows of a data file, named as the user named it.
  void BeginFile(std::string file);
  // One session record, `position` counted from 1 in its file: its rows of
  // sessions, intervals and totals. TableError (naming the reason, not the
  // record) when the bin length does not fit it.
  void Session(int position, const SessionRecord& record, const DataFileState& state);
  // The sequence section, read to the end of the file, when the field that
  // ended the session records began one. An empty last line is no entry.
  void SequenceSection(DataFileReader& reader, const SessionRecord& record);
  // Ends the file: its transitions.
  void EndFile();

 private:
  void SequenceEntryRow(double subject, double behaviour);
  // The intervals of a record, `perBin` of them to a row.
  void IntervalRows(const SessionRecord& record, const DataFileState& state, Cell position, std::string_view subject,
                    int perBin);

  const StudyParameters& study_;
  TableOptions options_;
  RowSink& sink_;
  std::vector<std::string> descriptions_;  // UTF-8, slots 0 to 35
  std::string weightUnit_;
  std::string menuHeading_;

  std::string file_;
  int entries_ = 0;
  // The sequence of the file: subject and behaviour key (the slot, or the
  // number itself when it names none), for the transitions.
  std::vector<std::pair<double, double>> sequence_;
  // The cells of a record's intervals table, kept from record to record.
  std::vector<Cell> leadCells_, fixedCells_, valueCells_;
};

}  // namespace vigilon::tables

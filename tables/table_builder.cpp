/*
 * Turns decoded session records and sequence entries into rows of cells and hands them to the
 * sink. For each data file the calls run BeginFile, Session for each record, SequenceSection, then
 * EndFile. Session writes its rows at once, while the sequence entries are both written and kept,
 * because transitions can be counted only when the whole sequence is known. The study's texts are
 * converted once on construction and shared by all files; the entry counter and the kept sequence
 * belong to one file.
 */
#include "tables/table_builder.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <map>
#include <tuple>

#include "console/charset.h"
#include "console/numbers.h"

namespace vigilon::tables {

namespace {

// A number read from a sequence section, in single precision where it fits,
// as the report prints it.
Cell AnyNumber(double value) {
  // The range test comes before the cast because converting a finite double beyond the float range
  // is undefined. So 0.1 becomes a float, while 1e300, infinities and NaN stay double.
  if (std::isfinite(value) && std::fabs(value) <= FLT_MAX) return Cell::Of(static_cast<float>(value));
  return Cell::Of(value);
}

// Whether a bin of `bin` seconds is a whole number of intervals of
// `interval` seconds; gives that number.
bool IntervalsPerBin(double bin, float interval, int& count) {
  // Written as a negation so that a NaN interval is refused along with zero and negative ones,
  // before the division.
  if (!(interval > 0)) return false;
  const double ratio = bin / interval;
  const double whole = std::nearbyint(ratio);
  // The tolerance is relative, since an interval such as 0.1 is inexact as a float: a bin of 60
  // gives a ratio of about 599.99999, accepted as 600. A bin of 15 over intervals of 10 gives 1.5,
  // which is refused. The upper bound keeps the cast to int in range.
  if (whole < 1 || whole > 1e9 || std::fabs(ratio - whole) > 1e-6 * whole) return false;
  count = static_cast<int>(whole);
  return true;
}

}  // namespace

TableBuilder::TableBuilder(const StudyParameters& study, const TableOptions& options, RowSink& sink)
    : study_(study), options_(options), sink_(sink) {
  // The position in descriptions_ is the behaviour's slot, so the row code indexes it directly by
  // behaviour number.
  for (const std::string& description : study.behaviourDescriptions) descriptions_.push_back(PcTextToUtf8(description));
  weightUnit_ = PcTextToUtf8(study.weightDesignation);
  menuHeading_ = PcTextToUtf8(study.menuHeading);
}

void TableBuilder::BeginFile(std::string file) {
  file_ = std::move(file);
  // Entry numbers restart with each file, and clearing the sequence keeps a transition from
  // joining two files.
  entries_ = 0;
  sequence_.clear();
}

void TableBuilder::Session(int position, const SessionRecord& r, const DataFileState& state) {
  const std::string subject = PcTextToUtf8(r.subjectName);
  const std::string date = PcTextToUtf8(r.testDate);
  const std::string iso = IsoDate(r.testDate, options_.centuryPivot);
  const std::string time = PcTextToUtf8(r.testTime);
  const std::string selection = PcTextToUtf8(r.menuSelectionText);
  const std::string condition = PcTextToUtf8(r.conditionText);
  const std::string observer = PcTextToUtf8(r.observerId);
  const Cell file = Cell::Of(file_), record = Cell::Of(std::int64_t{position});
  // Binning is checked first, so that a record that does not fit adds no row.
  int perBin = 1;
  // With no bin length set, perBin stays 1 and each recorded interval gets its own row.
  if (options_.binSeconds > 0 && !IntervalsPerBin(options_.binSeconds, r.accumulationIntervalSeconds, perBin)) {
    char bin[kNumberTextMax], interval[kNumberTextMax];
    // FormatNumber returns the length it wrote, which bounds the string; the buffer needs no
    // terminator.
    const std::string binText(bin, FormatNumber(Cell::Of(options_.binSeconds), bin));
    const std::string intervalText(interval, FormatNumber(Cell::Of(r.accumulationIntervalSeconds), interval));
    throw TableError("a bin of " + binText +
                     " seconds is not a whole number of its accumulation intervals of " + intervalText + " seconds");
  }

  // The cells must keep the order of the table's column names. A date without an ISO form and a
  // hidden condition number become empty cells, so the later columns do not shift.
  const std::array<Cell, 17> session = {
      file,
      record,
      Cell::Of(subject),
      Cell::Of(date),
      iso.empty() ? Cell::None() : Cell::DateOf(iso),
      Cell::Of(time),
      Cell::Of(TextToNumber(r.subjectWeight)),
      Cell::Of(weightUnit_),
      Cell::Of(menuHeading_),
      Cell::Of(std::int64_t{r.menuSelectionNumber}),
      Cell::Of(selection),
      study_.conditionHidden ? Cell::None() : Cell::Of(std::int64_t{r.conditionNumber}),
      Cell::Of(condition),
      Cell::Of(observer),
      Cell::Of(r.testLengthMinutes),
      Cell::Of(r.accumulationIntervalSeconds),
      Cell::Of(std::int64_t{state.intervals})};
  sink_.WriteRow(TableId::Sessions, session);

  IntervalRows(r, state, record, subject, perBin);

  // A test length of zero leaves the last cell empty instead of dividing by it. Otherwise 10
  // minutes give 600 seconds, and a total of 150 seconds gives 0.25.
  const float testSeconds = r.testLengthMinutes * 60.0f;
  for (int b = 1; b <= study_.behaviourCount; ++b) {
    const float total = SumOfSeconds(r, b, 1, state.intervals);
    const std::array<Cell, 8> row = {file,
                                     record,
                                     Cell::Of(subject),
                                     Cell::Of(std::int64_t{b}),
                                     Cell::Of(descriptions_[static_cast<size_t>(b)]),
                                     Cell::Of(r.frequencies[static_cast<size_t>(b)]),
                                     Cell::Of(total),
                                     testSeconds == 0 ? Cell::None() : Cell::Of(total / testSeconds)};
    sink_.WriteRow(TableId::Totals, row);
  }
}

void TableBuilder::IntervalRows(const SessionRecord& r, const DataFileState& state, Cell record,
                                std::string_view subject, int perBin) {
  const float interval = r.accumulationIntervalSeconds;
  const float testSeconds = r.testLengthMinutes * 60.0f;
  // Interval i runs from (i - 1) x interval to i x interval; the one the
  // test ends in ends with the test.
  auto start = [&](int i) { return static_cast<float>(i - 1) * interval; };
  // With intervals of 10 seconds and a test of 25, interval 3 ends at 25 instead of 30. Interval 4
  // starts after the test and keeps its full end, 40.
  auto end = [&](int i) {
    const float e = static_cast<float>(i) * interval;
    return e > testSeconds && start(i) < testSeconds ? testSeconds : e;
  };
  // A grid: each behaviour (file, record, subject, its number and text) with
  // each interval or bin (its number, start and end), the seconds last.
  constexpr size_t kLeadWidth = 5, kFixedWidth = 3;
  leadCells_.clear();
  fixedCells_.clear();
  const Cell file = Cell::Of(file_);
  for (int b = 1; b <= study_.behaviourCount; ++b)
    leadCells_.insert(leadCells_.end(), {file, record, Cell::Of(subject), Cell::Of(std::int64_t{b}),
                                         Cell::Of(descriptions_[static_cast<size_t>(b)])});
  // The last bin may be short: 8 intervals at 3 to a bin begin bins at 1, 4 and 7, and the third
  // covers only 7 and 8.
  for (int first = 1, bin = 1; first <= state.intervals; first += perBin, ++bin) {
    const int last = std::min(first + perBin - 1, static_cast<int>(state.intervals));
    fixedCells_.insert(fixedCells_.end(), {Cell::Of(std::int64_t{bin}), Cell::Of(start(first)), Cell::Of(end(last))});
  }
  // Only the seconds change from record to record.
  valueCells_.resize(leadCells_.size() / kLeadWidth * (fixedCells_.size() / kFixedWidth), Cell::Of(0.0f));
  // Kept and added cells alike were made from a float, so setting `single` is enough. The pointer
  // must advance by behaviour, then by bin, as Grid::Values reads: with 4 bins, behaviour 2 begins
  // at index 4.
  Cell* value = valueCells_.data();
  for (int b = 1; b <= study_.behaviourCount; ++b)
    for (int first = 1; first <= state.intervals; first += perBin) {
      const int last = std::min(first + perBin - 1, static_cast<int>(state.intervals));
      (value++)->single = perBin == 1 ? r.intervalSeconds[static_cast<size_t>(b)][static_cast<size_t>(first)]
                                      : SumOfSeconds(r, b, first, last);
    }
  // The grid only views these vectors, and the next record overwrites them.
  sink_.WriteGrid(TableId::Intervals, Grid{leadCells_, kLeadWidth, fixedCells_, kFixedWidth, valueCells_, 1});
}

void TableBuilder::SequenceSection(DataFileReader& reader, const SessionRecord& record) {
  if (record.headerLine.empty() && reader.AtEnd()) return;
  const SequenceEntry first = reader.FirstSequenceEntry();
  SequenceEntryRow(TextToNumber(first.subject), first.behaviour);
  // Every later entry is a subject number and a behaviour number; a last
  // entry without its behaviour keeps the one before, as the report shows it.
  double subject = 0, behaviour = 0;
  // If the numbers left are 1, 5, 2, the rows are (1, 5) and (2, 5).
  while (!reader.AtEnd()) {
    subject = reader.ReadSequenceNumber();
    if (!reader.AtEnd()) behaviour = reader.ReadSequenceNumber();
    SequenceEntryRow(subject, behaviour);
  }
}

void TableBuilder::SequenceEntryRow(double subject, double behaviour) {
  // Entries that name the same slot share one key and so count as one behaviour. EndFile looks the
  // slot up again from the key, so a slot number must map back to itself.
  const int slot = SequenceBehaviourSlot(behaviour);
  const double key = slot >= 0 ? slot : behaviour;
  const std::array<Cell, 5> row = {Cell::Of(file_), Cell::Of(std::int64_t{++entries_}), AnyNumber(subject),
                                   slot >= 0 ? Cell::Of(std::int64_t{slot}) : AnyNumber(behaviour),
                                   slot >= 0 ? Cell::Of(descriptions_[static_cast<size_t>(slot)]) : Cell::None()};
  sink_.WriteRow(TableId::Sequence, row);
  sequence_.emplace_back(subject, key);
}

void TableBuilder::EndFile() {
  // Each subject's entries in order: every step from one behaviour to the
  // next is one transition of that subject.
  std::map<double, double> lastOf;
  std::map<std::tuple<double, double, double>, std::int64_t> counts;
  std::map<std::pair<double, double>, std::int64_t> leaving;
  // A subject's first entry only sets its starting point, and other subjects' entries in between
  // do not break its chain. For behaviours 3, 4, 3, 5 the steps are 3 to 4, 4 to 3 and 3 to 5.
  for (const auto& [subject, behaviour] : sequence_) {
    if (auto it = lastOf.find(subject); it != lastOf.end()) {
      ++counts[{subject, it->second, behaviour}];
      ++leaving[{subject, it->second}];
      it->second = behaviour;
    } else {
      lastOf.emplace(subject, behaviour);
    }
  }
  auto behaviourCell = [](double key) {
    const int slot = SequenceBehaviourSlot(key);
    return slot >= 0 ? Cell::Of(std::int64_t{slot}) : AnyNumber(key);
  };
  auto textCell = [&](double key) {
    const int slot = SequenceBehaviourSlot(key);
    return slot >= 0 ? Cell::Of(descriptions_[static_cast<size_t>(slot)]) : Cell::None();
  };
  for (const auto& [key, count] : counts) {
    const auto& [subject, from, to] = key;
    // Both maps were raised together, so the divisor is at least 1. In the sequence 3, 4, 3, 5
    // behaviour 3 is left twice, giving 0.5 for each of its steps.
    const double probability = static_cast<double>(count) / static_cast<double>(leaving[{subject, from}]);
    const std::array<Cell, 8> row = {Cell::Of(file_),    AnyNumber(subject), behaviourCell(from), textCell(from),
                                     behaviourCell(to),  textCell(to),       Cell::Of(count),
                                     Cell::Of(static_cast<float>(probability))};
    sink_.WriteRow(TableId::Transitions, row);
  }
}

}  // namespace vigilon::tables

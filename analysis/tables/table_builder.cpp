#include "analysis/tables/table_builder.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <map>
#include <tuple>

#include "engine/numbers/numbers.h"
#include "analysis/stats/contingency.h"
#include "engine/text/charset.h"

namespace vigilon::tables {

namespace {

// A number read from a sequence section, in single precision where it fits,
// as the report prints it.
Cell AnyNumber(double value) {
  if (std::isfinite(value) && std::fabs(value) <= FLT_MAX) return Cell::Of(static_cast<float>(value));
  return Cell::Of(value);
}

// Whether a first sequence entry's subject text is a plain decimal number
// ("01", "3", "-2.5"), which the report's later entries would print as that
// number.
bool IsPlainNumber(std::string_view text) {
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
  bool digits = false, point = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digits;
}

// Whether a bin of `bin` seconds is a whole number of intervals of
// `interval` seconds; gives that number.
bool IntervalsPerBin(double bin, float interval, int& count) {
  if (!(interval > 0)) return false;
  const double ratio = bin / interval;
  const double whole = std::nearbyint(ratio);
  if (whole < 1 || whole > 1e9 || std::fabs(ratio - whole) > 1e-6 * whole) return false;
  count = static_cast<int>(whole);
  return true;
}

}  // namespace

TableBuilder::TableBuilder(const StudyParameters& study, const TableOptions& options, RowSink& sink)
    : study_(study), options_(options), sink_(sink) {
  for (const std::string& description : study.behaviourDescriptions) descriptions_.push_back(PcTextToUtf8(description));
  weightUnit_ = PcTextToUtf8(study.weightDesignation);
  menuHeading_ = PcTextToUtf8(study.menuHeading);
}

void TableBuilder::BeginFile(std::string file) {
  file_ = std::move(file);
  sections_ = 0;
  entries_ = 0;
  pooled_.clear();
  notes_.clear();
}

Cell TableBuilder::DecimalCell(const ExactDecimal& value, std::deque<std::string>& texts) {
  texts.push_back(value.Text());
  return Cell::DecimalOf(texts.back());
}

Cell TableBuilder::ExactCell(const ExactValue& value, std::deque<std::string>& texts) {
  if (const std::optional<std::int64_t> hundredths = value.Hundredths()) return Cell::HundredthsOf(*hundredths);
  return DecimalCell(value.Decimal(), texts);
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
  decimalTexts_.clear();
  // Binning is checked first, so that a record that does not fit adds no row.
  int perBin = 1;
  if (options_.binSeconds > 0 && !IntervalsPerBin(options_.binSeconds, r.accumulationIntervalSeconds, perBin)) {
    char bin[kNumberTextMax], interval[kNumberTextMax];
    const std::string binText(bin, FormatNumber(Cell::Of(options_.binSeconds), bin));
    const std::string intervalText(interval, FormatNumber(Cell::Of(r.accumulationIntervalSeconds), interval));
    throw TableError("a bin of " + binText + " seconds is not a whole number of its accumulation intervals of " +
                     intervalText + " seconds");
  }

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
      ExactCell(ExactValue::Of(r.testLengthMinutes), decimalTexts_),
      ExactCell(ExactValue::Of(r.accumulationIntervalSeconds), decimalTexts_),
      Cell::Of(std::int64_t{state.intervals})};
  sink_.WriteRow(TableId::Sessions, session);

  ReadHundredths(r, static_cast<int>(state.intervals));
  IntervalRows(r, state, record, subject, perBin);

  // The totals, shares and the other measures exact, from the values the
  // file stored; the report's summary sums in single precision and may
  // differ in its last printed digit.
  using measures::Measure;
  const std::vector<measures::BehaviourMeasures> measured = measures::MeasureSession(r, state, study_.behaviourCount);
  wideCells_.assign(session.begin(), session.end());
  for (int b = 1; b <= study_.behaviourCount; ++b) {
    const measures::BehaviourMeasures& m = measured[static_cast<size_t>(b - 1)];
    const std::array<Cell, 13> row = {file,
                                      record,
                                      Cell::Of(subject),
                                      Cell::Of(std::int64_t{b}),
                                      Cell::Of(descriptions_[static_cast<size_t>(b)]),
                                      MeasureCell(m, Measure::Frequency, decimalTexts_),
                                      MeasureCell(m, Measure::Total, decimalTexts_),
                                      MeasureCell(m, Measure::ShareOfTest, decimalTexts_),
                                      MeasureCell(m, Measure::RatePerMin, decimalTexts_),
                                      MeasureCell(m, Measure::MeanBout, decimalTexts_),
                                      MeasureCell(m, Measure::IntervalsPresent, decimalTexts_),
                                      MeasureCell(m, Measure::ShareOfIntervals, decimalTexts_),
                                      MeasureCell(m, Measure::Latency, decimalTexts_)};
    sink_.WriteRow(TableId::Totals, row);
    for (Measure measure : measures::kAllMeasures) wideCells_.push_back(MeasureCell(m, measure, decimalTexts_));
  }
  sink_.WriteRow(TableId::Wide, wideCells_);
}

Cell TableBuilder::MeasureCell(const measures::BehaviourMeasures& m, measures::Measure measure,
                               std::deque<std::string>& texts) {
  using measures::Measure;
  auto decimal = [&](const std::optional<ExactDecimal>& value) {
    return value ? DecimalCell(*value, texts) : Cell::None();
  };
  switch (measure) {
    case Measure::Total:
      return ExactCell(m.total, texts);
    case Measure::Frequency:
      return Cell::Of(m.frequency);
    case Measure::ShareOfTest:
      return decimal(m.shareOfTest);
    case Measure::RatePerMin:
      return decimal(m.ratePerMin);
    case Measure::MeanBout:
      return decimal(m.meanBout);
    case Measure::IntervalsPresent:
      return Cell::Of(m.intervalsPresent);
    case Measure::ShareOfIntervals:
      return decimal(m.shareOfIntervals);
    case Measure::Latency:
      return m.latency ? ExactCell(*m.latency, texts) : Cell::None();
  }
  return Cell::None();
}

void TableBuilder::ReadHundredths(const SessionRecord& r, int intervals) {
  const size_t count = static_cast<size_t>(intervals);
  hundredths_.resize(static_cast<size_t>(study_.behaviourCount) * count);
  std::int64_t* to = hundredths_.data();
  for (int b = 1; b <= study_.behaviourCount; ++b) {
    const std::vector<float>& seconds = r.intervalSeconds[static_cast<size_t>(b)];
    for (size_t i = 1; i <= count; ++i) {
      const std::optional<std::int64_t> n = WholeHundredths(seconds[i]);
      *to++ = n ? *n : kNoHundredths;
    }
  }
}

ExactValue TableBuilder::SecondsOf(const SessionRecord& r, int behaviour, int first, int last, int intervals) const {
  // Below 2^17 seconds a value, 2^31 of them: the sum fits 64 bits.
  const std::int64_t* values = hundredths_.data() + static_cast<size_t>(behaviour - 1) * static_cast<size_t>(intervals);
  std::int64_t sum = 0;
  for (int i = first; i <= last; ++i) {
    const std::int64_t n = values[i - 1];
    if (n == kNoHundredths)
      return ExactSumOf(r.intervalSeconds[static_cast<size_t>(behaviour)], static_cast<size_t>(first),
                        static_cast<size_t>(last));
    sum += n;
  }
  return ExactValue::OfHundredths(sum);
}

void TableBuilder::IntervalRows(const SessionRecord& r, const DataFileState& state, Cell position,
                                std::string_view subject, int perBin) {
  const int intervals = static_cast<int>(state.intervals);
  // A grid: each behaviour (file, record, subject, its number and text) with
  // each interval or bin (its number, start and end), the seconds last.
  constexpr size_t kLeadWidth = 5, kFixedWidth = 3;
  leadCells_.clear();
  const Cell file = Cell::Of(file_);
  for (int b = 1; b <= study_.behaviourCount; ++b)
    leadCells_.insert(leadCells_.end(), {file, position, Cell::Of(subject), Cell::Of(std::int64_t{b}),
                                         Cell::Of(descriptions_[static_cast<size_t>(b)])});
  // The intervals' numbers, starts and ends, made again only when what
  // they are made of changes.
  const FixedOf fixedOf{r.accumulationIntervalSeconds, r.testLengthMinutes, intervals, perBin};
  if (!(fixedOf == fixedOf_) || fixedCells_.empty()) {
    fixedOf_ = fixedOf;
    fixedCells_.clear();
    fixedTexts_.clear();
    const ExactValue interval = ExactValue::Of(r.accumulationIntervalSeconds);
    const ExactValue testSeconds = ExactValue::Of(r.testLengthMinutes).Times(60);
    // Interval i runs from (i - 1) x interval to i x interval, exactly; the
    // one the test ends in ends with the test.
    auto start = [&](int i) { return interval.Times(i - 1); };
    auto end = [&](int i) {
      const ExactValue e = interval.Times(i);
      return e > testSeconds && start(i) < testSeconds ? testSeconds : e;
    };
    for (int first = 1, bin = 1; first <= intervals; first += perBin, ++bin) {
      const int last = std::min(first + perBin - 1, intervals);
      fixedCells_.insert(fixedCells_.end(), {Cell::Of(std::int64_t{bin}), ExactCell(start(first), fixedTexts_),
                                             ExactCell(end(last), fixedTexts_)});
    }
  }
  // Only the seconds change from record to record.
  valueCells_.resize(leadCells_.size() / kLeadWidth * (fixedCells_.size() / kFixedWidth));
  Cell* value = valueCells_.data();
  const std::int64_t* hundredths = hundredths_.data();
  for (int b = 1; b <= study_.behaviourCount; ++b, hundredths += intervals) {
    for (int first = 1; first <= intervals; first += perBin) {
      const int last = std::min(first + perBin - 1, intervals);
      if (perBin == 1 && hundredths[first - 1] != kNoHundredths) {
        *value++ = Cell::HundredthsOf(hundredths[first - 1]);
      } else {
        *value++ = ExactCell(SecondsOf(r, b, first, last, intervals), decimalTexts_);
      }
    }
  }
  sink_.WriteGrid(TableId::Intervals, Grid{leadCells_, kLeadWidth, fixedCells_, kFixedWidth, valueCells_, 1});
}

void TableBuilder::SequenceSection(DataFileReader& reader, const SessionRecord& record) {
  if (record.headerLine.empty() && reader.AtEnd()) return;  // an empty last line begins none
  ++sections_;
  entries_ = 0;
  // The first entry's subject is its text as printed (blanks after it are
  // not seen), a number when the text is one.
  const SequenceEntry first = reader.FirstSequenceEntry();
  const std::string text = first.subject.substr(0, first.subject.find_last_not_of(' ') + 1);
  SequenceEntryRow(IsPlainNumber(text) ? Subject(TextToNumber(text)) : Subject(PcTextToUtf8(text)), first.behaviour);
  // Every later entry is a subject number and a behaviour number. The
  // report prints a last entry cut off after its subject with the
  // behaviour of the entry before; here it has none.
  reader.ReadLaterEntries([&](double subject, std::optional<double> behaviour) {
    SequenceEntryRow(subject, behaviour);
    if (!behaviour)
      notes_.push_back("the behaviour sequence section ends after the subject of entry " + std::to_string(entries_) +
                       ": the entry has no behaviour and counts in no transition");
  });
  TransitionRows();
}

Cell TableBuilder::SubjectCell(const Subject& subject) const {
  if (const double* number = std::get_if<double>(&subject)) return AnyNumber(*number);
  const std::string& text = std::get<std::string>(subject);
  return text.empty() ? Cell::None() : Cell::Of(std::string_view(text));
}

void TableBuilder::SequenceEntryRow(const Subject& subject, std::optional<double> behaviour) {
  const int slot = behaviour ? SequenceBehaviourSlot(*behaviour) : -1;
  const Cell behaviourCell = slot >= 0   ? Cell::Of(std::int64_t{slot})
                             : behaviour ? AnyNumber(*behaviour)
                                         : Cell::None();
  const std::array<Cell, 6> row = {
      Cell::Of(file_),      Cell::Of(sections_),
      Cell::Of(++entries_), SubjectCell(subject),
      behaviourCell,        slot >= 0 ? Cell::Of(descriptions_[static_cast<size_t>(slot)]) : Cell::None()};
  sink_.WriteRow(TableId::Sequence, row);
  if (!behaviour) return;
  // Each subject's entries in order: every step from one behaviour to the
  // one `lag` entries on is one transition of that subject.
  const double key = slot >= 0 ? slot : *behaviour;
  std::deque<double>& recent = recentOf_[subject];
  if (recent.size() == static_cast<size_t>(options_.lag)) {
    ++steps_[{subject, recent.front(), key}];
    recent.pop_front();
  }
  recent.push_back(key);
}

namespace {

// A behaviour key's cells: its slot, or the number itself when it names none;
// the slot's text.
Cell BehaviourKeyCell(double key) {
  const int slot = SequenceBehaviourSlot(key);
  return slot >= 0 ? Cell::Of(std::int64_t{slot}) : AnyNumber(key);
}
Cell BehaviourKeyText(double key, const std::vector<std::string>& descriptions) {
  const int slot = SequenceBehaviourSlot(key);
  return slot >= 0 && static_cast<size_t>(slot) < descriptions.size()
             ? Cell::Of(descriptions[static_cast<size_t>(slot)])
             : Cell::None();
}

// What a table of transitions says of each of its steps: a row for each
// behaviour left, a column for each one reached; the count's share of the
// steps away from its behaviour, the count the table's margins expect, and
// the adjusted residual (empty where it is 0/0).
struct StepStatistics {
  ExactDecimal probability;
  std::optional<double> expected;
  std::optional<double> residual;
};
std::vector<StepStatistics> StatisticsOf(const std::vector<std::pair<std::pair<double, double>, std::int64_t>>& steps) {
  std::vector<double> froms, tos;
  std::map<double, std::int64_t> leaving;
  for (const auto& [step, count] : steps) {
    froms.push_back(step.first);
    tos.push_back(step.second);
    leaving[step.first] += count;
  }
  auto indexOf = [](std::vector<double>& keys) {
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return [&keys](double key) {
      return static_cast<size_t>(std::lower_bound(keys.begin(), keys.end(), key) - keys.begin());
    };
  };
  const auto row = indexOf(froms);
  const auto column = indexOf(tos);
  std::vector<std::vector<double>> counts(froms.size(), std::vector<double>(tos.size(), 0.0));
  for (const auto& [step, count] : steps) counts[row(step.first)][column(step.second)] = static_cast<double>(count);
  const stats::Computed<stats::Contingency> table = stats::AnalyseContingency(counts);
  std::vector<StepStatistics> statistics;
  for (const auto& [step, count] : steps) {
    StepStatistics s{ExactDecimal::Quotient(ExactDecimal::OfWhole(count), ExactDecimal::OfWhole(leaving[step.first])),
                     std::nullopt, std::nullopt};
    if (table) {
      s.expected = table->Expected(row(step.first), column(step.second));
      s.residual = table->AdjustedResidual(row(step.first), column(step.second));
    }
    statistics.push_back(std::move(s));
  }
  return statistics;
}

Cell Optional(std::optional<double> value) { return value ? Cell::Of(*value) : Cell::None(); }

}  // namespace

void TableBuilder::TransitionRows() {
  // Each subject's steps form a table of its own.
  for (auto first = steps_.begin(); first != steps_.end();) {
    const Subject& subject = std::get<0>(first->first);
    auto last = first;
    std::vector<std::pair<std::pair<double, double>, std::int64_t>> steps;
    for (; last != steps_.end() && std::get<0>(last->first) == subject; ++last)
      steps.push_back({{std::get<1>(last->first), std::get<2>(last->first)}, last->second});
    const std::vector<StepStatistics> statistics = StatisticsOf(steps);
    for (size_t k = 0; k < steps.size(); ++k) {
      const auto& [step, count] = steps[k];
      decimalTexts_.clear();
      const std::array<Cell, 11> cells = {Cell::Of(file_),
                                          Cell::Of(sections_),
                                          SubjectCell(subject),
                                          BehaviourKeyCell(step.first),
                                          BehaviourKeyText(step.first, descriptions_),
                                          BehaviourKeyCell(step.second),
                                          BehaviourKeyText(step.second, descriptions_),
                                          Cell::Of(count),
                                          DecimalCell(statistics[k].probability, decimalTexts_),
                                          Optional(statistics[k].expected),
                                          Optional(statistics[k].residual)};
      sink_.WriteRow(TableId::Transitions, cells);
      pooled_[step] += count;
    }
    first = last;
  }
  recentOf_.clear();
  steps_.clear();
}

void WritePooledTransitions(const PooledSteps& pooled, const std::vector<std::string>& descriptions, RowSink& sink) {
  const std::vector<std::pair<std::pair<double, double>, std::int64_t>> steps(pooled.begin(), pooled.end());
  const std::vector<StepStatistics> statistics = StatisticsOf(steps);
  for (size_t k = 0; k < steps.size(); ++k) {
    const auto& [step, count] = steps[k];
    const std::string probability = statistics[k].probability.Text();
    const std::array<Cell, 8> cells = {BehaviourKeyCell(step.first),
                                       BehaviourKeyText(step.first, descriptions),
                                       BehaviourKeyCell(step.second),
                                       BehaviourKeyText(step.second, descriptions),
                                       Cell::Of(count),
                                       Cell::DecimalOf(probability),
                                       Optional(statistics[k].expected),
                                       Optional(statistics[k].residual)};
    sink.WriteRow(TableId::PooledTransitions, cells);
  }
}

}  // namespace vigilon::tables

/*
 * Gathers the measures of sessions by group and turns them into a table of descriptions and a
 * table of tests. FileSessions::Add gives a session its group number and stores one row of values;
 * Join brings a file's groups and rows into the run's; MakeTables, called after the joins, reads
 * the rows back by column, describes each group and tests between groups. They share one row
 * layout, behaviour after behaviour and measure after measure within it, so a change to that order
 * must be made in Add and MakeTables together. A missing value travels as NAN and is dropped when
 * its column is opened.
 */
#include "analysis/summary/study_summary.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/data/session_date.h"
#include "engine/trap/failure_policy.h"
#include "analysis/stats/descriptive.h"
#include "analysis/stats/group_tests.h"
#include "engine/text/charset.h"

namespace vigilon::summary {

namespace {

[[noreturn]] void FailToKeep(const BasicError& error) { throw TemporaryFolderFailure("the sessions' values", error); }

// The length in front keeps the parts apart: without it "ab", "c" and "a", "bc" would make the
// same key and merge two groups. It is written in the machine's own byte order, as KeyParts reads
// it.
void AppendKeyPart(std::string& key, std::string_view part) {
  const auto length = static_cast<std::uint32_t>(part.size());
  key.append(reinterpret_cast<const char*>(&length), sizeof length);
  key += part;
}

// Undoes AppendKeyPart, an empty part coming back as an empty string, so that a key yields as many
// parts as were put in. The min below keeps remove_prefix within what is left of the key.
std::vector<std::string> KeyParts(std::string_view key) {
  std::vector<std::string> parts;
  while (key.size() >= sizeof(std::uint32_t)) {
    std::uint32_t length = 0;
    std::memcpy(&length, key.data(), sizeof length);
    key.remove_prefix(sizeof length);
    parts.emplace_back(key.substr(0, length));
    key.remove_prefix(std::min<size_t>(length, key.size()));
  }
  return parts;
}

// The group a session falls in: its text for one key.
std::string KeyOf(const std::string& key, const SessionRecord& r, const std::string& file) {
  // Text that is empty or only spaces gives way to the number, so a session without text and
  // numbered 3 shares a group with one whose text is "3".
  auto textOr = [](const std::string& text, Whole number) {
    const std::string utf8 = PcTextToUtf8(text);
    return utf8.find_first_not_of(' ') == std::string::npos ? std::to_string(number) : utf8;
  };
  // A key that matches none of these names falls through to the test date, so a new kind of key
  // needs its own line here.
  if (key == "condition") return textOr(r.conditionText, r.conditionNumber);
  if (key == "selection") return textOr(r.menuSelectionText, r.menuSelectionNumber);
  if (key == "subject") return PcTextToUtf8(r.subjectName);
  if (key == "observer") return PcTextToUtf8(r.observerId);
  if (key == "file") return file;
  // A date that is none stays as the file holds it.
  const std::string iso = IsoDate(r.testDate);
  return iso.empty() ? PcTextToUtf8(r.testDate) : iso;
}

}  // namespace

// Numbers run from 0 in the order keys are first seen, and a known key gets its old number back.
// keys_ points at the keys inside of_, so entries of of_ must stay in place while the numbers are
// in use.
std::uint32_t GroupKeys::Number(std::string key) {
  auto [at, added] = of_.try_emplace(std::move(key), static_cast<std::uint32_t>(keys_.size()));
  if (added) keys_.push_back(&at->first);
  return at->second;
}

void SessionValues::Add(std::uint32_t group, const std::vector<double>& row) {
  try {
    if (!store_) store_ = makeStore_();  // no file until there are values
    // The row goes in as raw doubles with no mark of its width, so every row must be as wide as
    // the one ForEachRow is later told. The group is noted only after the append succeeds, which
    // keeps groups_ from counting a session whose values were not kept.
    store_->Append(std::string_view(reinterpret_cast<const char*>(row.data()), row.size() * sizeof(double)));
  } catch (const BasicError& error) {
    FailToKeep(error);
  }
  groups_.push_back(group);
}

// Hands over the rows in the order they were added, reading a bounded piece at a time. The span
// passed to `each` points into that piece and is overwritten by the next, so a callback must copy
// what it keeps. With no sessions the loop does not run and the store, which may not exist yet, is
// not touched.
void SessionValues::ForEachRow(size_t width, const std::function<void(size_t, std::span<const double>)>& each) const {
  constexpr size_t kPieceBytes = 256 << 10;
  // At a width of 30 a row takes 240 bytes and a piece holds 262144 / 240 = 1092 rows; a row wider
  // than a piece is read alone.
  const size_t rowsAPiece = std::max<size_t>(1, kPieceBytes / (std::max<size_t>(1, width) * sizeof(double)));
  std::vector<double> piece(std::min(rowsAPiece, groups_.size()) * width);
  for (size_t first = 0; first < groups_.size(); first += rowsAPiece) {
    const size_t rows = std::min(rowsAPiece, groups_.size() - first);
    char* to = reinterpret_cast<char*>(piece.data());
    const size_t wanted = rows * width * sizeof(double);
    // A read may return fewer bytes than asked for, so it goes on from where it stopped; 0 bytes
    // means the store ended early, and failing there keeps the loop from running for ever.
    for (size_t got = 0; got < wanted;) {
      size_t read = 0;
      try {
        read = store_->ReadAt(first * width * sizeof(double) + got, to + got, wanted - got);
      } catch (const BasicError& error) {
        FailToKeep(error);
      }
      if (read == 0) FailToKeep(BasicError{ErrorCode::InputPastEnd});
      got += read;
    }
    for (size_t r = 0; r < rows; ++r) each(first + r, std::span<const double>(piece.data() + r * width, width));
  }
}

void FileSessions::Add(const StudyParameters& study, const SessionRecord& record, const DataFileState& state,
                       const std::string& file) {
  // The texts come from the first session's study; descriptions are indexed from 1, behaviours_
  // from 0.
  if (behaviours_.empty())
    for (int b = 1; b <= study.behaviourCount; ++b)
      behaviours_.push_back(PcTextToUtf8(study.behaviourDescriptions[static_cast<size_t>(b)]));
  std::string key;
  // With no keys in the plan the key stays empty and all sessions form one group.
  for (const std::string& k : plan_->by) AppendKeyPart(key, KeyOf(k, record, file));
  const std::uint32_t group = groups_.Number(std::move(key));
  row_.clear();
  // A measure without a value still takes its place as NAN, or the later columns of the row would
  // shift.
  for (const measures::BehaviourMeasures& m : measures::MeasureSession(record, state, study.behaviourCount))
    for (measures::Measure measure : plan_->measures) row_.push_back(measures::MeasureValue(m, measure).value_or(NAN));
  values_.Add(group, row_);
}

StudySummary::StudySummary(SummaryPlan plan, ByteStoreMaker makeStore)
    : plan_(std::move(plan)), all_(std::move(makeStore)) {}

std::optional<std::string> StudySummary::Join(FileSessions& file, const std::string& name) {
  if (file.Sessions() == 0) return std::nullopt;
  // Checked before anything changes, so a refused file leaves the run as it was. The text returned
  // is the reason; nullopt means the file was joined or had no sessions.
  if (behaviours_ && file.behaviours_ != *behaviours_)
    return "its study's behaviours differ from those of " + behavioursFrom_ +
           "'s study: summarise the two studies apart";
  if (!behaviours_) {
    behaviours_ = file.behaviours_;
    behavioursFrom_ = name;
  }
  // The first file's groups and values are the run's as they stand; a
  // later file's groups become the run's in the order their first sessions
  // come, and its values join the run's.
  if (groups_.Size() == 0) {
    // Moved, not copied: the file's own groups and values are not to be used after this.
    groups_ = std::move(file.groups_);
    all_ = std::move(file.values_);
    return std::nullopt;
  }
  const size_t width = behaviours_->size() * plan_.measures.size();
  // The file's group numbers mapped to the run's, UINT32_MAX standing for not yet mapped. If the
  // run has A = 0, B = 1 and the file C = 0, B = 1, C becomes 2 and B stays 1.
  std::vector<std::uint32_t> globalOf(file.groups_.Size(), UINT32_MAX);
  std::vector<double> copy;
  file.values_.ForEachRow(width, [&](size_t s, std::span<const double> values) {
    std::uint32_t& global = globalOf[file.values_.GroupOf(s)];
    if (global == UINT32_MAX) global = groups_.Number(file.groups_.Key(file.values_.GroupOf(s)));
    copy.assign(values.begin(), values.end());
    all_.Add(global, copy);
  });
  return std::nullopt;
}

// MakeTables fills its rows by position, so these columns must match the key parts, the lead and
// AddDescription's cells in order.
tables::TableHead StudySummary::GroupTable() const {
  tables::TableHead head{kGroupTable, plan_.by};
  for (const char* column :
       {"behaviour", "behaviour_text", "measure", "n", "mean", "sd", "sem", "median", "q1", "q3", "min", "max"})
    head.columns.emplace_back(column);
  return head;
}

tables::TableHead StudySummary::TestTable() const {
  return {kTestTable,
          {"behaviour", "behaviour_text", "measure", "method", "groups", "n", "statistic", "df", "p", "reason"}};
}

namespace {

// The values of the run's sessions a column at a time, each group's side
// by side: group g's sessions at [start[g], start[g + 1]) of a column,
// `place` giving each session's position. As many columns are read back at
// a time as a bounded memory holds, in column order (the rows go behaviour
// after behaviour, measure after measure). Opening a column moves each
// group's values to the front of its part, the sessions without one behind.
class ColumnsByGroup {
 public:
  ColumnsByGroup(const SessionValues& all, size_t groups, size_t width, const std::function<void()>& between)
      : all_(all), width_(width), between_(between), start_(groups + 1, 0), place_(all.Sessions()), samples_(groups) {
    // A counting sort: counts go one slot up, so that the running sum turns them into starts.
    // Sessions in groups 0, 1, 0 give start_ = {0, 2, 3} and place_ = {0, 2, 1}.
    for (size_t s = 0; s < all.Sessions(); ++s) ++start_[all.GroupOf(s) + 1];
    for (size_t g = 0; g < groups; ++g) start_[g + 1] += start_[g];
    std::vector<std::uint32_t> next(start_.begin(), start_.end() - 1);
    for (size_t s = 0; s < all.Sessions(); ++s) place_[s] = next[all.GroupOf(s)]++;
  }

  // Each group's values of column `v`, valid until the next Open.
  const std::vector<std::span<const double>>& Open(size_t v) {
    constexpr size_t kColumnBytes = 1 << 20;
    const size_t sessions = all_.Sessions();
    // first_ and end_ start equal, so the first call reads. With 1000 sessions a batch holds
    // 1048576 / 8000 = 131 columns; going through the columns in ascending order reads each batch
    // once.
    if (v < first_ || v >= end_) {
      const size_t perPass = std::max<size_t>(1, kColumnBytes / std::max<size_t>(1, sessions * sizeof(double)));
      first_ = v;
      end_ = std::min(width_, v + perPass);
      batch_.assign((end_ - first_) * sessions, NAN);
      all_.ForEachRow(width_, [&](size_t s, std::span<const double> row) {
        if (s % 4096 == 0 && between_) between_();
        for (size_t c = first_; c < end_; ++c) batch_[(c - first_) * sessions + place_[s]] = row[c];
      });
    }
    double* column = batch_.data() + (v - first_) * sessions;
    for (size_t g = 0; g + 1 < start_.size(); ++g) {
      size_t kept = start_[g];
      // The column is packed in place, over its own earlier contents; MakeTables opens each column
      // just once.
      for (size_t at = start_[g]; at < start_[g + 1]; ++at)
        if (!std::isnan(column[at])) column[kept++] = column[at];
      samples_[g] = std::span<const double>(column + start_[g], kept - start_[g]);
    }
    return samples_;
  }

 private:
  // Held by reference, as is between_: both must outlive this object.
  const SessionValues& all_;
  size_t width_;
  const std::function<void()>& between_;
  std::vector<std::uint32_t> start_, place_;
  std::vector<std::span<const double>> samples_;
  std::vector<double> batch_;
  size_t first_ = 0, end_ = 0;
};

// The description of one group's values: its row's cells after the lead.
void AddDescription(tables::KeptRow& row, std::span<const double> values) {
  const stats::Computed<stats::Description> d = stats::Describe(values);
  row.emplace_back(static_cast<double>(values.size()));
  if (!d) {
    // Eight blank cells stand for the eight statistics, so the row keeps its width; n is shown
    // either way.
    row.resize(row.size() + 8);
    return;
  }
  for (const std::optional<double>& x : {d->mean, d->sd, d->sem, d->median, d->q1, d->q3, d->min, d->max})
    row.emplace_back(x);
}

// A test's row: the lead, the method, the groups, n and the result or why
// there is none.
template <typename Result>
tables::KeptRow TestRow(tables::KeptRow lead, std::string_view method, size_t groups, size_t n, const Result& result,
                        std::optional<double> df) {
  tables::KeptRow row = std::move(lead);
  row.emplace_back(std::string(method));
  row.emplace_back(static_cast<double>(groups));
  row.emplace_back(static_cast<double>(n));
  // Both branches add four cells: statistic, df, p and reason. df is passed in because RankSum has
  // no such field to read.
  if (result) {
    row.emplace_back(result->statistic);
    row.emplace_back(df);
    row.emplace_back(result->p);
    row.emplace_back();
  } else {
    row.resize(row.size() + 3);
    row.emplace_back(result.Reason());
  }
  return row;
}

}  // namespace

void StudySummary::MakeTables(tables::TableRows& out, const std::function<void()>& between) {
  const size_t behaviourCount = behaviours_ ? behaviours_->size() : 0;
  const size_t perBehaviour = plan_.measures.size();
  const size_t groups = groups_.Size();
  // Group rows go straight to `out`, while test rows wait here so that table 0 is complete before
  // table 1 begins.
  std::vector<tables::KeptRow> testRows;  // a few a measure, after the group table
  {
    ColumnsByGroup columns(all_, groups, behaviourCount * perBehaviour, between);
    for (size_t b = 0; b < behaviourCount; ++b)
      for (size_t m = 0; m < perBehaviour; ++m) {
        const std::string measure(measures::MeasureName(plan_.measures[m]));
        // Built afresh for each row, since its cells are moved out.
        auto lead = [&] { return tables::KeptRow{static_cast<double>(b + 1), (*behaviours_)[b], measure}; };
        const std::vector<std::span<const double>>& samples = columns.Open(b * perBehaviour + m);
        size_t n = 0;
        for (size_t g = 0; g < groups; ++g) {
          if (between) between();
          tables::KeptRow row;
          for (std::string& key : KeyParts(groups_.Key(g))) row.emplace_back(std::move(key));
          for (tables::KeptCell& cell : lead()) row.push_back(std::move(cell));
          AddDescription(row, samples[g]);
          n += samples[g].size();
          out.Add(0, row);
        }
        // A single group leaves nothing to compare. With more, a group that has no values for this
        // measure still counts, and the test's row then carries the reason instead of a result.
        if (groups < 2) continue;
        const auto kruskal = stats::KruskalWallisTest(std::span<const std::span<const double>>(samples));
        testRows.push_back(TestRow(lead(), stats::kKruskalWallisMethod, groups, n, kruskal,
                                   kruskal ? std::optional(kruskal->df) : std::nullopt));
        if (groups == 2) {
          testRows.push_back(
              TestRow(lead(), stats::kRankSumMethod, 2, n, stats::RankSumTest(samples[0], samples[1]), std::nullopt));
          const auto welch = stats::WelchTTest(samples[0], samples[1]);
          testRows.push_back(
              TestRow(lead(), stats::kWelchMethod, 2, n, welch, welch ? std::optional(welch->df) : std::nullopt));
        }
      }
  }  // the values read back are not needed while the tables are put in place
  for (const tables::KeptRow& row : testRows) out.Add(1, row);
}

}  // namespace vigilon::summary

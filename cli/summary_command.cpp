// summary: descriptive statistics of each behaviour's measures in groups of
// sessions (by condition, subject menu selection, subject, observer, file or
// date, crossed when several are given), and tests of a difference between
// the groups: Kruskal-Wallis, and for two groups the rank sum test and
// Welch's t test.
//
// Memory: the medians, quartiles and rank tests need every session's value,
// so each session's values (a double for every behaviour and measure asked
// for) wait in a temporary file, and memory keeps 8 bytes a session (its
// group and its place among the groups' sessions) and a key and a few words
// a group; the statistics read the values back a few columns at a time, as
// many as 1 MB of memory holds, and the group table's rows are written as
// they are made (the aligned text's wait on the disk for their widths).
// Time is linear in the data.


#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <optional>
#include <span>

#include "cli/command.h"
#include "host/signals.h"
#include "cli/spec_file_finder.h"
#include "cli/table_set.h"
#include "data/session_date.h"
#include "host/spill_file.h"
#include "measures/session_measures.h"
#include "stats/descriptive.h"
#include "stats/group_tests.h"
#include "tables/aligned_table.h"
#include "tables/table_builder.h"
#include "tables/table_output.h"
#include "tables/text_tables.h"
#include "text/charset.h"
#include "text/shown_text.h"
#include "version.h"

namespace vigilon::cli {

namespace {

using measures::Measure;
using tables::Cell;

constexpr const char* kKeys[] = {"condition", "selection", "subject", "observer", "file", "date"};

struct SummaryOptions {
  CommonOptions common;
  StudyOptions study;
  RecordFilter filter;
  std::vector<std::string> by;
  std::vector<std::string> measureNames;
  std::string format;
  std::string output;
  bool force = false;
  std::vector<std::string> data;
};

// The group a session falls in: its text for each --by key.
std::string KeyOf(const std::string& key, const SessionRecord& r, const std::string& file) {
  auto textOr = [](const std::string& text, Whole number) {
    const std::string utf8 = PcTextToUtf8(text);
    return utf8.find_first_not_of(' ') == std::string::npos ? std::to_string(number) : utf8;
  };
  if (key == "condition") return textOr(r.conditionText, r.conditionNumber);
  if (key == "selection") return textOr(r.menuSelectionText, r.menuSelectionNumber);
  if (key == "subject") return PcTextToUtf8(r.subjectName);
  if (key == "observer") return PcTextToUtf8(r.observerId);
  if (key == "file") return file;
  // A date that is none stays as the file holds it.
  const std::string iso = IsoDate(r.testDate);
  return iso.empty() ? PcTextToUtf8(r.testDate) : iso;
}

// Sessions' values, kept on the disk as they come: a row of doubles a
// session (NaN where a measure has none), behaviour after behaviour,
// measure after measure, with the session's group. Memory holds 4 bytes a
// session; the values are read back a few columns at a time.
class SessionValues {
 public:
  // A failure of the temporary file is the file's (or the run's) Failure.
  void Add(std::uint32_t group, const std::vector<double>& row) {
    try {
      if (!store_) store_ = std::make_unique<SpillFile>();  // no descriptor until there are values
      store_->Append(std::string_view(reinterpret_cast<const char*>(row.data()), row.size() * sizeof(double)));
    } catch (const BasicError& error) {
      FailToKeep(error);
    }
    groups_.push_back(group);
  }
  size_t Sessions() const { return groups_.size(); }
  std::uint32_t GroupOf(size_t session) const { return groups_[session]; }
  // Each session's row in turn, `width` doubles, read in pieces.
  template <typename Each>
  void ForEachRow(size_t width, Each&& each) const {
    constexpr size_t kPieceBytes = 256 << 10;
    const size_t kRowsAPiece = std::max<size_t>(1, kPieceBytes / (std::max<size_t>(1, width) * sizeof(double)));
    std::vector<double> piece(std::min(kRowsAPiece, groups_.size()) * width);
    for (size_t first = 0; first < groups_.size(); first += kRowsAPiece) {
      const size_t rows = std::min(kRowsAPiece, groups_.size() - first);
      char* to = reinterpret_cast<char*>(piece.data());
      const size_t wanted = rows * width * sizeof(double);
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

 private:
  [[noreturn]] static void FailToKeep(const BasicError& error) {
    throw TemporaryFolderFailure("the sessions' values", error);
  }
  std::vector<std::uint32_t> groups_;
  std::unique_ptr<SpillFile> store_;
};

// Groups by their keys (the texts of the --by keys in one string, each
// after its length), numbered in the order first met: memory keeps a string
// and a few words a group.
class GroupKeys {
 public:
  std::uint32_t Number(std::string key) {
    auto [at, added] = of_.try_emplace(std::move(key), static_cast<std::uint32_t>(keys_.size()));
    if (added) keys_.push_back(&at->first);  // a node's key stays where it is
    return at->second;
  }
  size_t Size() const { return keys_.size(); }
  const std::string& Key(size_t group) const { return *keys_[group]; }

 private:
  std::unordered_map<std::string, std::uint32_t> of_;
  std::vector<const std::string*> keys_;
};

void AppendKeyPart(std::string& key, std::string_view part) {
  const auto length = static_cast<std::uint32_t>(part.size());
  key.append(reinterpret_cast<const char*>(&length), sizeof length);
  key += part;
}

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

// One file's sessions: its groups and each session's values.
struct FileSessions {
  std::vector<std::string> behaviours;  // the study's texts, UTF-8
  GroupKeys groups;
  std::unique_ptr<SessionValues> values = std::make_unique<SessionValues>();
};

// The tables' names: of their files, and of the workbook's sheets.
constexpr const char* kGroupTable = "groups";
constexpr const char* kTestTable = "tests";

int RunSummaryCommand(const SummaryOptions& o) {
  CommandRun run("summary", o.common);
  std::vector<std::string> by;
  for (const std::string& key : o.by)
    if (std::find(by.begin(), by.end(), key) == by.end()) by.push_back(key);
  std::vector<Measure> chosen;
  for (const std::string& name : o.measureNames)
    if (const auto measure = measures::MeasureNamed(name); std::find(chosen.begin(), chosen.end(), *measure) == chosen.end())
      chosen.push_back(*measure);
  if (chosen.empty()) chosen.assign(measures::kAllMeasures.begin(), measures::kAllMeasures.end());
  const size_t perBehaviour = chosen.size();

  tables::ExportFormat format = tables::ExportFormat::Csv;
  if (o.format == "xlsx" || (o.format.empty() && o.output.size() > 5 &&
                             o.output.compare(o.output.size() - 5, 5, ".xlsx") == 0))
    format = tables::ExportFormat::Xlsx;
  else if (o.format == "tsv")
    format = tables::ExportFormat::Tsv;
  std::unique_ptr<TableSet> files;
  std::unique_ptr<Output> standard;
  try {
    if (!o.output.empty())
      files = std::make_unique<TableSet>(o.output, format, std::vector<std::string>{kGroupTable, kTestTable}, o.force);
  } catch (const Failure& failure) {
    run.Tell(failure);
    return kExitFailed;
  }
  if (o.output.empty() && !(standard = run.OpenOutput("", false))) return kExitFailed;

  std::vector<FileSessions> pending(o.data.size());
  std::optional<std::vector<std::string>> behaviours;  // of the first file read
  std::string behavioursFrom;
  GroupKeys groups;
  SessionValues all;  // every session's values, with its group
  tables::AboutItems about = {{"program", "vigilon-support summary"}, {"version", kVersion}};

  auto progress = run.MakeProgress(o.data);
  auto work = [&](size_t i) {
    FileSessions& sessions = pending[i];
    std::vector<double> row;
    SessionWalk walk;
    walk.onSession = [&](FileEngine& rig, DataFileReader&) {
      const StudyParameters& study = rig.program().study;
      if (sessions.behaviours.empty())
        for (int b = 1; b <= study.behaviourCount; ++b)
          sessions.behaviours.push_back(PcTextToUtf8(study.behaviourDescriptions[static_cast<size_t>(b)]));
      const SessionRecord& r = rig.program().record;
      std::string key;
      for (const std::string& k : by) AppendKeyPart(key, KeyOf(k, r, o.data[i]));
      const std::uint32_t group = sessions.groups.Number(std::move(key));
      row.clear();
      for (const measures::BehaviourMeasures& m :
           measures::MeasureSession(r, rig.program().dataFile, study.behaviourCount))
        for (Measure measure : chosen) row.push_back(measures::MeasureValue(m, measure).value_or(NAN));
      sessions.values->Add(group, row);
    };
    FileOutcome outcome = WalkDataFile(o.data[i], o.study, o.filter, *progress, walk);
    if (outcome.failure) pending[i] = {};
    return outcome;
  };
  size_t summarised = 0;  // the files whose sessions are in the tables
  auto deliver = [&](size_t i, FileOutcome& outcome) {
    FileSessions sessions = std::move(pending[i]);
    // Sessions of other behaviours than the first file's cannot share its rows.
    if (!outcome.failure && sessions.values->Sessions() > 0 && behaviours && sessions.behaviours != *behaviours) {
      Failure failure;
      failure.file = o.data[i];
      failure.reason = "its study's behaviours differ from those of " + behavioursFrom +
                       "'s study: summarise the two studies apart";
      outcome.failure = std::move(failure);
      outcome.salvagedFailure.reset();
    }
    run.Deliver(o.data[i], outcome, nullptr);
    if (outcome.failure) return;
    ++summarised;
    about.emplace_back("data_file", o.data[i]);
    about.emplace_back("spec_file", FindSpecFile(o.data[i], o.study.spec));
    AddWarningsAbout(about, o.data[i], outcome);
    if (sessions.values->Sessions() == 0) return;
    if (!behaviours) {
      behaviours = sessions.behaviours;
      behavioursFrom = o.data[i];
    }
    const size_t width = behaviours->size() * perBehaviour;
    // The first file's groups and values are the run's as they stand; a
    // later file's groups become the run's in the order their first
    // sessions come, and its values join the run's.
    if (groups.Size() == 0) {
      groups = std::move(sessions.groups);
      all = std::move(*sessions.values);
      return;
    }
    std::vector<std::uint32_t> globalOf(sessions.groups.Size(), UINT32_MAX);
    std::vector<double> copy;
    sessions.values->ForEachRow(width, [&](size_t s, std::span<const double> values) {
      std::uint32_t& global = globalOf[sessions.values->GroupOf(s)];
      if (global == UINT32_MAX) global = groups.Number(sessions.groups.Key(sessions.values->GroupOf(s)));
      copy.assign(values.begin(), values.end());
      all.Add(global, copy);
    });
  };
  if (auto status = run.RunFiles(o.data.size(), work, deliver, *progress)) return *status;
  // Tables without a file in them would only hide that every file failed
  // (and an empty folder of them would refuse the next run).
  if (summarised == 0 || run.NothingSelected()) return run.Finish(nullptr);

  // The group table: a row per group, behaviour and measure, written as
  // it is made; the test table's rows, a few for each measure, after it.
  tables::TableHead groupTable{kGroupTable, by};
  for (const char* column : {"behaviour", "behaviour_text", "measure", "n", "mean", "sd", "sem", "median", "q1", "q3",
                             "min", "max"})
    groupTable.columns.emplace_back(column);
  const tables::TableHead testTable{
      kTestTable, {"behaviour", "behaviour_text", "measure", "method", "groups", "n", "statistic", "df", "p", "reason"}};
  const size_t behaviourCount = behaviours ? behaviours->size() : 0;
  const size_t width = behaviourCount * perBehaviour;
  const size_t sessionCount = all.Sessions();

  // A column's values in the order of the groups: group g's sessions at
  // [start[g], start[g + 1]), `place` giving each session's position.
  std::vector<std::uint32_t> start(groups.Size() + 1, 0);
  for (size_t s = 0; s < sessionCount; ++s) ++start[all.GroupOf(s) + 1];
  for (size_t g = 0; g < groups.Size(); ++g) start[g + 1] += start[g];
  std::vector<std::uint32_t> place(sessionCount);
  {
    std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
    for (size_t s = 0; s < sessionCount; ++s) place[s] = next[all.GroupOf(s)]++;
  }
  // As many columns at a time as a bounded memory holds, read back in
  // column order (the rows go behaviour after behaviour, measure after
  // measure). Opening a column moves each group's values to the front of
  // its part, the sessions without one behind them.
  constexpr size_t kColumnBytes = 1 << 20;
  const size_t perPass = std::max<size_t>(1, kColumnBytes / std::max<size_t>(1, sessionCount * sizeof(double)));
  std::vector<double> batch;
  size_t batchFirst = 0, batchEnd = 0;
  std::vector<std::span<const double>> samples(groups.Size());  // of the open column, each group's values
  auto openColumn = [&](size_t v) {
    if (v < batchFirst || v >= batchEnd) {
      batchFirst = v;
      batchEnd = std::min(width, v + perPass);
      batch.assign((batchEnd - batchFirst) * sessionCount, NAN);
      all.ForEachRow(width, [&](size_t s, std::span<const double> row) {
        if (s % 4096 == 0) StopIfInterrupted();
        for (size_t c = batchFirst; c < batchEnd; ++c) batch[(c - batchFirst) * sessionCount + place[s]] = row[c];
      });
    }
    double* column = batch.data() + (v - batchFirst) * sessionCount;
    for (size_t g = 0; g < groups.Size(); ++g) {
      size_t kept = start[g];
      for (size_t at = start[g]; at < start[g + 1]; ++at)
        if (!std::isnan(column[at])) column[kept++] = column[at];
      samples[g] = std::span<const double>(column + start[g], kept - start[g]);
    }
  };

  using tables::KeptCell;
  std::vector<tables::KeptRow> testRows;
  auto makeTables = [&](tables::TableRows& out) {
    for (size_t b = 0; b < behaviourCount; ++b)
      for (size_t m = 0; m < perBehaviour; ++m) {
        const size_t v = b * perBehaviour + m;
        const std::string measure(measures::MeasureName(chosen[m]));
        auto lead = [&] {
          return tables::KeptRow{static_cast<double>(b + 1), (*behaviours)[b], measure};
        };
        openColumn(v);
        size_t n = 0;
        for (size_t g = 0; g < groups.Size(); ++g) {
          StopIfInterrupted();  // a signal is noticed while the tables are made, not after
          tables::KeptRow row;
          for (std::string& key : KeyParts(groups.Key(g))) row.emplace_back(std::move(key));
          for (KeptCell& cell : lead()) row.push_back(std::move(cell));
          const std::span<const double> values = samples[g];
          n += values.size();
          const stats::Computed<stats::Description> d = stats::Describe(values);
          row.emplace_back(static_cast<double>(values.size()));
          if (d) {
            for (const std::optional<double>& x : {d->mean, d->sd, d->sem, d->median, d->q1, d->q3, d->min, d->max})
              row.emplace_back(x);
          } else {
            row.resize(row.size() + 8);
          }
          out.Add(0, row);
        }
        if (groups.Size() < 2) continue;
        auto testRow = [&](std::string_view method, size_t groupCount, const auto& result, std::optional<double> df) {
          tables::KeptRow row = lead();
          row.emplace_back(std::string(method));
          row.emplace_back(static_cast<double>(groupCount));
          row.emplace_back(static_cast<double>(n));
          if (result) {
            row.emplace_back(result->statistic);
            row.emplace_back(df);
            row.emplace_back(result->p);
            row.emplace_back();
          } else {
            row.resize(row.size() + 3);
            row.emplace_back(result.Reason());
          }
          testRows.push_back(std::move(row));
        };
        const auto kruskal = stats::KruskalWallisTest(std::span<const std::span<const double>>(samples));
        testRow(stats::kKruskalWallisMethod, groups.Size(), kruskal, kruskal ? std::optional(kruskal->df) : std::nullopt);
        if (groups.Size() == 2) {
          testRow(stats::kRankSumMethod, 2, stats::RankSumTest(samples[0], samples[1]), std::nullopt);
          const auto welch = stats::WelchTTest(samples[0], samples[1]);
          testRow(stats::kWelchMethod, 2, welch, welch ? std::optional(welch->df) : std::nullopt);
        }
      }
    for (const tables::KeptRow& row : testRows) out.Add(1, row);
    // The values are not needed while the tables are put in place.
    std::vector<double>().swap(batch);
  };

  try {
    if (files) {
      const tables::TableHead heads[] = {groupTable, testTable};
      files->WriteTables(heads, format == tables::ExportFormat::Tsv ? tables::TextFormat::Tsv : tables::TextFormat::Csv,
                         about, makeTables);
      run.summary().bytesWritten = files->BytesWritten();
      run.summary().where = files->Where();
      files->RemoveEarlier(run);
    } else {
      // The aligned text waits on the disk until its widths are known, then
      // goes out a piece at a time, so that a signal stops it where a piece
      // ends, as it stops every other command's output.
      try {
        SpillFile store;
        tables::AlignedTable text(groupTable.columns, store);
        makeTables(text);
        text.Write([&](std::string_view piece) { standard->Write(piece); }, StopIfInterrupted);
      } catch (const BasicError& error) {
        throw TemporaryFolderFailure("the table", error);
      }
    }
  } catch (const Failure& failure) {
    run.Tell(failure);
    return kExitFailed;
  }
  return run.Finish(standard.get());
}

}  // namespace

void AddSummaryCommand(CLI::App& app, CommandAction& chosen) {
  auto o = std::make_shared<SummaryOptions>();
  CLI::App* command = app.add_subcommand(
      "summary",
      "Describe each behaviour's measures per session in groups of sessions (n, mean, sd, sem, median, quartiles "
      "of R's type 7, min, max) and test the difference between the groups (Kruskal-Wallis; for two groups also "
      "the Wilcoxon rank sum test with continuity correction and Welch's t test). Without -o the group table goes "
      "to standard output as aligned text; with -o the tables groups and tests are written as CSV, TSV or XLSX.");
  AddStudyOptions(*command, o->study);
  AddFilterOptions(*command, o->filter);
  command->add_option("--by", o->by,
                      "group the sessions by condition, selection (the subject menu's), subject, observer, file or "
                      "date; repeated, the groups are crossed (default: all sessions one group)")
      ->check(CLI::IsMember(std::vector<std::string>(std::begin(kKeys), std::end(kKeys))).description(""))
      ->allow_extra_args(false)
      ->take_all()
      ->type_name("KEY");
  std::vector<std::string> names;
  for (Measure measure : measures::kAllMeasures) names.emplace_back(measures::MeasureName(measure));
  command->add_option("--measure", o->measureNames,
                      "only this measure of each behaviour (repeatable; default: all): total_s, frequency, "
                      "share_of_test, rate_per_min, mean_bout_s, intervals_present, share_of_intervals or latency_s")
      ->check(CLI::IsMember(names).description(""))
      ->allow_extra_args(false)
      ->take_all()
      ->type_name("MEASURE");
  command->add_option("--format", o->format, "csv (default), tsv or xlsx (default when -o ends in .xlsx)")
      ->check(CLI::IsMember({"csv", "tsv", "xlsx"}))
      ->type_name("FORMAT");
  command->add_option("-o,--output", o->output,
                      "csv, tsv: the folder of the tables (DIR/groups.csv, DIR/tests.csv; made, with the folders "
                      "above it, when missing); xlsx: the workbook "
                      "(default: the group table as text on standard output)")
      ->type_name("PATH");
  command->add_flag("--force", o->force,
                    "replace outputs that exist; in a folder of tables, also remove the earlier ones this run does "
                    "not write (it may hold nothing else)");
  AddCommonOptions(*command, o->common);
  AddDataFiles(*command, o->data);
  command->callback([o, &chosen] { chosen = [o] { return RunSummaryCommand(*o); }; });
}

}  // namespace vigilon::cli

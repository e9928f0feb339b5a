// summary: descriptive statistics of each behaviour's measures in groups of
// sessions (by condition, subject menu selection, subject, observer, file or
// date, crossed when several are given), and tests of a difference between
// the groups: Kruskal-Wallis, and for two groups the rank sum test and
// Welch's t test.
//
// Memory: the medians, quartiles and rank tests need every session's value,
// so each session's values (a double for every behaviour and measure asked
// for) wait in a temporary file, and memory keeps 4 bytes a session (its
// group); the statistics read the values back a few columns at a time, as
// many as 2 MB of memory holds. Time is linear in the data.


#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <map>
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
    constexpr size_t kRowsAPiece = 4096;
    std::vector<double> piece(kRowsAPiece * width);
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
    Failure cause;
    cause.error = error;
    Failure failure;
    failure.reason = "the sessions' values cannot wait in the temporary folder: " + FailureReason(cause);
    throw failure;
  }
  std::vector<std::uint32_t> groups_;
  std::unique_ptr<SpillFile> store_;
};

// One file's sessions: its groups (each one's keys, in the order first
// met) and each session's values.
struct FileSessions {
  std::vector<std::string> behaviours;  // the study's texts, UTF-8
  std::vector<std::vector<std::string>> groupKeys;
  std::map<std::vector<std::string>, std::uint32_t> groupOf;
  std::unique_ptr<SessionValues> values = std::make_unique<SessionValues>();
};

struct Group {
  std::vector<std::string> key;
  std::vector<size_t> n;  // values of each column
};

// The tables' names: of their files, and of the workbook's sheets.
constexpr const char* kGroupTable = "groups";
constexpr const char* kTestTable = "tests";

// Text goes to standard output this much at a time, a signal looked for
// before each part.
constexpr size_t kWrittenAtOnce = 1 << 20;

// The group table as aligned text: texts to the left, numbers to the right.
std::string Aligned(const tables::KeptTable& table) {
  std::vector<std::vector<std::string>> lines;
  std::vector<bool> right(table.columns.size(), false);
  lines.push_back(table.columns);
  for (const auto& row : table.rows) {
    std::vector<std::string> line;
    for (size_t c = 0; c < row.size(); ++c) {
      if (const std::optional<double> number = row[c].Number()) {
        char text[32];
        std::snprintf(text, sizeof text, "%.6g", *number);
        line.emplace_back(text);
        right[c] = true;
      } else {
        line.push_back(ShownText(row[c].Text()));
      }
    }
    lines.push_back(std::move(line));
  }
  auto width = [](const std::string& text) {
    size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
  };
  std::vector<size_t> widths(table.columns.size(), 0);
  for (const auto& line : lines)
    for (size_t c = 0; c < line.size(); ++c) widths[c] = std::max(widths[c], width(line[c]));
  std::string text;
  for (const auto& line : lines) {
    std::string out;
    for (size_t c = 0; c < line.size(); ++c) {
      const std::string pad(widths[c] - width(line[c]), ' ');
      if (c > 0) out += "  ";
      out += right[c] ? pad + line[c] : line[c] + (c + 1 < line.size() ? pad : "");
    }
    text += out.substr(0, out.find_last_not_of(' ') + 1) + "\n";
  }
  return text;
}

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
  std::vector<Group> groups;
  SessionValues all;  // every session's values, with its group
  std::map<std::vector<std::string>, size_t> groupOf;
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
      std::vector<std::string> key;
      for (const std::string& k : by) key.push_back(KeyOf(k, r, o.data[i]));
      auto [at, added] = sessions.groupOf.try_emplace(key, static_cast<std::uint32_t>(sessions.groupKeys.size()));
      if (added) sessions.groupKeys.push_back(std::move(key));
      row.clear();
      for (const measures::BehaviourMeasures& m :
           measures::MeasureSession(r, rig.program().dataFile, study.behaviourCount))
        for (Measure measure : chosen) row.push_back(measures::MeasureValue(m, measure).value_or(NAN));
      sessions.values->Add(at->second, row);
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
    // The file's groups become the run's, in the order their first
    // sessions come; its values join the run's.
    std::vector<std::uint32_t> globalOf(sessions.groupKeys.size(), UINT32_MAX);
    std::vector<double> copy;
    sessions.values->ForEachRow(width, [&](size_t s, std::span<const double> values) {
      std::uint32_t& global = globalOf[sessions.values->GroupOf(s)];
      if (global == UINT32_MAX) {
        const std::vector<std::string>& key = sessions.groupKeys[sessions.values->GroupOf(s)];
        auto [at, added] = groupOf.try_emplace(key, groups.size());
        if (added) groups.push_back(Group{key, std::vector<size_t>(width, 0)});
        global = static_cast<std::uint32_t>(at->second);
      }
      Group& group = groups[global];
      for (size_t v = 0; v < width; ++v) group.n[v] += !std::isnan(values[v]);
      copy.assign(values.begin(), values.end());
      all.Add(global, copy);
    });
  };
  if (auto status = run.RunFiles(o.data.size(), work, deliver, *progress)) return *status;
  // Tables without a file in them would only hide that every file failed
  // (and an empty folder of them would refuse the next run).
  if (summarised == 0 || run.NothingSelected()) return run.Finish(nullptr);

  // The group table: a row per group, behaviour and measure.
  tables::KeptTable groupTable{kGroupTable, by, {}};
  for (const char* column : {"behaviour", "behaviour_text", "measure", "n", "mean", "sd", "sem", "median", "q1", "q3",
                             "min", "max"})
    groupTable.columns.emplace_back(column);
  tables::KeptTable testTable{
      kTestTable, {"behaviour", "behaviour_text", "measure", "method", "groups", "n", "statistic", "df", "p", "reason"}, {}};
  using tables::KeptCell;
  const size_t behaviourCount = behaviours ? behaviours->size() : 0;
  // The values of a few columns at a time, every group's: as many columns
  // as a bounded memory holds of all the sessions, read back in column
  // order (the rows below go behaviour after behaviour, measure after
  // measure).
  constexpr size_t kColumnBytes = 2 << 20;
  const size_t width = behaviourCount * perBehaviour;
  const size_t perPass = std::max<size_t>(1, kColumnBytes / std::max<size_t>(1, all.Sessions() * sizeof(double)));
  std::vector<std::vector<std::vector<double>>> batch;  // [group][column - batchFirst]
  size_t batchFirst = 0, batchEnd = 0;
  auto valuesOf = [&](size_t g, size_t v) -> const std::vector<double>& {
    if (v < batchFirst || v >= batchEnd) {
      batchFirst = v;
      batchEnd = std::min(width, v + perPass);
      batch.assign(groups.size(), std::vector<std::vector<double>>(batchEnd - batchFirst));
      for (size_t k = 0; k < groups.size(); ++k)
        for (size_t c = batchFirst; c < batchEnd; ++c) batch[k][c - batchFirst].reserve(groups[k].n[c]);
      all.ForEachRow(width, [&](size_t s, std::span<const double> row) {
        if (s % 4096 == 0) StopIfInterrupted();
        std::vector<std::vector<double>>& mine = batch[all.GroupOf(s)];
        for (size_t c = batchFirst; c < batchEnd; ++c)
          if (!std::isnan(row[c])) mine[c - batchFirst].push_back(row[c]);
      });
    }
    return batch[g][v - batchFirst];
  };
  for (size_t b = 0; b < behaviourCount; ++b)
    for (size_t m = 0; m < perBehaviour; ++m) {
      const size_t v = b * perBehaviour + m;
      const std::string measure(measures::MeasureName(chosen[m]));
      auto lead = [&] {
        return tables::KeptRow{static_cast<double>(b + 1), (*behaviours)[b], measure};
      };
      for (size_t g = 0; g < groups.size(); ++g) {
        StopIfInterrupted();  // a signal is noticed while the tables are made, not after
        tables::KeptRow row;
        for (const std::string& key : groups[g].key) row.emplace_back(key);
        for (KeptCell& cell : lead()) row.push_back(std::move(cell));
        const std::vector<double>& values = valuesOf(g, v);
        const stats::Computed<stats::Description> d = stats::Describe(values);
        row.emplace_back(static_cast<double>(values.size()));
        if (d) {
          for (const std::optional<double>& x : {d->mean, d->sd, d->sem, d->median, d->q1, d->q3, d->min, d->max})
            row.emplace_back(x);
        } else {
          row.resize(row.size() + 8);
        }
        groupTable.rows.push_back(std::move(row));
      }
      if (groups.size() < 2) continue;
      size_t n = 0;
      std::vector<std::vector<double>> samples;
      for (size_t g = 0; g < groups.size(); ++g) {
        samples.push_back(valuesOf(g, v));
        n += samples.back().size();
      }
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
        testTable.rows.push_back(std::move(row));
      };
      const auto kruskal = stats::KruskalWallisTest(samples);
      testRow(stats::kKruskalWallisMethod, groups.size(), kruskal, kruskal ? std::optional(kruskal->df) : std::nullopt);
      if (groups.size() == 2) {
        testRow(stats::kRankSumMethod, 2, stats::RankSumTest(samples[0], samples[1]), std::nullopt);
        const auto welch = stats::WelchTTest(samples[0], samples[1]);
        testRow(stats::kWelchMethod, 2, welch, welch ? std::optional(welch->df) : std::nullopt);
      }
    }

  try {
    if (files) {
      const tables::KeptTable* const kept[] = {&groupTable, &testTable};
      files->WriteTables(kept, format == tables::ExportFormat::Tsv ? tables::TextFormat::Tsv : tables::TextFormat::Csv,
                         about);
      run.summary().bytesWritten = files->BytesWritten();
      run.summary().where = files->Where();
      files->RemoveEarlier(run);
    } else {
      // A piece at a time, so that a signal stops the text where a piece
      // ends, as it stops every other command's output.
      const std::string text = Aligned(groupTable);
      for (size_t at = 0; at < text.size(); at += kWrittenAtOnce) {
        StopIfInterrupted();
        standard->Write(std::string_view(text).substr(at, kWrittenAtOnce));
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

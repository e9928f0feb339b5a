#pragma once
// The study summary: sessions of many files put into groups (by condition,
// subject menu selection, subject, observer, file or date, crossed when
// several are given), each group's measures described (n, mean, sd, sem,
// median, quartiles of R's type 7, min, max), and the difference between
// the groups tested: Kruskal-Wallis, and for two groups the rank sum test
// and Welch's t test.
//
// Memory: the medians, quartiles and rank tests need every session's value,
// so each session's values (a double for every behaviour and measure asked
// for) wait in a byte store (on the disk for a run), and memory keeps 8
// bytes a session (its group and its place among the groups' sessions) and
// a key and a few words a group; the statistics read the values back a few
// columns at a time, as many as 1 MB of memory holds, and the group table's
// rows go out as they are made. Time is linear in the data.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/data/session_record.h"
#include "engine/files/byte_store.h"
#include "analysis/measures/session_measures.h"
#include "engine/params/study_parameters.h"
#include "analysis/tables/kept_table.h"

namespace vigilon::summary {

// The keys sessions can be grouped by.
inline constexpr const char* kGroupKeys[] = {"condition", "selection", "subject", "observer", "file", "date"};
// The tables' names: of their files, and of the workbook's sheets.
inline constexpr const char* kGroupTable = "groups";
inline constexpr const char* kTestTable = "tests";

// Groups by their keys (the texts of the keys in one string, each after its
// length), numbered in the order first met: memory keeps a string and a few
// words a group.
class GroupKeys {
 public:
  std::uint32_t Number(std::string key);
  size_t Size() const { return keys_.size(); }
  const std::string& Key(size_t group) const { return *keys_[group]; }

 private:
  std::unordered_map<std::string, std::uint32_t> of_;
  std::vector<const std::string*> keys_;  // a node's key stays where it is
};

// Sessions' values as they come: a row of doubles a session (NaN where a
// measure has none), behaviour after behaviour, measure after measure,
// waiting in a byte store, with the session's group in memory. A failure of
// the store throws the Failure "the sessions' values cannot wait in the
// temporary folder: ...".
class SessionValues {
 public:
  explicit SessionValues(ByteStoreMaker makeStore) : makeStore_(std::move(makeStore)) {}
  void Add(std::uint32_t group, const std::vector<double>& row);
  size_t Sessions() const { return groups_.size(); }
  std::uint32_t GroupOf(size_t session) const { return groups_[session]; }
  // Each session's row in turn, `width` doubles, read in pieces.
  void ForEachRow(size_t width, const std::function<void(size_t, std::span<const double>)>& each) const;

 private:
  ByteStoreMaker makeStore_;
  std::vector<std::uint32_t> groups_;
  std::unique_ptr<ByteStore> store_;  // made with the first values
};

// What a summary is asked for: the keys of its groups, in order, and the
// measures of each behaviour.
struct SummaryPlan {
  std::vector<std::string> by;
  std::vector<measures::Measure> measures;
};

// One file's sessions: its study's behaviours (UTF-8), its groups and each
// session's values.
class FileSessions {
 public:
  FileSessions(const SummaryPlan& plan, ByteStoreMaker makeStore) : plan_(&plan), values_(std::move(makeStore)) {}
  // A session of the data file `file` (the name its group by file takes).
  void Add(const StudyParameters& study, const SessionRecord& record, const DataFileState& state,
           const std::string& file);
  size_t Sessions() const { return values_.Sessions(); }
  const std::vector<std::string>& Behaviours() const { return behaviours_; }

 private:
  friend class StudySummary;
  const SummaryPlan* plan_;
  std::vector<std::string> behaviours_;
  GroupKeys groups_;
  SessionValues values_;
  std::vector<double> row_;
};

// The run's sessions in groups, and its tables.
class StudySummary {
 public:
  StudySummary(SummaryPlan plan, ByteStoreMaker makeStore);
  const SummaryPlan& Plan() const { return plan_; }

  // A file's sessions after those joined so far (its groups in the order
  // their first sessions come). A file of other behaviours than the first
  // file with sessions cannot share its rows: the reason, and nothing of it
  // joins. `name` is how the reason names the file.
  std::optional<std::string> Join(FileSessions& file, const std::string& name);

  tables::TableHead GroupTable() const;
  tables::TableHead TestTable() const;
  // The group table's rows as they are made, a row a group, behaviour and
  // measure; then the test table's. `between` is called before each row and
  // now and then while the values are read back (a caller's check for an
  // interrupt).
  void MakeTables(tables::TableRows& out, const std::function<void()>& between);

 private:
  SummaryPlan plan_;
  std::optional<std::vector<std::string>> behaviours_;  // of the first file with sessions
  std::string behavioursFrom_;
  GroupKeys groups_;
  SessionValues all_;
};

}  // namespace vigilon::summary

#pragma once
// The tables of an agreement: `agreement`, one row per behaviour and
// statistic (and one for the behaviour sequence), every column of one kind,
// so that R's read.csv and pandas give numeric columns with NA where a
// statistic has no such value; and `unpaired`, the sessions left out. They
// go out through tables/kept_table.h, or as text for people.

#include <string>
#include <vector>

#include "analysis/agreement/observers.h"
#include "analysis/tables/kept_table.h"

namespace vigilon::agreement {

// The tables' names, the agreement's first.
inline constexpr const char* kTableNames[] = {"agreement", "unpaired"};

// One behaviour's name for the tables (UTF-8), by its number 1..B.
using BehaviourNames = std::vector<std::string>;  // [0] unused

// The `agreement` table of these results.
tables::KeptTable AgreementTable(const AgreementResults& results, const BehaviourNames& names);

// The `unpaired` table, empty; UnpairedRow adds to it.
tables::KeptTable UnpairedTable();
// A session left out: its file and place, subject, date and time (UTF-8),
// interval count, and why.
tables::KeptRow UnpairedRow(const std::string& file, const SessionId& session, int intervals,
                            const std::string& reason);

// The results for people: a line on the pairing, then a line per behaviour
// and statistic, values to 4 decimals, and what is not computable and why.
// The heading's names and the behaviours' texts are shown escaped
// (ShownText), so that none can forge a line or reach the terminal.
std::string PeopleText(const std::string& heading, const tables::KeptTable& agreement);

}  // namespace vigilon::agreement

/*
 * Turns computed agreement results into table rows, and those rows into lined-up text for people.
 * Each statistic is first gathered in a StatisticRow, where whatever could not be computed stays
 * empty and a reason says why; RowOf then lays it out in the fixed column order. PeopleText works
 * from the finished table alone and finds cells by position, so the column list, RowOf and those
 * positions have to change together. Sessions left out have a separate table, which starts empty
 * and takes the rows UnpairedRow builds.
 */
#include "analysis/tables/agreement_table.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

#include "engine/text/shown_text.h"

namespace vigilon::agreement {

namespace {

using tables::KeptCell;
using tables::KeptRow;
using tables::KeptTable;

// A row of the agreement table, by column.
struct StatisticRow {
  StatisticRow(std::string name, int number, std::int64_t count)
      : statistic(std::move(name)), behaviour(number), n(count) {}
  std::string statistic;
  int behaviour = 0;  // 0: none (the sequence)
  std::int64_t n = 0;
  KeptCell estimate, lower, upper, f, df1, df2, p, percent, sd;
  std::string reason;
};

// PeopleText reads f at position 7, p at 10, percent_agreement at 11, sd_difference at 12 and the
// reason at 13, so a column put in the middle shifts them all.
const std::vector<std::string> kAgreementColumns = {
    "statistic",         "behaviour",     "behaviour_text", "n", "estimate", "lower", "upper", "f", "df1", "df2", "p",
    "percent_agreement", "sd_difference", "not_computable"};

// A behaviour number past the end of the names keeps its number and loses only its text; number 0
// leaves both cells empty.
KeptRow RowOf(const StatisticRow& s, const BehaviourNames& names) {
  const bool named = s.behaviour > 0 && static_cast<size_t>(s.behaviour) < names.size();
  return {s.statistic,
          s.behaviour > 0 ? KeptCell(std::int64_t{s.behaviour}) : KeptCell(),
          named ? KeptCell(names[static_cast<size_t>(s.behaviour)]) : KeptCell(),
          s.n,
          s.estimate,
          s.lower,
          s.upper,
          s.f,
          s.df1,
          s.df2,
          s.p,
          s.percent,
          s.sd,
          s.reason};
}

StatisticRow KappaRow(std::string statistic, int behaviour, std::int64_t n,
                      const stats::Computed<stats::Kappa>& kappa) {
  StatisticRow row(std::move(statistic), behaviour, n);
  if (kappa) {
    row.estimate = kappa->kappa;
    // A share becomes a percentage: 0.875 goes in as 87.5.
    row.percent = 100 * kappa->agreement;
  } else {
    row.reason = kappa.Reason();
  }
  return row;
}

// Characters a text takes on the screen (UTF-8 continuation bytes take none).
size_t Shown(const std::string& text) {
  // Counts the bytes that begin a character, so a two-byte letter such as é adds 1 and columns
  // with accents still line up.
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// A number to `decimals` places; no value as nothing.
std::string Fixed(const KeptCell& cell, int decimals = 4) {
  const std::optional<double> number = cell.Number();
  if (!number) return {};
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, *number);
  return text;
}

}  // namespace

// Each behaviour gives four rows in a fixed order, also when a statistic failed, so the row count
// depends only on the number of behaviours: 3 behaviours give 3 x 4 + 1 = 13 rows, the last for
// the sequence.
KeptTable AgreementTable(const AgreementResults& results, const BehaviourNames& names) {
  KeptTable table{kTableNames[0], kAgreementColumns, {}};
  for (const BehaviourAgreement& b : results.behaviours) {
    StatisticRow icc("icc", b.behaviour, results.pairedIntervals);
    if (b.icc) {
      icc.estimate = b.icc->icc;
      // An ICC can succeed in part: the estimate may stand without its F test, and the F test
      // without its interval. The reason's prefix names what is lacking, so a row can hold both an
      // estimate and a reason.
      if (b.icc->inference) {
        const stats::IccInference& test = *b.icc->inference;
        icc.f = test.f;
        icc.df1 = test.df1;
        icc.df2 = test.df2;
        icc.p = test.p;
        if (test.interval) {
          icc.lower = test.interval->lower;
          icc.upper = test.interval->upper;
        } else {
          icc.reason = "interval: " + test.interval.Reason();
        }
      } else {
        icc.reason = "interval, F and p: " + b.icc->inference.Reason();
      }
    } else {
      icc.reason = b.icc.Reason();
    }
    table.rows.push_back(RowOf(icc, names));
    table.rows.push_back(
        RowOf(KappaRow("occurrence_kappa", b.behaviour, results.pairedIntervals, b.occurrence), names));
    // From here n counts paired sessions, whereas the two rows above count paired intervals.
    StatisticRow pearson("pearson_r", b.behaviour, results.pairedSessions);
    if (b.pearson) {
      pearson.estimate = *b.pearson;
    } else {
      pearson.reason = b.pearson.Reason();
    }
    table.rows.push_back(RowOf(pearson, names));
    StatisticRow limits("bland_altman", b.behaviour, results.pairedSessions);
    if (b.limits) {
      limits.estimate = b.limits->meanDifference;
      limits.lower = b.limits->lower;
      limits.upper = b.limits->upper;
      limits.sd = b.limits->sdDifference;
    } else {
      limits.reason = b.limits.Reason();
    }
    table.rows.push_back(RowOf(limits, names));
  }
  // One n can stand for both observers only when their entry counts agree: 40 and 40 give 40, but
  // 40 and 38 give 0.
  const std::int64_t entries = results.firstEntries == results.secondEntries ? results.firstEntries : 0;
  table.rows.push_back(RowOf(KappaRow("sequence_kappa", 0, entries, results.sequence), names));
  return table;
}

KeptTable UnpairedTable() {
  return {kTableNames[1], {"file", "record", "subject", "date", "time", "intervals", "reason"}, {}};
}

KeptRow UnpairedRow(const std::string& file, const SessionId& session, int intervals, const std::string& reason) {
  return {file,         std::int64_t{session.record}, session.subject, session.date,
          session.time, std::int64_t{intervals},      reason};
}

std::string PeopleText(const std::string& heading, const KeptTable& agreement) {
  // Columns: behaviour, statistic, n, estimate, interval or limits, the rest.
  std::vector<std::array<std::string, 6>> lines;
  std::vector<std::string> notes;
  lines.push_back({"behaviour", "statistic", "n", "estimate", "95% interval", ""});
  for (const KeptRow& row : agreement.rows) {
    std::string behaviour = row[1].Text();
    if (const std::string text = row[2].Text(); !text.empty()) behaviour += " " + ShownText(text);
    const std::string statistic = row[0].Text();
    std::string interval;
    // AgreementTable sets lower and upper together, so finding the lower one is enough to print
    // both.
    if (row[5].Number()) interval = Fixed(row[5]) + " to " + Fixed(row[6]);
    std::string more;
    // At most one of these branches fits a row: F and p come with an ICC, the percentage with a
    // kappa, the sd with Bland-Altman limits. Pearson rows leave the last column blank. A p below
    // 0.0001 is shown as a bound, since four decimals could print it as 0.0000.
    if (const std::optional<double> p = row[10].Number(); row[7].Number() && p) {
      more = "F(" + row[8].Text() + ", " + row[9].Text() + ") = " + Fixed(row[7]) + ", p " +
             (*p < 0.0001 ? std::string("< 0.0001") : "= " + Fixed(row[10]));
    } else if (row[11].Number()) {
      more = "agreement " + Fixed(row[11], 2) + "%";
    } else if (row[12].Number()) {
      more = "sd " + Fixed(row[12]);
    }
    lines.push_back({behaviour, statistic, row[3].Text(), Fixed(row[4]), interval, more});
    // Tests the reason and not the estimate, so an ICC that lacks only its interval is noted too.
    if (const std::string reason = row[13].Text(); !reason.empty())
      notes.push_back((behaviour.empty() ? statistic : behaviour + " " + statistic) + ": not computable: " + reason);
  }
  // Widths need every line, the heading line included, before the first can be written.
  std::array<size_t, 6> widths{};
  for (const auto& line : lines)
    for (size_t c = 0; c < line.size(); ++c) widths[c] = std::max(widths[c], Shown(line[c]));
  std::string out = ShownText(heading) + "\n\n";
  for (const auto& line : lines) {
    std::string text;
    for (size_t c = 0; c < line.size(); ++c) {
      // Cannot go below zero, as the width is the largest over these same lines. The last column
      // gets no padding, but an empty last cell still leaves blanks from the columns before it,
      // which are cut afterwards.
      const size_t pad = widths[c] - Shown(line[c]);
      // Numbers to the right, texts to the left.
      const bool right = c == 2 || c == 3;
      if (right) text.append(pad, ' ');
      text += line[c];
      if (!right && c + 1 < line.size()) text.append(pad, ' ');
      if (c + 1 < line.size()) text += "  ";
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out += text + "\n";
  }
  if (!notes.empty()) {
    out += "\n";
    for (const std::string& note : notes) out += note + "\n";
  }
  return out;
}

}  // namespace vigilon::agreement

/*
 * Turns agreement results into rows of typed cells and renders such rows as CSV or TSV text, as a
 * workbook, or as aligned text for people. AgreementTable fills one StatisticRow per statistic,
 * and RowOf lays it out in the order of kAgreementColumns; the writers then see nothing but cells.
 * PeopleText picks cells by fixed position, so the column list, RowOf and those positions must
 * change together. The text functions return strings, while WriteWorkbook writes to its path
 * itself.
 */
#include "agreement/agreement_table.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "text/shown_text.h"

namespace vigilon::agreement {

namespace {

// A row of the agreement table, by column.
struct StatisticRow {
  StatisticRow(std::string name, int number, std::int64_t count)
      : statistic(std::move(name)), behaviour(number), n(count) {}
  std::string statistic;
  int behaviour = 0;  // 0: none (the sequence)
  std::int64_t n = 0;
  // These start as empty cells and stay empty unless the statistic sets them, so a missing value
  // is never shown as 0.
  Field estimate, lower, upper, f, df1, df2, p, percent, sd;
  std::string reason;
};

// PeopleText reads these by position: 4 to 6 are the estimate and its bounds, 7 to 10 the F test,
// 11 the percentage, 12 the standard deviation and 13 the reason.
const std::vector<std::string> kAgreementColumns = {
    "statistic", "behaviour", "behaviour_text", "n",  "estimate",          "lower",         "upper",
    "f",         "df1",       "df2",            "p",  "percent_agreement", "sd_difference", "not_computable"};

// Behaviour 0 gives an empty number and an empty name. A number beyond the names keeps its number
// and loses just the name: with 4 names (1 to 3 usable), behaviour 5 gives 5 and an empty cell.
FieldRow RowOf(const StatisticRow& s, const BehaviourNames& names) {
  const bool named = s.behaviour > 0 && static_cast<size_t>(s.behaviour) < names.size();
  return {s.statistic,
          s.behaviour > 0 ? Field(std::int64_t{s.behaviour}) : Field(),
          named ? Field(names[static_cast<size_t>(s.behaviour)]) : Field(),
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
          s.reason.empty() ? Field() : Field(s.reason)};
}

StatisticRow KappaRow(std::string statistic, int behaviour, std::int64_t n, const stats::Computed<stats::Kappa>& kappa) {
  StatisticRow row(std::move(statistic), behaviour, n);
  if (kappa) {
    row.estimate = kappa->kappa;
    // The agreement is a share of 1, so 0.85 becomes 85.
    row.percent = 100 * kappa->agreement;
  } else {
    row.reason = kappa.Reason();
  }
  return row;
}

// The shortest text that reads back as the same double.
std::string NumberText(double value) {
  // The shortest form of a double takes at most 24 characters, so the conversion cannot run out of
  // room. No terminating NUL is written, hence the string is built from the end pointer.
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// An empty cell gives an empty text, which in CSV and TSV is simply nothing between two
// separators.
std::string FieldText(const Field& field) {
  if (const auto* whole = std::get_if<std::int64_t>(&field)) return std::to_string(*whole);
  if (const auto* real = std::get_if<double>(&field)) return NumberText(*real);
  if (const auto* text = std::get_if<std::string>(&field)) return *text;
  return {};
}

void PutText(std::string& out, const std::string& text, TextForm form) {
  if (form == TextForm::Tsv) {
    // One blank stands for one character, so a CR LF inside a text becomes two blanks.
    for (char c : text) out += c == '\t' || c == '\r' || c == '\n' ? ' ' : c;
    return;
  }
  // Quotes are added just where the text would otherwise break the line apart: a "b", c is written
  // as "a ""b"", c".
  if (text.find_first_of(",\"\r\n") == std::string::npos) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void PutLine(std::string& out, const std::vector<std::string>& texts, TextForm form) {
  for (size_t i = 0; i < texts.size(); ++i) {
    // The separator depends on the position and not on the text, so empty cells keep their place
    // and the rows stay aligned with the header.
    if (i > 0) out += form == TextForm::Csv ? ',' : '\t';
    PutText(out, texts[i], form);
  }
  out += form == TextForm::Csv ? "\r\n" : "\n";
}

// Characters a text takes on the screen (UTF-8 continuation bytes take none).
size_t Shown(const std::string& text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string Fixed(const Field& field, int decimals = 4) {
  // Whole numbers and empty cells keep their plain text; just reals are rounded to the given
  // decimals.
  const auto* real = std::get_if<double>(&field);
  if (!real) return FieldText(field);
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, *real);
  return text;
}

}  // namespace

Table AgreementTable(const AgreementResults& results, const BehaviourNames& names) {
  Table table{"agreement", kAgreementColumns, {}};
  for (const BehaviourAgreement& b : results.behaviours) {
    // The interval statistics (icc, occurrence_kappa) count paired intervals in n, the two on
    // session totals count paired sessions.
    StatisticRow icc("icc", b.behaviour, results.pairedIntervals);
    if (b.icc) {
      icc.estimate = b.icc->icc;
      if (b.icc->inference) {
        const stats::IccInference& test = *b.icc->inference;
        icc.lower = test.lower;
        icc.upper = test.upper;
        icc.f = test.f;
        icc.df1 = test.df1;
        icc.df2 = test.df2;
        icc.p = test.p;
      } else {
        // The estimate stands although its test does not, so this row has both a value and a
        // reason. The prefix tells which cells the reason is about.
        icc.reason = "interval, F and p: " + b.icc->inference.Reason();
      }
    } else {
      icc.reason = b.icc.Reason();
    }
    table.rows.push_back(RowOf(icc, names));
    table.rows.push_back(RowOf(KappaRow("occurrence_kappa", b.behaviour, results.pairedIntervals, b.occurrence), names));
    StatisticRow pearson("pearson_r", b.behaviour, results.pairedSessions);
    if (b.pearson) {
      pearson.estimate = *b.pearson;
    } else {
      pearson.reason = b.pearson.Reason();
    }
    table.rows.push_back(RowOf(pearson, names));
    StatisticRow limits("bland_altman", b.behaviour, results.pairedSessions);
    if (b.limits) {
      // The estimate column holds the mean difference here, and lower and upper hold the limits of
      // agreement, not a confidence interval.
      limits.estimate = b.limits->meanDifference;
      limits.lower = b.limits->lower;
      limits.upper = b.limits->upper;
      limits.sd = b.limits->sdDifference;
    } else {
      limits.reason = b.limits.Reason();
    }
    table.rows.push_back(RowOf(limits, names));
  }
  // Sequences of unequal length have no common count, so n is 0 and the kappa's reason explains
  // it. Otherwise n counts all entries, also those without a behaviour, which the kappa leaves
  // out: 10 entries with one of them blank show 10 while 9 pairs were compared.
  const std::int64_t entries = results.firstEntries == results.secondEntries ? results.firstEntries : 0;
  table.rows.push_back(RowOf(KappaRow("sequence_kappa", 0, entries, results.sequence), names));
  return table;
}

// The column order must match the list that UnpairedRow builds.
Table UnpairedTable() {
  return {"unpaired", {"file", "record", "subject", "date", "time", "intervals", "reason"}, {}};
}

FieldRow UnpairedRow(const std::string& file, const SessionId& session, int intervals, const std::string& reason) {
  return {file, std::int64_t{session.record}, session.subject, session.date, session.time, std::int64_t{intervals},
          reason};
}

std::string TableText(const Table& table, TextForm form) {
  std::string out;
  PutLine(out, table.columns, form);
  std::vector<std::string> texts;
  for (const FieldRow& row : table.rows) {
    texts.clear();
    for (const Field& field : row) texts.push_back(FieldText(field));
    PutLine(out, texts, form);
  }
  return out;
}

std::string WriteWorkbook(const std::string& path, const std::vector<const Table*>& tables,
                          const std::vector<std::pair<std::string, std::string>>& about) {
  lxw_workbook_options options{};
  std::error_code error;
  std::string tmpdir = std::filesystem::temp_directory_path(error).string();
  // If the system names no temporary directory, the option stays null and the library uses its own
  // default.
  if (!error) options.tmpdir = tmpdir.data();
  lxw_workbook* workbook = workbook_new_opt(path.c_str(), &options);
  if (workbook == nullptr) return "cannot start the workbook";
  lxw_format* bold = workbook_add_format(workbook);
  format_set_bold(bold);
  auto sheet = [&](const std::string& name, const std::vector<std::string>& columns,
                   const std::vector<FieldRow>& rows) {
    lxw_worksheet* worksheet = workbook_add_worksheet(workbook, name.c_str());
    std::vector<double> widths(columns.size(), 8);
    for (size_t c = 0; c < columns.size(); ++c) {
      worksheet_write_string(worksheet, 0, static_cast<lxw_col_t>(c), columns[c].c_str(), bold);
      widths[c] = std::max(widths[c], static_cast<double>(Shown(columns[c])) + 2);
    }
    worksheet_freeze_panes(worksheet, 1, 0);
    for (size_t r = 0; r < rows.size(); ++r) {
      // Row 0 holds the header, so data row 0 goes to sheet row 1.
      const auto row = static_cast<lxw_row_t>(r + 1);
      for (size_t c = 0; c < rows[r].size(); ++c) {
        const auto column = static_cast<lxw_col_t>(c);
        const Field& field = rows[r][c];
        if (const auto* whole = std::get_if<std::int64_t>(&field)) {
          // A sheet stores numbers as doubles, so whole numbers are exact up to 2^53.
          worksheet_write_number(worksheet, row, column, static_cast<double>(*whole), nullptr);
        } else if (const auto* real = std::get_if<double>(&field)) {
          worksheet_write_number(worksheet, row, column, *real, nullptr);
        } else if (const auto* text = std::get_if<std::string>(&field); text && !text->empty()) {
          worksheet_write_string(worksheet, row, column, text->c_str(), nullptr);
        }
        // Widths follow the full text of a cell, plus 2 for a margin. The check guards against a
        // row with more cells than the header.
        if (c < widths.size()) widths[c] = std::max(widths[c], static_cast<double>(Shown(FieldText(field))) + 2);
      }
    }
    // The width is capped at 60, so that one long reason does not push the other columns off the
    // screen; with the floor of 8, widths lie between 8 and 60.
    for (size_t c = 0; c < widths.size(); ++c)
      worksheet_set_column(worksheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), std::min(widths[c], 60.0),
                           nullptr);
  };
  for (const Table* table : tables) sheet(table->name, table->columns, table->rows);
  std::vector<FieldRow> items;
  for (const auto& [item, value] : about) items.push_back({item, value});
  sheet("about", {"item", "value"}, items);
  // Closing is what assembles and writes the file, and it also frees the workbook with its sheets
  // and formats, so none of them may be used afterwards.
  if (const lxw_error closed = workbook_close(workbook); closed != LXW_NO_ERROR) return lxw_strerror(closed);
  return {};
}

// Works in two passes, since a column's width is known only once all lines are built: first the
// cells and notes are collected, then the lines are padded. The table must have the columns of
// AgreementTable.
std::string PeopleText(const std::string& heading, const Table& agreement) {
  // Columns: behaviour, statistic, n, estimate, interval or limits, the rest.
  std::vector<std::array<std::string, 6>> lines;
  std::vector<std::string> notes;
  lines.push_back({"behaviour", "statistic", "n", "estimate", "95% interval", ""});
  for (const FieldRow& row : agreement.rows) {
    std::string behaviour = FieldText(row[1]);
    if (const std::string text = FieldText(row[2]); !text.empty()) behaviour += " " + ShownText(text);
    const std::string statistic = FieldText(row[0]);
    std::string interval;
    // AgreementTable sets both bounds together, so a look at the lower one is enough.
    if (std::holds_alternative<double>(row[5])) interval = Fixed(row[5]) + " to " + Fixed(row[6]);
    std::string more;
    // The filled cell tells which kind of row this is. An F value comes with its degrees of
    // freedom and p, so reading p as a double cannot throw for a table from AgreementTable.
    if (std::holds_alternative<double>(row[7])) {
      const double p = std::get<double>(row[10]);
      // Four decimals would show p = 0.00002 as 0.0000, so such values are given as a bound.
      more = "F(" + FieldText(row[8]) + ", " + FieldText(row[9]) + ") = " + Fixed(row[7]) + ", p " +
             (p < 0.0001 ? std::string("< 0.0001") : "= " + Fixed(row[10]));
    } else if (std::holds_alternative<double>(row[11])) {
      more = "agreement " + Fixed(row[11], 2) + "%";
    } else if (std::holds_alternative<double>(row[12])) {
      more = "sd " + Fixed(row[12]);
    }
    lines.push_back({behaviour, statistic, FieldText(row[3]), Fixed(row[4]), interval, more});
    // A row can have a note beside its estimate, as the icc does without its test. The sequence
    // row has no behaviour, so its note starts with the statistic.
    if (const std::string reason = FieldText(row[13]); !reason.empty())
      notes.push_back((behaviour.empty() ? statistic : behaviour + " " + statistic) + ": not computable: " + reason);
  }
  std::array<size_t, 6> widths{};
  for (const auto& line : lines)
    for (size_t c = 0; c < line.size(); ++c) widths[c] = std::max(widths[c], Shown(line[c]));
  std::string out = ShownText(heading) + "\n\n";
  for (const auto& line : lines) {
    std::string text;
    for (size_t c = 0; c < line.size(); ++c) {
      // This cannot go below zero, because the width is the largest Shown value of the column, the
      // header included.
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

// Reads datasets on standard input and prints every statistic of the
// library for them, one per line with 17 significant digits, for the R and
// Python halves of stats_clients_test.sh to compare with their own.
//
// Input, one item a line (blank lines and lines from # on are skipped):
//   group SET V...      a group of values of group set SET (a line with no values is an empty group)
//   rater SET V...      the first, then the second rater's scores of rater set SET
//   label SET C...      the first, then the second rater's labels (whole numbers) of label set SET
//   row SET C...        a row of counts of table SET
//   dist FUNCTION X...  a distribution function at the arguments given
// Output, "KIND SET FIELD VALUE" (VALUE NA where the statistic is undefined),
// "KIND SET not_computable REASON"; a dist line's value is "dist N value
// VALUE", N counting the dist lines from 1.

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/stats/agreement.h"
#include "analysis/stats/contingency.h"
#include "analysis/stats/descriptive.h"
#include "analysis/stats/distributions.h"
#include "analysis/stats/group_tests.h"

namespace {

using namespace vigilon::stats;

// Named sets in the order they first appear.
template <class T>
struct Sets {
  // The map below sorts by name, so the order of first appearance is kept here. A name enters it
  // once, when its first line is read.
  std::vector<std::string> order;
  std::map<std::string, std::vector<T>> items;
  // Returns the items of a set and creates an empty set on first use. The count must be asked
  // before items[name], which inserts the name and would make each set look already known. For a
  // known name nothing is added to `order`, which lets main call this while it loops over `order`.
  std::vector<T>& operator[](const std::string& name) {
    if (!items.count(name)) order.push_back(name);
    return items[name];
  }
};

// Ends the program with status 2, apart from the 1 that main returns when output cannot be
// flushed. Callers depend on it not returning: Distribution uses its iterator right after the
// check that calls this.
[[noreturn]] void Fail(const std::string& message) {
  std::cerr << "stats_probe: " << message << "\n";
  std::exit(2);
}

// The whole word must be consumed: "1e-3" is accepted, while "3x" stops at the x and ends the run.
// The empty word is tested separately because strtod consumes nothing there and leaves `end` on
// the terminator, which would pass as a number.
double Number(const std::string& word) {
  char* end = nullptr;
  const double value = std::strtod(word.c_str(), &end);
  if (word.empty() || *end != '\0') Fail("not a number: " + word);
  return value;
}

// A plain double converts to a filled optional, so the same function serves values that are always
// there and values that may be undefined. Seventeen significant digits are enough to read back the
// identical double: 0.1 is printed as 0.10000000000000001.
void Print(const std::string& kind, const std::string& set, const std::string& field, std::optional<double> value) {
  if (value)
    std::printf("%s %s %s %.17g\n", kind.c_str(), set.c_str(), field.c_str(), *value);
  else
    std::printf("%s %s %s NA\n", kind.c_str(), set.c_str(), field.c_str());
}

void PrintText(const std::string& kind, const std::string& set, const std::string& field, std::string_view text) {
  // A string_view need not end in a null byte, so the length is passed as the precision, which
  // printf expects as an int.
  std::printf("%s %s %s %.*s\n", kind.c_str(), set.c_str(), field.c_str(), static_cast<int>(text.size()), text.data());
}

// Stands in the conditions of the callers: it prints the reason when there is no result and
// returns whether the result may be dereferenced. Fields are read through -> only after it has
// returned true.
template <class T>
bool Computable(const Computed<T>& result, const std::string& kind, const std::string& set) {
  if (!result) PrintText(kind, set, "not_computable", result.Reason());
  return result.IsComputable();
}

void Groups(const std::string& set, const std::vector<std::vector<double>>& groups) {
  for (std::size_t g = 0; g < groups.size(); ++g) {
    // Groups are numbered from 1 in input order, so the second group of set A is reported as A.2.
    const std::string name = set + "." + std::to_string(g + 1);
    const auto d = Describe(groups[g]);
    // A group without a description gives only its reason; the remaining groups and the tests
    // across groups still run.
    if (!Computable(d, "describe", name)) continue;
    Print("describe", name, "n", static_cast<double>(d->n));
    Print("describe", name, "mean", d->mean);
    Print("describe", name, "sd", d->sd);
    Print("describe", name, "sem", d->sem);
    Print("describe", name, "median", d->median);
    Print("describe", name, "q1", d->q1);
    Print("describe", name, "q3", d->q3);
    Print("describe", name, "min", d->min);
    Print("describe", name, "max", d->max);
  }
  if (const auto k = KruskalWallisTest(groups); Computable(k, "kruskal", set)) {
    Print("kruskal", set, "statistic", k->statistic);
    Print("kruskal", set, "df", k->df);
    Print("kruskal", set, "p", k->p);
    PrintText("kruskal", set, "method", k->method);
  }
  // The two tests below compare exactly two samples. Sets with one group or with three and more
  // end here without any wilcox or welch line, not even a not_computable one.
  if (groups.size() != 2) return;
  if (const auto w = RankSumTest(groups[0], groups[1]); Computable(w, "wilcox", set)) {
    Print("wilcox", set, "statistic", w->statistic);
    Print("wilcox", set, "p", w->p);
    PrintText("wilcox", set, "method", w->method);
  }
  if (const auto t = WelchTTest(groups[0], groups[1]); Computable(t, "welch", set)) {
    Print("welch", set, "statistic", t->statistic);
    Print("welch", set, "df", t->df);
    Print("welch", set, "p", t->p);
    Print("welch", set, "lower", t->lower);
    Print("welch", set, "upper", t->upper);
    PrintText("welch", set, "method", t->method);
  }
}

// Each rater line added one vector, so a third line for the same set ends the run just as a
// missing second one does. Sets printed earlier stay in the output, since exit flushes stdout.
void Raters(const std::string& set, const std::vector<std::vector<double>>& raters) {
  if (raters.size() != 2) Fail("rater set " + set + " does not have 2 raters");
  const auto& a = raters[0];
  const auto& b = raters[1];
  if (const auto icc = IntraclassCorrelation(a, b); Computable(icc, "icc", set)) {
    Print("icc", set, "icc", icc->icc);
    // The coefficient, its F test and the interval are computable separately, each nested in the
    // one before. A missing inner part therefore has a field name of its own, and the values
    // already printed for the set remain valid.
    if (const auto& test = icc->inference; test) {
      Print("icc", set, "f", test->f);
      Print("icc", set, "df1", test->df1);
      Print("icc", set, "df2", test->df2);
      Print("icc", set, "p", test->p);
      if (const auto& interval = test->interval; interval) {
        Print("icc", set, "lower", interval->lower);
        Print("icc", set, "upper", interval->upper);
      } else {
        PrintText("icc", set, "interval_not_computable", interval.Reason());
      }
    } else {
      PrintText("icc", set, "inference_not_computable", test.Reason());
    }
  }
  if (const auto r = PearsonCorrelation(a, b); Computable(r, "pearson", set)) Print("pearson", set, "r", *r);
  if (const auto ba = BlandAltmanLimits(a, b); Computable(ba, "bland", set)) {
    Print("bland", set, "mean", ba->meanDifference);
    Print("bland", set, "sd", ba->sdDifference);
    Print("bland", set, "lower", ba->lower);
    Print("bland", set, "upper", ba->upper);
  }
}

void Labels(const std::string& set, const std::vector<std::vector<int>>& labels) {
  if (labels.size() != 2) Fail("label set " + set + " does not have 2 raters");
  if (const auto k = CohenKappa(labels[0], labels[1]); Computable(k, "kappa", set)) {
    Print("kappa", set, "kappa", k->kappa);
    Print("kappa", set, "agreement", k->agreement);
  }
}

void Table(const std::string& set, const std::vector<std::vector<double>>& rows) {
  const auto t = AnalyseContingency(rows);
  if (!Computable(t, "contingency", set)) return;
  // Cells are named by row and column from 1, so i = 0 and j = 1 give expected.1.2 and
  // residual.1.2.
  for (std::size_t i = 0; i < t->rows; ++i) {
    for (std::size_t j = 0; j < t->columns; ++j) {
      const std::string cell = std::to_string(i + 1) + "." + std::to_string(j + 1);
      Print("contingency", set, "expected." + cell, t->Expected(i, j));
      Print("contingency", set, "residual." + cell, t->AdjustedResidual(i, j));
    }
  }
  // The test of independence carries its own reason, apart from that of the whole table, so the
  // expected counts and residuals above are printed even when it cannot be computed.
  if (const auto& test = t->independence; test) {
    Print("contingency", set, "chisq.statistic", test->statistic);
    Print("contingency", set, "chisq.df", test->df);
    Print("contingency", set, "chisq.p", test->p);
  } else {
    PrintText("contingency", set, "chisq.not_computable", test.Reason());
  }
}

double Distribution(const std::string& name, const std::vector<double>& x) {
  // Each name maps to its number of arguments and a call that passes them on in input order. "dist
  // f_cdf 2.5 3 10" becomes FCdf(2.5, 3, 10).
  const std::map<std::string, std::pair<std::size_t, std::function<double(const std::vector<double>&)>>> functions = {
      {"normal_cdf", {1, [](const auto& v) { return NormalCdf(v[0]); }}},
      {"normal_upper", {1, [](const auto& v) { return NormalUpper(v[0]); }}},
      {"chisq_upper", {2, [](const auto& v) { return ChiSquareUpper(v[0], v[1]); }}},
      {"t_cdf", {2, [](const auto& v) { return StudentTCdf(v[0], v[1]); }}},
      {"t_upper", {2, [](const auto& v) { return StudentTUpper(v[0], v[1]); }}},
      {"f_cdf", {3, [](const auto& v) { return FCdf(v[0], v[1], v[2]); }}},
      {"f_upper", {3, [](const auto& v) { return FUpper(v[0], v[1], v[2]); }}},
      {"t_quantile", {2, [](const auto& v) { return StudentTQuantile(v[0], v[1]); }}},
      {"f_quantile", {3, [](const auto& v) { return FQuantile(v[0], v[1], v[2]); }}},
  };
  const auto found = functions.find(name);
  if (found == functions.end()) Fail("unknown distribution function " + name);
  // The calls index the vector without a check of their own, so the count must match before one is
  // made.
  if (x.size() != found->second.first) Fail("wrong number of arguments for " + name);
  return found->second.second(x);
}

}  // namespace

int main() {
  Sets<std::vector<double>> groups, raters, tables;
  Sets<std::vector<int>> labels;
  // Results are kept in input order and without their function names; the position alone
  // identifies them, so the third dist line is printed as "dist 3 value ...".
  std::vector<double> distributions;
  std::string line;
  while (std::getline(std::cin, line)) {
    // The rest of the line goes before it is split, so "group A 1 2 # note" keeps two values, and
    // a line that is only a comment becomes blank and is skipped below.
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string kind, set, word;
    if (!(words >> kind)) continue;
    // On a dist line this second word is the function's name rather than a set.
    if (!(words >> set)) Fail("a line without its set: " + line);
    std::vector<double> values;
    while (words >> word) values.push_back(Number(word));
    if (kind == "group") {
      // A line without values still adds an empty vector, which keeps the numbers of the later
      // groups in step with the input.
      groups[set].push_back(values);
    } else if (kind == "rater") {
      raters[set].push_back(values);
    } else if (kind == "row") {
      tables[set].push_back(values);
    } else if (kind == "label") {
      std::vector<int> codes;
      for (const double v : values) codes.push_back(static_cast<int>(v));
      labels[set].push_back(codes);
    } else if (kind == "dist") {
      distributions.push_back(Distribution(set, values));
    } else {
      Fail("unknown kind of line: " + kind);
    }
  }
  // Printing starts only after all input is read, because the lines of one set may be scattered. A
  // malformed line therefore ends the run before any statistic is printed. The output goes by kind
  // first, then by first appearance within the kind.
  for (const auto& set : groups.order) Groups(set, groups[set]);
  for (const auto& set : raters.order) Raters(set, raters[set]);
  for (const auto& set : labels.order) Labels(set, labels[set]);
  for (const auto& set : tables.order) Table(set, tables[set]);
  for (std::size_t i = 0; i < distributions.size(); ++i)
    Print("dist", std::to_string(i + 1), "value", distributions[i]);
  // Output still in the buffer can fail to be written here, which must not look like success to
  // the calling script.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

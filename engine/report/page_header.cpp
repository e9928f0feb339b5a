// The header at the top of every report page.

#include "engine/report/report_sink.h"

namespace vigilon {

namespace {

// `k` counts from 1 (A) to 26 (Z).
char Letter(int k) { return static_cast<char>('A' + k - 1); }

}  // namespace

// The lines written must agree with HeaderLines, from which the row limits and fills are worked
// out: ten up to the ninth key entry, then an empty line, a title and the key's rows in the
// extended layout.
int WritePageHeader(ReportWriter& writer) {
  EngineState& p = writer.program();
  const SessionRecord& r = p.record;
  const StudyParameters& study = p.study;

  // The progress notice, once per page.
  if (PageNotices* notices = writer.sink().shownOn) notices->PageBegun(writer.sink().notice);

  // Each line below is a guarded step, so the form is armed before the first of them.
  writer.ArmSinkForm();
  auto description = [&](int k) -> const std::string& { return study.behaviourDescriptions[static_cast<size_t>(k)]; };
  // Writes one line in two halves: `left` puts the session's side, then key entry `k` starts at
  // KeyColumn. Entries 1 to 9 are written whatever the behaviour count, which keeps the header's
  // length fixed.
  auto keyed = [&](int k, auto&& left) {
    writer.Line([&](TextDestination& out) {
      left(out);
      out.TabTo(KeyColumn);
      const char code[] = {BehaviourCode(k), '=', ' '};
      out.WriteText(std::string_view(code, sizeof code));
      out.WriteText(description(k));
    });
  };
  writer.Line([&](TextDestination& out) {
    out.WriteText("   SUBJECT NAME: ");
    out.WriteText(r.subjectName);
    out.TabTo(KeyColumn - 2);
    out.WriteText("KEY:");
  });
  keyed(1, [&](TextDestination& out) {
    out.WriteText("   SUBJECT WEIGHT: ");
    out.WriteText(r.subjectWeight);
    out.WriteText(" ");
    out.WriteText(study.weightDesignation);
  });
  keyed(2, [&](TextDestination& out) {
    out.WriteText("   SUBJECT ");
    out.WriteText(study.menuHeading);
    out.WriteText(": ");
    out.WriteText(r.menuSelectionText);
  });
  keyed(3, [&](TextDestination& out) {
    out.WriteText("   EXPR CONDITION: ");
    out.WriteText(r.conditionText);
  });
  // Nothing stands on the left here, but the key still needs its fourth entry.
  keyed(4, [](TextDestination&) {});
  keyed(5, [&](TextDestination& out) {
    out.WriteText("   MONITORING DATE: ");
    out.WriteText(r.testDate);
  });
  keyed(6, [&](TextDestination& out) {
    out.WriteText("   MONITORING BEGUN: ");
    out.WriteText(r.testTime);
  });
  keyed(7, [&](TextDestination& out) {
    out.WriteText("   LENGTH OF TEST: ");
    out.WriteNumber(r.testLengthMinutes);
    out.WriteText(" MIN");
  });
  keyed(8, [&](TextDestination& out) {
    out.WriteText("   ACCUMULATION INTERVAL: ");
    out.WriteNumber(r.accumulationIntervalSeconds);
    out.WriteText(" SEC");
  });
  keyed(9, [&](TextDestination& out) {
    out.WriteText("   OBSERVER I.D.: ");
    out.WriteText(r.observerId);
  });
  if (study.specFormat != 2) return HeaderLines(p);

  writer.EmptyLines(1);
  writer.Line([](TextDestination& out) { out.WriteText("   EXTENDED KEY:"); });
  // Half the behaviours beyond nine, rounded up: 20 behaviours give 11 / 2 + 0.5 = 6 rows, and 19
  // give 5.5, so 5.
  const int rows = WholePart((study.behaviourCount - 9) / 2.0f + 0.5f);
  // Stored before HeaderLines is called below, which adds it to its count; the row limits and the
  // summary's page budget read it as well.
  p.report.extendedKeyRows = rows;
  // The key runs down the left column, then down the right: with 6 rows, A stands beside G. At 35
  // behaviours there are 13 rows, and the last cell reads slot 9 + 13 + 13 = 35, the highest there
  // is.
  for (int k = 1; k <= rows; ++k) {
    writer.Line([&](TextDestination& out) {
      const char left[] = {Letter(k)};
      const char right[] = {Letter(rows + k)};
      out.WriteText("   ");
      out.WriteText(std::string_view(left, 1));
      out.WriteText("= ");
      out.WriteText(description(9 + k));
      out.TabTo(KeyColumn);
      out.WriteText(std::string_view(right, 1));
      out.WriteText("= ");
      out.WriteText(description(9 + rows + k));
    });
  }
  return HeaderLines(p);
}

}  // namespace vigilon

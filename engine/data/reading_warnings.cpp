/*
 * Finds what is odd in session records that could still be decoded, and words each oddity for a
 * report. HeaderProblems and LaterHeaderProblem judge a header after decoding, JudgeValues a
 * record's frequencies and interval times, OddValueReason and LinesInValue the raw text of a
 * single value. They change neither the record nor the study; placing a finding in the file is
 * left to the caller. ReadingWarnings holds the findings, and DescribeWarning turns one into a
 * line of text.
 */
#include "engine/data/reading_warnings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "engine/data/data_fit.h"
#include "engine/numbers/numbers.h"

namespace vigilon {

// A record of 0 or an empty field name is left out of the place, so a warning about the file as a
// whole starts at its byte.
std::string DescribeWarning(const ReadingWarning& warning) {
  std::string place = warning.record > 0 ? "record " + std::to_string(warning.record) + ", " : "";
  if (!warning.field.empty()) place += warning.field + ", ";
  return place + "byte " + std::to_string(warning.offset) + ": " + warning.reason;
}

void ReadingWarnings::Add(ReadingWarning warning) {
  // Counted before the limit is tested: the count covers every warning added, the list just the
  // first kKept of them.
  ++count_;
  if (kept_.size() < kKept) kept_.push_back(std::move(warning));
}

namespace {

// A number as a report shows it, without the sign's place.
std::string Shown(double value) {
  std::string text = NumberToText(value, Precision::Double);
  if (!text.empty() && text.front() == ' ') text.erase(0, 1);
  return text;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Empty text is not digits, which is what makes a lone "-" fail in PaddedNumber.
bool Digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Blanks, then digits (with one point where `point` allows it); all blanks
// when `blank` allows that (a field left empty reads as 0).
bool PaddedNumber(std::string_view text, bool blank, bool sign = false, bool point = false) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (text.empty()) return blank;
  if (sign && text.front() == '-') text.remove_prefix(1);
  const size_t dot = point ? text.find('.') : std::string_view::npos;
  // Where no point is allowed, one that is there fails here as a character that is no digit. A
  // blank after the digits fails too: " 12" passes, "12 " does not.
  if (dot == std::string_view::npos) return Digits(text);
  const std::string_view whole = text.substr(0, dot), fraction = text.substr(dot + 1);
  // Either side of the point may be empty but not both: "5." and ".5" pass, "." does not. A second
  // point lands in the fraction and fails there.
  return (whole.empty() || Digits(whole)) && (fraction.empty() || Digits(fraction)) &&
         whole.size() + fraction.size() > 0;
}

// Both characters must already be known to be digits; HeaderProblems tests that before it asks for
// a date or a time.
int Pair(std::string_view six, size_t at) { return (six[at] - '0') * 10 + (six[at + 1] - '0'); }

bool CalendarDate(std::string_view mmddyy) {
  const int month = Pair(mmddyy, 0), day = Pair(mmddyy, 2), year = Pair(mmddyy, 4);
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is tested first because it indexes the table: month 00 or 13 would reach outside it.
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return false;
  // The table gives February 29 days, and this takes the last one back in common years: 022823 and
  // 022924 pass, 022923 does not. Two digits carry no century, so year 00 counts as a leap year.
  return !(month == 2 && day == 29 && year % 4 != 0);
}

bool ClockTime(std::string_view hhmmss) { return Pair(hhmmss, 0) < 24 && Pair(hhmmss, 2) < 60 && Pair(hhmmss, 4) < 60; }

// Characters first to last (from 1) of the line, fewer when it is shorter.
std::string_view At(const std::string& line, size_t first, size_t last) {
  // Keeps substr from being given a start beyond the end, where it would throw. On a line of 22
  // characters, positions 21 to 24 give the two that exist. The view points into the line, which
  // must outlive it.
  if (first > line.size()) return {};
  return std::string_view(line).substr(first - 1, std::min(last, line.size()) - first + 1);
}

int SelectionsOf(const StudyParameters& study) {
  int count = 0;
  for (int k = 0; k < MaxMenuSelections; ++k) count += !study.menuSelections[static_cast<size_t>(k + 1)].empty();
  return count;
}

}  // namespace

// Expects the record already decoded from its headerLine, since it compares the text with the
// numbers made of it. Problems are collected rather than stopping at the first, so one header can
// yield several.
std::vector<std::string> HeaderProblems(const SessionRecord& record, const StudyParameters& study) {
  std::vector<std::string> problems;
  const std::string& line = record.headerLine;
  auto positions = [](size_t first, size_t last) {
    return " (positions " + std::to_string(first) + (last > first ? "-" + std::to_string(last) : "") + ")";
  };
  if (line.size() < 36) {
    problems.push_back("the header line ends at position " + std::to_string(line.size()) +
                       ", before its condition (position 36): the missing fields read as 0");
  }
  const std::string_view date = At(line, 7, 12), time = At(line, 14, 19);
  // A date or time cut off by the end of the line has fewer than six characters and skips both
  // tests; the short line has been reported above.
  if (date.size() == 6 && !Digits(date)) {
    problems.push_back("the date " + Quoted(std::string(date)) + positions(7, 12) + " is not six digits (MMDDYY)");
  } else if (date.size() == 6 && !CalendarDate(date)) {
    problems.push_back("the date " + Quoted(std::string(date)) + " is not a calendar date (MMDDYY)");
  }
  if (time.size() == 6 && !Digits(time)) {
    problems.push_back("the time " + Quoted(std::string(time)) + positions(14, 19) + " is not six digits (HHMMSS)");
  } else if (time.size() == 6 && !ClockTime(time)) {
    problems.push_back("the time " + Quoted(std::string(time)) + " is not a clock time (HHMMSS)");
  }
  // One row a field: its positions, whether a minus or a point may stand in it, and the number it
  // was read as, for the message. The weight is converted here from the text, the others are taken
  // from the record.
  struct Numeric {
    const char* name;
    size_t first, last;
    bool sign, point;
    double readAs;
  } numerics[] = {
      {"weight", 21, 24, false, false, TextToNumber(std::string(At(line, 21, 24)))},
      {"menu selection", 25, 26, true, false, static_cast<double>(record.menuSelectionNumber)},
      {"test length", 28, 30, false, true, record.testLengthMinutes},
      {"interval", 32, 34, false, true, record.accumulationIntervalSeconds},
      {"condition", 36, 36, false, false, static_cast<double>(record.conditionNumber)},
  };
  bool selectionRead = true, conditionRead = true;
  for (const Numeric& n : numerics) {
    const std::string_view text = At(line, n.first, n.last);
    // Fields cut short are passed over as already reported, and a field all blank is accepted
    // because it reads as 0.
    if (text.size() < n.last - n.first + 1 || PaddedNumber(text, true, n.sign, n.point)) continue;
    problems.push_back("the " + std::string(n.name) + " " + Quoted(std::string(text)) + positions(n.first, n.last) +
                       " is not a number (read as " + Shown(n.readAs) + ")");
    // The rows are recognised by their first position, so these two numbers must follow the table.
    // A field that was no number is then not looked up in the study, which would report the same
    // fault twice.
    if (n.first == 25) selectionRead = false;
    if (n.first == 36) conditionRead = false;
  }
  const int selection = record.menuSelectionNumber;
  const int selections = SelectionsOf(study);
  // A study without menu selections fits a header that gives 0; any selection above 0 is still
  // reported there.
  const bool noMenu = selections == 0 && selection == 0;
  if (selectionRead && selection >= 0 && !noMenu && study.MenuSelection(selection).empty()) {
    problems.push_back("menu selection " + std::to_string(selection) + " is not one of the study's (" +
                       std::to_string(selections) + (selections == 1 ? " selection" : " selections") +
                       (selections > 0 ? ", from 0" : "") + ")");
  }
  const int condition = record.conditionNumber;
  // Condition 0 is not looked up, nor is any condition when the study leaves its conditions
  // unspecified.
  if (conditionRead && condition > 0 && !study.conditionsNotSpecified &&
      study.conditions[static_cast<size_t>(condition)].empty())
    problems.push_back("condition " + std::to_string(condition) + " is not one of the study's conditions");
  return problems;
}

std::optional<std::string> LaterHeaderProblem(const SessionRecord& record, float firstLength, float firstInterval,
                                              int intervals) {
  // Compared exactly, so a difference of any size in either number is reported.
  if (record.testLengthMinutes == firstLength && record.accumulationIntervalSeconds == firstInterval)
    return std::nullopt;
  return "its test length of " + Shown(record.testLengthMinutes) + " minutes and interval of " +
         Shown(record.accumulationIntervalSeconds) + " seconds differ from the first record's (" + Shown(firstLength) +
         " minutes, " + Shown(firstInterval) + " seconds): its values are read as the first record's " +
         std::to_string(intervals) + (intervals == 1 ? " interval" : " intervals");
}

std::string OddValueReason(const std::string& text, double readAs) {
  const std::string read = " (read as " + Shown(readAs) + ")";
  // The first match gives the reason: text holding both a NUL byte and a line feed is reported for
  // its NUL bytes. Text with neither gets the general wording, so the caller must already know the
  // value to be odd.
  if (text.empty()) return "an empty field where a value was due" + read;
  if (text.find('\0') != std::string::npos) return "NUL bytes in the value " + Quoted(text) + read;
  if (text.find('\n') != std::string::npos) return "a line feed inside the value " + Quoted(text) + read;
  return Quoted(text) + " where a value was due" + read;
}

std::optional<std::string> LinesInValue(const std::string& text) {
  const size_t lineFeed = text.find('\n');
  if (lineFeed == std::string::npos) return std::nullopt;
  // Letters are looked for from the first line feed on, so letters before it do not count. Lines
  // of digits alone give no answer here.
  const bool letters = std::any_of(text.begin() + static_cast<std::ptrdiff_t>(lineFeed), text.end(),
                                   [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
  if (!letters) return std::nullopt;
  // Line feeds separate the lines, so two of them make three lines.
  const long lines = static_cast<long>(std::count(text.begin(), text.end(), '\n')) + 1;
  return std::to_string(lines) +
         " lines ending in a line feed alone read as one value, text among them, in a file "
         "whose lines end in CR LF: the record is out of step (part of the file was converted to LF lines)";
}

// Interval 0 stands for the frequency, the same convention JudgeValues uses when it reports a
// problem.
std::string ValueField(int behaviour, int interval) {
  if (interval == 0) return "frequency " + std::to_string(behaviour);
  return "interval " + std::to_string(interval) + " of behaviour " + std::to_string(behaviour);
}

// The reason is handed over as a function, so its text is built only if the receiver wants it. It
// refers to locals of this loop and must be called before `problem` returns, not stored for later.
void JudgeValues(const SessionRecord& record, int behaviours, int intervals,
                 const std::function<void(int behaviour, int interval, const ReasonOf& reason)>& problem) {
  const float length = record.accumulationIntervalSeconds;
  // Without a positive interval length there is no upper bound, and only negative times are out of
  // range.
  const float limit = length > 0 ? length : std::numeric_limits<float>::infinity();
  for (int b = 1; b <= behaviours; ++b) {
    const float frequency = record.frequencies[static_cast<size_t>(b)];
    const float* seconds = record.intervalSeconds[static_cast<size_t>(b)].data() + 1;  // intervals from 1
    // One pass without a branch a value, as every record of every file
    // goes through it: the runs of intervals with time, and whether any
    // value lies outside the interval.
    int runs = intervals > 0 && seconds[0] > 0;
    int outside = 0;
    // A run begins where a time above 0 follows one that is not: 0, 5, 5, 0, 3 gives two runs. A
    // run that starts in the first interval has no predecessor and is counted before the loop.
    for (int i = 1; i < intervals; ++i) runs += (seconds[i] > 0) & (seconds[i - 1] <= 0);
    for (int i = 0; i < intervals; ++i) outside += (seconds[i] < 0) | (seconds[i] > limit);
    const bool count = frequency >= 0 && frequency == std::floor(frequency);
    if (!count) problem(b, 0, [&] { return "frequency " + Shown(frequency) + " is not a count"; });
    if (outside > 0) [[unlikely]] {
      for (int i = 0; i < intervals; ++i) {
        const float value = seconds[i];
        // Must stay the same test as the count above, or values counted as outside would go
        // unreported. A time equal to the interval length fits.
        if (!(value < 0 || value > limit)) continue;
        problem(b, i + 1, [&] {
          // Times are held in seconds but named in hundredths: 5.25 seconds in a 5-second interval
          // is reported as 525 hundredths.
          std::string hundredths = NumberToText(value * 100.0f);
          if (!hundredths.empty() && hundredths.front() == ' ') hundredths.erase(0, 1);
          if (value < 0) return hundredths + " hundredths of a second is no time";
          return hundredths + " hundredths of a second do not fit a " + Shown(length) + "-second interval";
        });
      }
    }
    // A frequency that is no count has been reported and is not compared with the runs as well.
    if (!count) continue;
    // Zero is taken first for its own wording, as the next test would catch it too. Each run needs
    // at least one occurrence: frequency 1 with two runs is reported, while 3 with two runs fits,
    // since several occurrences can share a run.
    if (frequency == 0 && runs > 0) {
      problem(b, 0, [&] {
        return "frequency 0, yet the behaviour took time in " + std::to_string(runs) +
               (runs == 1 ? " run of intervals" : " runs of intervals");
      });
    } else if (frequency < static_cast<float>(runs)) {
      problem(b, 0, [&] {
        return "frequency " + Shown(frequency) + " is fewer than the " + std::to_string(runs) +
               " separate runs of intervals in which the behaviour took time";
      });
    }
  }
}

}  // namespace vigilon

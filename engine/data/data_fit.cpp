/*
 * Judges single fields, a byte count and a file's last line against the form a data file may have,
 * and puts what is wrong into words. No state is kept between calls: the judges answer with an
 * empty optional when they have nothing to object to, and throwing is left to ThrowMisfit.
 * BehaviourProblem serves first and later entries alike, so both obey one range.
 */
#include "engine/data/data_fit.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/numbers/numbers.h"

namespace vigilon {

namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

// One index walks the text once and must reach its end. "1.", ".5" and "-3D+2" pass; ".", "+",
// "1E" and " 5" do not. Blanks are not skipped here, so a padded field must be trimmed before the
// call.
bool IsNumberText(std::string_view text) {
  size_t i = 0;
  auto digits = [&] {
    size_t start = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    return i - start;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t whole = digits();
  size_t fraction = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    fraction = digits();
  }
  // One digit on either side of the point is enough, but a sign or a point alone is no number.
  if (whole + fraction == 0) return false;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == text.size();
}

void ThrowMisfit(long record, std::string field, std::uint64_t offset, std::string reason) {
  Failure failure;
  failure.record = record;
  failure.field = std::move(field);
  failure.offset = offset;
  failure.reason = std::move(reason);
  throw failure;
}

std::optional<std::string> EmptyEndProblem(std::uint64_t bytes) {
  if (bytes <= 2) return std::nullopt;  // CR LF, or a line feed alone
  return std::to_string(bytes) + " bytes without text where a header line was due: this is no data file";
}

// With 10 behaviours, " 3 12" leaves "12" after the cut and the trim, which is out of range. A
// field of one or two characters leaves nothing, so it has no behaviour number.
std::optional<FirstEntryProblem> JudgeFirstEntry(const std::string& field, int behaviours) {
  if (field.empty()) return FirstEntryProblem{true, "an empty line where a header line was due"};
  // Positions 1 and 2 are the subject as text; the rest is the behaviour.
  const std::string_view behaviour = Trimmed(field.size() > 2 ? std::string_view(field).substr(2) : "");
  if (behaviour.empty()) return FirstEntryProblem{false, "no behaviour number"};
  if (auto problem = BehaviourProblem(behaviour, behaviours)) return FirstEntryProblem{false, *problem};
  return std::nullopt;
}

std::optional<std::string> ValueAtHeader(const std::string& field) {
  // An entry's subject and behaviour stand apart; a lone number is a value.
  if (!IsNumberText(field)) return std::nullopt;
  return "a value where a header line was due (" + Quoted(field) + ")";
}

std::optional<std::string> SubjectProblem(std::string_view text) {
  if (IsNumberText(text)) return std::nullopt;
  if (text.empty()) return "an empty field where a subject number was due";
  return Quoted(text) + " where a subject number was due";
}

std::optional<std::string> BehaviourProblem(std::string_view text, int behaviours) {
  if (text.empty()) return "an empty field where a behaviour number was due";
  if (!IsNumberText(text)) return Quoted(text) + " where a behaviour number was due";
  // Converted only after the spelling has passed, so that text which is no number gets its own
  // reason and not a range error.
  const double value = TextToNumber(std::string(text));
  if (value != std::floor(value)) return "behaviour " + std::string(text) + " is not a whole number";
  // Both ends are allowed: in a study of 12 behaviours, 0 and 12 pass while -1 and 13 do not.
  if (value < 0 || value > behaviours)
    return "behaviour " + std::string(text) + " in a study of " + std::to_string(behaviours);
  return std::nullopt;
}

// Works backwards from the end, so the bytes may be just the tail of a file. " 3 12" with CR LF
// after it is trimmed to "3 12": the blank at index 1 leaves a subject of one character and the
// behaviour "12", so it is an entry. "1250" has no blank and "123 4" has a subject of three
// characters, so neither is.
bool EndsWithSequenceEntry(std::string_view bytes) {
  while (!bytes.empty() && (bytes.back() == '\r' || bytes.back() == '\n' || bytes.back() == ' '))
    bytes.remove_suffix(1);
  const size_t lineStart = bytes.find_last_of("\r\n");
  const std::string_view line = Trimmed(lineStart == std::string_view::npos ? bytes : bytes.substr(lineStart + 1));
  const size_t blank = line.find(' ');
  if (blank == std::string_view::npos || blank > 2) return false;
  const std::string_view behaviour = Trimmed(line.substr(blank));
  return !behaviour.empty() && behaviour.size() <= 2 && std::all_of(behaviour.begin(), behaviour.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c));
  });
}

std::string SequenceEntryField(long section, long entry) {
  if (section <= 1) return "sequence entry " + std::to_string(entry);
  return "sequence section " + std::to_string(section) + ", entry " + std::to_string(entry);
}

}  // namespace vigilon

#pragma once
// Whether a data file fits its study: the one rule of what a data file may
// hold. After its session records the rest of the file must read as a
// behaviour sequence section (a first entry, then pairs of a subject number
// and a behaviour number of the study) up to the end of the file or an
// end-of-file mark. The reader (DataFileReader::JudgeFit) applies it; what
// breaks it is a misfit, thrown as a Failure with its place.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/trap/failure_policy.h"

namespace vigilon {

// A number as a number field spells it: sign, digits, point, exponent.
bool IsNumberText(std::string_view text);

// A misfit at this place: record (0 for none), field, byte offset.
[[noreturn]] void ThrowMisfit(long record, std::string field, std::uint64_t offset, std::string reason);

// What is wrong with an empty field that ends the file where a header was
// due, `bytes` long: a line end alone ends the records of a file without
// a section; more bytes that hold no text (NUL bytes, which a field drops)
// are no data file.
std::optional<std::string> EmptyEndProblem(std::uint64_t bytes);

// What is wrong with the short field that ended the session records, taken
// as the first entry of a sequence section (positions 1 and 2 the subject
// as text, the rest the behaviour number). `atHeader` says that the field
// is no sequence entry at all (an empty line where a header was due);
// otherwise the entry itself is faulty.
struct FirstEntryProblem {
  bool atHeader;
  std::string reason;
};
std::optional<FirstEntryProblem> JudgeFirstEntry(const std::string& field, int behaviours);

// The short field that ended the records, when a sequence section starting
// with it does not fit: what it is instead, when it is one number alone (a
// value of a record where the next header was due).
std::optional<std::string> ValueAtHeader(const std::string& field);

// What is wrong with the subject or behaviour number field of a later entry.
std::optional<std::string> SubjectProblem(std::string_view text);
std::optional<std::string> BehaviourProblem(std::string_view text, int behaviours);

// Whether the last line of a data file's bytes reads as the last entry of a
// behaviour sequence section as the observation program writes one: a
// subject of one or two characters, blanks, and a whole behaviour number.
// A session record's last line is one interval value.
bool EndsWithSequenceEntry(std::string_view bytes);

// The field name of entry n (from 1) of sequence section s (from 1), as a
// misfit names it: "sequence entry 5", or "sequence section 2, entry 5" in
// a file of several sections.
std::string SequenceEntryField(long section, long entry);

}  // namespace vigilon

// The reader of a specification file's fields.

#include "engine/params/spec_file.h"

#include "engine/params/startup_values.h"

namespace vigilon {

namespace {

// A count in the file that the parameters cannot hold.
[[noreturn]] void CountOutOfRange(const char* message) { throw BasicError{ErrorCode::SubscriptOutOfRange, message}; }

// Rounds before checking the range, halves to even: with a limit of 8, 8.5 becomes 8 and passes,
// while 8.6 becomes 9 and fails. A value too large for a Whole makes RoundToWhole throw an
// overflow, which is turned into the same error and message as a count beyond the limit.
Whole CountWithin(double value, int limit, const char* message) {
  Whole count;
  try {
    count = RoundToWhole(value);
  } catch (const BasicError&) {
    CountOutOfRange(message);
  }
  if (count < 0 || count > limit) CountOutOfRange(message);
  return count;
}

}  // namespace

StudyParameters ReadSpecificationFields(TextFiles& files) {
  constexpr int channel = Channel::SpecificationFile;
  StudyParameters study;
  double behaviours = files.ReadNumberField(channel);
  study.specFormat = behaviours > 9 ? 2 : 1;
  study.behaviourCount = CountWithin(behaviours, MaxBehaviours, "SPEC FILE: BEHAVIOR COUNT IS NOT 0 TO 35.");
  for (int k = 1; k <= study.behaviourCount; ++k)
    study.behaviourDescriptions[static_cast<size_t>(k)] = files.ReadTextField(channel);
  // Read only to move past the field; the fields have no labels, so their order alone tells them
  // apart.
  files.ReadNumberField(channel);  // test length: every session carries its own
  files.ReadNumberField(channel);  // accumulation interval: likewise
  Whole conditions =
      CountWithin(files.ReadNumberField(channel), MaxConditions, "SPEC FILE: CONDITION COUNT IS NOT 0 TO 8.");
  double selections = files.ReadNumberField(channel);
  Whole selectionCount = 0;
  // A zero or negative count means no menu: it raises no error, and no heading is read after the
  // weight designation.
  if (selections > 0)
    selectionCount = CountWithin(selections, MaxMenuSelections, "SPEC FILE: SELECTION COUNT IS NOT 0 TO 10.");
  for (int k = 1; k <= conditions; ++k) study.conditions[static_cast<size_t>(k)] = files.ReadTextField(channel);
  study.weightDesignation = files.ReadTextField(channel);
  if (selections > 0) {
    study.menuHeading = files.ReadTextField(channel);
    for (int k = 0; k < selectionCount; ++k) study.MenuSelectionSlot(k) = files.ReadTextField(channel);
  }
  return study;
}

void LoadSpecificationFile(const std::string& path, StudyParameters& study, TextFiles& files, ErrorTrap& trap) {
  trap.Arm(TrapForm::RetryOrQuit);
  trap.Run([&] {
    files.OpenForReading(path, Channel::SpecificationFile);
    // Filled apart from the caller's study, so a failure midway leaves that unchanged and a retry
    // starts from fresh values.
    StudyParameters read;
    try {
      read = ReadSpecificationFields(files);
    } catch (const BasicError& failure) {
      if (failure.code != ErrorCode::InputPastEnd) throw;
      throw BasicError{failure.code, "SPEC FILE ENDS BEFORE ALL ITS ENTRIES."};
    }
    files.CloseFile(Channel::SpecificationFile);
    // ReadSpecificationFields does not set these two, so they are carried over before the
    // assignment replaces the whole study.
    read.conditionHidden = study.conditionHidden;
    read.stopForPrompting = study.stopForPrompting;
    study = read;
  });
}

}  // namespace vigilon

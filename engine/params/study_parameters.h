#pragma once
// The study's parameters: behaviours, conditions, weight designation, subject
// menu, and the two report options. One instance for the run.

#include <array>
#include <string>

#include "engine/params/startup_values.h"
#include "engine/error_codes/basic_error.h"
#include "engine/numbers/numbers.h"

namespace vigilon {

constexpr int MaxBehaviours = 35;
constexpr int MaxMenuSelections = 10;  // numbered 0 to 9

struct StudyParameters {
  Whole behaviourCount = 0;
  int specFormat = 0;  // 1 for at most nine behaviours, 2 for more; 0 until set
  std::array<std::string, MaxBehaviours + 1> behaviourDescriptions;  // slot 0 always empty
  std::array<std::string, MaxConditions + 1> conditions;             // slot 0 always empty
  std::string weightDesignation;
  std::string menuHeading;
  // Selections -1 to 9; -1 (no selection) is always empty.
  std::array<std::string, MaxMenuSelections + 1> menuSelections;
  // Set when the conditions were typed and none was given: sessions then
  // show "NOT SPECIFIED" as their condition.
  bool conditionsNotSpecified = false;
  bool conditionHidden = false;
  bool stopForPrompting = true;

  // The text of menu selection k (-1 to 9); error 9 for a number without a slot.
  const std::string& MenuSelection(int k) const {
    if (k < -1 || k >= MaxMenuSelections) throw BasicError{ErrorCode::SubscriptOutOfRange};
    return menuSelections[static_cast<size_t>(k + 1)];
  }
  std::string& MenuSelectionSlot(int k) { return menuSelections[static_cast<size_t>(k + 1)]; }

  // The text of condition k (0 to 8); error 9 for a number without a slot.
  std::string ConditionText(int k) const {
    if (k < 0 || k > MaxConditions) throw BasicError{ErrorCode::SubscriptOutOfRange};
    if (conditionsNotSpecified) return "NOT SPECIFIED";
    return conditions[static_cast<size_t>(k)];
  }
};

// The character that labels behaviour k: 1-9, then A-Z for 10 to 35.
inline char BehaviourCode(int k) { return static_cast<char>(k <= 9 ? k + 48 : k + 55); }

}  // namespace vigilon

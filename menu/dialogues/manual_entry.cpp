// Keyboard entry of the study's parameters.

#include "menu/dialogues/parameters_dialogue.h"

#include "engine/params/startup_values.h"
#include "menu/dialogues/dialogue.h"

namespace vigilon {

namespace {

// Stands in for an empty weight designation or menu heading, so later text has something to show.
// Conditions use the flag conditionsNotSpecified instead.
constexpr const char* kNotSpecified = "NOT SPECIFIED";
// Entries after which the behaviour heading is shown again on a fresh screen.
constexpr int kBehaviourLinesPerScreen = 11;

// Clears the screen first, so a repeated heading also removes the descriptions typed so far; these
// stay in the study.
void ShowBehaviourHeading(Console& console) {
  console.ClearScreen();
  EmptyLine(console);
  WriteAt(console, DialogueColumn, "FOR THE FILE YOU WANT TO PRINT FROM:");
  console.Out().EndLine();
  WriteAt(console, DialogueColumn, "PROVIDE THE BEHAVIOR DESCRIPTIONS IN ORDER.");
  console.Out().EndLine();
  WritePressEnterTwice(console, DialogueColumn);
  EmptyLine(console);
}

// Fills the slots from 1 up until an empty answer or MaxBehaviours. The count and format are reset
// first, so entering again does not add to earlier values.
void EnterBehaviours(Console& console, StudyParameters& study) {
  ShowBehaviourHeading(console);
  study.behaviourCount = 0;
  study.specFormat = 1;
  int sinceHeading = 0;
  for (int k = 1; k <= MaxBehaviours; ++k) {
    // Tested before the label is written: twelve entries bring sinceHeading to 12, so the label
    // for k = 13 is the first on a fresh screen.
    if (sinceHeading > kBehaviourLinesPerScreen) {
      ShowBehaviourHeading(console);
      sinceHeading = 0;
    }
    WriteAt(console, BehaviourLabelColumn, std::string("BEHAVIOR ") + BehaviourCode(k));
    std::string description = console.ReadTextLine();
    ++sinceHeading;
    // Stored before the empty test, so the slot that ends the list is overwritten with empty text,
    // while behaviourCount counts only the filled slots.
    study.behaviourDescriptions[static_cast<size_t>(k)] = description;
    if (description.empty()) break;
    ++study.behaviourCount;
    // Format 2 starts with the tenth description. An empty answer at k = 10 leaves the loop above,
    // so nine behaviours keep format 1.
    if (k > 9) study.specFormat = 2;
  }
}

void EnterWeightDesignation(Console& console, StudyParameters& study) {
  EmptyLine(console);
  WriteAt(console, DialogueColumn, "WHAT WAS THE SUBJECT WEIGHT DESIGNATION");
  study.weightDesignation = console.ReadTextLine();
  if (study.weightDesignation.empty()) study.weightDesignation = kNotSpecified;
}

void EnterConditions(Console& console, StudyParameters& study) {
  console.ClearScreen();
  EmptyLine(console);
  WriteAt(console, DialogueColumn, "ENTER THE EXPERIMENTAL CONDITIONS.");
  console.Out().EndLine();
  WritePressEnterTwice(console, DialogueColumn);
  EmptyLine(console);
  for (int k = 1; k <= MaxConditions; ++k) {
    WriteAt(console, DialogueColumn, "CONDITION" + NumberToText(static_cast<Whole>(k)) + " ");
    std::string condition = console.ReadTextLine();
    // As with the behaviours, the ending empty answer is stored too, so the list stops there even
    // when the slot held text before.
    study.conditions[static_cast<size_t>(k)] = condition;
    if (condition.empty()) break;
  }
  // The loop stops at the first empty answer, so an empty slot 1 means that no condition was
  // given.
  study.conditionsNotSpecified = study.conditions[1].empty();
}

void EnterMenu(Console& console, StudyParameters& study) {
  console.ClearScreen();
  EmptyLine(console);
  WriteAt(console, DialogueColumn, "WHAT IS THE MENU HEADING");
  study.menuHeading = console.ReadTextLine();
  if (study.menuHeading.empty()) study.menuHeading = kNotSpecified;
  EmptyLine(console);
  WriteAt(console, DialogueColumn, "ENTER THE MENU SELECTIONS IN ORDER.");
  console.Out().EndLine();
  WritePressEnterTwice(console, DialogueColumn);
  EmptyLine(console);
  // Selections are numbered from 0, unlike behaviours and conditions, and the number shown is the
  // index of the slot that is filled.
  for (int k = 0; k < MaxMenuSelections; ++k) {
    console.Out().TabTo(DialogueColumn);
    console.Out().WriteNumber(static_cast<Whole>(k));
    console.Out().WriteText("= ");
    std::string selection = console.ReadTextLine();
    study.MenuSelectionSlot(k) = selection;
    if (selection.empty()) break;
  }
}

}  // namespace

// The weight question carries on below the last behaviour without clearing the screen; the
// conditions and the menu each clear it themselves.
void EnterParametersByHand(Console& console, StudyParameters& study) {
  EnterBehaviours(console, study);
  EnterWeightDesignation(console, study);
  EnterConditions(console, study);
  EnterMenu(console, study);
}

}  // namespace vigilon

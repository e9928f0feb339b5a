#pragma once
// The study's parameters asked on the screen: whether they are in a
// specification file and which, typed by hand, and the two report options.

#include <string>

#include "engine/console/console.h"
#include "engine/params/study_parameters.h"

namespace vigilon {

// "ARE THE PARAMETERS ... STILL IN A SPECIFICATIONS ... FILE": gives one of
// 'Y', 'y', 'N', 'n'.
char AskSpecificationFileQuestion(Console& console);

// Asks which file and which drive; gives the path to open.
std::string AskSpecificationFilePath(Console& console);

// Keyboard entry of the parameters.
void EnterParametersByHand(Console& console, StudyParameters& study);

// The condition-hidden and stop-for-prompting questions.
void AskReportOptions(Console& console, StudyParameters& study);

}  // namespace vigilon

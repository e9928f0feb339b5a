#pragma once
// The study's parameters: from a specification file or from the keyboard,
// and the two report options.

#include <string>

#include "console/console.h"
#include "console/text_files.h"
#include "errors/error_trap.h"
#include "params/study_parameters.h"

namespace vigilon {

// "ARE THE PARAMETERS ... STILL IN A SPECIFICATIONS ... FILE": gives one of
// 'Y', 'y', 'N', 'n'.
char AskSpecificationFileQuestion(Console& console);

// Asks which file and which drive; gives the path to open.
std::string AskSpecificationFilePath(Console& console);

// Reads the file into the parameters under the retry-or-quit form. The whole
// reading is one step: a retry opens and reads the file from its start.
void LoadSpecificationFile(const std::string& path, StudyParameters& study, TextFiles& files, ErrorTrap& trap);

// Reads the fields of a specification file open on its channel.
StudyParameters ReadSpecificationFields(TextFiles& files);

// Keyboard entry of the parameters.
void EnterParametersByHand(Console& console, StudyParameters& study);

// The condition-hidden and stop-for-prompting questions.
void AskReportOptions(Console& console, StudyParameters& study);

}  // namespace vigilon

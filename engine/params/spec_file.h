#pragma once
// The specification file: its fields read into the study's parameters.

#include <string>

#include "engine/trap/error_trap.h"
#include "engine/files/text_files.h"
#include "engine/params/study_parameters.h"

namespace vigilon {

// Reads the file into the parameters under the retry-or-quit form. The whole
// reading is one step: a retry opens and reads the file from its start.
void LoadSpecificationFile(const std::string& path, StudyParameters& study, TextFiles& files, ErrorTrap& trap);

// Reads the fields of a specification file open on its channel.
StudyParameters ReadSpecificationFields(TextFiles& files);

}  // namespace vigilon

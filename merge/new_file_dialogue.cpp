// The new-file questions of the merge and the conversion.

#include "merge/merge_dialogue.h"
#include "shell/dialogue.h"
#include "shell/startup_values.h"

namespace vigilon {

std::string AskNewFileName(Console& console) {
  return AskNameAndDrive(console, "NAME FOR NEW FILE", Colour::BrightWhite, "DRIVE TO SAVE ", " TO (");
}

}  // namespace vigilon

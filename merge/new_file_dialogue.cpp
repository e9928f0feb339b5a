// The new-file questions of the merge and the conversion.

#include "merge/merge_dialogue.h"
#include "console/dialogue.h"
#include "console/startup_values.h"

namespace vigilon {

std::string AskNewFileName(Console& console) {
  return AskNameAndDrive(console, "NAME FOR NEW FILE", Colour::BrightWhite, "DRIVE TO SAVE ", " TO (");
}

}  // namespace vigilon

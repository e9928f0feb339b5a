// The new-file questions of the merge and the conversion.

#include "menu/dialogues/merge_dialogue.h"

#include "engine/params/startup_values.h"
#include "menu/dialogues/dialogue.h"

namespace vigilon {

std::string AskNewFileName(Console& console) {
  return AskNameAndDrive(console, "NAME FOR NEW FILE", Colour::BrightWhite, "DRIVE TO SAVE ", " TO (");
}

}  // namespace vigilon

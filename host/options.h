#pragma once
// The command line and the environment.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vigilon {

struct Options {
  std::string printerTarget;                           // --printer, VIGILON_PRINTER, LPT1.TXT
  int printerTimeoutMs = 30000;                        // VIGILON_PRINTER_TIMEOUT (seconds)
  std::vector<std::pair<char, std::string>> drives;    // --drive X=DIR, VIGILON_DRIVE_X
  std::optional<std::string> keysFile;                 // --keys FILE ("-" is standard input)
  std::optional<std::string> screenLog;                // --screen-log FILE
  bool noColour = false;                               // --no-color, or NO_COLOR not empty
  std::string terminalType;                            // TERM
  bool help = false;
  bool version = false;
};

// Parses the arguments; on a bad one sets `error` to a one-line message.
Options ParseOptions(int argc, char** argv, char** environment, std::string& error);

std::string HelpText();

// The printer target when none is given: VIGILON_PRINTER, else LPT1.TXT.
std::string DefaultPrinterTarget(char** environment);

}  // namespace vigilon

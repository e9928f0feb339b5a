#pragma once
// What the interactive program starts with, and what the environment adds to
// the command line. The command line itself is parsed by the front end.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/paper_size.h"
#include "host/posix_printer_port.h"

namespace vigilon {

struct Options {
  std::string printerTarget;                                   // --printer, VIGILON_PRINTER, LPT1.TXT
  int printerTimeoutMs = PosixPrinterPort::kDefaultTimeoutMs;  // VIGILON_PRINTER_TIMEOUT (seconds)
  std::vector<std::pair<char, std::string>> drives;            // --drive X=DIR, VIGILON_DRIVE_X
  std::optional<std::string> keysFile;                         // --keys FILE ("-" is standard input)
  std::optional<std::string> screenLog;                        // --screen-log FILE
  bool noColour = false;                                       // --no-color, or NO_COLOR not empty
  bool verbose = false;                                        // --verbose: the summary also when not a terminal
  std::string terminalType;                                    // TERM
  PaperDefault paper;  // of a .pdf printer: PAPERSIZE, /etc/papersize, the locale
};

// "X=DIR": drive letter X (made upper case) stands for DIR; false when the
// text is not of that form.
bool ParseDrive(const std::string& text, std::pair<char, std::string>& drive);

// Adds what the environment says to the options the command line gave:
// NO_COLOR, TERM, VIGILON_DRIVE_X for letters no --drive maps,
// VIGILON_PRINTER when no --printer was given (else LPT1.TXT),
// VIGILON_PRINTER_TIMEOUT, and the default paper (judged only when the
// printer is a PDF). A bad value gives a one-line message, else "".
std::string ApplyEnvironment(Options& options, char** environment);

// The process's own environment (environ), for the commands that look at
// it after the command line is read.
char** ProcessEnvironment();

// The value of an environment variable, or null.
const char* EnvironmentVariable(char** environment, const char* name);

// The printer target when none is given: VIGILON_PRINTER, else LPT1.TXT.
std::string DefaultPrinterTarget(char** environment);

// VIGILON_PRINTER_TIMEOUT in milliseconds (`timeoutMs` is left as it is
// when the variable is not set); a one-line message on a bad value, else "".
std::string PrinterTimeout(char** environment, int& timeoutMs);

}  // namespace vigilon

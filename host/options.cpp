/*
 * Fills in start-up options from an environment passed as a null-terminated array of "NAME=value"
 * strings. ApplyEnvironment must run after the command line has been stored in the options, since
 * for drives and the printer it only fills what is still open. The smaller functions read one
 * setting each and can be used without an Options object.
 */
#include "host/options.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace vigilon {

char** ProcessEnvironment() { return environ; }

const char* EnvironmentVariable(char** environment, const char* name) {
  const size_t length = std::strlen(name);
  // The '=' test stops a longer name from matching: TERM does not find "TERMINFO=x".
  for (char** variable = environment; variable && *variable; ++variable)
    if (std::strncmp(*variable, name, length) == 0 && (*variable)[length] == '=') return *variable + length + 1;
  return nullptr;
}

bool ParseDrive(const std::string& text, std::pair<char, std::string>& drive) {
  // Three characters are the least that leave a folder: "d=/x" gives 'D' and "/x", while "d=" is
  // refused.
  if (text.size() < 3 || !std::isalpha(static_cast<unsigned char>(text[0])) || text[1] != '=') return false;
  drive = {static_cast<char>(std::toupper(static_cast<unsigned char>(text[0]))), text.substr(2)};
  return true;
}

std::string DefaultPrinterTarget(char** environment) {
  const char* printer = EnvironmentVariable(environment, "VIGILON_PRINTER");
  return printer && *printer ? printer : "LPT1.TXT";
}

std::string PrinterTimeout(char** environment, int& timeoutMs) {
  const char* timeout = EnvironmentVariable(environment, "VIGILON_PRINTER_TIMEOUT");
  if (!timeout || !*timeout) return "";
  char* end = nullptr;
  double seconds = std::strtod(timeout, &end);
  // Written as !(seconds > 0) so that NaN is refused too; the upper bound keeps the product at
  // 86400000, within an int.
  if (end == timeout || *end || !(seconds > 0) || seconds > 86400)
    return std::string("bad VIGILON_PRINTER_TIMEOUT '") + timeout + "' (expected seconds)";
  // 0.0001 seconds would truncate to 0, so it becomes 1.
  timeoutMs = std::max(1, static_cast<int>(seconds * 1000));
  return "";
}

std::string ApplyEnvironment(Options& options, char** environment) {
  for (char** variable = environment; variable && *variable; ++variable) {
    const char* entry = *variable;
    if (std::strncmp(entry, "NO_COLOR=", 9) == 0 && entry[9]) options.noColour = true;
    if (std::strncmp(entry, "TERM=", 5) == 0) options.terminalType = entry + 5;
    // The tests run left to right and stop at the terminating null, so a short entry is not read
    // past its end.
    if (std::strncmp(entry, "VIGILON_DRIVE_", 14) == 0 && std::isalpha(static_cast<unsigned char>(entry[14])) &&
        entry[15] == '=' && entry[16]) {
      char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(entry[14])));
      bool mapped = false;
      for (const auto& drive : options.drives) mapped = mapped || drive.first == letter;
      // Letters already listed win, whether from the command line or an earlier variable.
      if (!mapped) options.drives.push_back({letter, entry + 16});
    }
  }
  if (options.printerTarget.empty()) options.printerTarget = DefaultPrinterTarget(environment);
  options.paper = DefaultPaper(environment);
  return PrinterTimeout(environment, options.printerTimeoutMs);
}

}  // namespace vigilon

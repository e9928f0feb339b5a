#include "host/options.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace vigilon {

namespace {

bool ParseDrive(const std::string& text, std::pair<char, std::string>& drive) {
  if (text.size() < 3 || !std::isalpha(static_cast<unsigned char>(text[0])) || text[1] != '=') return false;
  drive = {static_cast<char>(std::toupper(static_cast<unsigned char>(text[0]))), text.substr(2)};
  return true;
}

// The value of an environment variable, or null.
const char* Variable(char** environment, const char* name) {
  const size_t length = std::strlen(name);
  for (char** variable = environment; variable && *variable; ++variable)
    if (std::strncmp(*variable, name, length) == 0 && (*variable)[length] == '=') return *variable + length + 1;
  return nullptr;
}

}  // namespace

std::string HelpText() {
  return "Usage: vigilon-support [OPTION]...\n"
         "Prints, converts and merges the specification and data files of the\n"
         "VIGILON behaviour-observation programs.\n"
         "\n"
         "  --printer TARGET   where printed output goes: a file or device, or\n"
         "                     |COMMAND to pipe each print job (a session's report,\n"
         "                     the sequence section) into one run of a command\n"
         "                     (for example |lp); a job that fails is sent again;\n"
         "                     a name ending in .pdf gets the printed forms as a PDF\n"
         "  --drive X=DIR      drive letter X stands for directory DIR (repeatable)\n"
         "  --keys FILE        take the keys from FILE (- for standard input) and run\n"
         "                     headless: nothing is drawn, the final screen goes to\n"
         "                     standard output\n"
         "  --screen-log FILE  append the screen's text and colours to FILE before\n"
         "                     every wait for the keyboard and at the end\n"
         "  --no-color         no colours: bold, reverse video and blinking instead\n"
         "  --help             show this text and exit\n"
         "  --version          show the version and exit\n"
         "\n"
         "Environment:\n"
         "  VIGILON_PRINTER    the printer target when --printer is not given\n"
         "                     (default: the file LPT1.TXT in the current directory)\n"
         "  VIGILON_DRIVE_X    the directory of drive X (any letter) when no --drive\n"
         "                     option maps it\n"
         "  NO_COLOR           any value but empty: as --no-color\n"
         "  TERM               dumb, or a terminal not known for colours: as --no-color\n"
         "\n"
         "  VIGILON_PRINTER_TIMEOUT  seconds the printer may take nothing before it\n"
         "                     counts as not ready (default 30)\n"
         "\n"
         "Headless runs also happen whenever standard input is not a terminal.\n"
         "With standard output redirected, the screen is drawn on /dev/tty.\n"
         "Exit status: 0 job ended, 1 ended by a failure, a quit or a print job never\n"
         "printed, 2 bad options, printer or terminal, 3 keys ran out, 130 interrupted\n"
         "(Ctrl-C, or SIGINT, SIGTERM, SIGHUP or SIGQUIT).\n";
}

std::string DefaultPrinterTarget(char** environment) {
  for (char** variable = environment; variable && *variable; ++variable)
    if (std::strncmp(*variable, "VIGILON_PRINTER=", 16) == 0 && (*variable)[16]) return *variable + 16;
  return "LPT1.TXT";
}

Options ParseOptions(int argc, char** argv, char** environment, std::string& error) {
  Options options;
  enum { kPrinter = 1, kDrive, kKeys, kScreenLog, kNoColour, kHelp, kVersion };
  static const option longOptions[] = {
      {"printer", required_argument, nullptr, kPrinter},
      {"drive", required_argument, nullptr, kDrive},
      {"keys", required_argument, nullptr, kKeys},
      {"screen-log", required_argument, nullptr, kScreenLog},
      {"no-color", no_argument, nullptr, kNoColour},
      {"help", no_argument, nullptr, kHelp},
      {"version", no_argument, nullptr, kVersion},
      {nullptr, 0, nullptr, 0}};
  std::optional<std::string> printer;
  opterr = 0;
  optind = 1;
  int choice;
  while ((choice = getopt_long(argc, argv, ":", longOptions, nullptr)) != -1) {
    switch (choice) {
      case kPrinter:
        if (!*optarg) {
          error = "--printer needs a target";
          return options;
        }
        printer = optarg;
        break;
      case kDrive: {
        std::pair<char, std::string> drive;
        if (!ParseDrive(optarg, drive)) {
          error = std::string("bad --drive value '") + optarg + "' (expected X=DIR)";
          return options;
        }
        options.drives.push_back(drive);
        break;
      }
      case kKeys: options.keysFile = optarg; break;
      case kScreenLog: options.screenLog = optarg; break;
      case kNoColour: options.noColour = true; break;
      case kHelp: options.help = true; break;
      case kVersion: options.version = true; break;
      case ':':
        error = std::string("option '") + argv[optind - 1] + "' needs a value";
        return options;
      default:
        error = std::string("unknown option '") + argv[optind - 1] + "'";
        return options;
    }
  }
  if (optind < argc) {
    error = std::string("unexpected argument '") + argv[optind] + "'";
    return options;
  }
  for (char** variable = environment; variable && *variable; ++variable) {
    const char* entry = *variable;
    if (std::strncmp(entry, "NO_COLOR=", 9) == 0 && entry[9]) options.noColour = true;
    if (std::strncmp(entry, "TERM=", 5) == 0) options.terminalType = entry + 5;
    if (std::strncmp(entry, "VIGILON_DRIVE_", 14) == 0 && std::isalpha(static_cast<unsigned char>(entry[14])) &&
        entry[15] == '=' && entry[16]) {
      char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(entry[14])));
      bool mapped = false;
      for (const auto& drive : options.drives) mapped = mapped || drive.first == letter;
      if (!mapped) options.drives.push_back({letter, entry + 16});
    }
  }
  options.printerTarget = printer.value_or(DefaultPrinterTarget(environment));
  const char* timeout = Variable(environment, "VIGILON_PRINTER_TIMEOUT");
  if (timeout && *timeout) {
    char* end = nullptr;
    double seconds = std::strtod(timeout, &end);
    if (end == timeout || *end || !(seconds > 0) || seconds > 86400) {
      error = std::string("bad VIGILON_PRINTER_TIMEOUT '") + timeout + "' (expected seconds)";
      return options;
    }
    options.printerTimeoutMs = std::max(1, static_cast<int>(seconds * 1000));
  }
  return options;
}

}  // namespace vigilon

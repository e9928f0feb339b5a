/*
 * Declares the interactive program's options to the command-line parser and supplies the text that
 * ends its help. Parsing hands its results over through callbacks and bound fields that write into
 * the caller's Options, so that object must stay alive and in place until parsing is over.
 * Problems found in a callback are thrown as the parser's own validation errors.
 */
#include "commands/interactive_options.h"

namespace vigilon::cli {

std::vector<CLI::Option*> AddInteractiveOptions(CLI::App& app, Options& options) {
  // Every option registered below is also pushed here. One left out would still be parsed, but a
  // caller going through this list could not refuse it.
  std::vector<CLI::Option*> added;
  added.push_back(app.add_option_function<std::string>(
                         "--printer",
                         [&options](const std::string& target) {
                           // Throwing here makes an empty target a parse error, and
                           // options.printerTarget keeps the value it had.
                           if (target.empty()) throw CLI::ValidationError("--printer needs a target");
                           options.printerTarget = target;
                         },
                         "where printed output goes: a file or device, or\n"
                         "|COMMAND to pipe each print job (a session's report,\n"
                         "the sequence section) into one run of a command\n"
                         "(for example |lp); a job that fails is sent again;\n"
                         "a name ending in .pdf gets the printed forms as a PDF\n"
                         "with a quarter-inch margin (its paper: see PAPERSIZE)\n"
                         "(default: VIGILON_PRINTER, else LPT1.TXT)")
                      ->type_name("TARGET"));
  // Repeats arrive together: --drive C=a --drive D=b calls the function once with two values.
  // allow_extra_args(false) limits each --drive to one value, so a plain word after it is not
  // taken for another drive.
  added.push_back(app.add_option_function<std::vector<std::string>>(
                         "--drive",
                         [&options](const std::vector<std::string>& values) {
                           for (const std::string& value : values) {
                             std::pair<char, std::string> drive;
                             if (!ParseDrive(value, drive))
                               throw CLI::ValidationError("bad --drive value '" + value + "' (expected X=DIR)");
                             // Pairs keep the order given, and a letter given twice leaves two
                             // entries. Pairs before a bad value have already been added when the
                             // error is thrown.
                             options.drives.push_back(drive);
                           }
                         },
                         "drive letter X stands for directory DIR (repeatable)")
                      ->type_name("X=DIR")
                      ->allow_extra_args(false));
  // A lone - is stored as it stands, like any file name.
  added.push_back(app.add_option("--keys", options.keysFile,
                                 "take the keys from FILE (- for standard input) and run\n"
                                 "headless: nothing is drawn, the final screen goes to\n"
                                 "standard output")
                      ->type_name("FILE"));
  added.push_back(app.add_option("--screen-log", options.screenLog,
                                 "append the screen's text and colours to FILE before\n"
                                 "every wait for the keyboard and at the end")
                      ->type_name("FILE"));
  added.push_back(app.add_flag("--no-color", options.noColour, "no colours: bold, reverse video and blinking instead"));
  added.push_back(app.add_flag("--verbose", options.verbose,
                               "the summary on standard error also when it is not a terminal\n"
                               "(a log, a script)"));
  return added;
}

// Line breaks and runs of blanks matter here, as WrapLines in help_text.cpp takes text after two
// blanks for a second column. At width 60 the long PAPERSIZE line is broken and goes on at column
// 21, where its text began. A new entry therefore needs at least two blanks before its text.
std::string InteractiveHelpFooter() {
  return "Without a command: the interactive program, with the options above.\n"
         "\n"
         "Environment:\n"
         "  VIGILON_PRINTER    the printer target when --printer is not given\n"
         "                     (default: the file LPT1.TXT in the current directory)\n"
         "  VIGILON_PRINTER_TIMEOUT  seconds the printer may take nothing before it\n"
         "                     counts as not ready (default 30)\n"
         "  VIGILON_DRIVE_X    the directory of drive X (any letter) when no --drive\n"
         "                     option maps it\n"
         "  PAPERSIZE          the paper of a .pdf printer, letter or a4; else the first\n"
         "                     word of /etc/papersize (or of the file PAPERCONF names),\n"
         "                     else the locale's (LC_ALL, LC_PAPER, LANG), else letter\n"
         "  NO_COLOR           any value but empty: as --no-color\n"
         "  TERM               dumb, or a terminal not known for colours: as --no-color\n"
         "\n"
         "Headless runs also happen whenever standard input is not a terminal.\n"
         "With standard output redirected, the screen is drawn on /dev/tty.\n"
         "Exit status: 0 job ended, 1 ended by a failure, a quit or a print job never\n"
         "printed, 2 bad options, printer or terminal, 3 keys ran out, 130 interrupted\n"
         "(Ctrl-C, or SIGINT, SIGTERM, SIGHUP or SIGQUIT).\n";
}

}  // namespace vigilon::cli

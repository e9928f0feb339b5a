#include "cli/command_line.h"

#include <cstring>
#include <iostream>

#include "cli/command.h"
#include "version.h"

namespace vigilon::cli {

namespace {

// Every command of the front end; a new command adds its line here.
void AddCommands(CLI::App& app, CommandAction& chosen) {
  AddReportCommand(app, chosen);
  AddPrintCommand(app, chosen);
  AddMergeCommand(app, chosen);
  AddCheckCommand(app, chosen);
  AddExportCommand(app, chosen);
  AddPdfCommand(app, chosen);
  AddPlotCommand(app, chosen);
}

}  // namespace

const char* CommandsHelp() {
  return "Commands (vigilon-support COMMAND --help for each):\n"
         "  report [OPTIONS] DATA...   the session reports of job 3, to a file or standard output\n"
         "  print  [OPTIONS] DATA...   job 1's printout, to the printer target\n"
         "  merge  -o NEW SOURCE...    job 2's merge of any number of data files\n"
         "  check  [OPTIONS] DATA...   what each data file holds, and whether it fits its study\n"
         "  export [OPTIONS] DATA...   the sessions, intervals, totals and sequence as CSV, TSV or XLSX tables\n"
         "  pdf    [OPTIONS] REPORT... printer-formatted files as PDF pages, one page a form\n"
         "  plot   [OPTIONS] DATA...   a heat map and time budget of every session (PDF, PNG, SVG)\n";
}

std::optional<int> RunCommandLine(int argc, char** argv) {
  CLI::App app("Prints, converts, merges and checks the data files of the VIGILON programs.", "vigilon-support");
  app.set_version_flag("--version", std::string("vigilon-support ") + kVersion);
  app.require_subcommand(1);
  CommandAction chosen;
  AddCommands(app, chosen);
  bool named = false;
  for (const CLI::App* command : app.get_subcommands({}))
    named = named || (argc >= 2 && command->check_name(argv[1]));
  if (!named) return std::nullopt;
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    int status = app.exit(error);
    return status == 0 ? 0 : kExitBadUse;
  }
  return chosen ? chosen() : kExitBadUse;
}

}  // namespace vigilon::cli

#include "cli/command_line.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>
#include <exception>
#include <new>
#include <sstream>

#include "cli/command.h"
#include "cli/interactive_options.h"
#include "console/shown_text.h"
#include "version.h"

namespace vigilon::cli {

namespace {

// Every command of the front end; a new command adds its line here and in
// CommandsHelp.
void AddCommands(CLI::App& app, CommandAction& chosen) {
  AddReportCommand(app, chosen);
  AddPrintCommand(app, chosen);
  AddMergeCommand(app, chosen);
  AddCheckCommand(app, chosen);
  AddExportCommand(app, chosen);
  AddPdfCommand(app, chosen);
  AddPlotCommand(app, chosen);
}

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

// The top level's help: both ways to run the program; the commands are
// listed in the footer, with their arguments.
class TopLevelFormatter : public CLI::Formatter {
 public:
  std::string make_usage(const CLI::App*, std::string) const override {
    return "Usage: vigilon-support [OPTIONS]\n"
           "       vigilon-support COMMAND [OPTIONS] ARGUMENTS...\n";
  }
  std::string make_subcommands(const CLI::App*, CLI::AppFormatMode) const override { return ""; }
};

// Who tells: "vigilon-support", with the command when one was given.
std::string Teller(const CLI::App& app) {
  std::string where = "vigilon-support";
  for (const CLI::App* command : app.get_subcommands()) where += " " + command->get_name();
  return where;
}

// A bad command line in one line: "vigilon-support report: REASON (try ...)".
void TellBadUse(const CLI::App& app, const CLI::Error& error) {
  const std::string where = Teller(app);
  std::string reason = error.what();
  if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
  // The arguments echoed in the reason may hold anything: one line, no controls.
  std::string line = ShownText(where + ": " + reason + " (try " + where + " --help)") + "\n";
  try {
    WriteAll(STDERR_FILENO, line);
  } catch (const BasicError&) {
    // Standard error is gone: the exit status still tells.
  }
}

// --help and --version: the text on standard output. A text that does not
// reach it (a full disk, say) is a failure: told, exit status 1.
int ShowText(const CLI::App& app, const CLI::ParseError& request) {
  std::ostringstream out, err;
  const int status = app.exit(request, out, err);
  try {
    WriteAll(STDOUT_FILENO, out.str());
  } catch (const BasicError& error) {
    Failure failure;
    failure.file = "standard output";
    failure.error = error;
    try {
      WriteAll(STDERR_FILENO, Teller(app) + ": " + DescribeFailure(failure) + "\n");
    } catch (const BasicError&) {
      // Standard error is gone too: the exit status still tells.
    }
    return kExitFailed;
  }
  return status;
}

// A failure that ended a command outside every file's own: one line.
void TellFailure(const CLI::App& app, const std::string& reason) {
  std::string line = "vigilon-support";
  for (const CLI::App* command : app.get_subcommands()) line += " " + command->get_name();
  try {
    WriteAll(STDERR_FILENO, line + ": " + reason + "\n");
  } catch (const BasicError&) {
  }
}

// Edits from one name to the other (insertions, deletions, substitutions).
size_t Distance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// A first word that names no command: told as such, with the nearest one.
std::optional<std::string> UnknownCommand(const CLI::App& app, const std::string& word) {
  if (word.empty() || word[0] == '-') return std::nullopt;
  std::string nearest;
  size_t best = 3;  // farther than two edits is no likely slip
  for (const CLI::App* command : app.get_subcommands({})) {
    if (command->get_name() == word) return std::nullopt;
    const size_t distance = Distance(word, command->get_name());
    if (distance < best) best = distance, nearest = command->get_name();
  }
  return "unknown command '" + word + "'" + (nearest.empty() ? "" : " (did you mean '" + nearest + "'?)");
}

}  // namespace

int RunCommandLine(int argc, char** argv, char** environment, const InteractiveProgram& interactive) {
  const std::string version = std::string("vigilon-support ") + kVersion;
  CLI::App app("Prints, converts, merges and checks the specification and data files of the\n"
               "VIGILON behaviour-observation programs.",
               "vigilon-support");
  const char* versionHelp = "show the version and exit";
  app.set_version_flag("--version", version, versionHelp);
  app.set_help_flag("-h,--help", "show this text and exit");
  app.require_subcommand(0, 1);
  Options options;
  std::vector<CLI::Option*> interactiveOptions = AddInteractiveOptions(app, options);
  CommandAction chosen;
  AddCommands(app, chosen);
  for (CLI::App* command : app.get_subcommands({})) command->set_version_flag("--version", version, versionHelp);
  app.formatter(std::make_shared<TopLevelFormatter>());
  app.footer(InteractiveHelpFooter() + "\n" + CommandsHelp());
  // `help` and `help COMMAND` are --help and COMMAND --help.
  std::vector<std::string> words(argv + 1, argv + argc);
  if (!words.empty() && words[0] == "help") {
    words.erase(words.begin());
    words.insert(words.begin() + (words.empty() ? 0 : 1), "--help");
  }
  if (!words.empty())
    if (std::optional<std::string> unknown = UnknownCommand(app, words[0])) {
      TellBadUse(app, CLI::ValidationError(*unknown));
      return kExitBadUse;
    }
  try {
    std::reverse(words.begin(), words.end());  // CLI11 takes the arguments last first
    app.parse(words);
    // The interactive program's options would be lost on a command.
    if (chosen)
      for (const CLI::Option* option : interactiveOptions)
        if (option->count() > 0)
          throw CLI::ValidationError(option->get_name() + " is an option of the interactive program, not of " +
                                     app.get_subcommands().front()->get_name());
  } catch (const CLI::CallForHelp& help) {
    return ShowText(app, help);
  } catch (const CLI::CallForVersion& shown) {
    return ShowText(app, shown);
  } catch (const CLI::ParseError& error) {
    TellBadUse(app, error);
    return kExitBadUse;
  }
  if (chosen) {
    NoteRunInputs(*app.get_subcommands().front());
    try {
      return chosen();
    } catch (const Interrupted&) {
      // Every output of the command has been abandoned on the way out.
      return kExitInterrupted;
    } catch (const OutputClosed&) {
      // The reader of standard output has gone: nothing to say, and the
      // status a closed pipe gives, once every output has been abandoned.
      signal(SIGPIPE, SIG_DFL);
      raise(SIGPIPE);
      return kExitFailed;
    } catch (const std::bad_alloc&) {
      TellFailure(app, "out of memory");
      return kExitFailed;
    } catch (const std::exception& unexpected) {
      TellFailure(app, std::string("unexpected failure: ") + unexpected.what());
      return kExitFailed;
    }
  }
  const std::string problem = ApplyEnvironment(options, environment);
  if (!problem.empty()) {
    TellBadUse(app, CLI::ValidationError(problem));
    return kExitBadUse;
  }
  return interactive(options);
}

}  // namespace vigilon::cli

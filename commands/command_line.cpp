#include "commands/command_line.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>
#include <exception>
#include <new>
#include <sstream>

#include "commands/command.h"
#include "commands/help_text.h"
#include "commands/interactive_options.h"
#include "host/signals.h"
#include "engine/text/shown_text.h"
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
  AddSummaryCommand(app, chosen);
  AddAgreeCommand(app, chosen);
}

const char* CommandsHelp() {
  return "Commands (vigilon-support COMMAND --help for each):\n"
         "  report [OPTIONS] DATA...   the session reports of job 3, to a file or standard output\n"
         "  print  [OPTIONS] DATA...   job 1's printout, to the printer target\n"
         "  merge  -o NEW SOURCE...    job 2's merge of any number of data files\n"
         "  check  [OPTIONS] DATA...   what each data file holds, and whether it fits its study\n"
         "  export [OPTIONS] DATA...   the sessions, intervals, totals and sequence as CSV, TSV or XLSX tables\n"
         "  pdf    [OPTIONS] REPORT... printer-formatted files as PDF pages, one page a form\n"
         "  plot   [OPTIONS] DATA...   a heat map and time budget of every session (PDF, PNG, SVG)\n"
         "  agree  [OPTIONS] DATA DATA two observers' files of the same tests: ICC, kappa, Pearson, Bland-Altman\n"
         "  summary [OPTIONS] DATA...  each behaviour's measures described in groups of sessions, and group tests\n";
}

// The top level's help: both ways to run the program; the commands are
// listed in the footer, with their arguments.
class TopLevelFormatter : public HelpFormatter {
 public:
  std::string make_usage(const CLI::App*, std::string) const override {
    return "usage: vigilon-support [OPTIONS]\n"
           "       vigilon-support COMMAND [OPTIONS] ARGUMENTS...\n";
  }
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
  // The parser's sentences start lower-case, as the program's do; a name
  // that starts one (DATA, --output) stays as it is.
  if (reason.size() > 1 && std::isupper(static_cast<unsigned char>(reason[0])) &&
      std::islower(static_cast<unsigned char>(reason[1])))
    reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
  // The arguments echoed in the reason may hold anything: one line, no controls.
  std::string line = ShownText(where + ": " + reason + " (try " + where + " --help)") + "\n";
  try {
    WriteAll(kStandardError, line);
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
    WriteAll(kStandardOutput, out.str());
  } catch (const BasicError& error) {
    try {
      WriteAll(kStandardError, Teller(app) + ": " + DescribeFailure(FailureOn("standard output", error)) + "\n");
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
    WriteAll(kStandardError, line + ": " + reason + "\n");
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

// Options before the command's name that the command takes too
// (`--printer P.TXT print ...`) go after it, where they are the command's.
void MoveOptionsAfterCommand(const CLI::App& app, std::vector<std::string>& words) {
  const std::vector<const CLI::App*> commands = app.get_subcommands({});
  // The option a word names: the top level's, else the command's (any
  // command's while it is not yet known).
  auto named = [&](const std::string& word, const CLI::App* command) -> const CLI::Option* {
    const std::string name = word.substr(0, word.find('='));
    if (const CLI::Option* top = app.get_option_no_throw(name)) return top;
    for (const CLI::App* sub : commands)
      if (!command || sub == command)
        if (const CLI::Option* own = sub->get_option_no_throw(name)) return own;
    return nullptr;
  };
  auto valued = [](const std::string& word, const CLI::Option* option) {
    return option && option->get_type_size() != 0 && word.find('=') == std::string::npos;
  };
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "--") return;
    if (!word.empty() && word[0] == '-') {
      if (valued(word, named(word, nullptr))) ++i;  // its value is no command name
      continue;
    }
    auto command =
        std::find_if(commands.begin(), commands.end(), [&](const CLI::App* c) { return c->get_name() == word; });
    if (command == commands.end()) return;
    // Each option with its value: after the command when it takes it.
    std::vector<std::string> kept, moved;
    for (size_t j = 0; j < i; ++j) {
      const std::string name = words[j].substr(0, words[j].find('='));
      const CLI::Option* own = (*command)->get_option_no_throw(name);
      std::vector<std::string>& to = own ? moved : kept;
      const bool withValue = valued(words[j], own ? own : app.get_option_no_throw(name)) && j + 1 < i;
      to.push_back(words[j]);
      if (withValue) to.push_back(words[++j]);
    }
    if (moved.empty()) return;
    kept.push_back(word);
    kept.insert(kept.end(), moved.begin(), moved.end());
    kept.insert(kept.end(), words.begin() + static_cast<long>(i) + 1, words.end());
    words = std::move(kept);
    return;
  }
}

}  // namespace

namespace {

// The program's options and commands, each command with its own help.
std::vector<CLI::Option*> DescribeProgram(CLI::App& app, Options& options, CommandAction& chosen) {
  const std::string version = std::string("vigilon-support ") + kVersion;
  const char* versionHelp = "show the version and exit";
  app.set_version_flag("--version", version, versionHelp);
  app.set_help_flag("-h,--help", "show this text and exit");
  app.require_subcommand(0, 1);
  std::vector<CLI::Option*> interactiveOptions = AddInteractiveOptions(app, options);
  AddCommands(app, chosen);
  for (CLI::App* command : app.get_subcommands({})) {
    command->set_version_flag("--version", version, versionHelp);
    command->formatter(std::make_shared<HelpFormatter>());
  }
  app.formatter(std::make_shared<TopLevelFormatter>());
  app.footer(InteractiveHelpFooter() + "\n" + CommandsHelp());
  return interactiveOptions;
}

// The arguments as CLI11 is to read them: `help` and `help COMMAND` are
// --help and COMMAND --help, and the options given before the command go
// after it.
std::vector<std::string> WordsOf(CLI::App& app, int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  if (!words.empty() && words[0] == "help") {
    words.erase(words.begin());
    words.insert(words.begin() + (words.empty() ? 0 : 1), "--help");
  }
  MoveOptionsAfterCommand(app, words);
  return words;
}

// The arguments parsed; the exit status when that is all the run does
// (help, the version, a bad use).
std::optional<int> Parse(CLI::App& app, std::vector<std::string> words, const CommandAction& chosen,
                         const std::vector<CLI::Option*>& interactiveOptions) {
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
  return std::nullopt;
}

// The command chosen, run; what escapes it is told here.
int RunChosen(CLI::App& app, const CommandAction& chosen) {
  if (std::optional<int> status = NoteRunInputs(*app.get_subcommands().front())) return *status;
  try {
    return chosen();
  } catch (const Interrupted&) {
    // Every output of the command has been abandoned on the way out.
    return kExitInterrupted;
  } catch (const OutputClosed&) {
    // The reader of standard output has gone: nothing to say, and the
    // status a closed pipe gives, once every output has been abandoned.
    EndByClosedPipe();
    return kExitFailed;
  } catch (const std::bad_alloc&) {
    TellFailure(app, "out of memory");
    return kExitFailed;
  } catch (const std::exception& unexpected) {
    TellFailure(app, std::string("unexpected failure: ") + unexpected.what());
    return kExitFailed;
  }
}

}  // namespace

int RunCommandLine(int argc, char** argv, char** environment, const InteractiveProgram& interactive) {
  CLI::App app(
      "Prints, converts, merges and checks the specification and data files of the\n"
      "VIGILON behaviour-observation programs.",
      "vigilon-support");
  Options options;
  CommandAction chosen;
  const std::vector<CLI::Option*> interactiveOptions = DescribeProgram(app, options, chosen);
  if (std::optional<int> ended = Parse(app, WordsOf(app, argc, argv), chosen, interactiveOptions)) return *ended;
  if (chosen) return RunChosen(app, chosen);
  const std::string problem = ApplyEnvironment(options, environment);
  if (!problem.empty()) {
    TellBadUse(app, CLI::ValidationError(problem));
    return kExitBadUse;
  }
  return interactive(options);
}

}  // namespace vigilon::cli

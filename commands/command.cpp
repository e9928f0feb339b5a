#include "commands/command.h"

#include <cstdlib>
#include <set>
#include <iostream>

#include "commands/spec_file_finder.h"
#include "host/file_facts.h"
#include "host/signals.h"
#include "host/standard_input.h"
#include "host/terminal.h"
#include "engine/text/counted.h"
#include "engine/text/shell_words.h"
#include "engine/text/shown_text.h"

namespace vigilon::cli {

const CLI::Validator& Positive() {
  static const CLI::Validator positive(
      [](std::string& text) -> std::string {
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        if (text.empty() || *end || !(value > 0)) return "'" + text + "' is not a number above 0";
        return "";
      },
      "POSITIVE");
  return positive;
}

void AddCommonOptions(CLI::App& command, CommonOptions& options) {
  command.add_option("--jobs,-j", options.jobs, "files read and formatted at once (default: the number of cores)")
      ->type_name("N")
      ->check(Positive());
  command.add_flag("--quiet,-q", options.quiet,
                   "no progress line and no summary on standard error, even on a terminal");
  command.add_flag("--verbose", options.verbose,
                   "the summary on standard error also when it is not a terminal (a log, a pipe)");
}

void AddStudyOptions(CLI::App& command, StudyOptions& options, bool hideCondition) {
  command
      .add_option("--spec", options.spec,
                  "the specification file (default: the SPEC.DOC or SPEC2.DOC beside each data file)")
      ->type_name("FILE");
  if (hideCondition)
    command.add_flag("--hide-condition", options.hideCondition, "show the experimental condition as XXXXX");
  command.add_flag("--salvage", options.salvage,
                   "a data file that fails keeps its whole session records before the failure (exit status 1 still)");
  command.add_flag("--strict", options.strict,
                   "every warning makes its data file a misfit: nothing of it in the outputs (exit status 1)");
}

namespace {

// A failure of what the file holds, which --salvage may cut the file at:
// not one of opening or reading it, of the spec file or of an output.
bool IsContentFailure(const Failure& failure) {
  if (failure.error.osError != 0) return false;
  // A misfit of the reader has its place and its reason (an end-of-file
  // mark's, a whole file's under --strict, say).
  return failure.form == TrapForm::IncompatibleData || failure.record > 0 || failure.field == "header" ||
         failure.field.starts_with("sequence") || (failure.offset && !failure.reason.empty());
}

}  // namespace

void AddFilterOptions(CLI::App& command, RecordFilter& filter) {
  command.add_option("--subject", filter.subject, "only sessions whose subject name matches this shell pattern")
      ->type_name("PATTERN");
  command.add_option("--condition", filter.conditions, "only sessions of this condition number (repeatable)")
      ->check(CLI::Range(0, 8))
      ->allow_extra_args(false)
      ->take_all()
      ->type_name("N");
  // An option whose text the filter checks: what is wrong with it is a
  // usage error.
  auto checked = [&](const char* name, std::string (RecordFilter::*set)(const std::string&), const char* help,
                     const char* type) {
    command
        .add_option_function<std::string>(
            name,
            [&filter, set](const std::string& text) {
              std::string problem = (filter.*set)(text);
              if (!problem.empty()) throw CLI::ValidationError(problem);
            },
            help)
        ->type_name(type);
  };
  checked("--date", &RecordFilter::SetDate,
          "only sessions from FROM to TO (MM-DD-YY, MMDDYY or YYYY-MM-DD; FROM alone: that day)", "FROM[..TO]");
  checked("--records", &RecordFilter::SetRecords, "only the sessions at these positions in the file (from 1)", "N[-M]");
}

void AddDataFiles(CLI::App& command, std::vector<std::string>& paths, const char* name) {
  command.add_option(name, paths, "data files (- reads one from standard input)")->required();
}

namespace {

// Standard input as the run's input "-": read once, whole, before anything
// is written, so that every reader of it (and a second pass) reads it all.
std::optional<int> TakeStandardInputFor(const CLI::App& command, size_t times) {
  if (times == 0) return std::nullopt;
  RunInputs::NoteStandardInput();
  CommandRun run(command.get_name(), CommonOptions{});
  if (times > 1) {
    run.Tell("standard input (-) is given " + std::to_string(times) + " times: it can be read once");
    return kExitBadUse;
  }
  if (StandardInputIsTerminal()) {
    run.Tell("- reads a data file from standard input, which is a terminal: pipe one in, or name it");
    return kExitBadUse;
  }
  try {
    TakeStandardInput();
  } catch (const BasicError& error) {
    run.Tell(FailureOn(kStandardInputName, error));
    return kExitFailed;
  } catch (const Interrupted&) {
    return kExitInterrupted;
  }
  return std::nullopt;
}

}  // namespace

std::optional<int> NoteRunInputs(const CLI::App& command) {
  size_t standardInput = 0;
  for (const CLI::Option* option : command.get_options())
    if (option->get_positional())
      for (const std::string& path : option->results()) standardInput += path == kStandardInputName;
  if (std::optional<int> status = TakeStandardInputFor(command, standardInput)) return status;
  std::optional<std::string> spec;
  if (const CLI::Option* named = command.get_option_no_throw("--spec"); named && named->count() > 0) {
    spec = named->as<std::string>();
    RunInputs::Note(*spec);
  }
  std::set<std::string> folders;  // the spec file beside is the folder's: looked for once each
  for (const CLI::Option* option : command.get_options()) {
    if (!option->get_positional()) continue;
    for (const std::string& path : option->results()) {
      RunInputs::Note(path);
      if (spec || !folders.insert(FolderOf(path)).second) continue;
      try {
        if (std::optional<std::string> beside = FindSpecFileIfAny(path, std::nullopt)) RunInputs::Note(*beside);
      } catch (const Failure&) {
        // Two spec files beside it: the file's own failure, told in its turn.
      }
    }
  }
  // Standard output redirected onto an input (>> RATS.DAT) would write into
  // what the run reads, as a named output would.
  if (std::optional<std::string> input = RunInputs::StandardOutputIsInput()) {
    CommandRun run(command.get_name(), CommonOptions{});
    run.Tell("standard output is " +
             (*input == kStandardInputName ? std::string("the file standard input is read from")
                                           : "the input " + *input + " of this run") +
             ": refused, nothing written");
    return kExitFailed;
  }
  return std::nullopt;
}

CommandRun::CommandRun(std::string name, const CommonOptions& options) : name_(std::move(name)), options_(options) {
  InstallSignalHandlers();
}

std::unique_ptr<Output> CommandRun::OpenOutput(const std::string& path, bool append, bool replace) {
  if (path.empty()) {
    toStandardOutput_ = true;
    return std::make_unique<StandardOutput>();
  }
  try {
    return std::make_unique<OutputFile>(path, OutputModeOf(append, replace), kExistingOutputAdvice);
  } catch (const Failure& failure) {
    Tell(failure);
    return nullptr;
  }
}

void CommandRun::Tell(const std::string& line) {
  failed_ = true;
  Note(line);
}

void CommandRun::Note(const std::string& line) {
  if (progress_) progress_->Wipe();
  // Names and texts from files are shown escaped: one line, no terminal sequence.
  std::string text = "vigilon-support " + name_ + ": " + ShownText(line) + "\n";
  try {
    WriteAll(kStandardError, text);
  } catch (const BasicError&) {
    // Standard error is gone: the exit status still tells.
  }
}

void CommandRun::Tell(const Failure& failure) {
  if (failure.file != kStandardInputName) return Tell(DescribeFailure(failure));
  Failure named = failure;
  named.file = "standard input";
  Tell(DescribeFailure(named));
}

std::unique_ptr<Progress> CommandRun::MakeProgress(const std::vector<std::string>& paths, Progress::Labels labels) {
  std::uint64_t total = 0;
  for (const auto& path : paths) {
    if (std::optional<PathFacts> facts = FactsOf(path); facts && facts->regular) total += facts->size;
  }
  // Output on the same terminal would be broken up by the progress line.
  const bool shown = !options_.quiet && !(toStandardOutput_ && IsTerminal(kStandardOutput));
  auto progress = std::make_unique<Progress>(kStandardError, shown, paths.size(), total, std::move(labels));
  progress_ = progress.get();
  return progress;
}

void CommandRun::Deliver(const std::string& path, FileOutcome& outcome, Output* output) {
  ++summary_.files;
  summary_.sessionsRead += outcome.sessionsRead;
  if (outcome.salvagedFailure) {
    // Failed, its whole sessions kept: told as a failure, counted as one,
    // and its bytes delivered.
    ++summary_.failedFiles;
    salvaged_ = true;
    if (outcome.salvagedFailure->file.empty()) outcome.salvagedFailure->file = path;
    Tell(*outcome.salvagedFailure);
  } else if (outcome.failure) {
    ++summary_.failedFiles;
    if (outcome.failure->file.empty()) outcome.failure->file = path;
    Tell(*outcome.failure);
    return;
  }
  TellWarnings(path, outcome);
  summary_.sessionsReported += outcome.sessionsReported;
  if (output && !outcome.bytes.empty()) output->Write(outcome.bytes);
}

void CommandRun::TellWarnings(const std::string& path, const FileOutcome& outcome) {
  const ReadingWarnings& warnings = outcome.warnings;
  if (warnings.Count() == 0) return;
  const std::string file = path == kStandardInputName ? "standard input" : path;
  const std::string first = DescribeWarning(warnings.Kept().front());
  if (warnings.Count() == 1) return Note(file + ": warning: " + first);
  Note(file + ": " + std::to_string(warnings.Count()) + " warnings, the first: " + first + "; " + outcome.checkCommand +
       " lists them all");
}

std::optional<int> CommandRun::RunFiles(size_t count, const std::function<FileOutcome(size_t)>& work,
                                        const std::function<void(size_t, FileOutcome&)>& deliver, Progress& progress,
                                        const std::function<void(size_t)>& whileWaiting) {
  try {
    RunInOrder(count, options_.jobs, work, deliver, progress, whileWaiting);
  } catch (const Interrupted&) {
    return kExitInterrupted;
  } catch (const Failure& failure) {
    Tell(failure);
    return kExitFailed;
  }
  progress.Finish();
  return std::nullopt;
}

bool CommandRun::NothingSelected() {
  // Decided once, on the sessions the files gave (a command may count
  // fewer afterwards, those a printer took).
  if (nothingJudged_) return nothingTold_;
  nothingJudged_ = true;
  if (!readsSessions_ || summary_.files == 0 || summary_.sessionsReported > 0) return false;
  if (summary_.failedFiles == summary_.files && !salvaged_) return false;  // each failure told already
  nothingTold_ = true;
  if (summary_.sessionsRead == 0) {
    Tell(std::string(salvaged_ ? "--salvage kept no session record" : "no session record was read") +
         ": nothing written");
  } else {
    Tell("the filters selected none of the " + Counted(summary_.sessionsRead, "session", "sessions") +
         " read: nothing written");
  }
  return true;
}

int CommandRun::Finish(Output* output) {
  // Nothing succeeded, or nothing was selected: no output is made (and an
  // appended file stays as it was), so that the next run is not refused by
  // an empty file.
  const bool nothing = NothingSelected();
  if (output && summary_.files > 0 && (nothing || (summary_.failedFiles == summary_.files && !salvaged_))) {
    output->Abandon();
    output = nullptr;
    summary_.where.clear();
  }
  if (output) {
    try {
      output->Commit();
    } catch (const Failure& failure) {
      Tell(failure);
      return kExitFailed;
    }
    summary_.bytesWritten = output->BytesWritten();
    if (summary_.where.empty()) summary_.where = output->Where();
  }
  if (Summarising()) {
    try {
      WriteAll(kStandardError, "vigilon-support " + name_ + ": " + ShownText(SummaryLine(summary_)) + "\n");
    } catch (const BasicError&) {
    }
  }
  return failed_ ? kExitFailed : 0;
}

bool CommandRun::Summarising() const { return !options_.quiet && (options_.verbose || IsTerminal(kStandardError)); }

void AddWarningsAbout(tables::AboutItems& about, const std::string& path, const FileOutcome& outcome) {
  const ReadingWarnings& warnings = outcome.warnings;
  if (warnings.Count() == 0) return;
  about.emplace_back("warnings", path + ": " + Counted(warnings.Count(), "warning", "warnings"));
  for (const ReadingWarning& warning : warnings.Kept())
    about.emplace_back("warning", path + ": " + DescribeWarning(warning));
}

FileOutcome WalkDataFile(const std::string& path, const StudyOptions& study, const RecordFilter& filter,
                         Progress& progress, const SessionWalk& walk) {
  FileOutcome outcome;
  std::uint64_t counted = 0;
  std::optional<FileEngine> held;
  long whole = 0;                  // sessions read whole
  std::uint64_t wholeThrough = 0;  // where the last of them ends
  try {
    FileEngine& engine = held.emplace();
    EngineState& program = engine.program();
    program.study.conditionHidden = study.hideCondition;
    // The data file first, so that a missing one is named as such.
    DataFileReader reader = engine.OpenData(path);
    engine.LoadStudy(FindSpecFile(path, study.spec));
    reader.JudgeFit();
    if (study.strict) reader.Strict();
    auto countBytes = [&] {
      std::uint64_t now = reader.BytesRead();
      progress.AddBytes(now - counted);
      counted = now;
    };
    // Sessions, and after each sequence section more sessions (a merged
    // archive), to the end of the file.
    for (DataFileReader::Item item; (item = reader.Next()) != DataFileReader::Item::End;) {
      if (item == DataFileReader::Item::SequenceStart) {
        if (walk.onSection) walk.onSection(engine, reader);
        countBytes();
        continue;
      }
      ++outcome.sessionsRead;
      progress.AddTally(1);
      MaskCondition(program.record, program.study);
      if (filter.Accepts(program.record, reader.RecordPosition())) {
        ++outcome.sessionsReported;
        if (walk.onSession) walk.onSession(engine, reader);
      }
      whole = outcome.sessionsRead;
      wholeThrough = reader.BytesRead();
      countBytes();
    }
    if (walk.onEnd) walk.onEnd(engine, reader);
    countBytes();
    engine.CloseAll();
    if (walk.bytes) outcome.bytes = walk.bytes(engine);
    outcome.warnings = reader.Warnings();
    if (outcome.warnings.Count() > 0) outcome.checkCommand = CheckCommandLine(path, study.spec);
  } catch (Failure& failure) {
    if (failure.file.empty()) failure.file = path;
    outcome.bytes.clear();
    if (study.salvage && held && IsContentFailure(failure)) {
      const std::string kept = whole == 1 ? std::string("the 1 whole session record")
                                          : Counted(whole, "whole session record", "whole session records");
      failure.reason = FailureReason(failure) + "; --salvage kept " + kept + " before it (the file stopped at byte " +
                       std::to_string(wholeThrough) + ")";
      try {
        held->CloseAll();
        if (walk.bytes) outcome.bytes = walk.bytes(*held);
        outcome.sessionsReported = std::min(outcome.sessionsReported, whole);
        outcome.salvagedFailure = std::move(failure);
        return outcome;
      } catch (Failure& later) {
        failure = std::move(later);
        if (failure.file.empty()) failure.file = path;
      }
    }
    outcome.failure = std::move(failure);
    outcome.bytes.clear();
  }
  return outcome;
}

}  // namespace vigilon::cli

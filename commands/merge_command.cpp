// merge: job 2's merge of any number of sources, in the order given.

#include "commands/command.h"
#include "commands/runner/ordered_output.h"
#include "engine/data/data_fit.h"
#include "engine/merge/merge_copy.h"

namespace vigilon::cli {

namespace {

struct MergeOptions {
  CommonOptions common;
  std::string output;
  bool append = false;
  bool force = false;
  std::vector<std::string> sources;
};

// The copy is field by field, as job 2's always was: what that changed is
// told, with the first line it changed (shown escaped).
void TellChanges(CommandRun& run, const std::string& source, const MergeChanges& first, long changedLines) {
  auto cut = [](const std::string& text) { return text.size() < MergeChanges::kShown ? text : text + "..."; };
  run.Note("warning: the merge changed " + std::to_string(changedLines) + (changedLines == 1 ? " line" : " lines") +
           " of its sources, as it copies field by field (a line of several fields gives a line each; blanks "
           "around a field, quotes and NUL bytes are dropped; lines end in CR LF); the first: " +
           source + " line " + std::to_string(first.firstLine) + ", \"" + cut(first.before) + "\" → \"" +
           cut(first.after) + "\"");
}

int RunMerge(const MergeOptions& o) {
  // One source at a time, as job 2 merges: a source is held whole while it
  // is copied, so the memory is the largest source, whatever --jobs says.
  CommonOptions common = o.common;
  common.jobs = 1;
  CommandRun run("merge", common);
  run.ReadsNoSessions();
  std::unique_ptr<Output> output = run.OpenOutput(o.output, o.append, o.force);
  if (!output) return kExitFailed;
  OrderedOutput ordered(o.sources.size(), output.get());
  auto progress = run.MakeProgress(o.sources);
  HeldBytes held;  // the one worker's
  std::vector<char> endsWithSection(o.sources.size(), 0);
  std::vector<MergeChanges> changes(o.sources.size());
  long changedLines = 0;               // of the sources merged
  std::optional<size_t> firstChanged;  // the source of the first
  auto work = [&](size_t i) {
    FileOutcome outcome;
    try {
      FileEngine engine;
      ErrorTrap& trap = engine.trap();
      trap.Arm(TrapForm::RetryOrQuit);
      trap.Run([&] { engine.files().OpenForReading(o.sources[i], Channel::MergeSource); });
      // One buffer serves every source, as in job 2: no new memory to fault
      // in for each.
      HeldBytes& source = held;
      ReadWholeMergeSource(engine.program(), source);
      trap.Run([&] { engine.files().CloseFile(Channel::MergeSource); });
      progress->AddBytes(source.size());
      endsWithSection[i] = EndsWithSequenceEntry(std::string_view(source.data(), source.size()));
      FileBytes& bytes = ordered.Of(i);
      changes[i] = ForEachMergedBatch(source, [&](std::string_view lines) { bytes.Append(lines); });
    } catch (Failure& failure) {
      if (failure.file.empty()) failure.file = o.sources[i];
      outcome.failure = std::move(failure);
    }
    return outcome;
  };
  auto deliver = [&](size_t i, FileOutcome& outcome) {
    ordered.Deliver(i, outcome);
    run.Deliver(o.sources[i], outcome, nullptr);
    if (!outcome.failure && changes[i].lines > 0) {
      changedLines += changes[i].lines;
      if (!firstChanged) firstChanged = i;
    }
    // The menu's jobs end a data file's sessions at its first sequence
    // section: what follows one in the merged file they never read.
    if (!outcome.failure && endsWithSection[i] && i + 1 < o.sources.size())
      run.Note("warning: " + o.sources[i] + " ends with a behaviour sequence section and is not the last source: " +
               "the menu's jobs stop reading " + o.output + " there (the commands read on)");
  };
  auto whileWaiting = [&](size_t i) { ordered.WhileWaiting(i); };
  if (auto status = run.RunFiles(o.sources.size(), work, deliver, *progress, whileWaiting)) return *status;
  if (firstChanged) TellChanges(run, o.sources[*firstChanged], changes[*firstChanged], changedLines);
  return run.Finish(output.get());
}

}  // namespace

void AddMergeCommand(CLI::App& app, CommandAction& chosen) {
  auto o = std::make_shared<MergeOptions>();
  CLI::App* command = app.add_subcommand("merge", "Merge data files as MERGE FILES does, in the order given.");
  command->add_option("-o,--output", o->output, "the new file")->required()->type_name("NEW");
  CLI::Option* append = command->add_flag("--append", o->append, "add to an existing file (as the menu's job 2 does)");
  command->add_flag("--force", o->force, "replace the file when it exists")->excludes(append);
  AddCommonOptions(*command, o->common);
  AddDataFiles(*command, o->sources, "SOURCE");
  command->callback([o, &chosen] { chosen = [o] { return RunMerge(*o); }; });
}

}  // namespace vigilon::cli

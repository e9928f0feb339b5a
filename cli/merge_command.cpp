// merge: job 2's merge of any number of sources, in the order given.

#include "cli/command.h"
#include "merge/merge_dialogue.h"

namespace vigilon::cli {

namespace {

// The one output is opened first; then a worker reads each source whole on an engine of its own
// and gathers its merged lines in memory. The delivery step hands each source's outcome to the run
// together with that output. A source's failure is caught in its worker and travels in the
// outcome.
struct MergeOptions {
  CommonOptions common;
  std::string output;
  bool append = false;
  std::vector<std::string> sources;
};

int RunMerge(const MergeOptions& o) {
  CommandRun run("merge", o.common);
  std::unique_ptr<Output> output = run.OpenOutput(o.output, o.append);
  // Without an output no source is read.
  if (!output) return kExitFailed;
  auto progress = run.MakeProgress(o.sources);
  auto work = [&](size_t i) {
    FileOutcome outcome;
    try {
      EngineRig rig;
      ErrorTrap& trap = rig.trap();
      // Armed before the first guarded step, so that opening, reading and closing all fail under
      // the same form.
      trap.Arm(TrapForm::RetryOrQuit);
      trap.Run([&] { rig.files().OpenForReading(o.sources[i], Channel::MergeSource); });
      HeldBytes source = trap.Run([&] { return rig.files().ReadRemainingBytes(Channel::MergeSource); });
      trap.Run([&] { rig.files().CloseFile(Channel::MergeSource); });
      progress->AddBytes(source.size());
      ForEachMergedBatch(source, [&](std::string_view lines) { outcome.bytes.append(lines); });
    } catch (Failure& failure) {
      failure.file = o.sources[i];
      outcome.failure = std::move(failure);
      // Batches may have been added before the failure; clearing them keeps part of a source from
      // being delivered.
      outcome.bytes.clear();
    }
    return outcome;
  };
  auto deliver = [&](size_t i, FileOutcome& outcome) { run.Deliver(o.sources[i], outcome, output.get()); };
  if (auto status = run.RunFiles(o.sources.size(), work, deliver, *progress)) return *status;
  return run.Finish(output.get());
}

}  // namespace

void AddMergeCommand(CLI::App& app, CommandAction& chosen) {
  auto o = std::make_shared<MergeOptions>();
  CLI::App* command = app.add_subcommand("merge", "Merge data files as MERGE FILES does, in the order given.");
  command->add_option("-o,--output", o->output, "the new file")->required()->type_name("NEW");
  command->add_flag("--append", o->append, "add to an existing file (as the menu's job 2 does)");
  AddCommonOptions(*command, o->common);
  AddDataFiles(*command, o->sources, "SOURCE");
  command->callback([o, &chosen] { chosen = [o] { return RunMerge(*o); }; });
}

}  // namespace vigilon::cli

// agree: the agreement of two observers who scored the same tests, one data
// file each: per behaviour the ICC of the interval seconds, Cohen's kappa of
// occurrence per interval, and over the sessions' totals Pearson's r and
// Bland and Altman's limits; Cohen's kappa of the behaviour sequences.

#include <cstdlib>
#include <ctime>
#include <optional>

#include "tables/agreement_table.h"
#include "agreement/observers.h"
#include "cli/command.h"
#include "cli/spec_file_finder.h"
#include "cli/table_set.h"
#include "host/errno_codes.h"
#include "host/posix_file_system.h"
#include "host/spill_file.h"
#include "text/charset.h"
#include "text/shown_text.h"
#include "version.h"

namespace vigilon::cli {

namespace {

using agreement::ObserverAgreement;
using agreement::Pairing;
using agreement::SessionId;

// Sets up and runs the agree subcommand: the parser fills one options object, and the stored
// action hands it to RunAgree. The first data file is walked to its end, its sessions and first
// sequence section going into an ObserverAgreement; the second is then walked and each of its
// sessions paired against what the first left there. That order is fixed, because the study of the
// first file also sets the behaviour count and names that the second is checked against. The
// results and the first file's unpaired sessions are asked for after both walks, then go to a
// TableSet or to standard output.
struct AgreeOptions {
  CommonOptions common;
  StudyOptions study;
  RecordFilter filter;
  std::string pair = "time";
  std::string format;
  std::string output;
  bool force = false;
  std::vector<std::string> data;
};

// People is the text for reading; FormOf picks it when neither a format nor an output is given.
enum class Form { People, Csv, Tsv, Xlsx };

// A given --format wins over the name of the output. Without one, "out.xlsx" gives a workbook,
// while "out.tsv" or a plain folder name gives Csv. The ending must be in small letters with at
// least one character before it, so a bare ".xlsx" is Csv too.
Form FormOf(const AgreeOptions& o) {
  if (o.format == "xlsx") return Form::Xlsx;
  if (o.format == "tsv") return Form::Tsv;
  if (o.format == "csv") return Form::Csv;
  if (o.output.empty()) return Form::People;
  const bool workbook = o.output.size() > 5 && o.output.compare(o.output.size() - 5, 5, ".xlsx") == 0;
  return workbook ? Form::Xlsx : Form::Csv;
}

std::string Now() {
  // The stamp takes 20 characters and its closing zero, well within the 32.
  char text[32];
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// Turns the texts of the record into UTF-8, so that notes and table rows can use them as they are;
// position becomes the record number that Named prints.
SessionId IdOf(const SessionRecord& record, long position) {
  return {position, PcTextToUtf8(record.subjectName), PcTextToUtf8(record.testDate), PcTextToUtf8(record.testTime)};
}

// "record 3 (RAT03, 06-22-87, 09:00:00)"
std::string Named(const SessionId& session) {
  return "record " + std::to_string(session.record) + " (" + session.subject + ", " + session.date + ", " +
         session.time + ")";
}

// A failure of the data file being read, named by the walk.
[[noreturn]] void FailOfFile(const std::string& reason) {
  Failure failure;
  failure.reason = reason;
  throw failure;
}

// Reads the entries of the first sequence section of a file into `add`.
void ReadSection(DataFileReader& reader, const SessionRecord& record,
                 const std::function<void(std::optional<int>)>& add) {
  if (record.headerLine.empty() && reader.AtEnd()) return;  // an empty last line begins none
  // A behaviour without a slot is still handed on, as an empty entry, so that the entries after it
  // keep their place in the sequence.
  auto slotOf = [](double behaviour) -> std::optional<int> {
    const int slot = SequenceBehaviourSlot(behaviour);
    return slot >= 0 ? std::optional<int>(slot) : std::nullopt;
  };
  // The reader already holds the first entry, so the loop starts at the subject of the second.
  // With entries (1, 3) and (1, 5) and then a lone 2, add is called for behaviour 3, for behaviour
  // 5, and once with an empty entry.
  add(slotOf(reader.FirstSequenceEntry().behaviour));
  while (!reader.AtEnd()) {
    reader.ReadSequenceNumber();  // the subject
    if (reader.AtEnd()) {
      add(std::nullopt);  // cut off after its subject
      break;
    }
    add(slotOf(reader.ReadSequenceNumber()));
  }
}

int RunAgree(const AgreeOptions& o) {
  CommandRun run("agree", o.common);
  const Form form = FormOf(o);
  // Tested before any file is touched: standard output takes only the text forms, and the last
  // branch of RunAgree relies on never meeting Xlsx.
  if (form == Form::Xlsx && o.output.empty()) {
    run.Note("--format xlsx writes a workbook: give -o FILE.xlsx");
    return kExitBadUse;
  }
  const std::string& firstPath = o.data[0];
  const std::string& secondPath = o.data[1];
  std::unique_ptr<TableSet> outputs;
  if (!o.output.empty()) {
    // The outputs are set up before either file is read, so that a failure here ends the command
    // before the long work begins.
    try {
      const tables::ExportFormat format = form == Form::Xlsx  ? tables::ExportFormat::Xlsx
                                          : form == Form::Tsv ? tables::ExportFormat::Tsv
                                                              : tables::ExportFormat::Csv;
      const std::vector<std::string> names(std::begin(agreement::kTableNames), std::end(agreement::kTableNames));
      outputs = std::make_unique<TableSet>(o.output, format, names, o.force);
    } catch (const Failure& failure) {
      run.Tell(failure);
      return kExitFailed;
    }
  }
  // The parser lets through only "time" and "position", so whatever is not "position" is time.
  const auto by = o.pair == "position" ? agreement::PairBy::Position : agreement::PairBy::Time;
  const std::string otherIn = by == agreement::PairBy::Time ? "no session of the same subject, date and time in "
                                                             : "no session at its place in ";
  // Empty until firstStudy runs, since the number of behaviours it is built with is known only
  // once the first file's study is at hand.
  std::optional<ObserverAgreement> agreement;
  int behaviours = 0;
  int firstIntervals = 0;
  agreement::BehaviourNames names;
  tables::KeptTable unpaired = agreement::UnpairedTable();
  auto progress = run.MakeProgress(o.data);

  // What the values cannot be kept in fails the file being read.
  auto kept = [](const std::function<void()>& step) {
    // The handlers at the end of RunAgree name Interrupted and Failure, so a BasicError from
    // keeping values is turned into a Failure that carries its cause.
    try {
      step();
    } catch (const BasicError& error) {
      Failure cause;
      cause.error = error;
      FailOfFile("its values cannot wait on the disk: " + FailureReason(cause));
    }
  };
  // Called from every callback of the first walk, since any of them may come first; the calls
  // after the first return at once. It must run before agreement is used. The names get an empty
  // entry at 0, so that behaviour b is names[b].
  auto firstStudy = [&](FileEngine& rig) {
    if (agreement) return;
    const StudyParameters& study = rig.program().study;
    behaviours = static_cast<int>(study.behaviourCount);
    names.assign(1, "");
    for (int b = 1; b <= behaviours; ++b) names.push_back(PcTextToUtf8(study.behaviourDescriptions[static_cast<size_t>(b)]));
    kept([&] { agreement.emplace(by, behaviours, [] { return std::make_unique<SpillFile>(); }); });
  };
  bool secondChecked = false;
  // The counterpart of firstStudy for the second file, done once. Another number of behaviours
  // fails the file; another description under the same number only gives a warning, and the
  // comparison goes on by number.
  auto secondStudy = [&](FileEngine& rig) {
    if (secondChecked) return;
    secondChecked = true;
    const StudyParameters& study = rig.program().study;
    if (static_cast<int>(study.behaviourCount) != behaviours)
      FailOfFile("its study has " + std::to_string(study.behaviourCount) + " behaviours and that of " + firstPath +
                 " " + std::to_string(behaviours) + ": the observers must score the same behaviours");
    for (int b = 1; b <= behaviours; ++b)
      if (PcTextToUtf8(study.behaviourDescriptions[static_cast<size_t>(b)]) != names[static_cast<size_t>(b)])
        run.Note("warning: " + secondPath + ": behaviour " + std::to_string(b) + " is " +
                 PcTextToUtf8(study.behaviourDescriptions[static_cast<size_t>(b)]) + " in its study and " +
                 names[static_cast<size_t>(b)] + " in that of " + firstPath + "; the tables name the first");
  };

  try {
    // The first observer's file: indexed, its values kept.
    SessionWalk first;
    // Counts the sequence sections of the file being walked. Both walks use it, each in its own
    // callback.
    long sections = 0;
    // Paired by position: the first file's subjects, a slot of 6 bytes
    // (length, then up to 5 characters) per record, to name pairs whose
    // subjects differ.
    std::string firstSubjects;
    constexpr size_t kSlot = 6;
    first.onSession = [&](FileEngine& rig, DataFileReader& reader) {
      firstStudy(rig);
      if (by == agreement::PairBy::Position) {
        const std::string& subject = rig.program().record.subjectName;
        // Positions count from 1, so record 3 grows the string to 18 bytes and its slot starts at
        // byte 12. A position passed over leaves a slot of zero bytes, which reads as an empty
        // subject.
        firstSubjects.resize(static_cast<size_t>(reader.RecordPosition()) * kSlot, '\0');
        char* slot = firstSubjects.data() + (static_cast<size_t>(reader.RecordPosition()) - 1) * kSlot;
        // The length is capped at 5, the most that copy puts into the slot. Copy adds no closing
        // zero, so this byte is what tells where the subject ends: "RAT03" is stored as 5 and its
        // five characters.
        slot[0] = static_cast<char>(std::min<size_t>(subject.size(), kSlot - 1));
        subject.copy(slot + 1, kSlot - 1);
      }
      firstIntervals = static_cast<int>(rig.program().dataFile.intervals);
      kept([&] {
        agreement->First(IdOf(rig.program().record, reader.RecordPosition()), rig.program().record, firstIntervals);
      });
    };
    first.onSection = [&](FileEngine& rig, DataFileReader& reader) {
      firstStudy(rig);
      // Only the first section of a file enters the comparison; later ones are left before
      // anything of them is read here.
      if (sections++ > 0) return;
      ReadSection(reader, rig.program().record, [&](std::optional<int> slot) { kept([&] { agreement->FirstEntry(slot); }); });
    };
    // Covers a file in which neither callback above was called: without this, agreement would
    // still be empty when UnpairedFirst and Results are called on it.
    first.onEnd = [&](FileEngine& rig, DataFileReader&) { firstStudy(rig); };
    FileOutcome outcome = WalkDataFile(firstPath, o.study, o.filter, *progress, first);
    run.Deliver(firstPath, outcome, nullptr);
    // Without the first observer's values there is nothing to pair with, so the second file is not
    // opened.
    if (outcome.failure) {
      progress->Finish();
      return run.Finish(nullptr);
    }

    // The second observer's file: each session paired as it comes.
    SessionWalk second;
    // The counter still holds the first file's sections; if it were not reset, the second file's
    // first section would be skipped as a later one.
    sections = 0;
    second.onSession = [&](FileEngine& rig, DataFileReader& reader) {
      secondStudy(rig);
      const SessionId id = IdOf(rig.program().record, reader.RecordPosition());
      const int intervals = static_cast<int>(rig.program().dataFile.intervals);
      Pairing pairing;
      kept([&] { pairing = agreement->Second(id, rig.program().record, intervals); });
      if (by == agreement::PairBy::Position && pairing.kind == Pairing::Kind::Paired) {
        // Finds the slot written in the first walk: first record 2 starts at byte 6, its length is
        // there and its characters begin at byte 7.
        const size_t at = (static_cast<size_t>(pairing.firstRecord) - 1) * kSlot;
        const std::string theirs = firstSubjects.substr(at + 1, static_cast<unsigned char>(firstSubjects[at]));
        if (theirs != id.subject)
          run.Note("warning: " + secondPath + ": record " + std::to_string(id.record) + " (subject " + id.subject +
                   ") is paired with record " + std::to_string(pairing.firstRecord) + " of " + firstPath +
                   " (subject " + theirs + "): their subjects differ");
      }
      std::string reason;
      // An unpaired session and one whose partner has another number of intervals, say 120 against
      // 60, both get a note and a row in the unpaired table. A properly paired session returns
      // here and leaves neither.
      if (pairing.kind == Pairing::Kind::Unpaired) {
        reason = otherIn + firstPath;
      } else if (pairing.kind == Pairing::Kind::IntervalsDiffer) {
        reason = "its " + std::to_string(intervals) + " intervals differ from the " +
                 std::to_string(pairing.firstIntervals) + " of record " + std::to_string(pairing.firstRecord) +
                 " of " + firstPath + ": left out";
      } else {
        return;
      }
      run.Note(secondPath + ": " + Named(id) + ": " + reason);
      unpaired.rows.push_back(agreement::UnpairedRow(secondPath, id, intervals, reason));
    };
    second.onSection = [&](FileEngine& rig, DataFileReader& reader) {
      secondStudy(rig);
      if (sections++ > 0) return;
      ReadSection(reader, rig.program().record, [&](std::optional<int> slot) { agreement->SecondEntry(slot); });
    };
    second.onEnd = [&](FileEngine& rig, DataFileReader&) { secondStudy(rig); };
    outcome = WalkDataFile(secondPath, o.study, o.filter, *progress, second);
    run.Deliver(secondPath, outcome, nullptr);
    progress->Finish();
    // A failure in the second file ends the command before any table is written, although sessions
    // may have been paired by then.
    if (outcome.failure) return run.Finish(nullptr);

    // The first file's sessions that no session of the second met. Those
    // whose interval counts differ were named with the second's.
    for (const auto& [id, intervals] : agreement->UnpairedFirst()) {
      const std::string reason = otherIn + secondPath;
      run.Note(firstPath + ": " + Named(id) + ": " + reason);
      unpaired.rows.push_back(agreement::UnpairedRow(firstPath, id, intervals, reason));
    }
    const agreement::AgreementResults results = agreement->Results();
    // Comes before the test for no pairs, so that a filter that selected nothing is not reported
    // as a failure to pair.
    if (run.NothingSelected()) return run.Finish(nullptr);
    if (results.pairedSessions == 0) {
      run.Tell(firstPath + " and " + secondPath + ": no session paired by " +
               (by == agreement::PairBy::Time ? "subject, date and time" : "position") + ": nothing written");
      return run.Finish(nullptr);
    }
    const tables::KeptTable table = agreement::AgreementTable(results, names);
    if (outputs) {
      // The agreement table stands first and the unpaired one second, the order in which the help
      // of --output names their files.
      const tables::KeptTable* const written[] = {&table, &unpaired};
      // A workbook passes Csv here as well; TableSet was told its real format when it was made.
      outputs->WriteTables(written, form == Form::Tsv ? tables::TextFormat::Tsv : tables::TextFormat::Csv,
                     {{"program", "vigilon-support agree"},
                      {"version", kVersion},
                      {"computed", Now()},
                      {"first_observer", firstPath},
                      {"second_observer", secondPath},
                      {"spec_file", FindSpecFile(firstPath, o.study.spec)},
                      {"spec_file", FindSpecFile(secondPath, o.study.spec)},
                      {"paired_by", by == agreement::PairBy::Time ? "subject, date and time" : "position"},
                      {"paired_sessions", std::to_string(results.pairedSessions)}});
      run.summary().bytesWritten = outputs->BytesWritten();
      run.summary().where = outputs->Where();
      // Done only after the new tables are written: a failed write throws past this line, and the
      // earlier tables are not removed by it.
      outputs->RemoveEarlier(run);
    } else {
      // Standard output gets the agreement table alone. The sessions left out have each had a note
      // already, and the heading for people gives their number.
      std::string bytes;
      if (form == Form::People) {
        const std::string heading =
            firstPath + " and " + secondPath + ": " + std::to_string(results.pairedSessions) +
            (results.pairedSessions == 1 ? " session" : " sessions") + " paired by " +
            (by == agreement::PairBy::Time ? "subject, date and time" : "position") + ", " +
            std::to_string(results.pairedIntervals) + " intervals; " + std::to_string(unpaired.rows.size()) +
            " left out";
        bytes = agreement::PeopleText(heading, table);
      } else {
        bytes = tables::TableText(table, form == Form::Csv ? tables::TextFormat::Csv : tables::TextFormat::Tsv);
      }
      StandardOutput out;
      out.Write(bytes);
      run.summary().bytesWritten = out.BytesWritten();
      run.summary().where = out.Where();
    }
  } catch (const Interrupted&) {
    return kExitInterrupted;
  } catch (const Failure& failure) {
    run.Tell(failure);  // an output failed: nothing of it is left
    return kExitFailed;
  }
  return run.Finish(nullptr);
}

}  // namespace

void AddAgreeCommand(CLI::App& app, CommandAction& chosen) {
  // The parser keeps references to these fields and fills them after this function has returned.
  // The callback's copy of the shared pointer keeps them alive until then.
  auto o = std::make_shared<AgreeOptions>();
  CLI::App* command = app.add_subcommand(
      "agree",
      "Compare two observers who scored the same tests, one data file each: per behaviour the ICC(2,1) of the "
      "interval seconds, Cohen's kappa and percent agreement of occurrence per interval, and over the sessions' "
      "totals Pearson's r and the Bland-Altman limits of agreement; Cohen's kappa of the behaviour sequences. "
      "Without -o a text for people on standard output.");
  AddStudyOptions(*command, o->study);
  AddFilterOptions(*command, o->filter);
  command->add_option("--pair", o->pair,
                      "pair sessions by subject, date and start time (time, the default) or by their place in the "
                      "files (position)")
      ->check(CLI::IsMember({"time", "position"}))
      ->type_name("HOW");
  command->add_option("--format", o->format,
                      "csv, tsv or xlsx (default: csv, xlsx when -o ends in .xlsx); without -o, csv and tsv write "
                      "the agreement table to standard output")
      ->check(CLI::IsMember({"csv", "tsv", "xlsx"}))
      ->type_name("FORMAT");
  command->add_option("-o,--output", o->output,
                      "csv, tsv: the folder of the tables (DIR/agreement.csv, DIR/unpaired.csv; made, with the "
                      "folders above it, when missing); xlsx: the workbook")
      ->type_name("PATH");
  command->add_flag("--force", o->force,
                    "replace outputs that exist; in a folder of tables, also remove the earlier ones this run does "
                    "not write (it may hold nothing else)");
  AddCommonOptions(*command, o->common);
  // Exactly two paths are accepted, which is why RunAgree can take data[0] and data[1] without a
  // test. Their order matters: the first file gives the names in the tables.
  command->add_option("DATA", o->data, "the first observer's data file, then the second's")
      ->required()
      ->expected(2);
  // Parsing only stores the action; the caller runs it later. The inner function holds the options
  // itself, while chosen is held by reference and must outlive the parsing.
  command->callback([o, &chosen] { chosen = [o] { return RunAgree(*o); }; });
}

}  // namespace vigilon::cli

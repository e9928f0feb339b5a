// agree: the agreement of two observers who scored the same tests, one data
// file each: per behaviour the ICC of the interval seconds, Cohen's kappa of
// occurrence per interval, and over the sessions' totals Pearson's r and
// Bland and Altman's limits; Cohen's kappa of the behaviour sequences.

#include <cstdlib>
#include <ctime>
#include <optional>

#include "analysis/tables/agreement_table.h"
#include "analysis/agreement/observers.h"
#include "commands/command.h"
#include "commands/spec_file_finder.h"
#include "commands/outputs/command_tables.h"
#include "host/errno_codes.h"
#include "host/posix_file_system.h"
#include "host/spill_file.h"
#include "engine/text/charset.h"
#include "engine/text/shown_text.h"
#include "version.h"

namespace vigilon::cli {

namespace {

using agreement::ObserverAgreement;
using agreement::Pairing;
using agreement::SessionId;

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

enum class Form { People, Csv, Tsv, Xlsx };

// An explicit --format wins over the name: -o t.xlsx with --format csv gives a folder of CSV files
// called t.xlsx. The ending of the output name counts only when no format was given, and with
// neither format nor output the result is text for people.
Form FormOf(const AgreeOptions& o) {
  if (o.format == "xlsx") return Form::Xlsx;
  if (o.format == "tsv") return Form::Tsv;
  if (o.format == "csv") return Form::Csv;
  if (o.output.empty()) return Form::People;
  // The name must be longer than the ending, so a.xlsx (6 characters) is a workbook and a bare
  // .xlsx is not. Case matters: A.XLSX is taken as a folder of CSV files.
  const bool workbook = o.output.size() > 5 && o.output.compare(o.output.size() - 5, 5, ".xlsx") == 0;
  return workbook ? Form::Xlsx : Form::Csv;
}

// The time in UTC, as the Z at its end says. The text takes 20 characters and its final null, well
// within the 32.
std::string Now() {
  char text[32];
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// The identity of a session with its texts in UTF-8. Both files go through here, so their sessions
// are compared and shown in the same form; position counts records from 1.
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
  auto slotOf = [](double behaviour) -> std::optional<int> {
    const int slot = SequenceBehaviourSlot(behaviour);
    return slot >= 0 ? std::optional<int>(slot) : std::nullopt;
  };
  // The first entry has a call of its own and must be added before the later ones are read, since
  // the sequence is kept in the order of these calls.
  add(slotOf(reader.FirstSequenceEntry().behaviour));
  // An entry cut off after its subject has no behaviour.
  reader.ReadLaterEntries(
      [&](double, std::optional<double> behaviour) { add(behaviour ? slotOf(*behaviour) : std::nullopt); });
}

// One run of agree: the two files read in turn, the first indexed with its
// values kept, the second's sessions paired as they come, then the tables.
class AgreeRun {
 public:
  // The members are set in the order of their declaration, not of this list, so by_ has to stay
  // declared before otherIn_, which reads it. Any pair other than "position" means time; the
  // command line admits only those two.
  explicit AgreeRun(const AgreeOptions& o)
      : o_(o),
        run_("agree", o.common),
        form_(FormOf(o)),
        by_(o.pair == "position" ? agreement::PairBy::Position : agreement::PairBy::Time),
        otherIn_(by_ == agreement::PairBy::Time ? "no session of the same subject, date and time in "
                                                : "no session at its place in "),
        unpaired_(agreement::UnpairedTable()) {}

  // Opens the outputs before reading anything, so a refused output is told before any time goes
  // into the data. The first file must be read whole before the second, whose sessions are looked
  // up among those kept from it.
  int Run() {
    // Only --format xlsx leads here, because FormOf takes a workbook from the name only when there
    // is an output.
    if (form_ == Form::Xlsx && o_.output.empty()) {
      run_.Note("--format xlsx writes a workbook: give -o FILE.xlsx");
      return kExitBadUse;
    }
    if (!OpenOutputs()) return kExitFailed;
    progress_ = run_.MakeProgress(o_.data);
    try {
      // When the first file fails the second is not read. The failure has already been delivered
      // by then, so Finish has only to close the run.
      if (!ReadFirst() || !ReadSecond()) return run_.Finish(nullptr);
      // Must wait for the end of the second file: until then a session of the first may still find
      // its partner.
      TellUnpairedFirst();
      const agreement::AgreementResults results = agreement_->Results();
      if (run_.NothingSelected()) return run_.Finish(nullptr);
      // Sessions were read but none paired, so the run ends before Write and makes no tables
      // without a result.
      if (results.pairedSessions == 0) {
        run_.Tell(First() + " and " + Second() + ": no session paired by " + PairedBy() + ": nothing written");
        return run_.Finish(nullptr);
      }
      Write(results);
    } catch (const Interrupted&) {
      return kExitInterrupted;
    } catch (const Failure& failure) {
      run_.Tell(failure);  // an output failed: nothing of it is left
      return kExitFailed;
    }
    return run_.Finish(nullptr);
  }

 private:
  // Paired by position: the first file's subjects, a slot of 6 bytes
  // (length, then up to 5 characters) per record, to name pairs whose
  // subjects differ.
  static constexpr size_t kSlot = 6;

  const std::string& First() const { return o_.data[0]; }
  const std::string& Second() const { return o_.data[1]; }
  std::string PairedBy() const { return by_ == agreement::PairBy::Time ? "subject, date and time" : "position"; }

  // True without -o as well: outputs_ then stays null, which is how Write knows to use standard
  // output.
  bool OpenOutputs() {
    if (o_.output.empty()) return true;
    try {
      const tables::ExportFormat format = form_ == Form::Xlsx  ? tables::ExportFormat::Xlsx
                                          : form_ == Form::Tsv ? tables::ExportFormat::Tsv
                                                               : tables::ExportFormat::Csv;
      const std::vector<std::string> names(std::begin(agreement::kTableNames), std::end(agreement::kTableNames));
      outputs_ = std::make_unique<CommandTables>(o_.output, format, names, o_.force);
    } catch (const Failure& failure) {
      run_.Tell(failure);
      return false;
    }
    return true;
  }

  // What the values cannot be kept in fails the file being read.
  static void Kept(const std::function<void()>& step) {
    // Run catches only Interrupted and Failure, so a BasicError from the kept values is turned
    // here into a Failure that carries its reason.
    try {
      step();
    } catch (const BasicError& error) {
      Failure cause;
      cause.error = error;
      FailOfFile("its values cannot wait on the disk: " + FailureReason(cause));
    }
  }

  // The first file's study sets the behaviours and begins the agreement.
  void FirstStudy(FileEngine& engine) {
    // Called from each hook of the walk, as whichever comes first has to set up the agreement;
    // later calls return at once.
    if (agreement_) return;
    const StudyParameters& study = engine.program().study;
    behaviours_ = static_cast<int>(study.behaviourCount);
    // Place 0 is a blank filler, so that names_[b] is the name of behaviour b, counted from 1 as
    // in the study.
    names_.assign(1, "");
    for (int b = 1; b <= behaviours_; ++b)
      names_.push_back(PcTextToUtf8(study.behaviourDescriptions[static_cast<size_t>(b)]));
    // The agreement gets a maker of spill files instead of a file. Making it is wrapped in Kept
    // too, so a disk error at this point also fails the file being read.
    Kept([&] { agreement_.emplace(by_, behaviours_, [] { return std::make_unique<SpillFile>(); }); });
  }

  // The second file's study must score the same behaviours; other names
  // are told.
  void SecondStudy(FileEngine& engine) {
    // The check runs once per run, at the first hook of the second file. It needs behaviours_ and
    // names_, so ReadFirst must have succeeded before.
    if (secondChecked_) return;
    secondChecked_ = true;
    const StudyParameters& study = engine.program().study;
    // A differing count stops the reading, since behaviour numbers could then not be matched
    // between the observers. Names that differ give only a warning each, and the numbers decide.
    if (static_cast<int>(study.behaviourCount) != behaviours_)
      FailOfFile("its study has " + std::to_string(study.behaviourCount) + " behaviours and that of " + First() + " " +
                 std::to_string(behaviours_) + ": the observers must score the same behaviours");
    for (int b = 1; b <= behaviours_; ++b)
      if (PcTextToUtf8(study.behaviourDescriptions[static_cast<size_t>(b)]) != names_[static_cast<size_t>(b)])
        run_.Note("warning: " + Second() + ": behaviour " + std::to_string(b) + " is " +
                  PcTextToUtf8(study.behaviourDescriptions[static_cast<size_t>(b)]) + " in its study and " +
                  names_[static_cast<size_t>(b)] + " in that of " + First() + "; the tables name the first");
  }

  // The first observer's file: indexed, its values kept. False when it failed.
  bool ReadFirst() {
    // The hooks run while WalkDataFile reads the file: each session is stored under its identity,
    // and the entries of the first sequence section are added in order.
    SessionWalk walk;
    long sections = 0;
    walk.onSession = [&](FileEngine& engine, DataFileReader& reader) {
      FirstStudy(engine);
      if (by_ == agreement::PairBy::Position) {
        const std::string& subject = engine.program().record.subjectName;
        // The text grows to the place of this record, so records passed over leave slots of zeros,
        // read as empty subjects. This relies on positions that rise: a smaller one would cut off
        // slots already filled.
        firstSubjects_.resize(static_cast<size_t>(reader.RecordPosition()) * kSlot, '\0');
        // Record 3 starts at byte (3 - 1) * 6 = 12: its length is in byte 12 and its characters in
        // bytes 13 to 17.
        char* slot = firstSubjects_.data() + (static_cast<size_t>(reader.RecordPosition()) - 1) * kSlot;
        slot[0] = static_cast<char>(std::min<size_t>(subject.size(), kSlot - 1));
        subject.copy(slot + 1, kSlot - 1);
      }
      const int intervals = static_cast<int>(engine.program().dataFile.intervals);
      Kept([&] {
        agreement_->First(IdOf(engine.program().record, reader.RecordPosition()), engine.program().record, intervals);
      });
    };
    walk.onSection = [&](FileEngine& engine, DataFileReader& reader) {
      FirstStudy(engine);
      // Only the first section counts. The counter is raised after the comparison, so the first
      // call sees 0 and goes on, and later ones return.
      if (sections++ > 0) return;
      ReadSection(reader, engine.program().record,
                  [&](std::optional<int> slot) { Kept([&] { agreement_->FirstEntry(slot); }); });
    };
    // A file without sessions or sections reaches only this hook. Without it agreement_ would stay
    // empty, and Run and ReadSecond use it unchecked once the first file has been read.
    walk.onEnd = [&](FileEngine& engine, DataFileReader&) { FirstStudy(engine); };
    FileOutcome outcome = WalkDataFile(First(), o_.study, o_.filter, *progress_, walk);
    run_.Deliver(First(), outcome, nullptr);
    // After a success the same progress goes on with the second file, so it is finished here only
    // on failure; ReadSecond finishes it in either case.
    if (outcome.failure) progress_->Finish();
    return !outcome.failure;
  }

  // The second observer's file: each session paired as it comes, those
  // that are not told. False when it failed.
  bool ReadSecond() {
    // Reads as ReadFirst does, but each session is looked up at once and its outcome goes to
    // Paired, so nothing of this file has to be indexed here.
    SessionWalk walk;
    long sections = 0;
    walk.onSession = [&](FileEngine& engine, DataFileReader& reader) {
      SecondStudy(engine);
      const SessionId id = IdOf(engine.program().record, reader.RecordPosition());
      const int intervals = static_cast<int>(engine.program().dataFile.intervals);
      Pairing pairing;
      Kept([&] { pairing = agreement_->Second(id, engine.program().record, intervals); });
      Paired(id, intervals, pairing);
    };
    walk.onSection = [&](FileEngine& engine, DataFileReader& reader) {
      SecondStudy(engine);
      if (sections++ > 0) return;
      ReadSection(reader, engine.program().record, [&](std::optional<int> slot) { agreement_->SecondEntry(slot); });
    };
    // Lets the studies be compared even when the second file holds no session.
    walk.onEnd = [&](FileEngine& engine, DataFileReader&) { SecondStudy(engine); };
    FileOutcome outcome = WalkDataFile(Second(), o_.study, o_.filter, *progress_, walk);
    run_.Deliver(Second(), outcome, nullptr);
    progress_->Finish();
    return !outcome.failure;
  }

  // A session of the second file as the pairing left it: paired with one
  // of another subject (told), or not paired (told and a row of its own).
  void Paired(const SessionId& id, int intervals, const Pairing& pairing) {
    // Only pairing by position can join different subjects; pairing by time has the subject in its
    // key.
    if (by_ == agreement::PairBy::Position && pairing.kind == Pairing::Kind::Paired) {
      const size_t at = (static_cast<size_t>(pairing.firstRecord) - 1) * kSlot;
      const std::string theirs = firstSubjects_.substr(at + 1, static_cast<unsigned char>(firstSubjects_[at]));
      if (theirs != id.subject)
        run_.Note("warning: " + Second() + ": record " + std::to_string(id.record) + " (subject " + id.subject +
                  ") is paired with record " + std::to_string(pairing.firstRecord) + " of " + First() + " (subject " +
                  theirs + "): their subjects differ");
    }
    // Stays empty for a proper pair, which returns below without a note or a row. With 10
    // intervals here against 12 in record 3 of the first file, the reason reads "its 10 intervals
    // differ from the 12 of record 3 of" that file.
    std::string reason;
    if (pairing.kind == Pairing::Kind::Unpaired) {
      reason = otherIn_ + First();
    } else if (pairing.kind == Pairing::Kind::IntervalsDiffer) {
      reason = "its " + std::to_string(intervals) + " intervals differ from the " +
               std::to_string(pairing.firstIntervals) + " of record " + std::to_string(pairing.firstRecord) + " of " +
               First() + ": left out";
    } else {
      return;
    }
    run_.Note(Second() + ": " + Named(id) + ": " + reason);
    // Each session left out is both told and given a row; the number of rows is later the "left
    // out" of the heading.
    unpaired_.rows.push_back(agreement::UnpairedRow(Second(), id, intervals, reason));
  }

  // The first file's sessions that no session of the second met. Those
  // whose interval counts differ were named with the second's.
  void TellUnpairedFirst() {
    // These rows follow those of the second file in the table, because they are known only after
    // it has been read.
    for (const auto& [id, intervals] : agreement_->UnpairedFirst()) {
      const std::string reason = otherIn_ + Second();
      run_.Note(First() + ": " + Named(id) + ": " + reason);
      unpaired_.rows.push_back(agreement::UnpairedRow(First(), id, intervals, reason));
    }
  }

  // The tables into their files, or the agreement table as text.
  void Write(const agreement::AgreementResults& results) {
    const tables::KeptTable table = agreement::AgreementTable(results, names_);
    if (outputs_) {
      // The agreement comes first and the unpaired sessions second; the order ties each table to
      // its output, so a new table needs its place both here and in kTableNames.
      const tables::KeptTable* const kept[] = {&table, &unpaired_};
      // The facts about the run are a list of pairs, not a map, so spec_file can stand twice:
      // first for the first observer's file, then for the second's.
      outputs_->WriteTables(kept, form_ == Form::Tsv ? tables::TextFormat::Tsv : tables::TextFormat::Csv,
                            {{"program", "vigilon-support agree"},
                             {"version", kVersion},
                             {"computed", Now()},
                             {"first_observer", First()},
                             {"second_observer", Second()},
                             {"spec_file", FindSpecFile(First(), o_.study.spec)},
                             {"spec_file", FindSpecFile(Second(), o_.study.spec)},
                             {"paired_by", PairedBy()},
                             {"paired_sessions", std::to_string(results.pairedSessions)}});
      run_.summary().bytesWritten = outputs_->BytesWritten();
      run_.summary().where = outputs_->Where();
      // Comes after the new tables are written: a failure in WriteTables throws past this line and
      // leaves the earlier ones alone.
      outputs_->RemoveEarlier(run_);
      return;
    }
    std::string bytes;
    // Without outputs the form is People, Csv or Tsv, as Run has refused a workbook without -o.
    // Only the agreement table goes to standard output; the sessions left out appear there as a
    // count at most and are otherwise told in notes.
    if (form_ == Form::People) {
      const std::string heading = First() + " and " + Second() + ": " + std::to_string(results.pairedSessions) +
                                  (results.pairedSessions == 1 ? " session" : " sessions") + " paired by " +
                                  PairedBy() + ", " + std::to_string(results.pairedIntervals) + " intervals; " +
                                  std::to_string(unpaired_.rows.size()) + " left out";
      bytes = agreement::PeopleText(heading, table);
    } else {
      bytes = tables::TableText(table, form_ == Form::Csv ? tables::TextFormat::Csv : tables::TextFormat::Tsv);
    }
    StandardOutput out;
    out.Write(bytes);
    run_.summary().bytesWritten = out.BytesWritten();
    run_.summary().where = out.Where();
  }

  // A reference, so the options must outlive the run; First and Second also return references into
  // them.
  const AgreeOptions& o_;
  CommandRun run_;
  const Form form_;
  const agreement::PairBy by_;
  const std::string otherIn_;
  std::unique_ptr<CommandTables> outputs_;
  std::unique_ptr<Progress> progress_;
  // Empty until FirstStudy, since the number of behaviours is known only from the first file's
  // study.
  std::optional<ObserverAgreement> agreement_;
  int behaviours_ = 0;
  agreement::BehaviourNames names_;
  tables::KeptTable unpaired_;
  // Filled only when pairing by position: one slot of kSlot bytes per record of the first file,
  // read again in Paired.
  std::string firstSubjects_;
  bool secondChecked_ = false;
};

int RunAgree(const AgreeOptions& o) { return AgreeRun(o).Run(); }

}  // namespace

// The options are shared by the callback and by the action it stores, so they outlive this
// function, while the parser fills them in place.
void AddAgreeCommand(CLI::App& app, CommandAction& chosen) {
  auto o = std::make_shared<AgreeOptions>();
  CLI::App* command = app.add_subcommand(
      "agree",
      "Compare two observers who scored the same tests, one data file each: per behaviour the ICC(2,1) of the "
      "interval seconds, Cohen's kappa and percent agreement of occurrence per interval, and over the sessions' "
      "totals Pearson's r and the Bland-Altman limits of agreement; Cohen's kappa of the behaviour sequences. "
      "Without -o a text for people on standard output.");
  AddStudyOptions(*command, o->study);
  AddFilterOptions(*command, o->filter);
  command
      ->add_option("--pair", o->pair,
                   "pair sessions by subject, date and start time (time, the default) or by their place in the "
                   "files (position)")
      ->check(CLI::IsMember({"time", "position"}))
      ->type_name("HOW");
  // Left empty when not given, which FormOf tells apart from an explicit csv: only then does the
  // ending of the output name decide.
  command
      ->add_option("--format", o->format,
                   "csv, tsv or xlsx (default: csv, xlsx when -o ends in .xlsx); without -o, csv and tsv write "
                   "the agreement table to standard output")
      ->check(CLI::IsMember({"csv", "tsv", "xlsx"}))
      ->type_name("FORMAT");
  command
      ->add_option("-o,--output", o->output,
                   "csv, tsv: the folder of the tables (DIR/agreement.csv, DIR/unpaired.csv; made, with the "
                   "folders above it, when missing); xlsx: the workbook")
      ->type_name("PATH");
  command->add_flag("--force", o->force,
                    "replace outputs that exist; in a folder of tables, also remove the earlier ones this run does "
                    "not write (it may hold nothing else)");
  AddCommonOptions(*command, o->common);
  // Exactly two files are demanded here, which is what lets First and Second index data without a
  // check.
  command->add_option("DATA", o->data, "the first observer's data file, then the second's")->required()->expected(2);
  // The callback only stores the run in chosen and does not start it. It keeps chosen by
  // reference, so that variable must still exist when the command line is parsed.
  command->callback([o, &chosen] { chosen = [o] { return RunAgree(*o); }; });
}

}  // namespace vigilon::cli

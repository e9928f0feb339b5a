// check: what each data file holds, and whether it fits its study; or,
// without a specification file (or with --infer), which behaviour counts
// read the whole file cleanly.

#include <sys/stat.h>

#include <cctype>
#include <cmath>
#include <cstdio>

#include "cli/command.h"
#include "cli/spec_file_finder.h"
#include "console/shown_text.h"
#include "host/posix_file_system.h"
#include "params/parameters_dialogue.h"

namespace vigilon::cli {

namespace {

// Each data file is read through against a study, and the first value or entry that does not
// belong becomes the misfit to tell. RunCheck's worker reads a file with the study of its
// specification file and, to infer, once more for every behaviour count up to MaxBehaviours.
// ReadWith does each reading on a rig of its own: a misfit is kept in the Reading, while a file
// that cannot be read leaves as a thrown Failure. The worker puts what was found into one line of
// text or JSON for delivery, and the fits flags settle the exit status.
struct CheckOptions {
  CommonOptions common;
  std::optional<std::string> spec;
  bool infer = false;
  bool json = false;
  std::vector<std::string> data;
};

// What one reading of a file with one study found.
struct Reading {
  long records = 0;
  int intervals = 0;
  long sequenceEntries = 0;
  bool sequence = false;
  // Set only when the reading gets through; after a misfit it is still 0, and the ending worked
  // out from it is not shown.
  std::uint64_t endOffset = 0;  // where the reading ended
  std::optional<Failure> misfit;
};

// Takes a sign, digits with an optional point, and an exponent marked E or D, and nothing before
// or after them. "12", "-.5" and "1D+03" pass; "1E", " 5" and an empty text do not.
bool IsNumberText(std::string_view text) {
  size_t i = 0;
  auto digits = [&] {
    size_t start = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    return i - start;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t whole = digits();
  size_t fraction = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    fraction = digits();
  }
  // One digit on either side of the point is enough: "5." and ".5" go on, "." alone stops here.
  if (whole + fraction == 0) return false;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == text.size();
}

// Record 0, an empty field and no offset all mean "not known", and JsonPlace writes them as null.
// JudgeValue gives only a reason; ReadWith's value callback adds the offset.
[[noreturn]] void Misfit(std::string reason, long record = 0, std::string field = {},
                         std::optional<std::uint64_t> offset = std::nullopt) {
  Failure failure;
  failure.reason = std::move(reason);
  failure.record = record;
  failure.field = std::move(field);
  failure.offset = offset;
  throw failure;
}

// Judges every value field as it is read: a value's place must hold a value
// of its kind.
void JudgeValue(const DataFileReader::ValueSeen& seen, const SessionRecord& record) {
  std::string text(seen.text);
  // Here a sequence number need only be a number. Whether it names a behaviour of the study is
  // judged by JudgeSequenceBehaviour, once ReadWith has it as a value.
  if (seen.kind == DataFileReader::ValueSeen::SequenceNumber) {
    if (!IsNumberText(text)) Misfit("\"" + text + "\" in the sequence section, where a number was due");
    return;
  }
  if (text.empty()) Misfit("an empty field where a value was due");
  if (!IsNumberText(text)) {
    // A single letter is enough to call the text a header line, the likely find when a reading has
    // run on into the next record.
    bool letters = false;
    for (char c : text) letters = letters || std::isalpha(static_cast<unsigned char>(c));
    Misfit(letters ? "a header line where a value was due (\"" + text + "\")" : "\"" + text + "\" where a value was due");
  }
  double value = TextToNumber(text);
  if (seen.kind == DataFileReader::ValueSeen::Frequency) {
    if (value < 0 || value != std::floor(value)) Misfit("frequency " + text + " is not a count");
    return;
  }
  // Any other value is a time in hundredths of a second and cannot exceed its interval: with
  // 10-second intervals 1000 passes and 1001 is a misfit. The length is taken from the record
  // being read, so it may differ from record to record.
  const double limit = static_cast<double>(record.accumulationIntervalSeconds) * 100.0;
  if (value < 0 || value > limit) {
    std::string seconds = NumberToText(record.accumulationIntervalSeconds);
    if (!seconds.empty() && seconds.front() == ' ') seconds.erase(0, 1);  // the sign's place
    Misfit(text + " hundredths of a second do not fit a " + seconds + "-second interval");
  }
}

// 0 is allowed beside the study's own numbers: with 5 behaviours, 0 to 5 pass, while 6 and 2.5 are
// misfits.
void JudgeSequenceBehaviour(double behaviour, int behaviours, long entry, std::uint64_t offset) {
  if (behaviour != std::nearbyint(behaviour) || behaviour < 0 || behaviour > behaviours)
    Misfit("sequence entry " + std::to_string(entry) + " names behaviour " + NumberToText(behaviour, Precision::Double) +
               ", not 0 to " + std::to_string(behaviours),
           0, "sequence section", offset);
}

// studyKnown is false for a study made up to try a behaviour count. Such a study names no
// conditions, so the condition check is left out.
Reading ReadWith(const std::string& path, const StudyParameters& study, bool studyKnown) {
  Reading reading;
  EngineRig rig;
  Program& program = rig.program();
  program.study = study;
  // Only the rig's copy is changed; the caller's study stays as it was.
  program.study.stopForPrompting = false;
  DataFileReader reader = rig.OpenData(path);
  const int behaviours = study.behaviourCount;
  // Must be set before the first Next, or the values read until then would go unjudged. The
  // failure is caught by reference and thrown on with a bare throw, so the offset added here
  // reaches the outer catch.
  reader.OnValue([&](const DataFileReader::ValueSeen& seen) {
    try {
      JudgeValue(seen, program.record);
    } catch (Failure& failure) {
      failure.offset = seen.offset;
      throw;
    }
  });
  long shortFieldRecord = 0;
  std::uint64_t shortFieldOffset = 0;
  try {
    DataFileReader::Item item;
    while ((item = reader.Next()) == DataFileReader::Item::Session) {
      ++reading.records;
      reading.intervals = program.dataFile.intervals;
      const int condition = program.record.conditionNumber;
      // A study whose condition texts are all empty names none, so no condition number can be held
      // against it.
      bool anyCondition = false;
      for (const auto& text : study.conditions) anyCondition = anyCondition || !text.empty();
      if (studyKnown && anyCondition && !study.conditionsNotSpecified && condition > 0 &&
          study.conditions[static_cast<size_t>(condition)].empty())
        Misfit("condition " + std::to_string(condition) + " is not one of the study's conditions", reading.records,
               "header", reader.HeaderOffset());
    }
    // The section's start is remembered before anything in it is judged, since the catch below may
    // have to blame that place instead.
    if (item == DataFileReader::Item::SequenceStart) {
      reading.sequence = true;
      shortFieldRecord = reading.records + 1;
      shortFieldOffset = reader.HeaderOffset();
      // The reader already holds the first entry when it reports the section, so the count starts
      // at 1 and the loop goes on from the second.
      reading.sequenceEntries = 1;
      JudgeSequenceBehaviour(std::nearbyint(reader.FirstSequenceEntry().behaviour), behaviours, 1, shortFieldOffset);
      // An entry is two numbers, the second being the behaviour. The offset is taken between them,
      // so a bad behaviour is told at its own place, and a file that stops there has half an
      // entry.
      while (!reader.AtEnd()) {
        reader.ReadSequenceNumber();
        std::uint64_t offset = reader.BytesRead();
        if (reader.AtEnd()) Misfit("the sequence section ends inside an entry", 0, "sequence section", offset);
        double behaviour = reader.ReadSequenceNumber();
        ++reading.sequenceEntries;
        JudgeSequenceBehaviour(behaviour, behaviours, reading.sequenceEntries, offset);
      }
    }
    reading.endOffset = reader.BytesRead();
  } catch (Failure& failure) {
    // A failure of the file itself (it cannot be read) is no misfit.
    if (failure.error.osError != 0) throw;
    // What Misfit throws has a reason and is kept whatever its form. A failure of another form
    // with neither reason nor field says nothing about the data, so it goes on to the caller.
    if (failure.form != TrapForm::IncompatibleData && failure.reason.empty() && failure.field.empty()) throw;
    // Needs a session before the section: after 4 sessions shortFieldRecord is 5, and record 5's
    // header is blamed. With none it is 1, and the failure stays as thrown.
    if (reading.sequence && shortFieldRecord > 1) {
      // A section that does not read as one: the short field was most
      // likely a value where the next record's header was due.
      Failure value;
      value.record = shortFieldRecord;
      value.field = "header";
      value.offset = shortFieldOffset;
      value.reason = "a value where a header line was due (\"" + program.record.headerLine + "\")";
      failure = value;
    }
    reading.misfit = std::move(failure);
  }
  // Taken after the catch, so that a reading cut short by a misfit still tells its intervals.
  reading.intervals = program.dataFile.intervals;
  return reading;
}

// How the file ends after its fields: at its last byte, or at an
// end-of-file mark with or without bytes after it.
std::string Ending(const std::string& path, const Reading& reading) {
  std::string ending = reading.sequence ? "the sequence section" : "the end of the file";
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return ending;
  const std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
  if (reading.endOffset >= size) return ending;
  try {
    FileHandle file = HostFiles().OpenForReading(path);
    // At most 4096 bytes past the reading's end are searched for the mark; if it is not among
    // them, the leftover bytes are not mentioned.
    std::string window(static_cast<size_t>(std::min<std::uint64_t>(size - reading.endOffset, 4096)), '\0');
    size_t got = HostFiles().ReadAt(file, reading.endOffset, window.data(), window.size());
    HostFiles().Close(file);
    size_t mark = window.substr(0, got).find('\x1a');
    if (mark == std::string::npos) return ending;
    ending += ", then an end-of-file mark";
    // In a file of 1000 bytes read up to offset 900, a mark at place 2 of the window is byte 902,
    // which leaves 1000 - 902 - 1 = 97 bytes after it.
    std::uint64_t after = size - (reading.endOffset + mark) - 1;
    if (after > 0) ending += " and " + std::to_string(after) + " trailing bytes";
  } catch (const BasicError&) {
    // The reading itself went well; the ending is then told as far as known.
  }
  return ending;
}

// A JSON string: UTF-8 characters as they are, controls (C1 included) as
// \u escapes, and a byte that is not UTF-8 as the character of its value.
std::string JsonText(std::string_view text) {
  std::string out = "\"";
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const auto escape = [&](unsigned value) {
    // An escape is six characters and a closing null. The value comes from a single byte, so four
    // hex digits hold it.
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\u%04x", value);
    out += escaped;
  };
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = byte(i);
    const size_t length = Utf8CharacterLength(text.substr(i));
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (length == 0 || c < 0x20 || c == 0x7f) {
      escape(c);
      ++i;
    } else if (length == 2 && c == 0xC2 && byte(i + 1) <= 0x9F) {
      escape(byte(i + 1));  // U+0080..U+009F
      i += 2;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out + "\"";
}

std::string Plural(long count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// spec and withSpec are filled together, and TextLine relies on that when it names the
// specification file. ending is set only along with them, and cleanCounts means something only if
// inferred is true; empty, it then says that no count worked.
struct FileReport {
  std::optional<std::string> spec;
  std::optional<Reading> withSpec;
  std::vector<int> cleanCounts;
  bool inferred = false;
  std::string ending;
  bool fits = false;
};

std::string TextLine(const std::string& path, const FileReport& r) {
  const Reading* shown = r.withSpec ? &*r.withSpec : nullptr;
  std::string line = path + ": ";
  if (shown) {
    line += Plural(shown->records, "session record", "session records") + ", " +
            Plural(shown->intervals, "interval", "intervals") + ", " +
            Plural(shown->sequenceEntries, "sequence entry", "sequence entries");
    if (!shown->misfit) line += ", ends at " + r.ending;
    if (shown->misfit) {
      line += "; does not fit " + *r.spec + ": " + DescribeFailure(*shown->misfit);
    } else {
      line += "; fits " + *r.spec;
    }
  } else {
    line += "no specification file";
  }
  if (r.inferred) {
    line += "; behaviour counts that read it cleanly: ";
    if (r.cleanCounts.empty()) line += "none";
    for (size_t i = 0; i < r.cleanCounts.size(); ++i) line += (i ? ", " : "") + std::to_string(r.cleanCounts[i]);
  }
  // Names and texts from the files may hold anything: one line, no controls.
  return ShownText(line) + "\n";
}

// Where a failure was and why, as JSON: {"record":..,"field":..,"offset":..,"reason":..}.
std::string JsonPlace(const Failure& m) {
  return "{\"record\":" + (m.record > 0 ? std::to_string(m.record) : "null") +
         ",\"field\":" + (m.field.empty() ? "null" : JsonText(m.field)) +
         ",\"offset\":" + (m.offset ? std::to_string(*m.offset) : "null") + ",\"reason\":" + JsonText(FailureReason(m)) +
         "}";
}

// The keys vary with what was done: records to misfit appear only with a specification file,
// behaviourCounts only after inferring. A null misfit means that the file fits.
std::string JsonLine(const std::string& path, const FileReport& r) {
  std::string line = "{\"file\":" + JsonText(path) + ",\"spec\":" + (r.spec ? JsonText(*r.spec) : "null");
  if (r.withSpec) {
    const Reading& s = *r.withSpec;
    line += ",\"records\":" + std::to_string(s.records) + ",\"intervals\":" + std::to_string(s.intervals) +
            ",\"sequenceEntries\":" + std::to_string(s.sequenceEntries) +
            ",\"ending\":" + (s.misfit ? "null" : JsonText(r.ending));
    line += ",\"misfit\":" + (s.misfit ? JsonPlace(*s.misfit) : "null");
  }
  if (r.inferred) {
    line += ",\"behaviourCounts\":[";
    for (size_t i = 0; i < r.cleanCounts.size(); ++i) line += (i ? "," : "") + std::to_string(r.cleanCounts[i]);
    line += "]";
  }
  return line + ",\"fits\":" + (r.fits ? "true" : "false") + "}\n";
}

// The line of a file that could not be read at all (it is told on standard
// error as well): {"file":..,"failure":{...},"fits":false}.
std::string JsonFailureLine(const std::string& path, const Failure& failure) {
  return "{\"file\":" + JsonText(path) + ",\"failure\":" + JsonPlace(failure) + ",\"fits\":false}\n";
}

int RunCheck(const CheckOptions& o) {
  CommandRun run("check", o.common);
  std::unique_ptr<Output> output = run.OpenOutput("", false);
  auto progress = run.MakeProgress(o.data);
  // Every flag starts at 0, so a file whose worker fails before setting it counts as not fitting.
  // A vector<bool> would not do, as it may pack several files' flags into one byte that threads
  // then share.
  std::vector<char> fits(o.data.size(), 0);  // one byte per file: written by its worker alone
  auto work = [&](size_t i) {
    const std::string& path = o.data[i];
    FileOutcome outcome;
    try {
      FileReport report;
      report.spec = FindSpecFileIfAny(path, o.spec);
      if (report.spec) {
        EngineRig rig;
        rig.LoadStudy(*report.spec);
        report.withSpec = ReadWith(path, rig.program().study, true);
        report.ending = Ending(path, *report.withSpec);
        report.fits = !report.withSpec->misfit;
        outcome.sessionsRead = report.withSpec->records;
      }
      report.inferred = o.infer || !report.spec;
      if (report.inferred) {
        // Each count starts from a fresh study and reads the whole file again, so no trial can
        // affect the next.
        for (int count = 0; count <= MaxBehaviours; ++count) {
          StudyParameters study;
          study.behaviourCount = static_cast<Whole>(count);
          // Counts up to 9 are tried with format 1, and from 10 on with format 2.
          study.specFormat = count > 9 ? 2 : 1;
          if (!ReadWith(path, study, false).misfit) report.cleanCounts.push_back(count);
        }
        // With a specification file its verdict stands, even if --infer finds other counts that
        // work; without one, a single clean count is enough.
        if (!report.spec) report.fits = !report.cleanCounts.empty();
      }
      progress->AddTally(static_cast<std::uint64_t>(outcome.sessionsRead));
      fits[i] = report.fits;
      outcome.bytes = o.json ? JsonLine(path, report) : TextLine(path, report);
    } catch (Failure& failure) {
      // A failure that already names a file, as one about the specification file may, keeps that
      // name.
      if (failure.file.empty()) failure.file = path;
      outcome.failure = std::move(failure);
    }
    return outcome;
  };
  auto deliver = [&](size_t i, FileOutcome& outcome) {
    // The line is written here because a failed file has none of its own: the worker sets the
    // outcome's bytes as its last step.
    if (o.json && outcome.failure) output->Write(JsonFailureLine(o.data[i], *outcome.failure));
    run.Deliver(o.data[i], outcome, output.get());
  };
  if (auto status = run.RunFiles(o.data.size(), work, deliver, *progress)) return *status;
  int status = run.Finish(output.get());
  // Looked at after Finish, so that a run which otherwise went well still fails if one file does
  // not fit.
  for (char fit : fits)
    if (!fit) status = kExitFailed;
  return status;
}

}  // namespace

void AddCheckCommand(CLI::App& app, CommandAction& chosen) {
  // The parser keeps references to these fields, and the action runs only after parsing, when this
  // function has returned. The callback and the action each hold the shared pointer, which keeps
  // the options alive until then.
  auto o = std::make_shared<CheckOptions>();
  CLI::App* command =
      app.add_subcommand("check", "Say what each data file holds and whether it fits its specification file.");
  command->add_option("--spec", o->spec,
                      "the specification file (default: the SPEC.DOC or SPEC2.DOC beside each data file)")
      ->type_name("FILE");
  command->add_flag("--infer", o->infer, "also say which behaviour counts from 0 to 35 read the whole file cleanly");
  command->add_flag("--json", o->json, "one JSON object a line");
  AddCommonOptions(*command, o->common);
  AddDataFiles(*command, o->data);
  command->callback([o, &chosen] { chosen = [o] { return RunCheck(*o); }; });
}

}  // namespace vigilon::cli

// check: what each data file holds, and whether it fits its study; or,
// without a specification file (or with --infer), which behaviour counts
// read the whole file cleanly.

#include <cctype>
#include <cmath>
#include <cstdio>

#include "commands/command.h"
#include "commands/spec_file_finder.h"
#include "engine/data/data_fit.h"
#include "host/descriptor.h"
#include "host/file_facts.h"
#include "host/posix_file_system.h"
#include "engine/params/spec_file.h"
#include "engine/text/counted.h"
#include "engine/text/shown_text.h"

namespace vigilon::cli {

namespace {

struct CheckOptions {
  CommonOptions common;
  std::optional<std::string> spec;
  bool infer = false;
  bool json = false;
  bool strict = false;
  std::vector<std::string> data;
};

// What one reading of a file with one study found.
struct Reading {
  long records = 0;
  int intervals = 0;
  long sequenceEntries = 0;  // of every section
  long sections = 0;
  bool sequence = false;
  std::uint64_t endOffset = 0;  // where the reading ended
  std::optional<Failure> misfit;
  // What is only odd: each told with its place, every command reads on.
  std::vector<std::string> warnings;
  long moreWarnings = 0;  // beyond those kept
};

Reading ReadWith(const std::string& path, const StudyParameters& study, bool studyKnown, bool strict) {
  Reading reading;
  FileEngine engine;
  EngineState& program = engine.program();
  program.study = study;
  program.study.stopForPrompting = false;
  DataFileReader reader = engine.OpenData(path);
  reader.JudgeFit();
  if (strict && studyKnown) reader.Strict();
  auto counted = [&] {
    reading.endOffset = reader.BytesRead();
    reading.sequenceEntries = reader.AllSequenceEntries();
    reading.sections = reader.Sections();
    reading.sequence = reading.sequenceEntries > 0;
    // Without the study's own spec file nothing is odd of the study's.
    if (!studyKnown) return;
    for (const ReadingWarning& warning : reader.Warnings().Kept()) reading.warnings.push_back(DescribeWarning(warning));
    reading.moreWarnings = reader.Warnings().Count() - static_cast<long>(reading.warnings.size());
  };
  try {
    for (DataFileReader::Item item; (item = reader.Next()) != DataFileReader::Item::End;) {
      if (item != DataFileReader::Item::Session) continue;
      ++reading.records;
      reading.intervals = program.dataFile.intervals;
    }
    counted();
  } catch (Failure& failure) {
    // A failure of the file itself (it cannot be read) is no misfit.
    if (failure.error.osError != 0) throw;
    if (failure.form != TrapForm::IncompatibleData && failure.reason.empty() && failure.field.empty()) throw;
    reading.misfit = std::move(failure);
    counted();
  }
  reading.intervals = program.dataFile.intervals;
  return reading;
}

// How the file ends after its fields: at its last byte, or at an
// end-of-file mark with or without bytes after it.
std::string Ending(const std::string& path, const Reading& reading) {
  std::string ending = reading.sequence ? "the sequence section" : "the end of the file";
  const std::optional<PathFacts> facts = FactsOf(path);
  if (!facts) return ending;
  const std::uint64_t size = facts->size;
  if (reading.endOffset >= size) return ending;
  try {
    const Descriptor file(HostFiles().OpenForReading(path));
    std::string window(static_cast<size_t>(std::min<std::uint64_t>(size - reading.endOffset, 4096)), '\0');
    size_t got = HostFiles().ReadAt(file.Get(), reading.endOffset, window.data(), window.size());
    size_t mark = window.substr(0, got).find('\x1a');
    if (mark == std::string::npos) return ending;
    ending += ", then an end-of-file mark";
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

// A name as the JSON field `key`. JSON holds only UTF-8: a name that is UTF-8
// is given as it is; one that is not is given as the messages show it
// (ShownText) and, exactly, in `keyBytes` as EscapedBytes, which bash's
// $'...' and printf %b turn back into the name.
std::string JsonName(const std::string& key, const std::string& name) {
  if (IsUtf8(name)) return "\"" + key + "\":" + JsonText(name);
  return "\"" + key + "\":" + JsonText(ShownText(name)) + ",\"" + key + "Bytes\":" + JsonText(EscapedBytes(name));
}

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
    line += Counted(shown->records, "session record", "session records") + ", " +
            Counted(shown->intervals, "interval", "intervals") + ", " +
            Counted(shown->sequenceEntries, "sequence entry", "sequence entries");
    if (shown->sections > 1) line += " in " + std::to_string(shown->sections) + " sections";
    if (!shown->misfit) line += ", ends at " + r.ending;
    if (shown->misfit) {
      line += "; does not fit " + *r.spec + ": " + DescribeFailure(*shown->misfit);
    } else {
      line += "; fits " + *r.spec;
    }
    for (const std::string& warning : shown->warnings) line += "; warning: " + warning;
    if (shown->moreWarnings > 0) line += "; and " + Counted(shown->moreWarnings, "more warning", "more warnings");
  } else {
    line += "no specification file: the fit was not checked";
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
         ",\"offset\":" + (m.offset ? std::to_string(*m.offset) : "null") +
         ",\"reason\":" + JsonText(FailureReason(m)) + "}";
}

std::string JsonLine(const std::string& path, const FileReport& r) {
  std::string line = "{" + JsonName("file", path) + "," + (r.spec ? JsonName("spec", *r.spec) : "\"spec\":null");
  if (r.withSpec) {
    const Reading& s = *r.withSpec;
    line += ",\"records\":" + std::to_string(s.records) + ",\"intervals\":" + std::to_string(s.intervals) +
            ",\"sequenceEntries\":" + std::to_string(s.sequenceEntries) +
            ",\"sequenceSections\":" + std::to_string(s.sections) +
            ",\"ending\":" + (s.misfit ? "null" : JsonText(r.ending));
    line += ",\"misfit\":" + (s.misfit ? JsonPlace(*s.misfit) : "null");
    if (!s.warnings.empty()) {
      line += ",\"warnings\":[";
      for (size_t i = 0; i < s.warnings.size(); ++i) line += (i ? "," : "") + JsonText(s.warnings[i]);
      line += "],\"moreWarnings\":" + std::to_string(s.moreWarnings);
    }
  }
  if (r.inferred) {
    line += ",\"behaviourCounts\":[";
    for (size_t i = 0; i < r.cleanCounts.size(); ++i) line += (i ? "," : "") + std::to_string(r.cleanCounts[i]);
    line += "]";
  }
  // Without a spec file the fit was not checked: neither true nor false.
  return line + ",\"fits\":" + (!r.spec ? "null" : r.fits ? "true" : "false") + "}\n";
}

// The line of a file that could not be read at all (it is told on standard
// error as well): {"file":..,"failure":{...},"fits":false}.
std::string JsonFailureLine(const std::string& path, const Failure& failure) {
  return "{" + JsonName("file", path) + ",\"failure\":" + JsonPlace(failure) + ",\"fits\":false}\n";
}

int RunCheck(const CheckOptions& o) {
  CommandRun run("check", o.common);
  std::unique_ptr<Output> output = run.OpenOutput("", false);
  auto progress = run.MakeProgress(o.data);
  std::vector<char> fits(o.data.size(), 0);  // one byte per file: written by its worker alone
  auto work = [&](size_t i) {
    const std::string& path = o.data[i];
    FileOutcome outcome;
    try {
      FileReport report;
      report.spec = FindSpecFileIfAny(path, o.spec);
      if (report.spec) {
        FileEngine engine;
        engine.LoadStudy(*report.spec);
        report.withSpec = ReadWith(path, engine.program().study, true, o.strict);
        report.ending = Ending(path, *report.withSpec);
        report.fits = !report.withSpec->misfit;
        outcome.sessionsRead = outcome.sessionsReported = report.withSpec->records;
      }
      // Without a spec file nothing was judged of the study's own: the run
      // is not told as one that read no session.
      if (!report.spec) outcome.sessionsReported = 1;
      report.inferred = o.infer || !report.spec;
      if (report.inferred) {
        for (int count = 0; count <= MaxBehaviours; ++count) {
          StudyParameters study;
          study.behaviourCount = static_cast<Whole>(count);
          study.specFormat = count > 9 ? 2 : 1;
          if (!ReadWith(path, study, false, false).misfit) report.cleanCounts.push_back(count);
        }
        // Counts that read it whole say nothing of its own study: no fit.
        if (!report.spec) report.fits = false;
      }
      progress->AddTally(static_cast<std::uint64_t>(outcome.sessionsRead));
      fits[i] = report.fits;
      outcome.bytes = o.json ? JsonLine(path, report) : TextLine(path, report);
    } catch (Failure& failure) {
      if (failure.file.empty()) failure.file = path;
      outcome.failure = std::move(failure);
    }
    return outcome;
  };
  auto deliver = [&](size_t i, FileOutcome& outcome) {
    if (o.json && outcome.failure) output->Write(JsonFailureLine(o.data[i], *outcome.failure));
    run.Deliver(o.data[i], outcome, output.get());
  };
  if (auto status = run.RunFiles(o.data.size(), work, deliver, *progress)) return *status;
  int status = run.Finish(output.get());
  for (char fit : fits)
    if (!fit) status = kExitFailed;
  return status;
}

}  // namespace

void AddCheckCommand(CLI::App& app, CommandAction& chosen) {
  auto o = std::make_shared<CheckOptions>();
  CLI::App* command =
      app.add_subcommand("check", "Say what each data file holds and whether it fits its specification file.");
  command
      ->add_option("--spec", o->spec,
                   "the specification file (default: the SPEC.DOC or SPEC2.DOC beside each data file)")
      ->type_name("FILE");
  command->add_flag("--infer", o->infer, "also say which behaviour counts from 0 to 35 read the whole file cleanly");
  command->add_flag("--json", o->json,
                    "one JSON object a line; a file name that is not UTF-8 is given in file (spec) as the messages "
                    "show it, lat\\xe9.dat, and exactly in fileBytes (specBytes), every byte as \\xNN, which "
                    "printf %b in bash turns back into the name");
  command->add_flag("--strict", o->strict, "every warning makes its file a misfit");
  AddCommonOptions(*command, o->common);
  AddDataFiles(*command, o->data);
  command->callback([o, &chosen] { chosen = [o] { return RunCheck(*o); }; });
}

}  // namespace vigilon::cli

#pragma once
// The one reader of data files. Every output (the printed report, the report
// file, a command's tables and plots) takes its sessions from here, so a
// number is decoded in exactly one place.
//
// The reader walks a data file already open on a reading channel of a
// TextFiles: session records one at a time, each decoded into the
// SessionRecord with the file-wide DataFileState, then the entries of the
// behaviour sequence section. Every read is a guarded step of the ErrorTrap
// with the form the file's rules ask for (the retry-or-quit form for the
// end-of-file test, the header and the sequence section; the
// incompatible-data stop for each frequency and interval value); what a
// failure does is the trap's policy. A Failure thrown through the reader
// (the command line's policy) comes out with the record's position, the
// field and the byte offset filled in.
//
// Use, for a whole file:
//
//     DataFileReader reader(files, trap, study, record, state);
//     for (;;) {
//       auto item = reader.Next();
//       if (item == DataFileReader::Item::Session) { ... record ... }
//       else break;  // End, or SequenceStart: then FirstSequenceEntry()
//     }                //   and ReadSequenceNumber() while !AtEnd()

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/reading_warnings.h"
#include "engine/data/session_record.h"
#include "engine/trap/error_trap.h"
#include "engine/files/text_files.h"
#include "engine/params/study_parameters.h"

namespace vigilon {

class DataFileReader {
 public:
  enum class Item {
    Session,        // a session record, decoded into the record
    SequenceStart,  // a field shorter than 10 characters ended the records
    End,            // the file is at its end
  };

  DataFileReader(TextFiles& files, ErrorTrap& trap, const StudyParameters& study, SessionRecord& record,
                 DataFileState& state, int channel = Channel::DataFile)
      : files_(files), trap_(trap), study_(study), record_(record), state_(state), channel_(channel) {}

  // Reads the file against the rule of what a data file may hold
  // (data/data_fit.h), and reads it whole: a rest after the session records
  // that is no behaviour sequence section of the study is thrown as a
  // misfit, at the field where it breaks the rule, as the section is read.
  // After a section, a line long enough to be a header starts more session
  // records (a merged archive): AtEnd is then true at the end of the section
  // and Next goes on with the sessions; a section left unread is read (and
  // so judged) by Next.
  //
  // Under it a record is read in step or not at all: a line that reads as
  // a header where a value is due, and a lone number where the next header
  // is due, are misfits of the record being read, so that no record is
  // yielded that holds another's fields. What is only odd (data/
  // reading_warnings.h) is kept as a warning with its place.
  void JudgeFit() { fit_ = true; }
  // Under JudgeFit: every warning is a misfit instead.
  void Strict() { strict_ = true; }
  // Under JudgeFit: what the reading found odd so far.
  const ReadingWarnings& Warnings() const { return warnings_; }

  // The next item: clears the record yielded before, tests for the end,
  // reads the next header and, for a session, decodes it and reads its
  // values.
  Item Next();

  // The steps Next is made of, for a caller that runs between them.
  // The end-of-file test, under the retry-or-quit form.
  bool AtEnd();
  // Reads a field where a header is due, under the form in force. A session
  // header is decoded (the incompatible-data stop armed) and true returned;
  // a shorter field stays in record.headerLine and false is returned.
  bool ReadHeader();
  // What is kept of a field where a header is due: a header is decoded from
  // its positions 1 to 36 and its last 3 characters (the observer), so a
  // longer line is held as those 39 characters, which decode as the whole
  // line does; a field too short to be a header is kept whole.
  static constexpr TextFieldKeep kHeaderKept{36, 3};
  static_assert(kHeaderKept.head + kHeaderKept.tail >= 10, "a field kept short must still be a header");
  // The record's B frequencies and B x I interval values.
  void ReadValues();

  // The sequence section: its first entry (the short field that ended the
  // records), then number fields under the retry-or-quit form.
  SequenceEntry FirstSequenceEntry() const { return SplitSequenceEntry(record_.headerLine); }
  double ReadSequenceNumber();
  // The entries after the first, each a subject number and a behaviour
  // number (none for a last entry cut off after its subject), handed to
  // `each` in order, at most `most` of them. True when the section goes on
  // beyond them. The one walk of a section's entries.
  bool ReadLaterEntries(const std::function<void(double subject, std::optional<double> behaviour)>& each,
                        long most = -1);

  // Under JudgeFit: the entries of the section being read, the first one
  // included; the sections begun; the entries of all of them.
  long SequenceEntries() const { return sequenceEntries_; }
  long Sections() const { return sections_; }
  long AllSequenceEntries() const { return allSequenceEntries_; }
  // Position of the record last decoded, from 1 (0 before the first).
  long RecordPosition() const { return position_; }
  // Where the last field read where a header was due starts.
  std::uint64_t HeaderOffset() const { return headerOffset_; }
  // Bytes of the file read so far.
  std::uint64_t BytesRead();

 private:
  template <typename Name, typename Step>
  decltype(auto) Located(long record, Name&& field, Step&& step);
  class ValueWatch;
  // Under JudgeFit: the values read as ReadValues does, each field that is
  // not plain digits looked at, then the record's values judged.
  void ReadJudgedValues();
  // Under JudgeFit: the header just decoded judged.
  void JudgeHeader();
  // Under JudgeFit, after a record's values: the next field must be a
  // header, the start of a sequence section or the end of the file.
  void JudgeWhatFollows();
  // Where the record's frequency b (interval 0) or interval i of behaviour
  // b starts.
  std::uint64_t ValueOffset(int behaviour, int interval);
  // Under JudgeFit, once at the end of the file: what its end shows.
  void JudgeEnd();
  Item Ended();
  // A warning at this place, or under Strict a misfit.
  void Warn(long record, std::string field, std::uint64_t offset, std::string reason);
  // The same, its field, place and reason made only when the warning is
  // kept.
  template <typename Field, typename Offset, typename Reason>
  void WarnMade(long record, Field&& field, Offset&& offset, Reason&& reason);
  // A number field of the sequence section, under the retry-or-quit form.
  std::string ReadSequenceText();
  // Under JudgeFit: judges the field that ended the records as a section's
  // first entry and begins the section; false when it begins none (an empty
  // last line).
  bool BeginSection();
  // Under JudgeFit: reads (and judges) what is left of the section.
  void FinishSection();
  // Under JudgeFit, at a subject's place: a line long enough to be a header
  // ends the section.
  bool HeaderFollows();
  // A misfit of the section at the entry being read, for `reason`; when the
  // section's first field is one number alone, the misfit is that field
  // instead: a value of a record where a header was due.
  [[noreturn]] void ThrowSectionMisfit(const std::string& reason);

  TextFiles& files_;
  ErrorTrap& trap_;
  const StudyParameters& study_;
  SessionRecord& record_;
  DataFileState& state_;
  int channel_;
  long position_ = 0;
  bool yielded_ = false;
  std::uint64_t headerOffset_ = 0;
  std::uint64_t fieldOffset_ = 0;
  bool fit_ = false;
  bool strict_ = false;
  bool endJudged_ = false;
  bool lastInSection_ = false;  // the last field read was a sequence section's
  ReadingWarnings warnings_;
  float firstLength_ = 0, firstInterval_ = 0;  // the first record's header
  std::uint64_t valuesFrom_ = 0;               // where the record's values start
  // The section being read under JudgeFit: whether it is open, the numbers
  // read after its first entry (a subject's place when even), its first
  // field and where that field stands.
  bool sectionOpen_ = false;
  long sectionNumbers_ = 0;
  std::string sectionFirst_;
  long sectionFirstRecord_ = 0;
  std::uint64_t sectionFirstOffset_ = 0;
  long sequenceEntries_ = 0;
  long entryAt_ = 0;               // the entry being read, for a misfit's place
  std::uint64_t entryOffset_ = 0;  // where the last entry begun starts
  long sections_ = 0;
  long allSequenceEntries_ = 0;
  // Under JudgeFit: a last entry of the file cut off after its subject (the
  // file ended where its behaviour number was due), a warning at the end.
  struct CutEntry {
    long section;
    long entry;
    std::uint64_t offset;
  };
  std::optional<CutEntry> cutEntry_;
};

// A data file read once more on a channel of its own, beside a run that
// keeps its own record: opened under the retry-or-quit form (a failure goes
// to the trap's policy), with a record and reading state of its own, and
// closed on every way out.
struct RereadDataFile {
  RereadDataFile(TextFiles& files, ErrorTrap& trap, const StudyParameters& study, const std::string& path, int channel)
      : closing(files, channel), reader(files, trap, study, record, state, channel) {
    trap.Arm(TrapForm::RetryOrQuit);
    trap.Run([&] { files.OpenForReading(path, channel); });
  }
  ClosingChannel closing;
  SessionRecord record;
  DataFileState state;
  DataFileReader reader;
};

// What reading a whole data file against the rule of what it may hold
// found (JudgeDataFile): its misfit if it has one, the session records read
// before it, how many of them come after the first sequence section (a
// merged archive's), and where that section starts.
struct DataFileJudgement {
  std::optional<Failure> misfit;
  ReadingWarnings warnings;
  long sessions = 0;
  long sessionsAfterSection = 0;
  std::uint64_t firstSectionAt = 0;
};

// Reads a whole data file on `channel` with JudgeFit. Failures to read it
// go to the trap's policy as any read's; the channel is closed on every way
// out.
DataFileJudgement JudgeDataFile(TextFiles& files, ErrorTrap& trap, const StudyParameters& study,
                                const std::string& path, int channel);

}  // namespace vigilon

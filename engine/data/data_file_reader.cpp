/*
 * Reads a data file as a run of sessions and sequence sections. Next drives it: it finishes an
 * open section, tests for the end and reads one text field, which is either decoded as a header
 * and followed by its values or taken as the first entry of a section. With fit_ set each stage
 * also judges what it read: doubtful data gives a warning, or a throw when strict_ is set, while a
 * misfit throws either way. The position, field offset and section counters carry the place from
 * step to step, so reads must follow the file's order.
 */
#include "engine/data/data_file_reader.h"

#include <optional>

#include "engine/data/data_fit.h"

namespace vigilon {

// Runs a read, giving a told failure the place it happened.
// `field` names the item, only when a failure needs it.
template <typename Name, typename Step>
decltype(auto) DataFileReader::Located(long record, Name&& field, Step&& step) {
  // Only the parts of the place still unset are filled in, so a failure that already names its
  // record, field or offset keeps them. It is caught by reference, so the rethrow carries the
  // additions.
  try {
    return step();
  } catch (Failure& failure) {
    if (failure.record == 0) failure.record = record;
    if (failure.field.empty()) failure.field = field();
    if (!failure.offset) failure.offset = fieldOffset_;
    throw;
  }
}

DataFileReader::Item DataFileReader::Next() {
  // The record is cleared one call late, so that a session stays readable until the caller asks
  // for the next item.
  if (yielded_) record_.Clear();
  yielded_ = false;
  // Entries the caller left unread must be passed over first, or the next of them would be read as
  // a header.
  if (sectionOpen_) FinishSection();
  if (AtEnd()) return Ended();
  if (!ReadHeader()) {
    // BeginSection gives false for an empty last line, which is the end and not a section. Without
    // fit_ the start is reported but no section is opened.
    if (fit_ && !BeginSection()) return Ended();
    lastInSection_ = true;
    return Item::SequenceStart;
  }
  ReadValues();
  if (fit_) JudgeWhatFollows();
  lastInSection_ = false;
  yielded_ = true;
  return Item::Session;
}

DataFileReader::Item DataFileReader::Ended() {
  if (fit_ && !endJudged_) {
    // Next may be called again after the end; the flag keeps the end from being judged, and warned
    // about, twice.
    endJudged_ = true;
    JudgeEnd();
  }
  return Item::End;
}

void DataFileReader::Warn(long record, std::string field, std::uint64_t offset, std::string reason) {
  if (strict_) ThrowMisfit(record, std::move(field), offset, std::move(reason));
  warnings_.Add(ReadingWarning{record, std::move(field), offset, std::move(reason)});
}

template <typename Field, typename Offset, typename Reason>
void DataFileReader::WarnMade(long record, Field&& field, Offset&& offset, Reason&& reason) {
  // A file of wrong values has a problem in every field: only those kept
  // are described, the others counted.
  if (!strict_ && !warnings_.KeepsMore()) return warnings_.CountOne();
  Warn(record, field(), offset(), reason());
}

void DataFileReader::JudgeHeader() {
  for (std::string& problem : HeaderProblems(record_, study_))
    Warn(position_, "header", headerOffset_, std::move(problem));
  // The first record sets the length and interval that later ones are compared with. They are not
  // replaced, so each later record that differs from the first is judged against the same pair.
  if (position_ == 1) {
    firstLength_ = record_.testLengthMinutes;
    firstInterval_ = record_.accumulationIntervalSeconds;
  } else if (auto differs = LaterHeaderProblem(record_, firstLength_, firstInterval_, state_.intervals)) {
    Warn(position_, "header", headerOffset_, std::move(*differs));
  }
}

void DataFileReader::JudgeWhatFollows() {
  const int behaviours = study_.behaviourCount, intervals = state_.intervals;
  const bool atEnd = trap_.Run([&] { return files_.AtEndOfFile(channel_); });
  if (atEnd) {
    // The count is tested first because ValueOffset subtracts 1 from the behaviour, which must not
    // be 0. With no intervals the last value is the last frequency, which interval 0 names.
    if (behaviours > 0 && trap_.Run([&] { return files_.ByteBefore(channel_); }) != '\n')
      Warn(position_, ValueField(behaviours, intervals), ValueOffset(behaviours, intervals),
           "the file's last line has no line end: the file may have been cut short there");
    return;
  }
  if (trap_.Run([&] { return files_.TextFieldAhead(channel_, kShortestHeader); })) return;
  const std::optional<std::string> next = trap_.Run([&] { return files_.ShortFieldAhead(channel_, kShortestHeader); });
  if (!next) return;
  // This record is complete, so a value found here stands where the next header was due and is
  // placed at the next record.
  if (auto value = ValueAtHeader(*next)) ThrowMisfit(position_ + 1, "header", files_.Position(channel_), *value);
}

void DataFileReader::JudgeEnd() {
  if (position_ == 0) {
    Warn(0, "", 0,
         sections_ > 0 ? "the file holds no session record, only a behaviour sequence section"
                       : "the file holds no session record");
  }
  if (cutEntry_)
    Warn(0, SequenceEntryField(cutEntry_->section, cutEntry_->entry), cutEntry_->offset,
         "no behaviour number (the file ends after the subject)");
  if (lastInSection_ && trap_.Run([&] { return files_.ByteBefore(channel_); }) != '\n')
    Warn(0, SequenceEntryField(sections_, sequenceEntries_), entryOffset_,
         "the file's last line has no line end: the file may have been cut short there");
  const std::optional<std::uint64_t> mark = trap_.Run([&] { return files_.EndOfFileMarkAhead(channel_); });
  if (!mark) return;
  // What stands after the mark is never read; lines there that read as
  // headers are session records, and lines of a subject and a behaviour
  // are sequence entries, lost to every reader. (Padding after a mark, as
  // old systems wrote it, is neither.)
  const std::string after = trap_.Run([&] { return files_.BytesAt(channel_, *mark + 1, 64 * 1024); });
  std::string_view rest(after);
  for (size_t line = 0; line < 64 && !rest.empty(); ++line) {
    // On a last line without a line end find gives npos, which min turns into the remaining
    // length. With "AB" left, end is 2 and the second min removes 2 characters, not 3.
    const size_t end = std::min(rest.find('\n'), rest.size());
    const std::string_view text = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    MemoryBytes bytes(text);
    std::string lost;
    if (auto header = HeaderLineAhead(bytes)) {
      lost = "session records (\"" + *header + "\")";
    } else if (EndsWithSequenceEntry(text)) {
      lost = "behaviour sequence entries";
    } else {
      continue;
    }
    Warn(0, "end-of-file mark", *mark,
         "an end-of-file mark is followed by " + lost + ", which no reader reads: the file ends at the mark");
    // One warning is enough for the mark, so the search stops at the first line that would be
    // lost.
    return;
  }
}

bool DataFileReader::AtEnd() {
  trap_.Arm(TrapForm::RetryOrQuit);
  return Located(
      0, [] { return std::string(); },
      [&] {
        const bool atEnd = trap_.Run([&] {
          fieldOffset_ = files_.Position(channel_);
          return files_.AtEndOfFile(channel_);
        });
        if (!sectionOpen_) return atEnd;
        // The count is odd after a subject whose behaviour is still due. Only the end of the file
        // counts there, and the cut entry is noted for JudgeEnd; a header in that place is left
        // for ReadSequenceNumber to refuse. At an even count a header ends the section too.
        if (sectionNumbers_ % 2 != 0) {
          if (atEnd) cutEntry_ = CutEntry{sections_, sequenceEntries_, entryOffset_};
          return atEnd;
        }
        return atEnd || HeaderFollows();
      });
}

bool DataFileReader::HeaderFollows() {
  const bool header = trap_.Run([&] { return files_.TextFieldAhead(channel_, kShortestHeader); });
  // A section begun by one number alone and ended by a header is a record's
  // values read out of step, not a section of a merged archive.
  if (header && ValueAtHeader(sectionFirst_)) ThrowSectionMisfit("");
  return header;
}

// Takes one text field off the file whether or not it is a header. On false the text stays in
// headerLine, where BeginSection picks it up, and position_ is unchanged.
bool DataFileReader::ReadHeader() {
  record_.headerLine = Located(
      position_ + 1, [] { return std::string("header"); },
      [&] {
        return trap_.Run([&] {
          headerOffset_ = fieldOffset_ = files_.Position(channel_);
          return files_.ReadTextField(channel_, kHeaderKept);
        });
      });
  if (!IsHeader(record_.headerLine)) return false;
  trap_.Arm(TrapForm::IncompatibleData);
  Located(
      position_ + 1, [] { return std::string("header"); },
      [&] { trap_.Run([&] { DecodeHeader(record_, state_, study_); }); });
  // Counted only once the header is decoded, which is why the failures above name position_ + 1.
  ++position_;
  if (fit_) JudgeHeader();
  return true;
}

void DataFileReader::ReadValues() {
  if (fit_) return ReadJudgedValues();
  const int behaviours = study_.behaviourCount;
  // The value being read, from 0, for a failure's place: a frequency, or
  // an interval of a behaviour.
  int behaviour = 0, interval = 0;
  bool frequencies = true;
  auto field = [&] {
    if (frequencies) return "frequency " + std::to_string(behaviour + 1);
    return "interval " + std::to_string(interval + 1) + " of behaviour " + std::to_string(behaviour);
  };
  // The incompatible-data stop ends the program at any failure and never
  // repeats a step, so the frequencies, and then each behaviour's interval
  // values, are read as one step: the same as one step per value, without
  // its cost.
  trap_.Arm(TrapForm::IncompatibleData);
  Located(position_, field, [&] {
    trap_.Run([&] {
      // The arrays are filled from index 1, hence data() + 1. The read keeps `behaviour` and
      // fieldOffset_ up to date, so a failure is placed at the value it met.
      files_.ReadSingleFields(channel_, record_.frequencies.data() + 1, behaviours, behaviour, fieldOffset_);
    });
    // From here `behaviour` counts from 1 while `interval` counts from 0, so `field` adds 1 to the
    // interval only.
    frequencies = false;
    for (behaviour = 1; behaviour <= behaviours; ++behaviour) {
      auto& seconds = record_.intervalSeconds[static_cast<size_t>(behaviour)];
      trap_.Run(
          [&] { files_.ReadSingleFields(channel_, seconds.data() + 1, state_.intervals, interval, fieldOffset_); });
      // The file holds hundredths of a second: 1250 becomes 12.5.
      for (int i = 1; i <= state_.intervals; ++i) seconds[static_cast<size_t>(i)] /= 100.0f;
    }
  });
}

// Sees the fields of a record that are not plain digits: a header line
// is a misfit (the record is out of step), any other text a warning.
class DataFileReader::ValueWatch final : public TextFiles::FieldWatch {
 public:
  explicit ValueWatch(DataFileReader& reader) : reader_(reader) {}
  int behaviour = 0;  // 0 while the frequencies are read
  void OddField(int index, std::uint64_t offset, const std::string& text,
                const std::optional<std::string>& headerLine) override {
    // Index counts from 0 and interval 0 stands for a frequency: behaviour 0 with index 2 is
    // frequency 3, behaviour 2 with index 0 is interval 1 of behaviour 2.
    auto field = [&] { return behaviour == 0 ? ValueField(index + 1, 0) : ValueField(behaviour, index + 1); };
    if (headerLine)
      ThrowMisfit(reader_.position_, field(), offset,
                  "a header line where a value was due (\"" + *headerLine +
                      "\"): the record is out of step, a line of it lost or two lines joined");
    if (auto lines = LinesInValue(text)) ThrowMisfit(reader_.position_, field(), offset, *lines);
    reader_.WarnMade(
        reader_.position_, field, [&] { return offset; }, [&] { return OddValueReason(text, TextToNumber(text)); });
  }

 private:
  DataFileReader& reader_;
};

void DataFileReader::ReadJudgedValues() {
  const int behaviours = study_.behaviourCount;
  const int intervals = state_.intervals;
  ValueWatch watch(*this);
  // Must be taken before the first value is read, because ValueOffset counts fields from here.
  valuesFrom_ = files_.Position(channel_);
  int index = 0;
  auto field = [&] { return watch.behaviour == 0 ? ValueField(index + 1, 0) : ValueField(watch.behaviour, index + 1); };
  trap_.Arm(TrapForm::IncompatibleData);
  Located(position_, field, [&] {
    trap_.Run([&] {
      files_.ReadWatchedFields(channel_, record_.frequencies.data() + 1, behaviours, index, fieldOffset_, watch);
    });
    // The watch's own member is the loop variable, so OddField and `field` name the same behaviour
    // at every step.
    for (watch.behaviour = 1; watch.behaviour <= behaviours; ++watch.behaviour) {
      auto& seconds = record_.intervalSeconds[static_cast<size_t>(watch.behaviour)];
      trap_.Run([&] { files_.ReadWatchedFields(channel_, seconds.data() + 1, intervals, index, fieldOffset_, watch); });
      for (int i = 1; i <= intervals; ++i) seconds[static_cast<size_t>(i)] /= 100.0f;
    }
  });
  // Runs when the whole record is read and scaled, so the intervals are judged in seconds.
  JudgeValues(record_, behaviours, intervals, [&](int behaviour, int interval, const ReasonOf& reason) {
    WarnMade(
        position_, [&] { return ValueField(behaviour, interval); }, [&] { return ValueOffset(behaviour, interval); },
        reason);
  });
}

// Finds a value's place by its index in the record: all frequencies first, then each behaviour's
// intervals in turn. With 3 behaviours and 4 intervals, interval 3 of behaviour 2 has index 3 + 4
// + 2 = 9. The file is searched anew, so this is done only for a problem that is described.
std::uint64_t DataFileReader::ValueOffset(int behaviour, int interval) {
  const size_t behaviours = static_cast<size_t>(study_.behaviourCount);
  const size_t index = interval == 0
                           ? static_cast<size_t>(behaviour - 1)
                           : behaviours + static_cast<size_t>(behaviour - 1) * static_cast<size_t>(state_.intervals) +
                                 static_cast<size_t>(interval - 1);
  return trap_.Run([&] { return files_.NumberFieldOffset(channel_, valuesFrom_, index); });
}

std::string DataFileReader::ReadSequenceText() {
  trap_.Arm(TrapForm::RetryOrQuit);
  return Located(
      0, [] { return std::string("sequence section"); },
      [&] {
        std::string text = trap_.Run([&] {
          fieldOffset_ = files_.Position(channel_);
          return files_.ReadNumberText(channel_);
        });
        return text;
      });
}

double DataFileReader::ReadSequenceNumber() {
  if (!fit_) return TextToNumber(ReadSequenceText());
  // Subjects and behaviours alternate, and a behaviour shares its subject's entry number.
  // BeginSection has counted the first entry, so the first subject read here belongs to entry 2.
  const bool subject = sectionNumbers_ % 2 == 0;
  const long entry = subject ? sequenceEntries_ + 1 : sequenceEntries_;
  if (!subject && trap_.Run([&] { return files_.TextFieldAhead(channel_, kShortestHeader); })) {
    // Nothing has been read at this point, so the place of the missing number is set by hand.
    fieldOffset_ = files_.Position(channel_);
    entryAt_ = entry;
    ThrowSectionMisfit("no behaviour number (a header line follows)");
  }
  const std::string text = ReadSequenceText();
  ++sectionNumbers_;
  if (subject) {
    // Counted before the number is judged, because ThrowSectionMisfit may take all the section's
    // entries off the total again.
    ++sequenceEntries_;
    ++allSequenceEntries_;
    entryOffset_ = fieldOffset_;
  }
  entryAt_ = entry;
  if (auto problem = subject ? SubjectProblem(text) : BehaviourProblem(text, study_.behaviourCount))
    ThrowSectionMisfit(*problem);
  return TextToNumber(text);
}

// Opens a section with the field that ReadHeader found to be no header. Its text, offset and
// would-be record number are kept, since it may show only later that it was a surplus value of the
// record before.
bool DataFileReader::BeginSection() {
  const std::string& first = record_.headerLine;
  sectionFirst_ = first;
  sectionFirstRecord_ = position_ + 1;
  sectionFirstOffset_ = headerOffset_;
  sectionNumbers_ = 0;
  sequenceEntries_ = 0;
  // An empty last line ends the records of a file without a section.
  if (first.empty() && AtEnd()) {
    if (auto problem = EmptyEndProblem(files_.Position(channel_) - headerOffset_))
      ThrowMisfit(sectionFirstRecord_, "header", headerOffset_, *problem);
    return false;
  }
  // The first entry is a text field, which drops NUL bytes: NUL bytes over
  // the line end between two entries make them one without a trace.
  const std::uint64_t span = std::min<std::uint64_t>(files_.Position(channel_) - headerOffset_, 4096);
  if (!first.empty() && trap_.Run([&] {
                               return files_.BytesAt(channel_, headerOffset_, static_cast<size_t>(span));
                             }).find('\0') != std::string::npos)
    Warn(0, SequenceEntryField(sections_ + 1, 1), headerOffset_,
         "NUL bytes in the first entry of the sequence section (read as \"" + first +
             "\"): two entries may have been joined");
  if (auto problem = JudgeFirstEntry(first, study_.behaviourCount)) {
    if (problem->atHeader) ThrowMisfit(sectionFirstRecord_, "header", headerOffset_, problem->reason);
    // The counts are set as for an opened section, because ThrowSectionMisfit names the entry by
    // them and takes them back if there was no section.
    ++sections_;
    sequenceEntries_ = 1;
    ++allSequenceEntries_;
    entryAt_ = 1;
    fieldOffset_ = headerOffset_;
    ThrowSectionMisfit(problem->reason);
  }
  ++sections_;
  sequenceEntries_ = 1;
  ++allSequenceEntries_;
  sectionOpen_ = true;
  return true;
}

// Passes on the entries after the first, at most `most` of them or all when it is negative, and
// tells whether more follow. A subject at the very end is passed on without a behaviour.
bool DataFileReader::ReadLaterEntries(const std::function<void(double, std::optional<double>)>& each, long most) {
  for (long entry = 0; most < 0 || entry < most; ++entry) {
    if (AtEnd()) return false;
    const double subject = ReadSequenceNumber();
    if (AtEnd()) {
      each(subject, std::nullopt);
      return false;
    }
    each(subject, ReadSequenceNumber());
  }
  return !AtEnd();
}

void DataFileReader::FinishSection() {
  // sectionOpen_ must still be set during this read, or AtEnd would not stop at the next header.
  ReadLaterEntries([](double, std::optional<double>) {});
  sectionOpen_ = false;
}

// Blames the section's first entry when that reads as a record's value, and otherwise the current
// entry. `otherwise` is used only in the second case, so HeaderFollows, which has made the same
// test, can pass an empty text.
void DataFileReader::ThrowSectionMisfit(const std::string& otherwise) {
  sectionOpen_ = false;
  if (auto value = ValueAtHeader(sectionFirst_)) {
    // Nothing of it was a section: none is counted.
    allSequenceEntries_ -= sequenceEntries_;
    sequenceEntries_ = 0;
    if (sections_ > 0) --sections_;
    ThrowMisfit(sectionFirstRecord_, "header", sectionFirstOffset_, *value);
  }
  ThrowMisfit(0, SequenceEntryField(sections_, entryAt_), fieldOffset_, otherwise);
}

// Reads the file to its end or its first misfit and gives the result as counts, warnings and that
// misfit.
DataFileJudgement JudgeDataFile(TextFiles& files, ErrorTrap& trap, const StudyParameters& study,
                                const std::string& path, int channel) {
  RereadDataFile file(files, trap, study, path, channel);
  DataFileReader& reader = file.reader;
  reader.JudgeFit();
  DataFileJudgement judgement;
  try {
    for (DataFileReader::Item item; (item = reader.Next()) != DataFileReader::Item::End;) {
      if (item == DataFileReader::Item::SequenceStart) {
        if (reader.Sections() == 1) judgement.firstSectionAt = reader.HeaderOffset();
      } else {
        ++judgement.sessions;
        if (reader.Sections() > 0) ++judgement.sessionsAfterSection;
      }
    }
  } catch (Failure& failure) {
    // An operating system error says nothing about the data, so it goes on to the caller; any
    // other failure is the file's misfit.
    if (failure.error.osError != 0) throw;
    failure.file = path;
    judgement.misfit = std::move(failure);
  }
  // Taken after the catch, so the warnings given before a misfit are kept.
  judgement.warnings = reader.Warnings();
  return judgement;
}

std::uint64_t DataFileReader::BytesRead() { return files_.Position(channel_); }

}  // namespace vigilon

/*
 * Reads a data file as sessions and sequence sections, one item for each call of Next. The line
 * ReadHeader reads tells the two apart: a session's values are read at once, while a section
 * opened under fit_ is read out by the following call. position_ counts the sessions, and the
 * section counters and offsets tell where a misfit lies. Reads run as steps of trap_, and Located
 * adds record, field and offset to a failure on its way out. JudgeDataFile runs the same loop over
 * a whole file and returns its counts with the misfit, if there is one.
 */
#include "data/data_file_reader.h"

#include <optional>

#include "data/data_fit.h"

namespace vigilon {

// Runs a read, giving a told failure the place it happened.
// `field` names the item, only when a failure needs it.
template <typename Name, typename Step>
decltype(auto) DataFileReader::Located(long record, Name&& field, Step&& step) {
  try {
    return step();
  } catch (Failure& failure) {
    // Only gaps are filled, so a failure that already carries its place keeps it.
    if (failure.record == 0) failure.record = record;
    if (failure.field.empty()) failure.field = field();
    if (!failure.offset) failure.offset = fieldOffset_;
    throw;
  }
}

DataFileReader::Item DataFileReader::Next() {
  // The record stays readable until the call after the one that yielded it.
  if (yielded_) record_.Clear();
  yielded_ = false;
  if (sectionOpen_) FinishSection();
  if (AtEnd()) return Item::End;
  if (!ReadHeader()) {
    // Without fit_ the section is only announced and its numbers stay unread. With it the first
    // line is judged here, and an empty last line ends the file.
    if (fit_ && !BeginSection()) return Item::End;
    return Item::SequenceStart;
  }
  ReadValues();
  yielded_ = true;
  return Item::Session;
}

bool DataFileReader::AtEnd() {
  trap_.Arm(TrapForm::RetryOrQuit);
  return Located(0, [] { return std::string(); }, [&] {
    const bool atEnd = trap_.Run([&] {
      fieldOffset_ = files_.Position(channel_);
      return files_.AtEndOfFile(channel_);
    });
    if (!sectionOpen_) return atEnd;
    // An odd count means a subject was read and its behaviour is still due. The end of the file
    // then leaves a cut entry, which is noted, and no header is looked for: ReadSequenceNumber
    // does that and fails on one.
    if (sectionNumbers_ % 2 != 0) {
      if (atEnd) cutEntry_ = CutEntry{sections_, sequenceEntries_, entryOffset_};
      return atEnd;
    }
    return atEnd || HeaderFollows();
  });
}

// Asked only between whole entries. A header ends the section, and Next then reads it as the start
// of a session.
bool DataFileReader::HeaderFollows() {
  const bool header = trap_.Run([&] { return files_.TextFieldAhead(channel_, kShortestHeader); });
  // A section begun by one number alone and ended by a header is a record's
  // values read out of step, not a section of a merged archive.
  if (header && ValueAtHeader(sectionFirst_)) ThrowSectionMisfit("");
  return header;
}

bool DataFileReader::ReadHeader() {
  record_.headerLine = Located(position_ + 1, [] { return std::string("header"); }, [&] {
    return trap_.Run([&] {
      // headerOffset_ stays at this line for a section that may begin here, while fieldOffset_
      // moves on with later reads.
      headerOffset_ = fieldOffset_ = files_.Position(channel_);
      return files_.ReadTextField(channel_, kHeaderKept);
    });
  });
  // The line stays in headerLine, where BeginSection takes it as the section's first entry;
  // position_ does not move.
  if (!IsHeader(record_.headerLine)) return false;
  trap_.Arm(TrapForm::IncompatibleData);
  Located(position_ + 1, [] { return std::string("header"); }, [&] { trap_.Run([&] { DecodeHeader(record_, state_, study_); }); });
  // Counted only once decoded, which is why the steps above give position_ + 1 as the record and
  // the values after them position_.
  ++position_;
  return true;
}

float DataFileReader::ReadValue(ValueSeen::Kind kind, int behaviour, int interval) {
  trap_.Arm(TrapForm::IncompatibleData);
  std::string text;
  // The conversion is part of the step: a value beyond single precision
  // fails under the same form as its read.
  float value = trap_.Run([&] {
    fieldOffset_ = files_.Position(channel_);
    text = files_.ReadNumberText(channel_);
    return ToSingle(TextToNumber(text));
  });
  // Reached only after the conversion succeeded, so a value that fails is not reported.
  if (onValue_) onValue_(ValueSeen{kind, position_, behaviour, interval, text, fieldOffset_});
  return value;
}

void DataFileReader::ReadValues() {
  // An observer wants the text and offset of each value, which the joined steps below do not give.
  if (onValue_) return ReadInspectedValues();
  const int behaviours = study_.behaviourCount;
  // The value being read, from 0, for a failure's place: a frequency, or
  // an interval of a behaviour.
  int behaviour = 0, interval = 0;
  bool frequencies = true;
  // behaviour counts from 0 among the frequencies but from 1 in the interval loop, where interval
  // counts from 0: behaviour 2 with interval 4 is "interval 5 of behaviour 2".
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
    trap_.Run([&] { files_.ReadSingleFields(channel_, record_.frequencies.data() + 1, behaviours, behaviour, fieldOffset_); });
    frequencies = false;
    for (behaviour = 1; behaviour <= behaviours; ++behaviour) {
      auto& seconds = record_.intervalSeconds[static_cast<size_t>(behaviour)];
      trap_.Run([&] { files_.ReadSingleFields(channel_, seconds.data() + 1, state_.intervals, interval, fieldOffset_); });
      // The file holds hundredths: 1250 becomes 12.5.
      for (int i = 1; i <= state_.intervals; ++i) seconds[static_cast<size_t>(i)] /= 100.0f;
    }
  });
}

void DataFileReader::ReadInspectedValues() {
  const int behaviours = study_.behaviourCount;
  for (int b = 1; b <= behaviours; ++b)
    record_.frequencies[static_cast<size_t>(b)] = Located(position_, [&] { return "frequency " + std::to_string(b); }, [&] {
      return ReadValue(ValueSeen::Frequency, b, 0);
    });
  for (int b = 1; b <= behaviours; ++b)
    for (int i = 1; i <= state_.intervals; ++i)
      record_.intervalSeconds[static_cast<size_t>(b)][static_cast<size_t>(i)] =
          Located(position_, [&] { return "interval " + std::to_string(i) + " of behaviour " + std::to_string(b); },
                  [&] { return ReadValue(ValueSeen::Interval, b, i); }) /
          100.0f;
}

std::string DataFileReader::ReadSequenceText() {
  trap_.Arm(TrapForm::RetryOrQuit);
  return Located(0, [] { return std::string("sequence section"); }, [&] {
    std::string text = trap_.Run([&] {
      fieldOffset_ = files_.Position(channel_);
      return files_.ReadNumberText(channel_);
    });
    // Outside the guarded step, so a read that is repeated is reported once.
    if (onValue_) onValue_(ValueSeen{ValueSeen::SequenceNumber, 0, 0, 0, text, fieldOffset_});
    return text;
  });
}

double DataFileReader::ReadSequenceNumber() {
  if (!fit_) return TextToNumber(ReadSequenceText());
  // Subject and behaviour numbers alternate after the first line, which is entry 1. The next
  // subject therefore belongs to entry 2, and its behaviour, read when sequenceEntries_ is already
  // 2, to entry 2 as well.
  const bool subject = sectionNumbers_ % 2 == 0;
  const long entry = subject ? sequenceEntries_ + 1 : sequenceEntries_;
  if (!subject && trap_.Run([&] { return files_.TextFieldAhead(channel_, kShortestHeader); })) {
    fieldOffset_ = files_.Position(channel_);
    entryAt_ = entry;
    ThrowSectionMisfit("no behaviour number (a header line follows)");
  }
  const std::string text = ReadSequenceText();
  ++sectionNumbers_;
  if (subject) {
    ++sequenceEntries_;
    ++allSequenceEntries_;
    entryOffset_ = fieldOffset_;
  }
  entryAt_ = entry;
  if (auto problem = subject ? SubjectProblem(text) : BehaviourProblem(text, study_.behaviourCount))
    ThrowSectionMisfit(*problem);
  return TextToNumber(text);
}

bool DataFileReader::BeginSection() {
  const std::string& first = record_.headerLine;
  // Kept because a misfit found later in the section may be put down to this line.
  sectionFirst_ = first;
  sectionFirstRecord_ = position_ + 1;
  sectionFirstOffset_ = headerOffset_;
  sectionNumbers_ = 0;
  sequenceEntries_ = 0;
  // An empty last line ends the records of a file without a section.
  if (first.empty() && AtEnd()) {
    // AtEnd ran with sectionOpen_ still false, so it asked about the file alone. The difference is
    // the number of bytes from the start of the empty line to here.
    if (auto problem = EmptyEndProblem(files_.Position(channel_) - headerOffset_))
      ThrowMisfit(sectionFirstRecord_, "header", headerOffset_, *problem);
    return false;
  }
  if (auto problem = JudgeFirstEntry(first, study_.behaviourCount)) {
    if (problem->atHeader) ThrowMisfit(sectionFirstRecord_, "header", headerOffset_, problem->reason);
    // Counted before the throw, so that the place names this section and its entry 1;
    // ThrowSectionMisfit takes the counts back if the line proves to be a value.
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
  // From here AtEnd also answers for the end of the section, and the following Next reads the
  // section out.
  sectionOpen_ = true;
  return true;
}

void DataFileReader::FinishSection() {
  while (!AtEnd()) ReadSequenceNumber();
  // Must be cleared before Next calls AtEnd again, which then asks about the file and not the
  // section.
  sectionOpen_ = false;
}

void DataFileReader::ThrowSectionMisfit(const std::string& otherwise) {
  sectionOpen_ = false;
  // A first line that is really a record's value means the reading was already out of step there,
  // so that line is blamed and not the entry where it showed.
  if (auto value = ValueAtHeader(sectionFirst_)) {
    // Nothing of it was a section: none is counted.
    allSequenceEntries_ -= sequenceEntries_;
    sequenceEntries_ = 0;
    if (sections_ > 0) --sections_;
    ThrowMisfit(sectionFirstRecord_, "header", sectionFirstOffset_, *value);
  }
  ThrowMisfit(0, SequenceEntryField(sections_, entryAt_), fieldOffset_, otherwise);
}

DataFileJudgement JudgeDataFile(TextFiles& files, ErrorTrap& trap, const StudyParameters& study,
                                const std::string& path, int channel) {
  RereadDataFile file(files, trap, study, path, channel);
  DataFileReader& reader = file.reader;
  reader.JudgeFit();
  DataFileJudgement judgement;
  try {
    for (DataFileReader::Item item; (item = reader.Next()) != DataFileReader::Item::End;) {
      if (item == DataFileReader::Item::SequenceStart) {
        // BeginSection has already counted this section, so 1 marks the first.
        if (reader.Sections() == 1) judgement.firstSectionAt = reader.HeaderOffset();
      } else {
        ++judgement.sessions;
        if (reader.Sections() > 0) ++judgement.sessionsAfterSection;
      }
    }
  } catch (Failure& failure) {
    // An operating system error says nothing about the file's contents and goes on to the caller.
    // Any other failure becomes the misfit, beside the counts reached before it.
    if (failure.error.osError != 0) throw;
    failure.file = path;
    judgement.misfit = std::move(failure);
  }
  return judgement;
}

// No separate count is kept: the channel's position is the answer.
std::uint64_t DataFileReader::BytesRead() { return files_.Position(channel_); }

}  // namespace vigilon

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
#include <string>
#include <string_view>

#include "console/text_files.h"
#include "data/session_record.h"
#include "errors/error_trap.h"
#include "params/study_parameters.h"

namespace vigilon {

class DataFileReader {
 public:
  enum class Item {
    Session,        // a session record, decoded into the record
    SequenceStart,  // a field shorter than 10 characters ended the records
    End,            // the file is at its end
  };

  // What a value field held, for a caller that judges the file (check).
  struct ValueSeen {
    enum Kind { Frequency, Interval, SequenceNumber } kind;
    long record;            // position of the record, from 1 (0 in the sequence section)
    int behaviour;          // 1..B for frequencies and intervals
    int interval;           // 1..I for intervals
    std::string_view text;  // the field's text as it stands
    std::uint64_t offset;   // where the field starts
  };

  DataFileReader(TextFiles& files, ErrorTrap& trap, const StudyParameters& study, SessionRecord& record,
                 DataFileState& state, int channel = Channel::DataFile)
      : files_(files), trap_(trap), study_(study), record_(record), state_(state), channel_(channel) {}

  // Sees every value field as it is read (none by default).
  void OnValue(std::function<void(const ValueSeen&)> inspector) { onValue_ = std::move(inspector); }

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

  // Position of the record last decoded, from 1 (0 before the first).
  long RecordPosition() const { return position_; }
  // Where the last field read where a header was due starts.
  std::uint64_t HeaderOffset() const { return headerOffset_; }
  // Bytes of the file read so far.
  std::uint64_t BytesRead();

 private:
  template <typename Name, typename Step>
  decltype(auto) Located(long record, Name&& field, Step&& step);
  float ReadValue(ValueSeen::Kind kind, int behaviour, int interval);
  // Each value a step of its own, its text handed to the inspector.
  void ReadInspectedValues();

  TextFiles& files_;
  ErrorTrap& trap_;
  const StudyParameters& study_;
  SessionRecord& record_;
  DataFileState& state_;
  int channel_;
  std::function<void(const ValueSeen&)> onValue_;
  long position_ = 0;
  bool yielded_ = false;
  std::uint64_t headerOffset_ = 0;
  std::uint64_t fieldOffset_ = 0;
};

}  // namespace vigilon

#pragma once
// How much of a data file's behaviour sequence section a print job prints.
// The printed section stops after its first entry and 1000 pairs; a longer
// section is told after the end, so that no entry goes missing unsaid.

#include <algorithm>
#include <optional>
#include <string>

#include "engine/data/data_file_reader.h"
#include "engine/trap/error_trap.h"
#include "engine/files/text_files.h"
#include "engine/params/study_parameters.h"

namespace vigilon {

// Entries the printed section holds at most: its first entry and 1000 pairs.
constexpr long kPrintedSequenceEntries = 1 + 1000;

struct SequenceCoverage {
  long printed = 0;  // entries the printed section holds
  long total = 0;    // entries the file's section holds
  bool Whole() const { return printed == total; }
};

// Reads the data file once more on `channel`, its session records skipped,
// and counts the entries of its sequence section; nothing when the file has
// none. Failures go to the trap's policy; the channel is closed on every
// way out.
inline std::optional<SequenceCoverage> PrintedSequence(TextFiles& files, ErrorTrap& trap, const StudyParameters& study,
                                                       const std::string& path, int channel) {
  RereadDataFile file(files, trap, study, path, channel);
  DataFileReader& reader = file.reader;
  DataFileReader::Item item;
  while ((item = reader.Next()) == DataFileReader::Item::Session) {
  }
  if (item != DataFileReader::Item::SequenceStart) return std::nullopt;
  // The entry that ended the records, then pairs of numbers; a last pair
  // without its behaviour is an entry all the same, as the section prints it.
  long total = 1;
  while (!reader.AtEnd()) {
    reader.ReadSequenceNumber();
    if (!reader.AtEnd()) reader.ReadSequenceNumber();
    ++total;
  }
  return SequenceCoverage{std::min(total, kPrintedSequenceEntries), total};
}

// The line told after the end for a section printed in part, else "";
// `section` numbers it among several (0 for a file's only section).
inline std::string SequenceShortfall(const std::string& dataFile, const SequenceCoverage& coverage,
                                     size_t section = 0) {
  if (coverage.Whole()) return "";
  const std::string which =
      section == 0 ? "the behaviour sequence section" : "behaviour sequence section " + std::to_string(section);
  return dataFile + ": " + which + " printed " + std::to_string(coverage.printed) + " of its " +
         std::to_string(coverage.total) + " entries (a printed section stops there); vigilon-support export " +
         "writes them all";
}

}  // namespace vigilon

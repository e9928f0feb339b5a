#include "fuzz/fuzz_targets.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/data/data_file_reader.h"
#include "engine/data/session_record.h"
#include "engine/files/field_rules.h"
#include "engine/merge/merge_copy.h"
#include "engine/numbers/exact_numbers.h"
#include "engine/params/spec_file.h"
#include "render/form_pdf.h"
#include "render/render_error.h"
#include "render/session_plot.h"
#include "tests/test_support.h"

namespace vigilon::fuzz {

namespace {

using testing::MemoryFileSystem;
using testing::ProgramRig;
using testing::Rig;

// Aborts rather than throws, so no catch block in a target can swallow a broken rule, and still
// works under NDEBUG, where assert would vanish.
void Require(bool condition) {
  if (!condition) std::abort();
}

// Reads every field, choosing text or number by the bytes themselves.
template <typename ReadText, typename ReadNumber, typename AtEnd>
std::vector<std::string> AllFields(ReadText readText, ReadNumber readNumber, AtEnd atEnd, std::string_view choices) {
  std::vector<std::string> fields;
  for (size_t i = 0; !atEnd(); ++i) {
    // The low bit of byte i % size picks the reader for field i, so two runs given the same
    // choices ask for the same kinds in the same order. With the choices "ab" (0x61, 0x62) the
    // fields go number, text, number, text.
    bool asNumber = !choices.empty() && (static_cast<unsigned char>(choices[i % choices.size()]) & 1);
    try {
      // The T keeps a text field apart from the bare E of a failed read: a field holding E becomes
      // TE.
      fields.push_back(asNumber ? NumberToText(readNumber(), Precision::Double) : "T" + readText());
    } catch (const BasicError& failure) {
      // Running out of input is the one failure allowed. Its E joins the list, so both readers
      // must also fail at the same field.
      Require(failure.code == ErrorCode::InputPastEnd);
      fields.push_back("E");
      break;
    }
  }
  return fields;
}

}  // namespace

void FieldReaders(std::string_view input) {
  MemoryBytes memory(input);
  auto inMemory = AllFields([&] { return ReadTextFieldFrom(memory); }, [&] { return ReadNumberFieldFrom(memory); },
                            [&] { return AtEndFrom(memory); }, input);
  Rig rig;
  // Chunks of 1 to 17 bytes make fields and line ends fall across reads. A first byte of 'a' (97)
  // gives 1 + 97 % 17 = 13.
  rig.fs.readChunk = input.empty() ? 1 : 1 + static_cast<unsigned char>(input[0]) % 17;
  rig.fs.files["F"] = std::string(input);
  rig.files.OpenForReading("F", Channel::DataFile);
  auto throughChannel = AllFields([&] { return rig.files.ReadTextField(Channel::DataFile); },
                                  [&] { return rig.files.ReadNumberField(Channel::DataFile); },
                                  [&] { return rig.files.AtEndOfFile(Channel::DataFile); }, input);
  Require(inMemory == throughChannel);
  // The whole rest read at once is the file up to its end-of-file mark.
  Rig whole;
  whole.fs.files["F"] = std::string(input);
  whole.files.OpenForReading("F", Channel::DataFile);
  // Without a mark, find gives npos and substr takes the whole input, so one expression serves
  // both cases.
  Require(whole.files.ReadRemainingBytes(Channel::DataFile) == input.substr(0, input.find('\x1a')));
  // The merge's fast copy of whole lines gives the bytes of the field-by-field copy.
  std::string merged, fieldByField;
  // The batches are joined before the comparison, so where the fast copy splits its output does
  // not matter.
  ForEachMergedBatch(input, [&](std::string_view lines) { merged += lines; });
  // The first pass has already moved `memory` along, so this copy needs a reader that starts at
  // byte 0.
  MemoryBytes again(input);
  while (!AtEndFrom(again)) fieldByField += MergedLine(ReadTextFieldFrom(again)) + "\r\n";
  Require(merged == fieldByField);
}

void SpecificationFile(std::string_view input) {
  Rig rig;
  rig.fs.files["S"] = std::string(input);
  rig.files.OpenForReading("S", Channel::SpecificationFile);
  try {
    StudyParameters study = ReadSpecificationFields(rig.files);
    // The ranges hold only for a specification that was accepted; a refused one leaves by the
    // catch before reaching them.
    Require(study.behaviourCount >= 0 && study.behaviourCount <= MaxBehaviours);
    Require(study.specFormat == 1 || study.specFormat == 2);
  } catch (const BasicError&) {
    // Any failure is a numbered error for the trap: nothing else may escape.
  }
}

void DataFile(std::string_view input) {
  if (input.empty()) return;
  // The first byte: the behaviour count, and whether the file is judged as
  // the commands judge it (and strictly).
  const unsigned char first = static_cast<unsigned char>(input[0]);
  StudyParameters study;
  study.behaviourCount = static_cast<Whole>((first & 0x3F) % (MaxBehaviours + 1));
  study.specFormat = study.behaviourCount > 9 ? 2 : 1;
  study.conditions[1] = "SALINE";
  study.MenuSelectionSlot(0) = "MALE";
  Rig rig;
  rig.fs.files["D"] = std::string(input.substr(1));
  rig.files.OpenForReading("D", Channel::DataFile);
  // The reader every output uses, its failures told as a command meets them.
  ToldFailures told;
  ErrorTrap trap(rig.files, told, rig.console);
  SessionRecord record;
  DataFileState state;
  DataFileReader reader(rig.files, trap, study, record, state);
  if (first & 0x40) reader.JudgeFit();
  if (first & 0x80) reader.Strict();
  long sessions = 0;
  try {
    DataFileReader::Item item;
    while ((item = reader.Next()) != DataFileReader::Item::End) {
      if (item == DataFileReader::Item::SequenceStart) {
        while (!reader.AtEnd()) reader.ReadSequenceNumber();
        if (!(first & 0x40)) break;  // without judging, the records end at a section
        continue;
      }
      Require(record.observerId.size() == 3 && record.subjectName.size() <= 5);
      Require(reader.RecordPosition() == ++sessions);
    }
  } catch (const Failure& failure) {
    // Incompatible data: told with the place it was found.
    Require(failure.offset.has_value() && *failure.offset <= input.size());
  }
  // Every warning has its place in the file, at a record read or about to be.
  for (const ReadingWarning& warning : reader.Warnings().Kept())
    Require(warning.offset <= input.size() && warning.record <= sessions + 1);
  Require(reader.Warnings().Count() >= static_cast<long>(reader.Warnings().Kept().size()));
}

void WholeJob3(std::string_view input) {
  if (input.size() < 3) return;
  const unsigned char options = static_cast<unsigned char>(input[0]);
  const size_t specLength = std::min<size_t>(
      input.size() - 3, static_cast<unsigned char>(input[1]) | static_cast<unsigned char>(input[2]) << 8);
  ProgramRig rig(false);
  rig.fs.readChunk = 1 + options * 8;  // from single bytes to whole kilobytes
  rig.fs.files["SPEC.DOC"] = std::string(input.substr(3, specLength));
  rig.fs.files["DATA.DAT"] = std::string(input.substr(3 + specLength));
  // Options: hide the condition, stop for prompting, and what to answer
  // (print or not) at each record.
  std::string keys = "3\rY\r1\r\r";
  keys += (options & 1) ? "Y\r" : "N\r";
  keys += (options & 2) ? "Y\r" : "N\r";
  keys += "DATA.DAT\r\rR.TXT\r\r";
  for (int i = 0; i < 8; ++i) keys += (options & 4) ? "Y\r" : "\r";
  keys += "Q";
  rig.keys.Type(keys);
  int status = rig.Run();
  Require(status == 0 || status == 1 || status == 3);
  Require(rig.fs.OpenHandles() == 0 || status == 3);
  const std::string& report = rig.fs.files["R.TXT"];
  Require(report.empty() || report.size() >= 2);
}

void Typing(std::string_view input) {
  testing::ScriptedKeys keys;
  keys.Type(std::string(input));
  Console console(keys);
  Screen& screen = console.Out();
  try {
    for (int i = 0;; ++i) {
      screen.WriteText(std::string(static_cast<size_t>(i * 7 % 90), 'Q'));
      if (i % 3 == 0) {
        Require(console.ReadTextLine().size() <= 255);
      } else if (i % 3 == 1) {
        console.ReadWholeLine();
      } else {
        console.ReadRealLine();
      }
      Require(screen.CursorRow() >= 1 && screen.CursorRow() <= Screen::kScrollRows);
      for (int column = 1; column <= Screen::kColumns; ++column)
        Require(screen.At(Screen::kRows, column).character == ' ');
    }
  } catch (const KeysExhausted&) {
  } catch (const Interrupted&) {
  }
}

void NumberFormats(std::string_view input) {
  auto single = [](float value) {
    for (FixedFormat format : {FixedFormat::Whole3, FixedFormat::Decimal3_2})
      Require(FormatFixed(format, value) == ExactFormatFixed(format, value));
    Require(NumberToText(value) == ExactNumberToText(value));
  };
  for (size_t at = 0; at < input.size(); at += 8) {
    // The zeros complete a short last group: 11 bytes of input give one full pattern, then one of
    // 3 bytes and five zeros.
    char bytes[8] = {};
    std::memcpy(bytes, input.data() + at, std::min<size_t>(8, input.size() - at));
    std::uint64_t bits;
    std::memcpy(&bits, bytes, 8);
    const double value = std::bit_cast<double>(bits);
    // Any bit pattern can turn up, infinities, NaNs and subnormals included, and the two
    // formatters must agree on those too.
    Require(NumberToText(value, Precision::Double) == ExactNumberToText(value, Precision::Double));
    single(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
    single(std::bit_cast<float>(static_cast<std::uint32_t>(bits >> 32)));
    // Where the fixed formats have their field: a 24-bit mantissa over a
    // power of two up to 2^30, either sign.
    const auto mantissa = static_cast<std::int32_t>(bits & 0x1ffffff) - (1 << 24);
    single(std::ldexp(static_cast<float>(mantissa), -static_cast<int>(bits >> 25 & 31)));
  }
}

void Render(std::string_view input) {
  if (input.size() < 4) return;
  auto length = [&](size_t at) {
    return static_cast<size_t>(static_cast<unsigned char>(input[at]) | static_cast<unsigned char>(input[at + 1]) << 8);
  };
  std::string_view rest = input.substr(4);
  const std::string_view spec = rest.substr(0, std::min(rest.size(), length(0)));
  rest.remove_prefix(spec.size());
  const std::string_view data = rest.substr(0, std::min(rest.size(), length(2)));
  rest.remove_prefix(data.size());
  const std::string_view report = rest;
  auto nowhere = [](const char*, size_t) {};

  // The report's pages, fed in pieces as the pdf command reads a file.
  render::FormPdf pdf(render::Paper::Letter, "R", nowhere);
  render::ReportText text([&](std::string_view piece) { pdf.Add(piece); },
                          [&](std::uint64_t offset) { Require(offset < report.size() && report[offset] == '\x1a'); });
  for (size_t at = 0; at < report.size(); at += 4096) text.Add(report.substr(at, 4096));
  Require(text.TextBytes() <= report.size());
  pdf.Finish();
  Require(pdf.Pages() >= 1);

  Rig rig;
  rig.fs.files["S"] = std::string(spec);
  rig.fs.files["D"] = std::string(data);
  StudyParameters study;
  try {
    rig.files.OpenForReading("S", Channel::SpecificationFile);
    study = ReadSpecificationFields(rig.files);
    rig.files.OpenForReading("D", Channel::DataFile);
  } catch (const BasicError&) {
    return;
  }
  ToldFailures told;
  ErrorTrap trap(rig.files, told, rig.console);
  SessionRecord record;
  DataFileState state;
  DataFileReader reader(rig.files, trap, study, record, state);
  try {
    for (int session = 0; session < 2 && reader.Next() == DataFileReader::Item::Session; ++session) {
      render::SessionPlotInput plot{study, record, state, session == 1};
      render::PlotLayout layout = render::LayOutSessionPlot(plot);
      Require(std::isfinite(layout.height) && layout.height > 0);
      for (const render::Label& label : layout.labels) Require(label.text.size() <= 4 * 512);
      render::SessionPlotPdf pages("D", nowhere);
      pages.Add(plot);
      pages.Finish();
      render::SessionPlotImage(plot, render::ImageFormat::Svg, nowhere);
      render::SessionPlotImage(plot, render::ImageFormat::Png, nowhere, 0.1);
    }
  } catch (const Failure&) {
    // Incompatible data: told as a command tells it.
  } catch (const render::RenderError&) {
    // A drawing cairo refused: told as a failure of the file.
  }
}

}  // namespace vigilon::fuzz

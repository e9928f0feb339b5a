// The behaviour sequence section of a GROVA data file, on the printer.

#include "engine/report/report.h"
#include "engine/report/report_sink.h"

namespace vigilon {

namespace {

constexpr int kPairLimit = 1000;
constexpr int kTitleColumn = 4;

class SequenceWriter {
 public:
  SequenceWriter(EngineState& p, DataFileReader& reader) : p_(p), reader_(reader), writer_(p, PrinterSink(p)) {}

  void Write() {
    writer_.BeginPrintJob();
    WriteHeading();
    SequenceEntry first = reader_.FirstSequenceEntry();
    Entry(
        [&](TextDestination& out) {
          out.WriteText("      ");
          out.WriteText(first.subject);
        },
        first.behaviour);
    // A last entry cut off after its subject prints the behaviour before.
    double behaviour = 0;
    reader_.ReadLaterEntries(
        [&](double subject, std::optional<double> read) {
          if (read) behaviour = *read;
          Entry(
              [&](TextDestination& out) {
                out.WriteText("     ");
                WriteAnyNumber(out, subject);
              },
              behaviour);
        },
        kPairLimit);
    if (lineCount_ > 0) PageFill();
    // Pairs beyond the limit leave a heading without entries: its form is
    // filled too, so the printer stands at the top of a form.
    if (lineCount_ > 0) {
      writer_.ArmSinkForm();
      writer_.EmptyLines(FormLines - lineCount_);
    }
    writer_.EndPrintJob();
  }

 private:
  // The data file is read under the retry-or-quit form, so that a disk
  // failure is named and can be left; the printed lines under the printer stop.
  bool AtEnd() { return reader_.AtEnd(); }

  void WriteHeading() {
    writer_.ArmSinkForm();
    writer_.Line([](TextDestination& out) {
      out.TabTo(kTitleColumn);
      out.WriteText("BEHAVIOR SEQUENCE DATA");
    });
    writer_.EmptyLines(1);
    writer_.Line([](TextDestination& out) {
      out.WriteText("   SUBJECT");
      out.NextZone();
      out.WriteText("BEHAVIOR");
    });
    writer_.EmptyLines(1);
    lineCount_ = 4;
  }

  // One entry: the subject part, then the description of the behaviour in
  // the next zone, or the number itself when it names no description.
  template <typename Subject>
  void Entry(Subject&& subject, double behaviour) {
    writer_.ArmSinkForm();
    const int slot = SequenceBehaviourSlot(behaviour);
    writer_.Line([&](TextDestination& out) {
      subject(out);
      out.NextZone();
      if (slot >= 0) {
        out.WriteText(p_.study.behaviourDescriptions[static_cast<size_t>(slot)]);
      } else {
        WriteAnyNumber(out, behaviour);
      }
    });
    if (++lineCount_ == PageLinesUsed) PageFill();
  }

  void PageFill() {
    writer_.ArmSinkForm();
    writer_.EmptyLines(FormLines - lineCount_);
    if (!AtEnd()) {
      WriteHeading();
    } else {
      lineCount_ = 0;
    }
  }

  EngineState& p_;
  DataFileReader& reader_;
  ReportWriter writer_;
  int lineCount_ = 0;
};

}  // namespace

void WriteSequenceSection(EngineState& program, DataFileReader& reader) { SequenceWriter(program, reader).Write(); }

}  // namespace vigilon

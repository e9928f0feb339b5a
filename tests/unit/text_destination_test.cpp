/*
 * Checks column layout of text output by comparing exact bytes. A fixture supplies a printer and a
 * file on the Output channel; two tests send both the same calls, and their differing results show
 * which rules depend on the printer's 80 columns. Printer bytes are read directly, file bytes only
 * after closing.
 */
#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace vigilon::testing {
namespace {

// The printer and a text file fed the same operations.
struct Destinations : ::testing::Test {
  Rig rig;
  TextDestination& printer = rig.printer;
  TextDestination& OpenFile() {
    rig.files.OpenForAppending("OUT.TXT", Channel::Output);
    return rig.files.Output(Channel::Output);
  }
  std::string FileBytes() {
    // Short output stays buffered until the close, so the bytes must be read after it.
    rig.files.CloseFile(Channel::Output);
    return rig.fs.files["OUT.TXT"];
  }
};

TEST_F(Destinations, TabRule) {
  printer.TabTo(20);
  printer.WriteText("X");
  printer.EndLine();
  printer.WriteText(std::string(25, 'a'));
  printer.TabTo(20);
  printer.WriteText("Y");
  printer.TabTo(21);  // the column where the next character stands: nothing written
  printer.WriteText("Z");
  // The column is already 22, so this ends the line, and EndLine then adds an empty one.
  printer.TabTo(0);
  printer.EndLine();
  EXPECT_EQ(rig.printerPort.printed,
            std::string(19, ' ') + "X\r\n" + std::string(25, 'a') + "\r\n" + std::string(19, ' ') + "YZ\r\n\r\n");
}

TEST_F(Destinations, FitRuleActsOnThePrinterOnly) {
  TextDestination& file = OpenFile();
  const std::string thirty(30, 'b');
  for (TextDestination* d : {&printer, &file}) {
    d->TabTo(61);
    // 60 blanks plus 30 characters pass column 80, so the printer breaks before the item instead
    // of splitting it.
    d->WriteText(thirty);
    d->EndLine();
  }
  EXPECT_EQ(rig.printerPort.printed, std::string(60, ' ') + "\r\n" + thirty + "\r\n");
  EXPECT_EQ(FileBytes(), std::string(60, ' ') + thirty + "\r\n");
}

TEST_F(Destinations, ZoneRule) {
  TextDestination& file = OpenFile();
  for (TextDestination* d : {&printer, &file}) {
    d->TabTo(61);
    // Zones are 14 columns wide: from 61 the next starts at 71, which the file reaches with 70
    // blanks, while the printer starts a new line.
    d->NextZone();
    d->WriteText("Z");
    d->EndLine();
    d->WriteText("A");
    d->NextZone();
    d->WriteText("B");
    d->EndLine();
  }
  EXPECT_EQ(rig.printerPort.printed, std::string(60, ' ') + "\r\nZ\r\nA" + std::string(13, ' ') + "B\r\n");
  EXPECT_EQ(FileBytes(), std::string(70, ' ') + "Z\r\nA" + std::string(13, ' ') + "B\r\n");
}

TEST_F(Destinations, PrinterWrapsAtColumnEighty) {
  printer.WriteText(std::string(80, 'x'));
  // Filling column 80 already broke the line, so this adds an empty one.
  printer.EndLine();
  printer.WriteText(std::string(81, 'y'));
  printer.EndLine();
  EXPECT_EQ(rig.printerPort.printed, std::string(80, 'x') + "\r\n\r\n" + std::string(80, 'y') + "\r\ny\r\n");
}

TEST_F(Destinations, NumbersAreItemsWithATrailingBlank) {
  printer.WriteNumber(0.0f);
  printer.WriteNumber(Whole{-12});
  printer.WriteFixed(FixedFormat::Whole3, 7);
  printer.EndLine();
  printer.TabTo(78);
  printer.WriteNumber(Whole{123});  // " 123 " does not fit in the last three columns
  printer.EndLine();
  EXPECT_EQ(rig.printerPort.printed, " 0 -12   7\r\n" + std::string(77, ' ') + "\r\n 123 \r\n");
}

}  // namespace
}  // namespace vigilon::testing

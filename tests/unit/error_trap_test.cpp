/*
 * Drives the error trap through its screens and checks which row each text lands on, which keys
 * count and what reaches the files. A step is handed to Run; when it throws a numbered failure,
 * the form set by Arm decides whether the step is repeated or the run ends by throwing ProgramEnd.
 * Rig supplies the console, scripted keys and in-memory files, so a test queues its keys before
 * the step that fails. Later tests make chosen writes fail to show that a repeated step leaves its
 * text once. The last ones cover a watch that interrupts between steps, and a failure that
 * RunToEnd catches outside the trap.
 */
#include <gtest/gtest.h>

#include "menu/dialogues/trap_screens.h"
#include "engine/trap/error_trap.h"
#include "menu/shell/run.h"
#include "tests/test_support.h"

namespace vigilon::testing {
namespace {

// Member order matters: screens and trap are built from rig, and trap also from screens, so rig
// must be declared first.
struct Trap : ::testing::Test {
  Rig rig;
  TrapScreens screens{rig.console, rig.files};
  ErrorTrap trap{rig.files, screens, rig.console};
  Screen& screen = rig.console.Out();

  // Runs the program part and gives the exit status it ended with, or -1
  // when it returned.
  int EndStatus(const std::function<void()>& part) {
    try {
      // Only ProgramEnd is caught; another exception passes through and fails the test.
      part();
    } catch (const ProgramEnd& end) {
      return end.status;
    }
    return -1;
  }
};

TEST_F(Trap, RetryOrQuitShowsTheMessageAndRetriesOnY) {
  trap.Arm(TrapForm::RetryOrQuit);
  screen.WriteText("BEFORE");
  screen.EndLine();           // the failure arises with the cursor at column 1 of row 2
  // The hex escape stops at O, which is no hex digit, so this is x, then ESC O P, then y.
  rig.keys.Type("x\x1bOPy");  // other keys, a function key among them, are ignored
  int attempts = 0;
  // The same callable is run again after Y, so the count lives outside it and only the first
  // attempt throws.
  trap.Run([&] {
    ++attempts;
    if (attempts == 1) throw BasicError{ErrorCode::FileNotFound};
  });
  EXPECT_EQ(attempts, 2);
  EXPECT_EQ(RowText(screen, 3), "");
  EXPECT_EQ(RowText(screen, 4), std::string(19, ' ') + "CAN'T FIND FILE ON DISK.");
  // The colour covers the whole message, blanks included: 19 columns of margin, then 24
  // characters.
  EXPECT_EQ(RowColours(screen, 4), std::string(19, '.') + std::string(24, 'F'));
  EXPECT_EQ(RowText(screen, 5), "");
  EXPECT_EQ(RowText(screen, 6), "");
  EXPECT_EQ(RowText(screen, 7), std::string(19, ' ') + "PRESS Y TO TRY AGAIN, OR");
  // Only the key letter is coloured: 19 columns of margin plus the 6 of "PRESS " put Y in column
  // 26.
  EXPECT_EQ(RowColours(screen, 7), std::string(25, '.') + "H");
  EXPECT_EQ(RowText(screen, 8), "");
  EXPECT_EQ(RowText(screen, 9), std::string(19, ' ') + "PRESS Q TO QUIT.");
  EXPECT_EQ(RowColours(screen, 9), std::string(25, '.') + "H");
  EXPECT_EQ(screen.CursorRow(), 10);
  EXPECT_EQ(rig.keys.Left(), 0u);
}

TEST_F(Trap, MessagesByCode) {
  EXPECT_EQ(ErrorTrap::RetryMessage(ErrorCode::DiskFull), "DISK FULL.");
  EXPECT_EQ(ErrorTrap::RetryMessage(ErrorCode::PermissionDenied), "DISK WRITE-PROTECTED.");
  EXPECT_EQ(ErrorTrap::RetryMessage(ErrorCode::DiskNotReady), "DISK DRIVE NOT READY.");
  EXPECT_EQ(ErrorTrap::RetryMessage(ErrorCode::DiskMediaError), "DISK MEDIA ERROR.");
  EXPECT_EQ(ErrorTrap::RetryMessage(ErrorCode::DeviceIoError), "");
}

// The layout closes up when there is no message. From row 1 the press lines land on rows 5 and 7;
// with a message they would be on 6 and 8, as the first test's 7 and 9 from row 2 show.
TEST_F(Trap, CodeWithoutMessageShowsOnlyThePressLines) {
  trap.Arm(TrapForm::RetryOrQuit);
  rig.keys.Type("Y");
  bool failed = false;
  trap.Run([&] {
    if (!failed) {
      failed = true;
      throw BasicError{ErrorCode::PathNotFound};
    }
  });
  EXPECT_EQ(RowText(screen, 3), "");  // the message row holds only blanks
  EXPECT_EQ(RowText(screen, 4), "");
  EXPECT_EQ(RowText(screen, 5), std::string(19, ' ') + "PRESS Y TO TRY AGAIN, OR");
  EXPECT_EQ(RowText(screen, 7), std::string(19, ' ') + "PRESS Q TO QUIT.");
}

TEST_F(Trap, QuitClosesAllFilesKeepingWhatWasWritten) {
  rig.files.OpenForAppending("OUT.TXT", Channel::Output);
  trap.Arm(TrapForm::RetryOrQuit);
  rig.keys.Type("q");
  int status = EndStatus([&] {
    trap.Run([&] {
      rig.files.Output(Channel::Output).WriteText("WRITTEN");
      rig.files.Output(Channel::Output).EndLine();
    });
    // The first step has already returned, so its line must survive the quit that this failure
    // leads to.
    trap.Run([&] { throw BasicError{ErrorCode::DiskFull}; });
  });
  EXPECT_EQ(status, 1);
  EXPECT_FALSE(rig.files.IsOpen(Channel::Output));
  EXPECT_EQ(rig.fs.files["OUT.TXT"], "WRITTEN\r\n");
}

TEST_F(Trap, FormArmedLastDecides) {
  trap.Arm(TrapForm::IncompatibleData);
  trap.Arm(TrapForm::RetryOrQuit);
  rig.keys.Type("y");
  int attempts = 0;
  trap.Run([&] {
    if (++attempts == 1) throw BasicError{ErrorCode::InputPastEnd};
  });
  // Two attempts prove the point: under IncompatibleData this same code ends the run without a
  // repeat.
  EXPECT_EQ(attempts, 2);
  EXPECT_EQ(trap.Armed(), TrapForm::RetryOrQuit);
}

TEST_F(Trap, IncompatibleDataStopEndsWithoutAKey) {
  trap.Arm(TrapForm::IncompatibleData);
  rig.keys.Type("y");
  EXPECT_EQ(EndStatus([&] { trap.Run([] { throw BasicError{ErrorCode::InputPastEnd}; }); }), 1);
  EXPECT_EQ(RowText(screen, 3), std::string(19, ' ') + "INPUT PAST END OF FILE.");
  EXPECT_EQ(RowColours(screen, 3), std::string(19, '.') + std::string(23, 'F'));
  EXPECT_EQ(RowText(screen, 4), std::string(19, ' ') + "DATA FILE INCOMPATIBLE WITH SPECIFICATIONS.");
  // An uncoloured row reads as empty, because RowColours leaves off trailing dots.
  EXPECT_EQ(RowColours(screen, 4), "");
  // The y is still queued, so this form did not read the keyboard.
  EXPECT_EQ(rig.keys.Left(), 1u);

  // Rows are counted from the cursor, so the screen is cleared for the second failure to start
  // from row 1 again. Overflow has no line of its own here, which moves the general line up to row
  // 3.
  screen.Clear();
  EXPECT_EQ(EndStatus([&] { trap.Run([] { throw BasicError{ErrorCode::Overflow}; }); }), 1);
  EXPECT_EQ(RowText(screen, 3), std::string(19, ' ') + "DATA FILE INCOMPATIBLE WITH SPECIFICATIONS.");
}

TEST_F(Trap, PrinterStopWaitsForEnterAndRepeatsTheStep) {
  trap.Arm(TrapForm::PrinterStop);
  screen.WriteText("REVIEW SCREEN");
  rig.keys.Type("yq\x1bOP\r");
  int attempts = 0;
  trap.Run([&] {
    if (++attempts == 1) throw BasicError{ErrorCode::OutOfPaper};
  });
  EXPECT_EQ(attempts, 2);
  // This form clears the screen first, unlike RetryOrQuit, which writes below what is there.
  EXPECT_EQ(RowText(screen, 1), "");
  EXPECT_EQ(RowText(screen, 3), std::string(19, ' ') + "PRINTER NOT READY.");
  EXPECT_EQ(RowColours(screen, 3), std::string(19, '.') + std::string(18, 'F'));
  EXPECT_EQ(RowText(screen, 5), std::string(19, ' ') + "PRESS ENTER TO RESUME WHEN READY.");
  EXPECT_EQ(RowColours(screen, 5), std::string(25, '.') + "RRRRR");
  EXPECT_EQ(screen.CursorRow(), 7);
  EXPECT_EQ(rig.keys.Left(), 0u);
}

TEST_F(Trap, NoFormWritesTheStandardTextAndEnds) {
  screen.WriteText("SOMEWHERE");
  EXPECT_EQ(EndStatus([&] { trap.Run([] { throw BasicError{ErrorCode::DivisionByZero}; }); }), 1);
  // The cursor stood behind SOMEWHERE in row 1, so the text moves to a fresh row. With the cursor
  // already at the start of a row it stays there, as "Out of memory" on row 1 does in the next
  // test.
  EXPECT_EQ(RowText(screen, 2), "Division by zero");
  EXPECT_EQ(ErrorTrap::StandardText(ErrorCode::PathFileAccessError), "Path/File access error");
  EXPECT_EQ(ErrorTrap::StandardText(ErrorCode::DiskMediaError), "Disk-media error");
}

TEST_F(Trap, RunningOutOfMemoryIsAFailureLikeAnyOther) {
  EXPECT_EQ(EndStatus([&] { trap.Run([] { throw std::bad_alloc(); }); }), 1);
  EXPECT_EQ(RowText(screen, 1), "Out of memory");
  trap.Arm(TrapForm::RetryOrQuit);
  rig.keys.Type("Y");
  int attempts = 0;
  trap.Run([&] {
    if (++attempts == 1) throw std::bad_alloc();
  });
  EXPECT_EQ(attempts, 2);
}

TEST_F(Trap, FailureWhileQuittingIsFatal) {
  rig.files.OpenForAppending("OUT.TXT", Channel::Output);
  rig.files.Output(Channel::Output).WriteText("WAITING");
  // Set after WAITING was accepted, so the fault strikes when quitting tries to bring the waiting
  // text to the disk.
  rig.fs.faults.FailAlways(Op::Write, ErrorCode::DiskFull);
  trap.Arm(TrapForm::RetryOrQuit);
  rig.keys.Type("Q");
  EXPECT_EQ(EndStatus([&] { trap.Run([] { throw BasicError{ErrorCode::DiskFull}; }); }), 1);
  // The retry screen started at row 1 and leaves the cursor on row 9, so the second failure's
  // standard text follows directly below it.
  EXPECT_EQ(RowText(screen, 9), "Disk full");
  // The handle must be released even though the closing write failed.
  EXPECT_EQ(rig.fs.OpenHandles(), 0);
}

// A report written line by line to a file, with the k-th write to the disk
// failing once: after Y the file is byte for byte the unfailed one.
TEST_F(Trap, RepeatedOutputStepsWriteTheirTextExactlyOnce) {
  // Takes the rig and trap as arguments so that the clean run and the failing runs go through
  // identical steps.
  auto writeReport = [&](Rig& r, ErrorTrap& t) {
    t.Arm(TrapForm::RetryOrQuit);
    t.Run([&] { r.files.OpenForAppending("REPORT.TXT", Channel::Output); });
    for (int line = 0; line < 100; ++line) {
      // One step is one whole line. A repeat starts again at "LINE", so whatever the failed
      // attempt had already put out must not remain in the file.
      t.Run([&] {
        TextDestination& out = r.files.Output(Channel::Output);
        out.WriteText("LINE");
        out.WriteNumber(static_cast<Whole>(line));
        out.TabTo(30);
        out.WriteFixed(FixedFormat::Decimal3_2, static_cast<float>(line) / 7.0f);
        out.EndLine();
      });
    }
    // Closing is guarded too, since text still waiting is written then and that write can also
    // fail.
    t.Run([&] { r.files.CloseFile(Channel::Output); });
  };
  Rig clean;
  TrapScreens cleanScreens{clean.console, clean.files};
  ErrorTrap cleanTrap{clean.files, cleanScreens, clean.console};
  writeReport(clean, cleanTrap);
  const std::string expected = clean.fs.files["REPORT.TXT"];
  // Guards the loop below: a report that fitted into one buffer would hardly test failures in the
  // middle of the output.
  ASSERT_GT(expected.size(), 5 * Rig::kWriteBufferSize);
  // The clean run's count bounds k, so each write it made gets its turn to fail.
  const int writes = clean.fs.faults.Calls(Op::Write);
  for (int k = 1; k <= writes; ++k) {
    for (int code : {ErrorCode::DiskFull, ErrorCode::PermissionDenied, ErrorCode::DeviceIoError}) {
      Rig failing;
      TrapScreens failingScreens{failing.console, failing.files};
      ErrorTrap failingTrap{failing.files, failingScreens, failing.console};
      failing.fs.faults.FailNth(Op::Write, k, code);
      failing.keys.Type("Y");
      writeReport(failing, failingTrap);
      EXPECT_EQ(failing.fs.files["REPORT.TXT"], expected) << "write " << k << " code " << code;
      // One failure must use up the single Y.
      EXPECT_EQ(failing.keys.Left(), 0u);
    }
  }
}

TEST_F(Trap, RepeatedPrinterLineIsPrintedOnce) {
  trap.Arm(TrapForm::PrinterStop);
  rig.printerPort.faults.FailNth(Op::Write, 2, ErrorCode::DeviceFault);
  rig.keys.Type("\r");
  for (int line = 1; line <= 3; ++line) {
    trap.Run([&] {
      rig.printer.WriteText("LINE");
      rig.printer.WriteNumber(static_cast<Whole>(line));
      rig.printer.EndLine();
    });
  }
  EXPECT_EQ(rig.printerPort.printed, "LINE 1 \r\nLINE 2 \r\nLINE 3 \r\n");
}

// The trap asks its watch before every guarded step: a signal ends the run
// before the next step starts, and the steps before it are kept whole.
TEST(TrapWatch, ASignalEndsTheRunBeforeTheNextStep) {
  struct SignalAfter : StepWatch {
    explicit SignalAfter(int steps) : stepsLeft(steps) {}
    void BeforeStep() override {
      // The count is tested before it drops: starting from 2, the calls see 2, 1 and 0, and the
      // third one throws.
      if (stepsLeft-- == 0) throw Interrupted{};
    }
    int stepsLeft;
  };
  Rig rig;
  ToldFailures told;
  SignalAfter watch(2);
  // The watch takes the place that the console has in the fixture's trap.
  ErrorTrap trap(rig.files, told, watch);
  rig.files.OpenForAppending("OUT.TXT", Channel::Output);
  int ran = 0;
  // The macro wraps the whole loop, because Interrupted leaves Run unhandled and so ends the loop
  // as well.
  EXPECT_THROW(for (int line = 0; line < 5; ++line) trap.Run([&] {
    ++ran;
    rig.files.Output(Channel::Output).WriteText("LINE");
    rig.files.Output(Channel::Output).EndLine();
  }),
               Interrupted);
  EXPECT_EQ(ran, 2);
  rig.files.CloseFile(Channel::Output);
  EXPECT_EQ(rig.fs.files["OUT.TXT"], "LINE\r\nLINE\r\n");
}

}  // namespace
}  // namespace vigilon::testing

namespace vigilon::testing {
namespace {

// A numbered failure raised outside every guarded step (not a
// std::exception) ends the run in order: the standard text on its own row,
// status 1, every file closed on its last whole line.
TEST(RunToEnd, FailureOutsideEveryTrapEndsInOrder) {
  ProgramRig rig;
  EngineState& p = rig.program;
  RunOutcome outcome = RunToEnd(rig.menu, [&] {
    p.files.OpenForAppending("REPORT.TXT", Channel::Output);
    TextDestination& out = p.files.Output(Channel::Output);
    out.WriteText("WHOLE");
    out.EndLine();
    // Left without EndLine on purpose: the unfinished line must be dropped, and only WHOLE stays
    // in the file.
    out.WriteText("TORN");
    // Leaves the cursor in the middle of row 1, so the standard text has to start on row 2.
    rig.console.Out().WriteText("WORKING");
    throw BasicError{ErrorCode::DiskFull};
  });
  EXPECT_EQ(outcome.status, 1);
  // The farewell is the program's name followed by the same standard text that the screen shows.
  EXPECT_EQ(outcome.farewell, "vigilon-support: Disk full");
  EXPECT_EQ(RowText(rig.console.View(), 1), "WORKING");
  EXPECT_EQ(RowText(rig.console.View(), 2), "Disk full");
  EXPECT_EQ(rig.fs.OpenHandles(), 0);
  EXPECT_EQ(rig.fs.files["REPORT.TXT"], "WHOLE\r\n");
}

}  // namespace
}  // namespace vigilon::testing

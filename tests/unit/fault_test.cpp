// Whole jobs with failures injected into the file system and the printer.

#include <gtest/gtest.h>

#include "tests/study_files.h"
#include "tests/test_support.h"

namespace vigilon::testing {
namespace {

std::string ThreeRecords() {
  return Record(kHeader40) + Record(Header("RAT02"), 2, 30, 2) + Record(Header("RAT03"), 2, 30, 3);
}

// Job 3 with SPEC.DOC and DATA.DAT in the current directory, reporting every
// record without stopping, into REPORT.TXT.
const std::string kJob3 = "3\rY\r1\r\r\rN\rDATA.DAT\r\rREPORT.TXT\r\r";
// Job 1 likewise, on the printer, with no sequence report.
const std::string kJob1 = "1\rY\r1\r\r\rN\rDATA.DAT\r\r";

void GiveFiles(ProgramRig& rig) {
  rig.fs.files["SPEC.DOC"] = kSpec2;
  rig.fs.files["DATA.DAT"] = ThreeRecords();
}

TEST(FaultMatrix, ReportFileWritesFailingOnceAreRetriedToTheSameBytes) {
  ProgramRig clean;
  GiveFiles(clean);
  clean.keys.Type(kJob3);
  ASSERT_EQ(clean.Run(), 0);
  const std::string expected = clean.fs.files["REPORT.TXT"];
  int headers = 0;
  for (size_t at = 0; (at = expected.find("SUBJECT NAME:", at)) != std::string::npos; ++at) ++headers;
  EXPECT_EQ(headers, 3);  // stopping switched off: every record is reported
  const int writes = clean.fs.faults.Calls(Op::Write);
  ASSERT_GE(writes, 8);
  for (int k = 1; k <= writes; ++k) {
    for (int code : {ErrorCode::DiskFull, ErrorCode::PermissionDenied, ErrorCode::DeviceIoError}) {
      ProgramRig rig;
      GiveFiles(rig);
      rig.fs.faults.FailNth(Op::Write, k, code);
      rig.keys.Type(kJob3 + "Y");
      EXPECT_EQ(rig.Run(), 0) << k;
      EXPECT_EQ(rig.fs.files["REPORT.TXT"], expected) << "write " << k << " code " << code;
      std::string message = code == ErrorCode::DiskFull           ? "DISK FULL."
                            : code == ErrorCode::PermissionDenied ? "DISK WRITE-PROTECTED."
                                                                  : "PRESS Y TO TRY AGAIN, OR";
      EXPECT_TRUE(rig.recorder.AnyShows(message)) << k;
      EXPECT_EQ(rig.recorder.Row(-1, 4), std::string(19, ' ') + "END OF FILE.") << k;
      EXPECT_EQ(rig.fs.OpenHandles(), 0);
    }
  }
}

TEST(FaultMatrix, QuittingKeepsExactlyWhatWasWrittenBefore) {
  ProgramRig clean;
  GiveFiles(clean);
  clean.keys.Type(kJob3);
  clean.Run();
  const std::string expected = clean.fs.files["REPORT.TXT"];
  const int writes = clean.fs.faults.Calls(Op::Write);
  for (int k = 1; k < writes; ++k) {
    ProgramRig rig;
    GiveFiles(rig);
    rig.fs.faults.FailNth(Op::Write, k, ErrorCode::DiskFull);
    rig.keys.Type(kJob3 + "Q");
    EXPECT_EQ(rig.Run(), 1);
    const std::string& kept = rig.fs.files["REPORT.TXT"];
    EXPECT_EQ(expected.compare(0, kept.size(), kept), 0) << k;  // a prefix, nothing twice
    EXPECT_GE(kept.size(), static_cast<size_t>(k - 1) * Rig::kWriteBufferSize) << k;
    EXPECT_EQ(kept.substr(kept.size() - 2), "\r\n") << k;  // nothing half-written
    EXPECT_EQ(rig.fs.OpenHandles(), 0);
  }
}

// The program's own write buffer (64 KiB) over a report several buffers
// long: a disk failure surfaces at a later line than the one that filled
// the buffer; Y writes the same bytes, Q keeps the buffers the disk took.
TEST(FaultMatrix, ProgramBufferFailuresAreRetriedOrKeptWhole) {
  std::string data;
  for (int r = 1; r <= 12; ++r) data += Record(Header("RAT" + std::to_string(10 + r), "300", "030"), 2, 600, r);
  auto setUp = [&](ProgramRig& rig) {
    rig.fs.files["SPEC.DOC"] = kSpec2;
    rig.fs.files["DATA.DAT"] = data;
  };
  ProgramRig clean(true, TextFiles::kWriteBufferSize);
  setUp(clean);
  clean.keys.Type(kJob3);
  ASSERT_EQ(clean.Run(), 0);
  const std::string expected = clean.fs.files["REPORT.TXT"];
  const int writes = clean.fs.faults.Calls(Op::Write);
  ASSERT_GE(writes, 4);
  ASSERT_GT(expected.size(), static_cast<size_t>(writes - 1) * TextFiles::kWriteBufferSize);
  for (int k = 1; k <= writes; ++k) {
    ProgramRig retried(false, TextFiles::kWriteBufferSize);
    setUp(retried);
    retried.fs.faults.FailNth(Op::Write, k, ErrorCode::DiskFull);
    retried.keys.Type(kJob3 + "Y");
    EXPECT_EQ(retried.Run(), 0) << k;
    EXPECT_TRUE(retried.fs.files["REPORT.TXT"] == expected) << "write " << k;
    EXPECT_EQ(retried.fs.OpenHandles(), 0);

    ProgramRig quit(false, TextFiles::kWriteBufferSize);
    setUp(quit);
    quit.fs.faults.FailNth(Op::Write, k, ErrorCode::DiskFull);
    quit.keys.Type(kJob3 + "Q");
    EXPECT_EQ(quit.Run(), 1) << k;
    const std::string& kept = quit.fs.files["REPORT.TXT"];
    EXPECT_EQ(expected.compare(0, kept.size(), kept), 0) << k;  // a prefix, nothing twice
    EXPECT_GE(kept.size(), static_cast<size_t>(k - 1) * TextFiles::kWriteBufferSize) << k;
    EXPECT_EQ(kept.substr(kept.size() - 2), "\r\n") << k;
    EXPECT_EQ(quit.fs.OpenHandles(), 0);
  }
}

TEST(FaultMatrix, OpeningAndClosingFailures) {
  // The data file's opening fails with each code; Y opens it.
  for (int code :
       {ErrorCode::FileNotFound, ErrorCode::DiskNotReady, ErrorCode::PathNotFound, ErrorCode::TooManyFiles}) {
    ProgramRig rig;
    GiveFiles(rig);
    rig.keys.Type(kJob3);
    // The specification file is the first opening, the data file the second.
    rig.fs.faults.FailNth(Op::Open, 2, code);
    rig.keys.Type("Y");
    EXPECT_EQ(rig.Run(), 0) << code;
    EXPECT_TRUE(rig.recorder.AnyShows("PRESS Q TO QUIT.")) << code;
    EXPECT_EQ(rig.recorder.AnyShows("CAN'T FIND FILE ON DISK."), code == ErrorCode::FileNotFound) << code;
  }
  // Closing the report file fails: the retry-or-quit form names it.
  ProgramRig rig;
  GiveFiles(rig);
  rig.fs.faults.FailNth(Op::Close, 3, ErrorCode::DiskFull);  // spec file, data file, report file
  rig.keys.Type(kJob3 + "Y");
  EXPECT_EQ(rig.Run(), 0);
  EXPECT_TRUE(rig.recorder.AnyShows("DISK FULL."));
}

TEST(FaultMatrix, PrinterFailuresWaitForEnterAndPrintEachLineOnce) {
  ProgramRig clean;
  GiveFiles(clean);
  clean.keys.Type(kJob1 + "\r");
  ASSERT_EQ(clean.Run(), 0);
  const std::string expected = clean.printerPort.printed;
  const int writes = clean.printerPort.faults.Calls(Op::Write);
  ASSERT_EQ(writes, 3 * 66);
  for (int k = 1; k <= writes; k += 7) {
    for (int code : {ErrorCode::DeviceFault, ErrorCode::OutOfPaper, ErrorCode::DeviceTimeout}) {
      ProgramRig rig;
      GiveFiles(rig);
      rig.printerPort.faults.FailNth(Op::Write, k, code);
      rig.keys.Type(kJob1 + "yq\x1bOP\r\r");  // keys other than Enter are ignored by the printer stop
      EXPECT_EQ(rig.Run(), 0) << k;
      EXPECT_EQ(rig.printerPort.printed, expected) << k;
      EXPECT_TRUE(rig.recorder.AnyShows("PRINTER NOT READY.")) << k;
    }
  }
}

}  // namespace
}  // namespace vigilon::testing

// Every single file operation of whole job runs failing in turn with each
// code that matters, answered as a person would: Y (or Enter at the printer
// stop) until it succeeds, or Q.

#include <gtest/gtest.h>

#include "engine/trap/error_trap.h"
#include "tests/study_files.h"
#include "tests/test_support.h"

namespace vigilon::testing {
namespace {

// Answers each trap: Enter at the printer stop, the given key otherwise.
class Person : public ConsoleObserver {
 public:
  Person(ScriptedKeys& keys, std::string retryAnswer) : keys_(keys), retryAnswer_(std::move(retryAnswer)) {}
  // The wait kind filters out the ordinary prompts, so the job's own keys still answer those. A
  // poll wait gets one answer, chosen by what row 3 shows at that moment.
  void BeforeWait(const Screen& screen, WaitKind kind) override {
    if (kind != WaitKind::Poll) return;
    // The job's remaining keys are already queued, so the answer has to go in ahead of them or the
    // trap would take a key meant for a later prompt.
    keys_.TypeFirst(RowText(screen, 3).find("PRINTER NOT READY.") != std::string::npos ? "\r" : retryAnswer_);
  }

 private:
  ScriptedKeys& keys_;
  std::string retryAnswer_;
};

// One scripted run from menu to exit. A job without output files is judged by what reached the
// printer.
struct JobRun {
  const char* name;
  std::string keys;
  std::vector<std::string> outputs;  // files whose bytes are compared
  bool printer;
};

std::string Records() {
  return Record(kHeader40) + Record(Header("RAT02"), 2, 30, 2) + Record(Header("RAT03"), 2, 30, 3) + "01 1\r\n2 2\r\n";
}

void GiveFiles(ProgramRig& rig) {
  rig.fs.files["SPEC.DOC"] = kSpec2;
  rig.fs.files["DATA.DAT"] = Records();
  rig.fs.files["OTHER.DAT"] = Record(Header("RAT09"));
  // These 9 bytes are there before the job starts, and the quit test relies on that length.
  rig.fs.files["MERGED.DAT"] = "EARLIER\r\n";
}

const std::vector<JobRun>& Jobs() {
  static const std::vector<JobRun> jobs = {
      {"job 1", "1\rY\r1\r\r\rN\rDATA.DAT\r\rY\r", {}, true},
      {"job 3", "3\rY\r1\r\r\rN\rDATA.DAT\r\rREPORT.TXT\r\r", {"REPORT.TXT"}, false},
      {"job 2", "2\rDATA.DAT\rOTHER.DAT\r\rMERGED.DAT\r\r\r\r\r\r", {"MERGED.DAT"}, false},
  };
  return jobs;
}

// What is left of a run once its rig is gone, copied so that a faulted run can be compared with an
// undisturbed one.
struct Outcome {
  int status;
  std::map<std::string, std::string> outputs;
  std::string printed;
  bool sawMessage;
  bool incompatible;
  int openHandles;
};

enum class Target { Files, Printer };

// Runs one job on a fresh rig, with the nth call of op failing with the given code. An nth of 0
// injects nothing, which is how both tests get their expected outcome.
Outcome RunJob(const JobRun& job, Target target, Op op, int nth, int code, const std::string& answer) {
  ProgramRig rig;
  // Must equal the clean rigs' chunk: the calls counted there are the ones failed here, and
  // another size would change how many reads there are.
  rig.fs.readChunk = 64;
  GiveFiles(rig);
  if (nth > 0) (target == Target::Printer ? rig.printerPort.faults : rig.fs.faults).FailNth(op, nth, code);
  Person person(rig.keys, answer);
  rig.console.AddObserver(person);
  rig.keys.Type(job.keys);
  Outcome outcome;
  outcome.status = rig.Run();
  // Indexing adds an empty entry for a file the run never created, so a missing output compares as
  // empty text.
  for (const auto& name : job.outputs) outcome.outputs[name] = rig.fs.files[name];
  outcome.printed = rig.printerPort.printed;
  std::string message = target == Target::Printer ? "PRINTER NOT READY." : ErrorTrap::RetryMessage(code);
  // A code without a text of its own is recognised by the general retry line instead.
  outcome.sawMessage =
      message.empty() ? rig.recorder.AnyShows("PRESS Y TO TRY AGAIN, OR") : rig.recorder.AnyShows(message);
  // Looks at the screen as the run left it, not at the recorded ones, so it holds only when the
  // run ended at that stop.
  outcome.incompatible = RowText(rig.console.View(), 24).empty() &&
                         ScreenTextHas(rig.console.View(), "DATA FILE INCOMPATIBLE WITH SPECIFICATIONS.");
  outcome.openHandles = rig.fs.OpenHandles();
  return outcome;
}

const int kFileCodes[] = {ErrorCode::FileNotFound,     ErrorCode::DeviceIoError, ErrorCode::DiskFull,
                          ErrorCode::PermissionDenied, ErrorCode::DiskNotReady,  ErrorCode::PathNotFound};
const int kPrinterCodes[] = {ErrorCode::DeviceTimeout, ErrorCode::DeviceFault, ErrorCode::OutOfPaper,
                             ErrorCode::DeviceUnavailable};

TEST(FaultMatrix, EveryOperationFailingOnceIsRetriedToTheSameBytes) {
  int injected = 0;
  for (const JobRun& job : Jobs()) {
    ProgramRig clean;
    clean.fs.readChunk = 64;
    GiveFiles(clean);
    clean.keys.Type(job.keys);
    ASSERT_EQ(clean.Run(), 0) << job.name;
    Outcome expected = RunJob(job, Target::Files, Op::Open, 0, 0, "Y");
    for (Op op : {Op::Open, Op::Read, Op::Write, Op::Close}) {
      // Calls count from 1. An operation the clean run makes 5 times gives 5 x 6 = 30 faulted
      // runs, one for each call and code.
      for (int k = 1; k <= clean.fs.faults.Calls(op); ++k) {
        for (int code : kFileCodes) {
          SCOPED_TRACE(std::string(job.name) + " op " + std::to_string(static_cast<int>(op)) + " call " +
                       std::to_string(k) + " code " + std::to_string(code));
          Outcome run = RunJob(job, Target::Files, op, k, code, "Y");
          ++injected;
          EXPECT_EQ(run.openHandles, 0);
          if (run.incompatible) {
            // Values of a record are read under the incompatible-data stop.
            EXPECT_EQ(op, Op::Read);
            EXPECT_EQ(run.status, 1);
            // This run ended at the stop, so its outputs need not match.
            continue;
          }
          EXPECT_EQ(run.status, 0);
          EXPECT_TRUE(run.sawMessage);
          EXPECT_TRUE(run.outputs == expected.outputs);
          EXPECT_TRUE(run.printed == expected.printed);
        }
      }
    }
    if (job.printer) {
      // The "Y" passed below goes unused at the printer stop, which Person answers with Enter.
      for (int k = 1; k <= clean.printerPort.faults.Calls(Op::Write); ++k) {
        for (int code : kPrinterCodes) {
          SCOPED_TRACE(std::string("printer write ") + std::to_string(k) + " code " + std::to_string(code));
          Outcome run = RunJob(job, Target::Printer, Op::Write, k, code, "Y");
          ++injected;
          EXPECT_EQ(run.status, 0);
          EXPECT_TRUE(run.sawMessage);
          EXPECT_TRUE(run.printed == expected.printed);
        }
      }
    }
  }
  // Guards against loops that pass because they hardly ran, as they would if the clean runs
  // counted no calls.
  EXPECT_GT(injected, 1000);
  RecordProperty("faults_injected", injected);
}

TEST(FaultMatrix, QuittingAtAnyFailureClosesEverythingAndKeepsAPrefix) {
  for (const JobRun& job : Jobs()) {
    if (job.printer) continue;  // the printer stop has no way to quit
    Outcome expected = RunJob(job, Target::Files, Op::Open, 0, 0, "Q");
    ProgramRig clean;
    clean.fs.readChunk = 64;
    GiveFiles(clean);
    clean.keys.Type(job.keys);
    // Run only to count the calls of each operation.
    clean.Run();
    for (Op op : {Op::Open, Op::Read, Op::Write, Op::Close}) {
      for (int k = 1; k <= clean.fs.faults.Calls(op); ++k) {
        SCOPED_TRACE(std::string(job.name) + " op " + std::to_string(static_cast<int>(op)) + " call " +
                     std::to_string(k));
        Outcome run = RunJob(job, Target::Files, op, k, ErrorCode::DiskFull, "Q");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.openHandles, 0);
        for (const auto& [name, bytes] : run.outputs) {
          const std::string& full = expected.outputs.at(name);
          // Also fails when more was kept than the full output holds: 120 bytes against 100
          // compare as unequal.
          EXPECT_TRUE(full.compare(0, bytes.size(), bytes) == 0) << name << " is not a prefix";
          // Nothing torn: a quit leaves whole lines after what the file held before.
          const size_t before = name == "MERGED.DAT" ? 9 : 0;
          // The size test comes first because taking the last two characters of an empty text
          // would throw.
          const bool wholeLines = bytes.size() <= before || bytes.substr(bytes.size() - 2) == "\r\n";
          EXPECT_TRUE(wholeLines) << name;
        }
      }
    }
  }
}

}  // namespace
}  // namespace vigilon::testing

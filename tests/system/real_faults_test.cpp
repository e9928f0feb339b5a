// Faults of a real system, provoked for real and met by the real binary: a
// file-size limit, a disk that fills, names in UTF-8, files from today's tools.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/binary_run.h"
#include "tests/study_files.h"

namespace vigilon::testing {
namespace {

std::string Records(int count) {
  std::string data;
  for (int i = 0; i < count; ++i) data += Record(Header("RAT" + std::to_string(10 + i)), 2, 30, i + 1);
  return data;
}

const std::map<std::string, std::string> kJob3Files = {{"SPEC.DOC", kSpec2}, {"DATA.DAT", Records(10)}};
// Job 3: SPEC.DOC, every record reported without stopping, into REPORT.TXT.
const std::string kJob3 = "3\rY\r1\r\r\rN\rDATA.DAT\r\rREPORT.TXT\r\r";

// The report of a run that met no fault.
const std::string& CleanReport() {
  static const std::string report = [] {
    BinaryRun run = RunBinary(kJob3, kJob3Files);
    return run.status == 0 ? run.files["REPORT.TXT"] : std::string();
  }();
  return report;
}

// The whole lines of `text` within its first `limit` bytes.
std::string WholeLinesWithin(const std::string& text, size_t limit) {
  if (limit < 2) return "";
  size_t end = text.rfind("\r\n", limit - 2);
  return end == std::string::npos ? std::string() : text.substr(0, end + 2);
}

bool EndsOnWholeLine(const std::string& text) { return text.empty() || text.ends_with("\r\n"); }

off_t SizeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

TEST(RealFaults, FileSizeLimitIsDiskFullNotDeath) {
  const std::string& clean = CleanReport();
  ASSERT_GT(clean.size(), 10000u);
  // A limit inside a line and inside a 512-byte buffer.
  const long long limit = 3001;
  ASSERT_NE(clean.substr(static_cast<size_t>(limit) - 2, 2), "\r\n");
  RunSetup setup;
  setup.fileSizeLimit = limit;
  setup.screenLog = false;  // the limit would stop it too
  BinaryRun run = RunBinary(kJob3 + "YQ", kJob3Files, "", setup);
  EXPECT_EQ(run.status, 1) << run.err;  // not 153, death by SIGXFSZ
  EXPECT_NE(run.out.find(At(20, "DISK FULL.")), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(At(20, "PRESS Q TO QUIT.")), std::string::npos);
  const std::string& kept = run.files["REPORT.TXT"];
  // The disk took 3001 bytes; the torn line beyond the last whole one is cut off.
  EXPECT_TRUE(kept == WholeLinesWithin(clean, static_cast<size_t>(limit))) << kept.size();
  EXPECT_LT(kept.size(), static_cast<size_t>(limit));
}

// A small disk that fills while the job writes. The report file already
// holds a line of odd length, so the writes straddle the disk's pages and
// the last one that goes is a short one.
struct DiskCase {
  const char* name;
  int job;          // 3 or 2
  size_t roomLeft;  // free bytes once the inputs are on the disk
  bool freeBeforeAnswer;
  char answer;
};

const std::string kOld = "OLD LINE\r\n";

std::string MergeSource() {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "SOURCE LINE " + std::to_string(i) + ", " + std::to_string(i * 7) + "\r\n";
  return text;
}

TEST(RealFaults, DiskFillingWhileWriting) {
  const std::string& clean = CleanReport();
  ASSERT_FALSE(clean.empty());
  const std::string source = MergeSource();
  const std::string merge = "2\rSOURCE.DAT\r\rNEW.DAT\r\r\r\r";
  const std::string merged = [&] {
    BinaryRun run = RunBinary(merge, {{"SOURCE.DAT", source}});
    return run.files["NEW.DAT"];
  }();
  ASSERT_NE(merged, source);  // each comma makes two lines
  for (const DiskCase& c :
       {DiskCase{"job 3, room freed, Y", 3, 8192, true, 'Y'}, DiskCase{"job 3, still full, Q", 3, 8192, false, 'Q'},
        DiskCase{"job 2, room freed, Y", 2, 20480, true, 'Y'},
        DiskCase{"job 2, full from the start, room freed, Q", 2, 0, true, 'Q'},
        DiskCase{"job 2, still full, Q", 2, 20480, false, 'Q'}}) {
    SCOPED_TRACE(c.name);
    SmallDisk disk(256 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
    const bool report = c.job == 3;
    const std::string output = report ? "REPORT.TXT" : "NEW.DAT";
    const std::string& full = report ? clean : merged;
    std::map<std::string, std::string> files =
        report ? kJob3Files : std::map<std::string, std::string>{{"SOURCE.DAT", source}};
    if (report || c.roomLeft > 0) files[output] = kOld;
    RunSetup setup;
    setup.workDir = disk.Path();
    setup.prepare = [&](const std::string&) { disk.LeaveFree(c.roomLeft); };
    LiveRun live(files, "", setup);
    live.Type(report ? kJob3 : merge);
    ASSERT_TRUE(live.WaitFor("DISK FULL."));
    const off_t onDisk = SizeOf(disk.Path() + "/" + output);
    if (c.freeBeforeAnswer) disk.Free();
    live.Type(std::string(1, c.answer));
    BinaryRun run = live.Finish();
    const std::string& bytes = run.files[output];
    const std::string before = files.count(output) ? kOld : "";
    ASSERT_TRUE(bytes.starts_with(before));
    const std::string added = bytes.substr(before.size());
    if (c.answer == 'Y') {
      // The rest of a short write and everything after it, nothing twice.
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_TRUE(added == full) << added.size() << " of " << full.size();
      EXPECT_TRUE(run.screens.back().Shows(report ? "END OF FILE." : "FILE MERGE COMPLETED."));
      continue;
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.screens.back().Shows("PRESS Q TO QUIT."));
    EXPECT_TRUE(full.starts_with(added)) << "not a prefix of the full output";
    EXPECT_TRUE(EndsOnWholeLine(added)) << "a torn line at the end";
    if (c.freeBeforeAnswer) {
      // Every line written before the failure reaches the freed disk.
      EXPECT_GT(static_cast<off_t>(bytes.size()), onDisk);
    } else {
      // The whole lines the disk took, less only the torn one.
      EXPECT_TRUE(bytes == WholeLinesWithin(before + full, static_cast<size_t>(onDisk)))
          << bytes.size() << " of " << onDisk;
      // The next run, with room again, starts a line of its own.
      disk.Free();
      RunSetup again;
      again.workDir = disk.Path();
      BinaryRun next = RunBinary(report ? kJob3 : merge, {}, "", again);
      EXPECT_EQ(next.status, 0);
      EXPECT_TRUE(next.files[output] == bytes + full);
    }
  }
}

TEST(RealFaults, MoreRecordsThanASixteenBitCount) {
  // 32,770 sessions of two behaviours and one interval; the last one differs.
  const std::string record = Record(Header("RAT01", "001", "060"), 2, 1);
  const std::string last = Record(Header("LAST9", "001", "060"), 2, 1, 7);
  std::string data;
  data.reserve(record.size() * 32770);
  for (int i = 1; i < 32770; ++i) data += record;
  data += last;
  // Prompting on: Enter passes a record by, Y reports the last one.
  const std::string start = "3\rY\r1\r\r\rY\rDATA.DAT\r\rREPORT.TXT\r\r";
  std::string keys = start;
  for (int i = 1; i < 32770; ++i) keys += "\r";
  keys += "Y\r";
  RunSetup quiet;
  quiet.screenLog = false;
  BinaryRun run = RunBinary(keys, {{"SPEC.DOC", kSpec2}, {"DATA.DAT", data}}, "", quiet);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find(At(20, "END OF FILE.")), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("INCOMPATIBLE"), std::string::npos);
  // Its report is the one a file holding only that session gives.
  BinaryRun alone = RunBinary(start + "Y\r", {{"SPEC.DOC", kSpec2}, {"DATA.DAT", last}}, "", quiet);
  ASSERT_EQ(alone.status, 0);
  ASSERT_NE(alone.files["REPORT.TXT"].find("LAST9"), std::string::npos);
  EXPECT_TRUE(run.files["REPORT.TXT"] == alone.files["REPORT.TXT"]);
}

TEST(RealFaults, NewFileThatIsAFileBeingRead) {
  const std::string data = Records(2);
  struct Case {
    const char* name;
    std::string keys;
    std::string output;    // the file the refused name reaches
    std::string expected;  // its bytes afterwards
  };
  const std::string merge = "2\rA.DAT\rNEW.DAT\r\rNEW.DAT\r\r";
  for (const Case& c : {
           // Job 3 naming its data file as the new file, by its name, in
           // other letters, and through a hard link.
           Case{"job 3, same name", "3\rY\r1\r\r\rN\rDATA.DAT\r\rDATA.DAT\r\r", "DATA.DAT", data},
           Case{"job 3, other case", "3\rY\r1\r\r\rN\rDATA.DAT\r\rdata.dat\r\r", "DATA.DAT", data},
           Case{"job 3, hard link", "3\rY\r1\r\r\rN\rDATA.DAT\r\rLINK.DAT\r\r", "DATA.DAT", data},
           Case{"job 3, the specification file", "3\rY\r1\r\r\rN\rDATA.DAT\r\rSPEC.DOC\r\r", "SPEC.DOC", kSpec2},
           // A merge into its first source: refused before it is written.
           Case{"merge into its first source", "2\rA.DAT\r\rA.DAT\r\r\r\r", "A.DAT", "A1\r\nA2\r\n"},
           // A later source that is the new file: refused when it is to be
           // read; what went before stays, whole.
           Case{"merge of the new file itself", merge + "\r\r\r", "NEW.DAT", "OLD\r\nA1\r\nA2\r\n"},
       }) {
    SCOPED_TRACE(c.name);
    RunSetup setup;
    setup.prepare = [](const std::string& work) { link((work + "/DATA.DAT").c_str(), (work + "/LINK.DAT").c_str()); };
    BinaryRun run = RunBinary(
        c.keys + "YQ", {{"SPEC.DOC", kSpec2}, {"DATA.DAT", data}, {"A.DAT", "A1\r\nA2\r\n"}, {"NEW.DAT", "OLD\r\n"}},
        "", setup);
    EXPECT_EQ(run.status, 1);
    const LoggedScreen& last = run.screens.back();
    EXPECT_TRUE(last.Shows(At(20, "NEW FILE IS ALSO BEING READ."))) << run.out;
    EXPECT_TRUE(last.Shows("PRESS Q TO QUIT."));
    EXPECT_FALSE(last.Shows("WRITING DATA..."));
    EXPECT_TRUE(run.files[c.output] == c.expected) << run.files[c.output].size();
  }
}

std::string WithoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

TEST(RealFaults, FilesWithLineFeedLines) {
  // Job 3 on a specification file and a data file that went through a Unix
  // tool: the report is the one the CR LF files give, CR LF and all.
  const std::string& clean = CleanReport();
  ASSERT_FALSE(clean.empty());
  std::map<std::string, std::string> unix;
  for (const auto& [name, bytes] : kJob3Files) unix[name] = WithoutCarriageReturns(bytes);
  BinaryRun run = RunBinary(kJob3, unix);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(run.screens.back().Shows(At(20, "END OF FILE.")));
  EXPECT_TRUE(run.files["REPORT.TXT"] == clean);

  // One CR in the data file and it is read as ever: its line feeds are
  // dropped inside fields, and the file is not what the study wrote.
  unix["DATA.DAT"] += "\r\n";
  BinaryRun mixed = RunBinary(kJob3, unix);
  EXPECT_EQ(mixed.status, 1);
  EXPECT_TRUE(mixed.screens.back().Shows("DATA FILE INCOMPATIBLE WITH SPECIFICATIONS."));

  // The merge of a source with LF lines writes CR LF lines, field by field,
  // as it does for the same source with CR LF lines.
  const std::string source = MergeSource() + "\"QUOTED, FIELD\"\r\n  PADDED  \r\n";
  const std::string merge = "2\rSOURCE.DAT\r\rNEW.DAT\r\r\r\r";
  BinaryRun dos = RunBinary(merge, {{"SOURCE.DAT", source}});
  BinaryRun lf = RunBinary(merge, {{"SOURCE.DAT", WithoutCarriageReturns(source)}});
  EXPECT_EQ(lf.status, 0);
  ASSERT_FALSE(dos.files["NEW.DAT"].empty());
  EXPECT_TRUE(lf.files["NEW.DAT"] == dos.files["NEW.DAT"]);
}

TEST(RealFaults, FileNamesInUtf8) {
  const std::string& clean = CleanReport();
  ASSERT_FALSE(clean.empty());
  // Names typed in UTF-8, as a terminal sends them: the existing data file
  // is found by its name and in capitals, the new report gets its name.
  for (const std::string typed : {"m\u00fcller.dat", "M\u00dcLLER.DAT"}) {
    SCOPED_TRACE(typed);
    BinaryRun run = RunBinary("3\rY\r1\r\r\rN\r" + typed + "\r\rreport-m\u00fcller.prn\r\r",
                              {{"SPEC.DOC", kSpec2}, {"m\u00fcller.dat", kJob3Files.at("DATA.DAT")}});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(run.screens.back().Shows(At(20, "END OF FILE.")));
    EXPECT_EQ(run.files.count("report-m\x81ller.prn"), 0u);
    EXPECT_TRUE(run.files["report-m\u00fcller.prn"] == clean);
    EXPECT_EQ(run.files.size(), 3u);
  }
}

}  // namespace
}  // namespace vigilon::testing

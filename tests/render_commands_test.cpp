// The pdf and plot commands, and print to a PDF, run as a user runs them:
// the real binary in a folder of files, read back with poppler.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include "tests/binary_run.h"
#include "tests/command_run.h"
#include "tests/form_area.h"
#include "tests/poppler.h"
#include "tests/study_files.h"

namespace vigilon::testing {
namespace {

// Within this unnamed namespace the name hides the larger CommandResult of command_run.h; these
// tests need only the status and the error text.
struct CommandResult {
  int status = -1;
  std::string err;
};

// The binary with `args` in `dir`; `environment` goes before it.
CommandResult RunIn(const TempDir& dir, const std::string& args, const std::string& environment = "") {
  // The error text goes to a hidden file in the test's folder, which Names leaves out of its
  // listings. Since `environment` is pasted in front of the binary, it can be a variable
  // assignment or shell commands that end in a semicolon.
  CommandResult result;
  std::string errPath = dir.path + "/.stderr";
  Capture("cd '" + dir.path + "' && " + environment + " " VIGILON_BINARY " " + args + " 2>'" + errPath + "'",
          &result.status);
  std::ifstream in(errPath, std::ios::binary);
  result.err.assign(std::istreambuf_iterator<char>(in), {});
  return result;
}

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// Each session has its own subject name, so a test can tell from the text which ones were drawn.
const std::string kThreeSessions = Record(Header("RAT01", "030", "060", '1'), 2, 30, 1) +
                                   Record(Header("RAT02", "030", "060", '2'), 2, 30, 2) +
                                   Record(Header("RAT03", "030", "060", '3'), 2, 30, 3);

// The report of job 3 for a data file of the two-behaviour study.
std::string Report(const std::string& data) {
  // Plays the typed answers to the interactive program, each ended by a carriage return, and takes
  // the report file it writes. The result serves as the reference that the PDF commands are
  // compared with.
  BinaryRun run = RunBinary("3\rY\r3\rS.DOC\r\r\rN\rD.DAT\r\rR.TXT\r\rQ", {{"S.DOC", kSpec2}, {"D.DAT", data}});
  return run.files["R.TXT"];
}

TEST(PdfCommand, ReportsBecomeOneDocumentInOrderAndAMissingOneIsTold) {
  TempDir dir;
  std::string first = Report(kThreeSessions), second = Report(Record(Header("RAT09"), 2, 60, 5));
  dir.Write("A.PRN", first);
  dir.Write("B.PRN", second);
  CommandResult run = RunIn(dir, "pdf -o OUT.pdf --paper A4 A.PRN MISSING.PRN B.PRN");
  // One missing input makes the status 1, yet the two readable reports must still reach the
  // document.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("vigilon-support pdf: MISSING.PRN: No such file or directory\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("3 files (1 failed)"), std::string::npos) << run.err;
  auto info = PdfInfo(dir.path + "/OUT.pdf");
  auto forms = ReportForms(first), more = ReportForms(second);
  // The expected pages are the forms of both reports, joined in the order of the command line,
  // with no gap for the missing file.
  forms.insert(forms.end(), more.begin(), more.end());
  EXPECT_EQ(info["Pages"], std::to_string(forms.size()));
  EXPECT_EQ(info["Page size"], "595.276 x 841.89 pts (A4)");
  EXPECT_EQ(info["Title"], "A.PRN, B.PRN");
  EXPECT_EQ(FormsIn(dir.path + "/OUT.pdf", render::Paper::A4), forms);

  // The output is never added to, nor replaced.
  std::string before = ReadFileBytes(dir.path + "/OUT.pdf");
  // The second run names the same output, so it has to fail before it touches the file; comparing
  // the bytes shows that.
  run = RunIn(dir, "pdf -o OUT.pdf A.PRN");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("OUT.pdf: the file exists"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFileBytes(dir.path + "/OUT.pdf"), before);
}

// The output name replaces the extension, so A.PRN gives A.pdf, and a name without one, like
// notes, just gains it. The empty report fails alone: its neighbours get their PDFs, and no
// EMPTY.pdf is left.
TEST(PdfCommand, WithoutAnOutputEachReportGetsAPdfBesideIt) {
  TempDir dir;
  dir.Write("A.PRN", Report(kThreeSessions));
  dir.Write("notes", "JUST ONE LINE\r\n");
  dir.Write("EMPTY.PRN", "");
  CommandResult run = RunIn(dir, "pdf --jobs 3 A.PRN notes EMPTY.PRN");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("EMPTY.PRN: the file holds no printed lines"), std::string::npos) << run.err;
  EXPECT_EQ(PdfInfo(dir.path + "/A.pdf")["Pages"], "3");
  EXPECT_EQ(PdfInfo(dir.path + "/A.pdf")["Title"], "A.PRN");
  EXPECT_EQ(PdfInfo(dir.path + "/notes.pdf")["Pages"], "1");
  EXPECT_FALSE(Exists(dir.path + "/EMPTY.pdf"));
}

TEST(PdfCommand, AMissingFontIsToldAndNothingIsWritten) {
  TempDir dir;
  dir.Write("A.PRN", "A LINE\r\n");
  // Points fontconfig at a font folder that the test never creates, with a cache of its own, so
  // that fonts installed on the machine are not found.
  std::string config = dir.Write("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + dir.path +
                                                   "/nofonts</dir><cachedir>" + dir.path + "/cache</cachedir></fontconfig>\n");
  // Both drawing commands must give the same message. D.DAT is not written in this test, so for
  // plot the font has to be reported even without its data file.
  for (const char* command : {"pdf -o OUT.pdf A.PRN", "plot -o OUT.pdf D.DAT"}) {
    CommandResult run = RunIn(dir, command, "FONTCONFIG_FILE='" + config + "'");
    EXPECT_EQ(run.status, 1) << command;
    EXPECT_NE(run.err.find("no monospaced font with the glyphs of the PC character set"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("fonts-dejavu-core"), std::string::npos) << run.err;
    EXPECT_FALSE(Exists(dir.path + "/OUT.pdf")) << command;
  }
}

// The specification is not named on the command line; it only lies in the folder as SPEC.DOC. The
// first run shows everything, and the second checks that the filter and the mask take effect.
TEST(PlotCommand, OnePageASessionWithTheFiltersAndTheMask) {
  TempDir dir;
  dir.Write("SPEC.DOC", kSpec2);
  dir.Write("D.DAT", kThreeSessions);
  CommandResult run = RunIn(dir, "plot -o ALL.pdf D.DAT");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(PdfInfo(dir.path + "/ALL.pdf")["Pages"], "3");
  EXPECT_EQ(PdfInfo(dir.path + "/ALL.pdf")["Title"], "D.DAT");
  std::string text = Capture("pdftotext '" + dir.path + "/ALL.pdf' -");
  for (const char* shown : {"SUBJECT NAME: RAT01", "SUBJECT NAME: RAT03", "EXPR CONDITION: DRUG B", "2= REARING"})
    EXPECT_NE(text.find(shown), std::string::npos) << shown;

  run = RunIn(dir, "plot -o TWO.pdf --records 2-3 --hide-condition D.DAT");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("3 sessions read, 2 reported"), std::string::npos) << run.err;
  EXPECT_EQ(PdfInfo(dir.path + "/TWO.pdf")["Pages"], "2");
  text = Capture("pdftotext '" + dir.path + "/TWO.pdf' -");
  // Records 2-3 leave out the first session, so its name may not appear anywhere in the text.
  EXPECT_EQ(text.find("RAT01"), std::string::npos);
  EXPECT_NE(text.find("EXPR CONDITION: XXXXX"), std::string::npos);
  // The mask must replace the condition, not just add to it, so the original words are searched
  // for as well.
  EXPECT_EQ(text.find("DRUG"), std::string::npos);
}

// The same three files are drawn with one job and with four, into separate folders, and the images
// must match byte for byte. The bad file stands between two good ones, so B.DAT also shows that a
// failure does not stop later files.
TEST(PlotCommand, ImagesOfEveryFileAreTheSameBytesWhateverTheJobsAndAFailedFileGivesNone) {
  TempDir dir;
  dir.Write("SPEC.DOC", kSpec2);
  dir.Write("A.DAT", kThreeSessions);
  dir.Write("B.DAT", Record(Header("RAT07"), 2, 30, 4));
  std::string truncated = Record(Header("RAT08"), 2, 30, 1) + Record(Header("RAT09"), 2, 30, 1);
  // The first record of C.DAT stays whole and only the second is cut, so a page could have been
  // drawn before the fault was met.
  dir.Write("C.DAT", truncated.substr(0, truncated.size() - 8));  // the last record ends early
  std::map<std::string, std::string> images[2];
  const char* jobs[2] = {"1", "4"};
  for (int k = 0; k < 2; ++k) {
    std::string out = dir.path + "/img" + jobs[k];  // made by the command
    CommandResult run = RunIn(dir, std::string("plot --format png -o img") + jobs[k] + " --jobs " + jobs[k] + " A.DAT C.DAT B.DAT");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("vigilon-support plot: C.DAT: record 2"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("it does not fit the specification file"), std::string::npos) << run.err;
    for (const char* name : {"A.DAT-0001.png", "A.DAT-0002.png", "A.DAT-0003.png", "B.DAT-0001.png"}) {
      images[k][name] = ReadFileBytes(out + "/" + name);
      // Searching backwards from position 0 can match only at the start, which makes this a test
      // for the PNG signature.
      EXPECT_EQ(images[k][name].rfind("\x89PNG", 0), 0u) << name;
    }
    // Even the intact first record must leave no image, because a file counts as a whole.
    EXPECT_FALSE(Exists(out + "/C.DAT-0001.png")) << "nothing of a file that failed";
  }
  EXPECT_EQ(images[0], images[1]);
}

// A printer name ending in .pdf makes print write a document. Its pages must equal the forms of
// the interactive program's report on the same data, which ties the two ways of printing together.
TEST(PdfPrinter, ThePrintCommandGetsTheFormsOfTheReport) {
  TempDir dir;
  dir.Write("SPEC.DOC", kSpec2);
  dir.Write("D.DAT", kThreeSessions);
  CommandResult run = RunIn(dir, "print --paper letter --printer OUT.pdf D.DAT");
  EXPECT_EQ(run.status, 0) << run.err;
  auto info = PdfInfo(dir.path + "/OUT.pdf");
  EXPECT_EQ(info["Pages"], "3");
  EXPECT_EQ(info["Title"], "D.DAT");
  EXPECT_EQ(FormsIn(dir.path + "/OUT.pdf", render::Paper::Letter), ReportForms(Report(kThreeSessions)));
}

}  // namespace
}  // namespace vigilon::testing

namespace vigilon::testing {
namespace {

// Every name in the folder but the test's own files.
std::vector<std::string> Names(const TempDir& dir) {
  // Listing with -A includes hidden names, so a leftover temporary file that starts with a dot is
  // seen too. RunIn's own .stderr is dropped because it appears only after the first run.
  std::vector<std::string> names;
  std::string listing = Capture("ls -A '" + dir.path + "'");
  for (size_t start = 0, end; (end = listing.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string name = listing.substr(start, end - start);
    if (name != ".stderr") names.push_back(name);
  }
  return names;
}

TEST(DrawingOutputs, AFileSizeLimitIsToldAndLeavesNoFileBehind) {
  // Writes beyond 4 KiB fail (EFBIG) instead of ending the process.
  const std::string limit = "trap '' XFSZ; ulimit -f 4;";
  TempDir dir;
  dir.Write("SPEC.DOC", kSpec2);
  dir.Write("D.DAT", kThreeSessions);
  // The report is made before the limit comes into play, since only the commands passed to RunIn
  // run under it.
  dir.Write("A.PRN", Report(kThreeSessions));
  const std::vector<std::string> before = Names(dir);
  struct Case {
    const char* command;
    const char* says;
  };
  // The three cases share one folder and one output name. Each must therefore remove its broken
  // OUT.pdf, or the next would find a file in its way.
  for (const Case& c : {Case{"pdf -o OUT.pdf A.PRN", "pdf: OUT.pdf: File too large"},
                        Case{"plot -o OUT.pdf D.DAT", "plot: OUT.pdf: File too large"},
                        Case{"print --printer OUT.pdf D.DAT", "print: the printer: OUT.pdf: File too large"}}) {
    // The shell text runs in the same shell just before the binary, which inherits both the limit
    // and the ignored signal.
    CommandResult run = RunIn(dir, c.command, limit);
    EXPECT_EQ(run.status, 1) << c.command << "\n" << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    // Comparing the whole listing, and not just looking for OUT.pdf, also catches partial files
    // under other names.
    EXPECT_EQ(Names(dir), before) << c.command;
  }
}

}  // namespace
}  // namespace vigilon::testing

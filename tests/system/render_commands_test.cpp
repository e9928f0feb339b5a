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

// Runs the built binary's pdf, plot and print commands in temporary folders and checks the exit
// status, the messages on standard error and the files left behind. A test writes its inputs into
// a TempDir, hands a command line to RunIn, and then reads the outputs back as PDF properties,
// page text, form contents or pixels. Report supplies the expected side for printed forms by
// making the same report through the program's own dialogue. Status 1 is expected where a file
// fails and the others go on, status 2 where the arguments are refused before anything is drawn.
// Exists and Names catch outputs that should not be there.
struct CommandResult {
  int status = -1;
  std::string err;
};

// The binary with `args` in `dir`; `environment` goes before it.
CommandResult RunIn(const TempDir& dir, const std::string& args, const std::string& environment = "") {
  // The status starts at -1, which no exit status can be, so a run that never set it cannot pass
  // for a success.
  CommandResult result;
  // The messages go to a hidden file inside the test's own folder, overwritten by each run. Names
  // leaves it out, so a listing taken before the first run still compares equal to one taken
  // after.
  std::string errPath = dir.path + "/.stderr";
  // The shell splits `args`, so a file name with unusual bytes has to bring its own quotes.
  // `environment` stands after the cd and directly before the binary: it can be an assignment such
  // as PAPERSIZE=a4, or whole shell commands if it ends in a semicolon.
  Capture("cd '" + dir.path + "' && " + environment + " " VIGILON_BINARY " " + args + " 2>'" + errPath + "'",
          &result.status);
  std::ifstream in(errPath, std::ios::binary);
  result.err.assign(std::istreambuf_iterator<char>(in), {});
  return result;
}

// True for a folder as well as for a file, which the checks on image output folders rely on. Any
// failure of stat counts as absent.
bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

const std::string kThreeSessions = Record(Header("RAT01", "030", "060", '1'), 2, 30, 1) +
                                   Record(Header("RAT02", "030", "060", '2'), 2, 30, 2) +
                                   Record(Header("RAT03", "030", "060", '3'), 2, 30, 3);

// The report of job 3 for a data file of the two-behaviour study.
std::string Report(const std::string& data) {
  // The keys are the answers to the program's questions, each ended by a carriage return. The
  // names typed among them must match the names of the files supplied and of the result fetched
  // below.
  BinaryRun run = RunBinary("3\rY\r3\rS.DOC\r\r\rN\rD.DAT\r\rR.TXT\r\rQ", {{"S.DOC", kSpec2}, {"D.DAT", data}});
  return run.files["R.TXT"];
}

TEST(PdfCommand, ReportsBecomeOneDocumentInOrderAndAMissingOneIsTold) {
  TempDir dir;
  std::string first = Report(kThreeSessions), second = Report(Record(Header("RAT09"), 2, 60, 5));
  dir.Write("A.PRN", first);
  dir.Write("B.PRN", second);
  // The missing file stands between the two good ones, so the run has to carry on after the
  // failure to reach B.PRN.
  CommandResult run = RunIn(dir, "pdf --verbose -o OUT.pdf --paper A4 A.PRN MISSING.PRN B.PRN");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("vigilon-support pdf: MISSING.PRN: No such file or directory\n"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("3 files (1 failed)"), std::string::npos) << run.err;
  auto info = PdfInfo(dir.path + "/OUT.pdf");
  auto forms = ReportForms(first), more = ReportForms(second);
  // The expected document is the forms of the first report followed by those of the second, with
  // no page standing for the missing file.
  forms.insert(forms.end(), more.begin(), more.end());
  EXPECT_EQ(info["Pages"], std::to_string(forms.size()));
  // A4 in points at 72 to the inch: 210 mm / 25.4 * 72 = 595.276 and 297 mm / 25.4 * 72 = 841.89.
  EXPECT_EQ(info["Page size"], "595.276 x 841.89 pts (A4)");
  // The title lists the files that were drawn, without the one that failed.
  EXPECT_EQ(info["Title"], "A.PRN, B.PRN");
  EXPECT_EQ(FormsIn(dir.path + "/OUT.pdf", render::Paper::A4), forms);

  // The output is never added to, nor replaced.
  std::string before = ReadFileBytes(dir.path + "/OUT.pdf");
  // No --force here, so the existing output has to be refused. The bytes are compared as well as
  // the status, since a run could report the error after it had already touched the file.
  run = RunIn(dir, "pdf -o OUT.pdf A.PRN");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("OUT.pdf: the file exists"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFileBytes(dir.path + "/OUT.pdf"), before);
}

TEST(PdfCommand, WithoutAnOutputEachReportGetsAPdfBesideIt) {
  TempDir dir;
  dir.Write("A.PRN", Report(kThreeSessions));
  dir.Write("notes", "JUST ONE LINE\r\n");
  dir.Write("EMPTY.PRN", "");
  // One good report, one name without an extension and one empty file. The output name is the
  // whole input name with .pdf added, so A.PRN gives A.PRN.pdf and notes gives notes.pdf.
  CommandResult run = RunIn(dir, "pdf --jobs 3 A.PRN notes EMPTY.PRN");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("EMPTY.PRN: the file holds no printed lines"), std::string::npos) << run.err;
  EXPECT_EQ(PdfInfo(dir.path + "/A.PRN.pdf")["Pages"], "3");
  EXPECT_EQ(PdfInfo(dir.path + "/A.PRN.pdf")["Title"], "A.PRN");
  EXPECT_EQ(PdfInfo(dir.path + "/notes.pdf")["Pages"], "1");
  // The empty report fails alone: the other two PDFs are kept, and no PDF without pages is left
  // for this one.
  EXPECT_FALSE(Exists(dir.path + "/EMPTY.PRN.pdf"));
}

TEST(PdfCommand, AMissingFontIsToldAndNothingIsWritten) {
  TempDir dir;
  dir.Write("A.PRN", "A LINE\r\n");
  // The configuration names a font folder that is never made and a cache inside the test's folder,
  // so the fonts installed on the machine cannot be found and the result does not depend on them.
  std::string config =
      dir.Write("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + dir.path + "/nofonts</dir><cachedir>" +
                                  dir.path + "/cache</cachedir></fontconfig>\n");
  // D.DAT is never written in this test, so the plot case passes only if the missing font is told
  // even though there is no data to read.
  for (const char* command : {"pdf -o OUT.pdf A.PRN", "plot -o OUT.pdf D.DAT"}) {
    CommandResult run = RunIn(dir, command, "FONTCONFIG_FILE='" + config + "'");
    EXPECT_EQ(run.status, 1) << command;
    EXPECT_NE(run.err.find("no monospaced font with the glyphs of the PC character set"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("fonts-dejavu-core"), std::string::npos) << run.err;
    EXPECT_FALSE(Exists(dir.path + "/OUT.pdf")) << command;
  }
}

TEST(PlotCommand, OnePageASessionWithTheFiltersAndTheMask) {
  TempDir dir;
  dir.Write("SPEC.DOC", kSpec2);
  dir.Write("D.DAT", kThreeSessions);
  // The specification file is not named on the command line; it lies beside the data as SPEC.DOC.
  CommandResult run = RunIn(dir, "plot -o ALL.pdf D.DAT");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(PdfInfo(dir.path + "/ALL.pdf")["Pages"], "3");
  EXPECT_EQ(PdfInfo(dir.path + "/ALL.pdf")["Title"], "D.DAT");
  std::string text = Capture("pdftotext '" + dir.path + "/ALL.pdf' -");
  for (const char* shown : {"SUBJECT NAME: RAT01", "SUBJECT NAME: RAT03", "EXPR CONDITION: DRUG B", "2= REARING"})
    EXPECT_NE(text.find(shown), std::string::npos) << shown;

  // Records 2-3 leave out RAT01, but it still counts as read: 3 read, 2 reported.
  run = RunIn(dir, "plot --verbose -o TWO.pdf --records 2-3 --hide-condition D.DAT");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("3 sessions read, 2 reported"), std::string::npos) << run.err;
  EXPECT_EQ(PdfInfo(dir.path + "/TWO.pdf")["Pages"], "2");
  text = Capture("pdftotext '" + dir.path + "/TWO.pdf' -");
  EXPECT_EQ(text.find("RAT01"), std::string::npos);
  EXPECT_NE(text.find("EXPR CONDITION: XXXXX"), std::string::npos);
  // The remaining sessions have conditions 2 and 3, DRUG A and DRUG B, so one search for DRUG
  // proves that neither name slipped through beside the mask.
  EXPECT_EQ(text.find("DRUG"), std::string::npos);
}

// The colour bar's labels of each page, foot to head, as pdftotext -raw
// gives the page's texts in the order they are drawn.
std::vector<std::vector<std::string>> ScaleLabels(const std::string& pdf) {
  std::vector<std::vector<std::string>> pages;
  std::string text = Capture("pdftotext -raw '" + pdf + "' -");
  // These two lines come directly before the colour bar's labels in the drawing order, so each
  // match marks one page. A change to the plot's wording or to the order it draws in must be
  // followed here.
  const std::string start = "INTERVAL START (MIN:SEC)\nSECONDS\n";
  for (size_t at = text.find(start); at != std::string::npos; at = text.find(start, at)) {
    at += start.size();
    std::vector<std::string> labels;
    // Takes line after line until one begins with TIME BUDGET, whose 11 characters are compared,
    // or until no line end is left. "0\n20\n40\n60\nTIME BUDGET" gives the labels 0, 20, 40 and
    // 60. It leaves `at` on the stopping line, so the outer search goes on to the next page.
    for (size_t end; (end = text.find('\n', at)) != std::string::npos && text.compare(at, 11, "TIME BUDGET") != 0;
         at = end + 1)
      labels.push_back(text.substr(at, end - at));
    pages.push_back(labels);
  }
  return pages;
}

TEST(PlotCommand, PagesOfThePaperLyingDownImagesOfTheDpiAndOneColourScale) {
  TempDir dir;
  dir.Write("SPEC.DOC", kSpec2);
  dir.Write("D.DAT", kThreeSessions);
  struct Case {
    const char* args;
    const char* environment;
    const char* pageSize;
  };
  // The first two cases set PAPERSIZE against --paper to show that the option wins; the third has
  // no option and takes the environment's paper. The sizes are the upright ones with width and
  // height exchanged.
  for (const Case& c : {Case{"--paper letter -o L.pdf", "PAPERSIZE=a4", "792 x 612 pts (letter)"},
                        Case{"--paper A4 -o A.pdf", "PAPERSIZE=letter", "841.89 x 595.276 pts (A4)"},
                        Case{"-o H.pdf", "PAPERSIZE=a4", "841.89 x 595.276 pts (A4)"}}) {
    CommandResult run = RunIn(dir, std::string("plot ") + c.args + " D.DAT", c.environment);
    ASSERT_EQ(run.status, 0) << c.args << "\n" << run.err;
    // Takes the output name as everything after "-o ", so that option must stay last in each
    // case's arguments: "--paper letter -o L.pdf" gives L.pdf.
    std::string pdf = dir.path + "/" + std::string(c.args).substr(std::string(c.args).find("-o ") + 3);
    EXPECT_EQ(PdfInfo(pdf)["Page size"], c.pageSize) << c.args;
  }
  // The same seconds are the same colour on every page: the bar runs to the
  // interval's 60 s. Page by page, to each session's largest cell (2.3 s,
  // 4.6 s and 6.9 s in the files' hundredths).
  const std::vector<std::string> fixed = {"0", "20", "40", "60"};
  EXPECT_EQ(ScaleLabels(dir.path + "/L.pdf"), std::vector<std::vector<std::string>>(3, fixed));
  ASSERT_EQ(RunIn(dir, "plot --scale session -o S.pdf D.DAT").status, 0);
  auto perPage = ScaleLabels(dir.path + "/S.pdf");
  ASSERT_EQ(perPage.size(), 3u);
  for (size_t page = 0; page < 3; ++page) {
    ASSERT_FALSE(perPage[page].empty());
    // The labels run from foot to head, so the last one is the top of the page's scale.
    EXPECT_EQ(perPage[page].back(), std::vector<std::string>({"2.3", "4.6", "6.9"})[page]);
  }

  // A PNG at 72 dpi has a pixel to the point of the page.
  ASSERT_EQ(RunIn(dir, "plot --format png --dpi 72 --paper letter -o img D.DAT").status, 0);
  Image png = PngImage(ReadFileBytes(dir.path + "/img/D.DAT-0001.png"));
  // Letter is 11 by 8.5 inches, and 72 pixels to the inch make it 792 by 612 when lying down.
  EXPECT_EQ(cairo_image_surface_get_width(png.get()), 792);
  EXPECT_EQ(cairo_image_surface_get_height(png.get()), 612);

  // What cannot be drawn is refused before anything is: exit status 2.
  struct Refusal {
    const char* args;
    const char* environment;
    const char* says;
  };
  // 71 is one below the 72 dpi accepted above. The last case shows that a paper size which comes
  // only from the environment is refused like a bad option.
  for (const Refusal& r :
       {Refusal{"--format png --dpi 71 -o bad", "", "--dpi"}, Refusal{"--format png --dpi 601 -o bad", "", "--dpi"},
        Refusal{"--scale page -o bad.pdf", "", "--scale"}, Refusal{"-o bad.pdf", "PAPERSIZE=legal", "legal"}}) {
    CommandResult run = RunIn(dir, std::string("plot ") + r.args + " D.DAT", r.environment);
    EXPECT_EQ(run.status, 2) << r.args;
    EXPECT_NE(run.err.find(r.says), std::string::npos) << run.err;
    EXPECT_FALSE(Exists(dir.path + "/bad")) << r.args;
    EXPECT_FALSE(Exists(dir.path + "/bad.pdf")) << r.args;
  }
}

TEST(PlotCommand, ImagesOfEveryFileAreTheSameBytesWhateverTheJobsAndAFailedFileGivesNone) {
  TempDir dir;
  dir.Write("SPEC.DOC", kSpec2);
  dir.Write("A.DAT", kThreeSessions);
  dir.Write("B.DAT", Record(Header("RAT07"), 2, 30, 4));
  // Record 1 of C.DAT is whole and only record 2 is cut, so the command can draw one image before
  // it finds that the file is bad.
  std::string truncated = Record(Header("RAT08"), 2, 30, 1) + Record(Header("RAT09"), 2, 30, 1);
  dir.Write("C.DAT", truncated.substr(0, truncated.size() - 8));  // the last record ends early
  std::map<std::string, std::string> images[2];
  const char* jobs[2] = {"1", "4"};
  // The same command with one job and with four, each into a folder of its own, so that both sets
  // of images are there to compare.
  for (int k = 0; k < 2; ++k) {
    std::string out = dir.path + "/img" + jobs[k];  // made by the command
    CommandResult run =
        RunIn(dir, std::string("plot --format png -o img") + jobs[k] + " --jobs " + jobs[k] + " A.DAT C.DAT B.DAT");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("vigilon-support plot: C.DAT: record 2"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("it does not fit the specification file"), std::string::npos) << run.err;
    for (const char* name : {"A.DAT-0001.png", "A.DAT-0002.png", "A.DAT-0003.png", "B.DAT-0001.png"}) {
      images[k][name] = ReadFileBytes(out + "/" + name);
      // rfind from position 0 tests only the start of the bytes. Without this check, two empty
      // results would compare equal at the end and pass.
      EXPECT_EQ(images[k][name].rfind("\x89PNG", 0), 0u) << name;
    }
    // The image of the good first record must go too: a file gives all its images or none.
    EXPECT_FALSE(Exists(out + "/C.DAT-0001.png")) << "nothing of a file that failed";
  }
  EXPECT_EQ(images[0], images[1]);
}

TEST(PdfPrinter, ThePrintCommandGetsTheFormsOfTheReport) {
  TempDir dir;
  dir.Write("SPEC.DOC", kSpec2);
  dir.Write("D.DAT", kThreeSessions);
  CommandResult run = RunIn(dir, "print --paper letter --printer OUT.pdf D.DAT");
  EXPECT_EQ(run.status, 0) << run.err;
  auto info = PdfInfo(dir.path + "/OUT.pdf");
  EXPECT_EQ(info["Pages"], "3");
  EXPECT_EQ(info["Title"], "D.DAT");
  // The print command's pages are held against the report the dialogue makes from the same data
  // and specification, so the two ways of printing must agree form by form.
  EXPECT_EQ(FormsIn(dir.path + "/OUT.pdf", render::Paper::Letter), ReportForms(Report(kThreeSessions)));
}

// Names in any encoding (Latin-1 in old archives) are drawn and made titles
// as the messages show them, each byte that is not UTF-8 as \xNN; a name
// that is UTF-8 is drawn as it is.
TEST(DrawnNames, ANameThatIsNotUtf8IsDrawnAsTheMessagesShowIt) {
  TempDir dir;
  const std::string data = Record(Header("RAT01"), 2, 30, 1);
  dir.Write("SPEC.DOC", kSpec2);
  dir.Write("D.DAT", data);
  // A \x escape in a literal takes in every hexadecimal digit that follows it, so the character
  // after such a byte must not be one of 0-9 or a-f; the full stop here ends it.
  dir.Write("lat\xe9.dat", data);
  dir.Write("m\xc3\xbcller.dat", data);
  dir.Write("r\xe9.prn", Report(data));
  struct Case {
    std::string args, output, title;
    std::vector<std::string> shown = {};  // on the first page
  };
  // The output name keeps the raw byte on disk, while the title and the drawn text show it as four
  // characters, a backslash and xe9. The two bytes c3 bc are valid UTF-8 and stay as they are in
  // both.
  for (const Case& c : std::vector<Case>{
           {"plot 'lat\xe9.dat'", "lat\xe9.dat.pdf", "lat\\xe9.dat"},
           {"plot -o P.pdf D.DAT 'lat\xe9.dat'", "P.pdf", "D.DAT, lat\\xe9.dat"},
           {"plot --by file -o G.pdf D.DAT 'lat\xe9.dat' 'm\xc3\xbcller.dat'",
            "G.pdf",
            "D.DAT, lat\\xe9.dat, m\xc3\xbcller.dat",
            {"3 SESSIONS OF D.DAT, lat\\xe9.dat, m\xc3\xbcller.dat", "lat\\xe9.dat (n = 1)",
             "m\xc3\xbcller.dat (n = 1)"}},
           {"plot --by file --format png -o img 'lat\xe9.dat'", "img/by-file-total_s.png", ""},
           {"pdf 'r\xe9.prn'", "r\xe9.prn.pdf", "r\\xe9.prn"},
           {"pdf -o F.pdf 'r\xe9.prn'", "F.pdf", "r\\xe9.prn"},
           {"print --printer X.pdf 'lat\xe9.dat'", "X.pdf", "lat\\xe9.dat"},
       }) {
    CommandResult run = RunIn(dir, c.args);
    EXPECT_EQ(run.status, 0) << c.args << "\n" << run.err;
    const std::string output = dir.path + "/" + c.output;
    // An empty title marks the image case, which has no PDF properties to read; its first bytes
    // are checked instead.
    if (c.title.empty()) {
      EXPECT_EQ(ReadFileBytes(output).rfind("\x89PNG", 0), 0u) << c.args;
      continue;
    }
    EXPECT_EQ(PdfInfo(output)["Title"], c.title) << c.args;
    // The option -l 1 stops at the first page, where the expected texts must stand.
    const std::string text = Capture("pdftotext -raw -l 1 '" + output + "' -");
    for (const std::string& shown : c.shown) EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
  }
}

}  // namespace
}  // namespace vigilon::testing

namespace vigilon::testing {
namespace {

// Every name in the folder but the test's own files.
std::vector<std::string> Names(const TempDir& dir) {
  std::vector<std::string> names;
  // The -A option lists hidden names too, so a temporary file left under a dot name is noticed. ls
  // sorts its output, which lets two listings be compared as they stand.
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
  // The report is made and written before any limit is set; the limit holds only in the shell that
  // RunIn starts.
  dir.Write("A.PRN", Report(kThreeSessions));
  const std::vector<std::string> before = Names(dir);
  struct Case {
    const char* command;
    const char* says;
  };
  for (const Case& c : {Case{"pdf -o OUT.pdf A.PRN", "pdf: OUT.pdf: File too large"},
                        Case{"plot -o OUT.pdf D.DAT", "plot: OUT.pdf: File too large"},
                        Case{"print --printer OUT.pdf D.DAT", "print: the printer: OUT.pdf: File too large"}}) {
    // The limit goes in the place of the environment and ends in a semicolon, so the shell carries
    // it out first. The binary inherits both the file size limit and the ignored signal, and its
    // write then returns an error it can report.
    CommandResult run = RunIn(dir, c.command, limit);
    EXPECT_EQ(run.status, 1) << c.command << "\n" << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    // The listing must be exactly the earlier one: neither a cut-off output nor a temporary file
    // may stay.
    EXPECT_EQ(Names(dir), before) << c.command;
  }
}

}  // namespace
}  // namespace vigilon::testing

namespace vigilon::testing {
namespace {

// The pixels of a page near a colour.
int PixelsOf(cairo_surface_t* page, unsigned hex) {
  int count = 0;
  for (int y = 0; y < cairo_image_surface_get_height(page); ++y)
    for (int x = 0; x < cairo_image_surface_get_width(page); ++x) {
      Pixel p = At(page, x, y);
      // A pixel counts when each channel is less than 8 from the wanted one: for 0xE69F00 that is
      // red 223 to 237, green 152 to 166 and blue 0 to 7. Blended pixels at the edges of a shape
      // mostly fall outside, so compare the count with a rough bound rather than an exact area.
      count += std::abs(p.r - static_cast<int>(hex >> 16 & 0xFF)) < 8 &&
               std::abs(p.g - static_cast<int>(hex >> 8 & 0xFF)) < 8 &&
               std::abs(p.b - static_cast<int>(hex & 0xFF)) < 8;
    }
  return count;
}

TEST(PlotCommand, GroupsOfEveryFileOnOnePageAMeasureWhateverTheJobs) {
  TempDir dir;
  dir.Write("SPEC.DOC", kSpec2);
  // SALINE (condition 1): RAT01, RAT03; DRUG A (2): RAT02, RAT04, RAT05.
  dir.Write("A.DAT", Record(Header("RAT01", "030", "060", '1'), 2, 30, 1) +
                         Record(Header("RAT02", "030", "060", '2'), 2, 30, 2) +
                         Record(Header("RAT03", "030", "060", '1'), 2, 30, 3));
  dir.Write("B.DAT", Record(Header("RAT04", "030", "060", '2'), 2, 30, 4) +
                         Record(Header("RAT05", "030", "060", '2'), 2, 30, 5));
  // A study of other behaviours cannot share the clusters.
  std::string other = kSpec2;
  // Both words have seven letters, so only the behaviour's name changes. If the specification no
  // longer held REARING, replace would throw and end the test.
  other.replace(other.find("REARING"), 7, "RESTING");
  Capture("mkdir '" + dir.path + "/other'");
  dir.Write("other/SPEC.DOC", other);
  dir.Write("other/C.DAT", Record(Header("RAT09"), 2, 30, 1));

  // The file that does not fit stands in the middle, so B.DAT must still be added after it is
  // refused. The counts then are 3 sessions from A.DAT and 2 from B.DAT, in groups of 2 and 3.
  CommandResult run = RunIn(dir, "plot --by condition --paper letter --jobs 1 -o G.pdf A.DAT other/C.DAT B.DAT");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("plot: other/C.DAT: its behaviours are not those of A.DAT: not drawn"), std::string::npos)
      << run.err;
  auto info = PdfInfo(dir.path + "/G.pdf");
  EXPECT_EQ(info["Pages"], "1");
  EXPECT_EQ(info["Title"], "A.DAT, B.DAT");
  EXPECT_EQ(info["Page size"], "792 x 612 pts (letter)");
  const std::string text = Capture("pdftotext -raw '" + dir.path + "/G.pdf' -");
  for (const char* shown : {"TOTAL SECONDS BY CONDITION", "SALINE (n = 2)", "DRUG A (n = 3)", "1= GROOMING",
                            "2= REARING", "5 SESSIONS OF A.DAT, B.DAT"})
    EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
  EXPECT_EQ(text.find("DRUG B"), std::string::npos) << "a group without sessions";
  // The bars of the two groups in the palette's first two colours, and no third.
  Image page = PdfPage(dir.path + "/G.pdf", 1, 72);
  EXPECT_GT(PixelsOf(page.get(), 0xE69F00), 500);
  EXPECT_GT(PixelsOf(page.get(), 0x56B4E9), 500);
  EXPECT_EQ(PixelsOf(page.get(), 0x009E73), 0);

  // An image a measure; the same bytes whatever the jobs.
  std::string images[2];
  for (int k = 0; k < 2; ++k) {
    const std::string jobs = k == 0 ? "1" : "4";
    run = RunIn(dir, "plot --by subject --format png --dpi 72 -o img" + jobs + " --jobs " + jobs + " A.DAT B.DAT");
    ASSERT_EQ(run.status, 0) << run.err;
    // The image is named after the grouping and the measure; with no --measure given it is
    // total_s.
    images[k] = ReadFileBytes(dir.path + "/img" + jobs + "/by-subject-total_s.png");
    EXPECT_EQ(images[k].rfind("\x89PNG", 0), 0u);
  }
  EXPECT_EQ(images[0], images[1]);
  ASSERT_EQ(RunIn(dir, "plot --by date --format svg -o svg A.DAT").status, 0);
  EXPECT_NE(ReadFileBytes(dir.path + "/svg/by-date-total_s.svg").find("<svg"), std::string::npos);
  // Any measure of the totals table, a page each, in the order asked.
  run = RunIn(dir, "plot --by condition --measure frequency --measure latency_s -o M.pdf A.DAT B.DAT");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(PdfInfo(dir.path + "/M.pdf")["Pages"], "2");
  const std::string measured = Capture("pdftotext -raw '" + dir.path + "/M.pdf' -");
  const size_t frequency = measured.find("FREQUENCY BY CONDITION"), latency = measured.find("LATENCY BY CONDITION");
  EXPECT_NE(frequency, std::string::npos) << measured;
  // npos is the largest value of its type, so a missing LATENCY heading would pass the order check
  // below; this line catches it.
  EXPECT_NE(latency, std::string::npos) << measured;
  EXPECT_LT(frequency, latency);
  EXPECT_NE(measured.find("OCCURRENCES IN THE SESSION"), std::string::npos) << measured;

  struct Refusal {
    const char* args;
    const char* says;
  };
  // Four ways to be refused: no output named, a measure without a grouping, an unknown grouping
  // and an unknown measure.
  for (const Refusal& r : {Refusal{"--by condition A.DAT", "--by needs -o"},
                           Refusal{"--measure total_s -o bad.pdf A.DAT", "--measure is for the group plots of --by"},
                           Refusal{"--by colour -o bad.pdf A.DAT", "--by"},
                           Refusal{"--by file --measure bouts -o bad.pdf A.DAT", "--measure"}}) {
    run = RunIn(dir, std::string("plot ") + r.args);
    EXPECT_EQ(run.status, 2) << r.args;
    EXPECT_NE(run.err.find(r.says), std::string::npos) << run.err;
    EXPECT_FALSE(Exists(dir.path + "/bad.pdf")) << r.args;
  }
}

}  // namespace
}  // namespace vigilon::testing

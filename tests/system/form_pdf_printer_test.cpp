// Printed forms as PDF from the real binary: job 3's report given back by
// its PDF page for page, job 1 printing to a PDF named by --printer, and a
// PDF that cannot be written or a font that is missing.

#include <gtest/gtest.h>

#include <cstdlib>

#include "render/form_pdf.h"
#include "tests/binary_run.h"
#include "tests/font_config.h"
#include "tests/form_area.h"
#include "tests/poppler.h"
#include "tests/study_files.h"
#include "version.h"

namespace vigilon::testing {
namespace {

using render::Paper;

// A study whose descriptions hold accented letters and box drawing, and a
// data file of three sessions.
const std::string kAccentedSpec =
    "2\r\nGR\x99\x99MING \xC9\xCD\xBB\r\nR\x82"
    "ARING \xB0\xB1\xB2\r\n30\r\n60\r\n3\r\n3\r\n"
    "SALINE\r\nDRUG A\r\nDRUG B\r\nGRAMS\r\nSEX\r\nMALE\r\nFEMALE\r\nUNKNOWN\r\n";
const std::string kThreeSessions =
    Record(Header("RAT01"), 2, 30, 1) + Record(Header("RAT02"), 2, 30, 2) + Record(Header("RAT03"), 2, 30, 3);

// Job 3's report file for the study and data above, every record reported.
std::string Job3Report() {
  BinaryRun run =
      RunBinary("3\rY\r3\rS.DOC\r\r\rN\rD.DAT\r\rR.TXT\r\rQ", {{"S.DOC", kAccentedSpec}, {"D.DAT", kThreeSessions}});
  return run.files["R.TXT"];
}

TEST(FormPdf, GivesBackTheReportPageForPageOnEitherPaper) {
  const std::string report = Job3Report();
  const auto forms = ReportForms(report);
  ASSERT_EQ(forms.size(), 3u);  // one form per session at two behaviours
  struct Case {
    Paper paper;
    const char* size;
  };
  for (const Case& c : {Case{Paper::Letter, "612 x 792 pts (letter)"}, Case{Paper::A4, "595.276 x 841.89 pts (A4)"}}) {
    TempDir dir;
    const render::PageLayout bleed(c.paper, 0);  // no margin: the form at its own pitch
    std::string pdf = dir.Write("R.pdf", render::FormsToPdf(report, bleed, "R.TXT"));
    auto info = PdfInfo(pdf);
    EXPECT_EQ(info["Pages"], "3");
    EXPECT_EQ(info["Page size"], c.size);
    EXPECT_EQ(info["Title"], "R.TXT");
    EXPECT_EQ(info["Creator"], std::string("vigilon-support ") + kVersion);
    // The form's own area: 80 columns of 7.2 points, 66 lines of 12.
    double left = render::FormPdf::ColumnLeft(bleed, 0), top = render::FormPdf::LineTop(bleed, 0);
    EXPECT_NEAR(render::FormPdf::LineTop(bleed, 66) - top, 792, 1e-9);
    if (c.paper == Paper::Letter)
      EXPECT_NEAR(top, 0, 1e-9);
    else
      EXPECT_NEAR(left, (595.2756 - 576) / 2, 1e-3);
    EXPECT_EQ(PdfText(pdf, left, top, 576, 792), forms);
  }
  EXPECT_NE(forms[0][1].find("GRÖÖMING ╔═╗"), std::string::npos) << forms[0][1];
}

// Job 1 printing the same sessions as job 3 reports them.
const char kJob1Keys[] = "1\rY\r3\rS.DOC\r\r\rN\rD.DAT\r\rN\r";

TEST(PdfPrinter, Job1PrintsTheFormsOfJob3ToThePdf) {
  const auto forms = ReportForms(Job3Report());
  RunSetup letter;
  letter.environment = {"PAPERSIZE=letter"};
  BinaryRun run =
      RunBinary(kJob1Keys, {{"S.DOC", kAccentedSpec}, {"D.DAT", kThreeSessions}}, "--printer OUT.pdf", letter);
  EXPECT_EQ(run.status, 0) << run.err;
  ASSERT_TRUE(run.files.count("OUT.pdf")) << run.err;
  EXPECT_NE(run.err.find("printed output went to OUT.pdf"), std::string::npos) << run.err;
  TempDir dir;
  std::string pdf = dir.Write("OUT.pdf", run.files["OUT.pdf"]);
  auto info = PdfInfo(pdf);
  EXPECT_EQ(info["Pages"], "3");
  EXPECT_EQ(info["Title"], "D.DAT");
  EXPECT_EQ(FormsIn(pdf, Paper::Letter), forms);
}

// The menu's name is typed in the PC set (\x82 for the é typed): the title
// is its text as UTF-8.
TEST(PdfPrinter, TheMenusPdfIsTitledByTheNameAsTyped) {
  BinaryRun run = RunBinary("1\rY\r3\rS.DOC\r\r\rN\rlat\xc3\xa9.DAT\r\rN\r",
                            {{"S.DOC", kSpec2}, {"lat\xc3\xa9.DAT", Record(kHeader40)}}, "--printer OUT.pdf");
  EXPECT_EQ(run.status, 0) << run.err;
  TempDir dir;
  EXPECT_EQ(PdfInfo(dir.Write("OUT.pdf", run.files["OUT.pdf"]))["Title"], "lat\xc3\xa9.DAT");
}

TEST(PdfPrinter, APdfThatCannotBeWrittenIsToldAndLeavesNoFile) {
  // A folder of the target's name: the finished PDF cannot take its place.
  BinaryRun run = RunBinary(kJob1Keys, {{"S.DOC", kSpec2}, {"D.DAT", Record(kHeader40)}, {"OUT.pdf/kept", "x"}},
                            "--printer OUT.pdf");
  // The job's end offers to try again, here until the keys run out.
  EXPECT_EQ(run.status, 3);
  ASSERT_FALSE(run.screens.empty());
  EXPECT_TRUE(run.screens.back().Shows("OUT.pdf: Is a directory")) << run.log;
  EXPECT_TRUE(run.screens.back().Shows("PRESS Y TO TRY AGAIN, OR")) << run.log;
  EXPECT_NE(run.err.find("the printed forms were not written: OUT.pdf: Is a directory"), std::string::npos) << run.err;
  for (const auto& [name, bytes] : run.files)
    EXPECT_TRUE(name == "S.DOC" || name == "D.DAT" || name == "OUT.pdf/kept") << name;

  // A folder that does not exist is refused before the menu.
  run = RunBinary(kJob1Keys, {{"S.DOC", kSpec2}, {"D.DAT", Record(kHeader40)}}, "--printer nowhere/OUT.pdf");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("the printer's folder 'nowhere' does not exist"), std::string::npos) << run.err;
}

TEST(PdfPrinter, AMissingFontStopsTheProgramBeforeItStarts) {
  TempDir dir;
  setenv("FONTCONFIG_FILE", FontConfig(dir, {}).c_str(), 1);
  BinaryRun run = RunBinary(kJob1Keys, {{"S.DOC", kSpec2}, {"D.DAT", Record(kHeader40)}}, "--printer OUT.pdf");
  unsetenv("FONTCONFIG_FILE");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("install DejaVu Sans Mono (Debian package fonts-dejavu-core)"), std::string::npos) << run.err;
  EXPECT_EQ(run.files.count("OUT.pdf"), 0u);
}

}  // namespace
}  // namespace vigilon::testing

// PDFs that print: every glyph inside the margin, the whole form on the page,
// the paper as an option or the host's paper tools name it, and bad papers
// and margins refused. Measured on the real binary's PDFs with poppler.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <sstream>

#include "host/paper_size.h"
#include "render/form_pdf.h"
#include "tests/binary_run.h"
#include "tests/form_area.h"
#include "tests/poppler.h"
#include "tests/study_files.h"

namespace vigilon::testing {
namespace {

constexpr double kInch = 72;
constexpr double kTolerance = 0.1;  // points: a glyph's box is its advance in whole font units

struct Box {
  double xMin, yMin, xMax, yMax;
  std::string text;
};

struct Page {
  double width = 0, height = 0;
  std::vector<Box> words;
};

// The pages of a PDF and the box of every word, as pdftotext -bbox gives them.
std::vector<Page> WordBoxes(const std::string& pdfPath) {
  const std::string html = Capture("pdftotext -bbox '" + pdfPath + "' -");
  static const std::regex page(R"re(<page width="([0-9.]+)" height="([0-9.]+)">)re");
  static const std::regex word(
      R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
  std::vector<Page> pages;
  std::istringstream in(html);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_search(line, m, page)) {
      pages.push_back({std::stod(m[1]), std::stod(m[2]), {}});
    } else if (std::regex_search(line, m, word) && !pages.empty()) {
      pages.back().words.push_back({std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), m[5]});
    }
  }
  return pages;
}

struct Outcome {
  int status = -1;
  std::string err;
};

// The binary in `dir` with `args`, the paper variables of the test's own
// environment removed and `environment` (NAME=VALUE ...) set.
Outcome RunIn(const TempDir& dir, const std::string& args, const std::string& environment = "") {
  Outcome run;
  Capture("cd '" + dir.path + "' && env -u PAPERSIZE -u PAPERCONF -u LC_ALL -u LC_PAPER -u LANG " + environment +
              " " VIGILON_BINARY " " + args + " 2>.stderr",
          &run.status);
  run.err = dir.Read(".stderr");
  return run;
}

// Two forms with every line printed: the first and the last from the first
// column to the 80th, a line of box drawing in the middle.
std::string TwoForms() {
  std::string text;
  for (int form = 1; form <= 2; ++form)
    for (int line = 1; line <= 66; ++line) {
      std::string printed(80, ' ');
      auto put = [&](size_t column, const std::string& word) { printed.replace(column, word.size(), word); };
      put(10 + line % 7, "LINE" + std::to_string(line));
      if (line == 1) put(0, "FIRST" + std::to_string(form)), put(76, "EDGE");
      if (line == 66) put(0, "LAST" + std::to_string(form)), put(77, "END");
      if (line == 33) printed = std::string(80, '\xCD');
      text += printed + "\r\n";
    }
  return text;
}

// What a user measures on each page: every glyph box on the page and inside
// the margin; the first and the last line there; the form centred, as large
// as the margin lets it be (but never larger than at 10 characters and 6
// lines to the inch), evenly scaled.
void ExpectFormsInsideTheMargin(const std::string& pdfPath, const render::PageLayout& layout, size_t forms) {
  const render::PaperSize paper = render::SizeOf(layout.paper);
  const double margin = layout.marginInches * kInch;
  const std::vector<Page> pages = WordBoxes(pdfPath);
  ASSERT_EQ(pages.size(), forms);
  for (size_t p = 0; p < pages.size(); ++p) {
    const Page& page = pages[p];
    SCOPED_TRACE("page " + std::to_string(p + 1));
    EXPECT_NEAR(page.width, paper.width, 0.01);
    EXPECT_NEAR(page.height, paper.height, 0.01);
    ASSERT_FALSE(page.words.empty());
    double left = page.width, top = page.height, right = 0, bottom = 0;
    for (const Box& box : page.words) {
      EXPECT_GE(box.xMin, margin - kTolerance) << box.text;
      EXPECT_GE(box.yMin, margin - kTolerance) << box.text;
      EXPECT_LE(box.xMax, page.width - margin + kTolerance) << box.text;
      EXPECT_LE(box.yMax, page.height - margin + kTolerance) << box.text;
      left = std::min(left, box.xMin), top = std::min(top, box.yMin);
      right = std::max(right, box.xMax), bottom = std::max(bottom, box.yMax);
    }
    const std::string number = std::to_string(p + 1);
    ASSERT_GE(page.words.size(), 4u);
    EXPECT_EQ(page.words.front().text, "FIRST" + number);
    EXPECT_EQ(page.words.back().text, "END");
    EXPECT_EQ(page.words[page.words.size() - 3].text, "LAST" + number);
    // Centred both ways.
    EXPECT_NEAR(left, page.width - right, kTolerance);
    EXPECT_NEAR(top, page.height - bottom, kTolerance);
    // One scale both ways, and the largest the room allows.
    const double scaleAcross = (right - left) / (80 * 7.2), scaleDown = (bottom - top) / (66 * 12.0);
    EXPECT_NEAR(scaleAcross, scaleDown, 5e-4);
    const double room =
        std::min({(page.width - 2 * margin) / (80 * 7.2), (page.height - 2 * margin) / (66 * 12.0), 1.0});
    EXPECT_NEAR(scaleAcross, room, 5e-4);
  }
}

TEST(PdfPaper, EveryGlyphIsInsideTheMarginAndEveryLineOfTheFormIsThere) {
  TempDir dir;
  const std::string report = TwoForms();
  dir.Write("R.PRN", report);
  struct Case {
    const char* options;
    render::PageLayout layout;
    const char* size;
  };
  const Case cases[] = {
      {"--paper letter", {render::Paper::Letter, 0.25}, "612 x 792 pts (letter)"},
      {"--paper a4", {render::Paper::A4, 0.25}, "595.276 x 841.89 pts (A4)"},
      {"--paper letter --margin 0", {render::Paper::Letter, 0}, "612 x 792 pts (letter)"},
      {"--paper A4 --margin 0", {render::Paper::A4, 0}, "595.276 x 841.89 pts (A4)"},
      {"--paper letter --margin 1", {render::Paper::Letter, 1}, "612 x 792 pts (letter)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    std::remove((dir.path + "/OUT.pdf").c_str());
    Outcome run = RunIn(dir, std::string("pdf -q -o OUT.pdf ") + c.options + " R.PRN");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(PdfInfo(dir.path + "/OUT.pdf")["Page size"], c.size);
    ExpectFormsInsideTheMargin(dir.path + "/OUT.pdf", c.layout, 2);
    EXPECT_EQ(FormsIn(dir.path + "/OUT.pdf", c.layout), ReportForms(report));
  }
  // Full bleed is the fan-fold form as it was: it fills the height of a
  // Letter page at 6 lines to the inch.
  Outcome run = RunIn(dir, "pdf -q -o BLEED.pdf --paper letter --margin 0 R.PRN");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<Page> bleed = WordBoxes(dir.path + "/BLEED.pdf");
  ASSERT_FALSE(bleed.empty());
  EXPECT_NEAR(bleed[0].words.front().yMin, 0, kTolerance);
  EXPECT_NEAR(bleed[0].words.back().yMax, 792, kTolerance);
  EXPECT_NEAR(bleed[0].words.front().xMin, 18, kTolerance);
}

// Job 1 printing one session, and the same session's report.
const char kJob1Keys[] = "1\rY\r3\rS.DOC\r\r\rN\rD.DAT\r\rN\r";
const std::string kSession = Record(Header("RAT01"));

TEST(PdfPaper, ThePrintCommandAndTheMenusPdfPrinterHaveTheSamePages) {
  // print, with the paper and margin it is given.
  TempDir dir;
  dir.Write("SPEC.DOC", kSpec2);
  dir.Write("D.DAT", kSession);
  Outcome run = RunIn(dir, "print -q --paper a4 --margin 0.5 --printer OUT.pdf D.DAT", "PAPERSIZE=letter");
  ASSERT_EQ(run.status, 0) << run.err;
  run = RunIn(dir, "report -q -o R.PRN D.DAT");
  ASSERT_EQ(run.status, 0) << run.err;
  const auto forms = ReportForms(dir.Read("R.PRN"));
  const render::PageLayout a4Half(render::Paper::A4, 0.5);
  EXPECT_EQ(PdfInfo(dir.path + "/OUT.pdf")["Page size"], "595.276 x 841.89 pts (A4)");
  EXPECT_EQ(FormsIn(dir.path + "/OUT.pdf", a4Half), forms);
  for (const Page& page : WordBoxes(dir.path + "/OUT.pdf"))
    for (const Box& box : page.words) {
      EXPECT_GE(std::min(box.xMin, box.yMin), 36 - kTolerance) << box.text;
      EXPECT_LE(box.xMax, page.width - 36 + kTolerance) << box.text;
      EXPECT_LE(box.yMax, page.height - 36 + kTolerance) << box.text;
    }

  // The menu's printer: the paper of the environment, a quarter inch margin.
  RunSetup setup;
  setup.environment = {"PAPERSIZE=a4"};
  BinaryRun menu = RunBinary(kJob1Keys, {{"S.DOC", kSpec2}, {"D.DAT", kSession}}, "--printer OUT.pdf", setup);
  ASSERT_EQ(menu.status, 0) << menu.err;
  TempDir out;
  const std::string pdf = out.Write("OUT.pdf", menu.files["OUT.pdf"]);
  EXPECT_EQ(PdfInfo(pdf)["Page size"], "595.276 x 841.89 pts (A4)");
  const render::PageLayout a4(render::Paper::A4);
  EXPECT_EQ(FormsIn(pdf, a4), forms);
  for (const Page& page : WordBoxes(pdf))
    for (const Box& box : page.words) {
      EXPECT_GE(std::min(box.xMin, box.yMin), 18 - kTolerance) << box.text;
      EXPECT_LE(box.xMax, page.width - 18 + kTolerance) << box.text;
      EXPECT_LE(box.yMax, page.height - 18 + kTolerance) << box.text;
    }
}

// An environment as the program gets it: NAME=VALUE entries.
struct Environment {
  std::vector<std::string> entries;
  std::vector<char*> pointers;
  explicit Environment(std::vector<std::string> given) : entries(std::move(given)) {
    for (std::string& entry : entries) pointers.push_back(entry.data());
    pointers.push_back(nullptr);
  }
  char** get() { return pointers.data(); }
};

TEST(PaperDefault, AsDebiansPaperToolsFindIt) {
  TempDir dir;
  const std::string system = dir.Write("papersize", "# the paper of this host\n\n   Letter   # a comment\n");
  const std::string a4File = dir.Write("a4", "a4\n");
  const std::string commentsOnly = dir.Write("blank", "# nothing but a comment\n \t\n");
  const std::string missing = dir.path + "/none";
  struct Case {
    std::vector<std::string> environment;
    std::string file;
    std::string name, origin;
  };
  const Case cases[] = {
      {{"PAPERSIZE=A4", "LC_PAPER=en_US.UTF-8"}, system, "a4", "PAPERSIZE"},
      {{"PAPERSIZE=Legal"}, system, "legal", "PAPERSIZE"},  // judged by its user
      {{"PAPERSIZE=", "LC_PAPER=de_DE.UTF-8"}, system, "letter", system},
      {{"LC_PAPER=de_DE.UTF-8"}, system, "letter", system},  // the file over the locale
      {{"PAPERCONF=" + a4File}, system, "a4", a4File},
      {{"PAPERCONF=" + missing, "LC_PAPER=de_DE.UTF-8"}, system, "a4", "LC_PAPER=de_DE.UTF-8"},
      {{"LC_PAPER=en_US.UTF-8"}, missing, "letter", "LC_PAPER=en_US.UTF-8"},
      {{"LC_PAPER=fr_CA@euro"}, commentsOnly, "letter", "LC_PAPER=fr_CA@euro"},
      {{"LC_PAPER=es_CL"}, missing, "letter", "LC_PAPER=es_CL"},
      {{"LC_PAPER=en_GB.UTF-8"}, missing, "a4", "LC_PAPER=en_GB.UTF-8"},
      {{"LC_ALL=es_MX.UTF-8", "LC_PAPER=de_DE.UTF-8"}, missing, "letter", "LC_ALL=es_MX.UTF-8"},
      {{"LC_ALL=C", "LC_PAPER=de_DE.UTF-8"}, missing, "letter", ""},
      {{"LANG=pt_BR.UTF-8"}, missing, "a4", "LANG=pt_BR.UTF-8"},
      {{"LC_PAPER=C.UTF-8", "LANG=de_DE.UTF-8"}, missing, "letter", ""},
      {{"LC_PAPER=POSIX"}, missing, "letter", ""},
      {{}, missing, "letter", ""},
      {{}, dir.path, "letter", ""},  // a folder is no papersize file
  };
  for (const Case& c : cases) {
    Environment environment(c.environment);
    PaperDefault found = DefaultPaper(environment.get(), c.file);
    std::string given;
    for (const std::string& entry : c.environment) given += entry + " ";
    EXPECT_EQ(found.name, c.name) << given << c.file;
    EXPECT_EQ(found.origin, c.origin) << given << c.file;
  }
}

TEST(PdfPaper, TheDefaultPaperComesFromTheEnvironmentAndTheOptionOverridesIt) {
  TempDir dir;
  dir.Write("R.PRN", TwoForms());
  const std::string a4File = dir.Write("papersize", "# a4 here\nA4\n");
  const std::string letter = "612 x 792 pts (letter)", a4 = "595.276 x 841.89 pts (A4)";
  struct Case {
    std::string environment, options, size;
  };
  const Case cases[] = {
      {"PAPERSIZE=a4", "", a4},
      {"PAPERSIZE=Letter LC_PAPER=de_DE.UTF-8", "", letter},
      {"PAPERCONF='" + a4File + "' LC_PAPER=en_US.UTF-8", "", a4},
      {"PAPERCONF=/nonexistent LC_PAPER=de_DE.UTF-8", "", a4},
      {"PAPERCONF=/nonexistent LC_PAPER=en_US.UTF-8", "", letter},
      {"PAPERSIZE=letter", "--paper a4", a4},
      {"PAPERSIZE=legal", "--paper letter", letter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment + " " + c.options);
    std::remove((dir.path + "/OUT.pdf").c_str());
    Outcome run = RunIn(dir, "pdf -q -o OUT.pdf " + c.options + " R.PRN", c.environment);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(PdfInfo(dir.path + "/OUT.pdf")["Page size"], c.size);
  }
}

TEST(PdfPaper, ABadPaperOrMarginIsRefusedInOneLineAndNothingIsMade) {
  TempDir dir;
  dir.Write("R.PRN", TwoForms());
  dir.Write("SPEC.DOC", kSpec2);
  dir.Write("D.DAT", kSession);
  const std::string b5 = dir.Write("papersize", "b5\n");
  struct Case {
    std::string environment, args, says;
  };
  const std::string margin = "' is not a margin of 0 to 1 inch (try vigilon-support pdf --help)\n";
  const Case cases[] = {
      {"", "pdf --paper legal -o OUT.pdf R.PRN", "vigilon-support pdf: --paper: legal not in {letter,a4}"},
      {"", "pdf --margin 1.5 -o OUT.pdf R.PRN", "vigilon-support pdf: --margin: '1.5" + margin},
      {"", "pdf --margin -0.1 -o OUT.pdf R.PRN", "vigilon-support pdf: --margin: '-0.1" + margin},
      {"", "pdf --margin nan -o OUT.pdf R.PRN", "vigilon-support pdf: --margin: 'nan" + margin},
      {"", "pdf --margin 0.25in -o OUT.pdf R.PRN", "vigilon-support pdf: --margin: '0.25in" + margin},
      {"PAPERSIZE=legal", "pdf -o OUT.pdf R.PRN",
       "vigilon-support pdf: PAPERSIZE names the paper 'legal': only letter and a4 are supported (--paper chooses "
       "one)\n"},
      {"PAPERCONF='" + b5 + "'", "pdf R.PRN",
       "vigilon-support pdf: " + b5 +
           " names the paper 'b5': only letter and a4 are supported (--paper chooses one)\n"},
      {"PAPERSIZE=legal", "print --printer OUT.pdf D.DAT",
       "vigilon-support print: PAPERSIZE names the paper 'legal': only letter and a4 are supported (--paper chooses "
       "one)\n"},
      {"", "print --margin 2 --printer OUT.pdf D.DAT",
       "vigilon-support print: --margin: '2' is not a margin of 0 to 1 inch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment + " " + c.args);
    Outcome run = RunIn(dir, c.args, c.environment);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.substr(0, c.says.size()), c.says);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    for (const char* made : {"/OUT.pdf", "/R.pdf"}) EXPECT_NE(access((dir.path + made).c_str(), F_OK), 0) << made;
  }

  // A printer that is no PDF has no paper to judge.
  Outcome text = RunIn(dir, "print -q --printer OUT.TXT D.DAT", "PAPERSIZE=legal");
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_FALSE(dir.Read("OUT.TXT").empty());

  // The menu's PDF printer: refused before the menu starts.
  RunSetup setup;
  setup.environment = {"PAPERSIZE=legal"};
  BinaryRun menu = RunBinary(kJob1Keys, {{"S.DOC", kSpec2}, {"D.DAT", kSession}}, "--printer OUT.pdf", setup);
  EXPECT_EQ(menu.status, 2);
  EXPECT_EQ(menu.err, "vigilon-support: PAPERSIZE names the paper 'legal': only letter and a4 are supported\n");
  EXPECT_EQ(menu.files.count("OUT.pdf"), 0u);
}

}  // namespace
}  // namespace vigilon::testing

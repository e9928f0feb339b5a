#pragma once
// The options of the commands that make printed forms into PDF pages (pdf,
// and print to a .pdf printer): the paper and the margin.

#include <CLI/CLI.hpp>

#include <charconv>
#include <string>
#include <vector>

#include "host/paper_size.h"
#include "render/form_pdf.h"

namespace vigilon::cli {

struct PaperOptions {
  std::string paper;  // empty: the host's default
  double marginInches = render::kDefaultMarginInches;
};

// Adds --paper and --margin to `command`; `of` says what the paper is for.
inline void AddPaperOptions(CLI::App& command, PaperOptions& options, const std::string& of) {
  command
      .add_option("--paper", options.paper,
                  "the paper of " + of +
                      ": letter or a4 (default: PAPERSIZE, else /etc/papersize, else the locale's "
                      "paper, else letter)")
      ->transform(CLI::IsMember(
          std::vector<std::string>(std::begin(render::kPaperNames), std::end(render::kPaperNames)), CLI::ignore_case))
      ->type_name("PAPER");
  command
      .add_option("--margin", options.marginInches,
                  "the blank edge of every side of the page, in inches from 0 to 1 (default: 0.25); the form is "
                  "scaled to fit inside it (0: it fills a Letter page)")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            double inches = -1;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), inches);
            if (error != std::errc() || end != text.data() + text.size() || !(inches >= 0) ||
                !(inches <= render::kMostMarginInches))
              return "'" + text + "' is not a margin of 0 to 1 inch";
            return "";
          },
          ""))
      ->type_name("INCHES");
}

// The paper the options name, else the host's default, with where it came
// from for the refusal of a paper the PDF cannot be made for.
inline render::PaperChoice ChosenPaper(const PaperOptions& options, char** environment) {
  if (!options.paper.empty()) return {options.paper, "--paper"};
  PaperDefault found = DefaultPaper(environment);
  return {found.name, found.origin};
}

// What a refusal of the default paper adds: the way round it.
inline const char kPaperHint[] = " (--paper chooses one)";

}  // namespace vigilon::cli

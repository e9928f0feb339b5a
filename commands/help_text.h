#pragma once
// --help in the program's own words, wrapped to the width of the terminal:
//
//     usage: vigilon-support merge -o NEW [OPTIONS] SOURCE...
//
//     Merge data files as MERGE FILES does, in the order given.
//
//     Arguments:
//       SOURCE...          data files
//
//     Options:
//       -o, --output NEW   the new file
//       --format csv|tsv   ...
//
// Options show their value names, choices as a|b|c, a range and what an
// option cannot go with in words; none of the parser's own labels.

#include <CLI/CLI.hpp>

#include <cstddef>
#include <string>

namespace vigilon::cli {

// The width help is wrapped to: COLUMNS when it holds a number, else the
// width of the terminal on standard output, else 80; never below 40.
size_t HelpWidth();

// `text` with every line longer than `width` broken between words; the
// lines a long line is broken into are indented as far as its second
// column (text after two blanks), else as far as the line itself.
std::string WrapLines(const std::string& text, size_t width);

// The help of every command, and the base of the top level's.
class HelpFormatter : public CLI::Formatter {
 public:
  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override;
  std::string make_usage(const CLI::App* app, std::string name) const override;
};

}  // namespace vigilon::cli

/*
 * Builds command lines a user can paste back into a shell. Plain words pass unchanged and others
 * are quoted piece by piece, with backslashes and control characters left for ShownText to escape.
 */
#include "engine/text/shell_words.h"

#include <algorithm>

namespace vigilon {

namespace {

bool Plain(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view("_./:@%+=,-").find(c) != std::string_view::npos;
}

}  // namespace

std::string ShellWord(std::string_view word) {
  if (!word.empty() && std::all_of(word.begin(), word.end(), Plain) && word.front() != '-') return std::string(word);
  // A plain name with a leading hyphen gets "./" so that the command does not take it for an
  // option.
  if (!word.empty() && std::all_of(word.begin(), word.end(), Plain)) return "./" + std::string(word);
  std::string quoted;
  for (size_t start = 0;;) {
    const size_t quote = word.find('\'', start);
    const std::string_view part =
        word.substr(start, quote == std::string_view::npos ? std::string_view::npos : quote - start);
    // An empty piece is dropped only before a quote, so an empty word still yields $''.
    if (!part.empty() || quote == std::string_view::npos) quoted += "$'" + std::string(part) + "'";
    if (quote == std::string_view::npos) break;
    quoted += "\"'\"";
    start = quote + 1;
  }
  return quoted;
}

std::string CheckCommandLine(const std::string& data, const std::optional<std::string>& spec) {
  std::string line = "vigilon-support check ";
  if (spec) line += "--spec " + ShellWord(*spec) + " ";
  // A lone "-" bypasses ShellWord, which would turn it into "./-".
  return line + (data == "-" ? std::string("-") : ShellWord(data));
}

}  // namespace vigilon

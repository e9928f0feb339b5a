#include "host/paper_size.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string_view>

#include "host/options.h"

namespace vigilon {

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The first word of a papersize file: blanks and comments (from '#' to the
// line's end) are passed over. Empty when there is none or the file cannot
// be read; only its first 64 KiB are looked at.
std::string FirstWord(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  std::string text(64 * 1024, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  for (size_t at = 0; at < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (std::isspace(c)) {
      ++at;
    } else if (c == '#') {
      at = std::min(text.find('\n', at), text.size());
    } else {
      size_t end = at;
      while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) && text[end] != '#') ++end;
      return text.substr(at, end - at);
    }
  }
  return "";
}

// The territory of a locale name ("en_US.UTF-8", "fr_CA@euro"): "US", "CA";
// empty for a name without one (C, POSIX, C.UTF-8).
std::string_view Territory(std::string_view locale) {
  const size_t underscore = locale.find('_');
  if (underscore == std::string_view::npos) return {};
  std::string_view rest = locale.substr(underscore + 1);
  return rest.substr(0, rest.find_first_of(".@"));
}

// The territories whose paper is Letter, as their locales say.
bool UsesLetter(std::string_view territory) {
  static constexpr std::string_view kLetter[] = {"US", "CA", "MX", "PH", "CL", "CO", "VE",
                                                 "CR", "GT", "PA", "NI", "SV", "DO", "PR"};
  return std::find(std::begin(kLetter), std::end(kLetter), territory) != std::end(kLetter);
}

}  // namespace

PaperDefault DefaultPaper(char** environment, const std::string& paperSizeFile) {
  if (const char* paper = EnvironmentVariable(environment, "PAPERSIZE"); paper && *paper)
    return {Lower(paper), "PAPERSIZE"};
  const char* named = EnvironmentVariable(environment, "PAPERCONF");
  const std::string file = named && *named ? named : paperSizeFile;
  if (std::string word = FirstWord(file); !word.empty()) return {Lower(word), file};
  // The locale whose paper applies: LC_ALL over LC_PAPER over LANG.
  for (const char* variable : {"LC_ALL", "LC_PAPER", "LANG"}) {
    const char* locale = EnvironmentVariable(environment, variable);
    if (!locale || !*locale) continue;
    const std::string_view territory = Territory(locale);
    if (territory.empty()) break;  // C or POSIX: the fallback
    return {UsesLetter(territory) ? "letter" : "a4", std::string(variable) + "=" + locale};
  }
  return {"letter", ""};
}

}  // namespace vigilon

#include "commands/help_text.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

#include "host/descriptor.h"
#include "host/terminal.h"

namespace vigilon::cli {

namespace {

constexpr size_t kNarrowest = 40;
constexpr size_t kIndent = 2;  // of an entry in a list

// Words of `text` after `prefix`, as many to a line as `width` holds; the
// lines after the first start with `indent` blanks. A word longer than a
// line stands alone on one.
std::string Wrap(const std::string& prefix, const std::string& text, size_t indent, size_t width) {
  std::string out = prefix;
  size_t column = prefix.size();
  bool lineHasWord = false;
  std::istringstream words(text);
  for (std::string word; words >> word;) {
    const size_t needed = (lineHasWord || column > 0 ? 1 : 0) + word.size();
    if (lineHasWord && column + needed > width) {
      out += "\n" + std::string(indent, ' ');
      column = indent;
      lineHasWord = false;
    }
    if (lineHasWord || (column > 0 && out.back() != ' ')) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    lineHasWord = true;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out + "\n";
}

// A text written with line breaks for one width, as one paragraph for any.
std::string Reflowed(const std::string& text) {
  std::string out = text;
  std::replace(out.begin(), out.end(), '\n', ' ');
  return out;
}

// An entry of a list: the left column, then the text beside it from column
// `column` (below it when the left one is too wide).
std::string Entry(const std::string& left, const std::string& text, size_t column, size_t width) {
  std::string prefix = std::string(kIndent, ' ') + left;
  if (text.empty()) return prefix + "\n";
  if (prefix.size() + 2 > column) return prefix + "\n" + Wrap(std::string(column, ' '), text, column, width);
  prefix.resize(column, ' ');
  return Wrap(prefix, text, column, width);
}

// What the parser's type name of an option says: its value name, the
// choices ("{csv,tsv}") and a range ("INT in [0 - 8]") of its validators.
struct ValueWords {
  std::string name;
  std::string range;  // "0 to 8"
};
ValueWords ValueOf(const CLI::Option& option) {
  ValueWords value;
  std::vector<std::string> parts;
  std::istringstream typeName(option.get_type_name());
  for (std::string part; std::getline(typeName, part, ':');) parts.push_back(part);
  if (!parts.empty()) value.name = parts[0];
  static const std::regex range(R"(in \[(\S+) - (\S+)\])");
  for (size_t i = 1; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    std::smatch found;
    if (part.size() > 2 && part.front() == '{' && part.back() == '}') {
      value.name = part.substr(1, part.size() - 2);
      std::replace(value.name.begin(), value.name.end(), ',', '|');
    } else if (std::regex_search(part, found, range)) {
      value.range = found[1].str() + " to " + found[2].str();
    }
  }
  return value;
}

// "-o, --output PATH".
std::string OptionNames(const CLI::Option& option) {
  std::string names;
  for (const std::string& name : option.get_snames()) names += (names.empty() ? "-" : ", -") + name;
  for (const std::string& name : option.get_lnames()) names += (names.empty() ? "--" : ", --") + name;
  if (option.get_type_size() != 0) {
    const std::string value = ValueOf(option).name;
    if (!value.empty()) names += " " + value;
  }
  return names;
}

std::string OptionText(const CLI::Option& option) {
  std::string text = Reflowed(option.get_description());
  const std::string range = ValueOf(option).range;
  if (!range.empty()) text += "; from " + range;
  auto named = [](const std::set<CLI::Option*>& options) {
    std::vector<std::string> names;
    for (const CLI::Option* other : options) names.push_back(other->get_name(false, false));
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : " or ") + name;
    return joined;
  };
  if (!option.get_needs().empty()) text += "; needs " + named(option.get_needs());
  if (!option.get_excludes().empty()) text += "; not with " + named(option.get_excludes());
  return text;
}

// "DATA...", "[REPORT...]".
std::string ArgumentName(const CLI::Option& option) {
  std::string name = option.get_name(true, false);
  if (option.get_expected_max() >= CLI::detail::expected_max_vector_size) name += "...";
  return option.get_required() ? name : "[" + name + "]";
}

}  // namespace

size_t HelpWidth() {
  size_t width = 0;
  if (const char* columns = std::getenv("COLUMNS"); columns && *columns) {
    char* end = nullptr;
    const long given = std::strtol(columns, &end, 10);
    if (*end == '\0' && given > 0) width = static_cast<size_t>(given);
  }
  if (width == 0 && IsTerminal(kStandardOutput))
    if (const std::optional<TerminalSize> size = TerminalSizeOf(kStandardOutput); size && size->columns > 0)
      width = size->columns;
  if (width == 0) width = 80;
  return std::max(width, kNarrowest);
}

std::string WrapLines(const std::string& text, size_t width) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // A line's second column: the text after its last two blanks within the
  // first half of the width.
  auto secondColumn = [width](const std::string& line) -> size_t {
    size_t found = 0;
    const size_t first = line.find_first_not_of(' ');
    for (size_t gap = line.find("  ", first); gap != std::string::npos && gap < width / 2;
         gap = line.find("  ", gap + 2)) {
      const size_t next = line.find_first_not_of(' ', gap);
      if (next != std::string::npos && next <= width / 2) found = next;
    }
    return found;
  };
  // The column most lines of a list share, by their indent: a line whose
  // texts stand one blank apart (`pdf [OPTIONS] REPORT... printer-...`) is
  // broken there too.
  std::map<size_t, std::map<size_t, int>> columns;
  for (const std::string& line : lines)
    if (const size_t column = secondColumn(line)) ++columns[line.find_first_not_of(' ')][column];
  std::string out;
  for (const std::string& line : lines) {
    if (line.size() <= width) {
      out += line + "\n";
      continue;
    }
    const size_t first = std::min(line.find_first_not_of(' '), line.size());
    size_t indent = secondColumn(line);
    if (auto shared = columns.find(first); shared != columns.end()) {
      const size_t common =
          std::max_element(shared->second.begin(), shared->second.end(), [](const auto& a, const auto& b) {
            return a.second < b.second;
          })->first;
      if (common < line.size() && line[common - 1] == ' ' && line[common] != ' ') indent = common;
    }
    if (indent == 0) indent = first;
    out += Wrap(line.substr(0, indent), line.substr(indent), indent, width);
  }
  return out;
}

std::string HelpFormatter::make_usage(const CLI::App* app, std::string name) const {
  std::string usage = "usage: " + name;
  // Options a command cannot go without stand in its usage.
  bool optional = false;
  for (const CLI::Option* option : app->get_options([](const CLI::Option* o) { return o->nonpositional(); })) {
    if (!option->get_required()) {
      optional = true;
      continue;
    }
    const auto& shorts = option->get_snames();
    usage += " " + (shorts.empty() ? "--" + option->get_lnames().front() : "-" + shorts.front());
    if (option->get_type_size() != 0) usage += " " + ValueOf(*option).name;
  }
  if (optional) usage += " [OPTIONS]";
  for (const CLI::Option* option : app->get_options([](const CLI::Option* o) { return o->get_positional(); }))
    usage += " " + ArgumentName(*option);
  const size_t hang = std::string("usage: ").size() + name.size() + 1;
  return Wrap("", usage, hang < HelpWidth() / 2 ? hang : 7, HelpWidth());
}

std::string HelpFormatter::make_help(const CLI::App* app, std::string name, CLI::AppFormatMode) const {
  const size_t width = HelpWidth();
  // Every entry of a list: {left column, text}, under its heading.
  std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> lists;
  std::vector<std::pair<std::string, std::string>> arguments;
  for (const CLI::Option* option : app->get_options([](const CLI::Option* o) { return o->get_positional(); }))
    arguments.emplace_back(ArgumentName(*option), Reflowed(option->get_description()));
  if (!arguments.empty()) lists.emplace_back("Arguments", std::move(arguments));
  for (const std::string& group : app->get_groups()) {
    if (group.empty()) continue;  // hidden
    std::vector<std::pair<std::string, std::string>> entries;
    for (const CLI::Option* option :
         app->get_options([&group](const CLI::Option* o) { return o->get_group() == group && o->nonpositional(); }))
      entries.emplace_back(OptionNames(*option), OptionText(*option));
    if (!entries.empty()) lists.emplace_back(group, std::move(entries));
  }
  // One column for the texts of every list: after the widest left column,
  // within reason.
  size_t column = 0;
  for (const auto& list : lists)
    for (const auto& entry : list.second) column = std::max(column, kIndent + entry.first.size() + 2);
  column = std::min(column, std::min<size_t>(30, width / 3));

  std::string help = WrapLines(make_usage(app, name), width);
  if (!app->get_description().empty()) help += "\n" + Wrap("", Reflowed(app->get_description()), 0, width);
  for (const auto& [heading, entries] : lists) {
    help += "\n" + heading + ":\n";
    for (const auto& [left, text] : entries) help += Entry(left, text, column, width);
  }
  if (!app->get_footer().empty()) help += "\n" + WrapLines(app->get_footer(), width);
  return help;
}

}  // namespace vigilon::cli

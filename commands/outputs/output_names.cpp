/*
 * Builds output paths from input paths and finds, before a run writes, two inputs that would
 * produce the same one. OutputNameClash asks the caller's naming function for each input's output
 * and compares the results as normalised absolute paths.
 */
#include "commands/outputs/output_names.h"

#include <filesystem>
#include <map>
#include <system_error>

#include "host/path_names.h"
#include "host/standard_input.h"

namespace vigilon::cli {

namespace {

// One spelling for every path to one place, as far as the names alone
// tell (links are not followed: nothing of the output exists yet).
std::string OnePlace(const std::string& path) {
  // With an error_code the call reports failure here instead of throwing, and the path is then
  // normalised as it was given.
  std::error_code error;
  std::filesystem::path whole = std::filesystem::absolute(path, error);
  if (error) whole = path;
  return whole.lexically_normal().string();
}

}  // namespace

std::string NamedBeside(const std::string& input, const std::string& ending) { return input + ending; }

std::string NamedInFolder(const std::string& folder, const std::string& input, const std::string& ending) {
  return folder + (folder.ends_with('/') ? "" : "/") + NameOf(input) + ending;
}

std::optional<std::string> OutputNameClash(const std::vector<std::string>& inputs,
                                           const std::function<std::string(const std::string&)>& nameOf,
                                           const std::string& advice, const std::string& unnamedAdvice) {
  std::map<std::string, size_t> first;
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (inputs[i] == kStandardInputName)
      return std::string("standard input (-) has no name to name its outputs after: ") +
             (unnamedAdvice.empty() ? advice : unnamedAdvice);
    const std::string name = nameOf(inputs[i]);
    // emplace leaves the earlier index in place when the key is taken, so the message can name
    // both inputs: a/RATS.DAT and b/RATS.DAT, put into folder out with ending .pdf, both give
    // out/RATS.DAT.pdf.
    auto [at, added] = first.emplace(OnePlace(name), i);
    if (!added)
      return inputs[at->second] + " and " + inputs[i] + " would both write " + name + ": nothing written (" + advice +
             ")";
  }
  return std::nullopt;
}

}  // namespace vigilon::cli

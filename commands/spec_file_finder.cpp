/*
 * Picks the specification file by listing the data file's folder, unless the caller names one.
 * FindSpecFile rests on FindSpecFileIfAny and differs only in refusing when nothing is found. Both
 * refuse an ambiguous folder, with a Failure that carries the data file's path.
 */
#include "commands/spec_file_finder.h"

#include <vector>

#include "engine/trap/failure_policy.h"
#include "host/folders.h"
#include "host/host_names.h"
#include "host/path_names.h"

namespace vigilon::cli {

namespace {

std::vector<std::string> SpecFilesBeside(const std::string& dataPath) {
  // For an empty prefix the current folder is listed, but the prefix stays empty, so the result is
  // SPEC.DOC and not ./SPEC.DOC.
  std::string folder = FolderPrefixOf(dataPath);
  std::vector<std::string> found;
  for (const std::string& name : NamesInFolder(folder.empty() ? "." : folder))
    if (SameNameIgnoringCase(name, "SPEC.DOC") || SameNameIgnoringCase(name, "SPEC2.DOC"))
      found.push_back(folder + name);
  return found;
}

[[noreturn]] void Refuse(const std::string& dataPath, const std::string& reason) {
  Failure failure;
  failure.file = dataPath;
  failure.reason = reason;
  throw failure;
}

}  // namespace

std::optional<std::string> FindSpecFileIfAny(const std::string& dataPath, const std::optional<std::string>& named) {
  // Returned as given, without a look at the disk.
  if (named) return named;
  std::vector<std::string> found = SpecFilesBeside(dataPath);
  if (found.empty()) return std::nullopt;
  // Where the disk tells case apart, SPEC.DOC and spec.doc count as two and are refused as well.
  if (found.size() > 1) {
    std::string names;
    for (const auto& name : found) names += (names.empty() ? "" : " and ") + name;
    Refuse(dataPath, "both " + names + " are beside it: name the specification file with --spec FILE");
  }
  return found.front();
}

std::string FindSpecFile(const std::string& dataPath, const std::optional<std::string>& named) {
  if (auto found = FindSpecFileIfAny(dataPath, named)) return *found;
  Refuse(dataPath, "no SPEC.DOC or SPEC2.DOC beside it: name the specification file with --spec FILE");
}

}  // namespace vigilon::cli

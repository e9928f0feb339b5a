/*
 * A single stat call answers everything asked about a path, and the identity lookup is that same
 * answer with the rest dropped.
 */
#include "host/file_facts.h"

#include <sys/stat.h>

#include "host/standard_input.h"

namespace vigilon {

std::optional<PathFacts> FactsOf(const std::string& path) {
  struct stat info;
  // Any stat failure gives none, a refused search permission as much as a missing file.
  if (path.empty() || stat(OpenableName(path).c_str(), &info) != 0) return std::nullopt;
  PathFacts facts;
  facts.identity = FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
  facts.size = static_cast<std::uint64_t>(info.st_size);
  facts.regular = S_ISREG(info.st_mode);
  facts.folder = S_ISDIR(info.st_mode);
  return facts;
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  std::optional<PathFacts> facts = FactsOf(path);
  if (!facts) return std::nullopt;
  return facts->identity;
}

}  // namespace vigilon

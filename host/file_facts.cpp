/*
 * Copies the needed parts of a stat result into PathFacts through one converter, whether the look
 * was by path or by open descriptor; IdentityOf narrows the path lookup to the identity.
 */
#include "host/file_facts.h"

#include <sys/stat.h>

#include "host/standard_input.h"

namespace vigilon {

namespace {

PathFacts FactsOfStat(const struct stat& info) {
  PathFacts facts;
  // Inode numbers repeat across devices, so only the pair tells files apart.
  facts.identity = FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
  facts.size = static_cast<std::uint64_t>(info.st_size);
  // Both flags stay false for a pipe, socket or device.
  facts.regular = S_ISREG(info.st_mode);
  facts.folder = S_ISDIR(info.st_mode);
  return facts;
}

}  // namespace

std::optional<PathFacts> FactsOf(const std::string& path) {
  struct stat info;
  if (path.empty() || stat(OpenableName(path).c_str(), &info) != 0) return std::nullopt;
  return FactsOfStat(info);
}

std::optional<PathFacts> FactsOfDescriptor(int descriptor) {
  struct stat info;
  if (fstat(descriptor, &info) != 0) return std::nullopt;
  return FactsOfStat(info);
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  std::optional<PathFacts> facts = FactsOf(path);
  if (!facts) return std::nullopt;
  return facts->identity;
}

}  // namespace vigilon

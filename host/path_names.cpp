/*
 * Splits paths purely as text at the last '/', so a trailing '/' means an empty name.
 */
#include "host/path_names.h"

namespace vigilon {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // For "/x" the part before the slash is empty, so the root is spelled out.
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string FolderPrefixOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string WithExtension(const std::string& path, std::string_view extension) {
  const size_t nameStart = path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1;
  const size_t dot = path.rfind('.');
  // A dot in a folder ("a.b/c") or leading the name (".rc") lies at or before nameStart and does
  // not count.
  const bool hasExtension = dot != std::string::npos && dot > nameStart;
  return (hasExtension ? path.substr(0, dot) : path) + std::string(extension);
}

}  // namespace vigilon

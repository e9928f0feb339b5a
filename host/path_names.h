#pragma once
// The one rule for splitting a path into its folder and its name, '/' being
// the separator; nothing is looked up on the disk.

#include <string>
#include <string_view>

namespace vigilon {

// The folder a path names its file in: "." for a bare name, "/" for a file
// at the root.
std::string FolderOf(const std::string& path);
// What stands before a name to put it beside `path`: "" for a bare name,
// else the folder with its trailing '/'.
std::string FolderPrefixOf(const std::string& path);
// The name after the last '/'.
std::string NameOf(const std::string& path);
// The path with its name's extension (from its last '.', not a leading one)
// replaced by `extension` ("."-led), or `extension` added when it has none.
std::string WithExtension(const std::string& path, std::string_view extension);

}  // namespace vigilon

#pragma once
// Which specification file describes a data file's study: the one named by
// --spec, else the SPEC.DOC or SPEC2.DOC in the data file's own folder,
// found ignoring case. Both or neither there is a Failure that says so and
// names the option.

#include <optional>
#include <string>

namespace vigilon::cli {

// The specification file for `dataPath`; `named` is --spec when given.
std::string FindSpecFile(const std::string& dataPath, const std::optional<std::string>& named);

// The same, but "none beside it" is an answer (check infers the study then).
std::optional<std::string> FindSpecFileIfAny(const std::string& dataPath, const std::optional<std::string>& named);

}  // namespace vigilon::cli

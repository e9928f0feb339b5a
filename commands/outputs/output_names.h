#pragma once
// How a command names the outputs it makes for each input, and the check,
// made before anything is written, that no two inputs of a run would give
// outputs of one name.
//
// The rule, for every command: an output made for one input takes the
// input's whole file name, then what the output adds, then its own
// extension. RATS.DAT gives RATS.DAT.pdf (plot), RATS.DAT.PRN (report
// --output-dir) and RATS.DAT-0001.png (plot's images); RATS.PRN gives
// RATS.PRN.pdf (pdf). Without a folder the output goes beside its input;
// with one, into it.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vigilon::cli {

// The input's path with `ending` added: the output beside it.
std::string NamedBeside(const std::string& input, const std::string& ending);
// FOLDER/<the input's name><ending>.
std::string NamedInFolder(const std::string& folder, const std::string& input, const std::string& ending);

// Why a run whose input i writes outputs named `nameOf(input)` is refused
// before anything is written: two inputs whose outputs would have one name
// (compared as paths: "./a", "a" and "/here/a" alike), or standard input
// ("-"), which has no name. `advice` says what to give instead; for
// standard input, `unnamedAdvice` when given. Nothing when every output has
// a name of its own.
std::optional<std::string> OutputNameClash(const std::vector<std::string>& inputs,
                                           const std::function<std::string(const std::string&)>& nameOf,
                                           const std::string& advice, const std::string& unnamedAdvice = {});

}  // namespace vigilon::cli

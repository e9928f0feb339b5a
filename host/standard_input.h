#pragma once
// "-" as an input file: standard input, copied once into an unnamed
// temporary file, so that it can be read as often, and by as many readers
// at once, as a named file (a pipe can be read only once).

#include <string>

namespace vigilon {

inline constexpr const char* kStandardInputName = "-";

// Whether standard input is a terminal (nothing would come but typing).
bool StandardInputIsTerminal();

// Copies standard input to its end. Throws BasicError: a failed read, or a
// temporary folder that cannot hold it (TMPDIR, else /tmp); Interrupted
// when a signal asks the run to end (the partial copy is gone with it).
void TakeStandardInput();

// What to open for an input `name`: the copy for "-" once it is taken,
// else the name itself.
std::string OpenableName(const std::string& name);

}  // namespace vigilon

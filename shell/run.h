#pragma once

namespace vigilon {

// The program's entry: options, host layer, one run, orderly exit.
int RunMain(int argc, char** argv, char** environment);

}  // namespace vigilon

#pragma once
// Figures the benchmarks leave for the closing summary, which sets them
// against the targets (ratios within one run, so that a noisy machine
// moves both sides alike).

#include <string>

namespace vigilon::bench {

// Keeps the figure under its name (a later run of the same benchmark
// replaces it).
void KeepFigure(const std::string& name, double value);

// Prints every target with the figures it is measured by.
void PrintTargets();

}  // namespace vigilon::bench

// Monte Carlo fitting method: a random search in shrinking windows around the
// best point, inside an interval built from the starting values.
#pragma once

#include <array>

#include "Model.h"

namespace svx {

constexpr int MI = 200;  // trials per level
constexpr int LI = 10;   // levels per pass
constexpr int NI = 2;    // passes
constexpr extended McBorderTolerance = 0.1L;

// The state of one search, in transformed space.
struct MonteCarloSearch {
  std::array<extended, MaxFitParams + 1> X0{}, Xbest{}, A{}, B{}, W{};
  extended F0 = 0, FA = 0, FB = 0, Fbest = 0;
};

// A cancelled search ends at its best point with its summary and a line that
// gives the trials it made.
void MonteCarloFit(Engine& E);

// A run with the Monte Carlo method (or one calculation when SingleStep is set).
void RunMonteCarlo(Engine& E);

// Writes the summary of the running search, then copies Xbest into FitVector.
void WriteMonteCarloReport(Engine& E, const MonteCarloSearch& search);

}  // namespace svx

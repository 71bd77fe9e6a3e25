// The simplex fitting method (downhill simplex of Nelder and Mead on the
// packed vector FitVector) and its run driver.
#pragma once

#include "Model.h"

namespace svx {

constexpr int SimplexMaxIterations = 400;

// Rows 1..NFit+1 of SimplexVertices: a regular simplex of edge Step whose
// first vertex is FitVector and whose other vertices lie toward smaller values.
void BuildInitialSimplex(Engine& E);

// Minimises WeightedSSR over FitVector[1..NFit]. The caller has set
// ParamScale := 1, packed the fitted quantities (TransformParams(1), NFit >= 1)
// and set StageIncomplete := 1; on return FitVector holds the point evaluated
// last (after a cancel the best vertex, with a line that says where the fit
// was cut), the model tables its unpacked values, and StageIncomplete is 0.
void SimplexFit(Engine& E);

// The summary of a simplex call: iteration, best value, spread and the current FitVector.
void WriteSimplexReport(Engine& E, integer iteration, extended bestValue, extended spread);

// A run with the simplex method (or one calculation when SingleStep is set).
void RunSimplex(Engine& E);

}  // namespace svx

// Speciation solver: the equilibrium state of one point by Newton's method on
// the logarithms of the free reactant concentrations.
#pragma once

#include "Model.h"

namespace svx {

// Solves PackedMatrix * x = SolveVector in place (packed lower triangle,
// reciprocal diagonals); SolveError := 1 when a pivot is not positive.
// CholeskyFactor and CholeskySubstitute are its two halves, so that one factor
// serves several right-hand sides with the same operations as a solve each.
// A matrix of order 1 is not factored: the substitution divides by it.
void CholeskySolve(Engine& E, byte n);
void CholeskyFactor(Engine& E, byte n);
void CholeskySubstitute(Engine& E, byte n);

// The state at CurPoint (TotalConc row CurPoint), and its twin for the state
// before the addition (PrevTotalConc, CalciReactants, CalciSpecies).
// Reactants absent at the point (see ReactantSet) are left out of the
// solution. A floating-point fault or a failure of the Newton passes from the
// previous solution or the analytic start makes the point start once more
// from the short search; only when that fails too are the note (once per run)
// and the simplex fall-back used.
void CALC(Engine& E);
void CALCI(Engine& E);

}  // namespace svx

// Observation model, fitted-parameter vector and the objective of the
// simplex and Monte Carlo methods.
#pragma once

#include "Model.h"

namespace svx {

// Y of block b at CurPoint from SpeciesConc (type-8 and type-1 forms, PointScale, offset).
extended CalcProperty(Engine& E, word b);
// Y_prev of block b at CurPoint from PrevSpeciesConc and CalciSpecies.
extended CalcPrevProperty(Engine& E, word b);

// The calculated value of point p, the i-th point of block b: CALC, the
// property, the type-1 form and the difference of DiffY blocks (with the
// type-5 switch of the reactant set). Sets Ycalc[p]; returns Y before the
// type-1 transform.
extended CalcPointValue(Engine& E, int b, int p, int i);

// 1 packs the fitted quantities into FitVector, 2 unpacks them.
void TransformParams(Engine& E, byte mode);

void CalcObjective(Engine& E);

// The largest number of quantities fitted at once (NFit is a byte).
constexpr int MaxFitted = 255;

// Checks the fit flags of the system just read: every additive value tied to
// another (flag 2 or more) must name, by flag div 10, a fitted additive value,
// lgBETA or block parameter, and at most 255 quantities may be flagged.
// On a fault: an error box "Input Experimental Data", ErrCode := 1, false.
bool CheckFitFlags(Engine& E);

}  // namespace svx

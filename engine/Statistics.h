// Statistics of the fitted parameters: the weighted Jacobian of the
// calculated values, its singular value decomposition and the report blocks.
#pragma once

#include "Model.h"

namespace svx {

// The statistics leave a singular value below it out of every sum, as a zero
// one: 1/W^2 summed over up to 600 columns and multiplied by the variance of
// the fit stays far below the largest extended value (2^16384).
constexpr extended SmallestInvertedSingularValue = 0x1p-8000L;

// |V_ik| above it ties quantity i to the direction of singular value k.
constexpr extended DirectionTol = 1e-6L;

// The number of Jacobian columns: fitted additive values, lgBETA values and
// block parameters (purities get no column).
int JacobianColumns(const Engine& E);

// Builds row p of Jacobian for point p of block b (CALC and CALCI already run
// at the point, Y the property before the type-1 transform); returns the
// number of columns. Every column is the derivative of Ycalc[p] times
// sqrt(BlockWeight[b]); a linked additive value adds its derivative to the
// column of its master. With more than 600 columns nothing is written.
// Shared by the statistics and the gradient method.
int JacobianRow(Engine& E, int b, int p, extended Y);

// Recalculates Ycalc, then writes the singular values, the rank and the
// correlations of the fitted quantities and leaves their standard deviations
// in SvdW. With NFit = 0 (nothing fitted) it writes nothing.
void CalcParamStatistics(Engine& E);

}  // namespace svx

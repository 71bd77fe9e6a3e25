// Statistics of the fitted parameters: the weighted Jacobian of the
// calculated values, its singular value decomposition and the report blocks.
#pragma once

#include "Model.h"

namespace svx {

// Builds row p of Jacobian for point p of block b (CALC and CALCI already run
// at the point, Y the property before the type-1 transform); returns the
// number of columns. Shared by the statistics and the gradient method.
int JacobianRow(Engine& E, int b, int p, extended Y);

void CalcParamStatistics(Engine& E);

}  // namespace svx

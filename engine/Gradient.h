// Gradient fitting method: damped Gauss-Newton iterations on the fitted
// quantities themselves, with a truncated-SVD step (MINFIT).
#pragma once

#include "Model.h"

namespace svx {

constexpr int MaxFitIterations = 300;
constexpr extended RFactorRelTol = 0.01L;
constexpr extended SingularValueRelTol = 1e-14L;
constexpr int MaxSvdSweeps = 30;
constexpr int GradientMaxParams = MaxFitParams - 1;  // one column is the residual

void GradientFit(Engine& E);

// The step of one iteration from V, g and SingularValues of the current
// decomposition, with its diagnostic lines.
void ApplyGradientCorrections(Engine& E, integer NPar);

// A run with the gradient method (or one calculation when SingleStep is set).
void RunGradient(Engine& E);

// The closing block of a gradient fit, from the decomposition of its last iteration.
void WriteGradientFitReport(Engine& E, int N);

}  // namespace svx

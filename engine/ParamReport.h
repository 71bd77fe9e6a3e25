// The parameter part of the report after a simplex or Monte Carlo fit (or a
// single calculation): reactant names of SQD input, the statistics, the table
// of all parameters, the fitted quantities with their standard deviations and
// the Hamilton R-factors.
#pragma once

#include "Model.h"

namespace svx {

void WriteParamReport(Engine& E);

// The final report of the simplex and Monte Carlo drivers: the objective at
// the final values, then the parameter report. A single calculation fits
// nothing: NFit := 0 for the report and the result tables that follow.
void WriteFinalParamReport(Engine& E);

// The table of all model parameters (stoichiometry, lgBETA, additive values)
// between its lines of "=", shared with the gradient fit report.
void WriteAllParametersTable(Engine& E);

}  // namespace svx

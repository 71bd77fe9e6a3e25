// Derivative-free mass-balance solver (Nelder-Mead on the logarithms of the
// free concentrations): the speciation solver's short start search and fall-back.
#pragma once

#include "Model.h"

namespace svx {

constexpr extended MassBalanceStartFactor = 0.214169L;

void SimplexMassBalance(Engine& E, word cap);
void SimplexMassBalanceI(Engine& E, word cap);

}  // namespace svx

/*
 * Clears floating-point exception flags, and turns raised ones into engine exceptions after
 * clearing them.
 */
#include "Errors.h"

#include <cfenv>

namespace svx {

void ClearFloatFaults() { std::feclearexcept(FE_ALL_EXCEPT); }

void ThrowFloatFault(int raised) {
  std::feclearexcept(FE_ALL_EXCEPT);
  if (raised & FE_INVALID) throw EInvalidOp();
  if (raised & FE_DIVBYZERO) throw EZeroDivide();
  throw EOverflow();
}

}  // namespace svx

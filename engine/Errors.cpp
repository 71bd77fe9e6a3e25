#include "Errors.h"

#include <cfenv>

namespace svx {

namespace {
constexpr int kFaultFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
}

void ClearFloatFaults() { std::feclearexcept(FE_ALL_EXCEPT); }

bool FloatFaultRaised() { return std::fetestexcept(kFaultFlags) != 0; }

void CheckFloatFaults() {
  const int raised = std::fetestexcept(kFaultFlags);
  if (raised == 0) return;
  std::feclearexcept(FE_ALL_EXCEPT);
  if (raised & FE_INVALID) throw EInvalidOp();
  if (raised & FE_DIVBYZERO) throw EZeroDivide();
  throw EOverflow();
}

}  // namespace svx

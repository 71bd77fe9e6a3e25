// The exponential and the natural logarithm of extended values, from the basic
// operations only (+, -, x, / and exact conversions). The hardware's own
// instructions for them round their last bit differently from one processor to
// the next, so a fit would print other last digits on another machine; these
// give the same bits everywhere, within about half a unit in the last place of
// the exact value (a table of 256 steps and a short polynomial each). Both
// assume the processor's state at start: round-to-nearest, the x87 unit at its
// 64-bit precision and denormals not flushed to zero. Faults raise the
// floating-point flags as the library functions do: overflow for a result too
// large, division by zero for Ln(0), invalid operation for Ln of a negative.
#pragma once

#include "Model.h"

namespace svx {

extended Exp(extended x);
extended Ln(extended x);

}  // namespace svx

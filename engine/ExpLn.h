// The exponential and the natural logarithm of extended values, from the basic
// operations only (+, -, x, / and exact conversions). The hardware's own
// instructions for them round their last bit differently from one processor to
// the next, so a fit would print other last digits on another machine; these
// give the same bits everywhere (a table of 256 steps and a short polynomial
// each). Measured against 113-bit values, the largest errors that a targeted
// search found are 0.5243 units in the last place of the exact value for Exp
// (at -0xccbd072dcc34b532p-51) and 0.5109 for Ln (at 0x807f3dd9f3771681p-63).
// A denormal result of Exp is rounded twice, to 64 bits and then to what the
// denormal holds: up to half a unit of the denormal more.
// Both assume rounding to nearest, the x87 unit at its 64-bit precision and
// denormals not flushed to zero, which every run sets whatever the program
// around it has set (FloatEnvironment.h). Faults raise the floating-point
// flags as the library functions do: overflow for a result too large,
// division by zero for Ln(0), invalid operation for Ln of a negative and for a
// signalling NaN, none for a quiet NaN.
#pragma once

#include "Model.h"

namespace svx {

extended Exp(extended x);
extended Ln(extended x);

}  // namespace svx

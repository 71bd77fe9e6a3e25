// The arithmetic that a report's digits rest on: the x87 unit (extended
// values) rounding to nearest at its 64-bit precision, and the SSE unit
// (doubles) rounding to nearest with denormals neither flushed nor read as
// zero, as a process starts. A host program or a library it loads may have
// changed either: a link with -mpc64 sets the x87 unit to 53 bits, one with
// -ffast-math sets flush-to-zero and denormals-are-zero. Each run sets both
// for its duration and gives the caller's settings back when it ends, by
// return or by an exception. The exception masks stay as the caller has them
// (the engine reads the raised flags and uses no traps), and the flags that
// the run raised stay raised.
//
// x86-64 only: elsewhere this unit does not compile.
#pragma once

namespace svx {

class EngineArithmetic {
 public:
  EngineArithmetic();
  ~EngineArithmetic();
  EngineArithmetic(const EngineArithmetic&) = delete;
  EngineArithmetic& operator=(const EngineArithmetic&) = delete;

 private:
  unsigned short callerX87_;
  unsigned int callerMxcsr_;
};

}  // namespace svx

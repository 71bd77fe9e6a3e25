// Run-time error classes of the engine, named as the handlers expect them,
// and the floating-point check points that raise the arithmetic ones.
#pragma once

#include <cfenv>
#include <stdexcept>
#include <string>

namespace svx {

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

class EMathError : public Exception {
 public:
  using Exception::Exception;
};
class EInvalidOp : public EMathError {
 public:
  EInvalidOp() : EMathError("Invalid floating point operation") {}
};
class EZeroDivide : public EMathError {
 public:
  EZeroDivide() : EMathError("Floating point division by zero") {}
};
class EOverflow : public EMathError {
 public:
  EOverflow() : EMathError("Floating point overflow") {}
};

class EIntError : public Exception {
 public:
  using Exception::Exception;
};
class EDivByZero : public EIntError {
 public:
  EDivByZero() : EIntError("Division by zero") {}
};
class ERangeError : public EIntError {
 public:
  ERangeError() : EIntError("Range check error") {}
};

// I/O failure of a text file; Code is the operating system's error number
// (or 100 for a read past the end, 103 for a file that is not open).
class EInOutError : public Exception {
 public:
  EInOutError(int code, const std::string& message) : Exception(message), Code(code) {}
  int Code;
};

class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

class EExternalException : public Exception {
 public:
  using Exception::Exception;
};

// Clears the invalid, zero-divide and overflow flags: the start of a guarded block.
void ClearFloatFaults();

// The raised flags of both units, as fetestexcept reports them: read in
// place, since the solvers test them at every pass.
inline int RaisedFloatFlags() {
#if defined(__x86_64__)
  unsigned short x87 = 0;
  unsigned int sse = 0;
  __asm__ volatile("fnstsw %0\n\tstmxcsr %1" : "=m"(x87), "=m"(sse));
  return static_cast<int>((x87 | sse) & FE_ALL_EXCEPT);
#else
  return std::fetestexcept(FE_ALL_EXCEPT);
#endif
}

inline constexpr int FloatFaultFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// Whether an invalid, zero-divide or overflow flag is raised; clears nothing.
inline bool FloatFaultRaised() { return (RaisedFloatFlags() & FloatFaultFlags) != 0; }

[[noreturn]] void ThrowFloatFault(int raised);

// A check point: turns a raised flag into its exception (invalid operation
// first, then division by zero, then overflow) and clears the flags.
// Underflow and inexact results are not faults.
inline void CheckFloatFaults() {
  const int raised = RaisedFloatFlags() & FloatFaultFlags;
  if (raised != 0) ThrowFloatFault(raised);
}

}  // namespace svx

#include "FloatEnvironment.h"

#if !defined(__x86_64__)
#error "The engine assumes x86-64: extended values in the x87 unit, doubles in SSE (FloatEnvironment.h)"
#endif

namespace svx {

namespace {

// x87 control word: precision in bits 8-9 (11: 64 bits), rounding in bits
// 10-11 (00: to nearest); the exception masks are bits 0-5.
constexpr unsigned short kX87PrecisionAndRounding = 0x0F00;
constexpr unsigned short kX87Precision64Nearest = 0x0300;
// MXCSR: denormals-are-zero is bit 6, rounding bits 13-14 (00: to nearest),
// flush-to-zero bit 15; the raised flags are bits 0-5, the masks bits 7-12.
constexpr unsigned int kMxcsrFlags = 0x003F;
constexpr unsigned int kMxcsrDenormalsRoundingFlush = 0x0040 | 0x6000 | 0x8000;

// The "memory" clobbers keep the compiler from moving the engine's calls
// across a change of the control words.
unsigned short X87ControlWord() {
  unsigned short cw = 0;
  __asm__ volatile("fnstcw %0" : "=m"(cw) : : "memory");
  return cw;
}
void SetX87ControlWord(unsigned short cw) { __asm__ volatile("fldcw %0" : : "m"(cw) : "memory"); }

unsigned int Mxcsr() {
  unsigned int csr = 0;
  __asm__ volatile("stmxcsr %0" : "=m"(csr) : : "memory");
  return csr;
}
void SetMxcsr(unsigned int csr) { __asm__ volatile("ldmxcsr %0" : : "m"(csr) : "memory"); }

}  // namespace

EngineArithmetic::EngineArithmetic() : callerX87_(X87ControlWord()), callerMxcsr_(Mxcsr()) {
  SetX87ControlWord(static_cast<unsigned short>((callerX87_ & ~kX87PrecisionAndRounding) | kX87Precision64Nearest));
  SetMxcsr(callerMxcsr_ & ~kMxcsrDenormalsRoundingFlush);
}

EngineArithmetic::~EngineArithmetic() {
  // fldcw leaves the x87 flags alone; the SSE flags are kept by hand.
  SetX87ControlWord(callerX87_);
  SetMxcsr((Mxcsr() & kMxcsrFlags) | (callerMxcsr_ & ~kMxcsrFlags));
}

}  // namespace svx

// Exp and Ln against values worked out to 40 digits elsewhere: each result is
// the extended value nearest the exact one or its neighbour, and the faults
// raise the flags that the engine's fault tests read.
#include <cfenv>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "ExpLn.h"

namespace svx {
namespace {

// Steps of representable values between a and b.
long long UlpsApart(extended a, extended b) {
  long long n = 0;
  const extended to = std::fmax(a, b);
  for (extended x = std::fmin(a, b); x < to && n < 100; x = std::nextafter(x, to)) ++n;
  return n;
}

struct Known {
  extended x, exact;
};

TEST(ExpLn, ExpIsWithinOneStepOfTheExactValue) {
  const Known cases[] = {
      {1.0L, 2.71828182845904523536029E+0L},      {-1.0L, 3.67879441171442321595524E-1L},
      {0.5L, 1.64872127070012814684865E+0L},      {-0.25L, 7.78800783071404868245170E-1L},
      {100.0L, 2.68811714181613544841263E+43L},   {0x1p-30L, 1.00000000093132257504916E+0L},
      {-745.5L, 1.71184225049357683959409E-324L}, {-11000.0L, 5.76366942916818369627282E-4778L},
      {11356.0L, 7.04914579998566243846197E+4931L}, {0.0L, 1.0L},
  };
  for (const Known& c : cases) EXPECT_LE(UlpsApart(Exp(c.x), c.exact), 1) << "Exp(" << c.x << ")";
}

TEST(ExpLn, LnIsWithinOneStepOfTheExactValue) {
  const Known cases[] = {
      {10.0L, 2.30258509299404568401799E+0L},
      {2.0L, 6.93147180559945309417232E-1L},
      {3.0L, 1.09861228866810969139525E+0L},
      {1.0L + 0x1p-20L, 9.53673861659188233908416E-7L},
      {1.0L - 0x1p-20L, -9.53674771153890007250244E-7L},
      {123456.75L, 1.17236461712858282100335E+1L},
      {0x3p-60L, -4.04902185449286088736387E+1L},
      {0x1p-13000L, -9.01091334727928902242402E+3L},
      {0x1p16000L, 1.10903548889591249506757E+4L},
      {1.0L, 0.0L},
  };
  for (const Known& c : cases) EXPECT_LE(UlpsApart(Ln(c.x), c.exact), 1) << "Ln(" << c.x << ")";
}

// Over the range the engine meets, both agree with the library's functions to
// within the library's own rounding.
TEST(ExpLn, AgreeWithTheLibraryOverTheirRange) {
  for (extended x = -700; x <= 700; x += 0.371L) {
    EXPECT_LE(UlpsApart(Exp(x), std::exp(x)), 2) << x;
    const extended y = std::exp(x);
    EXPECT_LE(UlpsApart(Ln(y), std::log(y)), 2) << y;
  }
}

struct Fault {
  const char* name;
  extended (*f)(extended);
  extended x;
  int flag;  // 0: no flag of the three
  extended result;
};

TEST(ExpLn, FaultsRaiseTheFlagsOfTheLibrary) {
  const extended inf = std::numeric_limits<extended>::infinity();
  const Fault cases[] = {
      {"Exp overflow", Exp, 11357.0L, FE_OVERFLOW, inf},
      {"Exp far overflow", Exp, 1e30L, FE_OVERFLOW, inf},
      {"Exp underflow", Exp, -1e30L, 0, 0.0L},
      {"Exp of infinity", Exp, inf, 0, inf},
      {"Exp of minus infinity", Exp, -inf, 0, 0.0L},
      {"Ln of zero", Ln, 0.0L, FE_DIVBYZERO, -inf},
      {"Ln of minus zero", Ln, -0.0L, FE_DIVBYZERO, -inf},
      {"Ln of a negative", Ln, -1.0L, FE_INVALID, 0.0L},
      {"Ln of infinity", Ln, inf, 0, inf},
  };
  for (const Fault& c : cases) {
    std::feclearexcept(FE_ALL_EXCEPT);
    const extended r = c.f(c.x);
    const int raised = std::fetestexcept(FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID);
    EXPECT_EQ(raised, c.flag) << c.name;
    if (c.flag == FE_INVALID) {
      EXPECT_TRUE(std::isnan(r)) << c.name;
    } else {
      EXPECT_EQ(r, c.result) << c.name;
    }
  }
  EXPECT_TRUE(std::isnan(Exp(std::numeric_limits<extended>::quiet_NaN())));
  EXPECT_TRUE(std::isnan(Ln(std::numeric_limits<extended>::quiet_NaN())));
}

}  // namespace
}  // namespace svx

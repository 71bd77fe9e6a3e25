// Exp and Ln against values worked out to 40 digits elsewhere and against the
// quadruple-precision functions of libquadmath (113 bits, so that their own
// error is far below a unit of an extended value): each result lies within
// about half a unit of the exact value, the functions never step down where
// the argument steps up, the faults raise the flags that the engine's fault
// tests read, and a build that fuses multiply-adds or makes its constants
// floats gives the same bits.
#include <quadmath.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ios>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "ExpLn.h"

// The same engine/ExpLn.cpp built once more with fused multiply-adds allowed
// (-mfma, which every -march for x86-64-v3 or later brings) and the engine's own
// options after that flag (tests/CMakeLists.txt). Its names lie in a namespace
// of their own.
namespace svx_fma {
svx::extended Exp(svx::extended x);
svx::extended Ln(svx::extended x);
}  // namespace svx_fma

// And once more with GCC's -fsingle-precision-constant before the engine's options.
namespace svx_spc {
svx::extended Exp(svx::extended x);
svx::extended Ln(svx::extended x);
}  // namespace svx_spc

namespace svx {
namespace {

constexpr extended kLn2 = 0.693147180559945309417232121458176568L;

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

// The distance of `got` from the exact value, in units of the last place of
// the exact value (of the smallest denormal below the normal range).
double UnitsFromExact(extended got, __float128 exact) {
  int e = 0;
  std::frexp(static_cast<extended>(exact), &e);
  const __float128 unit = ldexpq(1, std::max(e - 64, LDBL_MIN_EXP - LDBL_MANT_DIG));
  return static_cast<double>(fabsq((static_cast<__float128>(got) - exact) / unit));
}

struct Accuracy {
  const char* name;
  bool ln;          // Ln of e^t, else Exp of t
  extended lo, hi;  // t uniform in [lo, hi]
  double units;     // the largest distance allowed
};

// Just above the largest errors that a targeted search found (ExpLn.h).
constexpr double kExpUnits = 0.525;
constexpr double kLnUnits = 0.511;

TEST(ExpLn, EveryResultLiesWithinAboutHalfAUnitOfTheExactValue) {
  const Accuracy cases[] = {
      {"Exp over the engine's range", false, -50, 50, kExpUnits},
      {"Exp near zero", false, -0.01L, 0.01L, kExpUnits},
      {"Exp where the double power ends", false, 700, 716, kExpUnits},
      {"Exp over the whole exponent range", false, -11350, 11356, kExpUnits},
      // Denormal results are rounded twice: to 64 bits, then to what the denormal holds.
      {"Exp into the denormals", false, -11398, -11357, 1.0},
      {"Ln from e^-50 to e^50", true, -50, 50, kLnUnits},
      {"Ln near one", true, -0.01L, 0.01L, kLnUnits},
      {"Ln over the whole exponent range", true, -11350, 11355, kLnUnits},
      {"Ln of denormals", true, -11398, -11357, kLnUnits},
  };
  std::mt19937_64 random(20261216);
  std::uniform_real_distribution<double> unit(0, 1);
  for (const Accuracy& c : cases) {
    double worst = 0;
    extended worstAt = 0;
    for (int i = 0; i < 100000; ++i) {
      // Two draws, so that every bit of the extended argument varies.
      const extended t = c.lo + (c.hi - c.lo) * (static_cast<extended>(unit(random)) +
                                                 static_cast<extended>(unit(random)) * 0x1p-53L);
      double units = 0;
      extended at = t;
      if (c.ln) {
        at = static_cast<extended>(expq(static_cast<__float128>(t)));
        units = UnitsFromExact(Ln(at), logq(static_cast<__float128>(at)));
      } else {
        units = UnitsFromExact(Exp(t), expq(static_cast<__float128>(t)));
      }
      if (units > worst) {
        worst = units;
        worstAt = at;
      }
    }
    EXPECT_LT(worst, c.units) << c.name << ", at " << static_cast<double>(worstAt);
  }
}

struct Worst {
  const char* name;
  bool ln;
  extended x;
};

// The arguments of the largest errors found: Exp's on its way beyond the
// doubles' range, Ln's just below 1 + 1/256, where its first table entry ends.
TEST(ExpLn, TheLargestErrorsFoundStayBelowTheStatedBounds) {
  const Worst cases[] = {
      {"Exp", false, -0xccbd072dcc34b532p-51L},
      {"Ln", true, 0x807f3dd9f3771681p-63L},
  };
  for (const Worst& c : cases) {
    const __float128 x = c.x;
    if (c.ln) {
      EXPECT_LT(UnitsFromExact(Ln(c.x), logq(x)), kLnUnits) << c.name;
    } else {
      EXPECT_LT(UnitsFromExact(Exp(c.x), expq(x)), kExpUnits) << c.name;
    }
  }
}

// The double nearest 256/ln 2 (1/ln 2 = 0x1.71547652b82fe177...p0).
constexpr double kStepsPerUnit = 0x1.71547652b82fep+8;

// Exp's table entry at x, as its definition reads: the whole number nearest the
// product, in doubles, of the double nearest x and the double nearest 256/ln 2.
long long ExpEntryOf(extended x) { return std::llrint(static_cast<double>(x) * kStepsPerUnit); }

// The first extended value where that entry is k, by bisection around the half
// step (k - 1/2) ln 2/256: the entry changes where the double nearest x does,
// up to half a double's spacing (1,024 extended values) from the half step.
extended WhereExpEntryBecomes(long long k) {
  const extended half = (k - 0.5L) * kLn2 / 256;
  const extended reach = 0x1p-40L * (1 + std::fabs(half));
  extended below = half - reach, above = half + reach;
  EXPECT_TRUE(ExpEntryOf(below) == k - 1 && ExpEntryOf(above) == k) << k;
  while (std::nextafter(below, above) != above) {
    extended mid = below + (above - below) / 2;
    if (mid == below || mid == above) mid = std::nextafter(below, above);
    (ExpEntryOf(mid) < k ? below : above) = mid;
  }
  return above;
}

struct Crossing {
  const char* name;
  bool ln;
  extended (*at)(int i);  // the i-th place where the computation changes its table entry or path
  int count;
};

// Exp changes its table entry near every (k + 1/2) ln 2/256, where the double
// nearest x crosses it, and its way at |x| = 708; Ln changes its entry at every
// 1/256 of a binade, at the binades themselves, where the exponent takes one
// more (m = 1 + 106/256) and at the first normal value. Around each place, 64
// steps of the argument on either side.
TEST(ExpLn, NeitherStepsDownWhereItsArgumentStepsUp) {
  const Crossing cases[] = {
      {"Exp between its steps", false, [](int i) { return WhereExpEntryBecomes(i - 7999); }, 16000},
      {"Exp between its steps beyond the doubles' range", false,
       [](int i) { return WhereExpEntryBecomes((i % 2 ? 1 : -1) * (262144 + 1001LL * (i / 2))); }, 7800},
      {"Exp around zero", false, [](int) { return 0.0L; }, 1},
      {"Exp where its way changes", false, [](int i) { return i == 0 ? -708.0L : 708.0L; }, 2},
      {"Ln between its entries", true,
       [](int i) { return std::ldexp(1.0L + (i % 257) / 256.0L, i / 257 - 40); }, 257 * 80},
      {"Ln where the exponent takes one more", true,
       [](int i) { return std::ldexp(1.0L + 106 / 256.0L, i - 100); }, 200},
      {"Ln near one", true, [](int) { return 1.0L; }, 1},
      {"Ln where the denormals end", true, [](int) { return LDBL_MIN; }, 1},
  };
  const extended inf = std::numeric_limits<extended>::infinity();
  for (const Crossing& c : cases) {
    int down = 0;
    for (int i = 0; i < c.count; ++i) {
      extended x = c.at(i);
      for (int k = 0; k < 64; ++k) x = std::nextafter(x, -inf);
      extended before = c.ln ? Ln(x) : Exp(x);
      for (int k = 0; k < 128; ++k) {
        x = std::nextafter(x, inf);
        const extended y = c.ln ? Ln(x) : Exp(x);
        if (y < before) {
          if (down++ == 0) ADD_FAILURE() << c.name << ": steps down at " << static_cast<double>(x);
        }
        before = y;
      }
    }
    EXPECT_EQ(down, 0) << c.name;
  }
}

struct Fault {
  const char* name;
  extended (*f)(extended);
  extended x;
  int flag;  // 0: no flag of the three
  extended result;  // NaN: any NaN
};

TEST(ExpLn, FaultsRaiseTheFlagsOfTheLibrary) {
  const extended inf = std::numeric_limits<extended>::infinity();
  const extended nan = std::numeric_limits<extended>::quiet_NaN();
  const extended signalling = std::numeric_limits<extended>::signaling_NaN();
  const Fault cases[] = {
      {"Exp overflow", Exp, 11357.0L, FE_OVERFLOW, inf},
      {"Exp just past the largest value", Exp, 11356.5235L, FE_OVERFLOW, inf},
      {"Exp far overflow", Exp, 1e30L, FE_OVERFLOW, inf},
      {"Exp near the largest finite result", Exp, 11356.5234L, 0, 0xf.fff9666f151c84bp+16380L},
      {"Exp underflow", Exp, -1e30L, 0, 0.0L},
      {"Exp into the denormals", Exp, -11390.0L, 0, 0x0.000000000001a0ep-16385L},
      {"Exp of infinity", Exp, inf, 0, inf},
      {"Exp of minus infinity", Exp, -inf, 0, 0.0L},
      {"Exp of zero", Exp, 0.0L, 0, 1.0L},
      {"Exp of minus zero", Exp, -0.0L, 0, 1.0L},
      // A quiet NaN passes through as in expl and logl; a signalling one raises the flag.
      {"Exp of a quiet NaN", Exp, nan, 0, nan},
      {"Exp of a quiet NaN with its sign set", Exp, -nan, 0, nan},
      {"Exp of a signalling NaN", Exp, signalling, FE_INVALID, nan},
      {"Ln of zero", Ln, 0.0L, FE_DIVBYZERO, -inf},
      {"Ln of minus zero", Ln, -0.0L, FE_DIVBYZERO, -inf},
      {"Ln of a negative", Ln, -1.0L, FE_INVALID, nan},
      {"Ln of a negative denormal", Ln, -LDBL_TRUE_MIN, FE_INVALID, nan},
      {"Ln of minus infinity", Ln, -inf, FE_INVALID, nan},
      {"Ln of a quiet NaN", Ln, nan, 0, nan},
      {"Ln of a quiet NaN with its sign set", Ln, -nan, 0, nan},
      {"Ln of a signalling NaN", Ln, signalling, FE_INVALID, nan},
      {"Ln of infinity", Ln, inf, 0, inf},
      {"Ln of one", Ln, 1.0L, 0, 0.0L},
      {"Ln of the smallest denormal", Ln, LDBL_TRUE_MIN, 0, -0xb.21b38b6aa03736cp+10L},
      {"Ln of the largest value", Ln, LDBL_MAX, 0, 0xb.17217f7d1cf79acp+10L},
  };
  for (const Fault& c : cases) {
    std::feclearexcept(FE_ALL_EXCEPT);
    const extended r = c.f(c.x);
    const int raised = std::fetestexcept(FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID);
    EXPECT_EQ(raised, c.flag) << c.name;
    if (std::isnan(c.result)) {
      EXPECT_TRUE(std::isnan(r)) << c.name;
    } else {
      EXPECT_EQ(r, c.result) << c.name;
    }
  }
}

bool SameBits(extended a, extended b) {
  return std::memcmp(&a, &b, 10) == 0;  // sign, exponent and mantissa; not the padding
}

// A fused multiply-add would round x 256/ln 2 once instead of twice, and so
// pick the other table entry where x lies within a rounding of a half step:
// the double nearest each half step and its two neighbours, over both of Exp's
// ways (every half step up to |x| = 709.8, every 16th beyond), for Exp and for
// Ln of each result.
TEST(ExpLn, ABuildWithFusedMultiplyAddsGivesTheSameBits) {
  if (!__builtin_cpu_supports("fma")) GTEST_SKIP() << "the processor has no fused multiply-add";
  const double inf = std::numeric_limits<double>::infinity();
  long long compared = 0, differ = 0;
  auto compare = [&](long long k) {
    double d = std::nextafter(static_cast<double>((k + 0.5L) * kLn2 / 256), -inf);
    for (int j = 0; j < 3; ++j, d = std::nextafter(d, inf)) {
      const extended x = d;
      const extended y = Exp(x);
      const bool same = SameBits(y, svx_fma::Exp(x)) && SameBits(Ln(y), svx_fma::Ln(y));
      if (!same && differ++ == 0) ADD_FAILURE() << "Exp or Ln differs at " << std::hexfloat << d;
      ++compared;
    }
  };
  for (long long k = -(1 << 18); k <= 1 << 18; ++k) compare(k);
  for (long long k = (1 << 18) + 16; k < 4300000; k += 16) {
    compare(k);
    compare(-k);
  }
  EXPECT_EQ(differ, 0) << "of " << compared;
}

// Single-precision constants would cut the polynomials' coefficients and the
// step's parts to 24 bits, which moves nearly every result: a sweep over both
// of Exp's ways and over Ln of their results, with every bit of x varying.
TEST(ExpLn, ABuildWithSinglePrecisionConstantsGivesTheSameBits) {
  std::mt19937_64 random(44);
  std::uniform_real_distribution<double> unit(0, 1);
  long long differ = 0;
  const int n = 200000;
  for (int i = 0; i < n; ++i) {
    const extended t = static_cast<extended>(unit(random)) + static_cast<extended>(unit(random)) * 0x1p-53L;
    const extended x = (i % 4 == 0 ? 22000 : 1400) * (t - 0.5L);
    const extended y = Exp(x);
    const bool same = SameBits(y, svx_spc::Exp(x)) && SameBits(Ln(y), svx_spc::Ln(y));
    if (!same && differ++ == 0) ADD_FAILURE() << "Exp or Ln differs at " << std::hexfloat << x;
  }
  EXPECT_EQ(differ, 0) << "of " << n;
}

}  // namespace
}  // namespace svx

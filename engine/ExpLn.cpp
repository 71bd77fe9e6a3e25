#include "ExpLn.h"

#include <array>
#include <cmath>

namespace svx {

namespace {

// ln 2 split so that k * kLn2Hi is exact for every exponent k of an extended
// value (48 bits of ln 2, then the rest).
constexpr extended kLn2Hi = 0xb17217f7d1cfp-48L;
constexpr extended kLn2Lo = 0xf35793c7673007e6p-113L;
constexpr extended kInvLn2 = 0xb8aa3b295c17f0bcp-63L;
constexpr extended kSqrtHalf = 0.707106781186547524400844362104849039L;

// Beyond these, exp over- or underflows whatever the reduced part is.
constexpr extended kExpAbove = 11400.0L;
constexpr extended kExpBelow = -11500.0L;

// 1/n! for n = 0..17, the Taylor coefficients of exp.
constexpr auto kExpCoeff = [] {
  std::array<extended, 18> c{};
  c[0] = 1.0L;
  for (int n = 1; n < 18; ++n) c[n] = c[n - 1] / n;
  return c;
}();

// 2/(2n+1) for n = 0..15, the coefficients of 2 atanh(s) / s in s^2.
constexpr auto kAtanhCoeff = [] {
  std::array<extended, 16> c{};
  for (int n = 0; n < 16; ++n) c[n] = 2.0L / (2 * n + 1);
  return c;
}();

}  // namespace

extended Exp(extended x) {
  if (std::isnan(x)) return x + x;
  if (std::isinf(x)) return x > 0 ? x : 0.0L;
  if (x > kExpAbove) return std::ldexp(1.0L, 20000);
  if (x < kExpBelow) return std::ldexp(1.0L, -20000);
  // x = k ln 2 + r with |r| <= ln 2 / 2.
  const int k = static_cast<int>(std::floor(x * kInvLn2 + 0.5L));
  const extended r = (x - k * kLn2Hi) - k * kLn2Lo;
  // exp(r) - 1 by its Taylor series: 17 terms leave less than 1e-24 at |r| = 0.35.
  extended q = kExpCoeff[17];
  for (int n = 16; n >= 2; --n) q = kExpCoeff[n] + r * q;
  const extended em1 = r + r * r * q;
  return std::ldexp(1.0L + em1, k);
}

extended Ln(extended x) {
  if (std::isnan(x)) return x + x;
  if (x < 0) return (x - x) / (x - x);
  if (x == 0) return -1.0L / std::fabs(x);
  if (std::isinf(x)) return x;
  int e = 0;
  extended m = std::frexp(x, &e);
  if (m < kSqrtHalf) {
    m *= 2;
    --e;
  }
  // ln(1 + f) = 2 atanh(s) with s = f / (2 + f), written as f - f^2/2 + s (f^2/2 + R)
  // so that the large terms are exact; R = 2 z/3 + 2 z^2/5 + ..., z = s^2 <= 0.03.
  const extended f = m - 1.0L;
  const extended s = f / (2.0L + f);
  const extended z = s * s;
  extended R = 0;
  for (int n = 15; n >= 1; --n) R = (R + kAtanhCoeff[n]) * z;
  const extended hfsq = 0.5L * f * f;
  return e * kLn2Hi + (f - (hfsq - (s * (hfsq + R) + e * kLn2Lo)));
}

}  // namespace svx

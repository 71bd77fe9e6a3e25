#include "ExpLn.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "ExpLnTables.h"

namespace svx {

// Ln reads the 64-bit mantissa and the exponent from the bytes of the x87
// format, and the tables hold 64-bit values: another long double (as with
// -mlong-double-128 or -mlong-double-64) would give nonsense, not a rounding.
static_assert(std::numeric_limits<extended>::digits == 64 && std::numeric_limits<extended>::max_exponent == 16384 &&
                  std::endian::native == std::endian::little,
              "Exp and Ln need long double to be the 80-bit x87 format");

namespace {

using namespace expln;

// Adding it to a double below 2^51 in size leaves the nearest whole number in
// the low bits of the sum.
constexpr double kShifter = 0x1.8p52;

// exp(k ln 2/256 + r) for |r| a little over ln 2/512, with 2^(k >> 8) given
// as `power` (exact in every product below, the results being normal):
// 2^(j/256) (1 + r + r^2 q(r)) with 2^(j/256) in two parts. The parts and the
// small terms join before the one rounding of the last sum, so the result lies
// within about half a unit of the exact value.
inline extended ExpOfReduced(extended r, std::int64_t k, extended power) {
  const PowerOfTwo& t = kPowersOfTwo[k & 255];
  const extended hi = t.Hi * power;
  const extended lo = t.Lo * power;
  const extended r2 = r * r;
  const extended q = (kE2 + kE3 * r) + r2 * (kE4 + kE5 * r);
  return hi + ((lo + hi * r) + (hi * r2) * q);
}

// k from the double nearest x: its product with the double nearest 256/ln 2,
// rounded to a whole number by the shifter (to nearest, as the run sets it).
// The roundings of x, of the constant and of the product leave the
// product within 2.2 * 2^-53 |x| 256/ln 2 of x 256/ln 2 (below 2^-33 for
// |x| <= 708, 2^-29 up to 11500), so k is the nearest whole number, or either
// neighbour where x lies that close to a half step: r is then at most a hair
// over ln 2/512, where the polynomial holds. A k one further off leaves that
// range (errors of about 100 units). The engine's build keeps the product and
// the sum two roundings (no fused multiply-add), so k is the same from every
// build.
inline std::int64_t StepsOf(extended x, extended& kf) {
  const double t = static_cast<double>(x) * kInvStep + kShifter;
  kf = t - kShifter;
  return std::bit_cast<std::int64_t>(t) - std::bit_cast<std::int64_t>(kShifter);
}

// Beyond |x| = 708 the power 2^(k >> 8) leaves the range of a double; as
// before, far beyond the exponent range the result is what 2^±20000 gives.
extended ExpBeyondDoubles(extended x) {
  if (std::isnan(x)) return x + x;
  if (std::isinf(x)) return x > 0 ? x : 0.0L;
  if (x > 11400.0L) return std::ldexp(1.0L, 20000);
  if (x < -11500.0L) return std::ldexp(1.0L, -20000);
  extended kf = 0;
  const std::int64_t k = StepsOf(x, kf);
  const extended r = ((x - kf * kStep1) - kf * kStep2) - kf * kStep3;
  return std::ldexp(ExpOfReduced(r, k, 1.0L), static_cast<int>(k >> 8));
}

// ln(m 2^e) for the 64-bit mantissa m (leading bit set) and the exponent e.
// With c_j from the table, m c_j = 1 + r exactly, and ln(m 2^e) =
// e ln 2 - ln c_j + ln(1 + r): the first two add up exactly (hi), and r joins
// hi without a rounding (s + err), so that only the last sum rounds.
inline extended LnOfParts(std::uint64_t mantissa, int e) {
  const int j = static_cast<int>(mantissa >> 55) & 255;
  const Reciprocal& c = kReciprocals[j];
  const std::int64_t d = static_cast<std::int64_t>(mantissa - c.Center);
  const extended r = static_cast<extended>(d) * c.Scale + c.Offset;
  const extended ef = e + (j >= kFirstHalved ? 1 : 0);
  const extended hi = ef * kLn2Hi + c.LogHi;
  const extended lo = ef * kLn2Lo + c.LogLo;
  const extended r2 = r * r;
  const extended r4 = r2 * r2;
  const extended q = ((kL2 + kL3 * r) + r2 * (kL4 + kL5 * r)) + r4 * ((kL6 + kL7 * r) + r2 * kL8);
  const extended s = hi + r;
  const extended err = (hi - s) + r;
  return s + ((err + lo) + r2 * q);
}

// The 64-bit mantissa and the sign and exponent bits of an extended value.
struct ExtendedBits {
  std::uint64_t Mantissa;
  std::uint16_t SignExponent;
};

ExtendedBits BitsOf(extended x) {
  ExtendedBits b{};
  std::memcpy(&b.Mantissa, &x, sizeof b.Mantissa);
  std::memcpy(&b.SignExponent, reinterpret_cast<const unsigned char*>(&x) + sizeof b.Mantissa,
              sizeof b.SignExponent);
  return b;
}

// NaN, zero, a negative, infinity, a denormal and the encodings the
// processor itself refuses (unnormals).
extended LnOfTheRest(extended x) {
  if (std::isnan(x)) return x + x;
  if (x < 0) return (x - x) / (x - x);
  if (x == 0) return -1.0L / std::fabs(x);
  if (std::isinf(x)) return x;
  const ExtendedBits b = BitsOf(x);
  if (b.SignExponent != 0) return (x - x) / (x - x);
  const int shift = std::countl_zero(b.Mantissa);
  return LnOfParts(b.Mantissa << shift, -16382 - shift);
}

}  // namespace

extended Exp(extended x) {
  // A quiet comparison: NaN raises no flag on its way, as with expl.
  if (!std::islessequal(std::fabs(x), 708.0L)) return ExpBeyondDoubles(x);
  extended kf = 0;
  const std::int64_t k = StepsOf(x, kf);
  // x - kf kStepHi is exact, so r carries x's every bit.
  const extended r = (x - kf * kStepHi) - kf * kStepLo;
  const double power = std::bit_cast<double>(static_cast<std::uint64_t>((k >> 8) + 1023) << 52);
  return ExpOfReduced(r, k, power);
}

extended Ln(extended x) {
  const ExtendedBits b = BitsOf(x);
  // A positive normal value: exponent bits 1..32766 with the sign clear, leading bit set.
  if (static_cast<std::uint16_t>(b.SignExponent - 1) >= 0x7FFE || (b.Mantissa >> 63) == 0) return LnOfTheRest(x);
  return LnOfParts(b.Mantissa, static_cast<int>(b.SignExponent) - 16383);
}

}  // namespace svx

/*
 * Converts numbers to text and text to numbers. Each real form first gets the decimal digits of
 * |x| from the C library's %Le conversion (ToDecimal), may round them again on the digit string
 * (RoundAt), and then lays them out here, so the sign, the special values and the exponent width
 * are chosen by this code, not by printf. The report forms write "Nan"/"+Inf" and always use '.',
 * while the screen forms write "NAN"/"INF" with a separator the caller passes. The readers ValInt
 * and ValReal return 0 on success and otherwise the 1-based position of the first character they
 * reject.
 */
#include "NumText.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

#include "Errors.h"

namespace svx {

namespace {

// The platform's real-to-text conversion is exact to 18 significant digits.
constexpr int kMaxDigits = 18;

// 10^0 .. 10^16, exact in extended.
constexpr extended kPowersOfTen[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L, 1e8L,
                                     1e9L,  1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L};

// The digit string can be shorter than the places a layout shows; ExponentBody and FormatFixed
// read a missing digit as '0'.
struct Decimal {
  std::string digits;  // significant digits, the first non-zero unless the value is 0
  int exponent = 0;    // value = d1.d2d3... x 10^exponent
};

// |x| rounded to `sig` significant digits (x finite).
Decimal ToDecimal(extended x, int sig) {
  char buf[64];
  // %Le of |x| with sig - 1 fraction digits gives exactly sig significant digits, e.g. 0.0123456
  // with sig 4 gives "1.235e-02", so digits "1235" and exponent -2; the sign is dropped and
  // callers add it.
  std::snprintf(buf, sizeof buf, "%.*Le", sig - 1, std::fabs(x));
  Decimal d;
  const char* p = buf;
  for (; *p != 'e'; ++p) {
    if (*p != '.') d.digits.push_back(*p);
  }
  d.exponent = std::atoi(p + 1);
  return d;
}

std::string PadLeft(std::string s, int w) {
  // Never truncates: a text wider than w is returned whole.
  if (static_cast<int>(s.size()) < w) s.insert(0, static_cast<std::size_t>(w) - s.size(), ' ');
  return s;
}

std::string SpecialText(extended x) {
  if (std::isnan(x)) return "Nan";
  return std::signbit(x) ? "-Inf" : "+Inf";
}

locale_t CLocale() {
  // Made on the first call and kept from then on; ValReal passes it to strtold_l so that '.' is
  // the decimal mark whatever the current locale.
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}


// The screen forms' rounding: `dec` (18 digits) cut to the digits down to the
// power 10^last, the first digit cut off deciding, halves away from zero. A
// value that rounds to nothing gives the digits "0".
Decimal RoundAt(Decimal dec, int last) {
  // keep is the count of leading digits at or above 10^last: 123.456 (exponent 2) at last = -1
  // gives keep 4, the cut digit '5' rounds up and the digits become "1235", that is 123.5.
  const int keep = dec.exponent - last + 1;
  if (keep <= 0) {
    // Only a first digit of 5 or more at the power just below reaches 10^last.
    if (keep == 0 && dec.digits[0] >= '5') return Decimal{"1", last};
    return Decimal{"0", last};
  }
  // Every digit lies at or above 10^last, so nothing is cut and the digits stand unchanged.
  if (keep >= static_cast<int>(dec.digits.size())) return dec;
  const bool up = dec.digits[static_cast<std::size_t>(keep)] >= '5';
  dec.digits.resize(static_cast<std::size_t>(keep));
  if (up) {
    // Carry: trailing nines become zeros; when every kept digit was 9 a leading 1 is put in and
    // the last digit dropped, so the length stays keep and the exponent grows, e.g. 9.996 at last
    // = -2 gives "100" at exponent 1, that is 10.00.
    int i = keep - 1;
    while (i >= 0 && dec.digits[static_cast<std::size_t>(i)] == '9') dec.digits[static_cast<std::size_t>(i--)] = '0';
    if (i >= 0) {
      ++dec.digits[static_cast<std::size_t>(i)];
    } else {
      dec.digits.insert(dec.digits.begin(), '1');
      dec.digits.pop_back();
      ++dec.exponent;
    }
  }
  return dec;
}

// |x| (finite) as 18 significant digits; 0 gives the digits "0".
Decimal ScreenDecimal(extended x) {
  // Zero becomes a single '0' at exponent 0, which RoundAt returns unchanged for any last of 0 or
  // below.
  if (x == 0) return Decimal{"0", 0};
  return ToDecimal(x, kMaxDigits);
}

bool AllZero(const std::string& digits) {
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c == '0'; });
}

std::string ScreenSpecial(extended x) {
  if (std::isnan(x)) return "NAN";
  return std::signbit(x) ? "-INF" : "INF";
}

// "d.dddE+xxx": the mantissa of `dec` with `p` digits and at least `expDigits`
// exponent digits.
std::string ExponentBody(const Decimal& dec, int p, int expDigits, char sep) {
  // The digits arrive already rounded: "123" at exponent 3 with p = 3 and expDigits = 3 gives
  // "1.23E+003"; the exponent is padded with zeros but never cut.
  std::string s(1, dec.digits[0]);
  if (p > 1) {
    s.push_back(sep);
    for (int i = 1; i < p; ++i) {
      s.push_back(i < static_cast<int>(dec.digits.size()) ? dec.digits[static_cast<std::size_t>(i)] : '0');
    }
  }
  s.push_back('E');
  s.push_back(dec.exponent < 0 ? '-' : '+');
  std::string e = std::to_string(std::abs(dec.exponent));
  if (static_cast<int>(e.size()) < expDigits) e.insert(0, static_cast<std::size_t>(expDigits) - e.size(), '0');
  return s + e;
}

// The value rounded to p significant digits, ready for ExponentBody.
Decimal SignificantDigits(extended a, int p) {
  const Decimal dec = ScreenDecimal(a);
  // Zero gives p zero digits so the mantissa still shows p places; otherwise rounding at
  // 10^(exponent - p + 1) keeps exactly p digits, and a carry raises the exponent instead of
  // adding a digit.
  if (a == 0) return Decimal{std::string(static_cast<std::size_t>(p), '0'), 0};
  return RoundAt(dec, dec.exponent - p + 1);
}

[[noreturn]] void BadFormat(const std::string& pattern) {
  throw EConvertError("Format '" + pattern + "' invalid or incompatible with argument");
}

}  // namespace

std::string FixedText(extended x, int w, int d) {
  if (d < 0) d = 0;
  if (!std::isfinite(x)) return PadLeft(SpecialText(x), w);
  // The sign comes from signbit, so -0 is written "-0.00" when d = 2.
  const bool negative = std::signbit(x);
  const extended a = std::fabs(x);
  std::string body;
  // Below 10^(16-d) even the rounding to 18 digits keeps every digit shown
  // exact: the printed form holds, and its digits need not be taken first.
  const bool fewDigits = d <= 16 && a < kPowersOfTen[16 - d];
  const Decimal dec = a == 0 || fewDigits ? Decimal{"0", 0} : ToDecimal(a, kMaxDigits);
  // When the whole text has at most 18 digits, printf's own rounding is used; otherwise digits
  // below the 18th significant one are written as 0, e.g. 1.2345678901234567891e20 with d = 2
  // takes 18 digits for 10^20 .. 10^3 and zeros for 10^2 .. 10^-2.
  if (a == 0 || fewDigits || dec.exponent + 1 + d <= kMaxDigits) {
    char buf[6000];
    std::snprintf(buf, sizeof buf, "%.*Lf", d, a);
    body = buf;
  } else {
    // Digit of the power 10^k; beyond the 18th significant digit it is 0.
    auto digit = [&](int k) {
      const int i = dec.exponent - k;
      return (i >= 0 && i < kMaxDigits) ? dec.digits[static_cast<std::size_t>(i)] : '0';
    };
    // A value below 1 gets here only when d is above 16; its integer part is "0".
    if (dec.exponent < 0) {
      body = "0";
    } else {
      for (int k = dec.exponent; k >= 0; --k) body.push_back(digit(k));
    }
    if (d > 0) {
      body.push_back('.');
      for (int k = -1; k >= -d; --k) body.push_back(digit(k));
    }
  }
  if (negative) body.insert(body.begin(), '-');
  return PadLeft(body, w);
}

std::string SciText(extended x, int w) {
  // The sign place, point, 'E', exponent sign and four exponent digits take 8 places, so w - 8
  // significant digits fill w exactly: w = 16 gives " 1.2345678E+0003". The count is held to
  // 2..18.
  int sig = w - 8;
  if (sig < 2) sig = 2;
  if (sig > kMaxDigits) sig = kMaxDigits;
  if (!std::isfinite(x)) return PadLeft(SpecialText(x), w);
  const Decimal dec = ToDecimal(x, sig);
  // A space stands in the sign place of a non-negative value, so both signs take the same width.
  std::string s(1, std::signbit(x) ? '-' : ' ');
  s.push_back(dec.digits[0]);
  s.push_back('.');
  s.append(dec.digits, 1, std::string::npos);
  s.push_back('E');
  s.push_back(dec.exponent < 0 ? '-' : '+');
  // Four digits hold every exponent of an extended (at most 4951).
  const int e = std::abs(dec.exponent);
  const char exp[] = {static_cast<char>('0' + e / 1000 % 10), static_cast<char>('0' + e / 100 % 10),
                      static_cast<char>('0' + e / 10 % 10), static_cast<char>('0' + e % 10)};
  s.append(exp, sizeof exp);
  return PadLeft(s, w);
}

std::string IntText(long long n, int w) { return PadLeft(std::to_string(n), w); }

std::string GeneralText(extended x, char sep) {
  if (std::isnan(x)) return "NAN";
  if (std::isinf(x)) return x < 0 ? "-INF" : "INF";
  if (x == 0) return "0";
  // 15 significant digits with trailing zeros dropped: 0.1 gives the digits "1" at exponent -1.
  Decimal dec = ToDecimal(x, 15);
  while (dec.digits.size() > 1 && dec.digits.back() == '0') dec.digits.pop_back();
  std::string s = x < 0 ? "-" : "";
  const int e = dec.exponent;
  const std::string& g = dec.digits;
  // Scientific only for exponents of 15 and above or -5 and below: 0.0001 prints "0.0001", 0.00001
  // prints "1E-5"; this exponent has no plus sign and no padding.
  if (e + 1 > 15 || e + 1 < -3) {
    s.push_back(g[0]);
    if (g.size() > 1) {
      s.push_back(sep);
      s.append(g, 1, std::string::npos);
    }
    s.push_back('E');
    if (e < 0) s.push_back('-');
    s.append(std::to_string(std::abs(e)));
  } else if (e >= 0) {
    for (int i = 0; i <= e; ++i) s.push_back(i < static_cast<int>(g.size()) ? g[static_cast<std::size_t>(i)] : '0');
    if (static_cast<int>(g.size()) > e + 1) {
      s.push_back(sep);
      s.append(g, static_cast<std::size_t>(e) + 1, std::string::npos);
    }
  } else {
    s.push_back('0');
    s.push_back(sep);
    // -e - 1 zeros go between the separator and the first significant digit: 0.0012 (exponent -3)
    // gives "0.0012".
    s.append(static_cast<std::size_t>(-e - 1), '0');
    s.append(g);
  }
  return s;
}

std::string FormatFloatInteger(extended x) {
  if (!std::isfinite(x)) return GeneralText(x);
  // Below 10^18 the value fits a long long, and llround rounds halves away from zero; larger
  // values are printed whole by %.0Lf.
  if (std::fabs(x) < 1e18L) return std::to_string(std::llround(x));
  char buf[6000];
  std::snprintf(buf, sizeof buf, "%.0Lf", x);
  return buf;
}

std::string FormatFloatExponent(extended x, char sep) {
  if (!std::isfinite(x)) return GeneralText(x, sep);
  // Four significant digits and an exponent of at least two digits after its sign: 0.5 gives
  // "5.000E-01", 0 gives "0.000E+00".
  const Decimal dec = x == 0 ? Decimal{"0000", 0} : ToDecimal(x, 4);
  std::string s = x < 0 ? "-" : "";
  s.push_back(dec.digits[0]);
  s.push_back(sep);
  s.append(dec.digits, 1, std::string::npos);
  s.push_back('E');
  s.push_back(dec.exponent < 0 ? '-' : '+');
  char exp[16];
  std::snprintf(exp, sizeof exp, "%02d", std::abs(dec.exponent));
  s.append(exp);
  return s;
}

std::string FormatFixed(extended x, int w, int d, char sep) {
  if (d < 0) d = 0;
  if (!std::isfinite(x)) return PadLeft(ScreenSpecial(x), w);
  // The value is rounded on its 18-digit form at 10^-d before the layout, so the digits shown are
  // exactly those RoundAt kept.
  const Decimal dec = RoundAt(ScreenDecimal(std::fabs(x)), -d);
  // Digit of the power 10^k.
  auto digit = [&](int k) {
    const int i = dec.exponent - k;
    return (i >= 0 && i < static_cast<int>(dec.digits.size())) ? dec.digits[static_cast<std::size_t>(i)] : '0';
  };
  std::string body;
  // The minus is left out when everything shown rounds to zero: -0.001 with d = 2 gives "0.00",
  // while -0.006 gives "-0.01".
  if (std::signbit(x) && !AllZero(dec.digits)) body.push_back('-');
  for (int k = std::max(dec.exponent, 0); k >= 0; --k) body.push_back(digit(k));
  if (d > 0) {
    body.push_back(sep);
    for (int k = -1; k >= -d; --k) body.push_back(digit(k));
  }
  return PadLeft(body, w);
}

std::string FormatScientific(extended x, int w, int p, char sep) {
  p = std::clamp(p, 1, kMaxDigits);
  if (!std::isfinite(x)) return PadLeft(ScreenSpecial(x), w);
  // Unlike FixedText, -0 gets no sign here.
  const std::string sign = std::signbit(x) && x != 0 ? "-" : "";
  // The exponent has at least three digits: 1234.5 with p = 3 gives "1.23E+003".
  return PadLeft(sign + ExponentBody(SignificantDigits(std::fabs(x), p), p, 3, sep), w);
}

std::string FormatInteger(long long n, int w) { return IntText(n, w); }

std::string FloatToStrExponent(extended x, int precision, int digits, char sep) {
  precision = std::clamp(precision, 1, kMaxDigits);
  if (!std::isfinite(x)) return ScreenSpecial(x);
  // x < 0 is false for -0, so -0 gets no sign; digits sets the smallest exponent width.
  const std::string sign = x < 0 ? "-" : "";
  return sign + ExponentBody(SignificantDigits(std::fabs(x), precision), precision, digits, sep);
}

std::string Format(const std::string& pattern, std::initializer_list<FormatArg> args, char sep) {
  std::string out;
  auto next = args.begin();
  const std::size_t n = pattern.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (pattern[i] != '%') {
      out.push_back(pattern[i]);
      continue;
    }
    // "%%" writes one percent sign. A '%' at the very end leaves i at n and reaches BadFormat
    // below.
    if (++i < n && pattern[i] == '%') {
      out.push_back('%');
      continue;
    }
    auto number = [&](int& value) {
      bool any = false;
      for (value = 0; i < n && IsDigit(pattern[i]); ++i, any = true) value = value * 10 + (pattern[i] - '0');
      return any;
    };
    // Width is the digits right after '%'. A '.' with no digits after it means precision 0, and no
    // '.' leaves -1, so each conversion takes its default: 2 for f, 15 for e.
    int width = 0, precision = -1;
    number(width);
    if (i < n && pattern[i] == '.') {
      ++i;
      if (!number(precision)) precision = 0;
    }
    // Each conversion takes the next argument. Too few arguments, a kind that does not match the
    // letter, or an unknown letter throws EConvertError; arguments left over are ignored.
    if (i >= n || next == args.end()) BadFormat(pattern);
    const FormatArg& arg = *next++;
    switch (pattern[i]) {
      case 'd':
      case 'D':
        if (!arg.IsInteger) BadFormat(pattern);
        out += FormatInteger(arg.Integer, width);
        break;
      case 'f':
      case 'F':
        if (arg.IsInteger) BadFormat(pattern);
        out += FormatFixed(arg.Real, width, precision < 0 ? 2 : precision, sep);
        break;
      case 'e':
      case 'E':
        if (arg.IsInteger) BadFormat(pattern);
        out += FormatScientific(arg.Real, width, precision < 0 ? 15 : precision, sep);
        break;
      default:
        BadFormat(pattern);
    }
  }
  return out;
}

int ValInt(const std::string& text, integer& value) {
  const std::size_t n = text.size();
  std::size_t i = 0;
  value = 0;
  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  bool hex = false;
  // '$', 'x' or 'X' alone, or "0x", after the optional sign starts hexadecimal digits.
  if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // The negative limit is one higher, so "-2147483648" can be read.
  const long long limit = negative ? 2147483648LL : 2147483647LL;
  long long acc = 0;
  const std::size_t first = i;
  for (; i < n; ++i) {
    const int v = hex ? HexValue(text[i]) : (IsDigit(text[i]) ? text[i] - '0' : -1);
    if (v < 0) break;
    const long long next = acc * (hex ? 16 : 10) + v;
    // On overflow, value keeps the number read so far and the result is the 1-based position of
    // the digit that overflowed.
    if (next > limit) {
      value = static_cast<integer>(negative ? -acc : acc);
      return static_cast<int>(i) + 1;
    }
    acc = next;
  }
  value = static_cast<integer>(negative ? -acc : acc);
  // No digits, or a character that is not a digit, gives that character's 1-based position: "12a"
  // gives 3 with value 12, and "" gives 1.
  if (i == first || i < n) return static_cast<int>(i) + 1;
  return 0;
}

int ValReal(const std::string& text, extended& value) {
  const std::size_t n = text.size();
  std::size_t i = 0;
  value = 0;
  while (i < n && text[i] == ' ') ++i;
  // The syntax is checked before strtold_l sees the text. Only an optional sign, digits with an
  // optional fraction (at least one digit in all, so ".5" and "1." pass) and an optional exponent
  // with digits get through; "inf" or hex fail at their first letter, and so do trailing spaces.
  const std::size_t start = i;
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t mantissaDigits = 0;
  while (i < n && IsDigit(text[i])) ++i, ++mantissaDigits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && IsDigit(text[i])) ++i, ++mantissaDigits;
  }
  if (mantissaDigits == 0) return static_cast<int>(i) + 1;
  if (i < n && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < n && IsDigit(text[i])) ++i, ++expDigits;
    if (expDigits == 0) return static_cast<int>(i) + 1;
  }
  if (i < n) return static_cast<int>(i) + 1;

  const std::string number = text.substr(start);
  errno = 0;
  char* end = nullptr;
  const extended v = strtold_l(number.c_str(), &end, CLocale());
  // Overflow gives the position just past the end of the text; underflow reads as 0 and counts as
  // success.
  if (errno == ERANGE) {
    if (std::isinf(v) || std::fabs(v) > LDBL_MAX) return static_cast<int>(n) + 1;
    value = 0;  // underflow reads as zero
    return 0;
  }
  value = v;
  return 0;
}

bool ParseDeltaRF(std::string text, float& value) {
  // "." is always the decimal mark of the conversion.
  const std::string::size_type comma = text.find(',');
  if (comma != std::string::npos) text[comma] = '.';
  extended x = 0;
  if (ValReal(text, x) != 0) return false;
  // A negative change would never end the one-by-one cycles.
  if (!(x >= 0 && x <= static_cast<extended>(FLT_MAX))) return false;
  value = static_cast<float>(x);
  return true;
}

}  // namespace svx

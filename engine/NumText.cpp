#include "NumText.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace svx {

namespace {

// The platform's real-to-text conversion is exact to 18 significant digits.
constexpr int kMaxDigits = 18;

struct Decimal {
  std::string digits;  // significant digits, the first non-zero unless the value is 0
  int exponent = 0;    // value = d1.d2d3... x 10^exponent
};

// |x| rounded to `sig` significant digits (x finite).
Decimal ToDecimal(extended x, int sig) {
  char buf[64];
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
  if (static_cast<int>(s.size()) < w) s.insert(0, static_cast<std::size_t>(w) - s.size(), ' ');
  return s;
}

std::string SpecialText(extended x) {
  if (std::isnan(x)) return "Nan";
  return std::signbit(x) ? "-Inf" : "+Inf";
}

locale_t CLocale() {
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

}  // namespace

std::string FixedText(extended x, int w, int d) {
  if (d < 0) d = 0;
  if (!std::isfinite(x)) return PadLeft(SpecialText(x), w);
  const bool negative = std::signbit(x);
  const extended a = std::fabs(x);
  std::string body;
  const Decimal dec = a == 0 ? Decimal{"0", 0} : ToDecimal(a, kMaxDigits);
  if (a == 0 || dec.exponent + 1 + d <= kMaxDigits) {
    char buf[6000];
    std::snprintf(buf, sizeof buf, "%.*Lf", d, a);
    body = buf;
  } else {
    // Digit of the power 10^k; beyond the 18th significant digit it is 0.
    auto digit = [&](int k) {
      const int i = dec.exponent - k;
      return (i >= 0 && i < kMaxDigits) ? dec.digits[static_cast<std::size_t>(i)] : '0';
    };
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
  int sig = w - 8;
  if (sig < 2) sig = 2;
  if (sig > kMaxDigits) sig = kMaxDigits;
  if (!std::isfinite(x)) return PadLeft(SpecialText(x), w);
  const Decimal dec = ToDecimal(x, sig);
  std::string s(1, std::signbit(x) ? '-' : ' ');
  s.push_back(dec.digits[0]);
  s.push_back('.');
  s.append(dec.digits, 1, std::string::npos);
  s.push_back('E');
  s.push_back(dec.exponent < 0 ? '-' : '+');
  char exp[16];
  std::snprintf(exp, sizeof exp, "%04d", std::abs(dec.exponent));
  s.append(exp);
  return PadLeft(s, w);
}

std::string IntText(long long n, int w) { return PadLeft(std::to_string(n), w); }

std::string GeneralText(extended x, char sep) {
  if (std::isnan(x)) return "NAN";
  if (std::isinf(x)) return x < 0 ? "-INF" : "INF";
  if (x == 0) return "0";
  Decimal dec = ToDecimal(x, 15);
  while (dec.digits.size() > 1 && dec.digits.back() == '0') dec.digits.pop_back();
  std::string s = x < 0 ? "-" : "";
  const int e = dec.exponent;
  const std::string& g = dec.digits;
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
    s.append(static_cast<std::size_t>(-e - 1), '0');
    s.append(g);
  }
  return s;
}

std::string FormatFloatInteger(extended x) {
  if (!std::isfinite(x)) return GeneralText(x);
  if (std::fabs(x) < 1e18L) return std::to_string(std::llround(x));
  char buf[6000];
  std::snprintf(buf, sizeof buf, "%.0Lf", x);
  return buf;
}

std::string FormatFloatExponent(extended x, char sep) {
  if (!std::isfinite(x)) return GeneralText(x, sep);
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
  if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  const long long limit = negative ? 2147483648LL : 2147483647LL;
  long long acc = 0;
  const std::size_t first = i;
  for (; i < n; ++i) {
    const int v = hex ? HexValue(text[i]) : (IsDigit(text[i]) ? text[i] - '0' : -1);
    if (v < 0) break;
    const long long next = acc * (hex ? 16 : 10) + v;
    if (next > limit) {
      value = static_cast<integer>(negative ? -acc : acc);
      return static_cast<int>(i) + 1;
    }
    acc = next;
  }
  value = static_cast<integer>(negative ? -acc : acc);
  if (i == first || i < n) return static_cast<int>(i) + 1;
  return 0;
}

int ValReal(const std::string& text, extended& value) {
  const std::size_t n = text.size();
  std::size_t i = 0;
  value = 0;
  while (i < n && text[i] == ' ') ++i;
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
  if (errno == ERANGE) {
    if (std::isinf(v) || std::fabs(v) > LDBL_MAX) return static_cast<int>(n) + 1;
    value = 0;  // underflow reads as zero
    return 0;
  }
  value = v;
  return 0;
}

}  // namespace svx

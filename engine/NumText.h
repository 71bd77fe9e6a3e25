// Numbers as text: every form the files, reports and windows use, and the
// conversions from text. Files always use "."; screen texts take the locale's
// separator where a function has a `sep` argument.
#pragma once

#include <initializer_list>
#include <string>

#include "Model.h"

namespace svx {

// x:w:d — d decimals, right-aligned in w columns, "-" whenever the sign bit is set.
// At most 18 significant digits are exact; further digits print as 0.
std::string FixedText(extended x, int w, int d);

// x:w — scientific form with w-8 significant digits (2..18), "E", the exponent's
// sign and four exponent digits; a blank before positive values.
std::string SciText(extended x, int w);

// n:w — an integer right-aligned in w columns (wider when needed); w = 0: no padding.
std::string IntText(long long n, int w = 0);

// The general form: up to 15 significant digits, fixed notation when the value
// has at most 15 integer digits and is at least 1E-4 in magnitude, else "1.5E-7".
std::string GeneralText(extended x, char sep = '.');

// Pattern formats of the progress labels: "0" (rounded integer) and
// "0.000E+00" (three decimals, signed exponent of at least two digits).
std::string FormatFloatInteger(extended x);
std::string FormatFloatExponent(extended x, char sep = '.');

// Screen forms of the platform's Format and FloatToStrF. A value is taken to
// its 18 significant digits and then rounded at the last digit shown, halves
// away from zero (2.5 at no decimals shows 3, 0.125 at two shows 0.13). `sep`
// is the decimal separator: the locale's on screen. Infinities and NaNs show as
// "INF", "-INF" and "NAN", right-aligned in the width.

// Format("%w.df"): d decimals, right-aligned in w columns; a "-" only before a
// value that is not zero once rounded.
std::string FormatFixed(extended x, int w, int d, char sep = '.');

// Format("%w.pe"): p significant digits (1..18) in all, "E", the exponent's
// sign and at least three exponent digits, right-aligned in w columns.
std::string FormatScientific(extended x, int w, int p, char sep = '.');

// Format("%wd").
std::string FormatInteger(long long n, int w);

// FloatToStrF(x, ffExponent, precision, digits): `precision` significant
// digits (1..18), "E", the exponent's sign and at least `digits` exponent
// digits; a "-" only for negative values (0.0015, 3, 2 gives "1.50E-03").
std::string FloatToStrExponent(extended x, int precision, int digits, char sep = '.');

// One argument of Format: an integer for "%d", a real for "%f" and "%e".
struct FormatArg {
  FormatArg(int v) : IsInteger(true), Integer(v) {}
  FormatArg(long long v) : IsInteger(true), Integer(v) {}
  FormatArg(double v) : Real(v) {}
  FormatArg(extended v) : Real(v) {}
  bool IsInteger = false;
  long long Integer = 0;
  extended Real = 0;
};

// Format(pattern, args): the pattern with every "%[w][.p]f", "%[w][.p]e" and
// "%[w]d" replaced by the next argument in that form ("%%" is a "%"). A
// missing argument or one of the wrong kind raises EConvertError, as the
// platform's Format does.
std::string Format(const std::string& pattern, std::initializer_list<FormatArg> args, char sep = '.');

// Integer conversion like the platform's Val: optional leading blanks, optional
// sign, decimal digits or hexadecimal digits after "$", "x", "X", "0x", "0X";
// the value must fit 32 bits signed. Returns 0 on success, otherwise the 1-based
// position of the first character that could not be used (length + 1 when the
// text ended too early); `value` then holds the digits read before it.
int ValInt(const std::string& text, integer& value);

// Real conversion: optional leading blanks, optional sign, digits, optional "."
// with digits, optional "E"/"e" with optional sign and at least one digit; at
// least one mantissa digit. "." is the decimal mark whatever the locale. A value
// that overflows extended fails; one that underflows reads as 0. Returns 0 on
// success, otherwise the 1-based position of the offending character.
int ValReal(const std::string& text, extended& value);

// The one-by-one mode's R-factor change as typed, whatever the locale: the
// first "," is read as a decimal point, and a "." is one already (so "2,5e-7"
// and "2.5e-7" are alike, and a text with both is refused); only a finite
// value from 0 up to the largest single-precision value is taken.
bool ParseDeltaRF(std::string text, float& value);

}  // namespace svx

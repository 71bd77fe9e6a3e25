/*
 * Table-driven tests of the conversions between numbers and text. They cover the fixed,
 * scientific, integer and general forms used in reports, the printf-style screen forms and Format
 * patterns, tick-label exponents, and ValInt and ValReal with their error codes. Each table pairs
 * one input with the exact text expected. The message on each loop prints the value and the width,
 * so a failing row can be found.
 */
#include "NumText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Errors.h"

namespace svx {
namespace {

// Row shared by the report and screen fixed-form tables: value, minimum width w, decimals d and
// the exact expected text.
struct FixedCase {
  extended x;
  int w, d;
  const char* text;
};

// The width is a minimum: 123456.789 at width 3 prints all 8 characters. A carry can widen the
// text, as 99.9996 becomes the 7 characters "100.000". A negative value that rounds to zero keeps
// its minus. 2.5 at no decimals gives "2", where the screen form below gives "3".
TEST(NumText, FixedForm) {
  const FixedCase cases[] = {
      {0.0L, 8, 2, "    0.00"},
      {-0.0L, 8, 2, "   -0.00"},
      {-0.001L, 8, 2, "   -0.00"},
      {3.14159L, 7, 3, "  3.142"},
      {-12.5L, 12, 3, "     -12.500"},
      {0.00051L, 7, 3, "  0.001"},
      {2.5L, 4, 0, "   2"},
      {123456.789L, 3, 1, "123456.8"},
      {99.9996L, 6, 3, "100.000"},
      {1e20L, 25, 2, " 100000000000000000000.00"},
      {1.0L / 3.0L, 25, 20, "   0.33333333333333333300"},
      // Both sides of the 18-digit limit: every digit shown is exact below it,
      // and from the 19th significant digit on the digits print as 0.
      {9999999999999999.0L, 0, 0, "9999999999999999"},
      {0.5L, 0, 16, "0.5000000000000000"},
      {1.0L / 3.0L, 0, 17, "0.33333333333333333"},
      {123456789012345678901.0L, 0, 0, "123456789012345679000"},
      {-12345678901234567.375L, 0, 2, "-12345678901234567.40"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FixedText(c.x, c.w, c.d), c.text) << static_cast<double>(c.x) << ":" << c.w << ":" << c.d;
  }
}

// The decimals follow from the width: sign, digit, point, then width minus 9 decimals, then E,
// sign and four exponent digits. Width 15 gives 6 decimals, width 12 gives 3 and width 9 still
// gives 1. Width 30 would give 21 but stops at 17, so 18 significant digits are padded with
// blanks.
struct SciCase {
  extended x;
  int w;
  const char* text;
};

TEST(NumText, ScientificForm) {
  const SciCase cases[] = {
      {0.0L, 15, " 0.000000E+0000"},
      {-0.0L, 15, "-0.000000E+0000"},
      {1.5L, 15, " 1.500000E+0000"},
      {-1.5L, 15, "-1.500000E+0000"},
      {123456789.0L, 15, " 1.234568E+0008"},
      {9.99999951L, 15, " 1.000000E+0001"},
      {1e1000L, 15, " 1.000000E+1000"},
      {-2.5e-1234L, 15, "-2.500000E-1234"},
      {std::numeric_limits<extended>::max(), 15, " 1.189731E+4932"},
      {std::numeric_limits<extended>::denorm_min(), 15, " 3.645200E-4951"},
      {1.23456L, 12, " 1.235E+0000"},
      {1.23456L, 13, " 1.2346E+0000"},
      {1.23456L, 9, " 1.2E+0000"},
      {0.5L, 16, " 5.0000000E-0001"},
      {1.0L, 30, "     1.00000000000000000E+0000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SciText(c.x, c.w), c.text) << static_cast<double>(c.x) << ":" << c.w;
  }
  // The blank kept for a sign turns into the minus, so the length stays at the width.
  EXPECT_EQ(SciText(-1.0L, 15).size(), 15u);  // a negative value fills the width
}

// Right-justified in the width and never cut; without a width the text is as short as possible.
TEST(NumText, IntegersInWidth) {
  EXPECT_EQ(IntText(5, 3), "  5");
  EXPECT_EQ(IntText(-12, 3), "-12");
  EXPECT_EQ(IntText(1234, 3), "1234");
  EXPECT_EQ(IntText(7), "7");
}

// Up to 15 significant digits (2/3 gives 0.666666666666667). Below 1e-4 the form turns to an
// exponent, and at 1e15 the 16 digits do too. The optional argument replaces the decimal point.
TEST(NumText, GeneralForm) {
  EXPECT_EQ(GeneralText(10), "10");
  EXPECT_EQ(GeneralText(0), "0");
  EXPECT_EQ(GeneralText(0.5L), "0.5");
  EXPECT_EQ(GeneralText(0.5L, ','), "0,5");
  EXPECT_EQ(GeneralText(-2.5L), "-2.5");
  EXPECT_EQ(GeneralText(0.0001L), "0.0001");
  EXPECT_EQ(GeneralText(0.00001L), "1E-5");
  EXPECT_EQ(GeneralText(1.5e-7L), "1.5E-7");
  EXPECT_EQ(GeneralText(1e15L), "1E15");
  EXPECT_EQ(GeneralText(123456789012345.0L), "123456789012345");
  EXPECT_EQ(GeneralText(2.0L / 3.0L), "0.666666666666667");
}

// FormatFloatInteger rounds to the nearest integer, and -0.4 gives "0" with no minus.
// FormatFloatExponent shows four significant digits and at least two exponent digits, three for
// 1e100.
TEST(NumText, PatternFormats) {
  EXPECT_EQ(FormatFloatInteger(5), "5");
  EXPECT_EQ(FormatFloatInteger(2.6L), "3");
  EXPECT_EQ(FormatFloatInteger(-0.4L), "0");
  EXPECT_EQ(FormatFloatExponent(12345.6L), "1.235E+04");
  EXPECT_EQ(FormatFloatExponent(12345.6L, ','), "1,235E+04");
  EXPECT_EQ(FormatFloatExponent(0), "0.000E+00");
  EXPECT_EQ(FormatFloatExponent(-0.00123L), "-1.230E-03");
  EXPECT_EQ(FormatFloatExponent(1e100L), "1.000E+100");
}

// The screen forms round the value's 18 significant digits, halves away from
// zero; the value just below 2.5 has 2.50000000000000000 as its 18 digits.
TEST(NumText, ScreenFixedForm) {
  // 0.125 to two places gives 0.13, so halves go away from zero. -0.001 keeps its minus because a
  // nonzero digit shows, and -0.000001 does not. 1e20 overruns width 12.
  const FixedCase cases[] = {
      {2.5L, 4, 0, "   3"},
      {-2.5L, 4, 0, "  -3"},
      {0.5L, 4, 0, "   1"},
      {std::nextafter(2.5L, 0.0L), 4, 0, "   3"},
      {0.125L, 4, 2, "0.13"},
      {3.0L, 4, 0, "   3"},
      {1234.56789L, 12, 5, "  1234.56789"},
      {1.0L / 3.0L, 12, 5, "     0.33333"},
      {2.0L / 3.0L, 12, 5, "     0.66667"},
      {99.999996L, 12, 5, "   100.00000"},
      {-0.001L, 12, 5, "    -0.00100"},
      {-0.000001L, 12, 5, "     0.00000"},  // no "-" before a shown zero
      {-0.4L, 4, 0, "   0"},
      {-0.0L, 3, 1, "0.0"},
      {0.04999L, 3, 1, "0.0"},
      {0.05L, 3, 1, "0.1"},
      {12.5L, 3, 1, "12.5"},
      {1e20L, 12, 5, "100000000000000000000.00000"},
      {123456789.123456789L, 12, 5, "123456789.12346"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatFixed(c.x, c.w, c.d), c.text) << static_cast<double>(c.x) << " %" << c.w << "." << c.d << "f";
  }
  // The separator argument replaces the point. NaN and infinity print in upper case,
  // right-justified.
  EXPECT_EQ(FormatFixed(-1.5L, 12, 5, ','), "    -1,50000");
  EXPECT_EQ(FormatFixed(std::numeric_limits<extended>::quiet_NaN(), 6, 1), "   NAN");
  EXPECT_EQ(FormatFixed(-std::numeric_limits<extended>::infinity(), 6, 1), "  -INF");
}

// 9.99996 rounds into the next decade, 1.000E+001. An exponent of 1000 takes four digits and needs
// width 13. At precision 1 only one digit shows and no point is printed.
TEST(NumText, ScreenScientificForm) {
  // "%e": the precision counts every significant digit; three exponent digits at least.
  const FixedCase cases[] = {
      {1234.5L, 12, 4, "  1.235E+003"},
      {-0.000123456L, 12, 4, " -1.235E-004"},
      {0.0L, 12, 4, "  0.000E+000"},
      {1e-100L, 12, 4, "  1.000E-100"},
      {9.99996L, 12, 4, "  1.000E+001"},
      {1e1000L, 13, 4, "  1.000E+1000"},
      {-2.5L, 13, 4, "  -2.500E+000"},
      {7.0L, 7, 1, " 7E+000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatScientific(c.x, c.w, c.d), c.text) << static_cast<double>(c.x) << " %" << c.w << "." << c.d << "e";
  }
  EXPECT_EQ(FormatScientific(0.5L, 12, 4, ','), "  5,000E-001");
}

// Arguments 3 and 2 are the significant digits and the least exponent digits. Negative zero prints
// with no sign, and an exponent wider than two digits is not cut.
TEST(NumText, TickLabelExponentForm) {
  struct Case {
    extended x;
    char sep;
    const char* text;
  };
  const Case cases[] = {
      {0.0015L, '.', "1.50E-03"},  {-0.0015L, '.', "-1.50E-03"}, {0.0L, '.', "0.00E+00"},
      {-0.0L, '.', "0.00E+00"},    {9.996L, '.', "1.00E+01"},    {1e-100L, '.', "1.00E-100"},
      {0.0015L, ',', "1,50E-03"},  {12345.0L, '.', "1.23E+04"},  {0.995, '.', "9.95E-01"},
      {-7.25L, ',', "-7,25E+00"},  {1e1000L, '.', "1.00E+1000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FloatToStrExponent(c.x, 3, 2, c.sep), c.text) << static_cast<double>(c.x);
  }
  // The last argument, 4, here sets the least number of exponent digits to four.
  EXPECT_EQ(FloatToStrExponent(5.0L, 3, 4), "5.00E+0000");  // four exponent digits at least
}

// Format fills each conversion from the list in order. A %d given a real, a %f given an integer,
// too few values or an unknown conversion letter each throw EConvertError. "%%" prints one percent
// sign.
TEST(NumText, ScreenFormatPatterns) {
  EXPECT_EQ(FormatInteger(5, 3), "  5");
  EXPECT_EQ(FormatInteger(-12, 4), " -12");
  EXPECT_EQ(FormatInteger(12345, 3), "12345");
  EXPECT_EQ(Format("Ycalc. = %12.5f", {1.5L}), "Ycalc. =      1.50000");
  EXPECT_EQ(Format(";  PC = %3.1f", {45.25}, ','), ";  PC = 45,3");
  EXPECT_EQ(Format("N = %4d;  F = %6.1f", {7, -2.2e22L}), "N =    7;  F = -22000000000000000000000.0");
  EXPECT_EQ(Format("RMSE = %12.4e", {0.000123456L}), "RMSE =   1.235E-004");
  EXPECT_EQ(Format("%3d%%", {50}), " 50%");
  EXPECT_EQ(Format("no numbers", {}), "no numbers");
  EXPECT_THROW(Format("%3d", {1.5}), EConvertError);
  EXPECT_THROW(Format("%4.0f", {3}), EConvertError);
  EXPECT_THROW(Format("%4.0f and %4.0f", {3.0}), EConvertError);
  EXPECT_THROW(Format("%4.0x", {3.0}), EConvertError);
}

// Row for ValInt: the text, the expected return code and the value left in the output.
struct IntCase {
  const char* text;
  int code;
  integer value;
};

// A code of 0 means success. Otherwise it is the 1-based position of the first character that
// could not be taken, and the value holds what was read before it. In "12a" the code is 3 and the
// value 12. A trailing blank or a tab is refused. Overflow stops at the digit that would overflow:
// "2147483648" gives code 10 with 214748364. "$", "x", "X" and "0x" mark hexadecimal.
TEST(NumText, IntegerConversion) {
  const IntCase cases[] = {
      {"12", 0, 12},          {"  -7", 0, -7},       {"+3", 0, 3},
      {"$1F", 0, 31},         {"x1f", 0, 31},        {"X1F", 0, 31},
      {"0x10", 0, 16},        {"0X10", 0, 16},       {"-$10", 0, -16},
      {"2147483647", 0, 2147483647},                 {"-2147483648", 0, -2147483647 - 1},
      {"2147483648", 10, 214748364},                 {"$80000000", 9, 0x8000000},
      {"", 1, 0},             {"   ", 4, 0},         {"12a", 3, 12},
      {"1.5", 2, 1},          {"5 ", 2, 5},          {"+", 2, 0},
      {"$", 2, 0},            {"\t5", 1, 0},
  };
  for (const auto& c : cases) {
    // Starting at -99 shows that the output is written even when the text is refused, as "" leaves
    // 0.
    integer v = -99;
    EXPECT_EQ(ValInt(c.text, v), c.code) << '"' << c.text << '"';
    EXPECT_EQ(v, c.value) << '"' << c.text << '"';
  }
}

// Row for ValReal: the text, whether it must parse, and the exact value expected when it does.
struct RealCase {
  const char* text;
  bool ok;
  extended value;
};

// Leading blanks are taken but trailing ones are not. Underflow to 0 counts as success, while a
// value past the long double maximum fails, so 1E4932 parses and 2E4932 does not. Commas, "inf"
// and hex are refused.
TEST(NumText, RealConversion) {
  const RealCase cases[] = {
      {"1.5", true, 1.5L},      {".5", true, 0.5L},      {"1.", true, 1.0L},
      {"-2e3", true, -2000.0L}, {"  3", true, 3.0L},     {"+.5E+2", true, 50.0L},
      {"1e-5000", true, 0.0L},  {"1E4932", true, 1e4932L},
      {"1e", false, 0},         {"e5", false, 0},        {".", false, 0},
      {"1.5.", false, 0},       {"1,5", false, 0},       {"1e5000", false, 0},
      {"2E4932", false, 0},     {"3 ", false, 0},        {"", false, 0},
      {"   ", false, 0},        {"inf", false, 0},       {"0x10", false, 0},
  };
  for (const auto& c : cases) {
    extended v = -99;
    const int code = ValReal(c.text, v);
    EXPECT_EQ(code == 0, c.ok) << '"' << c.text << '"';
    // The value is compared only on success; the rows do not fix what is left after a failure.
    if (c.ok) {
      EXPECT_EQ(v, c.value) << '"' << c.text << '"';
    }
  }
  extended v = 0;
  // The code is the position of the second point, the first character not taken.
  EXPECT_EQ(ValReal("1.5.", v), 4);
  EXPECT_EQ(ValReal("-0", v), 0);
  // The minus of "-0" must survive as the sign bit of a zero.
  EXPECT_TRUE(std::signbit(v));
  EXPECT_EQ(ValReal("0.1", v), 0);
  EXPECT_EQ(v, 0.1L);  // correctly rounded to extended, not to double
}

}  // namespace
}  // namespace svx

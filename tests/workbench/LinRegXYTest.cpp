/*
 * Tests the regression of Yexp against Ycalc and the window that plots it. LinReg, BandHalfWidth,
 * SetDecimSepar, ReadRegRow and FitStatisticsLine are checked against hand arithmetic. The
 * TFormLinRegXY fixture writes CURRENT<n>.REG files, loads them through dataOpenFile or
 * ComboBoxBlockChange, renders the window and samples pixels at places worked out from the
 * coordinate mapping given with kFourRows. Mouse events are sent straight to the form to check the
 * point readout in its status panels and the marked point. The fixture's SetTables call comes
 * before each load, and tests that switch to a second file call it again with a second entry.
 */
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLocale>
#include <QMouseEvent>
#include <QStatusBar>

#include <cmath>
#include <filesystem>
#include <functional>

#include "LinRegXY.h"
#include "MDIFrame.h"
#include "PlotTestSupport.h"

namespace svx::test {
namespace {

// Results are long double (extended), so 1e-15 is a tight tolerance that still leaves room for
// rounding.
constexpr extended kTol = 1e-15L;

TEST(LinReg, StatisticsAgainstHandArithmetic) {
  // Means 2.5 and 2.75, Sxy = 5.5, Sxx = 5: b = 1.1, a = 0; residuals -0.1,
  // 0.8, -1.3, 0.6 (SSR 2.7); r = 22 / sqrt(700); F = (484/700) 2 / (216/700).
  const LinRegResult r = LinReg({1, 2, 3, 4}, {1, 3, 2, 5});
  EXPECT_NEAR(r.b, 1.1L, kTol);
  EXPECT_NEAR(r.a, 0, kTol);
  EXPECT_NEAR(r.r, 22 / std::sqrt(700.0L), kTol);
  // F is a quotient of derived sums, so it gets a looser tolerance than the other values.
  EXPECT_NEAR(r.F, 968.0L / 216, 1e-14L);
  const extended s = std::sqrt(1.35L);
  EXPECT_NEAR(r.s, s, kTol);
  EXPECT_NEAR(r.SEb, s / std::sqrt(5.0L), kTol);
  EXPECT_NEAR(r.SEa, s * std::sqrt(1.5L), kTol);  // s sqrt(30 / (4 * 5))
  EXPECT_NEAR(r.RMSE, s * std::sqrt(0.5L), kTol);  // (N - 2) / N as a real division
  EXPECT_NEAR(r.MeanX, 2.5L, kTol);
  EXPECT_NEAR(r.Sxx, 5, kTol);
  // Yexp against Ycalc itself: |X - Y| = 0, 1, 1, 1.
  EXPECT_NEAR(r.MAE, 0.75L, kTol);
  // 1 - 3/5: the squared differences 0, 1, 1, 1 add up to 3, set against Sxx of 5.
  EXPECT_NEAR(r.R2abs, 1 - 3.0L / 5, kTol);
  EXPECT_NEAR(r.RMSEabs, std::sqrt(0.75L), kTol);
  ASSERT_EQ(r.Fitted.size(), 4u);
  // The fitted value at x = 3 is 0 + 1.1 * 3 = 3.3.
  EXPECT_NEAR(r.Fitted[2], 3.3L, kTol);
}

TEST(LinReg, PerfectCorrelationsTakeTheFallbackOfF) {
  // Exact lines give r = 1 or -1, s = 0 and the fixed fallback F in place of a quotient.
  const LinRegResult up = LinReg({1, 2, 3}, {2, 4, 6});
  EXPECT_EQ(up.r, 1);
  EXPECT_EQ(up.F, -2.2E22L);
  EXPECT_EQ(up.b, 2);
  EXPECT_EQ(up.s, 0);
  const LinRegResult down = LinReg({1, 2, 3}, {6, 4, 2});
  EXPECT_EQ(down.r, -1);
  EXPECT_EQ(down.F, -2.2E22L);
  // Points on a line whose rounding leaves r^2 above 1: still the fallback,
  // never a huge negative F.
  std::vector<extended> x = {0.1L, 0.2L, 0.3L}, y;
  // y = 3.5 x + 0.5, computed in long double; the assertion that follows confirms that rounding
  // did push r squared above 1.
  for (extended v : x) y.push_back(0.7L * 5 * v + 0.1L * 5);
  const LinRegResult rounded = LinReg(x, y);
  ASSERT_GT(rounded.r * rounded.r, 1) << "the case this checks";
  EXPECT_EQ(rounded.F, -2.2E22L);
}

TEST(LinReg, FallbacksOfEqualValues) {
  // All Ycalc equal: no slope (3.2E32) and no correlation (-0.0); no standard errors.
  const LinRegResult r = LinReg({2, 2, 2}, {1, 2, 4});
  EXPECT_EQ(r.b, 3.2E32L);
  EXPECT_EQ(r.r, 0);
  // EXPECT_EQ cannot tell -0.0 from 0, so the sign bit is checked separately.
  EXPECT_TRUE(std::signbit(r.r));
  EXPECT_EQ(r.SEa, 0);
  EXPECT_EQ(r.SEb, 0);
  EXPECT_EQ(r.R2abs, 0);
}

TEST(LinReg, TheBandTakesStudentsTForNMinus2DegreesOfFreedom) {
  // t(0.975, N - 2) from a printed table: three decimals, so a few parts in
  // ten thousand.
  const struct {
    int n;
    extended t;
  } table[] = {{3, 12.706L}, {4, 4.303L}, {5, 3.182L}, {10, 2.306L}, {12, 2.228L}, {32, 2.042L}};
  for (const auto& c : table) {
    SCOPED_TRACE(c.n);
    // x = 1..n, y = x + 0.1 (-1)^x: Sxx = n (n^2 - 1) / 12 about the mean (n + 1) / 2.
    std::vector<extended> x, y;
    for (int i = 1; i <= c.n; ++i) {
      x.push_back(i);
      // The alternating ±0.1 keeps the residuals from being zero, so s > 0; for n = 3, y is 0.9,
      // 2.1 and 2.9.
      y.push_back(i + (i % 2 == 0 ? 0.1L : -0.1L));
    }
    const LinRegResult r = LinReg(x, y);
    const extended n = c.n, mean = (n + 1) / 2, sxx = n * (n * n - 1) / 12;
    ASSERT_NEAR(r.MeanX, mean, 1e-15L);
    ASSERT_NEAR(r.Sxx, sxx, 1e-12L);
    EXPECT_NEAR(r.T975, c.t, 5e-4L);
    // The band is checked at the mean, at the first x and past the data at n + 2, where the (at -
    // mean)^2 term grows.
    for (extended at : {mean, extended(1), n + 2}) {
      const extended h = c.t * r.s * std::sqrt(1 / n + (at - mean) * (at - mean) / sxx);
      // A ratio is compared because the band's width changes with n; 3e-4 covers the table's three
      // decimals.
      EXPECT_NEAR(BandHalfWidth(r, c.n, at) / h, 1, 3e-4L) << static_cast<double>(at);
    }
  }
}

TEST(RegFile, DecimalMarksAndFixedColumns) {
  const struct {
    const char* in;
    char sep;
    const char* out;
  } marks[] = {{"1,5", '.', "1.5"},   {"1.5", ',', "1,5"},     {"1,5.2", '.', "1.5.2"},
               {"1.5,2", ',', "1,5,2"} /* "," first, then "." */, {"15", ',', "15"}};
  for (const auto& m : marks) {
    std::string text = m.in;
    SetDecimSepar(text, m.sep);
    EXPECT_EQ(text, m.out) << m.in;
  }
  // Ycalc in characters 1-14, Yexp in 16-29, the point number in 31-35.
  const struct {
    const char* line;
    bool ok;
    RegRow row;
  } rows[] = {
      {" 1.25000E+0000  1.50000E+0000     1", true, {1.25L, 1.5L, 1}},
      {"-2.50000E+0000 -2.00000E+0000    12", true, {-2.5L, -2.0L, 12}},
      {" 1,25000E+0000  1,50000E+0000     3", true, {1.25L, 1.5L, 3}},
      {"          2.5            7     $A", true, {2.5L, 7, 10}},
      {"File [CURRENT1.REG] Ycalc. Yexp. ExpPoinNo", false, {}},
      {"", false, {}},
      {" 1.25000E+0000  1.50000E+0000", false, {}},  // no point number
      {" 1.25000E+0000  1.5000xE+0000     1", false, {}},
      {" 1.25000E+0000  1.50000E+0000   1.0", false, {}},
      {" 1.25000E+0000  1.50000E+0000      ", false, {}},
  };
  for (const auto& r : rows) {
    // row is read only when the line is accepted; rejected lines are not checked further.
    RegRow row;
    EXPECT_EQ(ReadRegRow(r.line, row), r.ok) << '"' << r.line << '"';
    if (!r.ok) continue;
    EXPECT_EQ(row.Ycalc, r.row.Ycalc) << r.line;
    EXPECT_EQ(row.Yexp, r.row.Yexp) << r.line;
    EXPECT_EQ(row.Point, r.row.Point) << r.line;
  }
}

// Four rows (Ycalc, Yexp): (1, 1.1), (2, 1.9), (3, 3.2), (4, 3.8): b = 0.94,
// a = 0.15, SSR = 0.082. At a client of 427 x 273 Ycalc 1..4 maps to
// 84 + 295 (x - 1) / 3 and Yexp 1.1..3.8 to 225 - 177 (y - 1.1) / 2.7.
const char* const kFourRows =
    "File [CURRENT1.REG] Ycalc. Yexp. ExpPoinNo\n"
    " 1.00000E+0000  1.10000E+0000     1\n"
    " 2.00000E+0000  1.90000E+0000     2\n"
    "\n"
    " 3.00000E+0000  3.20000E+0000     3\n"
    " damaged line\n"
    " 4.00000E+0000  3.80000E+0000     4\n";

// The constructor sets the tables before anything loads, and 427 x 273 is the client size on which
// the pixel mapping with kFourRows is worked out.
class LinRegXYTest : public PlotTest {
 protected:
  LinRegXYTest() : form(E, host_) {
    SetTables({{1}}, {4});
    form.resize(427, 273);
  }
  void Click(const QPoint& at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Only a left-button press is sent, with its global position from mapToGlobal; no release
    // follows.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), form.mapToGlobal(QPointF(at)), Qt::LeftButton,
                      Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(&form, &press);
  }
  TFormLinRegXY form;
};

TEST_F(LinRegXYTest, ALoadReadsTheRowsAndComputesTheLine) {
  Write("CURRENT1.REG", kFourRows);
  form.dataOpenFile();
  EXPECT_TRUE(boxes_.Asked.empty());
  EXPECT_EQ(E.RegPlotReady, 1);
  EXPECT_EQ(form.N(), 4);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("P L O T :   Yexp.  vs  Ycalc.;  File: CURRENT1.REG"));
  EXPECT_NEAR(form.Statistics().b, 0.94L, 1e-15L);
  EXPECT_NEAR(form.Statistics().a, 0.15L, 1e-15L);
  EXPECT_NEAR(form.Statistics().s, std::sqrt(0.041L), 1e-15L);
  // The format is a (SEa) + b (SEb), N padded to four places, then R2, F, s and RMSE in their
  // fixed widths.
  EXPECT_EQ(form.StatisticsLine1(),
            QStringLiteral("Y = 0.150(0.248) + 0.940(0.091)*X;  N =    4;  R2 = 0.9818;  F =  107.8;  s = 0.2025;  "
                           "RMSE =   1.432E-001"));
  // |X - Y| = 0.1, 0.1, 0.2, 0.2: R2abs = 1 - 0.1 / 5, MAE = 0.15, RMSEabs = sqrt(0.1 / 4).
  EXPECT_EQ(form.StatisticsLine2(), QStringLiteral("R2abs = 0.9800;  MAE =    1.500E-001;  RMSEabs =   1.581E-001"));
}

TEST_F(LinRegXYTest, TheDrawingOfPointsAndFrame) {
  Write("CURRENT1.REG", kFourRows);
  form.dataOpenFile();
  const QImage image = Render(form);
  // The frame's corners are at (72, 36) and (391, 237).
  for (QPoint corner : {QPoint(72, 36), QPoint(391, 36), QPoint(391, 237), QPoint(72, 237)}) {
    EXPECT_EQ(image.pixel(corner), kBlack) << corner.x() << "," << corner.y();
  }
  // x ticks at 84 + 73.75 i rounded: 157.75 to 158 (the residual window truncates to 157).
  EXPECT_EQ(image.pixel(158, 234), kBlack);
  EXPECT_EQ(image.pixel(157, 234), kWhite);
  // The circle of (4, 3.8), radius 5 about (379, 48), filled white.
  for (QPoint p : {QPoint(374, 48), QPoint(384, 48), QPoint(379, 43), QPoint(379, 53)}) {
    EXPECT_EQ(image.pixel(p), kBlack) << p.x() << "," << p.y();
  }
  // Four black points on the circle, with white at its centre, show a white-filled outline.
  EXPECT_EQ(image.pixel(379, 48), kWhite);
  // The regression line through the fitted value 1.09 at the left edge, 225.66.
  EXPECT_GT(CountColour(image, kRed, QRect(90, 222, 4, 6)), 0);
  // Yexp = Ycalc + 3s at Ycalc 2: 2.607, at (182.3, 126.2).
  EXPECT_GT(CountColour(image, qRgb(192, 220, 192), QRect(178, 120, 10, 12)), 0);
  // More than 100 grey pixels show that the band was drawn.
  EXPECT_GT(CountColour(image, kGray), 100) << "the band";
}

// Pixels of a navy text, whose edges the smoothing blends with white.
int Bluish(const QImage& image, const QRect& region) {
  // A pixel counts only if blue beats red and green by more than 60: (0, 0, 128) counts, but an
  // edge pixel blended to (150, 150, 200) does not.
  int n = 0;
  for (int y = region.top(); y <= region.bottom(); ++y) {
    for (int x = region.left(); x <= region.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.blue() > c.red() + 60 && c.blue() > c.green() + 60) ++n;
    }
  }
  return n;
}

TEST_F(LinRegXYTest, TheSecondStatisticsLineStandsAboveTheFirst) {
  // Wide enough for both lines where they belong: left at
  // (2 * 84 + 3 * 1204 / 4) / 2 = 535.5, top at (2 * 225 - 177 / 4) / 2 = 202.9;
  // the second line 2 * 12 pixels higher, at 178.
  form.resize(1336, 273);
  Write("CURRENT1.REG", kFourRows);
  form.dataOpenFile();
  const QImage image = Render(form);
  // Each band is 14 rows deep from the place worked out above, so both lines must be found where
  // the sums put them.
  EXPECT_GT(Bluish(image, QRect(535, 202, 150, 14)), 30);
  EXPECT_GT(Bluish(image, QRect(535, 178, 150, 14)), 30);
  EXPECT_EQ(Bluish(image, QRect(400, 0, 135, 273)), 0) << "nothing left of 535";
}

// The columns that hold navy text in the rows given.
std::pair<int, int> BluishColumns(const QImage& image, int top, int height) {
  // -1 for both results means no column in the rows held navy text.
  int first = -1, last = -1;
  for (int x = 0; x < image.width(); ++x) {
    if (Bluish(image, QRect(x, top, 1, height)) == 0) continue;
    if (first < 0) first = x;
    last = x;
  }
  return {first, last};
}

TEST_F(LinRegXYTest, StatisticsLinesMoveLeftAndThenShrinkToStayInTheWindow) {
  Write("CURRENT1.REG", kFourRows);
  // The window at its size when the program makes it, at 960 wide, and wide.
  for (QSize size : {QSize(582, 488), QSize(960, 488), QSize(1400, 488)}) {
    SCOPED_TRACE(size.width());
    form.resize(size);
    form.dataOpenFile();
    const QImage image = Render(form);
    // The plot is the client minus 132 columns and 96 rows; at 582 x 488 that gives W = 450 and H
    // = 392, so preferred = (168 + 337) / 2 = 252 and top = (880 - 98) / 2 = 391.
    const int W = size.width() - 36 - 96, H = size.height() - 96;
    const int preferred = (2 * 84 + 3 * W / 4) / 2, top = (2 * (size.height() - 48) - H / 4) / 2;
    for (int line = 0; line < 2; ++line) {
      const auto [first, last] = BluishColumns(image, top - 24 * line + 2, 9);
      ASSERT_GE(first, 0) << "line " << line + 1 << " drawn";
      EXPECT_GE(first, 48) << "no further left than the left margin";
      EXPECT_LE(first, preferred + 3) << "no further right than its place";
      EXPECT_LT(last, size.width() - 1) << "line " << line + 1 << " ends inside the window";
    }
  }
}

TEST(StatisticsLine, MovedLeftAsFarAsNeededAndOnlyThenSmaller) {
  // A line 40 pixels wide a point; its place is at 200, the left margin at 84.
  const auto width = [](qreal size) { return static_cast<int>(40 * size); };
  const struct {
    int right;
    int left;
    qreal size;
  } cases[] = {
      {600, 200, 9},   // fits where it belongs (200 + 360 <= 600)
      {500, 140, 9},   // moved left until it ends at the edge
      {444, 84, 9},    // exactly from the margin to the edge
      {443, 103, 8.5},  // one pixel short: smaller, and as far right as it then fits
      {320, 100, 5.5},
      {150, 84, 4},     // nothing fits: the smallest size, from the margin
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.right);
    const StatisticsPlace place = FitStatisticsLine(200, 84, c.right, width);
    EXPECT_EQ(place.PointSize, c.size);
    EXPECT_EQ(place.Left, c.left);
  }
}

TEST_F(LinRegXYTest, TheBandIsStudentsAtThreePoints) {
  // (1, 1), (2, 2.1), (3, 2.9): b = 0.95, a = 0.1, SSR = 0.015, s = sqrt(0.015);
  // at Ycalc 2 (the mean) h = t s / sqrt(3) with t(0.975, 1) = 12.706: 0.898,
  // where 1.96 would give 0.139. Yexp 1..2.9 maps to 225 - 177 (y - 1) / 1.9.
  Write("CURRENT1.REG",
        "File [CURRENT1.REG] Ycalc. Yexp. ExpPoinNo\n"
        " 1.00000E+0000  1.00000E+0000     1\n"
        " 2.00000E+0000  2.10000E+0000     2\n"
        " 3.00000E+0000  2.90000E+0000     3\n");
  form.dataOpenFile();
  const QImage image = Render(form);
  const double h = 12.706 * std::sqrt(0.015) / std::sqrt(3.0);
  const int upper = static_cast<int>(std::lround(225 - 177 * (2 + h - 1) / 1.9));
  const int narrow = static_cast<int>(std::lround(225 - 177 * (2 + 0.139 - 1) / 1.9));
  // Ycalc 2 stands at 84 + 295 / 2 = 231.5, rounded to 232.
  EXPECT_GT(CountColour(image, kGray, QRect(232, upper - 1, 1, 3)), 0) << upper;
  // No grey may appear where a normal 1.96 factor would put the band.
  EXPECT_EQ(CountColour(image, kGray, QRect(226, narrow - 3, 12, 7)), 0) << narrow;
}

TEST_F(LinRegXYTest, EveryLoadEmptiesTheStatusBar) {
  SetTables({{1}}, {4, 4});
  Write("CURRENT1.REG", kFourRows);
  const struct {
    const char* what;
    std::function<void()> load;
  } cases[] = {
      {"the same file again", [&] { form.dataOpenFile(); }},
      {"a file of too few rows",
       [&] {
         Write("CURRENT2.REG", "File [CURRENT2.REG] Ycalc. Yexp. ExpPoinNo\n 1.0 1.0 1\n");
         form.ComboBoxBlockChange(1);
       }},
      {"a missing file",
       [&] {
         std::filesystem::remove(file("CURRENT2.REG"));
         // Yes answers the warning about the missing file.
         boxes_.Answer(BoxResult::Yes);
         form.ComboBoxBlockChange(1);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each round first reloads file 1 and hovers over the 4th point, so all panels hold text
    // before the load under test.
    form.ComboBoxBlockChange(0);
    Render(form);
    MoveMouse(&form, QPoint(379, 48));
    ASSERT_EQ(form.PanelText(0), QStringLiteral("4th Point"));
    ASSERT_FALSE(form.PanelText(2).isEmpty());
    c.load();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(form.PanelText(i), QString()) << "panel " << i;
  }
}

TEST_F(LinRegXYTest, AClickMarksThePointAndAClickElsewhereClearsIt) {
  Write("CURRENT1.REG", kFourRows);
  form.dataOpenFile();
  Render(form);
  // (382, 51) lies 3 pixels from the point at (379, 48) and still selects it; the readout shows
  // the click's own coordinates and their difference, 4.03051 - 3.75424 = 0.27627.
  Click(QPoint(382, 51));
  EXPECT_EQ(form.SelectedPoint, 4);
  EXPECT_EQ(form.PanelText(2),
            QStringLiteral("Ycalc.  =      4.03051;     Yexp. =      3.75424;     D =      0.27627"));
  QImage image = Render(form);
  // A marked point is filled lime while its outline stays black.
  EXPECT_EQ(image.pixel(379, 48), kLime);
  EXPECT_EQ(image.pixel(379, 43), kBlack);
  Click(QPoint(200, 100));
  EXPECT_EQ(form.SelectedPoint, 0);
  image = Render(form);
  EXPECT_EQ(image.pixel(379, 48), kWhite);
  Click(QPoint(379, 48));
  // The click first marks point 4 again, so the reload must clear it.
  form.dataOpenFile();
  EXPECT_EQ(form.SelectedPoint, 0) << "every load clears the mark";
}

TEST_F(LinRegXYTest, ReadoutInItsOwnStatusBar) {
  Write("CURRENT1.REG", kFourRows);
  form.dataOpenFile();
  MoveMouse(&form, QPoint(84, 225));
  // Before rendering, the points have no screen positions, so no point is found.
  EXPECT_TRUE(form.PanelText(2).isEmpty()) << "nothing drawn yet";
  Render(form);
  const struct {
    QPoint at;
    const char* point;
  } cases[] = {{{84, 225}, "1st Point."}, {{88, 221}, "1st Point."}, {{89, 225}, ""},
               {{182, 173}, "2nd Point"},  {{379, 48}, "4th Point"},  {{250, 60}, ""}};
  for (const auto& c : cases) {
    MoveMouse(&form, c.at);
    EXPECT_EQ(form.PanelText(0), QString::fromLatin1(c.point)) << c.at.x() << "," << c.at.y();
  }
  MoveMouse(&form, QPoint(379, 48));
  EXPECT_EQ(form.PanelText(2),
            QStringLiteral("Ycalc.  =      4.00000;     Yexp. =      3.80000;     D =      0.20000"));
  // The readout goes to the plot's own status bar, not the main window's.
  EXPECT_EQ(Form().PanelText(2), QString()) << "not the main window's";
  // Ctrl alone: no readout.
  QMouseEvent ctrl(QEvent::MouseMove, QPointF(84, 225), form.mapToGlobal(QPointF(84, 225)), Qt::NoButton,
                   Qt::NoButton, Qt::ControlModifier);
  QCoreApplication::sendEvent(&form, &ctrl);
  // A move with Ctrl held leaves the previous text in place.
  EXPECT_EQ(form.PanelText(0), QStringLiteral("4th Point"));
}

TEST_F(LinRegXYTest, AMissingFileKeepsWhatTheWindowHad) {
  SetTables({{1}}, {4, 4});
  Write("CURRENT1.REG", kFourRows);
  form.dataOpenFile();
  Render(form);
  Click(QPoint(379, 48));
  ASSERT_EQ(form.SelectedPoint, 4);
  boxes_.Answer(BoxResult::Yes);
  // The combo box signal is emitted directly so the load runs as it would from a user's choice;
  // file 2 was never written.
  form.ComboBoxBlock->activated(1);
  ASSERT_EQ(boxes_.Asked.size(), 1u);
  EXPECT_EQ(boxes_.Asked[0].Text, QStringLiteral("PLOT Yexp. vs Ycalc.: Cannot find file CURRENT2.REG"));
  EXPECT_EQ(boxes_.Asked[0].Caption, QStringLiteral("Warning"));
  EXPECT_EQ(boxes_.Asked[0].Buttons, BoxButtons::Yes);
  // The missing file clears the ready flag but keeps the points, the mark, the title and the
  // drawing.
  EXPECT_EQ(E.RegPlotReady, 0);
  EXPECT_EQ(form.N(), 4);
  EXPECT_EQ(form.SelectedPoint, 4);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("P L O T :   Yexp.  vs  Ycalc.;  File: CURRENT1.REG"));
  const QImage image = Render(form);
  EXPECT_EQ(image.pixel(379, 48), kLime);
}

TEST_F(LinRegXYTest, ALoadPastTheMissingFileStartsEmpty) {
  SetTables({{1}}, {4, 2});
  Write("CURRENT1.REG", kFourRows);
  Write("CURRENT2.REG", "File [CURRENT2.REG] Ycalc. Yexp. ExpPoinNo\n 1.0 1.0 1\n");
  form.dataOpenFile();
  Render(form);
  form.ComboBoxBlockChange(1);
  // Too few rows load silently, empty the statistics and drawing, and still change the title.
  EXPECT_TRUE(boxes_.Asked.empty()) << "fewer than three rows: no message";
  EXPECT_EQ(E.RegPlotReady, 0);
  EXPECT_EQ(form.N(), 0);
  EXPECT_EQ(form.Statistics().s, 0);
  EXPECT_TRUE(form.Drawn().Empty());
  EXPECT_EQ(form.windowTitle(), QStringLiteral("P L O T :   Yexp.  vs  Ycalc.;  File: CURRENT2.REG"));
  const QImage image = Render(form);
  // Everything in the plot area must be white.
  EXPECT_EQ(CountOther(image, kWhite, QRect(0, 30, 427, 170)), 0) << "nothing of the first data set";
}

TEST_F(LinRegXYTest, EqualValuesShowTheirBoxAndDrawNothing) {
  Write("CURRENT1.REG",
        "File [CURRENT1.REG] Ycalc. Yexp. ExpPoinNo\n"
        " 1.00000E+0000  2.00000E+0000     1\n"
        " 1.00000E+0000  3.00000E+0000     2\n"
        " 1.00000E+0000  4.00000E+0000     3\n");
  boxes_.Answer(BoxResult::Yes);
  form.dataOpenFile();
  // Equal Ycalc values bring a box and no drawing, but the rows still set the ready flag.
  EXPECT_EQ(boxes_.Texts(), QStringList{"PLOT Y vs X: Could not plot data set: min = max."});
  EXPECT_EQ(E.RegPlotReady, 1) << "enough rows, though nothing to draw";
  const QImage image = Render(form);
  EXPECT_EQ(CountOther(image, kWhite, QRect(0, 0, 427, 200)), 0);
}

TEST_F(LinRegXYTest, CommasLoadLikePointsUnderEitherSeparator) {
  const std::string commas =
      "File [CURRENT1.REG] Ycalc. Yexp. ExpPoinNo\n"
      " 1,00000E+0000  1,10000E+0000     1\n"
      " 2,00000E+0000  1,90000E+0000     2\n"
      " 3,00000E+0000  3,20000E+0000     3\n"
      " 4,00000E+0000  3,80000E+0000     4\n";
  for (QLocale::Language language : {QLocale::German, QLocale::English}) {
    // The file must read the same under German and English defaults, whichever decimal mark it
    // uses.
    QLocale::setDefault(QLocale(language, language == QLocale::German ? QLocale::Germany : QLocale::UnitedStates));
    for (const std::string& text : {commas, std::string(kFourRows)}) {
      Write("CURRENT1.REG", text);
      form.dataOpenFile();
      EXPECT_EQ(form.N(), 4);
      EXPECT_NEAR(form.Statistics().b, 0.94L, 1e-15L);
    }
    // The screen texts take the locale's separator.
    EXPECT_EQ(form.StatisticsLine1().left(9), language == QLocale::German ? "Y = 0,150" : "Y = 0.150");
  }
}

TEST_F(LinRegXYTest, ClosingHidesTheWindowAndClearsTheReadyFlag) {
  Write("CURRENT1.REG", kFourRows);
  TMainForm& f = Form();
  // The global pointer makes ReloadRegressionWindow act on this form; it is reset at the end.
  FormLinRegXY = &form;
  f.ReloadRegressionWindow();
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(E.RegPlotReady, 1);
  // Closing hides the window and clears the ready flag.
  form.close();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(E.RegPlotReady, 0);
  // A load of too few rows leaves it hidden.
  Write("CURRENT1.REG", "File [CURRENT1.REG] Ycalc. Yexp. ExpPoinNo\n");
  f.ReloadRegressionWindow();
  EXPECT_FALSE(form.isVisible());
  // Shown again after a good load; the next reload hides it first.
  Write("CURRENT1.REG", kFourRows);
  f.ReloadRegressionWindow();
  EXPECT_TRUE(form.isVisible());
  FormLinRegXY = nullptr;
}

TEST_F(LinRegXYTest, TheRunsFilesOfTheSamples) {
  // Each sample's run writes its .REG file, which is then loaded as block 1 or 2.
  RunExample("TEST.DAT");
  form.dataOpenFile();
  EXPECT_TRUE(boxes_.Asked.empty());
  EXPECT_EQ(form.N(), 12);
  EXPECT_GT(form.Statistics().r, 0.999L);
  EXPECT_NEAR(form.Statistics().b, 1, 0.01L);
  EXPECT_GT(CountColour(Render(form), kBlack), 100);
  RunExample("H2A.DAT");
  form.ComboBoxBlockChange(1);
  EXPECT_TRUE(boxes_.Asked.empty());
  EXPECT_EQ(form.N(), 25);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("P L O T :   Yexp.  vs  Ycalc.;  File: CURRENT2.REG"));
}

}  // namespace
}  // namespace svx::test

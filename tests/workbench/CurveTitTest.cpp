/*
 * Checks how the titration-curve window plots an ECP file and what it shows in its panels, using a
 * fixture from PlotTestSupport that writes files, renders widgets to images and records message
 * boxes. Each test writes CURRENT1.ECP, builds a fresh form through Window(), then reads pixel
 * colours or panel text. The layout puts the plot between x 84 and 379 and y 48 and 225 at the
 * default client size. Experimental points are drawn as black circles, while calculated rows
 * become a purple spline or red dots. The remaining cases cover unplottable files, extreme ranges,
 * the tick helper and creation from the main window.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QMdiSubWindow>

#include <cmath>
#include <string>

#include "CurveTit.h"
#include "MDIFrame.h"
#include "PlotTestSupport.h"

namespace svx::test {
namespace {

// An ECP file: the count, the experimental rows, the calculated rows.
std::string Ecp(const std::vector<std::pair<double, double>>& exp, const std::vector<std::pair<double, double>>& calc) {
  // The first line holds the number of experimental rows only, so a file whose calculated list is
  // shorter than that count is malformed, as the short-row case below relies on.
  std::string text = std::to_string(exp.size()) + "\n";
  for (const auto* rows : {&exp, &calc}) {
    for (const auto& [x, y] : *rows) text += std::to_string(x) + " " + std::to_string(y) + "\n";
  }
  return text;
}

// Points 1..4; Yexp 10..30. At a client of 427 x 273 the point x stands at
// 84 + 295 (x - 1) / 3 and the value y at 225 - 177 (y - 10) / 20.
const std::vector<std::pair<double, double>> kExp = {{1, 10}, {2, 20}, {3, 15}, {4, 30}};
// Each calculated value sits within 1 of its experimental one, so the spline stays inside the
// frame.
const std::vector<std::pair<double, double>> kCalc = {{1, 11}, {2, 19}, {3, 16}, {4, 29}};

class CurveTitTest : public PlotTest {
 protected:
  // Every test plots against tables of this many points unless it calls SetTables again before
  // Window.
  CurveTitTest() { SetTables({{1}}, {4}); }
  TTitCurveForm& Window(int width = 427, int height = 273) {
    // Replacing form_ destroys any earlier form, so each call reads the file afresh; message boxes
    // from reading appear during TitCurve.
    form_ = std::make_unique<TTitCurveForm>(Form());
    form_->resize(width, height);
    form_->TitCurve();
    return *form_;
  }
  std::unique_ptr<TTitCurveForm> form_;
};

TEST_F(CurveTitTest, CirclesTicksAtWholePointsAndTheSpline) {
  Write("CURRENT1.ECP", Ecp(kExp, kCalc));
  const QImage image = Render(Window());
  EXPECT_TRUE(boxes_.Asked.empty());
  EXPECT_FALSE(form_->SplineRefused());
  // The frame.
  for (QPoint corner : {QPoint(72, 36), QPoint(391, 36), QPoint(391, 237), QPoint(72, 237)}) {
    EXPECT_EQ(image.pixel(corner), kBlack) << corner.x() << "," << corner.y();
  }
  // x ticks at the whole points 1, 2, 2, 3, 4 (2.5 rounds to 2), their lines
  // rounded: point 3 at 280.67 stands at 281, not 280.
  for (int x : {84, 182, 281, 379}) EXPECT_EQ(image.pixel(x, 232), kBlack) << "x tick at " << x;
  EXPECT_EQ(image.pixel(280, 232), kWhite);
  EXPECT_EQ(image.pixel(183, 232), kWhite);
  // The circle of (1, 10), radius 4 about (84, 225); of (4, 30) about (379, 48).
  for (QPoint p : {QPoint(80, 225), QPoint(88, 225), QPoint(84, 221), QPoint(84, 229), QPoint(375, 48)}) {
    EXPECT_EQ(image.pixel(p), kBlack) << p.x() << "," << p.y();
  }
  // Circles are outlined, so the centre stays white.
  EXPECT_EQ(image.pixel(84, 225), kWhite);
  // The spline starts at the left edge at the first calculated value, 225 - 8.85,
  // and ends at the last, 225 - 168.15: purple near both, none red.
  EXPECT_GT(CountColour(image, kPurple, QRect(84, 214, 3, 5)), 0);
  EXPECT_GT(CountColour(image, kPurple, QRect(376, 54, 4, 5)), 0);
  // With a valid spline no red dots are drawn.
  EXPECT_EQ(CountColour(image, kRed), 0);
  // One segment per column: every column of the plot has purple.
  int columns = 0;
  for (int x = 84; x <= 379; ++x) columns += CountColour(image, kPurple, QRect(x, 36, 1, 202)) > 0;
  // 379 - 84 + 1 = 296 columns, so there is no gap anywhere across the plot.
  EXPECT_EQ(columns, 296);
}

TEST_F(CurveTitTest, TheCheckBoxDrawsTheCalculatedRowsAsRedDots) {
  Write("CURRENT1.ECP", Ecp(kExp, kCalc));
  TTitCurveForm& w = Window();
  w.CheckBoxPoints->click();
  EXPECT_TRUE(w.DrawCalcPoints);
  QImage image = Render(w);
  EXPECT_EQ(CountColour(image, kPurple), 0);
  // The dot of (1, 11) fills the square 82..86 x 214..218.
  EXPECT_EQ(image.pixel(84, 216), kRed);
  EXPECT_EQ(image.pixel(82, 216), kRed);
  EXPECT_EQ(image.pixel(81, 216), kWhite);
  // Each dot fills a 5 x 5 square of 25 pixels, so this bound needs more than the one dot checked
  // above.
  EXPECT_GT(CountColour(image, kRed), 4 * 9);
  // A second click unchecks the box, and the spline returns in place of the dots.
  w.CheckBoxPoints->click();
  image = Render(w);
  EXPECT_EQ(CountColour(image, kRed), 0);
  EXPECT_GT(CountColour(image, kPurple), 200);
}

TEST_F(CurveTitTest, TwoPointsGiveAStraightLine) {
  SetTables({{1}}, {2});
  Write("CURRENT1.ECP", Ecp({{1, 0}, {2, 10}}, {{1, 0}, {2, 10}}));
  const QImage image = Render(Window());
  // From (84, 225) to (379, 48): the line y = 225 - 177 (x - 84) / 295, truncated.
  for (int x : {100, 150, 231, 300, 370}) {
    const int y = static_cast<int>(225 - 177.0 * (x - 84) / 295);
    // A band of three rows around the truncated y allows for rounding in the line drawing.
    EXPECT_GT(CountColour(image, kPurple, QRect(x, y - 1, 1, 3)), 0) << x;
  }
}

TEST_F(CurveTitTest, RepeatedAbscissaeDrawTheDotsInsteadOfDividingByZero) {
  // The two calculated x values of 2 make the spline impossible, so the form falls back to dots
  // silently, with no box.
  Write("CURRENT1.ECP", Ecp(kExp, {{1, 11}, {2, 19}, {2, 16}, {4, 29}}));
  const QImage image = Render(Window());
  EXPECT_TRUE(boxes_.Asked.empty());
  EXPECT_TRUE(form_->SplineRefused());
  EXPECT_EQ(CountColour(image, kPurple), 0);
  EXPECT_EQ(image.pixel(84, 216), kRed);
}

TEST_F(CurveTitTest, CalculatedValuesOutsideTheRangeLeaveTheFrameUnclipped) {
  // The experimental values alone set the y range: 35 maps to 225 - 177 * 25 / 20 = 3.75, above
  // the frame top at 36, and nothing is clipped there.
  Write("CURRENT1.ECP", Ecp(kExp, {{1, 11}, {2, 35}, {3, 1e30}, {4, 29}}));
  const QImage image = Render(Window());
  EXPECT_TRUE(boxes_.Asked.empty());
  EXPECT_GT(CountColour(image, kPurple, QRect(84, 0, 296, 36)), 0) << "above the frame";
  form_->CheckBoxPoints->click();
  const QImage dots = Render(*form_);
  // The dot of x = 2 lies at column 182, inside this strip.
  EXPECT_GT(CountColour(dots, kRed, QRect(150, 0, 100, 36)), 0) << "the dot of 35 above the frame";
}

TEST(TitrationXTicks, WholePointNumbersWhereTheyHaveAPosition) {
  // 2 * 1e4932 exceeds the largest long double, so xmax - xmin is not finite.
  const extended huge = 1e4932L;  // the range from -huge to huge is beyond the largest number
  const struct {
    const char* what;
    extended xmin, xmax;
    std::vector<extended> values;
    std::vector<int> lines, labels;
  } cases[] = {
      // 2.5 rounds to 2; lines rounded, labels from the truncated position less K.
      {"points 1 to 4", 1, 4, {1, 2, 2, 3, 4}, {84, 182, 182, 281, 379}, {76, 174, 174, 272, 371}},
      {"a range of 2E4900", -1e4900L, 1e4900L, {-1e4900L, -5e4899L, 0, 5e4899L, 1e4900L},
       {84, 158, 232, 305, 379}, {76, 149, 223, 297, 371}},
      {"a range that is not finite", -huge, huge, {}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PlotLayout g = MakeLayout(QRect(0, 0, 427, 273), 3, Halves::Truncate, c.xmin, c.xmax, 0, 1);
    const std::vector<TitrationTick> ticks = TitrationXTicks(g);
    ASSERT_EQ(ticks.size(), c.values.size());
    for (std::size_t i = 0; i < ticks.size(); ++i) {
      // The tolerance scales with xmax, for example 4e-15 for points 1 to 4.
      EXPECT_LE(std::fabs(ticks[i].Value - c.values[i]), 1e-15L * std::fabs(c.xmax)) << i;
      EXPECT_EQ(ticks[i].Line, c.lines[i]) << i;
      EXPECT_EQ(ticks[i].Label, c.labels[i]) << i;
    }
  }
}

TEST_F(CurveTitTest, AnXRangeBeyondTheLargestNumberDrawsWhatHasAPosition) {
  SetTables({{1}}, {2});
  // The experimental and calculated rows are identical, both spanning the non-finite x range.
  Write("CURRENT1.ECP", "2\n-1e4932 1\n1e4932 2\n-1e4932 1\n1e4932 2\n");
  TTitCurveForm& w = Window();
  const QImage image = Render(w);
  EXPECT_TRUE(boxes_.Asked.empty());
  EXPECT_FALSE(w.Drawn().Empty());
  EXPECT_EQ(image.pixel(72, 36), kBlack) << "the frame";
  // The point at -1e4932 still maps to the left edge, and its circle's left side is at 84 - 4.
  EXPECT_EQ(image.pixel(80, 225), kBlack) << "the circle of the first point, at the left edge";
  // Along the bottom edge only the frame: no tick at a position made up.
  EXPECT_EQ(CountColour(image, kBlack, QRect(73, 230, 318, 7)), 0);
  // No result is checked here; the readout must simply run with this range without failing.
  MoveMouse(&w, QPoint(100, 100));
}

TEST_F(CurveTitTest, EveryPointCountTheEngineAllows) {
  std::vector<std::pair<double, double>> exp, calc;
  // 3300 points are accepted, while a count of 3301 gets a read box in the test of unplottable
  // files.
  for (int i = 1; i <= 3300; ++i) {
    exp.emplace_back(i, std::sin(i / 300.0));
    calc.emplace_back(i, std::sin(i / 300.0) + 0.01);
  }
  SetTables({{1}}, {3300});
  Write("CURRENT1.ECP", Ecp(exp, calc));
  const QImage image = Render(Window(800, 500));
  EXPECT_TRUE(boxes_.Asked.empty());
  EXPECT_FALSE(form_->SplineRefused());
  EXPECT_GT(CountColour(image, kPurple), 500);
  MoveMouse(form_.get(), QPoint(84, 250));
  // Column 84 of the larger window is still point 1.
  EXPECT_EQ(Form().PanelText(2).left(25), QStringLiteral("Experimental Point =    1"));
}

TEST_F(CurveTitTest, BoxesForFilesThatCannotBePlotted) {
  const struct {
    std::string text;
    const char* box;
  } cases[] = {
      {Ecp({{1, 10}}, {{1, 11}}), "Impossible to plot the data: Xmin = Xmax or Ymin = Ymax"},
      {"0\n", "Impossible to plot the data: Xmin = Xmax or Ymin = Ymax"},
      {Ecp({{1, 10}, {2, 10}}, {{1, 11}, {2, 12}}), "Impossible to plot the data: Xmin = Xmax or Ymin = Ymax"},
      {"2\n1 10\n2 20\n1 11\n", "Cannot read file 'CURRENT1.ECP'"},  // a calculated row short
      {"3301\n", "Cannot read file 'CURRENT1.ECP'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Write("CURRENT1.ECP", c.text);
    // Each box is answered Yes, and Asked is cleared after each case, so Texts holds only that
    // case's box.
    boxes_.Answer(BoxResult::Yes);
    const QImage image = Render(Window());
    EXPECT_EQ(boxes_.Texts(), QStringList{QString::fromLatin1(c.box)});
    EXPECT_EQ(CountColour(image, kPurple) + CountColour(image, kRed), 0);
    EXPECT_TRUE(form_->Drawn().Empty());
    boxes_.Asked.clear();
  }
  // With the file gone the form fails at opening rather than reading.
  std::filesystem::remove(file("CURRENT1.ECP"));
  boxes_.Answer(BoxResult::Yes);
  Window();
  EXPECT_EQ(boxes_.Texts(), QStringList{"Cannot open file 'CURRENT1.ECP'"});
}

TEST_F(CurveTitTest, ReadoutOfPointNumberAndValue) {
  Write("CURRENT1.ECP", Ecp(kExp, kCalc));
  TTitCurveForm& w = Window();
  Render(w);
  const struct {
    QPoint at;
    const char* panel2;
    const char* panel0;
  } cases[] = {
      {{84, 225}, "Experimental Point =    1;     Y =     10.00000", "1st Point"},
      {{87, 222}, "Experimental Point =    1;     Y =     10.33898", "1st Point"},
      {{88, 225}, "Experimental Point =    1;     Y =     10.00000", ""},
      {{182, 137}, "Experimental Point =    2;     Y =     19.94350", "2nd Point"},
      {{379, 48}, "Experimental Point =    4;     Y =     30.00000", "4th Point"},
  };
  for (const auto& c : cases) {
    MoveMouse(&w, c.at);
    EXPECT_EQ(Form().PanelText(2), QString::fromLatin1(c.panel2)) << c.at.x() << "," << c.at.y();
    EXPECT_EQ(Form().PanelText(0), QString::fromLatin1(c.panel0)) << c.at.x() << "," << c.at.y();
  }
}

TEST_F(CurveTitTest, TheRunsFilesOfTheSamples) {
  RunExample("TEST.DAT");
  QImage image = Render(Window());
  EXPECT_TRUE(boxes_.Asked.empty());
  EXPECT_GT(CountColour(image, kPurple), 250);
  RunExample("H2A.DAT");
  TTitCurveForm& w = Window();
  // Switching to the second block replots it, and that block's x range ends at 25.
  w.ComboBoxBlockChange(1);
  image = Render(w);
  EXPECT_TRUE(boxes_.Asked.empty());
  EXPECT_EQ(w.Drawn().Xmax, 25);
  EXPECT_GT(CountColour(image, kPurple), 250);
}

TEST_F(CurveTitTest, CreatedAsAChildOfTheMainWindow) {
  Write("CURRENT1.ECP", Ecp(kExp, kCalc));
  Form().OpenTitrationWindow();
  auto* w = dynamic_cast<TTitCurveForm*>(Form().ActiveMDIChild());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Titration Curve"));
  // The size checked is that of the MDI subwindow holding the form, not of the form itself.
  EXPECT_EQ(w->parentWidget()->size(), QSize(520, 340));
  EXPECT_EQ(w->CheckBoxPoints->text(), QStringLiteral("Draw calc. points"));
  EXPECT_FALSE(w->CheckBoxPoints->isChecked());
  EXPECT_EQ(w->CheckBoxPoints->geometry().bottom(), w->height() - 3) << "at the bottom left corner";
}

}  // namespace
}  // namespace svx::test

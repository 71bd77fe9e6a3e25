#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMdiSubWindow>

#include <cstdio>
#include <functional>
#include <string>

#include "MDIFrame.h"
#include "PFP.h"
#include "PlotTestSupport.h"

namespace svx::test {
namespace {

// A BCP file of `rows` rows: the row number, then the percentage columns of
// row r as `columns` gives them.
std::string Bcp(int rows, const std::function<std::vector<double>(int)>& columns) {
  std::string text;
  char cell[32];
  for (int r = 1; r <= rows; ++r) {
    std::snprintf(cell, sizeof cell, "%5d.0", r);
    text += cell;
    for (double v : columns(r)) {
      std::snprintf(cell, sizeof cell, "%7.2f ", v);
      text += cell;
    }
    text += "\n";
  }
  return text;
}

// M, L and ML over five points: 401 rows (100 steps between points). Of M,
// 100 (1 - t) % free and 100 t % in ML; of L, half free and half in ML.
std::vector<double> MetalLigand(int r) {
  const double t = (r - 1) / 400.0;
  return {100 * (1 - t), 0, 100 * t, 0, 50, 50};
}

// Rows that all carry the number 1: no range of rows.
std::string SameRowNumber(int rows) {
  std::string text;
  for (int r = 1; r <= rows; ++r) text += "    1.0  10.00    0.00   90.00    0.00   50.00   50.00 \n";
  return text;
}

class PFPTest : public PlotTest {
 protected:
  PFPTest() { SetTables({{1, 0}, {0, 1}, {1, 1}}, {5}); }
  // At 502 x 300: X0 = 12, M = 48, W = 394, H = 204, B = 300; row r stands
  // at 60 + 394 (r - 1) / 400 and p % at 252 - 2.04 p.
  TPFPForm& Window(int width = 502, int height = 300) {
    form_ = std::make_unique<TPFPForm>(Form());
    form_->resize(width, height);
    form_->PFPCurve();
    return *form_;
  }
  std::unique_ptr<TPFPForm> form_;
};

TEST_F(PFPTest, FrameTicksAndTheCurvesOfTheFirstComponent) {
  Write("CURRENTBC1.BCP", Bcp(401, MetalLigand));
  const QImage image = Render(Window());
  EXPECT_TRUE(boxes_.Asked.empty());
  EXPECT_EQ(form_->windowTitle(), QStringLiteral("Basic Components Percentage: [CURRENTBC1.BCP]"));
  ASSERT_EQ(form_->ComboBoxNK->count(), 2);
  EXPECT_EQ(form_->ComboBoxNK->itemText(1), QStringLiteral("2"));
  // The frame's right edge at 502 - 24.
  for (QPoint corner : {QPoint(48, 36), QPoint(478, 36), QPoint(478, 264), QPoint(48, 264)}) {
    EXPECT_EQ(image.pixel(corner), kBlack) << corner.x() << "," << corner.y();
  }
  // x ticks at the points 1..5, 60 + 98.5 i rounded: 158.5 to 158, 355.5 to 356.
  for (int x : {60, 158, 257, 356, 454}) EXPECT_EQ(image.pixel(x, 259), kBlack) << "x tick at " << x;
  EXPECT_EQ(image.pixel(355, 259), kWhite);
  // 11 y ticks at 252 - 20.4 i, truncated.
  for (int y : {252, 231, 211, 190, 170, 150, 129, 109, 88, 68, 48}) {
    EXPECT_EQ(image.pixel(52, y), kBlack) << "y tick at " << y;
  }
  EXPECT_EQ(image.pixel(52, 232), kWhite);
  // Species 2 holds none of M: no curve and no colour; ML takes the second.
  const auto& curves = form_->Curves();
  ASSERT_EQ(curves.size(), 2u);
  EXPECT_EQ(curves[0].Species, 1);
  EXPECT_EQ(curves[0].Colour, QColor(255, 0, 0));
  EXPECT_EQ(curves[0].Label, QStringLiteral("1"));
  EXPECT_EQ(curves[1].Species, 3);
  EXPECT_EQ(curves[1].Colour, QColor(0, 0, 255));
  EXPECT_EQ(curves[1].Label, QStringLiteral("1 in 3"));
  // At a quarter (row 101): M 75 % at y 99, ML 25 % at y 201.
  EXPECT_GT(CountColour(image, kRed, QRect(156, 97, 5, 5)), 0);
  EXPECT_GT(CountColour(image, qRgb(0, 0, 255), QRect(156, 199, 5, 5)), 0);
  EXPECT_EQ(CountColour(image, kRed, QRect(156, 199, 5, 5)), 0);
}

TEST_F(PFPTest, TheSecondComponentAndItsLabels) {
  Write("CURRENTBC1.BCP", Bcp(401, MetalLigand));
  TPFPForm& w = Window();
  w.ComboBoxNK->setCurrentIndex(1);
  w.ComboBoxNK->activated(1);
  EXPECT_EQ(w.NKIndex, 1);
  const auto& curves = w.Curves();
  ASSERT_EQ(curves.size(), 2u);
  EXPECT_EQ(curves[0].Label, QStringLiteral("2"));
  EXPECT_TRUE(curves[0].OwnSpecies);
  EXPECT_EQ(curves[1].Label, QStringLiteral("2 in 3"));
  EXPECT_FALSE(curves[1].OwnSpecies);
  // Both at 50 %: the red curve drawn first lies under the blue one, at y 150.
  const QImage image = Render(w);
  EXPECT_GT(CountColour(image, qRgb(0, 0, 255), QRect(100, 150, 340, 1)), 335);
  EXPECT_EQ(CountColour(image, kRed, QRect(100, 150, 340, 1)), 0);
  // The labels, black on white, at the right end (the "in" form 3 pixels
  // further left) and at the left edge, their tops 6 above the curve.
  EXPECT_GT(CountOther(image, kWhite, QRect(451, 144, 30, 10)), 10);
  EXPECT_GT(CountOther(image, kWhite, QRect(60, 144, 30, 10)), 10);
  // A component beyond the list goes back to the first.
  w.NKIndex = 7;
  w.PFPCurve();
  EXPECT_EQ(w.NKIndex, 0);
  EXPECT_EQ(w.ComboBoxNK->currentIndex(), 0);
}

TEST_F(PFPTest, PointsOnlyDrawsAPixelARowAndKeepsTheLabels) {
  // Two points: 251 rows over 394 columns, so that the rows leave gaps.
  SetTables({{1, 0}, {0, 1}, {1, 1}}, {2});
  Write("CURRENTBC1.BCP", Bcp(251, [](int r) { return MetalLigand(1 + (r - 1) * 400 / 250); }));
  TPFPForm& w = Window();
  const int lineRed = CountColour(Render(w), kRed);
  w.CheckBoxPoints->click();
  EXPECT_TRUE(w.PointsOnly);
  const QImage image = Render(w);
  const int pointRed = CountColour(image, kRed);
  EXPECT_GT(pointRed, 200);
  EXPECT_LE(pointRed, 251);
  EXPECT_GT(lineRed, 350) << "a line a column, but under the labels";
  EXPECT_GT(CountOther(image, kWhite, QRect(60, 42, 20, 10)), 5) << "the start label of species 1";
}

TEST_F(PFPTest, ThePaletteOfEightStartsAgain) {
  // Ten species of one component, all holding some of it.
  SetTables({{1}, {1}, {1}, {1}, {1}, {1}, {1}, {1}, {1}, {1}}, {2});
  Write("CURRENTBC1.BCP", Bcp(251, [](int) { return std::vector<double>(10, 10.0); }));
  TPFPForm& w = Window();
  const QColor expected[] = {{255, 0, 0},   {0, 0, 255},   {0, 128, 0},   {0, 0, 128}, {255, 0, 255},
                             {0, 255, 0},   {255, 128, 0}, {0, 128, 128}, {255, 0, 0}, {0, 0, 255}};
  ASSERT_EQ(w.Curves().size(), 10u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(w.Curves()[static_cast<std::size_t>(i)].Colour, expected[i]) << i;
  EXPECT_EQ(w.Curves()[9].Label, QStringLiteral("1 in 10"));
}

TEST_F(PFPTest, NoSelectableComponentDrawsFrameAndTitlesOnly) {
  // Both components have a negative coefficient somewhere.
  SetTables({{1, 0}, {0, 1}, {-1, -1}}, {5});
  Write("CURRENTBC1.BCP", Bcp(401, [](int) { return std::vector<double>{}; }));
  const QImage image = Render(Window());
  EXPECT_TRUE(boxes_.Asked.empty());
  EXPECT_EQ(form_->ComboBoxNK->count(), 0);
  EXPECT_TRUE(form_->Curves().empty());
  EXPECT_EQ(image.pixel(48, 36), kBlack);
  EXPECT_EQ(CountColour(image, kRed) + CountColour(image, qRgb(0, 0, 255)), 0);
  EXPECT_GT(CountOther(image, kWhite, QRect(0, 12, 60, 16)), 10) << "the y-axis title";
}

TEST_F(PFPTest, FilesThatDoNotMatchTheLastRun) {
  const struct {
    int points;
    std::string text;
    const char* box;
  } cases[] = {
      {5, Bcp(400, MetalLigand), "File 'CURRENTBC1.BCP' does not match the last run"},
      {5, Bcp(401, [](int) { return std::vector<double>{1, 2}; }), "File 'CURRENTBC1.BCP' does not match the last run"},
      {501, Bcp(1, MetalLigand), "File 'CURRENTBC1.BCP' does not match the last run"},  // the first row only
      {2, "", "File 'CURRENTBC1.BCP' does not match the last run"},
      {1, "", "Impossible to plot the data: Xmin = Xmax"},  // one point: an empty file
      {1, Bcp(1, MetalLigand), "File 'CURRENTBC1.BCP' does not match the last run"},
      {2, SameRowNumber(251), "Impossible to plot the data: Xmin = Xmax"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.points) + " points: " + c.box);
    SetTables({{1, 0}, {0, 1}, {1, 1}}, {c.points});
    Write("CURRENTBC1.BCP", c.text);
    boxes_.Answer(BoxResult::Yes);
    const QImage image = Render(Window());
    EXPECT_EQ(boxes_.Texts(), QStringList{QString::fromLatin1(c.box)});
    EXPECT_EQ(CountOther(image, kWhite, QRect(40, 30, 450, 240)), 0) << "nothing drawn";
    EXPECT_TRUE(form_->Drawn().Empty());
    boxes_.Asked.clear();
  }
  std::filesystem::remove(file("CURRENTBC1.BCP"));
  boxes_.Answer(BoxResult::Yes);
  Window();
  EXPECT_EQ(boxes_.Texts(), QStringList{"Cannot open file 'CURRENTBC1.BCP'"});
  EXPECT_EQ(form_->windowTitle(), QStringLiteral("Basic Components Percentage: [CURRENTBC1.BCP]"));
}

TEST_F(PFPTest, MoreThan500PointsAreARowEach) {
  SetTables({{1, 0}, {0, 1}, {1, 1}}, {600});
  Write("CURRENTBC1.BCP", Bcp(600, [](int r) { return std::vector<double>{r / 6.0, 0, 100 - r / 6.0, 0, 50, 50}; }));
  TPFPForm& w = Window();
  Render(w);
  EXPECT_TRUE(boxes_.Asked.empty());
  EXPECT_EQ(w.Drawn().Xmax, 600);
  EXPECT_EQ(w.Curves().size(), 2u);
}

TEST_F(PFPTest, ReadoutOfPointNumberAndPercentage) {
  Write("CURRENTBC1.BCP", Bcp(401, MetalLigand));
  TPFPForm& w = Window();
  Form().SetPanelText(0, QStringLiteral("kept"));
  MoveMouse(&w, QPoint(100, 100));
  EXPECT_TRUE(Form().PanelText(2).isEmpty()) << "nothing drawn yet";
  Render(w);
  const struct {
    QPoint at;
    const char* text;
  } cases[] = {
      {{257, 150}, "Experimental Point =    3;  PC = 50.0"},  // 4 * 197 / 394 + 1; 102 * 100 / 204
      {{158, 231}, "Experimental Point =    2;  PC = 10.3"},  // 1.995; 10.29
      {{60, 252}, "Experimental Point =    1;  PC = 0.0"},
      {{10, 300}, "Experimental Point =    0;  PC = -23.5"},  // outside the plot area too
  };
  for (const auto& c : cases) {
    MoveMouse(&w, c.at);
    EXPECT_EQ(Form().PanelText(2), QString::fromLatin1(c.text)) << c.at.x() << "," << c.at.y();
  }
  EXPECT_EQ(Form().PanelText(0), QStringLiteral("kept")) << "no point test";
}

TEST_F(PFPTest, TheRunsFilesOfTheSamples) {
  RunExample("TEST.DAT");
  TPFPForm& w = Window();
  Render(w);
  EXPECT_TRUE(boxes_.Asked.empty());
  ASSERT_EQ(w.Curves().size(), 2u);
  EXPECT_EQ(w.Curves()[0].Label, QStringLiteral("1"));
  EXPECT_EQ(w.Curves()[1].Label, QStringLiteral("1 in 3"));
  EXPECT_EQ(w.Drawn().Xmax, 452);  // 12 points, 41 steps each

  RunExample("H2A.DAT");
  TPFPForm& h = Window();
  h.ComboBoxBlockChange(1);
  Render(h);
  EXPECT_TRUE(boxes_.Asked.empty());
  EXPECT_EQ(h.ComboBoxNK->count(), 1) << "H has a negative coefficient in OH";
  EXPECT_EQ(h.Drawn().Xmax, 481);  // 25 points, 20 steps each
  ASSERT_EQ(h.Curves().size(), 3u);
  EXPECT_EQ(h.Curves()[0].Label, QStringLiteral("1"));
  EXPECT_EQ(h.Curves()[1].Label, QStringLiteral("1 in 3"));
  EXPECT_EQ(h.Curves()[2].Label, QStringLiteral("1 in 4"));
  EXPECT_EQ(h.Curves()[2].Colour, QColor(0, 128, 0));
}

TEST_F(PFPTest, CreatedAsAChildOfTheMainWindow) {
  Write("CURRENTBC1.BCP", Bcp(401, MetalLigand));
  Form().OpenPercentageWindow();
  auto* w = dynamic_cast<TPFPForm*>(Form().ActiveMDIChild());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->parentWidget()->size(), QSize(670, 340));
  EXPECT_EQ(w->CheckBoxPoints->text(), QStringLiteral("Draw points only"));
  EXPECT_EQ(w->LabelBasCompA->text(), QStringLiteral("THE BASIC COMPONENT"));
  EXPECT_LT(w->LabelBasCompA->geometry().right(), w->ComboBoxNK->x()) << "the label ends before its selector";
  EXPECT_EQ(w->LabelBasCompB->text(), QStringLiteral(":  PERCENTAGE IN CHEMICAL SPECIES"));
  EXPECT_EQ(w->NKIndex, 0);
  EXPECT_FALSE(w->PointsOnly);
}

}  // namespace
}  // namespace svx::test

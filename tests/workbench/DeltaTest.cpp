#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <cstdio>
#include <filesystem>

#include "Delta.h"
#include "MDIFrame.h"
#include "PlotTestSupport.h"

namespace svx::test {
namespace {

// Rows in file order: (2, -1), (1, 1), (3, 0.5). At a client of 427 x 273:
// M = 48, X0 = 36, W = 295, H = 177, B = 273; Ycalc 1..3 maps to pixels
// 84 + 147.5 (x - 1) and the residual -1..1 to 225 - 88.5 (y + 1).
const char* const kThreeRows =
    "3\n"
    " 2.000000E+0000 -1.000000E+0000\n"
    " 1.000000E+0000  1.000000E+0000\n"
    " 3.000000E+0000  5.000000E-0001\n";

class DeltaTest : public PlotTest {
 protected:
  DeltaTest() { SetTables({{1}}, {3}); }
  // A residual window of the client size, loaded.
  TDeltaForm& Window(int width = 427, int height = 273) {
    form_ = std::make_unique<TDeltaForm>(Form());
    form_->resize(width, height);
    form_->DeltaY();
    return *form_;
  }
  std::unique_ptr<TDeltaForm> form_;
};

TEST_F(DeltaTest, FrameTicksZeroLineAndCircles) {
  Write("CURRENT1.GAR", kThreeRows);
  const QImage image = Render(Window());
  // The frame: the plot area 84..379 x 48..225 enlarged by 12.
  for (QPoint corner : {QPoint(72, 36), QPoint(391, 36), QPoint(391, 237), QPoint(72, 237)}) {
    EXPECT_EQ(image.pixel(corner), kBlack) << corner.x() << "," << corner.y();
  }
  // x ticks at 84 + i * 73.75, truncated: the second at 157 (rounding would give 158).
  for (int x : {84, 157, 231, 305, 379}) EXPECT_EQ(image.pixel(x, 232), kBlack) << "x tick at " << x;
  EXPECT_EQ(image.pixel(158, 232), kWhite);
  // y ticks at 225 - i * 44.25, truncated: 225, 180, 136, 92, 48; 8 long into the plot.
  for (int y : {225, 180, 92, 48}) {
    EXPECT_EQ(image.pixel(75, y), kBlack) << "y tick at " << y;
    EXPECT_EQ(image.pixel(82, y), kWhite) << "y tick at " << y;
  }
  EXPECT_EQ(image.pixel(75, 181), kWhite);
  // The zero line, dashed red across the frame, at 225 - 88.5 = 136.5 truncated.
  const QRect zeroRow(73, 136, 318, 1);
  EXPECT_GT(CountColour(image, kRed, zeroRow), 100);
  EXPECT_LT(CountColour(image, kRed, zeroRow), 318) << "dashed";
  EXPECT_EQ(CountColour(image, kRed, QRect(73, 135, 318, 1)), 0);
  EXPECT_EQ(CountColour(image, kRed, QRect(73, 137, 318, 1)), 0);
  // The circle of (3, 0.5): centre (379, 92.25) truncated to the square 373..385 x 86..98.
  for (QPoint p : {QPoint(373, 92), QPoint(385, 92), QPoint(379, 86), QPoint(379, 98)}) {
    EXPECT_EQ(image.pixel(p), kPurple) << p.x() << "," << p.y();
  }
  EXPECT_EQ(image.pixel(379, 92), kWhite);
  EXPECT_EQ(image.pixel(372, 92), kWhite);
  // (2, -1) at (231.5, 225): the square 225..237.
  EXPECT_EQ(image.pixel(225, 225), kPurple);
  EXPECT_EQ(image.pixel(237, 225), kPurple);
  EXPECT_EQ(CountColour(image, kPurple), CountColour(image, kPurple, QRect(70, 30, 330, 210))) << "nothing else";
  EXPECT_TRUE(boxes_.Asked.empty());
  // The window title while there is one data set, black text at the top.
  EXPECT_GT(CountOther(image, kWhite, QRect(100, 12, 230, 14)), 100);
  EXPECT_TRUE(form_->ComboBoxBlock->isHidden());
}

TEST_F(DeltaTest, ReadoutUnderTheMouse) {
  Write("CURRENT1.GAR", kThreeRows);
  TDeltaForm& w = Window();
  Render(w);
  TMainForm& f = Form();
  MoveMouse(&w, QPoint(84, 48));  // the point (1, 1), the second row of the file
  EXPECT_EQ(f.PanelText(2),
            QStringLiteral("Ycalc. =      1.00000;     Yexp. =      2.00000;     (Yexp. - Ycalc.) =      1.00000"));
  EXPECT_EQ(f.PanelText(0), QStringLiteral("2nd Point"));
  // The point test rounds: (2, -1) stands at 231.5, rounded to 232; R = 6.
  const struct {
    QPoint at;
    const char* point;
  } cases[] = {{{89, 48}, "2nd Point"}, {{90, 48}, ""},         {{84, 53}, "2nd Point"}, {{84, 54}, ""},
               {{237, 225}, "1st Point"}, {{238, 225}, ""},     {{227, 220}, "1st Point"}, {{226, 225}, ""},
               {{379, 92}, "3d Point"},  {{10, 10}, ""}};
  for (const auto& c : cases) {
    MoveMouse(&w, c.at);
    EXPECT_EQ(f.PanelText(0), QString::fromLatin1(c.point)) << c.at.x() << "," << c.at.y();
  }
  MoveMouse(&w, QPoint(231, 136));
  // x = 1 + 147 * 2 / 295.
  EXPECT_EQ(f.PanelText(2).left(21), QStringLiteral("Ycalc. =      1.99661"));
}

TEST_F(DeltaTest, NoZeroLineWithoutResidualsOfBothSigns) {
  for (const char* rows : {"2\n1 0.5\n2 1\n", "2\n1 -0.5\n2 -1\n", "2\n1 0\n2 1\n"}) {
    Write("CURRENT1.GAR", rows);
    EXPECT_EQ(CountColour(Render(Window()), kRed), 0) << rows;
  }
}

TEST_F(DeltaTest, EmptyRangesShowTheirBoxAndDrawNothing) {
  // No rows, one row, a perfect fit (all residuals 0), one Ycalc.
  for (const char* rows : {"0\n", "1\n1 0.5\n", "3\n1 0\n2 0\n3 0\n", "2\n5 1\n5 2\n", "2\n1 1\n1.0000000000001 2\n"}) {
    SCOPED_TRACE(rows);
    boxes_.Answer(BoxResult::Yes);
    Write("CURRENT1.GAR", rows);
    const QImage image = Render(Window());
    ASSERT_EQ(boxes_.Texts().size(), 1);
    EXPECT_EQ(boxes_.Texts()[0], QStringLiteral("Impossible to plot the data: Xmin = Xmax or Ymin = Ymax"));
    EXPECT_EQ(boxes_.Asked[0].Caption, QStringLiteral("Information"));
    EXPECT_EQ(boxes_.Asked[0].Buttons, BoxButtons::Yes);
    EXPECT_EQ(CountColour(image, kWhite), image.width() * image.height());
    boxes_.Asked.clear();
  }
}

TEST_F(DeltaTest, FilesThatCannotBeReadShowOneBoxAndDrawNothing) {
  const struct {
    const char* text;  // nullptr: no file
    const char* box;
  } cases[] = {
      {nullptr, "Cannot open file 'CURRENT1.GAR'"},
      {"", "Cannot read file 'CURRENT1.GAR'"},
      {"3\n1 1\n2 2\n", "Cannot read file 'CURRENT1.GAR'"},  // a row short
      {"2\n1 1\n2\n", "Cannot read file 'CURRENT1.GAR'"},    // a number short
      {"3301\n1 1\n2 2\n", "Cannot read file 'CURRENT1.GAR'"},
      {"-2\n", "Cannot read file 'CURRENT1.GAR'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box + std::string(" / ") + (c.text ? c.text : "none"));
    std::filesystem::remove(file("CURRENT1.GAR"));
    if (c.text != nullptr) Write("CURRENT1.GAR", c.text);
    boxes_.Answer(BoxResult::Yes);
    TDeltaForm& w = Window();
    const QImage image = Render(w);
    EXPECT_EQ(boxes_.Texts(), QStringList{QString::fromLatin1(c.box)});
    EXPECT_EQ(CountColour(image, kWhite), image.width() * image.height());
    // Nothing drawn: the readout says nothing.
    Form().SetPanelText(2, QStringLiteral("kept"));
    MoveMouse(&w, QPoint(100, 100));
    EXPECT_EQ(Form().PanelText(2), QStringLiteral("kept"));
    boxes_.Asked.clear();
  }
}

TEST_F(DeltaTest, TextForANumberIsNamedInTheWindowsBox) {
  Write("CURRENT1.GAR", "2\n1 1\n2 x\n");
  auto w = std::make_unique<TDeltaForm>(Form());
  boxes_.Answer(BoxResult::Yes);
  EXPECT_NO_THROW(w->DeltaY());
  EXPECT_EQ(boxes_.Texts(), QStringList{"Invalid numeric format in file 'CURRENT1.GAR'"});
  // Through the selector the same box.
  SetTables({{1}}, {2, 2});
  Write("CURRENT1.GAR", "2\n1 1\n2 2\n");
  w->DeltaY();
  Write("CURRENT2.GAR", "2\n1 1\n2 x\n");
  boxes_.Asked.clear();
  boxes_.Answer(BoxResult::Yes);
  w->ComboBoxBlock->activated(1);
  ASSERT_EQ(boxes_.Asked.size(), 1u);
  EXPECT_EQ(boxes_.Asked[0].Text, QStringLiteral("Invalid numeric format in file 'CURRENT2.GAR'"));
  EXPECT_EQ(boxes_.Asked[0].Icon, BoxIcon::Information);
  const QImage image = Render(*w);
  EXPECT_EQ(CountColour(image, kPurple), 0) << "the failed load leaves nothing to draw";
}

TEST_F(DeltaTest, TheSelectorShowsTheChosenDataSetAndFallsBackToTheFirst) {
  SetTables({{1}}, {3, 2});
  Write("CURRENT1.GAR", kThreeRows);
  Write("CURRENT2.GAR", "2\n10 -5\n20 5\n");
  TDeltaForm& w = Window();
  EXPECT_FALSE(w.ComboBoxBlock->isHidden());
  EXPECT_FALSE(w.LabelBlock->isHidden());
  EXPECT_EQ(w.ComboBoxBlock->count(), 2);
  w.ComboBoxBlock->setCurrentIndex(1);
  w.ComboBoxBlock->activated(1);
  EXPECT_EQ(w.CurBlock, 1);
  Render(w);
  EXPECT_EQ(w.Drawn().Xmin, 10);
  EXPECT_EQ(w.Drawn().Xmax, 20);
  // The last system had one data set only: the second is gone.
  SetTables({{1}}, {3});
  w.DeltaY();
  EXPECT_EQ(w.CurBlock, 0);
  EXPECT_EQ(w.ComboBoxBlock->currentIndex(), 0);
  EXPECT_TRUE(w.ComboBoxBlock->isHidden());
  Render(w);
  EXPECT_EQ(w.Drawn().Xmin, 1);
}

TEST_F(DeltaTest, TwoWindowsKeepTheirOwnDataSetsAndGeometry) {
  SetTables({{1}}, {3, 2});
  Write("CURRENT1.GAR", kThreeRows);
  Write("CURRENT2.GAR", "2\n10 -5\n20 5\n");
  TDeltaForm first(Form()), second(Form());
  first.resize(427, 273);
  second.resize(600, 400);
  first.DeltaY();
  second.ComboBoxBlockChange(1);
  Render(first);
  Render(second);
  EXPECT_EQ(first.CurBlock, 0);
  EXPECT_EQ(second.CurBlock, 1);
  EXPECT_EQ(first.Drawn().W, 295);
  EXPECT_EQ(second.Drawn().W, 600 - 36 - 96);
  first.DeltaY();
  EXPECT_EQ(first.Drawn().W, 0) << "a load forgets the last drawing";
  EXPECT_EQ(second.Drawn().Xmin, 10);
  // (10, -5) of the second data set at the bottom left of a 468 x 304 plot.
  MoveMouse(&second, QPoint(84, 400 - 48));
  EXPECT_EQ(Form().PanelText(0), QStringLiteral("1st Point"));
}

TEST_F(DeltaTest, AClientSmallerThanTheMarginsDrawsOnlyTheBackground) {
  Write("CURRENT1.GAR", kThreeRows);
  for (QSize size : {QSize(131, 273), QSize(427, 96), QSize(60, 40)}) {
    TDeltaForm& w = Window(size.width(), size.height());
    const QImage image = Render(w);
    EXPECT_EQ(CountColour(image, kWhite), image.width() * image.height()) << size.width() << "x" << size.height();
    EXPECT_TRUE(w.Drawn().Empty());
    MoveMouse(&w, QPoint(5, 5));
  }
  EXPECT_TRUE(Form().PanelText(2).isEmpty());
}

TEST_F(DeltaTest, ARangeBeyondTheLargestNumberDrawsWhatHasAPosition) {
  // The range of the residuals overflows: positions of 0/0 are NaN and skipped.
  Write("CURRENT1.GAR", "3\n1 -1e4932\n2 0\n3 1e4932\n");
  const QImage image = Render(Window());
  EXPECT_TRUE(boxes_.Asked.empty());
  EXPECT_GT(CountColour(image, kPurple), 0);
}

TEST_F(DeltaTest, TheRunsFilesOfTheSamples) {
  RunExample("TEST.DAT");
  TDeltaForm& w = Window();
  const QImage image = Render(w);
  EXPECT_TRUE(boxes_.Asked.empty());
  // Twelve circles, all inside the frame.
  const int purple = CountColour(image, kPurple);
  EXPECT_GT(purple, 12 * 20);
  EXPECT_EQ(purple, CountColour(image, kPurple, QRect(72, 36, 320, 202)));
  EXPECT_GT(CountColour(image, kRed), 100) << "the fit leaves residuals of both signs";
  // The readout finds the point of the file's first row where the row puts it.
  double ycalc = 0, residual = 0;
  ASSERT_EQ(std::sscanf(ReadFile(file("CURRENT1.GAR")).c_str(), "%*d %lf %lf", &ycalc, &residual), 2);
  MoveMouse(&w, QPoint(*WholePixel(w.Drawn().PX(ycalc), Halves::Round), *WholePixel(w.Drawn().PY(residual), Halves::Round)));
  EXPECT_EQ(Form().PanelText(0), QStringLiteral("1st Point"));

  RunExample("H2A.DAT");
  TDeltaForm& h = Window();
  EXPECT_FALSE(h.ComboBoxBlock->isHidden());
  h.ComboBoxBlockChange(1);
  Render(h);
  EXPECT_TRUE(boxes_.Asked.empty());
  EXPECT_EQ(h.CurBlock, 1);
  EXPECT_FALSE(h.Drawn().Empty());
}

TEST_F(DeltaTest, CreatedAsAChildOfTheMainWindow) {
  Write("CURRENT1.GAR", kThreeRows);
  TMainForm& f = Form();
  f.OpenResidualWindow();
  ASSERT_EQ(f.MDIChildCount(), 1);
  auto* w = dynamic_cast<TDeltaForm*>(f.MDIChildren()[0]);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Residual Analysis"));
  EXPECT_EQ(w->parentWidget()->size(), QSize(435, 300));
  EXPECT_EQ(w->cursor().shape(), Qt::CrossCursor);
  EXPECT_EQ(std::filesystem::current_path(), dir_.path()) << "the working folder stays";
  Render(*w);
  EXPECT_FALSE(w->Drawn().Empty());
  // A second one cascades below and right of the first, inside the area.
  f.OpenResidualWindow();
  ASSERT_EQ(f.MDIChildCount(), 2);
  const QRect first = w->parentWidget()->geometry(), second = f.MDIChildren()[0]->parentWidget()->geometry();
  EXPECT_GT(second.x(), first.x());
  EXPECT_EQ(second.x() - first.x(), second.y() - first.y());
  EXPECT_TRUE(f.MdiArea->viewport()->rect().contains(second.topLeft()));
  for (QWidget* child : f.MDIChildren()) child->parentWidget()->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(f.MDIChildCount(), 0) << "they free themselves";
}

}  // namespace
}  // namespace svx::test

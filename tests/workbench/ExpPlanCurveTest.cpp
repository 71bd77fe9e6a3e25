/*
 * Tests the drawing of the titration fit curve and the fitting test button of the plan window. The
 * helpers build TTC sections in the engine's layout and probe the rendered image for colours near
 * a pixel or within a rectangle. FitCurveTest writes a section to _ExpPlan.TTC and calls
 * DrawFitCurve into one reused picture_, which also writes the tick-label file PLOT.OU~.
 * FittingTest presses the test button and checks the files, the engine state in E and the panel's
 * Picture afterwards. Across these tests, positions follow from the experimental values' ranges
 * and a 436 x 226 box.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>

#include <filesystem>
#include <string>

#include "ExpPlanCurve.h"
#include "NumText.h"
#include "PlanSupport.h"
#include "SmallFileSystem.h"

namespace svx::test {
namespace {

namespace fs = std::filesystem;

const QRgb kPurple = qRgb(128, 0, 128);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);

// A TTC section as the engine writes it for a batch block: the count, the
// experimental rows, then the calculated rows.
std::string TtcSection(const std::vector<std::pair<double, double>>& exp,
                       const std::vector<std::pair<double, double>>& calc) {
  // The count counts only the experimental rows and no count precedes the calculated rows, so
  // `calc` must be as long as `exp` for the section to read back as intended.
  std::string s = IntText(static_cast<long long>(exp.size())) + "\r\n";
  for (const auto* rows : {&exp, &calc}) {
    // Each row is x fixed to width 7 with one decimal, then y in scientific form of width 15: (1,
    // 7.25) gives "    1.0  7.250000E+0000", the line the fitting test later reads back.
    for (const auto& [x, y] : *rows) s += FixedText(x, 7, 1) + " " + SciText(y, 15) + "\r\n";
  }
  return s;
}

// Whether a pixel of `colour` lies within `reach` pixels of (x, y).
bool Near(const QImage& image, int x, int y, QRgb colour, int reach = 1) {
  // Scans the square of side 2 * reach + 1 centred on (x, y); with the default reach of 1 a 3 x 3
  // square absorbs one pixel of rounding either way.
  for (int dy = -reach; dy <= reach; ++dy) {
    for (int dx = -reach; dx <= reach; ++dx) {
      const QPoint p(x + dx, y + dy);
      // Points outside the image are skipped, so probes near an edge do not fail.
      if (image.rect().contains(p) && image.pixel(p) == colour) return true;
    }
  }
  return false;
}

// Counts inclusively from top() to bottom(), so QRect(0, 0, 84, 226) covers x 0..83; unlike Near
// it does not clip, so the area must lie inside the image.
int CountOf(const QImage& image, QRgb colour, const QRect& area) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) n += image.pixel(x, y) == colour ? 1 : 0;
  }
  return n;
}

// Any pixel that is not white counts as ink, whatever its colour.
int InkIn(const QImage& image, const QRect& area) { return area.width() * area.height() - CountOf(image, kWhite, area); }

class FitCurveTest : public FrameTest {
 protected:
  bool Draw(const std::string& ttc, int dataType = -1) {
    // Rewrites the section file on every call, so a test can draw several sections in turn; the
    // default data type -1 is the batch case.
    WriteFile(file("_ExpPlan.TTC"), ttc);
    return DrawFitCurve(picture_, QSize(kFitCurveWidth, kFitCurveHeight), Path(QStringLiteral("_ExpPlan.TTC")),
                        Path(QStringLiteral("PLOT.OU~")), dataType);
  }
  QImage picture_;
};

// Four points, x 1..4 and y 2..5, in the 436 x 226 box: h = 12, M = 48,
// X0 = 36, W = 304, H = 130, so px = 84 + (x - 1) 304/3 and py = 178 - (y - 2) 130/3.
const std::vector<std::pair<double, double>> kFour = {{1, 2}, {2, 4}, {3, 3}, {4, 5}};

TEST_F(FitCurveTest, TheCurveOfCalculatedValuesThatEqualTheExperimentalOnesPassesThroughTheCircles) {
  ASSERT_TRUE(Draw(TtcSection(kFour, kFour)));
  ASSERT_EQ(picture_.size(), QSize(436, 226));
  // Traced through the mapping: (2, 4) lands at 84 + 101.33 = 185.33 and 178 - 86.67 = 91.33,
  // rounded to (185, 91).
  const QPointF centres[] = {{84, 178}, {84 + 304.0 / 3, 178 - 130.0 * 2 / 3}, {84 + 608.0 / 3, 178 - 130.0 / 3},
                             {388, 48}};
  for (const QPointF& c : centres) {
    const int x = static_cast<int>(std::lround(c.x())), y = static_cast<int>(std::lround(c.y()));
    EXPECT_TRUE(Near(picture_, x, y, kPurple)) << x << "," << y;
    // The circle of radius 5 around it: its outline, left and right, top and bottom.
    EXPECT_TRUE(Near(picture_, x - 5, y, kBlack)) << x << "," << y;
    // The outline is probed at x + 4 and y + 4 but at x - 5 and y - 5; Near's one pixel of reach
    // covers either side of that.
    EXPECT_TRUE(Near(picture_, x + 4, y, kBlack)) << x << "," << y;
    EXPECT_TRUE(Near(picture_, x, y - 5, kBlack)) << x << "," << y;
    EXPECT_TRUE(Near(picture_, x, y + 4, kBlack)) << x << "," << y;
    // (x - 3, y - 3) lies about 4.24 from the centre, inside radius 5, and up and left, away from
    // the curve of these rising points.
    EXPECT_EQ(picture_.pixel(x - 3, y - 3), kWhite) << "the circle is hollow";
  }
  // The curve starts at the first calculated value and ends at the last.
  EXPECT_EQ(picture_.pixel(84, 178), kPurple);
  EXPECT_EQ(picture_.pixel(388, 48), kPurple);
  // The plot area starts at x 84, so any purple left of it would be a curve or circle out of
  // place.
  EXPECT_EQ(CountOf(picture_, kPurple, QRect(0, 0, 84, 226)), 0) << "nothing left of the plot area";
  EXPECT_EQ(CountOf(picture_, kPurple, QRect(390, 0, 46, 226)), 0) << "nothing right of it";
}

TEST_F(FitCurveTest, FrameAndTicks) {
  ASSERT_TRUE(Draw(TtcSection(kFour, kFour)));
  // The frame stands h = 12 pixels outside the plot area: x 72..400, y 36..190.
  for (int y : {60, 120, 170}) {
    // The plot area 84..388 x 48..178 enlarged by h = 12 gives the frame 72..400 x 36..190.
    EXPECT_EQ(picture_.pixel(72, y), kBlack) << y;
    EXPECT_EQ(picture_.pixel(400, y), kBlack) << y;
  }
  for (int x : {100, 250, 390}) {
    EXPECT_EQ(picture_.pixel(x, 36), kBlack) << x;
    EXPECT_EQ(picture_.pixel(x, 190), kBlack) << x;
  }
  // Seven x ticks of length 8 up from the frame at Round(84 + i 304/6), seven y
  // ticks to the right of it at Round(178 - i 130/6).
  const int xs[] = {84, 135, 185, 236, 287, 337, 388};
  // y 185 lies within the 8 pixels above the frame's bottom edge at 190; 84 + 304/6 = 134.67
  // rounds to 135, 84 + 4 * 304/6 = 286.67 to 287.
  for (int x : xs) EXPECT_EQ(picture_.pixel(x, 185), kBlack) << x;
  EXPECT_EQ(picture_.pixel(110, 185), kWhite);
  const int ys[] = {178, 156, 135, 113, 91, 70, 48};
  // x 77 lies within the 8 pixels right of the frame's left edge at 72; 178 - 130/6 = 156.33
  // rounds to 156.
  for (int y : ys) EXPECT_EQ(picture_.pixel(77, y), kBlack) << y;
  EXPECT_EQ(picture_.pixel(77, 100), kWhite);
}

TEST_F(FitCurveTest, TheTickValuesGoThroughTheTickLabelFile) {
  ASSERT_TRUE(Draw(TtcSection(kFour, kFour)));
  // Seven x values from 1 to 4 in steps of 0.5, then seven y values from 2 to 5, each with two
  // decimals and a four-digit exponent.
  EXPECT_EQ(ReadFile(file("PLOT.OU~")),
            " 1.00E+0000\r\n 1.50E+0000\r\n 2.00E+0000\r\n 2.50E+0000\r\n 3.00E+0000\r\n 3.50E+0000\r\n 4.00E+0000\r\n"
            " 2.00E+0000\r\n 2.50E+0000\r\n 3.00E+0000\r\n 3.50E+0000\r\n 4.00E+0000\r\n 4.50E+0000\r\n 5.00E+0000\r\n");
  const std::pair<const char*, const char*> labels[] = {{" 1.25E+0001", " 1.25E+1"},  {" 0.00E+0000", " 0.00E+0"},
                                                        {" 1.00E+0012", " 1.00E+12"}, {"-2.50E-0003", "-2.50E-3"},
                                                        {" 1.00E+0100", " 1.00E+100"}, {" 1.00E+1000", " 1.00E+1000"}};
  // TickLabel drops the exponent's leading zeros but keeps its sign and every significant digit,
  // so " 1.00E+1000" stays as it is.
  for (const auto& [line, label] : labels) EXPECT_EQ(TickLabel(line), label) << line;
  EXPECT_EQ(TickLabel(SciText(12.5L, 11)), " 1.25E+1");
}

TEST_F(FitCurveTest, TwoPointsGiveTheStraightLineThroughTheCalculatedValues) {
  // py = 178 - (y - 1) 130/2; the line runs from (84, 113) to (388, 80.5 -> 80, halves to even).
  ASSERT_TRUE(Draw(TtcSection({{1, 1}, {2, 3}}, {{1, 2}, {2, 2.5}})));
  // The y range comes from the experimental values 1..3, so the calculated 2 maps to 178 - 65 =
  // 113.
  EXPECT_EQ(picture_.pixel(84, 113), kPurple);
  EXPECT_EQ(picture_.pixel(388, 80), kPurple);
  // The midpoint x 236 = 84 + 152 takes u = 1.5, giving y 2.25 and py 178 - 81.25 = 96.75, rounded
  // to 97.
  EXPECT_EQ(picture_.pixel(236, 97), kPurple) << "u = 1.5 gives 2.25";
  EXPECT_EQ(picture_.pixel(388, 81), kWhite);
}

TEST_F(FitCurveTest, CalculatedValuesBeyondTheRangeAreDrawnOutsideTheFrame) {
  ASSERT_TRUE(Draw(TtcSection(kFour, {{1, 2}, {2, 6}, {3, 3}, {4, 5}})));
  // The calculated 6 exceeds the experimental range 2..5 and maps to 178 - 4 * 130/3 = 4.67, above
  // the frame's top at 36; the range is not widened to hold it.
  EXPECT_GT(CountOf(picture_, kPurple, QRect(73, 0, 327, 36)), 0) << "above the frame's top";
}

TEST_F(FitCurveTest, CalculatedValuesAreSortedByX) {
  ASSERT_TRUE(Draw(TtcSection(kFour, {{4, 5}, {2, 4}, {1, 2}, {3, 3}})));
  QImage sorted = picture_;
  ASSERT_TRUE(Draw(TtcSection(kFour, kFour)));
  // Drawing the shuffled calculated rows must give the identical image, pixel for pixel.
  EXPECT_EQ(picture_, sorted);
}

TEST_F(FitCurveTest, TheXAxisTitleFollowsTheDataType) {
  // Below the tick labels: the title's top is at Round(226 - 1.5 h) = 208.
  const QRect title(0, 206, 436, 20);
  ASSERT_TRUE(Draw(TtcSection(kFour, kFour), -1));
  const int batch = InkIn(picture_, title);
  ASSERT_TRUE(Draw(TtcSection(kFour, kFour), 3));
  EXPECT_GT(batch, 0);
  EXPECT_EQ(InkIn(picture_, title), 0) << "no title for a type without one";
  ASSERT_TRUE(Draw(TtcSection(kFour, kFour), 1));
  EXPECT_GT(InkIn(picture_, title), batch) << "\"Added Titrant Volume\" is the longer title";
}

TEST_F(FitCurveTest, WhatCannotBePlottedShowsItsBoxAndDrawsNothing) {
  // In order: one point (no x range), constant experimental y although the calculated values vary,
  // equal x, no rows, a count of 3 with one row only, and an empty file.
  const std::string cases[] = {
      TtcSection({{1, 7}}, {{1, 7}}),
      TtcSection({{1, 7}, {2, 7}, {3, 7}}, {{1, 7}, {2, 8}, {3, 9}}),
      TtcSection({{1, 7}, {1, 8}}, {{1, 7}, {1, 8}}),
      TtcSection({}, {}),
      "3\r\n    1.0  7.0\r\n",
      "",
  };
  for (const std::string& ttc : cases) {
    boxes_.Asked.clear();
    boxes_.Answer(BoxResult::Ok);
    EXPECT_FALSE(Draw(ttc)) << ttc;
    ASSERT_EQ(boxes_.Asked.size(), 1u);
    EXPECT_EQ(boxes_.Asked[0].Caption, QStringLiteral("Titration curve"));
    EXPECT_EQ(boxes_.Asked[0].Text, QStringLiteral("Impossible to plot experimental data"));
    EXPECT_EQ(boxes_.Asked[0].Icon, BoxIcon::Warning);
    // A failed draw leaves the picture null, even after an earlier successful draw in the same
    // loop.
    EXPECT_TRUE(picture_.isNull());
  }
}

TEST_F(FitCurveTest, MissingTtcFileAndUnwritableTickFile) {
  boxes_.Answer(BoxResult::Ok);
  EXPECT_FALSE(DrawFitCurve(picture_, QSize(436, 226), Path(QStringLiteral("none.TTC")),
                            Path(QStringLiteral("PLOT.OU~")), -1));
  // The box names '_ExpPlan.TTC' although the path passed was none.TTC.
  EXPECT_EQ(boxes_.Texts(), QStringList({"Cannot find file '_ExpPlan.TTC'"}));
  EXPECT_EQ(boxes_.Asked[0].Caption, QStringLiteral("Information"));

  // A directory at the tick file's path makes that file unwritable while the TTC file stays
  // readable.
  fs::create_directory(file("PLOT.OU~"));
  boxes_.Asked.clear();
  boxes_.Answer(BoxResult::Ok);
  EXPECT_FALSE(Draw(TtcSection(kFour, kFour)));
  EXPECT_EQ(boxes_.Texts(), QStringList({"Cannot write into file 'PLOT.OU~'"}));
  EXPECT_TRUE(picture_.isNull());
}

TEST_F(FitCurveTest, ATickFileThatTheDiskRefusesShowsItsBoxAndDrawsNothing) {
  SmallFileSystem disk(dir_.path());
  SVX_NEEDS_SMALL_FILE_SYSTEM(disk);
  WriteFile(file("_ExpPlan.TTC"), TtcSection(kFour, kFour));
  // The TTC file is written before the disk is filled, so only the tick-label write can fail.
  disk.Fill(0);
  boxes_.Answer(BoxResult::Ok);
  EXPECT_FALSE(DrawFitCurve(picture_, QSize(kFitCurveWidth, kFitCurveHeight), Path(QStringLiteral("_ExpPlan.TTC")),
                            Path(QStringLiteral("PLOT.OU~")), -1));
  EXPECT_EQ(boxes_.Texts(), QStringList({"Cannot write into file 'PLOT.OU~'"}));
  EXPECT_TRUE(picture_.isNull());
}

// --- The fitting test of the window ------------------------------------------

class FittingTest : public PlanTest {
 protected:
  void RunTest() { Plan().BitBtnFitTestClick(); }
  std::vector<std::string> TtcLines() { return CrlfLines(ReadFile(file("_ExpPlan.TTC"))); }
};

TEST_F(FittingTest, TheTestWritesItsFilesRunsOnceAndDrawsTheCurve) {
  E.SelectedOutputFile = "CURRENT.OUT";
  WriteFile(file("CURRENT1.ECP"), "the selected report's data\r\n");
  EnterSmallSystem();
  Plan().Modified = true;
  RunTest();
  EXPECT_TRUE(boxes_.Texts().isEmpty()) << boxes_.Texts().join('|').toStdString();
  EXPECT_EQ(ReadFile(file("_ExpPlan.DAT")), kSmallSystemFile);
  EXPECT_EQ(ReadFile(file("IN.IN")), "_ExpPlan.DAT\r\n_ExpPlan.OUT\r\n");
  EXPECT_TRUE(fs::exists(file("_ExpPlan.OUT")));
  const std::vector<std::string> ttc = TtcLines();
  // One count line, five experimental rows and five calculated rows.
  ASSERT_EQ(ttc.size(), 11u);
  EXPECT_EQ(ttc[0], "5");
  EXPECT_EQ(ttc[1], "    1.0  7.250000E+0000");
  // The single calculation: lgBETA 2.5 and shifts 7.2, 9 give the curve's values.
  EXPECT_NE(ttc[6], ttc[1]);
  // The tick-label file: x ticks from point 1 to point 5.
  const std::vector<std::string> ticks = CrlfLines(ReadFile(file("PLOT.OU~")));
  ASSERT_EQ(ticks.size(), 14u);
  // Five points give x from 1 to 5 in steps of 4/6: 1.67, 2.33 and so on.
  const char* const xTicks[] = {" 1.00E+0000", " 1.67E+0000", " 2.33E+0000", " 3.00E+0000",
                                " 3.67E+0000", " 4.33E+0000", " 5.00E+0000"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(ticks[static_cast<std::size_t>(i)], xTicks[i]);
  EXPECT_EQ(ticks[7], " 7.25E+0000");
  // The y ticks run from 7.25 to 8.10, the experimental values' range.
  EXPECT_EQ(ticks[13], " 8.10E+0000");

  EXPECT_TRUE(Plan().CurveShown);
  const QImage& picture = Plan().PaintBoxFitCurve->Picture;
  ASSERT_FALSE(picture.isNull());
  EXPECT_GT(CountOf(picture, kPurple, picture.rect()), 300);
  // The selected report's per-data-set files stay as they were; the test's own carry its name.
  EXPECT_EQ(ReadFile(file("CURRENT1.ECP")), "the selected report's data\r\n");
  // The test's per-data-set files carry the name _ExpPlan, so no CURRENT1.GAR appears and the
  // selected report's CURRENT1.ECP is untouched.
  EXPECT_FALSE(fs::exists(file("CURRENT1.GAR")));
  EXPECT_TRUE(fs::exists(file("_ExpPlan1.ECP")));
  EXPECT_EQ(E.SelectedOutputFile, "CURRENT.OUT");
  EXPECT_EQ(E.SingleStep, 1);
  EXPECT_EQ(E.InputSaved, 1);
  EXPECT_TRUE(Plan().Modified) << "the test's file is not the user's";
  EXPECT_FALSE(Form().RunInProgress());
  EXPECT_FALSE(E.OutFile.IsOpen());
  EXPECT_FALSE(E.TtcFile.IsOpen());
}

// A FIFO in the place of one of the test's files is refused at once with the
// box of a file that cannot be written, and stays a FIFO.
TEST_F(FittingTest, AFifoInThePlaceOfATestFileGetsItsBoxWithoutWaiting) {
  EnterSmallSystem();
  // For the data file only the file's name is checked within the box text.
  const std::pair<const char*, const char*> cases[] = {
      {"PLOT.OU~", "Cannot write into file 'PLOT.OU~'"},
      {"_ExpPlan.DAT", "_ExpPlan.DAT"},
      {"_ExpPlan.OUT", "Cannot create file '_ExpPlan.OUT'"},
  };
  for (const auto& [name, said] : cases) {
    SCOPED_TRACE(name);
    boxes_.Asked.clear();
    fs::remove(file(name));
    FifoGuard fifo(file(name));
    boxes_.Answer(BoxResult::Ok);
    RunTest();
    EXPECT_FALSE(fifo.Waited()) << "the test waited on the FIFO";
    ASSERT_EQ(boxes_.Asked.size(), 1u) << boxes_.Texts().join('|').toStdString();
    EXPECT_TRUE(boxes_.Asked[0].Text.contains(QString::fromLatin1(said))) << boxes_.Asked[0].Text.toStdString();
    // The FIFO must not be replaced by a regular file.
    EXPECT_TRUE(fs::is_fifo(file(name)));
    EXPECT_FALSE(Form().RunInProgress());
    EXPECT_FALSE(E.OutFile.IsOpen());
  }
}

TEST_F(FittingTest, TheCurvePassesThroughPointsThatTheModelGivesExactly) {
  // Yexp set to the values of the test's own first run: the purple curve meets every circle's centre.
  EnterSmallSystem();
  RunTest();
  const std::vector<std::string> first = TtcLines();
  ASSERT_EQ(first.size(), 11u);
  for (int p = 1; p <= 5; ++p) {
    const std::string row = first[static_cast<std::size_t>(5 + p)];
    // Copies the first run's calculated y, the text after the last space of rows 6..10, into the
    // experimental column of point p.
    Data().SetCells(1, p, QString::fromStdString(row.substr(row.find_last_of(' ') + 1)));
  }
  RunTest();
  const QImage& picture = Plan().PaintBoxFitCurve->Picture;
  const std::vector<std::string> rows = TtcLines();
  extended ymin = 1e9L, ymax = -1e9L;
  std::vector<extended> y;
  for (int p = 1; p <= 5; ++p) {
    extended v = 0;
    ASSERT_EQ(ValReal(rows[static_cast<std::size_t>(p)].substr(9), v), 0);
    y.push_back(v);
    ymin = std::min(ymin, v);
    ymax = std::max(ymax, v);
  }
  for (int p = 1; p <= 5; ++p) {
    // Five points of x 1..5 put point p at 84 + (p - 1) * 76.
    const int x = static_cast<int>(std::lround(84 + (p - 1) * 304.0L / 4));
    // The y range is taken from the experimental values read back from rows 1..5.
    const int py = static_cast<int>(std::lround(178 - (y[static_cast<std::size_t>(p - 1)] - ymin) * 130 / (ymax - ymin)));
    EXPECT_TRUE(Near(picture, x, py, kPurple)) << p;
  }
}

TEST_F(FittingTest, InvalidGridsLeaveThePlotAndTheFiles) {
  EnterSmallSystem();
  RunTest();
  ASSERT_TRUE(Plan().CurveShown);
  const QImage before = Plan().PaintBoxFitCurve->Picture;
  const std::string dat = ReadFile(file("_ExpPlan.DAT"));
  const auto stamp = fs::last_write_time(file("_ExpPlan.DAT"));
  Species().SetCells(1, 3, QStringLiteral("x"));
  boxes_.Answer(BoxResult::Ok);
  RunTest();
  // Only the grid's own box appears; the run stops before any further notices.
  EXPECT_EQ(boxes_.Texts(), QStringList({"Incorrect Log BETA for Compound 3"})) << "no counting notices";
  EXPECT_TRUE(Plan().CurveShown);
  EXPECT_EQ(Plan().PaintBoxFitCurve->Picture, before);
  EXPECT_EQ(ReadFile(file("_ExpPlan.DAT")), dat);
  // An unchanged write time shows the data file was not rewritten, not merely rewritten with the
  // same text.
  EXPECT_EQ(fs::last_write_time(file("_ExpPlan.DAT")), stamp);
}

TEST_F(FittingTest, ARepaintDrawsThePictureAndOpensNoBox) {
  EnterSmallSystem();
  RunTest();
  const QImage picture = Plan().PaintBoxFitCurve->Picture;
  // The repaint must draw the stored Picture, so removing both files must not matter.
  fs::remove(file("_ExpPlan.TTC"));
  fs::remove(file("PLOT.OU~"));
  const QImage shown = Plan().PaintBoxFitCurve->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_TRUE(boxes_.Texts().isEmpty());
  EXPECT_EQ(shown, picture);
  EXPECT_FALSE(fs::exists(file("PLOT.OU~"))) << "a repaint writes no file";

  // A load, a new reactant and a removed one clear it to white.
  Plan().ClearFitCurveRect();
  const QImage white = Plan().PaintBoxFitCurve->grab().toImage();
  // A cleared panel is white over its full 436 x 226 pixels.
  EXPECT_EQ(CountOf(white.convertToFormat(QImage::Format_RGB32), kWhite, white.rect()), 436 * 226);
  EXPECT_FALSE(Plan().CurveShown);
}

TEST_F(FittingTest, AFailedRunClearsThePanelWithoutAFurtherBox) {
  // What the run driver refuses before it writes anything: a plot file of the test that is its
  // report, and a report whose read-only attribute is set.
  const std::pair<void (*)(const std::string& dir), const char*> cases[] = {
      {[](const std::string& dir) {
         fs::remove(dir + "/_ExpPlan.PFP");
         // A symlink makes the plot file the same file as the report.
         fs::create_symlink("_ExpPlan.OUT", dir + "/_ExpPlan.PFP");
       },
       "Cannot create file '_ExpPlan.PFP': it is the same file as '_ExpPlan.OUT'"},
      {[](const std::string& dir) { fs::permissions(dir + "/_ExpPlan.OUT", fs::perms::owner_read); },
       "Cannot create file '_ExpPlan.OUT': Permission denied"},
  };
  EnterSmallSystem();
  for (const auto& [arrange, text] : cases) {
    boxes_.Asked.clear();
    // A successful run first, so the later failure has a shown curve and an older TTC file to
    // remove.
    RunTest();
    ASSERT_TRUE(Plan().CurveShown);
    const std::string report = ReadFile(file("_ExpPlan.OUT"));
    arrange(dir_.path().string());
    boxes_.Answer(BoxResult::Ok);
    RunTest();
    EXPECT_EQ(boxes_.Texts(), QStringList({QString::fromLatin1(text)}));
    EXPECT_FALSE(Plan().CurveShown);
    EXPECT_TRUE(Plan().PaintBoxFitCurve->Picture.isNull());
    // The older TTC file is removed before the run starts, so a refused run leaves none behind.
    EXPECT_FALSE(fs::exists(file("_ExpPlan.TTC"))) << "the older curve's file went before the run";
    EXPECT_EQ(ReadFile(file("_ExpPlan.OUT")), report) << text;
    for (const TextFile* f : {&E.InFile, &E.OutFile, &E.EchoFile, &E.TtcFile, &E.PfpFile, &E.RacFile, &E.CurOutFile}) {
      EXPECT_FALSE(f->IsOpen());
    }
    EXPECT_FALSE(Form().RunInProgress());
    // Undoes the symlink so that the next case starts with a plain plot file.
    fs::remove(file("_ExpPlan.PFP"));
  }
}

TEST_F(FittingTest, AnExceptionOfTheRunEndsInTheErrorBoxWithTheFilesClosed) {
  EnterSmallSystem();
  // lgBETA 5000 overflows in the single calculation's report, which no phase of the run protects:
  // the speciation's two notes, then the overflow leaves the run.
  Species().SetCells(1, 3, QStringLiteral("5000"));
  E.SelectedOutputFile = "CURRENT.OUT";
  // Three answers for three boxes: the speciation's two notes, then the overflow error.
  for (int k = 0; k < 3; ++k) boxes_.Answer(BoxResult::Ok);
  RunTest();
  EXPECT_EQ(boxes_.Texts(), QStringList({"Owerflow at the conc. calculations",
                                         "Try another initial lgBETA values or fitting algorithm please.",
                                         "Floating point overflow"}));
  EXPECT_EQ(boxes_.Asked.back().Icon, BoxIcon::Error);
  EXPECT_FALSE(Plan().CurveShown);
  // The selected output name is put back even when the run ends in an exception.
  EXPECT_EQ(E.SelectedOutputFile, "CURRENT.OUT") << "restored on every path";
  for (const TextFile* f : {&E.InFile, &E.OutFile, &E.EchoFile, &E.TtcFile, &E.PfpFile, &E.RacFile, &E.CurOutFile}) {
    EXPECT_FALSE(f->IsOpen());
  }
  EXPECT_FALSE(Form().RunInProgress());
}

}  // namespace
}  // namespace svx::test

/*
 * Checks the plot helpers that the plot windows share, then the four plot windows themselves as
 * windows. The first tests cover naming a run's data files and choosing its data set, reading plot
 * files line by line, pixel rounding and clamping, the layout's margins and mapping, the pointer
 * readout, and drawing on a canvas. The later tests drive each window through a PlotKind entry.
 * Each writes the window's data file into the temporary program folder, builds the window with the
 * entry's make, resizes and Reloads it, and then renders. They then check the boxes that boxes_
 * answered and the readout panel.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPainter>

#include <QMouseEvent>
#include <QStatusBar>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <limits>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "CurveTit.h"
#include "Delta.h"
#include "Errors.h"
#include "LinRegXY.h"
#include "MDIFrame.h"
#include "PFP.h"
#include "PlotFrame.h"
#include "PlotTestSupport.h"
#include "ResultTables.h"
#include "TestSupport.h"

namespace svx {
namespace {

TEST(PlotFileName, TheEnginesNamesForTheDataSet) {
  struct Case {
    const char* selected;
    const char* infix;
    int curBlock;
    const char* ext;
    const char* name;
  };
  // Each expected name is the selected file's name up to its dot, then the infix, then curBlock +
  // 1, then ext: RUN.OUT, "BC", 1 gives RUNBC2.BCP, and REPORT, 11 gives REPORT12.ECP. A name with
  // two dots, A.B.OUT, keeps only A and gets no number.
  const Case cases[] = {
      {"RUN.OUT", "", 1, ".GAR", "RUN2.GAR"},     {"RUN.OUT", "BC", 1, ".BCP", "RUNBC2.BCP"},
      {"CURRENT.OUT", "", 0, ".REG", "CURRENT1.REG"}, {"CURRENT.OUT", "", 0, ".ECP", "CURRENT1.ECP"},
      {"A.B.OUT", "", 0, ".GAR", "A.GAR"},        {"A.B.OUT", "", 1, ".GAR", "A.GAR"},
      {"REPORT", "", 11, ".ECP", "REPORT12.ECP"},
  };
  // One Engine serves every case; only SelectedOutputFile changes between them.
  auto engine = std::make_unique<Engine>();
  for (const Case& c : cases) {
    engine->SelectedOutputFile = c.selected;
    EXPECT_EQ(PlotFileName(*engine, c.infix, c.curBlock, c.ext), c.name) << c.selected;
  }
  // A relative name is joined to the folder with '/', while a name starting with '/' stands as
  // given.
  EXPECT_EQ(PlotFilePath(QStringLiteral("/prog"), "RUN2.GAR"), QStringLiteral("/prog/RUN2.GAR"));
  EXPECT_EQ(PlotFilePath(QStringLiteral("/prog"), "/data/RUN2.GAR"), QStringLiteral("/data/RUN2.GAR"));
}

TEST(DataSetSelector, ShownOnlyForSeveralDataSets) {
  QComboBox box;
  QLabel label;
  // Three data sets with the third chosen: items "1" to "3", index 2 current, and both widgets
  // shown.
  RebuildBlockSelector(box, label, 3, 2);
  EXPECT_EQ(box.count(), 3);
  EXPECT_EQ(box.itemText(0), QStringLiteral("1"));
  EXPECT_EQ(box.itemText(2), QStringLiteral("3"));
  EXPECT_EQ(box.currentIndex(), 2);
  EXPECT_FALSE(box.isHidden());
  EXPECT_FALSE(label.isHidden());
  // With no data set or only one, a single item "1" stays and both widgets are hidden, so there is
  // nothing to choose.
  for (int blocks : {0, 1}) {
    RebuildBlockSelector(box, label, blocks, 0);
    EXPECT_EQ(box.count(), 1);
    EXPECT_EQ(box.itemText(0), QStringLiteral("1"));
    EXPECT_EQ(box.currentIndex(), 0);
    EXPECT_TRUE(box.isHidden());
    EXPECT_TRUE(label.isHidden());
  }
  // A data set beyond the last system's goes back to the first.
  const int cases[][3] = {{0, 1, 0}, {2, 3, 2}, {3, 3, 0}, {1, 1, 0}, {1, 0, 0}, {-1, 4, 0}};
  // CheckedBlock keeps a block only when 0 <= block < count and gives 0 otherwise: {3, 3}, {-1, 4}
  // and {1, 0} all give 0.
  for (const auto& c : cases) EXPECT_EQ(CheckedBlock(c[0], c[1]), c[2]) << c[0] << " of " << c[1];
}

class PlotDataFileTest : public ::testing::Test {
 protected:
  // Writes the text to F.GAR in a fresh folder and expects it to open, so each test reads from an
  // open file.
  PlotDataFile Open(const std::string& text) {
    test::WriteFile(dir_.file("F.GAR"), text);
    PlotDataFile f;
    EXPECT_TRUE(f.Open(QString::fromStdString(dir_.file("F.GAR"))));
    return f;
  }
  test::TempDir dir_;
};

TEST_F(PlotDataFileTest, CountAndRowsWithTheRestOfEachLineSkipped) {
  PlotDataFile f = Open("2 junk after the count\r\n 1.5E+0000 -2.5E-0001 7\r\n3 4\n");
  // Three lines, ending CRLF, CRLF and LF; all three count before anything is read.
  EXPECT_EQ(f.LinesLeft(), 3);
  int n = -1;
  ASSERT_TRUE(f.ReadCount(n));
  // Only the first integer is taken, and the words after the count are skipped with the rest of
  // that line.
  EXPECT_EQ(n, 2);
  extended row[2] = {};
  ASSERT_TRUE(f.ReadRow(row, 2));
  // Four-digit exponents read exactly: 1.5E+0000 gives 1.5 and -2.5E-0001 gives -0.25. The
  // trailing 7 goes with the rest of the line.
  EXPECT_EQ(row[0], 1.5L);
  EXPECT_EQ(row[1], -0.25L);
  // The third argument skips one number first, so from "3 4" row[0] receives 4.
  ASSERT_TRUE(f.ReadRow(row, 1, 1));  // the second number of the row
  EXPECT_EQ(row[0], 4);
  EXPECT_EQ(f.LinesLeft(), 0);
  // Reading past the last line returns false instead of throwing.
  EXPECT_FALSE(f.ReadRow(row, 1)) << "the file has ended";
  // Reset rewinds to the first line, so all three lines count again.
  f.Reset();
  EXPECT_EQ(f.LinesLeft(), 3);
}

TEST_F(PlotDataFileTest, ShortRowsAndFilesReadAsNothing) {
  extended row[2] = {-1, -1};
  PlotDataFile shortRow = Open("1\r\n 1.5\r\n2 3\r\n");
  int n = 0;
  ASSERT_TRUE(shortRow.ReadCount(n));
  // The line " 1.5" holds one number, so asking for two fails rather than taking the next line's
  // 2.
  EXPECT_FALSE(shortRow.ReadRow(row, 2)) << "the second number is not on its line";
  PlotDataFile empty = Open("");
  EXPECT_EQ(empty.LinesLeft(), 0);
  // An empty file has no lines and no count.
  EXPECT_FALSE(empty.ReadCount(n));
  PlotDataFile blankFirst = Open("\r\n5\r\n");
  // A blank first line fails the count; the 5 on the next line is not looked for.
  EXPECT_FALSE(blankFirst.ReadCount(n));
  // A last line without its line end still counts and reads.
  PlotDataFile open = Open("1\r\n2 3");
  // "2 3" without a line end still counts as the second line.
  EXPECT_EQ(open.LinesLeft(), 2);
  ASSERT_TRUE(open.ReadCount(n));
  ASSERT_TRUE(open.ReadRow(row, 2));
  EXPECT_EQ(row[1], 3);
}

TEST_F(PlotDataFileTest, CountsOutsideTheEnginesLimitAreRefused) {
  const struct {
    const char* text;
    bool ok;
    int n;
  } cases[] = {{"0\r\n", true, 0}, {"3300\r\n", true, 3300}, {"3301\r\n", false, 0},
               {"-1\r\n", false, 0}, {"$10\r\n", true, 16}, {"99999999999\r\n", false, 0}};
  for (const auto& c : cases) {
    PlotDataFile f;
    test::WriteFile(dir_.file("C.GAR"), c.text);
    ASSERT_TRUE(f.Open(QString::fromStdString(dir_.file("C.GAR"))));
    int n = -7;
    // 99999999999 does not fit in 32 bits, so it throws EInOutError instead of returning false.
    if (std::string(c.text).rfind("9999", 0) == 0) {
      EXPECT_THROW(f.ReadCount(n), EInOutError) << "not a 32-bit integer";
      continue;
    }
    EXPECT_EQ(f.ReadCount(n), c.ok) << c.text;
    // On refusal n is not checked, so its value after a false return is not part of the rule.
    if (c.ok) {
      EXPECT_EQ(n, c.n);
    }
  }
}

TEST_F(PlotDataFileTest, TextWhereANumberStandsIsAnInputOutputError) {
  // A letter, a fraction where the count stands, a word in a row and a decimal comma all throw
  // code 106.
  for (const char* text : {"x\r\n", "1.5\r\n", "1\r\n1.0 abc\r\n", "1\r\n1,5 2\r\n"}) {
    PlotDataFile f = Open(text);
    int n = 0;
    extended row[2];
    try {
      // The row is read only after a good count, so errors in "x" and "1.5" come from ReadCount
      // itself.
      if (f.ReadCount(n)) f.ReadRow(row, 2);
      // Reached only when nothing threw.
      ADD_FAILURE() << "no error for " << text;
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.Code, 106);
      EXPECT_STREQ(e.what(), "Invalid numeric format");
    }
  }
  PlotDataFile missing;
  EXPECT_FALSE(missing.Open(QString::fromStdString(dir_.file("NONE.GAR"))));
  // A folder fails to open, just as a missing file does.
  EXPECT_FALSE(missing.Open(QString::fromStdString(dir_.path().string()))) << "a folder is no file";
}

TEST(WholePixel, TruncatedOrRoundedHalvesToEvenAndClamped) {
  const extended big = kMaxPixel;
  const struct {
    extended v;
    int truncated, rounded;
  } cases[] = {{2.5L, 2, 2},   {3.5L, 3, 4},   {2.7L, 2, 3},       {-2.5L, -2, -2},
               {-2.7L, -2, -3}, {-0.5L, 0, 0}, {1e30L, 1 << 20, 1 << 20}, {-1e4000L, -(1 << 20), -(1 << 20)},
               {std::numeric_limits<extended>::infinity(), 1 << 20, 1 << 20}, {big + 0.5L, 1 << 20, 1 << 20}};
  // Truncation goes toward zero (-2.7 gives -2), and rounding sends halves to the even neighbour
  // (2.5 gives 2, 3.5 gives 4, -0.5 gives 0). Anything beyond that, infinity included, clamps to
  // plus or minus 1 << 20.
  for (const auto& c : cases) {
    EXPECT_EQ(WholePixel(c.v, Halves::Truncate), c.truncated) << static_cast<double>(c.v);
    EXPECT_EQ(WholePixel(c.v, Halves::Round), c.rounded) << static_cast<double>(c.v);
  }
  // NaN gives no pixel at all: the result tests false.
  EXPECT_FALSE(WholePixel(std::numeric_limits<extended>::quiet_NaN(), Halves::Round));
}

TEST(PlotLayout, MarginsAndMappingFromTheUnit) {
  // A client of 427 x 273: M = 48, X0 = 36, W = 427 - 36 - 96, H = 273 - 96.
  const PlotLayout g = MakeLayout(QRect(0, 0, 427, 273), 3, Halves::Truncate, -1, 3, 10, 20);
  // U = 12, M = 4U = 48, and X0 = 3U = 36, so the second argument scales the left offset.
  EXPECT_EQ(g.U, 12);
  EXPECT_EQ(g.M, 48);
  EXPECT_EQ(g.K, 8);
  EXPECT_EQ(g.t, 12);
  EXPECT_EQ(g.X0, 36);
  EXPECT_EQ(g.W, 295);
  EXPECT_EQ(g.H, 177);
  EXPECT_EQ(g.Rr, 427);
  EXPECT_EQ(g.B, 273);
  // x starts at X0 + M = 84 and spans W. 0 lies a quarter of the way from -1 to 3, hence 84 + 295
  // / 4. y starts at B - M = 225 and rises by H, so 20 lands at 225 - 177 = 48.
  EXPECT_EQ(g.PX(-1), 84);
  EXPECT_EQ(g.PX(3), 84 + 295);
  EXPECT_EQ(g.PX(0), 84 + 295 / 4.0L);
  EXPECT_EQ(g.PY(10), 225);
  EXPECT_EQ(g.PY(20), 48);
  // DataX and DataY invert PX and PY.
  EXPECT_EQ(g.DataX(84), -1);
  EXPECT_EQ(g.DataY(48), 20);
  EXPECT_FALSE(g.Empty());
  const PlotLayout pfp = MakeLayout(QRect(0, 0, 427, 273), 1, Halves::Round, 1, 2, 0, 100);
  // With 1 in place of 3, X0 = U = 12, and W gains the difference: 427 - 12 - 96 = 319.
  EXPECT_EQ(pfp.X0, 12);
  EXPECT_EQ(pfp.W, 427 - 12 - 96);
  // Narrower than 11U or lower than 8U: W or H below 1, nothing to draw.
  EXPECT_TRUE(MakeLayout(QRect(0, 0, 131, 273), 3, Halves::Truncate, 0, 1, 0, 1).Empty());
  EXPECT_TRUE(MakeLayout(QRect(0, 0, 427, 96), 3, Halves::Truncate, 0, 1, 0, 1).Empty());
  // 133 x 97 gives W = 133 - 36 - 96 = 1 and H = 97 - 96 = 1, the smallest layout that still
  // draws.
  EXPECT_FALSE(MakeLayout(QRect(0, 0, 133, 97), 3, Halves::Truncate, 0, 1, 0, 1).Empty());
  // A default-built layout is empty.
  EXPECT_TRUE(PlotLayout{}.Empty());
}

TEST(Readout, APointWithinRPixelsOnBothAxes) {
  // x 0..10 over W = 200 from pixel 84; y 0..10 over H = 100 up from 148.
  const PlotLayout g = MakeLayout(QRect(0, 0, 332, 196), 3, Halves::Truncate, 0, 10, 0, 10);
  ASSERT_EQ(g.W, 200);
  ASSERT_EQ(g.H, 100);
  // Point 1 at (124, 98); point 2 at (124.5, 98) rounds to 124 too; point 3 at (184, 58).
  const std::vector<extended> x = {2, 2.025L, 5}, y = {5, 5, 9};
  const struct {
    int mx, my, point;
  } cases[] = {{124, 98, 1},  {129, 98, 1}, {130, 98, 0}, {119, 93, 1}, {118, 98, 0},
               {124, 104, 0}, {184, 58, 3}, {189, 63, 3}, {190, 58, 0}, {0, 0, 0}};
  // A point is found when it lies fewer than 6 pixels off on each axis. (129, 98) is 5 off and
  // finds point 1, but (130, 98), (118, 98) and (124, 104) are 6 off and find none. Points 1 and 2
  // share a pixel and point 1 is given, so the first match wins.
  for (const auto& c : cases) {
    EXPECT_EQ(PointUnder(g, x, y, c.mx, c.my, 6), c.point) << c.mx << "," << c.my;
  }
  // A NaN coordinate never matches.
  EXPECT_EQ(PointUnder(g, {std::nan("")}, {5}, 124, 98, 6), 0);
}

TEST(Readout, PointNumbersAndTheirSuffixes) {
  const struct {
    int n;
    const char* text;
  } cases[] = {{1, "1st Point"},  {2, "2nd Point"},   {3, "3d Point"},    {4, "4th Point"},
               {11, "11th Point"}, {12, "12th Point"}, {21, "21th Point"}, {22, "22th Point"}};
  // Only 1, 2 and 3 get their own suffixes (st, nd, d); every other number, 21 and 22 included,
  // takes th.
  for (const auto& c : cases) EXPECT_EQ(PointText(c.n), QString::fromLatin1(c.text));
  // With the flag set, 1 gets a trailing period and 2 does not.
  EXPECT_EQ(PointText(1, true), QStringLiteral("1st Point."));
  EXPECT_EQ(PointText(2, true), QStringLiteral("2nd Point"));
}

TEST(PlotCanvas, FrameTicksAndCirclesWhereTheLayoutPutsThem) {
  QImage image(300, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  // 300 x 200 gives W = 168 and H = 104, a plot area from 84 to 252 and from 48 to 152.
  const PlotLayout g = MakeLayout(QRect(0, 0, 300, 200), 3, Halves::Truncate, 0, 1, 0, 1);
  {
    // The painter lives in this block, so its drawing ends before the pixels are read below.
    QPainter painter(&image);
    PlotCanvas canvas(painter, Halves::Truncate);
    canvas.FrameStandard(g);
    // Ticks start at the frame, 12 outside the plot area, and run 8 pixels inward. The x tick
    // covers 164 up to 157, with 155 clear; the y tick covers 72 to 79, with 81 clear.
    canvas.XTick(g, 150);
    canvas.YTick(g, 100);
    canvas.Pen(cl::Purple);
    // Ellipse takes the corners of its bounding box, here a circle of radius 6.
    canvas.Ellipse(200 - 6, 100 - 6, 200 + 6, 100 + 6);
    canvas.Ellipse(std::nan(""), 0, 5, 5);  // skipped
  }
  const QRgb black = qRgb(0, 0, 0), purple = qRgb(128, 0, 128), white = qRgb(255, 255, 255);
  // The frame: the plot area (84..252, 48..152) enlarged by 12.
  for (QPoint corner : {QPoint(72, 36), QPoint(264, 36), QPoint(264, 164), QPoint(72, 164)}) {
    EXPECT_EQ(image.pixel(corner), black) << corner.x() << "," << corner.y();
  }
  // Both pixels beside the corner stay white, so the frame is one pixel wide.
  EXPECT_EQ(image.pixel(71, 36), white);
  EXPECT_EQ(image.pixel(73, 37), white);
  // Ticks of length 8 into the plot.
  EXPECT_EQ(image.pixel(150, 157), black);
  EXPECT_EQ(image.pixel(150, 155), white);
  EXPECT_EQ(image.pixel(79, 100), black);
  EXPECT_EQ(image.pixel(81, 100), white);
  // A circle of radius 6 about (200, 100).
  for (QPoint p : {QPoint(194, 100), QPoint(206, 100), QPoint(200, 94), QPoint(200, 106)}) {
    EXPECT_EQ(image.pixel(p), purple) << p.x() << "," << p.y();
  }
  // Only the outline is drawn: the centre stays white, and so do the pixels one beyond the radius.
  EXPECT_EQ(image.pixel(200, 100), white);
  EXPECT_EQ(image.pixel(207, 100), white);
  EXPECT_EQ(image.pixel(193, 100), white);
}

TEST(TickLabels, ExponentAndWholeNumberForms) {
  // Two decimals and a two-digit exponent, with the given separator in place of the point.
  EXPECT_EQ(TickLabel(0.0015L, '.'), QStringLiteral("1.50E-03"));
  EXPECT_EQ(TickLabel(-0.0015L, ','), QStringLiteral("-1,50E-03"));
  // Format("%3d") of the value rounded to nearest, halves to even, at any size.
  const struct {
    extended v;
    const char* text;
  } cases[] = {{1, "  1"}, {2.5L, "  2"}, {3.5L, "  4"}, {-0.4L, "  0"}, {-7.6L, " -8"},
               {1234, "1234"}, {1e20L, "100000000000000000000"}};
  // Values are padded to width 3, and wider values are kept whole: 1e20 prints all 21 digits.
  for (const auto& c : cases) EXPECT_EQ(IntegerLabel(c.v), QString::fromLatin1(c.text)) << static_cast<double>(c.v);
}

TEST(PlaceCaption, ACaptionEndsBeforeTheControlItLabels) {
  QWidget form;
  QComboBox box(&form);
  box.setGeometry(300, 1, 42, 20);
  QLabel label(&form), wide(&form);
  // A short caption stays at the given place, in a 13-pixel font.
  PlaceCaption(label, QStringLiteral("Set:"), 260, 4, &box);
  EXPECT_EQ(label.pos(), QPoint(260, 4));
  EXPECT_EQ(label.font().pixelSize(), 13);
  PlaceCaption(wide, QStringLiteral("A caption much wider than the room"), 200, 4, &box);
  ASSERT_GT(wide.width(), 100);
  // A caption that would reach the control is cut back so that it ends 3 free pixels before it.
  // right() is left + width - 1, hence 300 - 3 - 1.
  EXPECT_EQ(wide.geometry().right(), 300 - 3 - 1);
}

TEST(SortByX, SortsXAndMovesYAlong) {
  extended x[] = {3, 1, 2}, y[] = {30, 10, 20};
  // Sorts indexes lo to hi inclusive by x, moving each y with its x.
  SortByX(x, y, 0, 2);
  EXPECT_EQ(std::vector<extended>(x, x + 3), (std::vector<extended>{1, 2, 3}));
  EXPECT_EQ(std::vector<extended>(y, y + 3), (std::vector<extended>{10, 20, 30}));
  // Equal least values: the first found is the one chosen (a later pick would
  // put 12 first).
  extended x2[] = {9, 2, 1, 1}, y2[] = {90, 20, 11, 12};
  // Only indexes 1 to 3 are sorted, so x2[0] keeps 9 and y2[0] keeps 90.
  SortByX(x2, y2, 1, 3);
  EXPECT_EQ(std::vector<extended>(y2, y2 + 4), (std::vector<extended>{90, 11, 12, 20}));
  extended x3[] = {2, 1}, y3[] = {20, 10};
  SortByX(x3, y3, 1, 1);
  SortByX(x3, y3, 1, 0);
  EXPECT_EQ(x3[0], 2) << "nothing happens when hi <= lo";
}

TEST(MinMaxXY, RangesOverLoToHi) {
  const extended x[] = {9, 2, -1, 4, 100}, y[] = {-9, 5, 7, 5, 100};
  extended xmin, xmax, ymin, ymax;
  // Indexes 1 to 3 inclusive: x is {2, -1, 4} and y is {5, 7, 5}.
  MinMaxXY(x, y, 1, 3, xmin, xmax, ymin, ymax);
  EXPECT_EQ(xmin, -1);
  EXPECT_EQ(xmax, 4);
  EXPECT_EQ(ymin, 5);
  EXPECT_EQ(ymax, 7);
  // With lo past hi the outputs keep their earlier values.
  MinMaxXY(x, y, 2, 1, xmin, xmax, ymin, ymax);
  EXPECT_EQ(xmin, -1);
  EXPECT_EQ(ymax, 7);
}

}  // namespace
}  // namespace svx

// What the four plot windows share as windows: each kind with a file it draws.
namespace svx::test {
namespace {

// file is what the window reads for data set 1, good is text it draws without a box, and make
// builds the window. Only the regression window uses the Engine and the host.
struct PlotKind {
  const char* name;
  const char* file;  // of data set 1 of CURRENT.OUT
  std::function<std::string()> good;
  std::function<std::unique_ptr<TPlotForm>(TMainForm&, Engine&, QtHost&)> make;
};

// Four points in each window's layout: Ycalc 1..4 and their residuals, the
// titration rows, rows of one species that holds all of the component, and
// the regression rows.
std::string Bcp(int points) {
  std::string text;
  // BcpRowCount gives the row count the percentage window expects for that many points. Each row
  // gives one species 100 % of the component.
  for (int r = 1; r <= BcpRowCount(points); ++r) text += std::to_string(r) + ".0  100.00\n";
  return text;
}

// The order counts: indexes 0 to 2 write their readout into the main window, and index 3 is the
// regression window used directly below.
const PlotKind kKinds[] = {
    {"residual", "CURRENT1.GAR", [] { return std::string("4\n1 -1\n2 1\n3 0.5\n4 -0.5\n"); },
     [](TMainForm& f, Engine&, QtHost&) { return std::unique_ptr<TPlotForm>(new TDeltaForm(f)); }},
    {"titration", "CURRENT1.ECP",
     [] { return std::string("4\n1 10\n2 20\n3 15\n4 30\n1 11\n2 19\n3 16\n4 29\n"); },
     [](TMainForm& f, Engine&, QtHost&) { return std::unique_ptr<TPlotForm>(new TTitCurveForm(f)); }},
    {"percentage", "CURRENTBC1.BCP", [] { return Bcp(4); },
     [](TMainForm& f, Engine&, QtHost&) { return std::unique_ptr<TPlotForm>(new TPFPForm(f)); }},
    {"regression", "CURRENT1.REG",
     [] {
       return std::string(
           "File [CURRENT1.REG] Ycalc. Yexp. ExpPoinNo\n"
           " 1.00000E+0000  1.10000E+0000     1\n"
           " 2.00000E+0000  1.90000E+0000     2\n"
           " 3.00000E+0000  3.20000E+0000     3\n"
           " 4.00000E+0000  3.80000E+0000     4\n");
     },
     [](TMainForm&, Engine& E, QtHost& host) { return std::unique_ptr<TPlotForm>(new TFormLinRegXY(E, host)); }},
};

class PlotWindowTest : public PlotTest {
 protected:
  // One component in one species over four points, matching every good file.
  PlotWindowTest() { SetTables({{1}}, {4}); }

  // The panel the window writes its readout into.
  QString Readout(TPlotForm& w) {
    // The regression window has its own status bar; the others write into panel 2 of the main
    // window.
    if (auto* reg = dynamic_cast<TFormLinRegXY*>(&w)) return reg->PanelText(2);
    return Form().PanelText(2);
  }
  void ClearReadout(TPlotForm& w) {
    if (auto* reg = dynamic_cast<TFormLinRegXY*>(&w)) {
      // The regression window's panel is found by its object name.
      reg->StatusBarXY->findChild<QLabel*>(QStringLiteral("StatusBarXYPanel2"))->clear();
    }
    Form().SetPanelText(2, QString());
  }
  std::unique_ptr<TPlotForm> Window(const PlotKind& kind, QSize size = QSize(427, 273)) {
    std::unique_ptr<TPlotForm> w = kind.make(Form(), E, host_);
    // Resized before Reload, so the first load already sees the size used in the test. A failed
    // load shows a box that boxes_ must have an answer for.
    w->resize(size);
    w->Reload();
    return w;
  }
  static void Click(QWidget& w, const QPoint& at) {
    // Only a press is sent, straight to the widget, without a release.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), w.mapToGlobal(QPointF(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &press);
  }
};

TEST_F(PlotWindowTest, AWindowSmallerThanItsMarginsHasNoReadout) {
  for (const PlotKind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    Write(kind.file, kind.good());
    std::unique_ptr<TPlotForm> w = Window(kind);
    Render(*w);
    ASSERT_TRUE(boxes_.Asked.empty());
    // At 427 x 273, (379, 48) is the plot area's top-right corner for either left offset: 36 + 48
    // + 295, or 12 + 48 + 319 for the percentage window.
    MoveMouse(w.get(), QPoint(379, 48));
    ASSERT_FALSE(Readout(*w).isEmpty()) << "drawn: a readout";
    ClearReadout(*w);
    // 100 is below 11U = 132 and 90 is below 8U = 96, so either size leaves the layout empty.
    for (QSize small : {QSize(100, 273), QSize(427, 90)}) {
      w->resize(small);
      Render(*w);
      // Even at a point that was inside an earlier drawing, an empty layout gives no readout.
      MoveMouse(w.get(), QPoint(50, 30));
      EXPECT_TRUE(Readout(*w).isEmpty()) << small.width() << "x" << small.height();
      EXPECT_TRUE(w->Drawn().Empty());
    }
    if (auto* reg = dynamic_cast<TFormLinRegXY*>(w.get())) {
      // Where point 4 stood in the last drawing nothing is marked.
      Click(*reg, QPoint(379, 48));
      EXPECT_EQ(reg->SelectedPoint, 0);
      // Its own status bar forgets a readout of the drawing at another size.
      reg->resize(427, 273);
      Render(*reg);
      MoveMouse(reg, QPoint(379, 48));
      ASSERT_EQ(reg->PanelText(0), QStringLiteral("4th Point"));
      // Shrinking to an empty layout clears both of the regression window's own panels.
      reg->resize(100, 273);
      Render(*reg);
      EXPECT_EQ(reg->PanelText(0), QString());
      EXPECT_EQ(reg->PanelText(2), QString());
    }
    // Large enough again: the readout is back.
    w->resize(427, 273);
    Render(*w);
    MoveMouse(w.get(), QPoint(379, 48));
    EXPECT_FALSE(Readout(*w).isEmpty());
  }
}

TEST_F(PlotWindowTest, ADamagedFileIsNamedInItsBoxAndLeavesNothingToRead) {
  // Text where a number belongs, after a drawing of the good file.
  const std::pair<const char*, std::string> damaged[] = {
      {"CURRENT1.GAR", "4\n1 -1\n2 x\n3 0.5\n4 -0.5\n"},
      {"CURRENT1.ECP", "4\n1 10\n2 20\n3 15\n4 30\n1 11\n2 19\n3 1O\n4 29\n"},
      {"CURRENTBC1.BCP", Bcp(4).replace(0, 3, "l.0")},
  };
  for (const auto& [name, text] : damaged) {
    SCOPED_TRACE(name);
    // Every damaged name has a PlotKind, so the search always ends on an entry.
    const PlotKind& kind = *std::find_if(std::begin(kKinds), std::end(kKinds),
                                         [&](const PlotKind& k) { return std::string(k.file) == name; });
    Write(name, kind.good());
    std::unique_ptr<TPlotForm> w = Window(kind);
    Render(*w);
    Write(name, text);
    boxes_.Answer(BoxResult::Yes);
    // The bad number ("x", the letter O in "1O", the letter l in "l.0") is reported in a box, not
    // thrown out of Reload.
    EXPECT_NO_THROW(w->Reload());
    ASSERT_EQ(boxes_.Asked.size(), 1u);
    EXPECT_EQ(boxes_.Asked[0].Text, QStringLiteral("Invalid numeric format in file '%1'").arg(name));
    EXPECT_EQ(boxes_.Asked[0].Caption, QStringLiteral("Information"));
    EXPECT_EQ(boxes_.Asked[0].Buttons, BoxButtons::Yes);
    const QImage image = Render(*w);
    // A failed load drops the last drawing, so its frame is gone too.
    EXPECT_EQ(CountColour(image, kBlack, QRect(60, 30, 340, 220)), 0) << "no frame of the last drawing";
    ClearReadout(*w);
    MoveMouse(w.get(), QPoint(379, 48));
    EXPECT_TRUE(Readout(*w).isEmpty());
    boxes_.Asked.clear();
  }
}

// The main window's readout speaks of one window only: it empties when that
// window hides or loads again without success, and when the pointer is over
// a window with nothing to read; what another window wrote since stays.
TEST_F(PlotWindowTest, TheMainReadoutShowsNoOtherWindowsNumbers) {
  // The regression window is left out, since it never writes into the main window's panel.
  const PlotKind* inMain[] = {&kKinds[0], &kKinds[1], &kKinds[2]};
  const std::string damaged = "4\n1 -1\n2 x\n3 0.5\n4 -0.5\n";
  for (const PlotKind* reader : inMain) {
    for (const PlotKind* blank : inMain) {
      if (blank == reader) continue;
      SCOPED_TRACE(std::string(reader->name) + " read, then " + blank->name + " blank");
      Write(reader->file, reader->good());
      // The blank window's file is removed, so that window loads nothing and has nothing to read.
      std::filesystem::remove(file(blank->file));
      auto shownOver = [&](TPlotForm& w) {
        Render(w);
        MoveMouse(&w, QPoint(379, 48));
        return Form().PanelText(2);
      };
      std::unique_ptr<TPlotForm> r = Window(*reader);
      ASSERT_FALSE(shownOver(*r).isEmpty());
      boxes_.Answer(BoxResult::Yes);  // the blank window's missing file
      std::unique_ptr<TPlotForm> b = Window(*blank);
      EXPECT_EQ(shownOver(*b), QString()) << "over a window with nothing to read";

      // Hidden, as a closing window is.
      ASSERT_FALSE(shownOver(*r).isEmpty());
      // Shown first, because a hide only reaches the window as a hide event when it was visible.
      r->show();
      r->hide();
      EXPECT_EQ(Form().PanelText(2), QString()) << "the window went";

      // A load that fails: damaged data, then a missing file.
      for (bool missing : {false, true}) {
        r->show();
        ASSERT_FALSE(shownOver(*r).isEmpty());
        if (missing) {
          std::filesystem::remove(file(reader->file));
        } else {
          // A percentage file gets "l.0" as its first row number; the other two get residual text
          // with an "x".
          Write(reader->file, std::string(reader->file).find("BCP") != std::string::npos
                                  ? Bcp(4).replace(0, 3, "l.0")
                                  : damaged);
        }
        boxes_.Answer(BoxResult::Yes);
        r->Reload();
        EXPECT_EQ(Form().PanelText(2), QString()) << (missing ? "a missing file" : "a damaged file");
        // The good file is back and reloaded, so the next pass starts from a drawing.
        Write(reader->file, reader->good());
        r->Reload();
      }

      // What another window put in the panels stays when the readout goes.
      ASSERT_FALSE(shownOver(*r).isEmpty());
      // This text was written after the window's readout, and hiding must leave it as it is.
      Form().SetPanelText(2, QStringLiteral("Fitting method: Simplex"));
      r->hide();
      EXPECT_EQ(Form().PanelText(2), QStringLiteral("Fitting method: Simplex"));
      Form().SetPanelText(2, QString());
      boxes_.Asked.clear();
    }
  }
}

// The regression window's selector is a command of that window: its box
// stands over it, whichever window is active when it comes.
TEST_F(PlotWindowTest, TheRegressionWindowsBoxStandsOverItWhateverWindowIsActive) {
  // Two data sets let the selector offer a second. CURRENT2.REG is never written, so choosing it
  // ends in a box.
  SetTables({{1}, {1}}, {4, 4});
  Write("CURRENT1.REG", kKinds[3].good());
  std::unique_ptr<TPlotForm> w = Window(kKinds[3]);
  // This name is what ParentName reports when the box stands over this window.
  w->setObjectName(QStringLiteral("FormLinRegXY"));
  w->show();
  // The main window is made active, so the box cannot simply follow the active window.
  Form().activateWindow();
  ASSERT_TRUE(BecomesActive(Form()));
  boxes_.Answer(BoxResult::Yes);
  emit w->ComboBoxBlock->activated(1);
  ASSERT_EQ(boxes_.Asked.size(), 1u);
  EXPECT_EQ(boxes_.Asked[0].Text, QStringLiteral("PLOT Yexp. vs Ycalc.: Cannot find file CURRENT2.REG"));
  EXPECT_EQ(boxes_.Asked[0].ParentName, QStringLiteral("FormLinRegXY"));
}

TEST_F(PlotWindowTest, ClosingAPlotWindowOfTheMainWindowTakesItsReadoutAlong) {
  Write(kKinds[1].file, kKinds[1].good());
  auto* w = new TTitCurveForm(Form());
  // The sub-window owns w; closing it deletes w later.
  QMdiSubWindow* sub = Form().AddMdiChild(w, QSize(520, 340));
  w->Reload();
  Render(*w);
  MoveMouse(w, QPoint(379, 48));
  ASSERT_TRUE(Form().PanelText(2).startsWith(QStringLiteral("Experimental Point =")));
  sub->close();
  QCoreApplication::processEvents();
  // Deferred deletes are run now, so the window is gone before the checks.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Form().MDIChildCount(), 0);
  EXPECT_EQ(Form().PanelText(2), QString());
}

// Opens the FIFO for writing whenever a reader has it open, so that a window
// that waits in its open is let go again (and reads an empty file, which its
// box tells) instead of holding the test.
class FifoRescuer {
 public:
  // thread_ is declared last, so path_ and stop_ are ready before Run starts.
  explicit FifoRescuer(std::string path) : path_(std::move(path)), thread_([this] { Run(); }) {}
  ~FifoRescuer() {
    stop_ = true;
    // Waits for Run to see the flag, at most one 5 ms pause later.
    thread_.join();
  }

 private:
  void Run() {
    while (!stop_) {
      // With O_NONBLOCK, opening a FIFO for writing fails at once while nobody reads. It succeeds
      // only when a reader is waiting in its open, and closing again lets that reader go with end
      // of file.
      const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  std::string path_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST_F(PlotWindowTest, AFifoInPlaceOfTheFileIsRefusedWithoutWaiting) {
  for (const PlotKind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    std::filesystem::remove(file(kind.file));
    // A FIFO stands in place of the window's data file.
    ASSERT_EQ(::mkfifo(file(kind.file).c_str(), 0600), 0);
    boxes_.Answer(BoxResult::Yes);
    {
      // The rescuer's lifetime covers the window's load, and leaving the block stops its thread.
      FifoRescuer rescuer(file(kind.file));
      std::unique_ptr<TPlotForm> w = Window(kind);
      Render(*w);
      EXPECT_TRUE(w->Drawn().Empty());
    }
    const bool regression = std::string(kind.file) == "CURRENT1.REG";
    // The regression window reports "Cannot find file"; the other three report "Cannot open file".
    EXPECT_EQ(boxes_.Texts(), QStringList{regression ? QStringLiteral("PLOT Yexp. vs Ycalc.: Cannot find file CURRENT1.REG")
                                                     : QStringLiteral("Cannot open file '%1'").arg(kind.file)});
    std::filesystem::remove(file(kind.file));
    boxes_.Asked.clear();
  }
}

}  // namespace
}  // namespace svx::test

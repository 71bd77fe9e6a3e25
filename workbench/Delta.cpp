/*
 * Reads a data set's GAR file of (Ycalc, residual) rows and draws each row as a purple circle,
 * with a dashed red zero line. The rows are kept twice: in file order, so that the readout's point
 * numbers match the file, and sorted by Ycalc for the ranges and the drawing. DeltaY loads through
 * LoadNaming and repaints. Draw returns its layout for FormMouseMove. SortByX and MinMaxXY also
 * serve the titration window.
 */
#include "Delta.h"

#include <QComboBox>
#include <QLabel>

#include <utility>

#include "MDIFrame.h"
#include "NumText.h"

namespace svx {

// Selection sort. The strict ">" keeps the first of equal least values: X = {3,1,1} swaps index 1
// forward to give {1,3,1}, and then {1,1,3}.
void SortByX(extended* X, extended* Y, int lo, int hi) {
  for (int i = lo; i < hi; ++i) {
    int m = i;
    for (int j = i + 1; j <= hi; ++j) {
      if (X[m] > X[j]) m = j;
    }
    std::swap(X[i], X[m]);
    std::swap(Y[i], Y[m]);
  }
}

void MinMaxXY(const extended* X, const extended* Y, int lo, int hi, extended& Xmin, extended& Xmax, extended& Ymin,
              extended& Ymax) {
  // Seeding all four from element lo makes hi < lo return element lo itself; the loop then
  // revisits lo harmlessly.
  Xmin = Xmax = X[lo];
  Ymin = Ymax = Y[lo];
  for (int i = lo; i <= hi; ++i) {
    if (X[i] < Xmin) Xmin = X[i];
    if (X[i] > Xmax) Xmax = X[i];
    if (Y[i] < Ymin) Ymin = Y[i];
    if (Y[i] > Ymax) Ymax = Y[i];
  }
}

TDeltaForm::TDeltaForm(TMainForm& main, QWidget* parent) : TPlotForm(main.Eng(), main.Host(), parent) {
  ReadoutIn(main);
  setObjectName(QStringLiteral("DeltaForm"));
  setWindowTitle(QStringLiteral("Residual Analysis"));
  ComboBoxBlock->setGeometry(382, 1, 42, ComboBoxBlock->sizeHint().height());
  PlaceCaption(*LabelBlock, QStringLiteral("Graphical Analysis of Residuals for Data Set:"), 112, 4, ComboBoxBlock);
}

void TDeltaForm::DeltaY() {
  // Nothing of an earlier load stays drawn, however this one ends.
  loaded_ = false;
  loaded_ = LoadNaming([this] { return Load(); });
  update();
}

bool TDeltaForm::Load() {
  StartLoad();
  X.clear();
  Y.clear();
  FileX.clear();
  FileY.clear();
  const std::string name = PlotFileName(E, "", CurBlock, ".GAR");
  PlotDataFile file;
  if (!OpenPlotFile(name, file)) return false;
  int n = 0;
  if (!file.ReadCount(n)) {
    CannotRead(name);
    return false;
  }
  std::vector<extended> x(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(n));
  for (std::size_t k = 0; k < x.size(); ++k) {
    extended row[2];
    if (!file.ReadRow(row, 2)) {
      CannotRead(name);
      return false;
    }
    x[k] = row[0];
    y[k] = row[1];
  }
  // The file-order copy is taken before sorting, so PointUnder in FormMouseMove numbers the points
  // as the file does.
  FileX = x;
  FileY = y;
  if (n >= 2) {
    SortByX(x.data(), y.data(), 0, n - 1);
    MinMaxXY(x.data(), y.data(), 0, n - 1, Xmin, Xmax, Ymin, Ymax);
  }
  // Fewer than two points have no range either.
  if (n < 2 || Xmax - Xmin <= RangeEps || Ymax - Ymin <= RangeEps) {
    Inform(QStringLiteral("Impossible to plot the data: Xmin = Xmax or Ymin = Ymax"));
    return false;
  }
  X = std::move(x);
  Y = std::move(y);
  withTitle_ = E.NumBlocks < 2;
  return true;
}

std::optional<PlotLayout> TDeltaForm::Draw(QPainter& painter) {
  if (!loaded_) return std::nullopt;
  const PlotLayout g = MakeLayout(rect(), 3, Halves::Truncate, Xmin, Xmax, Ymin, Ymax);
  if (g.Empty()) return std::nullopt;
  PlotCanvas c(painter, Halves::Truncate);
  c.UsePlotFont();
  const char sep = Sep();

  // Frame, ticks and their labels (the canvas starts with a black pen and no brush).
  c.FrameStandard(g);
  c.ExponentXTicks(g, sep, g.K, g.B - 3 * g.U + 5);
  c.ExponentYTicks(g, sep);

  // The zero residual, across the frame.
  if (g.Ymax > 0 && g.Ymin < 0) {
    c.Pen(cl::Red, Qt::DashLine);
    // The pixel row of residual 0. With Ymin = -1, dY = 4 and H = 200 it is B-M-50. A position
    // that Whole cannot give draws nothing.
    if (const std::optional<int> y0 = c.Whole(g.B - g.M + g.H * g.Ymin / g.dY)) {
      // The line runs t pixels past the frame on both sides.
      c.Line(g.X0 + g.M - g.t, *y0, g.Rr - g.M + g.t, *y0);
    }
  }

  c.Pen(cl::Black);
  if (withTitle_) c.WindowTitle(g, QStringLiteral("GRAPHICAL ANALYSIS OF RESIDUALS"));
  c.XTitle(g, QStringLiteral("Ycalc."));
  c.YTitle(g, QStringLiteral("Yexp. - Ycalc."), 9);

  c.Pen(cl::Purple);
  for (std::size_t k = 0; k < X.size(); ++k) {
    const extended px = g.PX(X[k]), py = g.PY(Y[k]);
    c.Ellipse(px - R, py - R, px + R, py + R);
  }
  return g;
}

void TDeltaForm::FormMouseMove(Qt::KeyboardModifiers /*shift*/, Qt::MouseButtons /*buttons*/, int mx, int my) {
  const PlotLayout& g = Drawn();
  if (g.Empty()) return;
  // x is Ycalc and y the residual, so the readout rebuilds Yexp as y + x.
  const extended x = g.DataX(mx), y = g.DataY(my);
  const char sep = Sep();
  const int point = PointUnder(g, FileX, FileY, mx, my, R);
  ShowReadout(QString::fromStdString(Format("Ycalc. = %12.5f", {x}, sep) + Format(";     Yexp. = %12.5f", {y + x}, sep) +
                                     Format(";     (Yexp. - Ycalc.) = %12.5f", {y}, sep)),
              point > 0 ? PointText(point) : QString());
}

TDeltaForm* CreateResidualWindow(TMainForm& main) {
  auto* form = new TDeltaForm(main);
  AddPlotWindow(main, form, QSize(435, 300));
  form->DeltaY();
  return form;
}

}  // namespace svx

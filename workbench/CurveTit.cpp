/*
 * Loads one data set's ECP file (n experimental rows, then n calculated rows, each a point number
 * and a value) and paints both in a TPlotForm frame. TitCurve runs Load through LoadNaming and
 * repaints. Load sorts and splines the calculated rows only when dots are not asked for, so a
 * change of the checkbox has to reload. Draw reads only the stored vectors and ranges and returns
 * its layout. FormMouseMove reads that layout back through Drawn to turn the cursor into data
 * coordinates.
 */
#include "CurveTit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include <cmath>
#include <utility>

#include "Delta.h"
#include "MDIFrame.h"
#include "NumText.h"
#include "Spline.h"

namespace svx {

// The five positions are Xmin + i·dX/4 for i = 0..4, each rounded to a whole number. With Xmin = 1
// and dX = 9 they are 1, 3.25, 5.5, 7.75 and 10, giving ticks at 1, 3, 6, 8 and 10.
std::vector<TitrationTick> TitrationXTicks(const PlotLayout& g) {
  std::vector<TitrationTick> ticks;
  for (int i = 0; i <= 4; ++i) {
    const extended tx = std::nearbyint(g.Xmin + i * g.dX / 4);
    // The tick's pixel comes from its rounded value, not from the exact quarter, so the tick line
    // stands at the whole point number.
    const extended px = g.X0 + g.M + g.W * (tx - g.Xmin) / g.dX;
    const std::optional<int> line = WholePixel(px, Halves::Round), left = WholePixel(px, Halves::Truncate);
    // A tick is kept only when WholePixel gives both the rounded and the truncated pixel.
    if (line && left) ticks.push_back({tx, *line, *left - g.K});
  }
  return ticks;
}

TTitCurveForm::TTitCurveForm(TMainForm& main, QWidget* parent)
    : TPlotForm(main.Eng(), main.Host(), parent) {
  ReadoutIn(main);
  setObjectName(QStringLiteral("TitCurveForm"));
  setWindowTitle(QStringLiteral("Titration Curve"));
  ComboBoxBlock->setGeometry(415, 1, 42, ComboBoxBlock->sizeHint().height());
  PlaceCaption(*LabelBlock, QStringLiteral("Experimental and Calculated Property for Data Set:"), 107, 4,
               ComboBoxBlock);

  CheckBoxPoints = AddPointsCheckBox(QStringLiteral("Draw calc. points"), [this] { CheckBoxPointsClick(); });
}

void TTitCurveForm::CheckBoxPointsClick() {
  // Load decides from this flag whether to sort and spline, so the flag is set before the reload.
  DrawCalcPoints = CheckBoxPoints->isChecked();
  TitCurve();
}

void TTitCurveForm::TitCurve() {
  // Nothing of an earlier load stays drawn, however this one ends.
  loaded_ = false;
  loaded_ = LoadNaming([this] { return Load(); });
  update();
}

bool TTitCurveForm::Load() {
  StartLoad();
  // The spline coefficients are cleared as well, so that no earlier fit can outlive a failed load.
  for (std::vector<extended>* v : {&ExpX, &ExpY, &CalcX, &CalcY, &b, &c, &d}) v->clear();
  spline_ = false;
  const std::string name = PlotFileName(E, "", CurBlock, ".ECP");
  PlotDataFile file;
  if (!OpenPlotFile(name, file)) return false;
  int n = 0;
  if (!file.ReadCount(n)) {
    CannotRead(name);
    return false;
  }
  // The experimental rows, then the calculated ones, each against the point number.
  const std::size_t rows = static_cast<std::size_t>(n);
  // Twice the count: rows 0..n-1 are the experimental half and rows n..2n-1 are the calculated
  // half.
  std::vector<extended> x(2 * rows), y(2 * rows);
  for (std::size_t k = 0; k < 2 * rows; ++k) {
    extended row[2];
    if (!file.ReadRow(row, 2)) {
      CannotRead(name);
      return false;
    }
    x[k] = row[0];
    y[k] = row[1];
  }
  // Only the experimental values set the ranges: the curve may leave the frame.
  if (n >= 2) MinMaxXY(x.data(), y.data(), 0, n - 1, Xmin, Xmax, Ymin, Ymax);
  // With fewer than two points MinMaxXY is skipped, and the first test ends the load before the
  // stale ranges are read.
  if (n < 2 || Xmax - Xmin <= RangeEps || Ymax - Ymin <= RangeEps) {
    Inform(QStringLiteral("Impossible to plot the data: Xmin = Xmax or Ymin = Ymax"));
    return false;
  }
  ExpX.assign(x.begin(), x.begin() + n);
  ExpY.assign(y.begin(), y.begin() + n);
  CalcX.assign(x.begin() + n, x.end());
  CalcY.assign(y.begin() + n, y.end());
  // Only the spline needs the abscissae in order; dots are drawn in file order.
  if (!DrawCalcPoints) {
    SortByX(CalcX.data(), CalcY.data(), 0, n - 1);
    b.resize(rows);
    c.resize(rows);
    d.resize(rows);
    // When Spline refuses the data, spline_ stays false and Draw falls back to dots (see
    // SplineRefused).
    spline_ = Spline(n, CalcX.data(), CalcY.data(), b.data(), c.data(), d.data());
  }
  // The window title is drawn only when the run has fewer than two data sets.
  withTitle_ = E.NumBlocks < 2;
  return true;
}

std::optional<PlotLayout> TTitCurveForm::Draw(QPainter& painter) {
  if (!loaded_) return std::nullopt;
  const PlotLayout g = MakeLayout(rect(), 3, Halves::Truncate, Xmin, Xmax, Ymin, Ymax);
  if (g.Empty()) return std::nullopt;
  PlotCanvas canvas(painter, Halves::Truncate);
  canvas.UsePlotFont();
  const char sep = Sep();

  // Frame and ticks; the x ticks stand at whole point numbers.
  canvas.FrameStandard(g);
  for (const TitrationTick& tick : TitrationXTicks(g)) {
    canvas.XTick(g, tick.Line);
    canvas.TextOut(tick.Label, g.B - 3 * g.U + 5, IntegerLabel(tick.Value));
  }
  canvas.ExponentYTicks(g, sep);

  if (withTitle_) canvas.WindowTitle(g, QStringLiteral("EXPERIMENTAL AND CALCULATED PROPERTY"));
  canvas.XTitle(g, QStringLiteral("no. of exp. point"));
  canvas.YTitle(g, QStringLiteral("Yexp., Ycalc."), 5);

  // The experimental circles use the canvas's starting pen.
  for (std::size_t k = 0; k < ExpX.size(); ++k) {
    const extended px = g.PX(ExpX[k]), py = g.PY(ExpY[k]);
    canvas.Ellipse(px - R, py - R, px + R, py + R);
  }

  const int n = static_cast<int>(CalcX.size());
  // Dots are drawn when asked for or when no spline was fitted, and the method returns before the
  // curve code.
  if (DrawCalcPoints || !spline_) {
    canvas.Pen(cl::Red);
    canvas.SolidBrush(cl::Red);
    for (int k = 0; k < n; ++k) {
      const extended px = g.PX(CalcX[static_cast<std::size_t>(k)]), py = g.PY(CalcY[static_cast<std::size_t>(k)]);
      canvas.Ellipse(px - DotR, py - DotR, px + DotR, py + DotR);
    }
    return g;
  }

  // The spline, one segment per pixel column across the plot area, from the
  // left edge at the height of the first calculated value.
  canvas.MoveTo(g.X0 + g.M, g.PY(CalcY[0]));
  canvas.Pen(cl::Purple);
  // A single variable is handed to every Seval call of the sweep.
  int interval = 1;
  for (int p = g.X0 + g.M; p <= g.X0 + g.M + g.W; ++p) {
    // Maps the pixel column back to x: the left edge gives Xmin and the right edge p = X0+M+W
    // gives Xmin+dX.
    const extended u = g.Xmin + (p - g.X0 - g.M) * g.dX / g.W;
    const extended v = Seval(n, u, CalcX.data(), CalcY.data(), b.data(), c.data(), d.data(), interval);
    canvas.LineTo(g.PX(u), g.PY(v));
  }
  return g;
}

void TTitCurveForm::FormMouseMove(Qt::KeyboardModifiers /*shift*/, Qt::MouseButtons /*buttons*/, int mx, int my) {
  const PlotLayout& g = Drawn();
  if (g.Empty()) return;
  const char sep = Sep();
  // PointUnder looks for an experimental circle of radius R under the cursor. A positive result
  // adds that point's text to the readout.
  const int point = PointUnder(g, ExpX, ExpY, mx, my, R);
  ShowReadout(QString::fromStdString(Format("Experimental Point = %4.0f", {g.DataX(mx)}, sep) +
                                     Format(";     Y = %12.5f", {g.DataY(my)}, sep)),
              point > 0 ? PointText(point) : QString());
}

TTitCurveForm* CreateTitrationWindow(TMainForm& main) {
  auto* form = new TTitCurveForm(main);
  // Registers the window at 520×340 before the first load, so the load's messages come after the
  // window exists.
  AddPlotWindow(main, form, QSize(520, 340));
  form->TitCurve();
  return form;
}

}  // namespace svx

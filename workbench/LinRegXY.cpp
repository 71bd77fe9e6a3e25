/*
 * Fits the least-squares line Yexp = a + b Ycalc to the rows of a REG file and draws them in a
 * plot window with a status-bar readout. dataOpenFile reads the file for the current data set
 * through ReadRegRow and runs LinReg. It stores the rows, statistics and ranges, sorts a copy of
 * the fitted values for the line, sets loaded_ and asks for a repaint; Draw then paints from that
 * stored state only. The mouse handlers map pixels back to data through the layout of the last
 * drawing, write the readout into three panels and mark a point. E.RegPlotReady is 1 only after a
 * load of three or more rows and drops to 0 on a new load or a close.
 */
#include "LinRegXY.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QShowEvent>
#include <QStatusBar>

#include <algorithm>
#include <cmath>

#include <boost/math/distributions/students_t.hpp>

#include "Boxes.h"
#include "Delta.h"
#include "NumText.h"
#include "QtHost.h"
#include "ScreenPlace.h"

namespace svx {

// Starts as nullptr; nothing in this file assigns it.
TFormLinRegXY* FormLinRegXY = nullptr;

// Example: X = {1, 2, 3} and Y = {2, 4, 6} give meanX = 2, Sxx = 2 and Sxy = 4, so b = 2 and a =
// 0. The raw sums Sxx2 = 14, Syy2 = 56 and Sxy2 = 28 give D = 6 * 24 = 144 and r = 12 / 12 = 1;
// then 1 - r^2 = 0, so F takes its fallback.
LinRegResult LinReg(const std::vector<extended>& X, const std::vector<extended>& Y) {
  LinRegResult r;
  const std::size_t count = X.size();
  const extended N = static_cast<extended>(count);
  extended Sx = 0, Sy = 0, Sxx2 = 0, Syy2 = 0, Sxy2 = 0;
  for (std::size_t i = 0; i < count; ++i) {
    Sx += X[i];
    Sy += Y[i];
    Sxx2 += X[i] * X[i];
    Syy2 += Y[i] * Y[i];
    Sxy2 += X[i] * Y[i];
  }
  // Sxy and Sxx are summed about the means in a second pass; the raw sums of the first pass feed r
  // and SEa.
  const extended meanX = Sx / N, meanY = Sy / N;
  extended Sxy = 0, Sxx = 0;
  for (std::size_t i = 0; i < count; ++i) {
    Sxy += (X[i] - meanX) * (Y[i] - meanY);
    Sxx += (X[i] - meanX) * (X[i] - meanX);
  }
  r.MeanX = meanX;
  r.Sxx = Sxx;
  // When every X is equal, Sxx is 0 and the slope takes the fixed value 3.2E32 instead of a
  // division by zero.
  r.b = Sxx > 0 ? Sxy / Sxx : 3.2E32L;
  r.a = meanY - r.b * meanX;
  const extended D = (N * Sxx2 - Sx * Sx) * (N * Syy2 - Sy * Sy);
  // When D is not positive, which happens when either variable has no spread, r is set to negative
  // zero.
  r.r = D > 0 ? (N * Sxy2 - Sx * Sy) / std::sqrt(D) : -0.0L;
  r.Fitted.resize(count);
  extended ssr = 0;
  for (std::size_t i = 0; i < count; ++i) {
    r.Fitted[i] = r.a + r.b * X[i];
    ssr += (Y[i] - r.a - r.b * X[i]) * (Y[i] - r.a - r.b * X[i]);
  }
  // Rounding can leave r^2 just above 1: the fallback then too, never a negative F.
  const extended rest = 1 - r.r * r.r;
  // Example: r = 0.9 and N = 12 give F = 0.81 * 10 / 0.19 = 42.6.
  r.F = rest > 0 ? r.r * r.r * (N - 2) / rest : -2.2E22L;
  r.s = std::sqrt(ssr / (N - 2));
  if (Sxx > 0) {
    // SEb = s / sqrt(Sxx) and SEa = s * sqrt(Sxx2 / (N Sxx)); both stay 0 when Sxx is 0.
    r.SEb = r.s * std::sqrt(1 / Sxx);
    r.SEa = r.s * std::sqrt(Sxx2 / (N * Sxx));
  }
  // Example: N = 10 and s = 2 give RMSE = 2 * sqrt(0.8) = 1.789.
  r.RMSE = r.s * std::sqrt((N - 2) / N);
  // With two rows or fewer T975 stays 0, and so does every band width computed from it.
  if (count > 2) {
    const boost::math::students_t_distribution<extended> t(N - 2);
    r.T975 = boost::math::quantile(t, 0.975L);
  }

  // These compare Ycalc with Yexp directly, without the line: MAE is the mean absolute difference,
  // RMSEabs the root of the mean squared difference, and R2abs is 1 minus the squared differences
  // over Sxx (0 when Sxx is 0).
  extended absSum = 0, sqSum = 0;
  for (std::size_t i = 0; i < count; ++i) {
    absSum += std::fabs(X[i] - Y[i]);
    sqSum += (X[i] - Y[i]) * (X[i] - Y[i]);
  }
  r.MAE = absSum / N;
  r.R2abs = Sxx != 0 ? 1 - sqSum / Sxx : 0;
  r.RMSEabs = std::sqrt(sqSum / N);
  return r;
}

extended BandHalfWidth(const LinRegResult& r, int N, extended x) {
  const extended n = N;
  // The band is narrowest at x = MeanX, where it is T975 * s / sqrt(N), and it widens with the
  // squared distance from the mean; Sxx must be positive, which Draw checks first.
  return r.T975 * r.s * std::sqrt(1 / n + (x - r.MeanX) * (x - r.MeanX) / r.Sxx);
}

// Example: preferredLeft 100, minLeft 20 and right 300 with a width of 250 at 9 points give Left =
// max(20, min(100, 50)) = 50, and 50 + 250 = 300 fits. A width of 290 gives Left = 20, and 310 >
// 300, so 8.5 points is tried next.
StatisticsPlace FitStatisticsLine(int preferredLeft, int minLeft, int right, const std::function<int(qreal)>& widthAt) {
  constexpr qreal kLargest = 9, kSmallest = 4, kStep = 0.5;
  StatisticsPlace place;
  for (qreal size = kLargest; size >= kSmallest; size -= kStep) {
    const int width = widthAt(size);
    place = {std::max(minLeft, std::min(preferredLeft, right - width)), size};
    if (place.Left + width <= right) return place;
  }
  // If even 4 points is too wide, the last place tried is returned, at minLeft in 4 points, and
  // the line still passes `right`.
  return place;
}

void SetDecimSepar(std::string& text, char sep) {
  // Replaces at most one mark of each kind; with sep '.', "3,25" becomes "3.25".
  for (char mark : {',', '.'}) {
    const std::size_t at = text.find(mark);
    if (at != std::string::npos) text[at] = sep;
  }
}

namespace {

// The class library's Copy: characters from `index` (1-based), fewer at the end.
std::string Copy(const std::string& text, std::size_t index, std::size_t count) {
  // The index is 1-based; an index past the end gives an empty string, and index 0 wraps round in
  // unsigned arithmetic to the same result.
  return index - 1 < text.size() ? text.substr(index - 1, count) : std::string();
}

// The class library's Trim: no blanks or control characters at either end.
std::string Trim(const std::string& text) {
  // Every byte up to ' ' counts as blank, compared unsigned so that bytes above 127 are kept.
  std::size_t first = 0, last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return text.substr(first, last - first);
}

bool ToReal(std::string text, extended& value) {
  // The reals go through the decimal mark of the conversion, which is "." here.
  SetDecimSepar(text, '.');
  // Succeeds only when ValReal returns 0.
  return ValReal(Trim(text), value) == 0;
}

}  // namespace

bool ReadRegRow(const std::string& line, RegRow& row) {
  integer point = 0;
  extended ycalc = 0, yexp = 0;
  // Columns 15 and 30 lie between the fields and are never read; all three fields must convert, or
  // `row` is left untouched.
  if (!ToReal(Copy(line, 1, 14), ycalc) || !ToReal(Copy(line, 16, 14), yexp)) return false;
  if (ValInt(Trim(Copy(line, 31, 5)), point) != 0) return false;
  row = RegRow{ycalc, yexp, point};
  return true;
}

TFormLinRegXY::TFormLinRegXY(Engine& engine, QtHost& host, QWidget* parent)
    : TPlotForm(engine, host, parent, Qt::Window) {
  setObjectName(QStringLiteral("FormLinRegXY"));
  setWindowTitle(QStringLiteral("P L O T :     Yexp  vs Ycalc"));
  move(631, 17);
  resize(582, 488);
  LabelBlock->setText(QStringLiteral("Data set:"));
  LabelBlock->adjustSize();
  ComboBoxBlock->resize(42, ComboBoxBlock->sizeHint().height());

  StatusBarXY = new QStatusBar(this);
  StatusBarXY->setObjectName(QStringLiteral("StatusBarXY"));
  StatusBarXY->setCursor(Qt::ArrowCursor);
  // The form's font of the class library, which leaves the readout room.
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  StatusBarXY->setFont(font);
  StatusBarXY->setSizeGripEnabled(false);
  // The first two panels keep fixed widths; the third takes stretch 1 and fills the rest of the
  // bar with the coordinate readout.
  const int widths[3] = {140, 50, 50};
  for (int i = 0; i < 3; ++i) {
    panels_[i] = new QLabel(StatusBarXY);
    panels_[i]->setObjectName(QStringLiteral("StatusBarXYPanel%1").arg(i));
    panels_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panels_[i]->setMinimumWidth(widths[i]);
    if (i < 2) panels_[i]->setFixedWidth(widths[i]);
    StatusBarXY->addWidget(panels_[i], i == 2 ? 1 : 0);
  }
}

void TFormLinRegXY::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) PlaceWhollyOnScreen(*this);
  TPlotForm::showEvent(event);
}

void TFormLinRegXY::resizeEvent(QResizeEvent* event) {
  // The selector keeps to the top right corner; the status bar runs along the bottom.
  ComboBoxBlock->move(width() - 43, 0);
  LabelBlock->move(width() - 99, 3);
  const int h = StatusBarXY->sizeHint().height();
  StatusBarXY->setGeometry(0, height() - h, width(), h);
  // The readout spoke of the drawing at the old size.
  SetPanel(0, QString());
  SetPanel(2, QString());
  TPlotForm::resizeEvent(event);
}

void TFormLinRegXY::Clear() {
  loaded_ = false;
  X.clear();
  Y.clear();
  Point.clear();
  LineX.clear();
  LineY.clear();
  stats_ = LinRegResult{};
  header_.clear();
  Xmin = Xmax = Ymin = Ymax = 0;
  SelectedPoint = 0;
}

void TFormLinRegXY::Reload() {
  dataOpenFile();
  PlotXY();
}

void TFormLinRegXY::dataOpenFile() {
  // No readout of the last load stays.
  for (int i = 0; i < 3; ++i) SetPanel(i, QString());
  RebuildSelector();
  const std::string name = PlotFileName(E, "", CurBlock, ".REG");
  const QString path = PlotFilePath(host_.ProgramDir(), name);
  // Reset at once; it turns 1 only when at least three rows are read.
  E.RegPlotReady = 0;
  if (!QFileInfo(path).isFile()) {
    // The window keeps what it had.
    MessageDlg(QStringLiteral("PLOT Yexp. vs Ycalc.: Cannot find file ") + QString::fromLocal8Bit(name),
               MsgDlgType::Warning, BoxButtons::Yes);
    return;
  }

  // From here on nothing of the previous load remains.
  ForgetDrawing();
  Clear();
  setWindowTitle(QStringLiteral("P L O T :   Yexp.  vs  Ycalc.;  File: ") + QString::fromLocal8Bit(name));
  PlotDataFile file;
  if (!file.Open(path)) {
    CannotRead(name);
    return;
  }
  std::string line;
  // The header is the first line up to " Yexp", or the whole line when that text is missing.
  if (file.ReadLine(line)) header_ = line.substr(0, line.find(" Yexp"));
  std::vector<extended> x, y;
  std::vector<integer> point;
  while (file.ReadLine(line)) {
    RegRow row;
    if (!ReadRegRow(line, row)) continue;  // the header, blank or damaged lines
    x.push_back(row.Ycalc);
    y.push_back(row.Yexp);
    point.push_back(row.Point);
  }
  // With two rows or fewer the window stays cleared and loaded_ stays false, so Draw shows
  // nothing.
  if (x.size() <= 2) return;
  E.RegPlotReady = 1;

  LinRegResult stats = LinReg(x, y);
  extended xmin, xmax, ymin, ymax;
  MinMaxXY(x.data(), y.data(), 0, static_cast<int>(x.size()) - 1, xmin, xmax, ymin, ymax);
  X = std::move(x);
  Y = std::move(y);
  Point = std::move(point);
  stats_ = std::move(stats);
  // With all Ycalc or all Yexp equal, the rows and statistics are kept but the ranges stay 0 and
  // loaded_ stays false, so nothing is drawn, while RegPlotReady is already 1.
  if (xmax - xmin == 0 || ymax - ymin == 0) {
    Inform(QStringLiteral("PLOT Y vs X: Could not plot data set: min = max."));
    return;
  }
  Xmin = xmin;
  Xmax = xmax;
  Ymin = ymin;
  Ymax = ymax;
  // The line through the fitted values, from the least Ycalc to the greatest.
  LineX = X;
  LineY = stats_.Fitted;
  // LineX and LineY are sorted together, so the polyline runs left to right through matching
  // pairs.
  SortByX(LineX.data(), LineY.data(), 0, N() - 1);
  loaded_ = true;
  PlotXY();
}

// Only schedules a repaint; the painting itself is done in Draw.
void TFormLinRegXY::PlotXY() { update(); }

QString TFormLinRegXY::StatisticsLine1() const {
  const LinRegResult& r = stats_;
  return QString::fromStdString(
      Format("Y = %4.3f(%4.3f) + %4.3f(%4.3f)*X;  N = %4d;  R2 = %4.4f;  F = %6.1f;  s = %4.4f;  RMSE = %12.4e",
             {r.a, r.SEa, r.b, r.SEb, N(), r.r * r.r, r.F, r.s, r.RMSE}, Sep()));
}

QString TFormLinRegXY::StatisticsLine2() const {
  const LinRegResult& r = stats_;
  return QString::fromStdString(
      Format("R2abs = %4.4f;  MAE = %13.4e;  RMSEabs = %12.4e", {r.R2abs, r.MAE, r.RMSEabs}, Sep()));
}

// Returns the layout it drew with, or nothing when there is no load or the layout is empty.
std::optional<PlotLayout> TFormLinRegXY::Draw(QPainter& painter) {
  if (!loaded_) return std::nullopt;
  const PlotLayout g = MakeLayout(rect(), 3, Halves::Round, Xmin, Xmax, Ymin, Ymax);
  if (g.Empty()) return std::nullopt;
  PlotCanvas canvas(painter, Halves::Round);
  canvas.UsePlotFont();
  const char sep = Sep();

  // Frame and ticks; the x labels stand below the frame.
  canvas.FrameStandard(g);
  canvas.ExponentXTicks(g, sep, 3 * g.U / 2.0L, g.B - 3 * g.U + 1);
  canvas.ExponentYTicks(g, sep);

  canvas.WindowTitle(g, QStringLiteral("Yexp. vs Ycalc.;     ") + QString::fromLocal8Bit(header_));
  canvas.TextOut(g.Rr - 4 * canvas.TextWidth(QStringLiteral("H")) - 3, g.B - g.M, QStringLiteral("Ycalc."));
  canvas.TextOut(g.L + 1, g.T + g.M - g.t - g.U - 1, QStringLiteral("  Yexp."));

  // The points, white, the marked one lime.
  canvas.Pen(cl::Black);
  // i counts from 1 so that it matches SelectedPoint's 1-based row.
  for (int i = 1; i <= N(); ++i) {
    canvas.SolidBrush(i == SelectedPoint ? cl::Lime : cl::White);
    const extended px = g.PX(X[static_cast<std::size_t>(i - 1)]), py = g.PY(Y[static_cast<std::size_t>(i - 1)]);
    canvas.Ellipse(px - R, py - R, px + R, py + R);
  }
  canvas.SolidBrush(cl::White);

  // The regression line.
  canvas.Pen(cl::Red);
  for (std::size_t i = 0; i < LineX.size(); ++i) {
    // The first point is moved to and then drawn to itself, which starts the polyline there.
    if (i == 0) canvas.MoveTo(g.PX(LineX[i]), g.PY(LineY[i]));
    canvas.LineTo(g.PX(LineX[i]), g.PY(LineY[i]));
  }

  // Yexp = Ycalc + 3s and Ycalc - 3s.
  const LinRegResult& r = stats_;
  canvas.Pen(QColor(192, 220, 192));
  for (int sign : {1, -1}) {
    // Uses g.Xmin and g.Xmax for both Ycalc and Yexp, shifted by 3s up or down in Yexp.
    canvas.MoveTo(g.PX(g.Xmin), g.PY(g.Xmin + sign * 3 * r.s));
    canvas.LineTo(g.PX(g.Xmax), g.PY(g.Xmax + sign * 3 * r.s));
  }

  // The 95 % confidence band of the line.
  if (r.Sxx > 0) {
    for (int k = 1; k <= 500; ++k) {
      const extended x = g.Xmin + k * g.dX / 500;
      const extended h = BandHalfWidth(r, N(), x);
      canvas.Pixel(g.PX(x), g.PY(r.a + r.b * x + h), cl::Gray);
      canvas.Pixel(g.PX(x), g.PY(r.a + r.b * x - h), cl::Gray);
    }
  }

  // The statistics, three eighths across and one eighth up; the second line
  // stands above the first (the font's height value is negative). A line that
  // would pass the right edge moves left as far as the left margin, and only
  // then gets smaller.
  canvas.UseFont(9, cl::Navy);
  // Example: X0 + M = 40 and W = 400 give (80 + 300) / 2 = 190, three eighths of the width past
  // the margin; top lies one eighth of the height above B - M in the same way.
  const int left = *WholePixel((2 * (g.X0 + g.M) + 3 * g.W / 4.0L) / 2, Halves::Truncate);
  const int top = *WholePixel((2 * (g.B - g.M) - g.H / 4.0L) / 2, Halves::Truncate);
  const int lineStep = 2 * canvas.FontHeight();
  const QString lines[] = {StatisticsLine1(), StatisticsLine2()};
  for (int i = 0; i < 2; ++i) {
    // The callback sets each trial size before measuring, so the font left set after the search is
    // the last one tried; the chosen size is set again before drawing.
    const StatisticsPlace place = FitStatisticsLine(left, g.L + g.M, g.Rr, [&](qreal size) {
      canvas.UseFont(size, cl::Navy);
      return canvas.TextWidth(lines[i]);
    });
    canvas.UseFont(place.PointSize, cl::Navy);
    canvas.TextOut(place.Left, top + i * lineStep, lines[i]);
  }
  return g;
}

void TFormLinRegXY::SetPanel(int index, const QString& text) { panels_[index]->setText(text); }

QString TFormLinRegXY::PanelText(int index) const { return panels_[index]->text(); }

void TFormLinRegXY::WriteReadout(const PlotLayout& g, int mx, int my) {
  const extended x = g.DataX(mx), y = g.DataY(my);
  SetPanel(2, QString::fromStdString(
                  Format("Ycalc.  = %12.5f;     Yexp. = %12.5f;     D = %12.5f", {x, y, x - y}, Sep())));
}

void TFormLinRegXY::FormMouseMove(Qt::KeyboardModifiers shift, Qt::MouseButtons buttons, int mx, int my) {
  const PlotLayout& g = Drawn();
  // With Ctrl held and no button pressed, the readout stays as it is; before a load or a drawing
  // nothing changes.
  if (!loaded_ || (shift == Qt::ControlModifier && buttons == Qt::NoButton) || g.Empty()) return;
  WriteReadout(g, mx, my);
  const int row = PointUnder(g, X, Y, mx, my, R);
  // PointUnder's 1-based row picks the file's point number; 0 clears the panel.
  SetPanel(0, row > 0 ? PointText(Point[static_cast<std::size_t>(row - 1)], true) : QString());
}

void TFormLinRegXY::FormMouseDown(Qt::KeyboardModifiers /*shift*/, Qt::MouseButtons /*buttons*/, int mx, int my) {
  // The mark is cleared first, so a click off every point, or before a load, removes it, and the
  // repaint below shows the change.
  SelectedPoint = 0;
  if (!loaded_) return;
  const PlotLayout& g = Drawn();
  if (!g.Empty()) {
    WriteReadout(g, mx, my);
    SelectedPoint = PointUnder(g, X, Y, mx, my, R);
  }
  PlotXY();
}

void TFormLinRegXY::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  FormMouseDown(event->modifiers(), event->buttons(), at.x(), at.y());
  TPlotForm::mousePressEvent(event);
}

void TFormLinRegXY::closeEvent(QCloseEvent* event) {
  // The window only hides; it lives until the program ends.
  E.RegPlotReady = 0;
  TPlotForm::closeEvent(event);
}

}  // namespace svx

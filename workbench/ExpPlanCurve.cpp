#include "ExpPlanCurve.h"

#include <QFile>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>
#include <optional>
#include <vector>

#include "Boxes.h"
#include "Delta.h"
#include "Errors.h"
#include "NumText.h"
#include "PlotFrame.h"
#include "Spline.h"
#include "TextFile.h"

namespace svx {

namespace {

constexpr int kTicks = 7;

// The platform's Round: halves to the even neighbour.
int Round(extended v) { return WholePixel(v, Halves::Round).value_or(0); }

std::string NativeName(const QString& path) { return QFile::encodeName(path).toStdString(); }

bool Unplottable() {
  ShowMessageBox(QStringLiteral("Titration curve"), QStringLiteral("Impossible to plot experimental data"),
                 BoxIcon::Warning);
  return false;
}

QString AxisTitle(int dataType) {
  if (dataType == -1 || dataType == 0) return QStringLiteral("no. of exp. point");
  if (dataType == 1 || dataType == 2 || (dataType >= 5 && dataType <= 9)) return QStringLiteral("Added Titrant Volume");
  return QString();
}

}  // namespace

std::string TickLabel(std::string line) {
  for (int i = 0; i < 3 && line.size() > 7 && line[7] == '0'; ++i) line.erase(7, 1);
  return line;
}

bool DrawFitCurve(QImage& picture, QSize size, const QString& ttcFile, const QString& tickFile, int dataType) {
  PlotDataFile ttc;
  if (!ttc.Open(ttcFile)) {
    MessageDlg(QStringLiteral("Cannot find file '_ExpPlan.TTC'"), MsgDlgType::Information);
    return false;
  }
  auto cannotWrite = [] {
    MessageDlg(QStringLiteral("Cannot write into file 'PLOT.OU~'"), MsgDlgType::Information);
    return false;
  };
  TextFile ticks;
  ticks.Assign(NativeName(tickFile));
  try {
    ticks.Rewrite();
  } catch (const EInOutError&) {
    return cannotWrite();
  }

  // The section's rows, experimental 1..N and calculated N+1..2N, in arrays
  // sized from its count (which the reader keeps within the point limit).
  int n = 0;
  bool whole = ttc.ReadCount(n);
  std::vector<extended> X(2 * static_cast<std::size_t>(n) + 1), Y(X.size());
  for (int k = 1; whole && k <= 2 * n; ++k) {
    extended row[2];
    whole = ttc.ReadRow(row, 2);
    X[k] = row[0];
    Y[k] = row[1];
  }
  extended xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  if (whole && n >= 1) MinMaxXY(X.data(), Y.data(), 1, n, xmin, xmax, ymin, ymax);
  const extended dX = xmax - xmin;
  const extended dY = ymax - ymin;
  // One point (or none) has no range either.
  if (!whole || n < 2 || dX == 0 || dY == 0) {
    ticks.Close();
    return Unplottable();
  }

  // Layout from the font height h.
  const int h = 12;
  const int left = 0, top = 0, right = size.width(), bottom = size.height();
  const int M = 4 * h;
  const int v = Round(2.0L * h / 3);
  const int R = Round(h / 2.5L);
  const int X0 = left + 3 * h;
  const int B = bottom;
  const int W = right - X0 - 2 * M;
  const int H = bottom - top - 2 * M;
  auto px = [&](extended x) { return X0 + M + (x - xmin) * W / dX; };
  auto py = [&](extended y) { return B - M - (y - ymin) * H / dY; };

  // Tick labels through the tick-label file: written, then read back.
  extended tickX[kTicks], tickY[kTicks];
  for (int i = 0; i < kTicks; ++i) {
    tickX[i] = xmin + i * dX / 6;
    tickY[i] = ymin + i * dY / 6;
  }
  // A full disk refuses the labels at the latest when the file closes.
  try {
    for (const extended* values : {tickX, tickY}) {
      for (int i = 0; i < kTicks; ++i) ticks.WriteLn(SciText(values[i], 11));
    }
    ticks.Close();
  } catch (const EInOutError&) {
    return cannotWrite();
  }
  TextFile labels;
  labels.Assign(NativeName(tickFile));
  try {
    labels.Reset();
  } catch (const EInOutError&) {
    ShowMessageBox(QStringLiteral("Open File"), QStringLiteral("Cannot read file 'PLOT.OU~'"), BoxIcon::Warning);
    return false;
  }

  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  QFont font;
  font.setFamilies({QStringLiteral("ANSI_Var_Font"), QStringLiteral("Liberation Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(h);
  p.setFont(font);
  const QFontMetrics metrics(font);
  const int wH = metrics.horizontalAdvance(QLatin1Char('H'));
  // Text by its top left corner, as the class library's canvas writes it.
  auto text = [&](int x, int y, const QString& s) { p.drawText(x, y + metrics.ascent(), s); };
  p.setPen(QPen(Qt::black, 1, Qt::SolidLine));
  p.setBrush(Qt::NoBrush);

  // Frame, h pixels outside the area that the values map to.
  const int frameLeft = X0 + M - h, frameTop = top + M - h, frameRight = right - M + h, frameBottom = bottom - M + h;
  const QPoint corners[] = {{frameLeft, frameTop},
                            {frameRight, frameTop},
                            {frameRight, frameBottom},
                            {frameLeft, frameBottom},
                            {frameLeft, frameTop}};
  p.drawPolyline(corners, 5);

  // Ticks with their labels.
  for (int i = 0; i < kTicks; ++i) {
    const int x = Round(X0 + M + static_cast<extended>(i) * W / 6);
    p.drawLine(x, frameBottom, x, frameBottom - v);
    text(x - Round(3.0L * h / 2), frameBottom + 1, QString::fromStdString(TickLabel(labels.ReadLine())));
  }
  for (int i = 0; i < kTicks; ++i) {
    const int y = Round(B - M - static_cast<extended>(i) * H / 6);
    p.drawLine(frameLeft, y, frameLeft + v, y);
    text(left + Round(wH / 2.0L), y - Round(h / 2.0L), QString::fromStdString(TickLabel(labels.ReadLine())));
  }
  labels.Close();

  // Titles.
  const QString title = QStringLiteral("   Experimental Points and Calc. Curve");
  text(Round((right - metrics.horizontalAdvance(title)) / 2.0L), h, title);
  const QString axis = AxisTitle(dataType);
  if (!axis.isEmpty()) text(right - metrics.horizontalAdvance(axis) - 5 * wH, Round(bottom - 1.5L * h), axis);
  text(left + 1, top + M - 2 * h - 1, QStringLiteral(" Yexp., Ycalc."));

  // The experimental points as hollow circles.
  for (int k = 1; k <= n; ++k) {
    const std::optional<int> x1 = WholePixel(px(X[k]) - R, Halves::Round), y1 = WholePixel(py(Y[k]) - R, Halves::Round);
    const std::optional<int> x2 = WholePixel(px(X[k]) + R, Halves::Round), y2 = WholePixel(py(Y[k]) + R, Halves::Round);
    if (!x1 || !y1 || !x2 || !y2) continue;
    // The class library's ellipse fills its square without the right and bottom edges.
    p.drawEllipse(QRect(*x1, *y1, *x2 - *x1 - 1, *y2 - *y1 - 1));
  }

  // The calculated values in ascending x, and the spline through them, one
  // step per pixel column; the interval index carries from column to column.
  std::vector<extended> cx(X.begin() + n + 1, X.end()), cy(Y.begin() + n + 1, Y.end());
  cx.insert(cx.begin(), 0);
  cy.insert(cy.begin(), 0);
  SortByX(cx.data(), cy.data(), 1, n);
  std::vector<extended> b(static_cast<std::size_t>(n)), c(b.size()), d(b.size());
  // Repeated x values have no spline; the points stand alone then.
  if (Spline(n, &cx[1], &cy[1], b.data(), c.data(), d.data()) && W > 0) {
    p.setPen(QPen(QColor(128, 0, 128), 1, Qt::SolidLine));
    QPoint at(X0 + M, Round(B - M - (cy[1] - ymin) * H / dY));
    int interval = 1;
    for (int col = X0 + M; col <= X0 + M + W; ++col) {
      const extended u = xmin + (col - X0 - M) * dX / W;
      const extended value = Seval(n, u, &cx[1], &cy[1], b.data(), c.data(), d.data(), interval);
      const std::optional<int> x = WholePixel(px(u), Halves::Round), y = WholePixel(py(value), Halves::Round);
      if (!x || !y) continue;
      const QPoint to(*x, *y);
      p.drawLine(at, to);
      at = to;
    }
  }
  p.end();
  picture = image;
  return true;
}

}  // namespace svx

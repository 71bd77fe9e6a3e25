// The regression window `TFormLinRegXY`: for one data set of the last run,
// every Yexp against its Ycalc with the least-squares line Yexp = a + b Ycalc,
// its 95 % band, the lines Yexp = Ycalc +- 3s and two lines of statistics. A
// top-level window created at start, hidden, loaded again after every run;
// its own status bar shows the readout, and a click marks a point.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Model.h"
#include "PlotFrame.h"

class QStatusBar;

namespace svx {

// The least-squares line through rows (X, Y) and its statistics (N > 2).
struct LinRegResult {
  extended b = 0, a = 0;  // slope and intercept
  extended r = 0, F = 0, s = 0, SEa = 0, SEb = 0;
  extended MeanX = 0, Sxx = 0;  // for the confidence band
  extended T975 = 0;            // Student's t at 0.975 for N - 2 degrees of freedom
  extended RMSE = 0;            // s * sqrt((N - 2) / N)
  // Yexp against Ycalc directly, without the line.
  extended MAE = 0, R2abs = 0, RMSEabs = 0;
  std::vector<extended> Fitted;  // a + b X of every row
};
LinRegResult LinReg(const std::vector<extended>& X, const std::vector<extended>& Y);

// The half-width of the 95 % confidence band of the line at x, for the N rows
// of the fit: t s sqrt(1/N + (x - mean X)^2 / Sxx).
extended BandHalfWidth(const LinRegResult& r, int N, extended x);

// Where a statistics line stands and in what size: at `preferredLeft` in 9
// points when it ends there before `right`; else moved left as far as it
// needs, but not past `minLeft`; only when it still passes `right` in
// smaller sizes, half a point at a time (4 points at the least), each placed
// the same way. `widthAt` gives the line's width at a point size.
struct StatisticsPlace {
  int Left = 0;
  qreal PointSize = 9;
};
StatisticsPlace FitStatisticsLine(int preferredLeft, int minLeft, int right, const std::function<int(qreal)>& widthAt);

// Replaces the first "," and then the first "." of `text` by `sep`.
void SetDecimSepar(std::string& text, char sep);

// A row of a REG file: Ycalc in characters 1 to 14, Yexp in 16 to 29, the
// point number in 31 to 35, each trimmed and converted ("," or "." as the
// decimal mark); false when any of them does not convert.
struct RegRow {
  extended Ycalc = 0, Yexp = 0;
  integer Point = 0;
};
bool ReadRegRow(const std::string& line, RegRow& row);

class TFormLinRegXY : public TPlotForm {
  Q_OBJECT

 public:
  TFormLinRegXY(Engine& E, QtHost& host, QWidget* parent = nullptr);

  QStatusBar* StatusBarXY;
  int SelectedPoint = 0;  // the row marked (file order, from 1), 0 for none

  // Loads the REG file of the data set and computes the regression.
  void dataOpenFile();
  // The drawing routine: repaints from the last load.
  void PlotXY();
  void Reload() override;
  void FormMouseMove(Qt::KeyboardModifiers shift, Qt::MouseButtons buttons, int x, int y) override;
  void FormMouseDown(Qt::KeyboardModifiers shift, Qt::MouseButtons buttons, int x, int y);

  QString PanelText(int index) const;
  // The last load's rows and statistics (empty when it took fewer than three rows).
  int N() const { return static_cast<int>(X.size()); }
  const LinRegResult& Statistics() const { return stats_; }
  QString StatisticsLine1() const;
  QString StatisticsLine2() const;

  static constexpr int R = 5;  // the circle radius, U/2.5 rounded

 protected:
  std::optional<PlotLayout> Draw(QPainter& painter) override;
  void mousePressEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void Clear();
  void SetPanel(int index, const QString& text);
  void WriteReadout(const PlotLayout& g, int mx, int my);

  QLabel* panels_[3];
  // The last load that went past the missing-file test.
  bool loaded_ = false;  // the ranges are not empty: something to draw
  std::vector<extended> X, Y;        // Ycalc and Yexp in file order
  std::vector<integer> Point;        // the file's point numbers
  std::vector<extended> LineX, LineY;  // the fitted line, by ascending Ycalc
  LinRegResult stats_;
  std::string header_;
  extended Xmin = 0, Xmax = 0, Ymin = 0, Ymax = 0;
};

// The regression window of the program, created at start (nullptr before).
extern TFormLinRegXY* FormLinRegXY;

}  // namespace svx

// The titration-curve window `TTitCurveForm`: for one data set of the last
// run, the experimental values against the point number as black circles, and
// the calculated values as a cubic spline through them or, with "Draw calc.
// points" ticked, as small red dots.
#pragma once

#include <vector>

#include "Model.h"
#include "PlotFrame.h"

class QCheckBox;

namespace svx {

class TMainForm;

// An x tick of the titration window: a whole point number, its tick line
// (the position rounded) and the left end of its label (the position
// truncated, less K).
struct TitrationTick {
  extended Value;
  int Line;
  int Label;
};
// The five x ticks at Xmin + i dX/4 rounded to whole point numbers, without
// those that have no position (an x range beyond the largest number).
std::vector<TitrationTick> TitrationXTicks(const PlotLayout& g);

class TTitCurveForm : public TPlotForm {
  Q_OBJECT

 public:
  explicit TTitCurveForm(TMainForm& main, QWidget* parent = nullptr);

  QCheckBox* CheckBoxPoints;
  bool DrawCalcPoints = false;

  // The drawing routine: loads the data set's ECP file and repaints.
  void TitCurve();
  void Reload() override { TitCurve(); }
  void CheckBoxPointsClick();
  void FormMouseMove(Qt::KeyboardModifiers shift, Qt::MouseButtons buttons, int x, int y) override;

  // The experimental circles' radius, U/2.5 truncated, and the red dots', R/2.
  static constexpr int R = 4;
  static constexpr int DotR = R / 2;

  // The calculated rows are drawn as dots because their abscissae do not
  // strictly increase (the spline needs them to).
  bool SplineRefused() const { return loaded_ && !spline_; }

 protected:
  std::optional<PlotLayout> Draw(QPainter& painter) override;

 private:
  bool Load();

  // The last load: the experimental rows (file order), the calculated rows
  // (sorted by x when the spline is drawn) with the spline's coefficients.
  bool loaded_ = false;
  bool spline_ = false;
  std::vector<extended> ExpX, ExpY, CalcX, CalcY, b, c, d;
  extended Xmin = 0, Xmax = 0, Ymin = 0, Ymax = 0;
  bool withTitle_ = false;
};

// Creates a titration-curve window in the main window and loads it.
TTitCurveForm* CreateTitrationWindow(TMainForm& main);

}  // namespace svx

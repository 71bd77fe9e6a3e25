// The residual window `TDeltaForm`: for one data set of the last run, the
// residual Yexp - Ycalc of every point against Ycalc, as purple circles with a
// dashed red line at zero. The unit also holds the two plain routines on point
// arrays that the titration-curve window uses as well.
#pragma once

#include <vector>

#include "Model.h"
#include "PlotFrame.h"

namespace svx {

class TMainForm;

// Sorts X ascending over lo..hi and moves Y along: a selection sort (not
// stable) in which the first of equal least values is the one chosen.
void SortByX(extended* X, extended* Y, int lo, int hi);

// The least and greatest X and Y over lo..hi, all four starting from element
// lo (which must exist; with hi < lo the results are element lo).
void MinMaxXY(const extended* X, const extended* Y, int lo, int hi, extended& Xmin, extended& Xmax, extended& Ymin,
              extended& Ymax);

class TDeltaForm : public TPlotForm {
  Q_OBJECT

 public:
  explicit TDeltaForm(TMainForm& main, QWidget* parent = nullptr);

  // The drawing routine: loads the data set's GAR file and repaints.
  void DeltaY();
  void Reload() override { DeltaY(); }
  void FormMouseMove(Qt::KeyboardModifiers shift, Qt::MouseButtons buttons, int x, int y) override;

  // The circle radius, U/2.
  static constexpr int R = kPlotUnit / 2;

 protected:
  std::optional<PlotLayout> Draw(QPainter& painter) override;

 private:
  bool Load();

  // The last load: the rows sorted by Ycalc for drawing and in file order for
  // the readout, the ranges, and whether the window title shows.
  bool loaded_ = false;
  std::vector<extended> X, Y, FileX, FileY;
  extended Xmin = 0, Xmax = 0, Ymin = 0, Ymax = 0;
  bool withTitle_ = false;
};

// Creates a residual window in the main window and loads it.
TDeltaForm* CreateResidualWindow(TMainForm& main);

}  // namespace svx

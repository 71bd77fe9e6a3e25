// The run command of the main window, behind Compute > Single Step and
// Compute > Parameter Optimization (and their tool-bar buttons): the start
// dialog, the window prepared for the run, the run driver of the chosen
// method with the progress window shown, and then the run's result windows,
// or, after a failure, the input file in an editor.
//
// The command reaches the run drivers and the result windows through
// `RunCalls`, which tests replace to force the engine's outcome.
#pragma once

#include <QString>

#include "FitProc.h"
#include "Model.h"

namespace svx {

class TMainForm;

// The windows a successful run opens, in this order.
enum class ResultWindow { Report, Residual, Percentage, TitrationCurve, Regression };

class RunCalls {
 public:
  virtual ~RunCalls() = default;

  // RunGradient, RunSimplex or RunMonteCarlo.
  virtual void Drive(Engine& E, FitMethod method);
  // The report (`report`, a name of the program's folder) in a new editor,
  // or one of the plot windows.
  virtual void Open(TMainForm& form, ResultWindow window, const QString& report);

  // The installed calls (the real ones unless a test installed others).
  static RunCalls& Current();
  // Installs `calls`; nullptr goes back to the real ones.
  static void Install(RunCalls* calls);
};

// Both run commands; `singleStep` is 1 for Single Step, 0 for Parameter
// Optimization. Nothing happens while another run is in progress.
void RunCommand(TMainForm& form, byte singleStep);

// The method checked in the Method menu, and checking one there.
FitMethod CheckedMethod(const TMainForm& form);
void CheckMethod(TMainForm& form, FitMethod method);

// The result windows of a successful run after its report: the residual
// window, the percentage and titration-curve windows by the data type of the
// last data set, and the regression window; none when the input held no system.
QList<ResultWindow> PlotWindowsAfterRun(const Engine& E);

}  // namespace svx

// The program's long-lived windows, made in the program's order (the main
// window shown before the others) and freed in the reverse order, each
// global pointer set while its window lives. ProgramMain holds one for the
// whole run; tests and benchmarks that need the real set make their own.
#pragma once

#include <memory>

namespace svx {

struct Engine;
class QtHost;
class TFitForm;
class TFormLinRegXY;
class TFormNewReactant;
class TFormRemoveReactant;
class TMainForm;
class TPlanForm;
class TStartCalcDlg;
class TUseProgForm;

class ProgramWindows {
 public:
  ProgramWindows(Engine& E, QtHost& host);
  ~ProgramWindows();
  ProgramWindows(const ProgramWindows&) = delete;
  ProgramWindows& operator=(const ProgramWindows&) = delete;

  TMainForm& Main() { return *main_; }
  TFitForm& Fit() { return *fit_; }
  TPlanForm& Plan() { return *plan_; }

 private:
  // In the order of making: MainForm, StartCalcDlg, FitForm, PlanForm,
  // UseProgForm, FormNewReactant, FormRemoveReactant, FormLinRegXY.
  std::unique_ptr<TMainForm> main_;
  std::unique_ptr<TStartCalcDlg> startCalcDlg_;
  std::unique_ptr<TFitForm> fit_;
  std::unique_ptr<TPlanForm> plan_;
  std::unique_ptr<TUseProgForm> useProg_;
  std::unique_ptr<TFormNewReactant> newReactant_;
  std::unique_ptr<TFormRemoveReactant> removeReactant_;
  std::unique_ptr<TFormLinRegXY> linRegXY_;
};

}  // namespace svx

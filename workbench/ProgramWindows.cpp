/*
 * Builds the program's long-lived windows one after another, each window given the earlier ones it
 * needs as owner or parent. Each is shown through the optional callback with its place once made.
 * The main window goes up on screen before the rest exist.
 */
#include "ProgramWindows.h"

#include "Calculat.h"
#include "ExpPlan.h"
#include "FitProc.h"
#include "LinRegXY.h"
#include "MDIFrame.h"
#include "NewReactant.h"
#include "ProgUse.h"
#include "QtHost.h"
#include "RemoveReactant.h"

namespace svx {

ProgramWindows::ProgramWindows(Engine& E, QtHost& host, const std::function<void(int)>& made)
    : main_(MainForm),
      startCalcDlg_(StartCalcDlg),
      fit_(FitForm),
      plan_(PlanForm),
      useProg_(UseProgForm),
      newReactant_(FormNewReactant),
      removeReactant_(FormRemoveReactant),
      linRegXY_(FormLinRegXY) {
  // `place` counts the windows made so far; `next` reports it, then advances, so MainForm is
  // reported as 0 and FormLinRegXY as 7.
  int place = 0;
  auto next = [&] {
    if (made) made(place);
    ++place;
  };
  main_.Take(std::make_unique<TMainForm>(E, host));
  main_.get()->show();
  next();
  startCalcDlg_.Take(std::make_unique<TStartCalcDlg>(*main_));
  next();
  fit_.Take(std::make_unique<TFitForm>(*main_, host));
  next();
  plan_.Take(std::make_unique<TPlanForm>(E, main_.get()));
  // Runs after plan_ has taken its window, so the PlanForm global is already set when the main
  // window is given the plan's close query.
  AddPlanCloseQuery(*main_);
  next();
  useProg_.Take(std::make_unique<TUseProgForm>(main_.get()));
  next();
  // Both reactant dialogs are parented to the plan window, which must therefore be made before
  // them.
  newReactant_.Take(std::make_unique<TFormNewReactant>(E, plan_.get()));
  next();
  removeReactant_.Take(std::make_unique<TFormRemoveReactant>(E, plan_.get()));
  next();
  linRegXY_.Take(std::make_unique<TFormLinRegXY>(E, host));
  next();
}

// Members are destroyed in reverse declaration order, FormLinRegXY first and MainForm last, and
// each NamedWindow clears its global before freeing its window.
ProgramWindows::~ProgramWindows() = default;

}  // namespace svx

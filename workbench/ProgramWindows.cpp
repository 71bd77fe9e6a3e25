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

ProgramWindows::ProgramWindows(Engine& E, QtHost& host) {
  main_ = std::make_unique<TMainForm>(E, host);
  MainForm = main_.get();
  main_->show();
  startCalcDlg_ = std::make_unique<TStartCalcDlg>(*main_);
  StartCalcDlg = startCalcDlg_.get();
  fit_ = std::make_unique<TFitForm>(*main_, host);
  FitForm = fit_.get();
  plan_ = std::make_unique<TPlanForm>(E, main_.get());
  PlanForm = plan_.get();
  AddPlanCloseQuery(*main_);
  useProg_ = std::make_unique<TUseProgForm>(main_.get());
  UseProgForm = useProg_.get();
  newReactant_ = std::make_unique<TFormNewReactant>(E, plan_.get());
  FormNewReactant = newReactant_.get();
  removeReactant_ = std::make_unique<TFormRemoveReactant>(E, plan_.get());
  FormRemoveReactant = removeReactant_.get();
  linRegXY_ = std::make_unique<TFormLinRegXY>(E, host);
  FormLinRegXY = linRegXY_.get();
}

ProgramWindows::~ProgramWindows() {
  FormLinRegXY = nullptr;
  linRegXY_.reset();
  FormRemoveReactant = nullptr;
  removeReactant_.reset();
  FormNewReactant = nullptr;
  newReactant_.reset();
  UseProgForm = nullptr;
  useProg_.reset();
  PlanForm = nullptr;
  plan_.reset();
  FitForm = nullptr;
  fit_.reset();
  StartCalcDlg = nullptr;
  startCalcDlg_.reset();
  MainForm = nullptr;
  main_.reset();
}

}  // namespace svx

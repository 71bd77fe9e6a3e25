#include "RunCommand.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QWindow>

#include <chrono>
#include <exception>

#include "Application.h"
#include "Boxes.h"
#include "Calculat.h"
#include "Carlo_EQ.h"
#include "Errors.h"
#include "Gradient.h"
#include "LinRegXY.h"
#include "MDIFrame.h"
#include "PLEX_EQ.h"
#include "QtHost.h"

namespace svx {

namespace {

RunCalls* installed = nullptr;

RunCalls& RealCalls() {
  static RunCalls calls;
  return calls;
}

// The main window as it is between runs; done on every way out of a run.
void BackToIdle(TMainForm& form) {
  if (FitForm != nullptr && FitForm->isVisible()) FitForm->hide();
  form.MenuCompute->menuAction()->setEnabled(true);
  form.unsetCursor();
  form.MenuCancel->setEnabled(false);
  form.OpeningRunResults = false;
}

// The run's result windows, or none when the run failed.
void OpenResults(TMainForm& form, RunCalls& calls) {
  Engine& E = form.Eng();
  form.LastRunInputName = QString::fromLocal8Bit(E.InputFileName);
  form.OpeningRunResults = true;
  if (E.ErrCode == 0 && E.StageIncomplete == 0) {
    const QString report = StartCalcDlg->SelectedOutputItem();
    calls.Open(form, ResultWindow::Report, report);
    for (ResultWindow window : PlotWindowsAfterRun(E)) calls.Open(form, window, QString());
    // A run without a system wrote no plot data: the regression window would
    // go on showing an older run's.
    if (E.NumSystems == 0 && FormLinRegXY != nullptr && FormLinRegXY->isVisible()) FormLinRegXY->hide();
    if (E.NumSystems != 0) form.NoteRunReport(report);
  }
  form.OpeningRunResults = false;
}

// The run with its result windows. A handled exception gives its message;
// any other goes on to the caller.
const char* ProtectedRun(TMainForm& form, RunCalls& calls, FitMethod method) {
  try {
    calls.Drive(form.Eng(), method);
    FitForm->hide();
    OpenResults(form, calls);
  } catch (const EInvalidOp&) {
    return "Invalid floating point operation at the calculations";
  } catch (const EDivByZero&) {
    return "Divide by zero at the calculations";
  } catch (const ERangeError&) {
    return "Range Error at the calculations";
  } catch (const EOverflow&) {
    return "Owerflow at the calculations";
  } catch (const EExternalException&) {
    return "External exception at the fitting";
  }
  return nullptr;
}

}  // namespace

void RunCalls::Drive(Engine& E, FitMethod method) {
  switch (method) {
    case FitMethod::Gradient: RunGradient(E); break;
    case FitMethod::Simplex: RunSimplex(E); break;
    case FitMethod::MonteCarlo: RunMonteCarlo(E); break;
  }
}

void RunCalls::Open(TMainForm& form, ResultWindow window, const QString& report) {
  switch (window) {
    case ResultWindow::Report: form.OpenInNewEditor(report); break;
    case ResultWindow::Residual: form.OpenResidualWindow(); break;
    case ResultWindow::Percentage: form.OpenPercentageWindow(); break;
    case ResultWindow::TitrationCurve: form.OpenTitrationWindow(); break;
    case ResultWindow::Regression: form.ReloadRegressionWindow(); break;
  }
}

RunCalls& RunCalls::Current() { return installed != nullptr ? *installed : RealCalls(); }

void RunCalls::Install(RunCalls* calls) { installed = calls; }

FitMethod CheckedMethod(const TMainForm& form) {
  // The menu keeps exactly one checked; the last of a tie would win.
  FitMethod method = FitMethod::Simplex;
  if (form.MethodGradientItem->isChecked()) method = FitMethod::Gradient;
  if (form.MethodSimplexItem->isChecked()) method = FitMethod::Simplex;
  if (form.MethodMonteCarloItem->isChecked()) method = FitMethod::MonteCarlo;
  return method;
}

void CheckMethod(TMainForm& form, FitMethod method) {
  switch (method) {
    case FitMethod::Gradient: form.MethodGradientItem->setChecked(true); break;
    case FitMethod::Simplex: form.MethodSimplexItem->setChecked(true); break;
    case FitMethod::MonteCarlo: form.MethodMonteCarloItem->setChecked(true); break;
  }
}

QList<ResultWindow> PlotWindowsAfterRun(const Engine& E) {
  // Without a system the model tables are an older run's.
  if (E.NumSystems == 0) return {};
  QList<ResultWindow> windows{ResultWindow::Residual};
  const int type = E.DataType[E.NumBlocks];
  const bool titration = type == 1 || type == 2 || (type >= 5 && type <= 9);
  const bool monotonicBatch = (type == -1 || type == 0) && E.BatchMonotonic != 0;
  if (titration || monotonicBatch) windows << ResultWindow::Percentage << ResultWindow::TitrationCurve;
  windows << ResultWindow::Regression;
  return windows;
}

void RunCommand(TMainForm& form, byte singleStep) {
  RunGuard run(form);
  if (!run.Acquired() || StartCalcDlg == nullptr || FitForm == nullptr) return;
  try {
    if (StartCalcDlg->Execute() != QDialog::Accepted) return;
  } catch (const std::exception& e) {
    ShowException(e);
    return;
  }
  // Read once: a change of the Method menu during the run changes nothing of it.
  const FitMethod method = CheckedMethod(form);
  Engine& E = form.Eng();

  form.CloseAllClick();
  // The run rewrites the plot data: no earlier report's stays to draw.
  form.ForgetRunReport();
  E.CancelRequested = 0;
  E.SingleStep = singleStep;
  form.MenuCompute->menuAction()->setEnabled(false);
  form.MenuCancel->setEnabled(true);
  form.setCursor(Qt::WaitCursor);
  FitForm->CurIter->setText(QStringLiteral("0"));
  FitForm->ValFitFun->setText(QStringLiteral("0.0"));
  FitForm->ShowFor(method);
  // The run's first passes: the windows are painted as the run shows them,
  // before it calculates. A window manager puts the progress window on the
  // screen a moment later; that is waited for (a tenth of a second at most),
  // so that its first painting does not fall into the fit.
  form.Host().ProcessMessagesUntil(
      [] { return FitForm->windowHandle() != nullptr && FitForm->windowHandle()->isExposed(); },
      std::chrono::milliseconds(100));

  try {
    if (const char* message = ProtectedRun(form, RunCalls::Current(), method)) {
      MessageDlg(QString::fromLatin1(message), MsgDlgType::Information, BoxButtons::Ok);
      CloseAllFiles(E);
    }
  } catch (const std::exception& e) {
    BackToIdle(form);
    try {
      CloseAllFiles(E);
    } catch (const std::exception& closing) {
      ShowException(e);
      ShowException(closing);
      return;
    }
    ShowException(e);
    return;
  }
  BackToIdle(form);

  if (E.ErrCode != 0 || E.StageIncomplete != 0) {
    try {
      CloseAllFiles(E);
    } catch (const std::exception& e) {
      ShowException(e);
      return;
    }
    // An input that the run could not open or read has had its box from the
    // run; the editor would only tell it again.
    form.OpenInNewEditor(StartCalcDlg->SelectedInputItem(), OpenFailureBox::Omit);
  }
}

}  // namespace svx

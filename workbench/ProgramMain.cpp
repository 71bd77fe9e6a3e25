#include "ProgramMain.h"

#include <QDir>
#include <QLockFile>

#include <memory>
#include <unistd.h>

#include "Application.h"
#include "Boxes.h"
#include "Calculat.h"
#include "ExpPlan.h"
#include "FitProc.h"
#include "LinRegXY.h"
#include "MDIFrame.h"
#include "Model.h"
#include "NewReactant.h"
#include "Pictures.h"
#include "ProgUse.h"
#include "QtHost.h"
#include "RemoveReactant.h"
#include "Splash.h"

namespace svx {

int ProgramMain(int argc, char* argv[]) {
  TApplication app(argc, argv);
  // The model tables are large: the one engine of the program lives on the heap.
  auto engine = std::make_unique<Engine>();
  QtHost host(QCoreApplication::applicationDirPath());
  engine->Host = &host;
  return RunProgram(*engine, host, SingleInstanceLockName());
}

int RunProgram(Engine& E, QtHost& host, const QString& lockFileName) {
  // Held until the program ends.
  QLockFile lock(lockFileName);
  if (!TakeSingleInstanceLock(lock)) {
    ShowMessageBox(QStringLiteral("Program SOLVARIX"), QStringLiteral("SOLVARIX is already running"), BoxIcon::None);
    return 0;
  }

  auto splash = std::make_unique<TSplashForm>();
  splash->ShowAndPaint();

  SetApplicationHelpFile(QStringLiteral("Solvarix.hlp"));
  SetApplicationTitle(QStringLiteral("Solvarix"));
  QApplication::setWindowIcon(ProgramIcon());
  // The program ends when the main window closes, whatever else is open.
  QApplication::setQuitOnLastWindowClosed(false);

  // The long-lived windows, in this order: MainForm, StartCalcDlg, FitForm,
  // PlanForm, UseProgForm, FormNewReactant, FormRemoveReactant, FormLinRegXY.
  auto mainForm = std::make_unique<TMainForm>(E, host);
  MainForm = mainForm.get();
  MainForm->show();
  auto startCalcDlg = std::make_unique<TStartCalcDlg>(*MainForm);
  StartCalcDlg = startCalcDlg.get();
  auto fitForm = std::make_unique<TFitForm>(*MainForm, host);
  FitForm = fitForm.get();
  auto planForm = std::make_unique<TPlanForm>(E, MainForm);
  PlanForm = planForm.get();
  AddPlanCloseQuery(*MainForm);
  auto useProgForm = std::make_unique<TUseProgForm>(MainForm);
  UseProgForm = useProgForm.get();
  auto newReactant = std::make_unique<TFormNewReactant>(E, PlanForm);
  FormNewReactant = newReactant.get();
  auto removeReactant = std::make_unique<TFormRemoveReactant>(E, PlanForm);
  FormRemoveReactant = removeReactant.get();
  auto formLinRegXY = std::make_unique<TFormLinRegXY>(E, host);
  FormLinRegXY = formLinRegXY.get();

  splash->hide();
  splash.reset();

  const int code = QApplication::exec();

  FormLinRegXY = nullptr;
  formLinRegXY.reset();
  FormRemoveReactant = nullptr;
  removeReactant.reset();
  FormNewReactant = nullptr;
  newReactant.reset();
  UseProgForm = nullptr;
  useProgForm.reset();
  PlanForm = nullptr;
  planForm.reset();
  FitForm = nullptr;
  fitForm.reset();
  StartCalcDlg = nullptr;
  startCalcDlg.reset();
  MainForm = nullptr;
  mainForm.reset();
  return code;
}

QString SingleInstanceLockName() {
  return QDir(QDir::tempPath()).filePath(QStringLiteral("SVX_One_Start-%1.lock").arg(::getuid()));
}

bool TakeSingleInstanceLock(QLockFile& lock) {
  // Stale only by its process: a crashed copy's lock goes at once, a live one stays.
  lock.setStaleLockTime(0);
  if (lock.tryLock(0)) return true;
  return lock.error() != QLockFile::LockFailedError;
}

}  // namespace svx

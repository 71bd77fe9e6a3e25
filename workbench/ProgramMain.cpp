#include "ProgramMain.h"

#include <QDir>
#include <QLockFile>

#include <memory>
#include <unistd.h>

#include "Application.h"
#include "Boxes.h"
#include "Model.h"
#include "Pictures.h"
#include "ProgramWindows.h"
#include "QtHost.h"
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

  // The long-lived windows, until the message loop ends.
  auto windows = std::make_unique<ProgramWindows>(E, host);

  splash->hide();
  splash.reset();

  const int code = QApplication::exec();
  windows.reset();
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

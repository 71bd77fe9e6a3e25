#include "Splash.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScreen>
#include <QWindow>

#include "Pictures.h"
#include "QtHost.h"

namespace svx {

TSplashForm::TSplashForm(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus) {
  setObjectName(QStringLiteral("SplashForm"));
  setFixedSize(399, 300);
  // It takes no input. (A disabled widget would draw its picture greyed.)
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  Splash = new QLabel(this);
  Splash->setObjectName(QStringLiteral("Splash"));
  Splash->setGeometry(rect());
  Splash->setAlignment(Qt::AlignCenter);
  Splash->setPixmap(ProgramPicture());
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->geometry().center() - rect().center());
  }
}

void TSplashForm::ShowAndPaint() {
  show();
  // A window can be painted only once the window system shows it; wait a
  // little for that, then paint before anything else happens.
  QElapsedTimer waited;
  waited.start();
  while (windowHandle() != nullptr && !windowHandle()->isExposed() && waited.elapsed() < 1000) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
  }
  repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void HoldSplash(QtHost& host) {
  const std::int64_t start = host.TickCount() / 1000;
  while (host.TickCount() / 1000 < start + 2) host.Sleep(20);
}

}  // namespace svx

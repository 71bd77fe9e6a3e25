// The splash window `SplashForm`: the program's picture, shown while the
// program starts.
#pragma once

#include <QWidget>

class QLabel;

namespace svx {

class QtHost;

class TSplashForm : public QWidget {
  Q_OBJECT

 public:
  explicit TSplashForm(QWidget* parent = nullptr);

  // Shows the window and paints it at once, before the start-up goes on.
  void ShowAndPaint();

  QLabel* Splash;
};

// The splash hold: waits, without processing events, until the whole-second
// count of the host's tick counter (milliseconds div 1000) is at least its
// value at the start + 2. The hold lasts one to two seconds.
void HoldSplash(QtHost& host);

}  // namespace svx

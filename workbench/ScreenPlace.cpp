#include "ScreenPlace.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#include "MDIFrame.h"

namespace svx {

namespace {

QMargins Between(const QRect& outer, const QRect& inner) {
  return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                  outer.bottom() - inner.bottom());
}

QScreen* ScreenOf(const QWidget& window, const QRect& frame, const QWidget* over) {
  QScreen* screen = QGuiApplication::screenAt(frame.center());
  if (screen == nullptr) screen = over != nullptr ? over->screen() : window.screen();
  return screen != nullptr ? screen : QGuiApplication::primaryScreen();
}

// `frame` (around the client area by `margins`) wholly inside the screen's
// area; the client area's place is set, which a window manager frames where
// it stands (a frame's place set on a window not yet mapped is taken for the
// client's by some managers).
void PlaceFrame(QWidget& window, const QRect& frame, const QMargins& margins, const QWidget* over) {
  QScreen* screen = ScreenOf(window, frame, over);
  if (screen == nullptr) return;
  const QRect inside = WhollyInside(frame, screen->availableGeometry());
  if (inside == frame && window.testAttribute(Qt::WA_Moved)) return;
  const QRect client = inside.marginsRemoved(margins);
  window.setGeometry(QRect(client.topLeft(), client.size().expandedTo(window.minimumSize())));
}

// Before a window is framed its frame is a guess; once the manager has
// framed it (at an exposure after its mapping), the real frame is put inside
// the area once more. A window that is never framed (no manager) is left as
// placed; the watch ends when the window hides.
class FramedWatch : public QObject {
 public:
  FramedWatch(QWidget& window, QWindow& handle) : QObject(&window), window_(&window), handle_(&handle) {
    window.installEventFilter(this);
    handle.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Hide) {
      End();
    } else if (watched == handle_ && event->type() == QEvent::Expose && handle_->isExposed() && window_ &&
               window_->frameGeometry() != window_->geometry()) {
      End();
      PlaceFrame(*window_, window_->frameGeometry(), Between(window_->frameGeometry(), window_->geometry()), nullptr);
    }
    return false;
  }

 private:
  void End() {
    if (window_) window_->removeEventFilter(this);
    if (handle_) handle_->removeEventFilter(this);
    deleteLater();
  }

  QPointer<QWidget> window_;
  QPointer<QWindow> handle_;
};

}  // namespace

QRect WhollyInside(const QRect& frame, const QRect& area) {
  QRect r(frame.topLeft(), frame.size().boundedTo(area.size()));
  r.moveLeft(std::max(area.left(), std::min(r.left(), area.right() - r.width() + 1)));
  r.moveTop(std::max(area.top(), std::min(r.top(), area.bottom() - r.height() + 1)));
  return r;
}

QMargins FrameMarginsOf(const QWidget& window) {
  if (window.windowFlags() & Qt::FramelessWindowHint) return {};
  if (window.isVisible() && window.frameGeometry() != window.geometry()) {
    return Between(window.frameGeometry(), window.geometry());
  }
  // A maximised main window is framed otherwise than a normal window.
  if (MainForm != nullptr && MainForm != &window && MainForm->isVisible() && !MainForm->isMaximized()) {
    return Between(MainForm->frameGeometry(), MainForm->geometry());
  }
  return {};
}

bool LargerThanItsScreen(const QWidget& window) {
  const QScreen* screen = window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return false;
  const QSize frame = window.size().grownBy(FrameMarginsOf(window));
  const QSize area = screen->availableGeometry().size();
  return frame.width() > area.width() || frame.height() > area.height();
}

void PlaceWhollyOnScreen(QWidget& window, const QWidget* over) {
  const QMargins margins = FrameMarginsOf(window);
  QRect frame(window.pos(), window.size().grownBy(margins));
  if (over != nullptr && !window.testAttribute(Qt::WA_Moved)) frame.moveCenter(over->frameGeometry().center());
  PlaceFrame(window, frame, margins, over);
  // Where the frame was a guess, the real one is checked when it comes.
  if (!(window.windowFlags() & Qt::FramelessWindowHint) && window.frameGeometry() == window.geometry() &&
      window.windowHandle() != nullptr) {
    new FramedWatch(window, *window.windowHandle());
  }
}

}  // namespace svx

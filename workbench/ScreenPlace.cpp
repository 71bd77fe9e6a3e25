#include "ScreenPlace.h"

#include <QElapsedTimer>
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
  // A maximised window is the manager's to place.
  if (window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
  QScreen* screen = ScreenOf(window, frame, over);
  if (screen == nullptr) return;
  const QRect inside = WhollyInside(frame, screen->availableGeometry());
  if (inside == frame && window.testAttribute(Qt::WA_Moved)) return;
  const QRect client = inside.marginsRemoved(margins);
  window.setGeometry(QRect(client.topLeft(), client.size().expandedTo(window.minimumSize())));
}

// Before a window is framed its frame is a guess (a maximised main window's
// frame is narrower than a normal one's). While the manager frames and
// places the window after its mapping (each step a move, a resize or an
// exposure, in an order of the manager's), every step whose real frame would
// cross the area's edge puts it inside once more. A window that is never
// framed (no manager) is left as placed; the watch ends when the window hides
// or its first seconds are over, so that the user's own moves stay as made.
class FramedWatch : public QObject {
 public:
  FramedWatch(QWidget& window, QWindow& handle) : QObject(&window), window_(&window), handle_(&handle) {
    window.installEventFilter(this);
    handle.installEventFilter(this);
    since_.start();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::Hide && type != QEvent::Expose && type != QEvent::Move && type != QEvent::Resize &&
        type != QEvent::UpdateRequest) {
      return false;
    }
    if (!window_ || !handle_ || (watched == window_ && type == QEvent::Hide) || since_.elapsed() > kSettleMs) {
      End();
      return false;
    }
    if (type != QEvent::Hide && window_->isVisible()) {
      QPointer<QWidget> window = window_;
      QPointer<QWindow> handle = handle_;
      // After the manager's step has been taken in; the frame as the
      // platform reads it now (the widget's may not have caught up yet).
      QTimer::singleShot(0, window, [window, handle] {
        if (!window || !handle || !window->isVisible()) return;
        const QMargins margins = handle->frameMargins();
        if (margins.isNull()) return;
        PlaceFrame(*window, window->geometry().marginsAdded(margins), margins, nullptr);
      });
    }
    return false;
  }

 private:
  static constexpr qint64 kSettleMs = 3000;

  void End() {
    if (window_) window_->removeEventFilter(this);
    if (handle_) handle_->removeEventFilter(this);
    deleteLater();
  }

  QPointer<QWidget> window_;
  QPointer<QWindow> handle_;
  QElapsedTimer since_;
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
  if (MainForm != nullptr && MainForm != &window && MainForm->isVisible()) {
    return Between(MainForm->frameGeometry(), MainForm->geometry());
  }
  return {};
}

bool LargerThanItsScreen(const QWidget& window) {
  const QScreen* screen = window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return false;
  const QSize area = screen->availableGeometry().size();
  return window.width() > area.width() || window.height() > area.height();
}

void KeepFramedWhollyOnScreen(QWidget& window) {
  if (!(window.windowFlags() & Qt::FramelessWindowHint) && window.frameGeometry() == window.geometry() &&
      window.windowHandle() != nullptr) {
    new FramedWatch(window, *window.windowHandle());
  }
}

void PlaceWhollyOnScreen(QWidget& window, const QWidget* over) {
  const QMargins margins = FrameMarginsOf(window);
  QRect frame(window.pos(), window.size().grownBy(margins));
  if (over != nullptr && !window.testAttribute(Qt::WA_Moved)) frame.moveCenter(over->frameGeometry().center());
  PlaceFrame(window, frame, margins, over);
  // Where the frame was a guess, the real one is checked when it comes.
  KeepFramedWhollyOnScreen(window);
}

}  // namespace svx

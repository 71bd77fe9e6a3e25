#include "ScreenPlace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

#include "MDIFrame.h"

namespace svx {

namespace {

QMargins Between(const QRect& outer, const QRect& inner) {
  return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                  outer.bottom() - inner.bottom());
}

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

void PlaceWhollyOnScreen(QWidget& window, const QWidget* over) {
  const QMargins margins = FrameMarginsOf(window);
  QRect frame(window.pos(), window.size().grownBy(margins));
  if (over != nullptr && !window.testAttribute(Qt::WA_Moved)) frame.moveCenter(over->frameGeometry().center());
  QScreen* screen = QGuiApplication::screenAt(frame.center());
  if (screen == nullptr) screen = over != nullptr ? over->screen() : window.screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect inside = WhollyInside(frame, screen->availableGeometry());
  if (inside == frame && window.testAttribute(Qt::WA_Moved)) return;
  // The client area's place, which a window manager frames where it stands
  // (a frame's place set on a window not yet mapped is taken for the
  // client's by some managers).
  const QRect client = inside.marginsRemoved(margins);
  window.setGeometry(QRect(client.topLeft(), client.size().expandedTo(window.minimumSize())));
}

}  // namespace svx

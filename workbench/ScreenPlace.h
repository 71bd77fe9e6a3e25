// Where the program's top-level windows open: wholly inside the available
// area of the screen they open on (the area a window manager leaves free of
// its panels), with their frames. A window that would cross the area's edge
// is moved up or left; one is made smaller only where the area itself is.
#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

namespace svx {

// `frame` moved, and where it is larger than `area` made as large as it, so
// that it lies wholly inside `area`.
QRect WhollyInside(const QRect& frame, const QRect& area);

// The frame around `window`'s client area: the window manager's where it has
// framed the window, else the one it drew around the main window (a window of
// ours that draws its own frame has none).
QMargins FrameMarginsOf(const QWidget& window);

// Places the top-level `window` before it shows (from its showEvent): when it
// has no place of its own yet, centred over `over`'s frame; then wholly on its
// screen as WhollyInside puts it.
void PlaceWhollyOnScreen(QWidget& window, const QWidget* over = nullptr);

// Whether `window`'s client area alone is larger than the available area of
// the screen it opens on.
bool LargerThanItsScreen(const QWidget& window);

// Once the window manager has framed `window` (not yet shown), its frame is
// put wholly inside the screen's area, as PlaceWhollyOnScreen puts it; a
// window that is never framed is left as it is.
void KeepFramedWhollyOnScreen(QWidget& window);

}  // namespace svx

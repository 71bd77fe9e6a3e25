/*
 * Paints the program's artwork in code with QPainter: a 400 x 300 picture, a 128 x 128 logo and a
 * set of small glyph icons. The picture plots the three species shares that SharesAt computes,
 * tracing each one through CurvePath over the same logarithmic range. Most glyphs go through
 * Glyph, which runs one drawing callback at 1x and 2x into the same QIcon, and they share small
 * helpers for window frames, arrows and ruled sheets. The window icon is the logo scaled down to
 * four sizes. No state is kept between calls: each function builds its pixmaps afresh.
 */
#include "Pictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>

namespace svx {

namespace {

// Share of a component bound in the 1:1 and 1:2 species of a stepwise
// complexation, against the logarithm of the ligand's concentration: the
// curves the program draws in its percentage window.
struct Shares {
  double free, one, two;
};
// The free, 1:1 and 1:2 species are weighted 1, 10^(4 + lgL) and 10^(7 + 2 lgL), and each share is
// its weight over their sum, so the three always add up to 1. At lgL = -3 both b1 and b2 are 10
// and the sum is 21, giving about 0.048 free and 0.476 for each complex.
Shares SharesAt(double lgL) {
  const double b1 = std::pow(10.0, 4.0 + lgL), b2 = std::pow(10.0, 7.0 + 2 * lgL);
  const double sum = 1 + b1 + b2;
  return {1 / sum, b1 / sum, b2 / sum};
}

QPainterPath CurvePath(const QRectF& area, const std::function<double(double)>& share) {
  QPainterPath path;
  // There are 201 samples, with t running from 0 to 1 across the area's width. The abscissa handed
  // to `share` goes from -6.5 to -1.5. Because a share lies between 0 and 1, each point stays
  // between the area's bottom edge (share 0) and its top edge (share 1).
  for (int i = 0; i <= 200; ++i) {
    const double t = i / 200.0;
    const QPointF p(area.left() + t * area.width(), area.bottom() - share(-6.5 + 5.0 * t) * area.height());
    // The first sample starts the path and every later one joins it with a straight segment.
    if (i == 0) path.moveTo(p); else path.lineTo(p);
  }
  return path;
}

QFont PictureFont(const char* family, int pixels, bool bold, bool italic = false) {
  QFont f(QString::fromLatin1(family));
  // The family is asked for by name; the style hint steers Qt's font matching toward a sans-serif
  // face when that family is not installed.
  f.setStyleHint(QFont::SansSerif);
  f.setPixelSize(pixels);
  f.setBold(bold);
  f.setItalic(italic);
  return f;
}

// Draws into a pixmap of size `w` x `h` with a coordinate system of
// `units_w` x `units_h`, at 1x and 2x for sharp icons.
QIcon Glyph(int units_w, int units_h, const std::function<void(QPainter&)>& draw) {
  QIcon icon;
  for (int scale : {1, 2}) {
    // At scale 2 the pixmap is twice as large and the painter is scaled by 2, so the same drawing,
    // written in units, fills both pixmaps. QIcon keeps both and picks one by the size requested.
    QPixmap pm(units_w * scale, units_h * scale);
    // A new pixmap's content is undefined, so it is cleared first; whatever the callback leaves
    // unpainted stays transparent.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    draw(p);
    // Painting is ended before the pixmap is handed to the icon.
    p.end();
    icon.addPixmap(pm);
  }
  return icon;
}

void SmallWindow(QPainter& p, const QRectF& r, const QColor& title) {
  p.setPen(QPen(QColor(40, 40, 60), 1));
  p.setBrush(Qt::white);
  p.drawRect(r);
  // The title bar is 3 units tall, inset by half a unit so that it sits inside the 1-unit outline.
  p.fillRect(QRectF(r.left() + 0.5, r.top() + 0.5, r.width() - 1, 3), title);
}

void Arrow(QPainter& p, bool right) {
  QPainterPath a;
  // Each arrow is one closed seven-point outline centred at y = 12, below the window pictures. The
  // right arrow spans x 7 to 16 and points right; the left arrow is its mirror image over x 0 to
  // 9.
  if (right) {
    a.moveTo(7, 10); a.lineTo(12, 10); a.lineTo(12, 7.5); a.lineTo(16, 12); a.lineTo(12, 16.5); a.lineTo(12, 14);
    a.lineTo(7, 14);
  } else {
    a.moveTo(9, 10); a.lineTo(4, 10); a.lineTo(4, 7.5); a.lineTo(0, 12); a.lineTo(4, 16.5); a.lineTo(4, 14);
    a.lineTo(9, 14);
  }
  a.closeSubpath();
  p.setPen(QPen(QColor(0, 70, 0), 0.8));
  p.setBrush(QColor(40, 170, 60));
  p.drawPath(a);
}

// A written sheet, 10 x 14, from `left`.
void Sheet(QPainter& p, double left) {
  p.setPen(QPen(QColor(60, 60, 80), 1));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(left, 1.5, 10, 14));
  p.setPen(QPen(QColor(120, 120, 140), 1));
  // Three ruled lines stand for the text, inset 2 units from each side of the sheet.
  for (double y : {5.0, 8.0, 11.0}) p.drawLine(QPointF(left + 2, y), QPointF(left + 8, y));
}

}  // namespace

QPixmap ProgramPicture() {
  QPixmap pm(400, 300);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);

  // Background: deep blue into teal.
  QLinearGradient sky(0, 0, 0, 300);
  sky.setColorAt(0, QColor(11, 37, 69));
  sky.setColorAt(1, QColor(19, 98, 122));
  // The gradient covers the whole pixmap, so the pixmap's undefined initial content never shows.
  p.fillRect(pm.rect(), sky);

  // A plot of the species of a stepwise complexation.
  const QRectF plot(40, 150, 320, 110);
  p.setPen(QPen(QColor(255, 255, 255, 40), 1));
  for (int i = 0; i <= 8; ++i) p.drawLine(QPointF(plot.left() + i * 40, plot.top()), QPointF(plot.left() + i * 40, plot.bottom()));
  for (int i = 0; i <= 4; ++i) p.drawLine(QPointF(plot.left(), plot.top() + i * 27.5), QPointF(plot.right(), plot.top() + i * 27.5));
  p.setPen(QPen(QColor(255, 255, 255, 150), 1.2));
  p.drawLine(plot.bottomLeft(), plot.bottomRight());
  p.drawLine(plot.bottomLeft(), plot.topLeft());
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(255, 160, 60), 2.5));
  // The free share is drawn in orange, the 1:1 share in green and the 1:2 share in blue, each with
  // a 2.5-pixel pen and no fill.
  p.drawPath(CurvePath(plot, [](double x) { return SharesAt(x).free; }));
  p.setPen(QPen(QColor(120, 230, 110), 2.5));
  p.drawPath(CurvePath(plot, [](double x) { return SharesAt(x).one; }));
  p.setPen(QPen(QColor(120, 190, 255), 2.5));
  p.drawPath(CurvePath(plot, [](double x) { return SharesAt(x).two; }));
  // Measured points on the middle curve.
  p.setPen(QPen(Qt::white, 1.2));
  p.setBrush(QColor(19, 98, 122));
  for (int i = 1; i < 12; ++i) {
    const double t = i / 12.0;
    // This uses the same mapping as CurvePath, sampled at twelfths, so each dot sits on the green
    // 1:1 curve. Running i from 1 to 11 leaves out both ends of the plot.
    const QPointF c(plot.left() + t * plot.width(), plot.bottom() - SharesAt(-6.5 + 5.0 * t).one * plot.height());
    p.drawEllipse(c, 3.2, 3.2);
  }

  // Name and subject.
  p.setFont(PictureFont("Liberation Sans", 52, true));
  // A translucent black copy, offset 3 pixels right and down, is drawn first and serves as the
  // title's shadow.
  p.setPen(QColor(0, 0, 0, 90));
  p.drawText(QRectF(3, 33, 400, 70), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("SOLVARIX"));
  p.setPen(Qt::white);
  p.drawText(QRectF(0, 30, 400, 70), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("SOLVARIX"));
  p.setFont(PictureFont("Liberation Sans", 17, false, true));
  p.setPen(QColor(200, 230, 245));
  p.drawText(QRectF(0, 98, 400, 28), Qt::AlignHCenter | Qt::AlignVCenter,
             QStringLiteral("Equilibria in solution"));
  p.end();
  return pm;
}

QPixmap LogoPicture() {
  QPixmap pm(128, 128);
  // The corners outside the rounded square stay transparent.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient back(0, 0, 0, 128);
  back.setColorAt(0, QColor(11, 37, 69));
  back.setColorAt(1, QColor(19, 98, 122));
  p.setPen(Qt::NoPen);
  p.setBrush(back);
  p.drawRoundedRect(QRectF(2, 2, 124, 124), 18, 18);

  // A flask with its solution.
  QPainterPath flask;
  flask.moveTo(52, 22); flask.lineTo(76, 22); flask.lineTo(76, 50); flask.lineTo(104, 102);
  flask.quadTo(108, 110, 98, 110); flask.lineTo(30, 110); flask.quadTo(20, 110, 24, 102);
  flask.lineTo(52, 50); flask.closeSubpath();
  QPainterPath liquid;
  // The liquid's wavy top runs from (37, 78) to (91, 78). At y = 78 the flask's walls are at about
  // x 36.9 and 91.1, so the wave meets them; the intersection trims whatever crosses the outline.
  liquid.moveTo(37, 78); liquid.cubicTo(55, 70, 72, 86, 91, 78); liquid.lineTo(104, 102);
  liquid.quadTo(108, 110, 98, 110); liquid.lineTo(30, 110); liquid.quadTo(20, 110, 24, 102);
  liquid.closeSubpath();
  QLinearGradient sol(0, 70, 0, 110);
  sol.setColorAt(0, QColor(120, 230, 110));
  sol.setColorAt(1, QColor(40, 150, 90));
  p.setBrush(sol);
  p.drawPath(liquid.intersected(flask));
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(flask);
  // The lip runs from x 48 to 80, wider than the 52-to-76 neck, so it juts out on both sides.
  p.drawLine(QPointF(48, 22), QPointF(80, 22));
  // Bubbles.
  p.setPen(QPen(Qt::white, 2));
  p.drawEllipse(QPointF(58, 96), 4, 4);
  p.drawEllipse(QPointF(72, 90), 3, 3);
  p.drawEllipse(QPointF(66, 62), 2.5, 2.5);
  p.end();
  return pm;
}

QIcon ProgramIcon() {
  QIcon icon;
  // Each size redraws the 128-pixel logo and scales it down smoothly, keeping its square shape.
  for (int size : {16, 32, 48, 128}) icon.addPixmap(LogoPicture().scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  return icon;
}

QIcon OpenGlyph() {
  return Glyph(18, 18, [](QPainter& p) {
    p.setPen(QPen(QColor(120, 80, 0), 1));
    p.setBrush(QColor(235, 190, 70));
    p.drawRect(QRectF(1.5, 4.5, 13, 11));
    p.drawRect(QRectF(1.5, 3, 5, 2));
    QPainterPath flap;
    // The lighter front flap is a slanted quadrilateral drawn over the folder body and tab.
    flap.moveTo(4.5, 8.5); flap.lineTo(17, 8.5); flap.lineTo(14.5, 15.5); flap.lineTo(1.5, 15.5);
    flap.closeSubpath();
    p.setBrush(QColor(250, 220, 120));
    p.drawPath(flap);
  });
}

QIcon SingleStepGlyph() {
  return Glyph(18, 18, [](QPainter& p) {
    QPainterPath play;
    play.moveTo(3, 3); play.lineTo(12, 9); play.lineTo(3, 15); play.closeSubpath();
    p.setPen(QPen(QColor(0, 60, 120), 1));
    p.setBrush(QColor(40, 120, 210));
    p.drawPath(play);
    // The bar stands just right of the triangle's tip at x 12 and reuses the triangle's pen and
    // brush.
    p.drawRect(QRectF(12.5, 3, 2.5, 12));
  });
}

QIcon OptimizeGlyph() {
  return Glyph(36, 18, [](QPainter& p) {
    // A fit converging on its optimum.
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.drawLine(QPointF(2, 16), QPointF(34, 16));
    p.drawLine(QPointF(2, 16), QPointF(2, 1));
    p.setPen(QPen(QColor(0, 128, 0), 1, Qt::DashLine));
    p.drawLine(QPointF(3, 12.5), QPointF(34, 12.5));
    QPainterPath fit;
    fit.moveTo(3, 2);
    // The red path is a damped cosine around the dashed optimum at y 12.5, y = 12.5 - 10.5
    // e^(-i/6) cos(i/2.2). It starts at y 2 for i = 0, and by i = 30 it is within about 0.07 of
    // the line, where the dot at x 31 marks the optimum.
    for (int i = 1; i <= 30; ++i) fit.lineTo(3 + i, 12.5 - 10.5 * std::exp(-i / 6.0) * std::cos(i / 2.2));
    p.setPen(QPen(QColor(200, 30, 30), 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawPath(fit);
    p.setPen(QPen(QColor(120, 0, 0), 1));
    p.setBrush(QColor(230, 60, 40));
    p.drawEllipse(QPointF(31, 12.5), 2.3, 2.3);
  });
}

QIcon PreviousWindowGlyph() {
  return Glyph(18, 18, [](QPainter& p) {
    // The greyed back window is drawn first so that the blue front one overlaps it; the arrow then
    // points toward the side it moves to.
    SmallWindow(p, QRectF(6.5, 1.5, 10, 8), QColor(120, 120, 160));
    SmallWindow(p, QRectF(3.5, 4.5, 10, 8), QColor(30, 60, 160));
    Arrow(p, false);
  });
}

QIcon NextWindowGlyph() {
  return Glyph(18, 18, [](QPainter& p) {
    SmallWindow(p, QRectF(1.5, 1.5, 10, 8), QColor(120, 120, 160));
    SmallWindow(p, QRectF(4.5, 4.5, 10, 8), QColor(30, 60, 160));
    Arrow(p, true);
  });
}

QIcon EditGlyph() {
  return Glyph(18, 18, [](QPainter& p) {
    // A sheet with a pencil across it.
    Sheet(p, 2.5);
    QPainterPath pencil;
    pencil.moveTo(7, 15.5); pencil.lineTo(8, 12.5); pencil.lineTo(15, 5.5); pencil.lineTo(17, 7.5);
    pencil.lineTo(10, 14.5); pencil.closeSubpath();
    p.setPen(QPen(QColor(110, 70, 0), 0.8));
    p.setBrush(QColor(240, 180, 40));
    p.drawPath(pencil);
  });
}

QIcon ViewGlyph() {
  return Glyph(18, 18, [](QPainter& p) {
    // A sheet under a magnifying glass.
    Sheet(p, 1.5);
    p.setPen(QPen(QColor(40, 40, 60), 2.2, Qt::SolidLine, Qt::RoundCap));
    // The handle is drawn before the lens, so the lens covers the handle's inner end. The lens
    // fill has alpha 200, so the sheet's lines still show through it.
    p.drawLine(QPointF(12.5, 12.5), QPointF(16.5, 16.5));
    p.setPen(QPen(QColor(30, 60, 160), 1.6));
    p.setBrush(QColor(200, 225, 255, 200));
    p.drawEllipse(QPointF(10, 10), 4, 4);
  });
}

QIcon OkGlyph() {
  return Glyph(18, 18, [](QPainter& p) {
    QPainterPath tick;
    // The tick is an open path of two strokes with round caps and joins, and it has no fill.
    tick.moveTo(2, 9.5); tick.lineTo(7, 14.5); tick.lineTo(16, 4);
    p.setPen(QPen(QColor(0, 140, 40), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
  });
}

QIcon CancelGlyph() {
  return Glyph(18, 18, [](QPainter& p) {
    p.setPen(QPen(QColor(200, 30, 30), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4, 4), QPointF(14, 14));
    p.drawLine(QPointF(14, 4), QPointF(4, 14));
  });
}

}  // namespace svx

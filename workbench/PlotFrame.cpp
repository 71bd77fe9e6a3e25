/*
 * Shared machinery for the plot windows: naming and opening each data set's file, reading it as
 * blank-separated numbers from an in-memory copy with a moving position, turning real positions
 * into whole pixels, and laying out frame, ticks and titles from the unit U. A load goes
 * StartLoad, then OpenPlotFile, then the reading inside LoadNaming, and then a repaint. paintEvent
 * asks the subclass's Draw for a PlotLayout and keeps it in drawn_. Drawn returns that layout only
 * while the widget still has the size it was drawn at, and the mouse readout uses it to map pixels
 * back to data.
 */
#include "PlotFrame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QStyle>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "Application.h"
#include "Boxes.h"
#include "Errors.h"
#include "MDIFrame.h"
#include "NumText.h"
#include "QtHost.h"
#include "RegularFile.h"
#include "ReportNames.h"

namespace svx {

std::string PlotFileName(const Engine& E, const std::string& infix, int curBlock, const std::string& ext) {
  // The selector counts data sets from 0, while the file names number them from 1.
  return BlockFileName(E.SelectedOutputFile, infix, curBlock + 1, ext);
}

QString PlotFilePath(const QString& programFolder, const std::string& name) {
  return QDir(programFolder).filePath(QString::fromLocal8Bit(name));
}

int CheckedBlock(int curBlock, int numBlocks) {
  // Because of std::max(numBlocks, 1), index 0 is always allowed, even when no data set was read.
  // For example, curBlock 3 with 2 data sets gives 0.
  return curBlock >= 0 && curBlock < std::max(numBlocks, 1) ? curBlock : 0;
}

void RebuildBlockSelector(QComboBox& box, QLabel& label, int numBlocks, int curBlock) {
  box.clear();
  // There is always at least one item, so setCurrentIndex(curBlock) lands on an item when curBlock
  // comes from CheckedBlock.
  const int items = numBlocks > 1 ? numBlocks : 1;
  for (int i = 1; i <= items; ++i) box.addItem(QString::number(i));
  box.setVisible(numBlocks > 1);
  label.setVisible(numBlocks > 1);
  box.setCurrentIndex(curBlock);
}

// ---------------------------------------------------------------------------

bool PlotDataFile::Open(const QString& path) {
  // A read that throws EInOutError and one that returns no bytes both end as false, and the
  // previous text stays in place.
  std::optional<QByteArray> bytes;
  try {
    bytes = ReadWholeFile(path);
  } catch (const EInOutError&) {
    return false;
  }
  if (!bytes) return false;
  // The whole file is copied once; all later reads walk this text through pos_.
  text_.assign(bytes->constData(), static_cast<std::size_t>(bytes->size()));
  pos_ = 0;
  return true;
}

int PlotDataFile::LinesLeft() const {
  int lines = 0;
  std::size_t p = pos_;
  while (p < text_.size()) {
    const std::size_t end = text_.find_first_of("\r\n", p);
    ++lines;
    if (end == std::string::npos) break;
    // A CR LF pair counts as one line break. A break at the very end adds no empty line, so
    // "1\r\n2" counts 2 lines and "1\n" counts 1.
    p = end + (text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

bool PlotDataFile::NextNumber(std::string& token) {
  while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  // The token may be any run of characters that are not blanks. The line end is left unconsumed,
  // so a short row is noticed by the caller rather than read into the next line.
  if (pos_ >= text_.size() || text_[pos_] == '\r' || text_[pos_] == '\n') return false;
  const std::size_t start = pos_;
  while (pos_ < text_.size() && text_[pos_] != ' ' && text_[pos_] != '\t' && text_[pos_] != '\r' &&
         text_[pos_] != '\n') {
    ++pos_;
  }
  token = text_.substr(start, pos_ - start);
  return true;
}

void PlotDataFile::SkipLine() {
  const std::size_t end = text_.find_first_of("\r\n", pos_);
  if (end == std::string::npos) {
    pos_ = text_.size();
    return;
  }
  // The position moves past a CR, an LF or a CR LF pair; without a further break it moves to the
  // end of the text.
  pos_ = end + (text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n' ? 2 : 1);
}

namespace {

[[noreturn]] void InvalidNumber() { throw EInvalidPlotNumber(106, "Invalid numeric format"); }

}  // namespace

bool PlotDataFile::ReadCount(int& n) {
  if (pos_ >= text_.size()) return false;
  std::string token;
  if (!NextNumber(token)) return false;
  integer value = 0;
  // A token that ValInt rejects throws right away instead of returning false.
  if (ValInt(token, value) != 0) InvalidNumber();
  SkipLine();
  // The rest of the line is consumed even when the count is out of range; n keeps its old value
  // whenever false is returned.
  if (value < 0 || value > MaxPoints) return false;
  n = value;
  return true;
}

bool PlotDataFile::ReadRow(extended* values, int count, int skip) {
  if (pos_ >= text_.size()) return false;
  std::string token;
  for (int i = 0; i < skip + count; ++i) {
    if (!NextNumber(token)) return false;
    extended v = 0;
    if (ValReal(token, v) != 0) InvalidNumber();
    // The first `skip` tokens must still parse as numbers but are discarded. If false is returned
    // partway through, `values` has been written only up to that point and the position stays
    // mid-line; tokens after skip + count are dropped by SkipLine.
    if (i >= skip) values[i - skip] = v;
  }
  SkipLine();
  return true;
}

bool PlotDataFile::ReadLine(std::string& line) {
  if (pos_ >= text_.size()) return false;
  const std::size_t start = pos_;
  const std::size_t end = text_.find_first_of("\r\n", pos_);
  // An empty line gives an empty string and true; only the end of the text gives false.
  line = text_.substr(start, (end == std::string::npos ? text_.size() : end) - start);
  SkipLine();
  return true;
}

// ---------------------------------------------------------------------------

std::optional<int> WholePixel(extended v, Halves halves) {
  if (std::isnan(v)) return std::nullopt;
  // Infinities clamp to plus or minus kMaxPixel as well. Truncate takes -2.7 to -2. Round uses the
  // current rounding mode, by default to nearest: 2.5 gives 2 and 3.5 gives 4.
  v = std::clamp(v, -kMaxPixel, kMaxPixel);
  return static_cast<int>(halves == Halves::Truncate ? std::trunc(v) : std::nearbyint(v));
}

PlotLayout MakeLayout(const QRect& client, int leftUnits, Halves halves, extended xmin, extended xmax,
                      extended ymin, extended ymax) {
  PlotLayout g;
  g.U = kPlotUnit;
  g.M = 4 * g.U;
  // With U = 12 the tick length is exactly 8, so both ways of making it whole agree.
  g.K = *WholePixel(2.0L * g.U / 3, halves);
  g.t = g.U;
  // The class library's client rectangle: right and bottom are the width and height.
  g.L = client.left();
  g.T = client.top();
  g.Rr = client.left() + client.width();
  g.B = client.top() + client.height();
  g.X0 = g.L + leftUnits * g.U;
  // For example, a 400 x 300 client at the origin with leftUnits 2 gives M 48, X0 24, W 400 - 24 -
  // 96 = 280 and H 300 - 96 = 204.
  g.W = g.Rr - g.X0 - 2 * g.M;
  g.H = g.B - g.T - 2 * g.M;
  g.Xmin = xmin;
  g.Xmax = xmax;
  g.Ymin = ymin;
  g.Ymax = ymax;
  g.dX = xmax - xmin;
  g.dY = ymax - ymin;
  return g;
}

QString TickLabel(extended value, char sep) {
  return QString::fromStdString(FloatToStrExponent(value, 3, 2, sep));
}

// ---------------------------------------------------------------------------

PlotCanvas::PlotCanvas(QPainter& painter, Halves halves) : p_(painter), halves_(halves) {
  // Antialiasing is switched off so that the one-pixel lines fall on whole pixels, while text
  // stays smoothed.
  p_.setRenderHint(QPainter::Antialiasing, false);
  p_.setRenderHint(QPainter::TextAntialiasing, true);
  p_.setBrush(Qt::NoBrush);
  Pen(cl::Black);
}

void PlotCanvas::UsePlotFont() {
  // The font is asked for by name, with a sans-serif style hint for matching when that family is
  // missing; the text colour is reset to black along with it.
  QFont font(QStringLiteral("ANSI_Var_Font"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  p_.setFont(font);
  textColor_ = cl::Black;
}

void PlotCanvas::UseFont(qreal pointSize, const QColor& color) {
  // Only the size changes; the family and weight of the current font are kept.
  QFont font = p_.font();
  font.setPointSizeF(pointSize);
  p_.setFont(font);
  textColor_ = color;
}

int PlotCanvas::TextWidth(const QString& text) const {
  // Metrics are taken for the painter's device, so the width matches that device's resolution.
  return QFontMetrics(p_.font(), p_.device()).horizontalAdvance(text);
}

int PlotCanvas::FontHeight() const {
  // The class library keeps a font's height as minus its character height in
  // pixels: the point size at the device's resolution.
  const int dpi = p_.device() != nullptr ? p_.device()->logicalDpiY() : 96;
  // For example, 8 points at 96 dpi gives 10.67 pixels, rounded to 11, so the result is -11.
  // Without a device, 96 dpi is assumed.
  return -static_cast<int>(std::lround(p_.font().pointSizeF() * dpi / 72.0));
}

void PlotCanvas::Pen(const QColor& color, Qt::PenStyle style) {
  QPen pen(color, 0, style);  // one pixel, whatever the scale
  p_.setPen(pen);
}

void PlotCanvas::ClearBrush() {
  // TextOut reads solidBrush_ to decide whether to fill a text cell, so the flag and the painter's
  // brush change together.
  solidBrush_ = false;
  p_.setBrush(Qt::NoBrush);
}

void PlotCanvas::SolidBrush(const QColor& color) {
  solidBrush_ = true;
  brush_ = color;
  p_.setBrush(color);
}

void PlotCanvas::TextOut(int x, int y, const QString& text) {
  const QFontMetrics fm(p_.font(), p_.device());
  if (solidBrush_) p_.fillRect(QRect(x, y, fm.horizontalAdvance(text), fm.height()), brush_);
  const QPen pen = p_.pen();
  p_.setPen(QPen(textColor_, 0));
  // `y` is the top of the text, so the baseline is placed one ascent lower. The line pen is
  // swapped for the text colour and then put back, so later lines keep their pen.
  p_.drawText(QPoint(x, y + fm.ascent()), text);
  p_.setPen(pen);
}

void PlotCanvas::MoveTo(extended x, extended y) {
  const std::optional<int> px = Whole(x), py = Whole(y);
  // A position that is NaN leaves no pen position, so the next LineTo only sets a start point and
  // draws nothing.
  penAt_ = px && py ? std::optional<QPoint>(QPoint(*px, *py)) : std::nullopt;
}

void PlotCanvas::LineTo(extended x, extended y) {
  const std::optional<int> px = Whole(x), py = Whole(y);
  if (!px || !py) {
    // A NaN point breaks the line. Drawing resumes only with the segment between the next two
    // valid points: for (1,1), NaN, (3,3), (4,4), only (3,3) to (4,4) is drawn after the gap.
    penAt_.reset();
    return;
  }
  const QPoint to(*px, *py);
  if (penAt_) p_.drawLine(*penAt_, to);
  penAt_ = to;
}

void PlotCanvas::Line(int x1, int y1, int x2, int y2) { p_.drawLine(x1, y1, x2, y2); }

void PlotCanvas::Ellipse(extended x1, extended y1, extended x2, extended y2) {
  const std::optional<int> l = Whole(x1), t = Whole(y1), r = Whole(x2), b = Whole(y2);
  if (!l || !t || !r || !b) return;
  // Width and height are the differences of the whole-pixel corners; one NaN corner skips the
  // whole ellipse.
  p_.drawEllipse(QRect(*l, *t, *r - *l, *b - *t));
}

void PlotCanvas::Pixel(extended x, extended y, const QColor& color) {
  const std::optional<int> px = Whole(x), py = Whole(y);
  if (!px || !py) return;
  const QPen pen = p_.pen();
  p_.setPen(QPen(color, 0));
  p_.drawPoint(*px, *py);
  p_.setPen(pen);
}

void PlotCanvas::Frame(const PlotLayout& g, int right) {
  // With the layout from the 400 x 300 example this gives left 24 + 48 - 12 = 60, top 36 and
  // bottom 264. The fifth corner repeats the first, which closes the polyline.
  const int left = g.X0 + g.M - g.t, top = g.T + g.M - g.t, bottom = g.B - g.M + g.t;
  const QPoint corners[] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}};
  p_.drawPolyline(corners, 5);
}

// The tick rises K pixels from the frame's bottom edge; YTick runs K pixels right from the left
// edge.
void PlotCanvas::XTick(const PlotLayout& g, int x) { Line(x, g.B - g.M + g.t, x, g.B - g.M + g.t - g.K); }

void PlotCanvas::YTick(const PlotLayout& g, int y) { Line(g.X0 + g.M - g.t, y, g.X0 + g.M - g.t + g.K, y); }

void PlotCanvas::ExponentXTicks(const PlotLayout& g, char sep, extended labelShift, int labelTop) {
  for (int i = 0; i <= 4; ++i) {
    // With W 280 and X0 + M at 72, the ticks fall at 72, 142, 212, 282 and 352.
    const extended px = g.X0 + g.M + i * g.W / 4.0L;
    XTick(g, *Whole(px));
    TextOut(*Whole(px - labelShift), labelTop, TickLabel(g.Xmin + i * g.dX / 4, sep));
  }
}

void PlotCanvas::ExponentYTicks(const PlotLayout& g, char sep) {
  const int labelLeft = g.L + *Whole(TextWidth(QStringLiteral("H")) / 2.0L);
  for (int i = 0; i <= 4; ++i) {
    // With H 204 and B - M at 252, the ticks fall at 252, 201, 150, 99 and 48, from the bottom up.
    const int py = *Whole(g.B - g.M - i * g.H / 4.0L);
    YTick(g, py);
    TextOut(labelLeft, *Whole(py - g.U / 2.0L), TickLabel(g.Ymin + i * g.dY / 4, sep));
  }
}

void PlotCanvas::XTitle(const PlotLayout& g, const QString& title) {
  TextOut(g.Rr - TextWidth(title) - 3 * g.U, g.B - g.U - 5, title);
}

void PlotCanvas::YTitle(const PlotLayout& g, const QString& title, int d) {
  TextOut(g.L + g.U - d, g.T + 2 * g.U - 5, title);
}

void PlotCanvas::WindowTitle(const PlotLayout& g, const QString& title) {
  TextOut(*Whole((g.Rr - TextWidth(title)) / 2.0L), g.U, title);
}

// ---------------------------------------------------------------------------

int PointUnder(const PlotLayout& g, const std::vector<extended>& x, const std::vector<extended>& y, int mx, int my,
               int R) {
  const std::size_t n = std::min(x.size(), y.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Points are always rounded to nearest here, whatever the window's own `halves`. With vectors
    // of different lengths, only the shorter length is searched.
    const std::optional<int> px = WholePixel(g.PX(x[i]), Halves::Round);
    const std::optional<int> py = WholePixel(g.PY(y[i]), Halves::Round);
    // The test is strict and per axis, so the hit zone is a square; the first point in order wins,
    // and its index is returned from 1.
    if (px && py && std::abs(mx - *px) < R && std::abs(my - *py) < R) return static_cast<int>(i) + 1;
  }
  return 0;
}

QString PointText(int number, bool periodAfterFirst) {
  const char* suffix = "th Point";
  // Only 1, 2 and 3 exactly get their own suffixes, so 22 becomes "22th Point".
  if (number == 1) suffix = periodAfterFirst ? "st Point." : "st Point";
  if (number == 2) suffix = "nd Point";
  if (number == 3) suffix = "d Point";
  return QString::number(number) + QLatin1String(suffix);
}

void PlaceCaption(QLabel& label, const QString& text, int x, int y, const QWidget* next) {
  label.setText(text);
  QFont font = label.font();
  font.setPixelSize(13);
  label.setFont(font);
  label.adjustSize();
  // The label is sized before its width is read. For example, with `next` at x 100 and a label 60
  // wide, x becomes at most 37, and it never goes below 0.
  if (next != nullptr) x = std::max(0, std::min(x, next->x() - 3 - label.width()));
  label.move(x, y);
}

QMdiSubWindow* AddPlotWindow(TMainForm& main, QWidget* form, const QSize& size) {
  return main.AddMdiChild(form, size);
}

QString IntegerLabel(extended value) { return QString::fromStdString(FormatFixed(std::nearbyint(value), 3, 0)); }

// ---------------------------------------------------------------------------

TPlotForm::TPlotForm(Engine& engine, QtHost& host, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), E(engine), host_(host) {
  setCursor(Qt::CrossCursor);
  // With mouse tracking on, move events arrive without a button held, which the readout needs.
  setMouseTracking(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, cl::White);
  setPalette(palette);
  // The white window colour is painted automatically behind the widget only because autofill is
  // on.
  setAutoFillBackground(true);

  LabelBlock = new QLabel(this);
  LabelBlock->setObjectName(QStringLiteral("LabelBlock"));
  // Both selector controls stay hidden until RebuildSelector shows them for more than one data
  // set.
  LabelBlock->hide();
  ComboBoxBlock = new QComboBox(this);
  ComboBoxBlock->setObjectName(QStringLiteral("ComboBoxBlock"));
  ComboBoxBlock->hide();
  // activated fires only on a choice by the user, so the clear and refill in RebuildBlockSelector
  // do not trigger a load; errors from the load end in Guarded's box.
  connect(ComboBoxBlock, &QComboBox::activated, this,
          [this](int index) { Guarded([&] { ComboBoxBlockChange(index); }); });
}

void TPlotForm::ComboBoxBlockChange(int index) {
  CurBlock = index;
  Reload();
}

const PlotLayout& TPlotForm::Drawn() const {
  static const PlotLayout none;
  // A resize is repainted: until then the last drawing is not what shows.
  return drawn_.Rr - drawn_.L == width() && drawn_.B - drawn_.T == height() ? drawn_ : none;
}

void TPlotForm::StartLoad() {
  // The old layout is dropped first, so the readout stays silent while the new load is incomplete
  // or if it fails.
  ForgetDrawing();
  // The readout spoke of the drawing that goes now.
  if (readoutFrame_ != nullptr) readoutFrame_->ClearReadout(this);
  // The name is cleared so that a box about this load does not name the previous file.
  fileName_.clear();
  RebuildSelector();
}

void TPlotForm::RebuildSelector() {
  CurBlock = CheckedBlock(CurBlock, E.NumBlocks);
  RebuildBlockSelector(*ComboBoxBlock, *LabelBlock, E.NumBlocks, CurBlock);
}

bool TPlotForm::OpenPlotFile(const std::string& name, PlotDataFile& file) {
  // The name is recorded before opening, so that LoadNaming's box can name the file.
  fileName_ = name;
  if (file.Open(PlotFilePath(host_.ProgramDir(), name))) return true;
  InformCannotOpenPlotFile(name);
  return false;
}

bool TPlotForm::LoadNaming(const std::function<bool()>& load) {
  try {
    return load();
  } catch (const EInvalidPlotNumber& e) {
    // Only EInvalidPlotNumber is handled here; any other exception leaves the load and continues
    // outward.
    ForgetDrawing();
    Inform(QString::fromLatin1(e.what()) + QStringLiteral(" in file '") + QString::fromLocal8Bit(fileName_) +
           QStringLiteral("'"));
    return false;
  }
}

void TPlotForm::CannotRead(const std::string& name) {
  Inform(QStringLiteral("Cannot read file '") + QString::fromLocal8Bit(name) + QStringLiteral("'"));
}

void TPlotForm::ShowReadout(const QString& values, const std::optional<QString>& point) {
  if (readoutFrame_ != nullptr) readoutFrame_->ShowReadout(this, values, point);
}

void TPlotForm::Inform(const QString& text) { MessageDlg(text, MsgDlgType::Information, BoxButtons::Yes); }

void InformCannotOpenPlotFile(const std::string& name) {
  MessageDlg(QStringLiteral("Cannot open file '") + QString::fromLocal8Bit(name) + QLatin1Char('\''),
             MsgDlgType::Information, BoxButtons::Yes);
}

void TPlotForm::Guarded(const std::function<void()>& handler) {
  // The command's boxes stand over the window (the main window for one inside it).
  const BoxOwner boxes(*this);
  try {
    handler();
  } catch (const std::exception& e) {
    // Only std::exception and its subclasses reach the error box; any other exception continues
    // outward.
    ShowException(e);
  }
}

QCheckBox* TPlotForm::AddPointsCheckBox(const QString& caption, const std::function<void()>& click) {
  auto* box = new QCheckBox(caption, this);
  box->setObjectName(QStringLiteral("CheckBoxPoints"));
  // This first position is provisional; resizeEvent moves the box to the bottom edge.
  box->move(2, 287);
  box->adjustSize();
  // `click` is copied into the connection, so it outlives the caller's argument.
  connect(box, &QCheckBox::clicked, this, [this, click] { Guarded(click); });
  anchored_ = box;
  return box;
}

void TPlotForm::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.fillRect(rect(), cl::White);
  // A Draw that returns nothing leaves an empty layout, so Drawn reports nothing to read.
  drawn_ = Draw(painter).value_or(PlotLayout{});
}

void TPlotForm::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // Over a window with nothing to read the readout shows nothing, whichever
  // window's it was.
  if (readoutFrame_ != nullptr && Drawn().Empty()) readoutFrame_->ClearReadout();
  FormMouseMove(event->modifiers(), event->buttons(), at.x(), at.y());
  QWidget::mouseMoveEvent(event);
}

void TPlotForm::resizeEvent(QResizeEvent* event) {
  // The check box is kept 2 pixels above the new bottom edge and 2 pixels from the left.
  if (anchored_ != nullptr) anchored_->move(2, height() - anchored_->height() - 2);
  // A resize invalidates the layout behind the current readout, so the readout is cleared and the
  // window repainted.
  if (readoutFrame_ != nullptr) readoutFrame_->ClearReadout(this);
  update();
  QWidget::resizeEvent(event);
}

char TPlotForm::Sep() const { return host_.DecimalSeparator(); }

}  // namespace svx

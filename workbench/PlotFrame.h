// What the four plot windows share: the per-data-set file names, the
// data-set selector, the reading of the plot-data files, the layout of a
// drawing (margins, frame, ticks, labels and titles, all from the unit U = 12)
// with the mapping from data to pixels, and the readout under the mouse.
//
// A window loads (reads, checks, shows its box) and then repaints; painting
// draws only what the load prepared, through a PlotCanvas.
#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Errors.h"
#include "Model.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QMdiSubWindow;
class QPainter;

namespace svx {

class QtHost;
class TMainForm;

// The unit of the layout: the height of the plot font before it gets its size.
constexpr int kPlotUnit = 12;
// The smallest range a residual, titration or percentage plot shows.
constexpr extended RangeEps = 1e-12L;
// Pixel positions are clamped to this many pixels either way before they
// become whole: far points are still drawn off the frame (there is no
// clipping), without overflowing a pixel coordinate.
constexpr extended kMaxPixel = 1 << 20;

// The name of a window's file for data set `curBlock` (0-based) of the last
// run, by the engine's own rule (SelectedOutputFile, `infix`, the data-set
// number, `ext`); bare names are in the program's folder.
std::string PlotFileName(const Engine& E, const std::string& infix, int curBlock, const std::string& ext);
// The file's path: the name taken in the program's folder.
QString PlotFilePath(const QString& programFolder, const std::string& name);
// The plot windows' box for a plot-data file that cannot be opened.
void InformCannotOpenPlotFile(const std::string& name);

// The data set to show: `curBlock`, or the first when it is beyond the data
// sets of the last system read.
int CheckedBlock(int curBlock, int numBlocks);

// The data-set selector: the items "1" to NumBlocks with both controls shown
// when there is more than one data set, else the single item "1" with both
// hidden; then the selection is `curBlock`.
void RebuildBlockSelector(QComboBox& box, QLabel& label, int numBlocks, int curBlock);

// Text where a number belongs in a plot-data file ("Invalid numeric format").
class EInvalidPlotNumber : public EInOutError {
 public:
  using EInOutError::EInOutError;
};

// A plot-data file read the way the run-time library reads text: numbers
// separated by blanks, a row being its leading numbers and then a skip to the
// next line. A text where a number should stand raises EInvalidPlotNumber; a
// row that ends early, or a file that ends before its rows, makes the reading
// functions return false (nothing reads as 0).
class PlotDataFile {
 public:
  // The whole file; false when it cannot be opened as a regular file (a FIFO
  // is refused without waiting for a writer) or cannot be read.
  bool Open(const QString& path);
  // Back to the first line.
  void Reset() { pos_ = 0; }
  // Lines left to the end of the file (a last line without its line end counts).
  int LinesLeft() const;
  // The count on the first line of a section: an integer from 0 to MaxPoints.
  bool ReadCount(int& n);
  // The next line's first `count` numbers, after skipping `skip` numbers.
  bool ReadRow(extended* values, int count, int skip = 0);
  // The next line as text, without its line end; false at the end of the file.
  bool ReadLine(std::string& line);

 private:
  // The next number of the current line; false at its end.
  bool NextNumber(std::string& token);
  void SkipLine();

  std::string text_;
  std::size_t pos_ = 0;
};

// The two ways the windows make a real pixel position whole.
enum class Halves { Truncate, Round };

// A real pixel position made whole: clamped to +-kMaxPixel, then truncated
// toward zero or rounded to nearest with halves to the even neighbour. A NaN
// has no position.
std::optional<int> WholePixel(extended v, Halves halves);

// The geometry of one drawing. Whole-pixel values follow the client
// rectangle; the ranges are those of the load.
struct PlotLayout {
  int U = 0;   // unit
  int M = 0;   // margin, 4U
  int K = 0;   // tick length, 2U/3 made whole
  int t = 0;   // frame offset, U
  int L = 0, T = 0, Rr = 0, B = 0;  // client rectangle: left, top, right, bottom
  int X0 = 0;  // left offset
  int W = 0, H = 0;  // the plot area's width and height
  extended Xmin = 0, Xmax = 0, Ymin = 0, Ymax = 0, dX = 0, dY = 0;

  // Nothing drawn (or a client smaller than the margins): no readout.
  bool Empty() const { return W <= 0 || H <= 0; }

  // Data to real pixel positions; the windows make them whole their own way.
  extended PX(extended x) const { return X0 + M + W * (x - Xmin) / dX; }
  extended PY(extended y) const { return B - M - H * (y - Ymin) / dY; }
  // Pixels to data, for the readout (not limited to the plot area).
  extended DataX(int mx) const { return Xmin + (mx - X0 - M) * dX / W; }
  extended DataY(int my) const { return Ymin + (B - M - my) * dY / H; }
};

// The layout of a client rectangle: X0 = L + leftUnits * U, the tick length
// 2U/3 made whole by `halves`, and the data ranges given.
PlotLayout MakeLayout(const QRect& client, int leftUnits, Halves halves, extended xmin, extended xmax,
                      extended ymin, extended ymax);

// The tick label: the exponent format with precision 3 and two exponent
// digits at least, in the locale's decimal separator (0.0015 gives 1.50E-03).
QString TickLabel(extended value, char sep);

// The class library's canvas over a QPainter: a pen and a brush, text whose
// top left corner is the position given, lines from the pen position, and
// ellipses by their bounding square. Real positions are made whole by the
// window's `halves`; anything at a NaN is skipped.
class PlotCanvas {
 public:
  PlotCanvas(QPainter& painter, Halves halves);

  // The plot font: size 8 of "ANSI_Var_Font", normal, black.
  void UsePlotFont();
  // The font at another size (in points, halves too) and colour.
  void UseFont(qreal pointSize, const QColor& color);
  int TextWidth(const QString& text) const;
  // The font's height value: negative, the character height in pixels.
  int FontHeight() const;

  void Pen(const QColor& color, Qt::PenStyle style = Qt::SolidLine);
  void ClearBrush();
  void SolidBrush(const QColor& color);

  // Text at whole positions; with a solid brush its cell is filled first.
  void TextOut(int x, int y, const QString& text);
  void MoveTo(extended x, extended y);
  void LineTo(extended x, extended y);
  void Line(int x1, int y1, int x2, int y2);
  // The ellipse in the square from (x1, y1) to (x2, y2).
  void Ellipse(extended x1, extended y1, extended x2, extended y2);
  void Pixel(extended x, extended y, const QColor& color);

  // The frame: a closed line around the plot area enlarged by t on every
  // side, its right edge at `right`.
  void Frame(const PlotLayout& g, int right);
  void FrameStandard(const PlotLayout& g) { Frame(g, g.Rr - g.M + g.t); }
  // A tick from the frame's bottom edge up into the plot at x, or from its
  // left edge into the plot at y.
  void XTick(const PlotLayout& g, int x);
  void YTick(const PlotLayout& g, int y);
  // The five x ticks at X0 + M + i W/4 labelled with Xmin + i dX/4 in the
  // exponent form, each label's left end `labelShift` left of its tick and
  // its top at `labelTop`.
  void ExponentXTicks(const PlotLayout& g, char sep, extended labelShift, int labelTop);
  // The five y ticks at B - M - i H/4 labelled with Ymin + i dY/4 in the
  // exponent form, the labels' left ends at L + TextWidth("H")/2, U/2 above
  // their ticks.
  void ExponentYTicks(const PlotLayout& g, char sep);
  // The x-axis title, ending 3U left of the client's right edge; the y-axis
  // title near the top left corner, d pixels left of L + U; the window title,
  // centred at the top.
  void XTitle(const PlotLayout& g, const QString& title);
  void YTitle(const PlotLayout& g, const QString& title, int d);
  void WindowTitle(const PlotLayout& g, const QString& title);

  Halves WholeBy() const { return halves_; }
  std::optional<int> Whole(extended v) const { return WholePixel(v, halves_); }

 private:
  QPainter& p_;
  Halves halves_;
  bool solidBrush_ = false;
  QColor brush_;
  QColor textColor_ = QColor(0, 0, 0);
  std::optional<QPoint> penAt_;
};

// The colours of the class library by their names.
namespace cl {
inline const QColor Black(0, 0, 0);
inline const QColor White(255, 255, 255);
inline const QColor Red(255, 0, 0);
inline const QColor Purple(128, 0, 128);
inline const QColor Navy(0, 0, 128);
inline const QColor Lime(0, 255, 0);
inline const QColor Gray(128, 128, 128);
}  // namespace cl

// The readout's point test: the first point (1-based, in the order given)
// whose pixel position, rounded to nearest, lies less than R pixels from the
// mouse on both axes; 0 when there is none.
int PointUnder(const PlotLayout& g, const std::vector<extended>& x, const std::vector<extended>& y, int mx, int my,
               int R);

// "1st Point", "2nd Point", "3d Point", "4th Point", ... ("11th", "21th");
// `periodAfterFirst` gives "1st Point." as the regression window writes it.
QString PointText(int number, bool periodAfterFirst = false);


// What the forms of the plot windows share: white background, cross cursor,
// the data-set selector, the data set shown and the geometry of the last
// drawing. A window loads in its drawing routine (Reload) and then repaints;
// paintEvent draws only what the load prepared.
class TPlotForm : public QWidget {
  Q_OBJECT

 public:
  TPlotForm(Engine& E, QtHost& host, QWidget* parent = nullptr, Qt::WindowFlags flags = {});

  QLabel* LabelBlock;
  QComboBox* ComboBoxBlock;
  int CurBlock = 0;  // the data set shown, from 0

  // The geometry of the drawing on the screen: empty when the last repaint
  // drew nothing (a failed load, a client smaller than the margins) or the
  // window has another size since, so that the readout says nothing.
  const PlotLayout& Drawn() const;

  // The window's drawing routine: load (read, check, box) and repaint.
  virtual void Reload() = 0;
  // The data-set selector's choice: that data set, loaded.
  virtual void ComboBoxBlockChange(int index);
  // The readout (OnMouseMove): the mouse at (x, y) in client pixels.
  virtual void FormMouseMove(Qt::KeyboardModifiers shift, Qt::MouseButtons buttons, int x, int y) = 0;

 protected:
  // The start of every load: nothing drawn, the data set checked against the
  // last system's and the selector rebuilt.
  void StartLoad();
  void RebuildSelector();
  void ForgetDrawing() { drawn_ = PlotLayout{}; }
  // Opens the window's file in the program's folder; the "Cannot open file"
  // box and false when it cannot.
  bool OpenPlotFile(const std::string& name, PlotDataFile& file);
  // Runs a load that reads the file OpenPlotFile opened: text where a number
  // belongs ends it with the window's box that names the file. The load's
  // answer, false for that end.
  bool LoadNaming(const std::function<bool()>& load);
  // The box of a file that ends early or holds a count beyond the limit.
  void CannotRead(const std::string& name);
  // An information box with the single button Yes.
  void Inform(const QString& text);
  // The readout of a window inside the main window goes to the main
  // window's status bar (the regression window has a bar of its own).
  void ReadoutIn(TMainForm& main) { readoutFrame_ = &main; }
  void ShowReadout(const QString& values, const std::optional<QString>& point = std::nullopt);
  // Runs a handler of ours; its exception ends in the default error box here.
  void Guarded(const std::function<void()>& handler);
  // The check box `CheckBoxPoints` of a window, at the bottom left corner;
  // `click` is its handler.
  QCheckBox* AddPointsCheckBox(const QString& caption, const std::function<void()>& click);

  // Draws the last load at the widget's size. The layout of a drawing that
  // completed is returned, to be kept for the readout.
  virtual std::optional<PlotLayout> Draw(QPainter& painter) = 0;

  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

  char Sep() const;

  Engine& E;
  QtHost& host_;

 private:
  PlotLayout drawn_;
  std::string fileName_;  // the file the load reads
  TMainForm* readoutFrame_ = nullptr;
  QCheckBox* anchored_ = nullptr;  // kept at the bottom left corner
};

// A caption of the windows' 13-pixel font with its left end at (x, y), moved
// left as far as needed to end before `next`, the control it labels (fonts
// here are wider than those the window was laid out with).
void PlaceCaption(QLabel& label, const QString& text, int x, int y, const QWidget* next = nullptr);

// Shows a plot window's form in a new child window of the main window, of
// the outer size given, cascaded below and right of the children already
// there (as the class library places a new child), within the MDI area.
QMdiSubWindow* AddPlotWindow(TMainForm& main, QWidget* form, const QSize& size);

// A whole-number tick label: Format("%3d") of the value rounded to nearest
// (halves to even), for any magnitude.
QString IntegerLabel(extended value);

}  // namespace svx

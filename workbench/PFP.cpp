/*
 * Loads and draws the percentage plot. PFPCurve clears loaded_, runs Load through LoadNaming and
 * repaints. Load reads the data set's BCP file, checks its row count against the data set's point
 * count and reads one x value a row. It then rewinds the file once per species to read that
 * species' column for the chosen component. Draw paints only after a successful load, and the
 * mouse readout maps the pointer back through the layout Draw returned.
 */
#include "PFP.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include <algorithm>
#include <cmath>

#include "MDIFrame.h"
#include "NumText.h"
#include "ResultTables.h"

namespace svx {

const std::array<QColor, 8> PlotPalette = {QColor(255, 0, 0),   QColor(0, 0, 255),   QColor(0, 128, 0),
                                           QColor(0, 0, 128),   QColor(255, 0, 255), QColor(0, 255, 0),
                                           QColor(255, 128, 0), QColor(0, 128, 128)};

// Components and species are counted from 1. A component drops out as soon as any species has a
// negative Stoich for it; with no reactants the list is empty.
std::vector<int> SelectableComponents(const Engine& E) {
  std::vector<int> components;
  for (int k = 1; k <= E.NumReactants; ++k) {
    bool selectable = true;
    for (int s = 1; s <= E.NumSpecies; ++s) {
      if (E.Stoich(s, k) < 0) selectable = false;
    }
    if (selectable) components.push_back(k);
  }
  return components;
}

TPFPForm::TPFPForm(TMainForm& main, QWidget* parent) : TPlotForm(main.Eng(), main.Host(), parent) {
  ReadoutIn(main);
  setObjectName(QStringLiteral("PFPForm"));
  setWindowTitle(QStringLiteral("Basic Components Percentage"));
  ComboBoxNK = new QComboBox(this);
  ComboBoxNK->setObjectName(QStringLiteral("ComboBoxNK"));
  ComboBoxNK->setGeometry(225, 4, 42, ComboBoxNK->sizeHint().height());
  // QComboBox::activated fires only on a user's choice, so Load's refilling and setCurrentIndex
  // below do not start another load.
  connect(ComboBoxNK, &QComboBox::activated, this, [this](int index) { Guarded([&] { ComboBoxNKChange(index); }); });
  LabelBasCompA = new QLabel(this);
  LabelBasCompA->setObjectName(QStringLiteral("LabelBasCompA"));
  PlaceCaption(*LabelBasCompA, QStringLiteral("THE BASIC COMPONENT"), 62, 6, ComboBoxNK);
  LabelBasCompB = new QLabel(this);
  LabelBasCompB->setObjectName(QStringLiteral("LabelBasCompB"));
  PlaceCaption(*LabelBasCompB, QStringLiteral(":  PERCENTAGE IN CHEMICAL SPECIES"), 270, 6);

  ComboBoxBlock->setGeometry(615, 1, 42, ComboBoxBlock->sizeHint().height());
  PlaceCaption(*LabelBlock, QStringLiteral("            Data set:"), 524, 4, ComboBoxBlock);

  CheckBoxPoints = AddPointsCheckBox(QStringLiteral("Draw points only"), [this] { CheckBoxPointsClick(); });
}

void TPFPForm::ComboBoxNKChange(int index) {
  NKIndex = index;
  PFPCurve();
}

void TPFPForm::CheckBoxPointsClick() {
  PointsOnly = CheckBoxPoints->isChecked();
  PFPCurve();
}

void TPFPForm::PFPCurve() {
  // Nothing of an earlier load stays drawn, however this one ends.
  loaded_ = false;
  loaded_ = LoadNaming([this] { return Load(); });
  update();
}

void TPFPForm::FileDoesNotMatch(const std::string& name) {
  Inform(QStringLiteral("File '") + QString::fromLocal8Bit(name) + QStringLiteral("' does not match the last run"));
}

bool TPFPForm::Load() {
  X.clear();
  curves_.clear();
  const std::vector<int> components = SelectableComponents(E);
  StartLoad();
  const std::string name = PlotFileName(E, "BC", CurBlock, ".BCP");
  setWindowTitle(QStringLiteral("Basic Components Percentage: [") + QString::fromLocal8Bit(name) + QStringLiteral("]"));
  PlotDataFile file;
  if (!OpenPlotFile(name, file)) return false;
  const int lines = file.LinesLeft();

  ComboBoxNK->clear();
  for (int k : components) ComboBoxNK->addItem(QString::number(k));
  // An index left over from a longer list is reset, e.g. NKIndex 2 after the selectable components
  // shrank to two.
  if (NKIndex < 0 || NKIndex >= static_cast<int>(components.size())) NKIndex = 0;
  // With no selectable component the box shows no selection, and the load below draws the frame
  // without curves.
  ComboBoxNK->setCurrentIndex(components.empty() ? -1 : NKIndex);

  // The engine writes 1 + (n - 1) K rows for the n points of the data set
  // (none for one point); other files belong to other tables.
  points_ = E.BlockPoints[CurBlock + 1];
  if (lines != BcpRowCount(points_)) {
    FileDoesNotMatch(name);
    return false;
  }
  // A single row cannot span an x-range, so this reports the same box as a flat range.
  if (lines < 2) {
    Inform(QStringLiteral("Impossible to plot the data: Xmin = Xmax"));
    return false;
  }
  X.resize(static_cast<std::size_t>(lines));
  for (single& x : X) {
    extended row[1];
    if (!file.ReadRow(row, 1)) {
      FileDoesNotMatch(name);
      return false;
    }
    x = static_cast<single>(row[0]);
  }
  Xmin = *std::min_element(X.begin(), X.end());
  Xmax = *std::max_element(X.begin(), X.end());
  // A flat x column leaves the layout no width to scale the points to.
  if (Xmax - Xmin <= RangeEps) {
    Inform(QStringLiteral("Impossible to plot the data: Xmin = Xmax"));
    return false;
  }

  // The curves of the chosen component: its place p among the selectable
  // ones gives the columns p * NumSpecies + j after the row number.
  if (!components.empty()) {
    // Example: selectable components {1, 3} and NKIndex 1 give p = 1 and k = 3. With NumSpecies 4,
    // species j reads column 4 + j, so columns 5 to 8.
    const int p = NKIndex, k = components[static_cast<std::size_t>(p)];
    int colour = 0;
    for (int j = 1; j <= E.NumSpecies; ++j) {
      // Each species' column is read from the first row again.
      file.Reset();
      Curve curve;
      curve.Species = j;
      curve.Y.resize(X.size());
      for (single& y : curve.Y) {
        extended value[1];
        if (!file.ReadRow(value, 1, p * E.NumSpecies + j)) {
          FileDoesNotMatch(name);
          // A half-read set is dropped, so Curves() never holds curves of a failed load.
          curves_.clear();
          return false;
        }
        y = static_cast<single>(value[0]);
      }
      // A species that never holds any of the component uses no colour.
      if (std::none_of(curve.Y.begin(), curve.Y.end(), [](single y) { return y > 0; })) continue;
      curve.Colour = PlotPalette[static_cast<std::size_t>(colour)];
      // Skipped species do not advance the index, so colours go to the drawn curves in order,
      // wrapping after the eighth.
      colour = (colour + 1) % static_cast<int>(PlotPalette.size());
      curve.OwnSpecies = j == k;
      // Example: k = 3 gives "3" for species 3 and "3 in 5" for species 5.
      curve.Label = j == k ? QString::number(k) : QStringLiteral("%1 in %2").arg(k).arg(j);
      curves_.push_back(std::move(curve));
    }
  }
  return true;
}

std::optional<PlotLayout> TPFPForm::Draw(QPainter& painter) {
  if (!loaded_) return std::nullopt;
  // The y-range is fixed at 0 to 100 percent, whatever the data holds.
  const PlotLayout g = MakeLayout(rect(), 1, Halves::Round, Xmin, Xmax, 0, 100);
  if (g.Empty()) return std::nullopt;
  PlotCanvas canvas(painter, Halves::Round);
  canvas.UsePlotFont();

  // Frame, ticks at whole point numbers, and 11 ticks of percent.
  canvas.Frame(g, g.Rr - 2 * g.t);
  const int n = points_;
  for (int i = 0; i <= 4; ++i) {
    // Five ticks spread over the point numbers and rounded: for n = 10 they fall at 1, 3, 6, 8 and
    // 10.
    const extended tx = std::nearbyint(1 + i * (n - 1) / 4.0L);
    const extended px = g.X0 + g.M + (tx - 1) * g.W / (n - 1);
    canvas.XTick(g, *WholePixel(px, Halves::Round));
    canvas.TextOut(*WholePixel(px, Halves::Truncate) - g.K, g.B - 3 * g.U + 5, IntegerLabel(tx));
  }
  for (int i = 0; i <= 10; ++i) {
    const extended py = g.B - g.M - i * g.H / 10.0L;
    canvas.YTick(g, *WholePixel(py, Halves::Truncate));
    canvas.TextOut(g.L + g.U / 2, *WholePixel(py - g.U / 2.0L, Halves::Truncate), IntegerLabel(10.0L * i));
  }
  canvas.XTitle(g, QStringLiteral("Point No."));
  canvas.YTitle(g, QStringLiteral("Percent"), 5);

  for (const Curve& curve : curves_) {
    canvas.Pen(curve.Colour);
    canvas.ClearBrush();
    for (std::size_t i = 0; i < X.size(); ++i) {
      const extended px = g.PX(X[i]), py = g.PY(curve.Y[i]);
      if (PointsOnly) {
        canvas.Pixel(px, py, curve.Colour);
      } else if (i == 0) {
        canvas.MoveTo(px, py);
        canvas.LineTo(px, py);
      } else {
        canvas.LineTo(px, py);
      }
    }
    // The labels, black on white, at the curve's end and at its start.
    canvas.SolidBrush(cl::White);
    // A label whose position has no whole pixel is left out rather than drawn.
    if (const auto end = WholePixel(g.PX(X.back()), Halves::Truncate)) {
      if (const auto top = WholePixel(g.PY(curve.Y.back()) - g.U / 2.0L, Halves::Truncate)) {
        // Labels of other species are shifted 3 pixels left of the curve's end.
        canvas.TextOut(*end - (curve.OwnSpecies ? 0 : 3), *top, curve.Label);
      }
    }
    if (const auto top = WholePixel(g.PY(curve.Y.front()) - g.U / 2.0L, Halves::Truncate)) {
      canvas.TextOut(g.X0 + g.M, *top, curve.Label);
    }
  }
  return g;
}

void TPFPForm::FormMouseMove(Qt::KeyboardModifiers /*shift*/, Qt::MouseButtons /*buttons*/, int mx, int my) {
  const PlotLayout& g = Drawn();
  if (g.Empty()) return;
  // The point number (the product in whole numbers) and the percentage.
  const single x = static_cast<single>(static_cast<extended>((points_ - 1) * (mx - g.X0 - g.M)) / g.W + 1);
  // The pointer at B - M reads 0 percent, and at B - M - H it reads 100.
  const single y = static_cast<single>(static_cast<extended>((g.B - g.M - my) * 100) / g.H);
  const char sep = Sep();
  ShowReadout(QString::fromStdString(Format("Experimental Point = %4.0f", {static_cast<extended>(x)}, sep) +
                                     Format(";  PC = %3.1f", {static_cast<extended>(y)}, sep)));
}

TPFPForm* CreatePercentageWindow(TMainForm& main) {
  auto* form = new TPFPForm(main);
  AddPlotWindow(main, form, QSize(670, 340));
  // The window is added to the main window before its first load.
  form->PFPCurve();
  return form;
}

}  // namespace svx

// The percentage window `TPFPForm`: for one data set of the last run and one
// basic component without negative coefficients, the percentage of the
// component bound in each species along the data set, one coloured curve a
// species, from the data set's BCP file.
#pragma once

#include <QColor>

#include <array>
#include <vector>

#include "Model.h"
#include "PlotFrame.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace svx {

class TMainForm;

// The curves' colours, in this order, again from the first after the eighth:
// red, blue, green, navy, fuchsia, lime, orange, teal.
extern const std::array<QColor, 8> PlotPalette;

// The basic components a percentage curve can show: those with no negative
// coefficient in any species of the last system read, ascending.
std::vector<int> SelectableComponents(const Engine& E);

class TPFPForm : public TPlotForm {
  Q_OBJECT

 public:
  explicit TPFPForm(TMainForm& main, QWidget* parent = nullptr);

  QLabel *LabelBasCompA, *LabelBasCompB;
  QComboBox* ComboBoxNK;
  QCheckBox* CheckBoxPoints;
  int NKIndex = 0;  // the selected entry of ComboBoxNK
  bool PointsOnly = false;

  // The drawing routine: loads the data set's BCP file and repaints.
  void PFPCurve();
  void Reload() override { PFPCurve(); }
  void ComboBoxNKChange(int index);
  void CheckBoxPointsClick();
  void FormMouseMove(Qt::KeyboardModifiers shift, Qt::MouseButtons buttons, int x, int y) override;

  // One species' curve of the last load.
  struct Curve {
    int Species = 0;
    QColor Colour;
    QString Label;
    bool OwnSpecies = false;  // the component itself: labelled with its number alone
    std::vector<single> Y;
  };
  const std::vector<Curve>& Curves() const { return curves_; }

 protected:
  std::optional<PlotLayout> Draw(QPainter& painter) override;

 private:
  bool Load();
  void FileDoesNotMatch(const std::string& name);

  // The last load: the row numbers, the curves of the chosen component and
  // the point count of the data set.
  bool loaded_ = false;
  std::vector<single> X;
  std::vector<Curve> curves_;
  single Xmin = 0, Xmax = 0;
  int points_ = 0;
};

// Creates a percentage window in the main window and loads it.
TPFPForm* CreatePercentageWindow(TMainForm& main);

}  // namespace svx

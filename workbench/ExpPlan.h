// The data-entry window `TPlanForm` ("Experimental Data and Speciation"):
// one chemical system with one batch-NMR data set in two grids, its "Test
// Data" into the engine's model tables, File > Open and Save of the system as
// a DAT file, the fitting test with its curve, and the reactant columns that
// the two reactant dialogs add and remove.
//
// The grids are the user's working copy; the window writes the model tables
// only in "Test Data" (which a load, a save and the fitting test run too).
// While a run is in progress every command of the window is refused.
#pragma once

#include <QFont>
#include <QImage>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include "Model.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;

namespace svx {

class TStringGrid;

// The panel's paint box: it shows the picture that the last fitting test
// drew, or white.
class TFitCurveBox : public QWidget {
  Q_OBJECT

 public:
  explicit TFitCurveBox(QWidget* parent = nullptr);
  QImage Picture;  // null: white

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class TPlanForm : public QMainWindow {
  Q_OBJECT

 public:
  explicit TPlanForm(Engine& E, QWidget* parent = nullptr);
  ~TPlanForm() override;

  // Controls.
  QMenu* MenuFile;
  QAction *MenuOpen, *MenuSave, *N1, *MenuExit;
  QTabWidget* PageControlPlan;
  QWidget *TabSheetBatch, *TabSheetTitr;
  QLabel* LabelTMP;
  QLabel* LabelExpType;
  QComboBox* ComboBoxDataType;
  QPushButton *BitBtnRemoveReactant, *BitBtnAddReactant;
  QLabel* LabelConc;
  TStringGrid* StringGridExpData;
  QFrame* PanelFitCurve;
  TFitCurveBox* PaintBoxFitCurve;
  QPushButton* BitBtnFitTest;
  QLabel* LabelStoichiom;
  TStringGrid* StringGridStabConst;
  QLabel* LabelNMR;
  QCheckBox* CheckBoxFitSysErr;
  QLabel* LabelStep;
  QLineEdit* EditStep;
  QPushButton* BitBtnTestData;

  // State of the window.
  QString CellText;
  extended CellFloat = 0;
  integer CellInt = 0;
  bool InputError = false;
  bool QuietTest = false;
  bool CurveShown = false;
  QString DataTitle;
  QString CompoundName;
  // Entered data that the user's file does not hold yet: set by every edit,
  // a reactant added or removed and a load; cleared by a save to that file.
  bool Modified = false;
  // The tolerance of the window's system: 1e-20, or that of the file loaded last.
  extended Eps = 1e-20L;

  // Window events.
  void FormShow();
  void FormActivate();
  void FormClose();
  // The program's close question, asked after the MDI children: "Save input
  // data?" while data are unsaved; false stops the close.
  bool CloseQuery();

  // Commands.
  void MenuOpenClick();
  bool MenuSaveClick();  // true when the system was saved
  void MenuExitClick();
  void BitBtnTestDataClick();
  void CheckBoxFitSysErrClick();
  void BitBtnFitTestClick();
  void BitBtnAddReactantClick();
  void BitBtnRemoveReactantClick();

  // "Test Data": the grids into the model tables, with its checks and boxes.
  void TestData();
  // The model tables of a loaded system (`S`) into the grids.
  void GridData(const Engine& S);
  // CellText into CellFloat or CellInt; InputError tells a failure.
  void FloatData();
  void IntegData();

  // The fitting test's picture from "_ExpPlan.TTC"; false after its box.
  bool FitCurve();
  void ClearFitCurveRect();

  // Reactants: the headers of the reactant columns of the data grid.
  int ReactantCount() const;
  QStringList ReactantNames() const;
  // The last species row holds something, so no reactant row can be inserted.
  bool SpeciesRowsFull() const;

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  class Command;

  void BuildMenu();
  void BuildBatchPage();
  TStringGrid* NewGrid(QWidget* page, const char* name, const QRect& geometry, int colWidth, const QColor& fixed,
                       int rows);
  void ResetDataGrid(int reactants);
  void ResetSpeciesGrid(int reactants);
  void SetSpeciesHeaders();
  void SetReactantRow(int row);
  void RebuildIdentity(int reactants);
  bool Refused() const;
  void Fail(const QString& text);
  bool DataAfterEnd(TStringGrid& grid, int emptyRow, int lastRow, const QString& rowText, const QString& afterText);
  bool AskSaveInputData();

  Engine& E;
  int commandDepth_ = 0;
};

// The window's one instance, created at start and kept (nullptr before and after).
extern TPlanForm* PlanForm;

class TMainForm;
// Puts the window's "Save input data?" into the main window's close sequence.
void AddPlanCloseQuery(TMainForm& mainForm);

// The font of the window and its dialogs, "MS Sans Serif"; where that is
// missing its narrow stand-in (the metric twin of Arial), not a wide one.
QFont FormFont();

// The species-name rule: each reactant's name with its coefficient (none for
// 1, left out for 0, in brackets when negative): L and M with 2 and -1 give L2M(-1).
QString SpeciesName(const QStringList& reactants, const QList<int>& coefficients);
QString SpeciesNamePart(const QString& reactant, int coefficient);

// The name a DAT file is saved under: the chosen name when its extension is
// ".dat" in any case, else with its extension replaced by (or added as) ".DAT".
QString PlanDatFileName(const QString& chosen);

// The default name of reactant n: the character with the code 64 + n, or when
// a reactant already has that name the next unused character after it.
QString DefaultReactantName(int n, const QStringList& names);

}  // namespace svx

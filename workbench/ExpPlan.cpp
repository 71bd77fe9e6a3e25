/*
 * Edits one NMR batch experiment in two grids: points (an experimental property plus reactant
 * concentrations) and species (log beta, NMR shift, their fit flags, and stoichiometric
 * coefficients). The first reactant rows of the species grid stand for the reactants themselves,
 * and the rows after them are complexes. TestData is the hub: it checks both grids, fills the
 * engine tables and DataTitle, and sets InputError; Open, Save and the fitting test all go through
 * it. Every command runs inside a Command, and Refused stops commands while a main-window run is
 * going. Modified tracks grid edits for CloseQuery; E.InputSaved tracks saving for Close and Exit.
 */
#include "ExpPlan.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>

#include <memory>
#include <optional>

#include "Application.h"
#include "Boxes.h"
#include "Errors.h"
#include "ExpPlanCurve.h"
#include "ExpPlanDat.h"
#include "MDIFrame.h"
#include "NewReactant.h"
#include "NumText.h"
#include "PLEX_EQ.h"
#include "RegularFile.h"
#include "RemoveReactant.h"
#include "ScreenPlace.h"
#include "StringGrid.h"

namespace svx {

TPlanForm* PlanForm = nullptr;

namespace {

// The species-column title: short enough for its 55-pixel column.
const char* const kSpeciesTitle = "Species";
const char* const kCaptionPrefix = "Data and Speciation.   File: ";
const char* const kPlanDatFile = "_ExpPlan.DAT";
// The fitting test's own input, report and curve files, kept in the program folder apart from the
// user's files.
const char* const kPlanOutFile = "_ExpPlan.OUT";
const char* const kPlanTtcFile = "_ExpPlan.TTC";
const char* const kTickLabelFile = "PLOT.OU~";
const char* const kRunControlFile = "IN.IN";

const QColor kMoneyGreen(192, 220, 192);
const QColor kYellow(255, 255, 0);

// Species-grid columns.
constexpr int kLogBeta = 1, kFitBeta = 2, kShift = 3, kFitShift = 4, kFirstCoefficient = 5;
// Data-grid columns.
constexpr int kProperty = 1, kFirstConc = 2;

QFont PlanFont(int pointSize, bool bold = false, bool italic = false) {
  QFont f = FormFont();
  f.setPointSize(pointSize);
  f.setBold(bold);
  f.setItalic(italic);
  return f;
}

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, const char* color, bool bold, bool italic) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setFont(PlanFont(8, bold, italic));
  label->setStyleSheet(QStringLiteral("color: %1").arg(QLatin1String(color)));
  return label;
}

QPushButton* NewButton(QWidget* parent, const char* name, const QString& text, const char* color) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setFont(PlanFont(8, true));
  button->setStyleSheet(QStringLiteral("color: %1").arg(QLatin1String(color)));
  button->setAutoDefault(false);
  return button;
}

// A fit cell: a text beginning with "Y" or "y" means yes.
byte FitFlag(const QString& text) { return !text.isEmpty() && text[0].toUpper() == QLatin1Char('Y') ? 1 : 0; }

// Flags other than 0 and 1 show as an empty cell.
QString FitCell(byte flag) {
  if (flag == 1) return QStringLiteral("Y");
  if (flag == 0) return QStringLiteral("N");
  return QString();
}

// Holds the wait cursor for its scope and restores it on every exit, including exceptions.
class BusyCursor {
 public:
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

// Sets a value for the life of the object and puts the old one back on every path.
template <class T>
class Temporarily {
 public:
  // The old value is moved out first and put back by the destructor, so an early return or a throw
  // inside the scope cannot leave QuietTest or SelectedOutputFile changed.
  Temporarily(T& place, T value) : place_(place), old_(std::move(place)) { place_ = std::move(value); }
  ~Temporarily() { place_ = std::move(old_); }
  Temporarily(const Temporarily&) = delete;
  Temporarily& operator=(const Temporarily&) = delete;

 private:
  T& place_;
  T old_;
};

}  // namespace

// A command of the window: activations inside it are not the user's, and
// its boxes and dialogs stand over the window.
class TPlanForm::Command {
 public:
  // The depth stays above zero while any command runs; event() checks it so that activations
  // during the command do not reset E.InputSaved.
  explicit Command(TPlanForm& form) : form_(form), boxes_(form) { ++form_.commandDepth_; }
  ~Command() { --form_.commandDepth_; }
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

 private:
  TPlanForm& form_;
  BoxOwner boxes_;
};

// paintEvent fills every pixel itself, so Qt need not clear the background first.
TFitCurveBox::TFitCurveBox(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void TFitCurveBox::paintEvent(QPaintEvent* /*event*/) {
  // Only what the fitting test drew: a repaint reads no file and shows no box.
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  if (!Picture.isNull()) painter.drawImage(0, 0, Picture);
}

TPlanForm::TPlanForm(Engine& engine, QWidget* parent) : QMainWindow(parent, Qt::Window), E(engine) {
  setObjectName(QStringLiteral("PlanForm"));
  setWindowTitle(QStringLiteral("Experimental Data and Speciation"));
  setFont(PlanFont(8));
  resize(792, 569);

  BuildMenu();
  PageControlPlan = new QTabWidget(this);
  PageControlPlan->setObjectName(QStringLiteral("PageControlPlan"));
  setCentralWidget(PageControlPlan);
  TabSheetBatch = new QWidget;
  TabSheetBatch->setObjectName(QStringLiteral("TabSheetBatch"));
  PageControlPlan->addTab(TabSheetBatch, QStringLiteral("Batch"));
  TabSheetTitr = new QWidget;
  TabSheetTitr->setObjectName(QStringLiteral("TabSheetTitr"));
  PageControlPlan->addTab(TabSheetTitr, QStringLiteral("Titration"));
  LabelTMP = new QLabel(QStringLiteral("Could be developed..."), TabSheetTitr);
  LabelTMP->setObjectName(QStringLiteral("LabelTMP"));
  LabelTMP->setGeometry(16, 16, 300, 16);
  BuildBatchPage();

  // FormCreate: empty grids; no reactant exists until the user adds one.
  // The type list is filled already, so that "Test Data" finds its item
  // before the window was ever shown.
  FormShow();
  // FormShow made the warning visible; it stays hidden until the window's first showing calls
  // FormShow again.
  LabelNMR->setVisible(false);
  QuietTest = false;
  CurveShown = false;
  ResetDataGrid(0);
  ResetSpeciesGrid(0);
}

TPlanForm::~TPlanForm() = default;

void TPlanForm::BuildMenu() {
  menuBar()->setObjectName(QStringLiteral("MainMenuExpData"));
  MenuFile = menuBar()->addMenu(QStringLiteral("&File"));
  MenuFile->setObjectName(QStringLiteral("MenuFile"));
  // Builds a menu item whose handler is a void member function. MenuSave is built by hand because
  // MenuSaveClick returns bool.
  auto item = [this](const char* name, const char* caption, void (TPlanForm::*handler)()) {
    QAction* a = MenuFile->addAction(QString::fromLatin1(caption));
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    return a;
  };
  MenuOpen = item("MenuOpen", "&Open", &TPlanForm::MenuOpenClick);
  MenuSave = MenuFile->addAction(QStringLiteral("&Save"));
  MenuSave->setObjectName(QStringLiteral("MenuSave"));
  connect(MenuSave, &QAction::triggered, this, [this] { MenuSaveClick(); });
  N1 = MenuFile->addSeparator();
  N1->setObjectName(QStringLiteral("N1"));
  MenuExit = item("MenuExit", "&Exit", &TPlanForm::MenuExitClick);
}

void TPlanForm::BuildBatchPage() {
  QWidget* page = TabSheetBatch;
  LabelExpType = NewLabel(page, "LabelExpType", QStringLiteral("Experimental Data Type:"), "navy", true, false);
  LabelExpType->setGeometry(8, 12, 140, 16);
  ComboBoxDataType = new QComboBox(page);
  ComboBoxDataType->setObjectName(QStringLiteral("ComboBoxDataType"));
  ComboBoxDataType->setGeometry(150, 9, 73, 22);

  BitBtnAddReactant = NewButton(page, "BitBtnAddReactant", QStringLiteral("Add Reactant"), "blue");
  BitBtnAddReactant->setGeometry(8, 38, 115, 25);
  connect(BitBtnAddReactant, &QPushButton::clicked, this, [this] { BitBtnAddReactantClick(); });
  BitBtnRemoveReactant = NewButton(page, "BitBtnRemoveReactant", QStringLiteral("Remove Reactant"), "blue");
  BitBtnRemoveReactant->setGeometry(130, 38, 115, 25);
  connect(BitBtnRemoveReactant, &QPushButton::clicked, this, [this] { BitBtnRemoveReactantClick(); });

  LabelNMR = NewLabel(page, "LabelNMR", QStringLiteral("Concentration of NMR observed reactant must be input first !"),
                      "red", false, false);
  LabelNMR->setGeometry(8, 68, 329, 16);
  LabelNMR->setVisible(false);
  LabelConc = NewLabel(page, "LabelConc", QStringLiteral("Reactant Concentrations in mol/l"), "maroon", false, true);
  LabelConc->setGeometry(8, 86, 329, 16);

  StringGridExpData = NewGrid(page, "StringGridExpData", QRect(8, 102, 329, 360), 69, kMoneyGreen, MaxPoints);

  CheckBoxFitSysErr = new QCheckBox(QStringLiteral("Fit systematic error"), page);
  CheckBoxFitSysErr->setObjectName(QStringLiteral("CheckBoxFitSysErr"));
  CheckBoxFitSysErr->setFont(PlanFont(8, true));
  CheckBoxFitSysErr->setStyleSheet(QStringLiteral("color: maroon"));
  CheckBoxFitSysErr->setGeometry(8, 472, 160, 20);
  connect(CheckBoxFitSysErr, &QCheckBox::clicked, this, [this] { CheckBoxFitSysErrClick(); });
  LabelStep = new QLabel(QStringLiteral("Step:"), page);
  LabelStep->setObjectName(QStringLiteral("LabelStep"));
  LabelStep->setGeometry(200, 474, 32, 16);
  EditStep = new QLineEdit(QStringLiteral("0.12"), page);
  EditStep->setObjectName(QStringLiteral("EditStep"));
  EditStep->setGeometry(234, 471, 64, 21);
  // textEdited fires only for the user's typing, so GridData's setText does not mark the form
  // modified.
  connect(EditStep, &QLineEdit::textEdited, this, [this] { Modified = true; });

  PanelFitCurve = new QFrame(page);
  PanelFitCurve->setObjectName(QStringLiteral("PanelFitCurve"));
  PanelFitCurve->setFrameStyle(QFrame::Box | QFrame::Plain);
  PanelFitCurve->setLineWidth(1);
  PanelFitCurve->setGeometry(345, 8, kFitCurveWidth + 2, kFitCurveHeight + 2);
  PanelFitCurve->setAutoFillBackground(true);
  QPalette white = PanelFitCurve->palette();
  white.setColor(QPalette::Window, Qt::white);
  white.setColor(QPalette::WindowText, QColor(128, 128, 128));
  PanelFitCurve->setPalette(white);
  PaintBoxFitCurve = new TFitCurveBox(PanelFitCurve);
  PaintBoxFitCurve->setObjectName(QStringLiteral("PaintBoxFitCurve"));
  PaintBoxFitCurve->setGeometry(1, 1, kFitCurveWidth, kFitCurveHeight);

  BitBtnFitTest = NewButton(page, "BitBtnFitTest", QStringLiteral("Fitting Test"), "navy");
  BitBtnFitTest->setGeometry(345, 244, 110, 25);
  SetHint(BitBtnFitTest, QStringLiteral("Fitting test for INITIAL logBETA and related Parameters"));
  connect(BitBtnFitTest, &QPushButton::clicked, this, [this] { BitBtnFitTestClick(); });
  BitBtnTestData = NewButton(page, "BitBtnTestData", QStringLiteral("Test Data"), "maroon");
  BitBtnTestData->setGeometry(465, 244, 100, 25);
  SetHint(BitBtnTestData, QStringLiteral("Test completeness of input data"));
  connect(BitBtnTestData, &QPushButton::clicked, this, [this] { BitBtnTestDataClick(); });

  LabelStoichiom = NewLabel(page, "LabelStoichiom", QString(), "maroon", false, true);
  LabelStoichiom->setGeometry(345, 276, 435, 16);
  StringGridStabConst = NewGrid(page, "StringGridStabConst", QRect(345, 292, 435, 190), 56, kYellow, MaxSpecies);
  SetSpeciesHeaders();
}

// A grid whose data area is `rows` rows: all of them, not only those on screen.
TStringGrid* TPlanForm::NewGrid(QWidget* page, const char* name, const QRect& geometry, int colWidth,
                                const QColor& fixed, int rows) {
  auto* grid = new TStringGrid(page);
  grid->setObjectName(QString::fromLatin1(name));
  grid->setGeometry(geometry);
  QFont font = FormFont();
  font.setPixelSize(11);
  grid->SetGridFont(font);
  grid->SetDefaultColWidth(colWidth);
  grid->SetDefaultRowHeight(16);
  grid->SetFixedColor(fixed);
  grid->SetRowCount(rows + 1);
  grid->OnEdited = [this] { Modified = true; };
  return grid;
}

void TPlanForm::ResetDataGrid(int reactants) {
  TStringGrid& g = *StringGridExpData;
  g.clearContents();
  // One column for the numbers and one for the property, plus one column per reactant.
  g.SetColCount(reactants + 2);
  g.SetColWidth(0, 26);
  g.SetCells(0, 0, QStringLiteral("no."));
  g.SetCells(kProperty, 0, QStringLiteral("Exp. Property"));
  // Column 0 shows every row's number.
  for (int r = 0; r < g.rowCount(); ++r) delete g.takeVerticalHeaderItem(r);
}

void TPlanForm::ResetSpeciesGrid(int reactants) {
  TStringGrid& g = *StringGridStabConst;
  g.clearContents();
  // Name, four value/flag columns, and one coefficient column per reactant.
  g.SetColCount(reactants + 5);
  g.SetColWidth(0, 55);
  g.SetColWidth(kFitBeta, 40);
  g.SetColWidth(kFitShift, 40);
  g.SetCells(0, 0, QString::fromLatin1(kSpeciesTitle));
  SetSpeciesHeaders();
  // Unnamed species rows show their own number, which AddReactant later keeps in step.
  for (int r = 1; r <= MaxSpecies; ++r) g.SetCells(0, r, QString::number(r));
}

void TPlanForm::SetSpeciesHeaders() {
  const char* const headers[] = {"Log BETA", "Fit: Y/N", "NMR Shift", "Fit: Y/N"};
  for (int c = 1; c <= 4; ++c) StringGridStabConst->SetCells(c, 0, QString::fromLatin1(headers[c - 1]));
  LabelStoichiom->setText(QStringLiteral("Initial LogBETA and NMR Sifts;   Stoichiometric Coefficients"));
}

void TPlanForm::FormShow() {
  // NMR is the only type, so index 0 is always NMR; TestData relies on this for DataType = -1.
  ComboBoxDataType->clear();
  ComboBoxDataType->addItem(QStringLiteral("NMR"));
  ComboBoxDataType->setCurrentIndex(0);
  SetSpeciesHeaders();
  LabelNMR->setVisible(true);
}

void TPlanForm::showEvent(QShowEvent* event) {
  // Only a showing asked for by the program, not one restored by the window system, refills the
  // list and places the window.
  if (!event->spontaneous()) {
    FormShow();
    // In front of the main window the first time, and wholly on the screen.
    PlaceWhollyOnScreen(*this, MainForm);
  }
  QMainWindow::showEvent(event);
}

void TPlanForm::FormActivate() {
  // Every activation by the user clears E.InputSaved, so a later Close or Exit asks to save even
  // when nothing was edited.
  E.InputSaved = 0;
  InputError = false;
}

bool TPlanForm::event(QEvent* event) {
  // An activation that a box or dialog of a command gives back is not the
  // user's, also when it arrives after the command has ended.
  if (event->type() == QEvent::WindowActivate && !ActivationGivenBack(this) && commandDepth_ == 0) FormActivate();
  return QMainWindow::event(event);
}

void TPlanForm::closeEvent(QCloseEvent* event) {
  FormClose();
  // Closing only hides the window; the grids keep their contents.
  event->accept();
}

void TPlanForm::FormClose() {
  Command command(*this);
  if (E.InputSaved == 0 &&
      MessageDlg(QStringLiteral("Save input data ?"), MsgDlgType::Confirmation, BoxButtons::YesNo) == BoxResult::Yes) {
    MenuSaveClick();
  }
}

// "Yes" saves and leaves the window open. Any other answer marks the input as saved and closes.
void TPlanForm::MenuExitClick() {
  if (Refused()) return;
  Command command(*this);
  if (E.InputSaved == 0) {
    if (MessageDlg(QStringLiteral("Save input data?"), MsgDlgType::Confirmation, BoxButtons::YesNoCancel) ==
        BoxResult::Yes) {
      MenuSaveClick();
      return;
    }
    // Marking the input saved keeps FormClose, which close() reaches through closeEvent, from
    // asking a second time.
    E.InputSaved = 1;
  }
  close();
}

bool TPlanForm::CloseQuery() {
  // Unlike FormClose, this query is driven by Modified, not by E.InputSaved; the main window calls
  // it through AddPlanCloseQuery.
  if (!Modified) return true;
  Command command(*this);
  return AskSaveInputData();
}

// "Save input data?" before unsaved data go: Yes saves (a failed save keeps
// them), No lets them go, Cancel keeps them.
bool TPlanForm::AskSaveInputData() {
  switch (MessageDlg(QStringLiteral("Save input data?"), MsgDlgType::Confirmation, BoxButtons::YesNoCancel)) {
    case BoxResult::Yes: return MenuSaveClick();
    case BoxResult::No: return true;
    default: return false;
  }
}

bool TPlanForm::Refused() const {
  // Without a main window, or with no run going, every command is allowed.
  if (MainForm == nullptr || !MainForm->RunInProgress()) return false;
  MessageDlg(QStringLiteral("Please, wait for the end of the calculation."), MsgDlgType::Information);
  return true;
}

void TPlanForm::Fail(const QString& text) {
  MessageDlg(text, MsgDlgType::Information);
  InputError = true;
}

void TPlanForm::FloatData() {
  InputError = false;
  // "," or "." as the decimal mark, converted by the engine's own rules.
  std::string text = CellText.toStdString();
  // Only the first comma becomes a point, so "1,2" reads as 1.2. A nonzero code from ValReal sets
  // InputError and leaves CellFloat as it was.
  const std::string::size_type comma = text.find(',');
  if (comma != std::string::npos) text[comma] = '.';
  extended value;
  if (ValReal(text, value) != 0) {
    InputError = true;
    return;
  }
  CellFloat = value;
}

void TPlanForm::IntegData() {
  InputError = false;
  integer value;
  // As with FloatData, a failed parse keeps the old CellInt and sets InputError.
  if (ValInt(CellText.toStdString(), value) != 0) {
    InputError = true;
    return;
  }
  CellInt = value;
}

void TPlanForm::BitBtnTestDataClick() {
  if (Refused()) return;
  Command command(*this);
  TestData();
}

// The box when a row at or after the end of a list still holds data that
// the list would leave out: `rowText` for the end row itself, `afterText`
// (with the row in %1 and the end row in %2) for a row below it.
bool TPlanForm::DataAfterEnd(TStringGrid& grid, int emptyRow, int lastRow, const QString& rowText,
                             const QString& afterText) {
  // Fail sets InputError, and a true result tells TestData to stop. A false result means the list
  // really ends at emptyRow.
  if (grid.RowHasText(emptyRow, 2)) {
    Fail(rowText + QString::number(emptyRow));
    return true;
  }
  for (int r = emptyRow + 1; r <= lastRow; ++r) {
    if (grid.RowHasText(r, 1)) {
      Fail(afterText.arg(r).arg(emptyRow));
      return true;
    }
  }
  return false;
}

void TPlanForm::TestData() {
  TStringGrid& points = *StringGridExpData;
  TStringGrid& species = *StringGridStabConst;
  // The window always describes one system, one calculation model and one data block. Only the NMR
  // type fills that block's offset, factor and weight.
  E.NumSystems = 1;
  E.NumCalcModels = 1;
  E.DatHeaderCode = 2;
  E.NumBlocks = 1;
  if (ComboBoxDataType->currentIndex() == 0) {
    E.DataType[1] = -1;
    E.BlockOffset[1] = 0;
    E.BlockFactor[1] = 1.0L;
    E.BlockWeight[1] = 1.0L;
  }
  const int n = points.ColCount() - 2;
  DataTitle = QStringLiteral("Exp. method: ") + ComboBoxDataType->currentText() + "; Reagents:";
  for (int k = 1; k <= n; ++k) DataTitle += QLatin1Char(' ') + points.Cells(k + 1, 0);
  // The reactant count comes from the data grid's columns. Each reactant is its own reagent,
  // species i and printed.
  E.NumReactants = E.NumReagents = static_cast<byte>(n);
  for (int i = 1; i <= n; ++i) {
    E.ReagentSpecies[i] = static_cast<byte>(i);
    E.PrintControl[i] = 1;
  }
  // The tables above are set even for zero reactants; the check comes after them, and their loops
  // ran no times.
  if (n == 0) {
    Fail(QStringLiteral("You must have at least ONE Reactant."));
    return;
  }

  E.BlockPoints[1] = 0;
  // The points run up to the first row with an empty property. A filled row below that row is an
  // error, not something silently dropped.
  for (int p = 1; p <= MaxPoints; ++p) {
    if (points.Cells(kProperty, p).isEmpty()) {
      if (DataAfterEnd(points, p, MaxPoints, QStringLiteral("Incorrect exp. PROPERTY for experimental point "),
                       QStringLiteral("Data after the last experimental point: Exp. point %1 (the exp. PROPERTY of "
                                      "point %2 is empty)"))) {
        return;
      }
      if (!QuietTest) {
        MessageDlg(QStringLiteral("Number of Experimental Points = ") + QString::number(E.BlockPoints[1]),
                   MsgDlgType::Information);
      }
      break;
    }
    CellText = points.Cells(kProperty, p);
    FloatData();
    if (InputError) {
      Fail(QStringLiteral("Incorrect exp. PROPERTY for experimental point ") + QString::number(p));
      return;
    }
    // BlockPoints only grows after a property parses, so it counts the rows read without error.
    E.BlockPoints[1] = static_cast<word>(p);
    E.Yexp[p] = CellFloat;
    for (int k = 1; k <= n; ++k) {
      CellText = points.Cells(k + 1, p);
      FloatData();
      if (InputError) {
        Fail(QStringLiteral("Incorrect concentration: Exp. point ") + QString::number(p) + "; Reactant " +
             points.Cells(k + 1, 0));
        return;
      }
      E.TotalConc(p, k) = CellFloat;
    }
  }

  E.NumSpecies = 0;
  for (int s = 1; s <= MaxSpecies; ++s) {
    if (species.Cells(kLogBeta, s).isEmpty()) {
      if (DataAfterEnd(species, s, MaxSpecies, QStringLiteral("Incorrect Log BETA for Compound "),
                       QStringLiteral("Data after the last compound: Compound %1 (the Log BETA of compound %2 is "
                                      "empty)"))) {
        return;
      }
      if (!QuietTest) {
        MessageDlg(QStringLiteral("Number of Compounds = ") + QString::number(E.NumSpecies), MsgDlgType::Information);
      }
      // The first n species rows are the reactants, so at least one more row, a complex, is
      // needed: with 2 reactants, 3 rows pass and 2 fail.
      if (E.NumSpecies <= n) {
        Fail(QStringLiteral("You must have at least ONE Reaction."));
        return;
      }
      break;
    }
    CellText = species.Cells(kLogBeta, s);
    FloatData();
    if (InputError) {
      Fail(QStringLiteral("Incorrect Log BETA for Compound ") + QString::number(s));
      return;
    }
    E.NumSpecies = static_cast<byte>(s);
    E.LgBeta[s] = CellFloat;
    // CompoundName restarts with each species, so after the loop it holds the name of the last
    // species read.
    CompoundName.clear();
    E.FitLgBeta[s] = FitFlag(species.Cells(kFitBeta, s));
    CellText = species.Cells(kShift, s);
    FloatData();
    if (InputError) {
      // FloatData has already set InputError. Only the NMR type shows a box here, and the check
      // stops without Fail.
      if (E.DataType[1] == -1) {
        MessageDlg(QStringLiteral("Incorrect NMR Shift for Compound ") + QString::number(s), MsgDlgType::Information);
      }
      InputError = true;
      return;
    }
    E.AddValue(s, 1) = CellFloat;
    E.FitAddValue(s, 1) = FitFlag(species.Cells(kFitShift, s));
    for (int j = 1; j <= n; ++j) {
      CellText = species.Cells(j + kFirstCoefficient - 1, s);
      IntegData();
      // Coefficients are 8-bit: a value beyond them would be stored as another one.
      if (InputError || CellInt < INT8_MIN || CellInt > INT8_MAX) {
        Fail(QStringLiteral("Incorrect Stoichiometric Coefficient for Compound ") + QString::number(s));
        return;
      }
      E.Stoich(s, j) = static_cast<shortint>(CellInt);
      CompoundName += SpeciesNamePart(species.Cells(j + kFirstCoefficient - 1, 0), CellInt);
      // Reactant rows keep their names; only complex rows, below the reactant rows, are renamed
      // from their coefficients.
      if (s > n) species.SetCells(0, s, CompoundName);
    }
  }

  // Only a reactant with a negative coefficient somewhere (such as H) may
  // have a total below 0; for any other it is a typing error.
  for (int p = 1; p <= E.BlockPoints[1]; ++p) {
    for (int k = 1; k <= n; ++k) {
      if (E.TotalConc(p, k) >= 0) continue;
      bool negativeCoefficient = false;
      // Scans every species for a negative coefficient of reactant k, stopping at the first one.
      for (int s = 1; s <= E.NumSpecies && !negativeCoefficient; ++s) negativeCoefficient = E.Stoich(s, k) < 0;
      if (!negativeCoefficient) {
        Fail(QStringLiteral("Incorrect concentration: Exp. point ") + QString::number(p) + "; Reactant " +
             points.Cells(k + 1, 0));
        return;
      }
    }
  }

  // The title names as product only the last species read, because of how CompoundName is built.
  DataTitle += QStringLiteral("; Product(s):") + CompoundName;
  // The fit-systematic-error box reaches the engine only here.
  E.FitOffset[1] = CheckBoxFitSysErr->isChecked() ? 1 : 0;
  CellText = EditStep->text();
  FloatData();
  // A step that does not parse falls back to 0.12 silently and is not an error.
  E.Step = InputError ? 0.12L : CellFloat;
  InputError = false;
  // Eps is the value kept from the last opened file.
  E.Eps = Eps;
  E.ErrCode = 0;
  E.StageIncomplete = 0;
}

void TPlanForm::CheckBoxFitSysErrClick() {
  // The box's state reaches FitOffset at the next "Test Data"; a click is an edit.
  Modified = true;
}

// Fills the grids from the tables of S, which need not be the window's engine. The number format
// uses E's decimal separator.
void TPlanForm::GridData(const Engine& S) {
  const int nr = S.NumReactants;
  const char sep = E.host().DecimalSeparator();
  auto real = [sep](extended x) { return QString::fromStdString(GeneralText(x, sep)); };
  TStringGrid& points = *StringGridExpData;
  TStringGrid& species = *StringGridStabConst;
  ResetDataGrid(nr);
  ResetSpeciesGrid(nr);
  for (int p = 1; p <= S.BlockPoints[1]; ++p) {
    points.SetCells(kProperty, p, real(S.Yexp[p]));
    for (int k = 1; k <= nr; ++k) points.SetCells(k + 1, p, real(S.TotalConc(p, k)));
  }
  QStringList names;
  for (int k = 1; k <= nr; ++k) {
    // Reactants are renamed A, B, C… in order (code 64 + k), both in the headers and in their own
    // species rows.
    const QString name(QChar(64 + k));
    names << name;
    points.SetCells(k + 1, 0, name);
    species.SetCells(k + kFirstCoefficient - 1, 0, name);
    species.SetCells(0, k, name);
  }
  for (int s = 1; s <= S.NumSpecies; ++s) {
    species.SetCells(kLogBeta, s, real(S.LgBeta[s]));
    species.SetCells(kFitBeta, s, FitCell(S.FitLgBeta[s]));
    species.SetCells(kShift, s, real(S.AddValue(s, 1)));
    species.SetCells(kFitShift, s, FitCell(S.FitAddValue(s, 1)));
    QList<int> coefficients;
    for (int j = 1; j <= nr; ++j) {
      species.SetCells(j + kFirstCoefficient - 1, s, QString::number(S.Stoich(s, j)));
      coefficients << S.Stoich(s, j);
    }
    // Complex rows are named from their coefficients, for example "A2B" for coefficients 2 and 1.
    if (s > nr) species.SetCells(0, s, SpeciesName(names, coefficients));
  }
  EditStep->setText(real(S.Step));
  CheckBoxFitSysErr->setChecked(S.FitOffset[1] != 0);
  Eps = S.Eps;
}

void TPlanForm::MenuOpenClick() {
  if (Refused()) return;
  Command command(*this);
  try {
    SetProgramFolder(E);
    FileDialogSpec spec;
    spec.Title = QStringLiteral("Select *.DAT file to open...");
    spec.DefaultExt = QStringLiteral("DAT");
    spec.Filter = QStringLiteral("DAT File (*.DAT)|*.DAT");
    spec.InitialDir = QString::fromLocal8Bit(E.host().ProgramFolder());
    const BoxAnswer answer = OpenFileDialog(spec);
    if (answer.Result != BoxResult::Ok) return;
    const QString name = answer.FileName;
    // The first four characters of the extension must read ".DAT" in any case, so ".dat" passes.
    // The file must also exist.
    if (ExtractFileExt(name).toUpper().left(4) != QLatin1String(".DAT") || !QFileInfo(name).isFile()) {
      MessageDlg(QStringLiteral("Select an existing the *.DAT File."), MsgDlgType::Information);
      return;
    }
    // Unsaved edits are offered for saving first. "Cancel" or a failed save stops the open before
    // anything is read.
    if (Modified && !AskSaveInputData()) return;
    const std::optional<QByteArray> read = ReadWholeFile(name);
    if (!read) throw EInOutError(EACCES, "Cannot open file '" + name.toLocal8Bit().toStdString() + "'");
    const QByteArray& text = *read;

    // The file is read into tables of its own: a failed load leaves the
    // grids and the engine's tables as they were.
    InputError = false;
    // A fresh Engine receives the file, so the window's engine is touched only by the TestData
    // below.
    auto loaded = std::make_unique<Engine>();
    QStringList lost;
    if (!LoadData(*loaded, text, lost)) {
      InputError = true;
      return;
    }
    // LoadData can drop parts of the file, listed in lost; the user is warned before the grids
    // show the rest.
    if (!lost.isEmpty()) MessageDlg(LostWarning(lost), MsgDlgType::Warning);
    GridData(*loaded);
    ClearFitCurveRect();
    CurveShown = false;
    setWindowTitle(QString::fromLatin1(kCaptionPrefix) + QFileInfo(name).fileName());
    // The opened data count as unsaved edits, so a close asks to save them again.
    Modified = true;
    // The tables now take the grids' system, as every "Test Data" gives it.
    Temporarily<bool> quiet(QuietTest, true);
    TestData();
  } catch (const std::exception& e) {
    ShowException(e);
  }
}

// Returns true only when the file was written; AskSaveInputData passes this result on to
// CloseQuery and to Open.
bool TPlanForm::MenuSaveClick() {
  if (Refused()) return false;
  Command command(*this);
  try {
    // The grids are checked and laid out first: a save that fails there touches no file.
    TestData();
    if (InputError) return false;
    const std::optional<QByteArray> bytes = SaveData(E, DataTitle, ReactantNames());
    if (!bytes) return false;

    SetProgramFolder(E);
    FileDialogSpec spec;
    spec.Title = QStringLiteral("Save input data as the *.DAT file");
    spec.Filter = QStringLiteral("DATA File (*.DAT)|*.DAT");
    spec.InitialDir = QString::fromLocal8Bit(E.host().ProgramFolder());
    const BoxAnswer answer = SaveFileDialog(spec);
    if (answer.Result != BoxResult::Ok) return false;
    // Any chosen extension other than ".DAT" is replaced by ".DAT".
    const QString name = PlanDatFileName(answer.FileName);
    if (QFileInfo::exists(name) &&
        MessageDlg(QStringLiteral("OK to overwrite %1").arg(name), MsgDlgType::Confirmation,
                   BoxButtons::YesNoCancel) != BoxResult::Yes) {
      return false;
    }
    {
      BusyCursor busy;
      WriteFileWhole(name, *bytes, true);
    }
    // Both flags are cleared only after the write has succeeded.
    E.InputSaved = 1;
    Modified = false;
    setWindowTitle(QString::fromLatin1(kCaptionPrefix) + QFileInfo(name).fileName());
    return true;
  } catch (const std::exception& e) {
    ShowException(e);
    return false;
  }
}

void TPlanForm::BitBtnFitTestClick() {
  if (Refused()) return;
  Command command(*this);
  // The test is a run: no other may start while it calculates, and a close waits for its end.
  std::optional<RunGuard> run;
  if (MainForm != nullptr) {
    run.emplace(*MainForm);
    // A run already holding the main window ends the test before anything is written.
    if (!run->Acquired()) return;
  }
  try {
    SetProgramFolder(E);
    BusyCursor busy;
    {
      Temporarily<bool> quiet(QuietTest, true);
      // The test's checks run without the count boxes; their failures still show through Fail.
      TestData();
    }
    if (InputError) return;
    const std::optional<QByteArray> bytes = SaveData(E, DataTitle, ReactantNames());
    if (!bytes) return;
    const QDir folder(QString::fromLocal8Bit(E.host().ProgramFolder()));
    WriteFileWhole(folder.filePath(QString::fromLatin1(kPlanDatFile)), *bytes, false);
    E.InputSaved = 1;
    // The run is set to a single step, and any earlier cancel request is cleared.
    E.SingleStep = 1;
    E.CancelRequested = 0;
    // The run control file names the test's input and report, each on a CRLF line.
    WriteFileWhole(folder.filePath(QString::fromLatin1(kRunControlFile)),
                 QByteArray(kPlanDatFile) + "\r\n" + kPlanOutFile + "\r\n", false);
    // No older curve may stand in for a run that writes none.
    QFile::remove(folder.filePath(QString::fromLatin1(kPlanTtcFile)));
    {
      // The per-data-set files of the report selected for real runs stay as they are.
      Temporarily<std::string> report(E.SelectedOutputFile, std::string(kPlanOutFile));
      RunSimplex(E);
    }
    if (E.ErrCode != 0 || E.StageIncomplete != 0) {
      // The run has shown its message.
      CloseAllFiles(E);
      ClearFitCurveRect();
      return;
    }
    FitCurve();
  } catch (const std::exception& e) {
    // A failure while closing the files must not hide the first exception, which is the one shown.
    try {
      CloseAllFiles(E);
    } catch (const std::exception&) {
    }
    ClearFitCurveRect();
    ShowException(e);
  }
}

bool TPlanForm::FitCurve() {
  SetProgramFolder(E);
  const QDir folder(QString::fromLocal8Bit(E.host().ProgramFolder()));
  QImage picture;
  // The curve is drawn from the test's TTC file and the tick-label file, in the data type of the
  // last data block. Any failure clears the box.
  if (!DrawFitCurve(picture, PaintBoxFitCurve->size(), folder.filePath(QString::fromLatin1(kPlanTtcFile)),
                    folder.filePath(QString::fromLatin1(kTickLabelFile)), E.DataType[E.NumBlocks])) {
    ClearFitCurveRect();
    return false;
  }
  // The box repaints only this picture; its paintEvent reads no file.
  PaintBoxFitCurve->Picture = picture;
  PaintBoxFitCurve->update();
  CurveShown = true;
  return true;
}

void TPlanForm::ClearFitCurveRect() {
  PaintBoxFitCurve->Picture = QImage();
  PaintBoxFitCurve->update();
  CurveShown = false;
}

int TPlanForm::ReactantCount() const { return StringGridExpData->ColCount() - 2; }

QStringList TPlanForm::ReactantNames() const {
  QStringList names;
  for (int k = 1; k <= ReactantCount(); ++k) names << StringGridExpData->Cells(k + 1, 0);
  return names;
}

// True when the last species row, MaxSpecies, holds text.
bool TPlanForm::SpeciesRowsFull() const { return StringGridStabConst->RowHasText(MaxSpecies, 1); }

void TPlanForm::SetReactantRow(int row) {
  TStringGrid& species = *StringGridStabConst;
  // The defaults for a reactant's own species row: log beta 0, shift "?.?", and neither value
  // fitted.
  species.SetCells(kLogBeta, row, QStringLiteral("0.0"));
  species.SetCells(kFitBeta, row, QStringLiteral("N"));
  species.SetCells(kShift, row, QStringLiteral("?.?"));
  species.SetCells(kFitShift, row, QStringLiteral("N"));
}

// In the reactant rows, a coefficient is 1 where the row's name equals the column's and 0
// elsewhere: with A and B, row A reads 1 0 and row B reads 0 1.
void TPlanForm::RebuildIdentity(int reactants) {
  TStringGrid& species = *StringGridStabConst;
  for (int col = kFirstCoefficient; col < kFirstCoefficient + reactants; ++col) {
    for (int r = 1; r <= reactants; ++r) {
      species.SetCells(col, r, species.Cells(0, r) == species.Cells(col, 0) ? QStringLiteral("1") : QStringLiteral("0"));
    }
  }
}

void TPlanForm::BitBtnAddReactantClick() {
  if (Refused()) return;
  Command command(*this);
  FormNewReactant->EditReactantName->clear();
  FormNewReactant->setWindowTitle(QStringLiteral("New Reactant"));
  E.ReactantRejected = 0;
  // Only "Ok" adds; the close button leaves the grids as they are.
  if (ShowModal(*FormNewReactant) != QDialog::Accepted || E.ReactantRejected != 0) return;

  TStringGrid& points = *StringGridExpData;
  TStringGrid& species = *StringGridStabConst;
  const QStringList names = ReactantNames();
  const int n = static_cast<int>(names.size()) + 1;
  const QString typed = FormNewReactant->EditReactantName->text();
  // An empty name takes the first free single letter; see DefaultReactantName.
  const QString name = typed.isEmpty() ? DefaultReactantName(n, names) : typed;
  points.SetColCount(n + 2);
  species.SetColCount(n + 5);
  points.SetCells(n + 1, 0, name);
  species.SetCells(n + kFirstCoefficient - 1, 0, name);
  // The reactant's own row goes before the complexes, which move down.
  species.InsertRow(n);
  species.SetCells(0, n, name);
  // Rows still labelled with their old number r-1 are renumbered to r. Named complexes keep their
  // names.
  for (int r = n + 1; r <= MaxSpecies; ++r) {
    if (species.Cells(0, r) == QString::number(r - 1)) species.SetCells(0, r, QString::number(r));
  }
  SetReactantRow(n);
  RebuildIdentity(n);
  ClearFitCurveRect();
  Modified = true;
}

void TPlanForm::BitBtnRemoveReactantClick() {
  if (Refused()) return;
  Command command(*this);
  const int n = ReactantCount();
  if (n == 0) {
    MessageDlg(QStringLiteral("There is no Reactant to remove"), MsgDlgType::Information);
    return;
  }
  FormRemoveReactant->EditReactantName->clear();
  FormRemoveReactant->setWindowTitle(QStringLiteral("Remove Reactant"));
  if (ShowModal(*FormRemoveReactant) != QDialog::Accepted) return;
  const QString x = FormRemoveReactant->EditReactantName->text();
  // The name is looked up among the headers; an unknown name ends the command without a box.
  const int k = static_cast<int>(ReactantNames().indexOf(x)) + 1;
  if (k == 0) return;
  if (MessageDlg(QStringLiteral("You are sure to remove reactant  ") + x, MsgDlgType::Confirmation,
                 BoxButtons::YesNoCancel) != BoxResult::Yes) {
    return;
  }

  TStringGrid& points = *StringGridExpData;
  TStringGrid& species = *StringGridStabConst;
  points.DeleteColumn(k + 1);
  species.DeleteColumn(k + kFirstCoefficient - 1);
  const QStringList names = ReactantNames();
  // The remaining reactant rows are renamed and reset to defaults, so their log beta and shift
  // values are lost.
  for (int r = 1; r <= n - 1; ++r) {
    species.SetCells(0, r, names[r - 1]);
    SetReactantRow(r);
  }
  RebuildIdentity(n - 1);
  // Every complex goes with the reactant; the user enters them again.
  for (int r = n; r <= MaxSpecies; ++r) {
    species.ClearRow(r);
    species.SetCells(0, r, QString::number(r));
  }
  ClearFitCurveRect();
  Modified = true;
}

QFont FormFont() {
  QFont f;
  // The first family that exists is used; the style hint covers the case where neither is found.
  f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans")});
  f.setStyleHint(QFont::SansSerif);
  return f;
}

void AddPlanCloseQuery(TMainForm& mainForm) {
  // The main window may close when there is no plan window, or when the plan window's CloseQuery
  // agrees.
  mainForm.AddCloseQuery([] { return PlanForm == nullptr || PlanForm->CloseQuery(); });
}

// A coefficient of 0 adds nothing, 1 adds the name alone, above 1 appends the number, and below 0
// appends it in brackets: ("A", 2) gives "A2" and ("H", -1) gives "H(-1)".
QString SpeciesNamePart(const QString& reactant, int coefficient) {
  if (coefficient == 0) return QString();
  if (coefficient == 1) return reactant;
  if (coefficient > 1) return reactant + QString::number(coefficient);
  return reactant + QStringLiteral("(") + QString::number(coefficient) + QStringLiteral(")");
}

QString SpeciesName(const QStringList& reactants, const QList<int>& coefficients) {
  QString name;
  // Stops at the shorter of the two lists.
  for (qsizetype j = 0; j < reactants.size() && j < coefficients.size(); ++j) {
    name += SpeciesNamePart(reactants[j], coefficients[j]);
  }
  return name;
}

QString PlanDatFileName(const QString& chosen) {
  const QString ext = ExtractFileExt(chosen);
  if (ext.compare(QLatin1String(".dat"), Qt::CaseInsensitive) == 0) return chosen;
  // "run.txt" becomes "run.DAT", and "run" with no extension becomes "run.DAT"; "run.Dat" is kept
  // as chosen.
  return chosen.left(chosen.size() - ext.size()) + QStringLiteral(".DAT");
}

QString DefaultReactantName(int n, const QStringList& names) {
  // Starts at letter number n (code 64 + n) and moves to the next free letter: with n = 2 and "B"
  // already taken, the result is "C".
  int code = 64 + n;
  while (names.contains(QString(QChar(code)))) ++code;
  return QString(QChar(code));
}

}  // namespace svx

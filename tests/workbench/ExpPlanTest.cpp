/*
 * Checks the experimental-data window: its layout, the sizes and headers of its two grids, and the
 * Test Data check that copies grid cells into E's tables. It also covers the parsing rules for
 * reals, fit flags and coefficients, the refusal of commands during a run, the modified flag and
 * the save questions on leaving. Each test uses the PlanTest fixture for Plan(), Form(), the
 * Data() and Species() grids, E and boxes_. Answers are queued on boxes_ before the call that
 * shows the boxes, in the order those boxes appear. Every box shown is recorded in boxes_.Asked,
 * which Texts() reads back.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>

#include <memory>

#include "ExpPlan.h"
#include "PlanSupport.h"

namespace svx::test {
namespace {

// Adds one helper to the shared fixture so that tests can run Test Data many times without queuing
// answers for the two counting notices.
class ExpPlanTest : public PlanTest {
 protected:
  // Test Data without its two counting notices.
  void QuietTestData() {
    // The flag is raised only around the call and lowered right after, so tests that call
    // BitBtnTestDataClick directly still see the notices.
    Plan().QuietTest = true;
    Plan().TestData();
    Plan().QuietTest = false;
  }
};

// --- The window as it is made and shown ------------------------------------

TEST_F(ExpPlanTest, WindowMenuPagesAndControls) {
  TPlanForm& w = Plan();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Experimental Data and Speciation"));
  EXPECT_EQ(w.size(), QSize(792, 569));
  EXPECT_EQ(w.parentWidget(), &Form());
  EXPECT_TRUE(w.isWindow()) << "a window of its own, not an MDI child";
  // The menu bar holds only File; Open, Save and Exit are reached through it, with the separator
  // N1 between Save and Exit.
  EXPECT_EQ(MenuBarNames(w.menuBar()), QStringList({"MenuFile"}));
  EXPECT_EQ(w.MenuFile->title(), QStringLiteral("&File"));
  EXPECT_EQ(MenuItemNames(w.MenuFile), QStringList({"MenuOpen", "MenuSave", "N1", "MenuExit"}));
  EXPECT_EQ(w.MenuOpen->text(), QStringLiteral("&Open"));
  EXPECT_EQ(w.MenuSave->text(), QStringLiteral("&Save"));
  EXPECT_EQ(w.MenuExit->text(), QStringLiteral("&Exit"));
  EXPECT_TRUE(w.N1->isSeparator());

  ASSERT_EQ(w.PageControlPlan->count(), 2);
  EXPECT_EQ(w.PageControlPlan->tabText(0), QStringLiteral("Batch"));
  EXPECT_EQ(w.PageControlPlan->tabText(1), QStringLiteral("Titration"));
  EXPECT_EQ(w.LabelTMP->text(), QStringLiteral("Could be developed..."));
  // The Titration page holds only this placeholder label; every data control sits on the Batch
  // page.
  EXPECT_EQ(w.LabelTMP->parentWidget(), w.TabSheetTitr);

  const std::pair<QWidget*, QString> texts[] = {
      {w.LabelExpType, "Experimental Data Type:"},
      {w.BitBtnRemoveReactant, "Remove Reactant"},
      {w.BitBtnAddReactant, "Add Reactant"},
      {w.LabelConc, "Reactant Concentrations in mol/l"},
      {w.BitBtnFitTest, "Fitting Test"},
      {w.LabelStoichiom, "Initial LogBETA and NMR Sifts;   Stoichiometric Coefficients"},
      {w.LabelNMR, "Concentration of NMR observed reactant must be input first !"},
      {w.CheckBoxFitSysErr, "Fit systematic error"},
      {w.LabelStep, "Step:"},
      {w.BitBtnTestData, "Test Data"},
  };
  // Reading "text" through the property system lets labels, buttons and the check box be checked
  // by one loop.
  for (const auto& [widget, text] : texts) {
    EXPECT_EQ(widget->property("text").toString(), text) << widget->objectName().toStdString();
    EXPECT_EQ(widget->parentWidget(), w.TabSheetBatch) << widget->objectName().toStdString();
  }
  EXPECT_EQ(w.EditStep->text(), QStringLiteral("0.12"));
  EXPECT_EQ(w.BitBtnFitTest->toolTip(), QStringLiteral("Fitting test for INITIAL logBETA and related Parameters"));
  EXPECT_EQ(w.BitBtnTestData->toolTip(), QStringLiteral("Test completeness of input data"));
  EXPECT_EQ(w.PaintBoxFitCurve->size(), QSize(436, 226));
  EXPECT_EQ(w.StringGridExpData->size(), QSize(329, 360));
  EXPECT_EQ(w.StringGridStabConst->size(), QSize(435, 190));

  // Colours and styles of the controls the form names.
  const std::tuple<QWidget*, const char*, bool, bool> styles[] = {
      {w.LabelExpType, "navy", true, false},        {w.BitBtnRemoveReactant, "blue", true, false},
      {w.BitBtnAddReactant, "blue", true, false},   {w.LabelConc, "maroon", false, true},
      {w.BitBtnFitTest, "navy", true, false},       {w.LabelStoichiom, "maroon", false, true},
      {w.LabelNMR, "red", false, false},            {w.CheckBoxFitSysErr, "maroon", true, false},
      {w.BitBtnTestData, "maroon", true, false},
  };
  for (const auto& [widget, colour, bold, italic] : styles) {
    const std::string name = widget->objectName().toStdString();
    // Only checks that the colour name appears in the control's style sheet, not which style
    // property uses it.
    EXPECT_TRUE(widget->styleSheet().contains(QLatin1String(colour))) << name;
    EXPECT_EQ(widget->font().bold(), bold) << name;
    EXPECT_EQ(widget->font().italic(), italic) << name;
  }
}

TEST_F(ExpPlanTest, EmptyGridsHoldTheirWholeDataArea) {
  TStringGrid& data = Data();
  EXPECT_EQ(data.ColCount(), 2);
  // Row 0 is the header row, so 3300 points need 3301 rows.
  EXPECT_EQ(data.RowCount(), 3301) << "3300 points, not only the rows on screen";
  EXPECT_EQ(data.Cells(0, 0), QStringLiteral("no."));
  EXPECT_EQ(data.Cells(1, 0), QStringLiteral("Exp. Property"));
  EXPECT_EQ(data.Cells(0, 1), QStringLiteral("1"));
  EXPECT_EQ(data.Cells(0, 3300), QStringLiteral("3300"));
  // At least 26 pixels, and as wide as the row number 3300 needs.
  EXPECT_GE(data.ColWidth(0), 26);
  // The vertical header's size hint grows with its widest number, so this keeps "3300" from being
  // cut.
  EXPECT_GE(data.ColWidth(0), data.verticalHeader()->sizeHint().width());
  EXPECT_EQ(data.ColWidth(1), 69);
  EXPECT_EQ(data.verticalHeader()->defaultSectionSize(), 16);
  // Editing always on: typing, a double click, F2 and a new current cell
  // start it; a click on the current cell too, without the view's delay.
  EXPECT_EQ(data.editTriggers(), QAbstractItemView::AllEditTriggers & ~QAbstractItemView::SelectedClicked);

  TStringGrid& species = Species();
  EXPECT_EQ(species.ColCount(), 5);
  EXPECT_EQ(species.RowCount(), 101) << "100 species";
  const QStringList headers = {"Species", "Log BETA", "Fit: Y/N", "NMR Shift", "Fit: Y/N"};
  // The species grid starts with five columns; AddReactant appends one coefficient column per
  // reactant after column 4.
  for (int c = 0; c < 5; ++c) EXPECT_EQ(species.Cells(c, 0), headers[c]);
  const int widths[] = {55, 56, 40, 56, 40};
  for (int c = 0; c < 5; ++c) EXPECT_EQ(species.ColWidth(c), widths[c]) << c;
  EXPECT_EQ(species.Cells(0, 1), QStringLiteral("1"));
  EXPECT_EQ(species.Cells(0, 100), QStringLiteral("100"));
  EXPECT_TRUE(species.styleSheet().contains(QStringLiteral("#ffff00"))) << "fixed cells yellow";
  EXPECT_TRUE(data.styleSheet().contains(QStringLiteral("#c0dcc0"))) << "fixed cells money green";
}

// The activation that a box gives back when it closes is not the user's: the
// save question on leaving still refers to the saves since the user came to
// the window.
TEST_F(ExpPlanTest, AnActivationThatABoxGivesBackLeavesTheSavedMark) {
  TMainForm& f = Form();
  TPlanForm& w = Plan();
  // Showing the window from the main form activates it, which clears the saved mark.
  f.InteractDataInputClick();
  ASSERT_TRUE(BecomesActive(w));
  f.activateWindow();
  ASSERT_TRUE(BecomesActive(f));
  E.InputSaved = 1;
  // Simulates a box closing and handing the activation back to the window; the mark set just
  // before must survive this.
  GiveActivationBack(&w);
  ASSERT_TRUE(BecomesActive(w));
  EXPECT_EQ(E.InputSaved, 1);
  // The user's own activation.
  f.activateWindow();
  ASSERT_TRUE(BecomesActive(f));
  // A real activation by the user clears the mark again, so the next leave asks about saving.
  w.activateWindow();
  ASSERT_TRUE(BecomesActive(w));
  EXPECT_EQ(E.InputSaved, 0);
}

TEST_F(ExpPlanTest, ShowingFillsTheTypeListAndShowsTheNmrLabel) {
  TPlanForm& w = Plan();
  EXPECT_FALSE(w.LabelNMR->isVisibleTo(&w));
  // The type list already holds NMR because the Test Data run in the fixture's setup fills it
  // before any showing.
  EXPECT_EQ(w.ComboBoxDataType->currentText(), QStringLiteral("NMR")) << "Test Data finds it before a showing";
  Form().InteractDataInputClick();
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(w.LabelNMR->isVisible());
  ASSERT_EQ(w.ComboBoxDataType->count(), 1);
  EXPECT_EQ(w.ComboBoxDataType->itemText(0), QStringLiteral("NMR"));
  EXPECT_EQ(w.ComboBoxDataType->currentIndex(), 0);
  EXPECT_FALSE(w.ComboBoxDataType->isEditable());
  // Hiding and showing again refills the list; a count of 1 proves it was emptied first rather
  // than appended to.
  w.hide();
  w.show();
  EXPECT_EQ(w.ComboBoxDataType->count(), 1) << "emptied before it is filled again";
}

TEST_F(ExpPlanTest, ShowingTheWindowAndClickingTheCheckBoxChangeNoTable) {
  // These values act as sentinels: showing the window and clicking the check box must leave every
  // one of them unchanged.
  E.NumBlocks = 3;
  E.DataType[3] = 2;
  E.FitOffset[3] = 0;
  E.FitOffset[1] = 0;
  E.Eps = 5;
  TPlanForm& w = Plan();
  Form().InteractDataInputClick();
  w.CheckBoxFitSysErr->click();
  EXPECT_TRUE(w.CheckBoxFitSysErr->isChecked());
  EXPECT_EQ(E.NumBlocks, 3);
  EXPECT_EQ(E.DataType[3], 2);
  EXPECT_EQ(E.DataType[1], 0);
  EXPECT_EQ(E.FitOffset[3], 0);
  EXPECT_EQ(E.FitOffset[1], 0);
  EXPECT_EQ(E.Eps, 5);
  EXPECT_EQ(E.NumSystems, 0);
  // No box may appear either; the check box only reaches FitOffset when Test Data runs.
  EXPECT_TRUE(boxes_.Asked.empty());
}

// --- Test Data ---------------------------------------------------------------

TEST_F(ExpPlanTest, ANewWindowHasNoReactant) {
  // Yexp[1], ErrCode and StageIncomplete are sentinels that the check must not touch once it stops
  // at the reactant count.
  E.Yexp[1] = 42;
  E.ErrCode = 7;
  E.StageIncomplete = 1;
  // One Ok for the single information box; the window has no reactant yet, so the check stops
  // there.
  boxes_.Answer(BoxResult::Ok);
  Plan().BitBtnTestDataClick();
  EXPECT_EQ(boxes_.Texts(), QStringList({"You must have at least ONE Reactant."}));
  EXPECT_EQ(boxes_.Asked[0].Caption, QStringLiteral("Information"));
  EXPECT_EQ(boxes_.Asked[0].Icon, BoxIcon::Information);
  EXPECT_EQ(boxes_.Asked[0].Buttons, BoxButtons::Ok);
  EXPECT_TRUE(Plan().InputError);
  // Steps 1 to 4 only.
  EXPECT_EQ(E.NumSystems, 1);
  EXPECT_EQ(E.NumCalcModels, 1);
  EXPECT_EQ(E.DatHeaderCode, 2);
  EXPECT_EQ(E.NumBlocks, 1);
  EXPECT_EQ(E.DataType[1], -1);
  EXPECT_EQ(E.BlockFactor[1], 1);
  EXPECT_EQ(E.BlockWeight[1], 1);
  EXPECT_EQ(E.NumReactants, 0);
  EXPECT_EQ(E.Yexp[1], 42);
  EXPECT_EQ(E.ErrCode, 7) << "a failed check leaves the error state";
  EXPECT_EQ(E.StageIncomplete, 1);
}

TEST_F(ExpPlanTest, OneReactantNoPointsAndOneComplex) {
  // One reactant, named A by default; column 3 of its species row is its NMR shift.
  AddReactant();
  Species().SetCells(3, 1, QStringLiteral("0"));
  const char* const row2[] = {"3", "N", "5", "N", "2"};
  // Row 2 gives log BETA 3, no fit, shift 5, no fit and a coefficient of 2 for A, so Test Data
  // builds the complex A2: Stoich(2,1) = 2 and LgBeta[2] = 3.
  for (int c = 1; c <= 5; ++c) Species().SetCells(c, 2, QString::fromLatin1(row2[c - 1]));
  E.ErrCode = 1;
  E.StageIncomplete = 1;
  boxes_.Answer(BoxResult::Ok);
  // Two Oks, one for each counting notice: points and compounds.
  boxes_.Answer(BoxResult::Ok);
  Plan().BitBtnTestDataClick();
  EXPECT_EQ(boxes_.Texts(), QStringList({"Number of Experimental Points = 0", "Number of Compounds = 2"}));
  EXPECT_FALSE(Plan().InputError);
  EXPECT_EQ(E.BlockPoints[1], 0);
  EXPECT_EQ(E.NumReactants, 1);
  EXPECT_EQ(E.NumReagents, 1);
  EXPECT_EQ(E.NumSpecies, 2);
  EXPECT_EQ(E.Stoich(2, 1), 2);
  EXPECT_EQ(E.LgBeta[2], 3);
  EXPECT_EQ(Species().Cells(0, 2), QStringLiteral("A2"));
  EXPECT_EQ(Species().Cells(0, 1), QStringLiteral("A")) << "a reactant row keeps its name";
  EXPECT_EQ(Plan().DataTitle, QStringLiteral("Exp. method: NMR; Reagents: A; Product(s):A2"));
  // A check that succeeds clears the error code and the incomplete-stage flag that were set before
  // it.
  EXPECT_EQ(E.ErrCode, 0);
  EXPECT_EQ(E.StageIncomplete, 0);
}

TEST_F(ExpPlanTest, SpeciesRowsOnlyForTheReactantsAreNoReaction) {
  AddReactant();
  Species().SetCells(3, 1, QStringLiteral("0"));
  // Three answers: the two counting notices still come before the error that no species row
  // describes a reaction.
  for (int i = 0; i < 3; ++i) boxes_.Answer(BoxResult::Ok);
  Plan().BitBtnTestDataClick();
  EXPECT_EQ(boxes_.Texts(), QStringList({"Number of Experimental Points = 0", "Number of Compounds = 1",
                                         "You must have at least ONE Reaction."}));
  EXPECT_TRUE(Plan().InputError);
}

TEST_F(ExpPlanTest, TheSmallSystemIntoTheTables) {
  // The small system has two reactants, M and L, three species and five points, as the assertions
  // below confirm.
  EnterSmallSystem();
  Plan().CheckBoxFitSysErr->setChecked(true);
  // A comma as decimal separator is accepted in the step field, giving 0.05.
  Plan().EditStep->setText(QStringLiteral("0,05"));
  QuietTestData();
  ASSERT_FALSE(Plan().InputError) << boxes_.Texts().join('|').toStdString();
  EXPECT_EQ(E.NumReactants, 2);
  EXPECT_EQ(E.NumSpecies, 3);
  EXPECT_EQ(E.BlockPoints[1], 5);
  EXPECT_EQ(E.Yexp[4], 8);
  EXPECT_EQ(E.TotalConc(5, 2), 0.008L);
  EXPECT_EQ(E.TotalConc(5, 1), 0.002L);
  // Rows are species 1 to 3 and columns are reactants M and L: the two free reactants, then ML
  // with one of each.
  const int stoich[3][2] = {{1, 0}, {0, 1}, {1, 1}};
  for (int s = 1; s <= 3; ++s) {
    for (int j = 1; j <= 2; ++j) EXPECT_EQ(E.Stoich(s, j), stoich[s - 1][j - 1]) << s << "," << j;
  }
  EXPECT_EQ(E.LgBeta[3], 2.5L);
  EXPECT_EQ(E.FitLgBeta[3], 1);
  EXPECT_EQ(E.FitLgBeta[1], 0);
  EXPECT_EQ(E.AddValue(1, 1), 7.2L);
  EXPECT_EQ(E.AddValue(3, 1), 9);
  EXPECT_EQ(E.FitAddValue(3, 1), 1);
  EXPECT_EQ(E.ReagentSpecies[2], 2);
  EXPECT_EQ(E.PrintControl[2], 1);
  EXPECT_EQ(E.FitOffset[1], 1) << "the check box reaches FitOffset in Test Data";
  EXPECT_EQ(E.Step, 0.05L);
  EXPECT_EQ(E.Eps, 1e-20L) << "the window's own tolerance";
  EXPECT_EQ(Species().Cells(0, 3), QStringLiteral("ML"));
  EXPECT_EQ(Plan().DataTitle, QStringLiteral("Exp. method: NMR; Reagents: M L; Product(s):ML"));
  EXPECT_TRUE(boxes_.Texts().isEmpty()) << "quiet: no counting notices";
}

// One input for a real-valued cell: its text, whether the check accepts it, and the value stored
// when it does.
struct RealCase {
  const char* text;
  bool ok;
  long double value;
};

// Covers both decimal separators, a leading blank accepted but a trailing one refused, digit
// grouping refused, overflow refused while underflow reads as 0, and infinities, NaN, hex and a
// non-ASCII string refused.
const RealCase kRealCases[] = {
    {"0,25", true, 0.25L},     {"0.25", true, 0.25L},   {"1.234,5", false, 0},  {"", false, 0},
    {"1e5000", false, 0},      {"abc", false, 0},       {" 2", true, 2},        {"2 ", false, 0},
    {"1,5E-3", true, 1.5e-3L}, {"1 000", false, 0},     {"1,000.5", false, 0},  {"inf", false, 0},
    {"NaN", false, 0},         {"-0,5", true, -0.5L},   {"+.5", true, 0.5L},    {"5.", true, 5},
    {"1e-5000", true, 0},      {"0x10", false, 0},      {"1.5.", false, 0},     {"\xc2\xbd", false, 0},
};

// Each of four real cells, two per grid, is given every text in kRealCases; Test Data then either
// stores the exact value or shows just that cell's error box.
TEST_F(ExpPlanTest, RealCellsConvertByTheEngineRules) {
  EnterSmallSystem();
  struct Target {
    TStringGrid* grid;
    int col, row;
    const char* box;
    std::function<long double()> stored;
  };
  const Target targets[] = {
      {&Data(), 1, 2, "Incorrect exp. PROPERTY for experimental point 2", [&] { return E.Yexp[2]; }},
      {&Data(), 3, 2, "Incorrect concentration: Exp. point 2; Reactant L", [&] { return E.TotalConc(2, 2); }},
      {&Species(), 1, 3, "Incorrect Log BETA for Compound 3", [&] { return E.LgBeta[3]; }},
      {&Species(), 3, 3, "Incorrect NMR Shift for Compound 3", [&] { return E.AddValue(3, 1); }},
  };
  for (const Target& t : targets) {
    // The valid text is kept and written back at the end, so each target starts from a system
    // whose other cells all pass.
    const QString good = t.grid->Cells(t.col, t.row);
    for (const RealCase& c : kRealCases) {
      SCOPED_TRACE(std::string(t.box) + " / \"" + c.text + "\"");
      t.grid->SetCells(t.col, t.row, QString::fromUtf8(c.text));
      // Cleared so Texts() holds only the boxes of this one run.
      boxes_.Asked.clear();
      // L has no negative coefficient: its totals may not be negative.
      const bool ok = c.ok && !(t.grid == &Data() && t.col == 3 && c.value < 0);
      // An answer is queued only when an error box is expected; an accepted value shows no box in
      // a quiet run.
      if (!ok) boxes_.Answer(BoxResult::Ok);
      QuietTestData();
      EXPECT_EQ(Plan().InputError, !ok);
      if (ok) {
        EXPECT_TRUE(boxes_.Asked.empty());
        // Compared exactly, since the parsed long double must match the literal in the table.
        EXPECT_EQ(t.stored(), c.value);
      } else {
        EXPECT_EQ(boxes_.Texts(), QStringList({QString::fromLatin1(t.box)}));
      }
    }
    t.grid->SetCells(t.col, t.row, good);
  }
}

TEST_F(ExpPlanTest, FitCellsBeginningWithYMeanYes) {
  EnterSmallSystem();
  // Only a first character of Y or y counts as yes; a leading blank, a digit, an empty cell or any
  // other letter means no and is never an error.
  const std::pair<const char*, int> cases[] = {{"Y", 1}, {"y", 1}, {"Yes", 1}, {"yes", 1}, {"N", 0},
                                               {"x", 0}, {"1", 0}, {"", 0},    {" Y", 0}};
  for (const auto& [text, flag] : cases) {
    Species().SetCells(2, 3, QString::fromLatin1(text));
    Species().SetCells(4, 3, QString::fromLatin1(text));
    QuietTestData();
    ASSERT_FALSE(Plan().InputError);
    EXPECT_EQ(E.FitLgBeta[3], flag) << text;
    EXPECT_EQ(E.FitAddValue(3, 1), flag) << text;
  }
}

// Column 6 of row 3 is L's coefficient in ML, stored as Stoich(3,2).
TEST_F(ExpPlanTest, CoefficientsAreEightBitIntegers) {
  EnterSmallSystem();
  // Accepted range is -128 to 127; "$A" and "0x7F" are hex forms, so "$A" gives 10, and a leading
  // blank is allowed.
  const std::pair<const char*, int> good[] = {{"127", 127}, {"-128", -128}, {"$A", 10},
                                              {"0x7F", 127}, {" 3", 3},     {"-1", -1}};
  for (const auto& [text, value] : good) {
    Species().SetCells(6, 3, QString::fromLatin1(text));
    QuietTestData();
    EXPECT_FALSE(Plan().InputError) << text;
    EXPECT_EQ(E.Stoich(3, 2), value) << text;
  }
  // Out of range, fractional, empty, non-numeric and trailing-blank texts each show the
  // coefficient error for compound 3.
  const char* const bad[] = {"128", "-129", "300", "99999999999", "1.5", "", "one", "1 "};
  for (const char* text : bad) {
    Species().SetCells(6, 3, QString::fromLatin1(text));
    boxes_.Asked.clear();
    boxes_.Answer(BoxResult::Ok);
    QuietTestData();
    EXPECT_TRUE(Plan().InputError) << text;
    EXPECT_EQ(boxes_.Texts(), QStringList({"Incorrect Stoichiometric Coefficient for Compound 3"})) << text;
  }
}

TEST_F(ExpPlanTest, AnUnreadableStepIsTheDefaultStep) {
  EnterSmallSystem();
  // Any text that does not read as a number falls back to 0.12, the field's initial text, without
  // a box.
  const std::pair<const char*, long double> cases[] = {
      {"0,05", 0.05L}, {"0.2", 0.2L}, {"abc", 0.12L}, {"", 0.12L}, {"1e5000", 0.12L}, {"0,1,", 0.12L}};
  for (const auto& [text, step] : cases) {
    Plan().EditStep->setText(QString::fromLatin1(text));
    QuietTestData();
    EXPECT_FALSE(Plan().InputError) << text;
    EXPECT_EQ(E.Step, step) << text;
  }
  // No box over all six runs: the step never raises an error.
  EXPECT_TRUE(boxes_.Texts().isEmpty());
}

TEST_F(ExpPlanTest, QuietTestShowsTheErrorsButNotTheNotices) {
  EnterSmallSystem();
  // An unreadable log BETA: quiet mode still shows the error box while suppressing the counting
  // notices.
  Species().SetCells(1, 3, QStringLiteral("x"));
  boxes_.Answer(BoxResult::Ok);
  QuietTestData();
  EXPECT_EQ(boxes_.Texts(), QStringList({"Incorrect Log BETA for Compound 3"}));
}

TEST_F(ExpPlanTest, SpeciesNameRule) {
  struct Case {
    QStringList names;
    QList<int> coefficients;
    const char* name;
  };
  // Names are joined in reactant order; a coefficient of 1 adds the name alone, larger ones add
  // the number, negatives add it in parentheses and 0 omits the reactant, so {2, -1} over L, M
  // gives "L2M(-1)" and all zeros give "".
  const Case cases[] = {
      {{"L", "M"}, {1, 2}, "LM2"},   {{"L", "M"}, {2, -1}, "L2M(-1)"}, {{"L", "H"}, {1, -1}, "LH(-1)"},
      {{"L", "M"}, {0, 1}, "M"},     {{"L", "M"}, {0, 0}, ""},         {{"Cu", "gly"}, {1, 10}, "Cugly10"},
      {{"L"}, {-12}, "L(-12)"},      {{"A", "B", "C"}, {1, 0, 1}, "AC"},
  };
  for (const Case& c : cases) EXPECT_EQ(SpeciesName(c.names, c.coefficients), QString::fromLatin1(c.name));
}

TEST_F(ExpPlanTest, TestDataNamesTheComplexesByTheirFormula) {
  AddReactant(QStringLiteral("L"));
  AddReactant(QStringLiteral("H"));
  // Column 3 of each reactant row is its NMR shift; both need one before Test Data accepts the
  // system.
  for (int r = 1; r <= 2; ++r) Species().SetCells(3, r, QStringLiteral("0"));
  // Columns 1 to 6: log BETA, fit, shift, fit, then the coefficients of L and H, giving LH(-1) and
  // L2.
  const char* const rows[2][6] = {{"-9.5", "N", "1", "N", "1", "-1"}, {"4", "N", "2", "N", "2", "0"}};
  // A name typed into compound 3's row, which Test Data must overwrite.
  Species().SetCells(0, 3, QStringLiteral("typed"));
  for (int r = 0; r < 2; ++r) {
    for (int c = 1; c <= 6; ++c) Species().SetCells(c, 3 + r, QString::fromLatin1(rows[r][c - 1]));
  }
  QuietTestData();
  ASSERT_FALSE(Plan().InputError);
  EXPECT_EQ(Species().Cells(0, 3), QStringLiteral("LH(-1)")) << "a typed name gives way to the formula";
  EXPECT_EQ(Species().Cells(0, 4), QStringLiteral("L2"));
  // The title lists only L2 among the products, not LH(-1).
  EXPECT_EQ(Plan().DataTitle, QStringLiteral("Exp. method: NMR; Reagents: L H; Product(s):L2"));
}

// --- Data that a list would leave out --------------------------------------

TEST_F(ExpPlanTest, DataAfterTheEndOfAListIsRefused) {
  // One stray value: which grid, the cell that gets "1" and the single box Test Data must show.
  struct Case {
    bool speciesGrid;
    int col, row;
    const char* box;
  };
  // The data list ends at the first empty exp. property (point 6) and the species list at the
  // first empty log BETA (compound 4). A value beyond that row is reported as data after the end;
  // a value in that row makes the row itself incorrect.
  const Case cases[] = {
      {false, 2, 7, "Data after the last experimental point: Exp. point 7 (the exp. PROPERTY of point 6 is empty)"},
      {false, 1, 3300, "Data after the last experimental point: Exp. point 3300 (the exp. PROPERTY of point 6 is "
                       "empty)"},
      {false, 3, 6, "Incorrect exp. PROPERTY for experimental point 6"},
      {true, 1, 5, "Data after the last compound: Compound 5 (the Log BETA of compound 4 is empty)"},
      {true, 4, 100, "Data after the last compound: Compound 100 (the Log BETA of compound 4 is empty)"},
      {true, 6, 4, "Incorrect Log BETA for Compound 4"},
      {true, 2, 4, "Incorrect Log BETA for Compound 4"},
  };
  EnterSmallSystem();
  for (const Case& c : cases) {
    TStringGrid& grid = c.speciesGrid ? Species() : Data();
    grid.SetCells(c.col, c.row, QStringLiteral("1"));
    boxes_.Asked.clear();
    boxes_.Answer(BoxResult::Ok);
    QuietTestData();
    EXPECT_TRUE(Plan().InputError) << c.box;
    EXPECT_EQ(boxes_.Texts(), QStringList({QString::fromLatin1(c.box)}));
    // Emptied again so each case meets the valid small system plus one stray value.
    grid.SetCells(c.col, c.row, QString());
  }
  QuietTestData();
  EXPECT_FALSE(Plan().InputError) << "the system is whole again";
}

TEST_F(ExpPlanTest, OnlyAReactantWithANegativeCoefficientMayHaveANegativeTotal) {
  EnterSmallSystem();
  // L is reactant 2; in the small system its coefficients are all non-negative, so a negative
  // total is refused.
  Data().SetCells(3, 2, QStringLiteral("-0.001"));
  boxes_.Answer(BoxResult::Ok);
  QuietTestData();
  EXPECT_EQ(boxes_.Texts(), QStringList({"Incorrect concentration: Exp. point 2; Reactant L"}));
  EXPECT_TRUE(Plan().InputError);

  // L with a proton H: the complex LH(-1) makes H's totals free of sign.
  Species().SetCells(6, 3, QStringLiteral("-1"));
  boxes_.Asked.clear();
  QuietTestData();
  EXPECT_FALSE(Plan().InputError);
  EXPECT_EQ(E.TotalConc(2, 2), -0.001L);
  // Restores coefficient 1 and sets the total to 0, which is accepted even though the sign rule
  // applies again.
  Data().SetCells(3, 2, QStringLiteral("0"));
  Species().SetCells(6, 3, QStringLiteral("1"));
  QuietTestData();
  EXPECT_FALSE(Plan().InputError) << "a total of 0 is no error";
}

TEST_F(ExpPlanTest, RowsBeyondTheScreenTakePartInTestData) {
  // A separate system is built directly and loaded with GridData, so its 700 points reach rows far
  // below the visible part of the grid.
  auto S = std::make_unique<Engine>();
  S->NumReactants = 1;
  S->NumSpecies = 2;
  S->NumBlocks = 1;
  S->BlockPoints[1] = 700;
  for (int p = 1; p <= 700; ++p) {
    S->Yexp[p] = p;
    // Totals grow with the point number, so point 650 holds 0.001 * 650 = 0.65.
    S->TotalConc(p, 1) = 0.001L * p;
  }
  S->Stoich(1, 1) = 1;
  S->Stoich(2, 1) = 2;
  S->LgBeta[2] = 3;
  S->Step = 0.1L;
  S->Eps = 1e-9L;
  Plan().GridData(*S);
  boxes_.Answer(BoxResult::Ok);
  boxes_.Answer(BoxResult::Ok);
  Plan().BitBtnTestDataClick();
  EXPECT_EQ(boxes_.Texts(), QStringList({"Number of Experimental Points = 700", "Number of Compounds = 2"}));
  EXPECT_FALSE(Plan().InputError);
  EXPECT_EQ(E.BlockPoints[1], 700);
  EXPECT_EQ(E.Yexp[700], 700);
  EXPECT_EQ(E.TotalConc(650, 1), 0.65L);
  // Unlike the window's default tolerance of 1e-20, a system loaded through GridData keeps its own
  // 1e-9.
  EXPECT_EQ(E.Eps, 1e-9L) << "the tolerance of the system shown";
  EXPECT_EQ(E.Step, 0.1L);
}

// --- Commands during a run, the modified flag and the close questions ------

TEST_F(ExpPlanTest, EveryCommandIsRefusedWhileARunIsInProgress) {
  EnterSmallSystem();
  // Holds the run for the rest of the test; every command below must meet it.
  RunGuard run(Form());
  ASSERT_TRUE(run.Acquired());
  const std::pair<const char*, std::function<void()>> commands[] = {
      {"Test Data", [&] { Plan().BitBtnTestDataClick(); }},
      {"Fitting Test", [&] { Plan().BitBtnFitTestClick(); }},
      {"Open", [&] { Plan().MenuOpen->trigger(); }},
      {"Save", [&] { Plan().MenuSave->trigger(); }},
      {"Exit", [&] { Plan().MenuExit->trigger(); }},
      {"Add Reactant", [&] { Plan().BitBtnAddReactant->click(); }},
      {"Remove Reactant", [&] { Plan().BitBtnRemoveReactant->click(); }},
  };
  for (const auto& [name, command] : commands) {
    boxes_.Asked.clear();
    boxes_.Answer(BoxResult::Ok);
    command();
    // Each command shows only the wait box, with no other box before or after it.
    EXPECT_EQ(boxes_.Texts(), QStringList({"Please, wait for the end of the calculation."})) << name;
  }
  EXPECT_EQ(E.NumSystems, 0) << "no table was written";
  // Two reactants, as before the Add and Remove clicks, so neither of them acted.
  EXPECT_EQ(Plan().ReactantCount(), 2);
  EXPECT_FALSE(std::filesystem::exists(file("_ExpPlan.DAT")));
  EXPECT_FALSE(std::filesystem::exists(file("IN.IN")));
}

TEST_F(ExpPlanTest, EditsReactantsAndLoadsMarkTheDataModified) {
  EXPECT_FALSE(Plan().Modified);
  Form().InteractDataInputClick();
  // Changes made by code through setChecked do not set the flag; only the user's click does.
  Plan().CheckBoxFitSysErr->setChecked(true);
  EXPECT_FALSE(Plan().Modified) << "the program's own changes are no edit";
  Plan().CheckBoxFitSysErr->click();
  EXPECT_TRUE(Plan().Modified);
  // Reset by hand after each edit so every kind of edit is shown to set the flag on its own.
  Plan().Modified = false;
  AddReactant();
  EXPECT_TRUE(Plan().Modified);
  Plan().Modified = false;
  Type(Data(), 1, 1, QStringLiteral("7.5"));
  EXPECT_TRUE(Plan().Modified);
  Plan().Modified = false;
  Type(Species(), 1, 5, QStringLiteral("2"));
  EXPECT_TRUE(Plan().Modified);
  Plan().Modified = false;
  Plan().EditStep->setFocus();
  Plan().EditStep->selectAll();
  Plan().EditStep->insert(QStringLiteral("0.3"));
  EXPECT_TRUE(Plan().Modified) << "typing in the step field";
}

TEST_F(ExpPlanTest, ClosingTheProgramAsksForUnsavedDataBeforeEndTheProgram) {
  Plan();
  // Nothing entered: the program asks only its own question.
  boxes_.Answer(BoxResult::No);
  Form().close();
  EXPECT_EQ(boxes_.Texts(), QStringList({"End the program?"}));

  Type(Data(), 1, 1, QStringLiteral("7.5"));
  boxes_.Asked.clear();
  // After an edit, Cancel on the save question stops the close and keeps the main form visible.
  boxes_.Answer(BoxResult::Cancel);
  Form().close();
  EXPECT_EQ(boxes_.Texts(), QStringList({"Save input data?"}));
  EXPECT_EQ(boxes_.Asked[0].Buttons, BoxButtons::YesNoCancel);
  EXPECT_EQ(boxes_.Asked[0].Caption, QStringLiteral("Confirm"));
  EXPECT_TRUE(Form().isVisible());

  // Yes with a save that fails (no reactant) keeps the program.
  boxes_.Asked.clear();
  boxes_.Answer(BoxResult::Yes);
  // The Ok answers the reactant error, after which the save counts as failed.
  boxes_.Answer(BoxResult::Ok);
  Form().close();
  EXPECT_EQ(boxes_.Texts(), QStringList({"Save input data?", "You must have at least ONE Reactant."}));
  EXPECT_TRUE(Form().isVisible());

  // Yes with a cancelled save dialog keeps it too.
  EnterSmallSystem();
  boxes_.Asked.clear();
  boxes_.Answer(BoxResult::Yes);
  boxes_.Answer(BoxResult::Ok);
  boxes_.Answer(BoxResult::Ok);
  // Yes, two Oks for the counting notices, then a cancelled file dialog: the close is abandoned.
  boxes_.AnswerCancel(BoxKind::SaveFile);
  Form().close();
  EXPECT_EQ(boxes_.Texts(), QStringList({"Save input data?", "Number of Experimental Points = 5",
                                         "Number of Compounds = 3"}));
  EXPECT_TRUE(Form().isVisible());

  // No lets the data go, and the program asks its own question.
  boxes_.Asked.clear();
  boxes_.Answer(BoxResult::No);
  // No drops the data; Yes to the main form's own question ends the program.
  boxes_.Answer(BoxResult::Yes);
  Form().close();
  EXPECT_EQ(boxes_.Texts(), QStringList({"Save input data?", "End the program?"}));
  EXPECT_FALSE(Form().isVisible());
}

TEST_F(ExpPlanTest, ASaveFromTheCloseQuestionEndsTheProgram) {
  EnterSmallSystem();
  boxes_.Answer(BoxResult::Yes);
  boxes_.Answer(BoxResult::Ok);
  boxes_.Answer(BoxResult::Ok);
  // Yes, two counting notices, a save path and then Yes to ending: the saved file exists and the
  // flag is cleared.
  boxes_.AnswerSave(Path(QStringLiteral("KEEP.DAT")));
  boxes_.Answer(BoxResult::Yes);
  Form().close();
  EXPECT_EQ(boxes_.Texts().back(), QStringLiteral("End the program?"));
  EXPECT_TRUE(std::filesystem::exists(file("KEEP.DAT")));
  EXPECT_FALSE(Plan().Modified);
  EXPECT_FALSE(Form().isVisible());
}

TEST_F(ExpPlanTest, ExitAsksItsQuestionUntilTheDataWereSaved) {
  TPlanForm& w = Plan();
  // No (and Cancel) leave the window without a second question.
  for (BoxResult answer : {BoxResult::No, BoxResult::Cancel}) {
    Form().InteractDataInputClick();
    // Set explicitly so the question depends on this value rather than on the activation that
    // showing causes.
    E.InputSaved = 0;
    boxes_.Asked.clear();
    boxes_.Answer(answer);
    w.MenuExitClick();
    EXPECT_EQ(boxes_.Texts(), QStringList({"Save input data?"}));
    EXPECT_EQ(boxes_.Asked[0].Buttons, BoxButtons::YesNoCancel);
    EXPECT_FALSE(w.isVisible());
  }
  // Yes saves and the window stays.
  Form().InteractDataInputClick();
  E.InputSaved = 0;
  boxes_.Asked.clear();
  boxes_.Answer(BoxResult::Yes);
  // Ok answers the reactant error, so the save fails and the window stays open.
  boxes_.Answer(BoxResult::Ok);
  w.MenuExitClick();
  EXPECT_EQ(boxes_.Texts(), QStringList({"Save input data?", "You must have at least ONE Reactant."}));
  EXPECT_TRUE(w.isVisible());
  // Saved: the window closes at once.
  E.InputSaved = 1;
  boxes_.Asked.clear();
  w.MenuExitClick();
  EXPECT_TRUE(boxes_.Asked.empty());
  EXPECT_FALSE(w.isVisible());
}

TEST_F(ExpPlanTest, ClosingTheWindowAsksAndOnlyHidesIt) {
  TPlanForm& w = Plan();
  AddReactant(QStringLiteral("Q"));
  Form().InteractDataInputClick();
  E.InputSaved = 0;
  boxes_.Asked.clear();
  boxes_.Answer(BoxResult::No);
  w.close();
  // Closing the window itself asks a different Yes/No question, with a space before the question
  // mark.
  EXPECT_EQ(boxes_.Texts(), QStringList({"Save input data ?"}));
  EXPECT_EQ(boxes_.Asked[0].Buttons, BoxButtons::YesNo);
  EXPECT_FALSE(w.isVisible());
  // The global PlanForm still points to the same instance, so closing only hides it.
  EXPECT_EQ(PlanForm, &w);
  Form().InteractDataInputClick();
  EXPECT_EQ(w.ReactantNames(), QStringList({"Q"})) << "the grids keep their contents";
}

TEST_F(ExpPlanTest, AnActivationByTheUserClearsTheSavedMarkButNotOneInsideACommand) {
  TPlanForm& w = Plan();
  E.InputSaved = 1;
  w.InputError = true;
  // An activation event sent directly counts as the user's: it clears both the saved mark and the
  // input error.
  QEvent activate(QEvent::WindowActivate);
  QCoreApplication::sendEvent(&w, &activate);
  EXPECT_EQ(E.InputSaved, 0);
  EXPECT_FALSE(w.InputError);

  // A dialog of a command gives the activation back while the command runs.
  E.InputSaved = 1;
  // The dialog that BitBtnAddReactantClick opens sends an activation while it is open; since it
  // arrives inside a command, the mark stays at 1.
  boxes_.AnswerWindow(QDialog::Rejected, [&w](QDialog&) {
    QEvent back(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&w, &back);
  });
  w.BitBtnAddReactantClick();
  EXPECT_EQ(E.InputSaved, 1);
}

}  // namespace
}  // namespace svx::test

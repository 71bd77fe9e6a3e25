// Support of the data-entry window's tests: the window and its two reactant
// dialogs on a main window in a temporary program folder, reactants added
// through the real dialog, and a small batch-NMR system typed into the grids.
#pragma once

#include <QLineEdit>
#include <QTableWidgetItem>

#include <memory>

#include "ExpPlan.h"
#include "NewReactant.h"
#include "RemoveReactant.h"
#include "StringGrid.h"
#include "WorkbenchSupport.h"

namespace svx::test {

// The small system of EnterSmallSystem in the window's layout, written from the layout by hand.
inline constexpr const char* kSmallSystemFile =
    "1\r\n"
    "Exp. method: NMR; Reagents: M L; Product(s):ML\r\n"
    "1,2\r\n"
    "2,3,1\r\n"
    "5,-1,\r\n"
    "       0.000000,       1.000000,       1.000000\r\n"
    "1,0,\r\n"
    "0,1,\r\n"
    "1,1,\r\n"
    "2\r\n"
    "1,2,\r\n"
    "1,1,\r\n"
    "     7.25000000,     7.50000000,     7.75000000,     8.00000000,     8.10000000,\r\n"
    "  0.00200000,  0.00200000,  0.00200000,  0.00200000,  0.00200000,\r\n"
    "  0.00050000,  0.00100000,  0.00200000,  0.00400000,  0.00800000,\r\n"
    "       7.200000,       0.000000,       9.000000,\r\n"
    "0,0,1,\r\n"
    "     0.00000,     0.00000,     2.50000,\r\n"
    "0,0,1,\r\n"
    "0,\r\n"
    " 0.12000, 1.000000E-0020\r\n";

class PlanTest : public FrameTest {
 protected:
  ~PlanTest() override {
    FormRemoveReactant = nullptr;
    FormNewReactant = nullptr;
    PlanForm = nullptr;
    remove_.reset();
    new_.reset();
    plan_.reset();
  }

  // The window, made with the main window at the first call, as the program makes them.
  TPlanForm& Plan() {
    if (!plan_) {
      TMainForm& main = Form();
      plan_ = std::make_unique<TPlanForm>(E, &main);
      PlanForm = plan_.get();
      AddPlanCloseQuery(main);
      new_ = std::make_unique<TFormNewReactant>(E, PlanForm);
      FormNewReactant = new_.get();
      remove_ = std::make_unique<TFormRemoveReactant>(E, PlanForm);
      FormRemoveReactant = remove_.get();
    }
    return *plan_;
  }
  TStringGrid& Data() { return *Plan().StringGridExpData; }
  TStringGrid& Species() { return *Plan().StringGridStabConst; }

  // "Add Reactant" with `name` typed in the dialog and "Ok" clicked.
  void AddReactant(const QString& name = QString()) {
    boxes_.AnswerWindow(QDialog::Accepted, [name](QDialog& d) {
      auto& dialog = static_cast<TFormNewReactant&>(d);
      dialog.setResult(0);  // as a showing starts
      dialog.EditReactantName->setText(name);
      dialog.BitBtnOkClick();
      EXPECT_EQ(dialog.result(), QDialog::Accepted) << "the dialog took " << name.toStdString();
    });
    Plan().BitBtnAddReactantClick();
  }

  // A cell as the user types it (an edit of the grid).
  static void Type(TStringGrid& grid, int col, int row, const QString& text) {
    if (QTableWidgetItem* cell = grid.item(row - 1, col - 1)) {
      cell->setText(text);
    } else {
      grid.setItem(row - 1, col - 1, new QTableWidgetItem(text));
    }
  }

  // Reactants M and L, 1:1 complex ML, five points: shifts of M at rising L.
  void EnterSmallSystem() {
    AddReactant(QStringLiteral("M"));
    AddReactant(QStringLiteral("L"));
    const char* const points[5][3] = {{"7.25", "0.002", "0.0005"},
                                      {"7.5", "0.002", "0.001"},
                                      {"7.75", "0.002", "0.002"},
                                      {"8", "0.002", "0.004"},
                                      {"8.1", "0.002", "0.008"}};
    for (int p = 1; p <= 5; ++p) {
      for (int c = 1; c <= 3; ++c) Data().SetCells(c, p, QString::fromLatin1(points[p - 1][c - 1]));
    }
    // Rows of M and L as Add Reactant leaves them, with shifts typed in.
    Species().SetCells(3, 1, QStringLiteral("7.2"));
    Species().SetCells(3, 2, QStringLiteral("0"));
    const char* const complex[] = {"2.5", "Y", "9", "Y", "1", "1"};
    for (int c = 1; c <= 6; ++c) Species().SetCells(c, 3, QString::fromLatin1(complex[c - 1]));
  }

 private:
  std::unique_ptr<TPlanForm> plan_;
  std::unique_ptr<TFormNewReactant> new_;
  std::unique_ptr<TFormRemoveReactant> remove_;
};

}  // namespace svx::test

/*
 * Tests the Remove Reactant command of the experiment-plan window: the dialog where a name is
 * typed, its exact name check, the confirmation box, and how the data grid and the species grid
 * change when a reactant goes. Each showing of the dialog is answered by a callback queued with
 * AnswerWindow, and each message box by an answer queued with Answer, used in the order they are
 * shown.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>

#include "PlanSupport.h"

namespace svx::test {
namespace {

class RemoveReactantTest : public PlanTest {
 protected:
  // Reactants A, L and M with a concentration column each and a complex ALM.
  void ThreeReactants() {
    AddReactant();
    AddReactant(QStringLiteral("L"));
    AddReactant(QStringLiteral("M"));
    // Data row p gets 7+p in column 1 and 10k+p in reactant column k+1, so row 2 reads 9, 12, 22,
    // 32, and each value shows which column it came from.
    for (int p = 1; p <= 3; ++p) {
      Data().SetCells(1, p, QString::number(7 + p));
      for (int k = 1; k <= 3; ++k) Data().SetCells(k + 1, p, QString::number(k * 10 + p));
    }
    for (int r = 1; r <= 3; ++r) Species().SetCells(3, r, QString::number(r));
    // Row 4 is a complex built from all three reactants, with 1 under each, so removing any one of
    // them must delete it.
    const QStringList complex = {"ALM", "5", "Y", "9", "Y", "1", "1", "1"};
    for (int c = 0; c < complex.size(); ++c) Species().SetCells(c, 4, complex[c]);
  }
  // Remove Reactant with `name` typed and "Ok" clicked, then the confirmation answered.
  void Remove(const QString& name, BoxResult confirm = BoxResult::Yes) {
    boxes_.AnswerWindow(QDialog::Accepted, [name](QDialog& d) {
      auto& dialog = static_cast<TFormRemoveReactant&>(d);
      // Because the result starts at 0, Accepted afterwards can only come from the Ok click.
      dialog.setResult(0);  // as a showing starts
      dialog.EditReactantName->setText(name);
      dialog.BitBtnOkClick();
      EXPECT_EQ(dialog.result(), QDialog::Accepted);
    });
    // The confirmation answer is queued after the dialog's, because the confirmation is asked only
    // once the dialog has taken a valid name.
    boxes_.Answer(confirm);
    Plan().BitBtnRemoveReactantClick();
  }
  QStringList Row(int row) {
    QStringList cells;
    for (int c = 0; c < Species().ColCount(); ++c) cells << Species().Cells(c, row);
    return cells;
  }
  QStringList DataRow(int row) {
    QStringList cells;
    for (int c = 0; c < Data().ColCount(); ++c) cells << Data().Cells(c, row);
    return cells;
  }
};

TEST_F(RemoveReactantTest, WithoutReactantsThereIsNothingToRemove) {
  boxes_.Answer(BoxResult::Ok);
  Plan().BitBtnRemoveReactantClick();
  EXPECT_EQ(boxes_.Texts(), QStringList({"There is no Reactant to remove"}));
  EXPECT_EQ(boxes_.Asked.size(), 1u) << "no dialog";
  EXPECT_EQ(boxes_.Asked[0].Caption, QStringLiteral("Information"));
}

TEST_F(RemoveReactantTest, RemovingTheMiddleReactantKeepsTheOthersAndDeletesTheComplexes) {
  ThreeReactants();
  Remove(QStringLiteral("L"));
  // The two spaces before the name are part of the expected text.
  EXPECT_EQ(boxes_.Texts(), QStringList({"You are sure to remove reactant  L"}));
  EXPECT_EQ(boxes_.Asked.back().Buttons, BoxButtons::YesNoCancel);
  EXPECT_EQ(boxes_.Asked.back().Caption, QStringLiteral("Confirm"));
  EXPECT_EQ(DataRow(0), QStringList({"no.", "Exp. Property", "A", "M"}));
  EXPECT_EQ(DataRow(2), QStringList({"2", "9", "12", "32"})) << "each column keeps its own values";
  // Seven columns remain, five fixed plus one for each remaining reactant, just as five remain
  // once the last reactant goes.
  EXPECT_EQ(Species().ColCount(), 7);
  EXPECT_EQ(Species().Cells(5, 0), QStringLiteral("A"));
  EXPECT_EQ(Species().Cells(6, 0), QStringLiteral("M"));
  // The remaining reactants' rows are rebuilt: A's row has 1 under A and 0 under M.
  EXPECT_EQ(Row(1), QStringList({"A", "0.0", "N", "?.?", "N", "1", "0"}));
  EXPECT_EQ(Row(2), QStringList({"M", "0.0", "N", "?.?", "N", "0", "1"}));
  EXPECT_EQ(Row(3), QStringList({"3", "", "", "", "", "", ""}));
  EXPECT_EQ(Row(4), QStringList({"4", "", "", "", "", "", ""})) << "the complexes go";
  // The numbered rows beyond those in use remain.
  EXPECT_EQ(Species().Cells(0, 100), QStringLiteral("100"));
  EXPECT_TRUE(Plan().Modified);
}

TEST_F(RemoveReactantTest, NamesAreComparedExactly) {
  ThreeReactants();
  boxes_.Asked.clear();
  bool stayed = false;
  boxes_.AnswerWindow(QDialog::Rejected, [&](QDialog& d) {
    auto& dialog = static_cast<TFormRemoveReactant&>(d);
    dialog.setResult(0);
    dialog.EditReactantName->setText(QStringLiteral("a"));
    boxes_.Answer(BoxResult::Ok);
    dialog.BitBtnOkClick();
    // A name that does not match leaves the dialog open with its result still 0; the Rejected
    // window answer then stands for the user closing it.
    stayed = dialog.result() != QDialog::Accepted;
  });
  Plan().BitBtnRemoveReactantClick();
  EXPECT_TRUE(stayed);
  // The lowercase "a" is refused even though "A" exists, so the names are compared with case.
  EXPECT_EQ(boxes_.Texts(), QStringList({"There is no Reactant named 'a'"}));
  EXPECT_EQ(Plan().ReactantNames(), QStringList({"A", "L", "M"}));
}

TEST_F(RemoveReactantTest, NoCancelOrTheCloseButtonChangeNothing) {
  ThreeReactants();
  // No and Cancel on the confirmation both leave the plan as it was.
  for (BoxResult answer : {BoxResult::No, BoxResult::Cancel}) Remove(QStringLiteral("A"), answer);
  // A valid name typed, but the dialog closed by its close button.
  boxes_.AnswerWindow(QDialog::Rejected,
                      [](QDialog& d) { static_cast<TFormRemoveReactant&>(d).EditReactantName->setText("M"); });
  Plan().BitBtnRemoveReactantClick();
  EXPECT_EQ(Plan().ReactantNames(), QStringList({"A", "L", "M"}));
  // The complex ALM is still in row 4, and data row 1 keeps all three reactant columns.
  EXPECT_EQ(Row(4).front(), QStringLiteral("ALM"));
  EXPECT_EQ(DataRow(1), QStringList({"1", "8", "11", "21", "31"}));
}

TEST_F(RemoveReactantTest, EnterActsAsOkAndEachShowingStartsEmpty) {
  ThreeReactants();
  boxes_.Asked.clear();
  QString seen = QStringLiteral("(not shown)");
  boxes_.AnswerWindow(QDialog::Accepted, [&seen](QDialog& d) {
    auto& dialog = static_cast<TFormRemoveReactant&>(d);
    seen = dialog.EditReactantName->text();
    dialog.setResult(0);
    dialog.EditReactantName->setText(QStringLiteral("M"));
    // The keypad Enter sent to the name field must accept the dialog the way Ok does.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier);
    QCoreApplication::sendEvent(dialog.EditReactantName, &enter);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  });
  boxes_.Answer(BoxResult::Yes);
  // Text left over from an earlier use; the dialog must clear it before showing, which seen
  // checks.
  FormRemoveReactant->EditReactantName->setText(QStringLiteral("left over"));
  Plan().BitBtnRemoveReactantClick();
  EXPECT_EQ(seen, QString());
  EXPECT_EQ(boxes_.Asked.front().Caption, QStringLiteral("Remove Reactant"));
  EXPECT_EQ(Plan().ReactantNames(), QStringList({"A", "L"}));
}

TEST_F(RemoveReactantTest, TheLastReactantCanGo) {
  AddReactant();
  Remove(QStringLiteral("A"));
  EXPECT_EQ(Data().ColCount(), 2);
  EXPECT_EQ(Species().ColCount(), 5);
  // With no reactant the species grid keeps only its five fixed columns, and row 1 is emptied but
  // keeps its number.
  EXPECT_EQ(Row(1), QStringList({"1", "", "", "", ""}));
  boxes_.Answer(BoxResult::Ok);
  // The test-data command then refuses to go on without a reactant.
  Plan().BitBtnTestDataClick();
  EXPECT_EQ(boxes_.Texts().back(), QStringLiteral("You must have at least ONE Reactant."));
}

}  // namespace
}  // namespace svx::test

/*
 * Tests the dialog that adds a reactant to the plan: its fixed look, how default names are chosen,
 * what it refuses, and how each added reactant grows the data and species grids. Each test presses
 * the plan's add button while the fixture's `boxes_` recorder answers the modal dialog through a
 * callback. That callback fills the name field and calls the Ok handler before the plan reads the
 * dialog's result. Refusals are checked through the recorded message texts, the
 * `E.ReactantRejected` count and an unchanged reactant list.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "PlanSupport.h"

namespace svx::test {
namespace {

class NewReactantTest : public PlanTest {
 protected:
  // Reads row 0 of the species grid across every column, so added reactant columns show up after
  // the five fixed headers.
  QStringList SpeciesHeaders() {
    QStringList h;
    for (int c = 0; c < Species().ColCount(); ++c) h << Species().Cells(c, 0);
    return h;
  }
  // Empty cells come back as empty strings, so a comparison also fixes the row's width.
  QStringList Row(int row) {
    QStringList cells;
    for (int c = 0; c < Species().ColCount(); ++c) cells << Species().Cells(c, row);
    return cells;
  }
  // Add Reactant whose dialog is answered by `act` and then closed by its close button.
  void AddRefused(const std::function<void(TFormNewReactant&)>& act) {
    // The final result is Rejected, as with the close button. Resetting the result first means
    // checks inside `act` see only what `BitBtnOkClick` did.
    boxes_.AnswerWindow(QDialog::Rejected, [act](QDialog& d) {
      d.setResult(0);  // as a showing starts
      act(static_cast<TFormNewReactant&>(d));
    });
    Plan().BitBtnAddReactantClick();
  }
};

TEST_F(NewReactantTest, TheDialog) {
  Plan();
  TFormNewReactant& d = *FormNewReactant;
  EXPECT_EQ(d.windowTitle(), QStringLiteral("New Reactant"));
  EXPECT_EQ(d.size(), QSize(328, 104));
  EXPECT_EQ(d.minimumSize(), d.maximumSize()) << "a fixed dialog frame";
  EXPECT_TRUE(d.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(d.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(d.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(d.LabelNameReactant->text(), QStringLiteral("Short Name for Reactant:"));
  EXPECT_TRUE(d.LabelNameReactant->font().bold());
  EXPECT_TRUE(d.LabelNameReactant->styleSheet().contains(QStringLiteral("navy")));
  EXPECT_EQ(d.EditReactantName->width(), 79);
  EXPECT_EQ(d.EditReactantName->maxLength(), 32767) << "no length limit of its own";
  EXPECT_EQ(d.BitBtnOk->text(), QStringLiteral("Ok"));
  EXPECT_TRUE(d.BitBtnOk->font().bold());
  // With neither default nor autoDefault set, Return typed in the name field is handled by the
  // field itself, as the Enter test below checks.
  EXPECT_FALSE(d.BitBtnOk->isDefault());
  EXPECT_FALSE(d.BitBtnOk->autoDefault()) << "Enter belongs to the name field";
  EXPECT_EQ(d.parentWidget(), &Plan());
}

TEST_F(NewReactantTest, TheFirstReactantIsA) {
  AddReactant();
  EXPECT_EQ(Data().ColCount(), 3);
  EXPECT_EQ(Data().Cells(0, 0), QStringLiteral("no."));
  EXPECT_EQ(Data().Cells(1, 0), QStringLiteral("Exp. Property"));
  EXPECT_EQ(Data().Cells(2, 0), QStringLiteral("A"));
  EXPECT_EQ(SpeciesHeaders(), QStringList({"Species", "Log BETA", "Fit: Y/N", "NMR Shift", "Fit: Y/N", "A"}));
  // The new reactant's own column holds 1, so its row describes the free reactant.
  EXPECT_EQ(Row(1), QStringList({"A", "0.0", "N", "?.?", "N", "1"}));
  EXPECT_EQ(Row(2), QStringList({"2", "", "", "", "", ""}));
  EXPECT_EQ(E.ReactantRejected, 0);
  const RecordedBox& shown = boxes_.Asked.back();
  EXPECT_EQ(shown.Kind, BoxKind::Window);
  EXPECT_EQ(shown.WindowName, QStringLiteral("FormNewReactant"));
  EXPECT_EQ(shown.Caption, QStringLiteral("New Reactant"));
}

TEST_F(NewReactantTest, ASecondReactantNamedL) {
  AddReactant();
  AddReactant(QStringLiteral("L"));
  EXPECT_EQ(Data().Cells(2, 0), QStringLiteral("A"));
  EXPECT_EQ(Data().Cells(3, 0), QStringLiteral("L"));
  EXPECT_EQ(SpeciesHeaders().mid(5), QStringList({"A", "L"}));
  // Each reactant row has 1 in its own column and 0 in every other reactant's column.
  EXPECT_EQ(Row(1), QStringList({"A", "0.0", "N", "?.?", "N", "1", "0"}));
  EXPECT_EQ(Row(2), QStringList({"L", "0.0", "N", "?.?", "N", "0", "1"}));
}

TEST_F(NewReactantTest, ANewReactantsRowGoesBeforeTheComplexes) {
  AddReactant();
  AddReactant(QStringLiteral("L"));
  const QStringList complex = {"AL", "4.5", "Y", "8", "N", "1", "1"};
  // Rows 3 and 4 become complexes. The new reactant H must be inserted above them, at row 3.
  for (int c = 0; c < complex.size(); ++c) Species().SetCells(c, 3, complex[c]);
  Species().SetCells(1, 4, QStringLiteral("6"));
  Species().SetCells(5, 4, QStringLiteral("1"));
  Species().SetCells(6, 4, QStringLiteral("2"));
  Species().SetCells(0, 4, QStringLiteral("AL2"));
  Data().SetCells(2, 1, QStringLiteral("0.001"));
  AddReactant(QStringLiteral("H"));
  // The new H column gets 1 for H and 0 for the earlier reactants A and L.
  EXPECT_EQ(Row(3), QStringList({"H", "0.0", "N", "?.?", "N", "0", "0", "1"}));
  EXPECT_EQ(Row(4), QStringList({"AL", "4.5", "Y", "8", "N", "1", "1", ""})) << "the complex moved down, whole";
  // Complex rows get an empty cell in the new column, not 0, as row 4 shows too.
  EXPECT_EQ(Row(5), QStringList({"AL2", "6", "", "", "", "1", "2", ""}));
  EXPECT_EQ(Row(6).front(), QStringLiteral("6")) << "empty rows keep their own number";
  // The grid has a header plus 100 numbered species rows, and the insertion does not grow it.
  EXPECT_EQ(Species().Cells(0, 100), QStringLiteral("100"));
  EXPECT_EQ(Species().RowCount(), 101);
  EXPECT_EQ(Row(1).mid(5), QStringList({"1", "0", "0"}));
  EXPECT_EQ(Data().Cells(2, 1), QStringLiteral("0.001")) << "the data grid keeps its cells";
  EXPECT_EQ(Data().Cells(4, 0), QStringLiteral("H"));
  EXPECT_EQ(Data().Cells(4, 1), QString());
}

TEST_F(NewReactantTest, DefaultNamesRunThroughTheCharacterSet) {
  // Default names follow consecutive character codes from 'A': names[26] is 'A'+26, which is '[',
  // and names[49] is 'A'+49, which is 'r'.
  for (int n = 1; n <= 50; ++n) AddReactant();
  const QStringList names = Plan().ReactantNames();
  ASSERT_EQ(names.size(), 50);
  EXPECT_EQ(names[0], QStringLiteral("A"));
  EXPECT_EQ(names[25], QStringLiteral("Z"));
  EXPECT_EQ(names[26], QStringLiteral("[")) << "the 27th";
  EXPECT_EQ(names[49], QStringLiteral("r")) << "the 50th";
  // Two fixed data columns plus 50 reactants give 52. Five fixed species columns plus 50 give 55.
  EXPECT_EQ(Data().ColCount(), 52);
  EXPECT_EQ(Species().ColCount(), 55);
  for (int r = 1; r <= 50; ++r) EXPECT_EQ(Species().Cells(0, r), names[r - 1]);

  // The 51st is refused: the dialog stays open until its close button.
  boxes_.Asked.clear();
  // Ok is pressed inside the dialog while the limit message is answered. The dialog stays open, so
  // the recorder's Rejected result closes it.
  AddRefused([this](TFormNewReactant& d) {
    boxes_.Answer(BoxResult::Ok);
    d.BitBtnOkClick();
    EXPECT_NE(d.result(), QDialog::Accepted);
  });
  EXPECT_EQ(boxes_.Texts(), QStringList({"Maximal number of Reactants = 50."}));
  EXPECT_EQ(boxes_.Asked.back().Caption, QStringLiteral("Information"));
  EXPECT_EQ(E.ReactantRejected, 1);
  EXPECT_EQ(Plan().ReactantCount(), 50);
}

TEST_F(NewReactantTest, TheDefaultNameSkipsANameInUse) {
  AddReactant(QStringLiteral("B"));
  // 'A' is not chosen here. With B present the default is C, and with B, C, E and D present it is
  // F, so a name in use is stepped past rather than the gap being filled.
  AddReactant();
  AddReactant(QStringLiteral("E"));
  AddReactant(QStringLiteral("D"));
  AddReactant();
  EXPECT_EQ(Plan().ReactantNames(), QStringList({"B", "C", "E", "D", "F"}));
}

TEST_F(NewReactantTest, ADuplicateNameOrASlashIsRefusedAndTheDialogStays) {
  AddReactant(QStringLiteral("L"));
  const std::pair<const char*, const char*> cases[] = {{"L", "There is already a Reactant named 'L'"},
                                                       {"A", "There is already a Reactant named 'A'"},
                                                       {"L/2", "A Reactant name cannot hold '/'"},
                                                       {"/", "A Reactant name cannot hold '/'"}};
  AddReactant(QStringLiteral("A"));
  for (const auto& [name, box] : cases) {
    boxes_.Asked.clear();
    bool stayed = false;
    // Capturing `name` by copy is needed because a structured binding cannot be captured directly
    // by a lambda under C++17.
    boxes_.AnswerWindow(QDialog::Rejected, [&, name = name](QDialog& d) {
      auto& dialog = static_cast<TFormNewReactant&>(d);
      dialog.setResult(0);
      dialog.EditReactantName->setText(QString::fromLatin1(name));
      boxes_.Answer(BoxResult::Ok);
      dialog.BitBtnOkClick();
      stayed = dialog.result() != QDialog::Accepted;
    });
    Plan().BitBtnAddReactantClick();
    EXPECT_TRUE(stayed) << name;
    EXPECT_EQ(boxes_.Texts(), QStringList({QString::fromLatin1(box)}));
  }
  EXPECT_EQ(Plan().ReactantNames(), QStringList({"L", "A"}));
  // Case counts: "l" is another name.
  AddReactant(QStringLiteral("l"));
  EXPECT_EQ(Plan().ReactantNames(), QStringList({"L", "A", "l"}));
}

TEST_F(NewReactantTest, AllSpeciesRowsInUseRefuseANewReactant) {
  AddReactant();
  // A value in the last species row marks it as used, leaving no free row for the new reactant's
  // species.
  Species().SetCells(1, 100, QStringLiteral("3"));
  AddRefused([this](TFormNewReactant& d) {
    boxes_.Answer(BoxResult::Ok);
    d.BitBtnOkClick();
  });
  EXPECT_EQ(boxes_.Texts(), QStringList({"Maximal number of Species = 100."}));
  EXPECT_EQ(E.ReactantRejected, 1);
  EXPECT_EQ(Plan().ReactantCount(), 1);
  EXPECT_EQ(Species().Cells(1, 100), QStringLiteral("3")) << "the last species stays";
}

TEST_F(NewReactantTest, TheCloseButtonIsNoOk) {
  AddReactant();
  Plan().Modified = false;
  // The name is typed but Ok is never pressed. The Rejected result must leave the reactants, the
  // species columns and the Modified flag untouched.
  boxes_.AnswerWindow(QDialog::Rejected,
                      [](QDialog& d) { static_cast<TFormNewReactant&>(d).EditReactantName->setText("Q"); });
  Plan().BitBtnAddReactantClick();
  EXPECT_EQ(Plan().ReactantNames(), QStringList({"A"}));
  EXPECT_EQ(Species().ColCount(), 6);
  EXPECT_FALSE(Plan().Modified);
}

TEST_F(NewReactantTest, EnterInTheNameFieldAddsExactlyOneReactant) {
  int accepted = 0;
  boxes_.AnswerWindow(QDialog::Accepted, [&accepted](QDialog& d) {
    auto& dialog = static_cast<TFormNewReactant&>(d);
    // Counts accepted signals, so a Return press and release pair that accepted twice would fail
    // the check.
    QObject::connect(&dialog, &QDialog::accepted, [&accepted] { ++accepted; });
    dialog.EditReactantName->setText(QStringLiteral("M"));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(dialog.EditReactantName, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(dialog.EditReactantName, &release);
    // The dialog object is reused for later showings, so the counting connection is removed before
    // this callback's locals go out of scope.
    QObject::disconnect(&dialog, &QDialog::accepted, nullptr, nullptr);
  });
  Plan().BitBtnAddReactantClick();
  EXPECT_EQ(accepted, 1);
  EXPECT_EQ(Plan().ReactantNames(), QStringList({"M"}));
  EXPECT_FALSE(FormNewReactant->EditReactantNameKeyDown(65)) << "other keys are the field's";
}

TEST_F(NewReactantTest, EachShowingStartsEmptyAndAnAddClearsThePlot) {
  AddReactant(QStringLiteral("first"));
  // A sentinel value, so a dialog that was never shown leaves a visible difference.
  QString seen = QStringLiteral("(not shown)");
  boxes_.AnswerWindow(QDialog::Rejected, [&seen](QDialog& d) {
    seen = static_cast<TFormNewReactant&>(d).EditReactantName->text();
  });
  // The title is changed before showing. The recorded caption shows that each showing restores
  // "New Reactant".
  FormNewReactant->setWindowTitle(QStringLiteral("something else"));
  Plan().BitBtnAddReactantClick();
  EXPECT_EQ(seen, QString());
  EXPECT_EQ(boxes_.Asked.back().Caption, QStringLiteral("New Reactant"));

  // A picture and the shown flag are set so the next add can be seen clearing both and marking the
  // plan modified.
  Plan().PaintBoxFitCurve->Picture = QImage(436, 226, QImage::Format_RGB32);
  Plan().CurveShown = true;
  Plan().Modified = false;
  AddReactant();
  EXPECT_FALSE(Plan().CurveShown);
  EXPECT_TRUE(Plan().PaintBoxFitCurve->Picture.isNull());
  EXPECT_TRUE(Plan().Modified);
}

}  // namespace
}  // namespace svx::test

/*
 * Exercises the start-calculation dialog TStartCalcDlg. The fixture builds the main window in a
 * temporary folder and drives each showing with a prepared action. When shown, the dialog fills
 * its method list and its input and output lists from the folder, and on the first showing of a
 * program run it reads the history file. It filters the keys typed into the report field and
 * checks the one-by-one Delta RF value. On OK it writes the input and report names to IN.IN and
 * updates the status bar and the Method menu. Edit and View open the chosen file in an editor
 * window of the main form.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTextEdit>

#include <cerrno>
#include <cfloat>
#include <cstring>
#include <filesystem>
#include <functional>
#include <tuple>
#include <vector>

#include "Application.h"
#include "Calculat.h"
#include "MDIEdit.h"
#include "MDIFrame.h"
#include "RunCommand.h"
#include "SmallFileSystem.h"
#include "WorkbenchSupport.h"

namespace svx::test {
namespace {

namespace fs = std::filesystem;

// The texts of all items, in list order.
QStringList Items(const QComboBox* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
  return items;
}

// A choice from the list, as the user makes it.
void Choose(QComboBox* list, const QString& item) {
  const int index = list->findText(item, Qt::MatchExactly | Qt::MatchCaseSensitive);
  ASSERT_GE(index, 0) << item.toStdString();
  list->setCurrentIndex(index);
  // setCurrentIndex alone does not emit activated, which Qt sends only for user choices, so it is
  // emitted here to run the dialog's handler.
  emit list->activated(index);
}

void Key(QWidget* to, int key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QCoreApplication::sendEvent(to, &press);
}

// Typed character by character over the whole text of the list's field. The
// keys go to the list, as they do while it has the focus.
void Type(QComboBox* list, const QString& text) {
  list->lineEdit()->selectAll();
  // A letter's Qt key code is its uppercase code, while the event text carries the real character.
  // Selecting all first makes the first key replace the old text.
  for (QChar c : text) Key(list, c.toUpper().unicode(), QString(c));
}

// OK clicked: whether the dialog stays open.
bool OkKeepsItOpen(TStartCalcDlg& d) {
  bool finished = false;
  // finished fires on both accept and reject. The connection is removed afterwards, so the
  // lambda's reference to the local flag cannot outlive it.
  const QMetaObject::Connection c = QObject::connect(&d, &QDialog::finished, [&finished] { finished = true; });
  d.BitBtnOk->click();
  QObject::disconnect(c);
  return !finished;
}

class StartDialogTest : public RunWindowsTest {
 protected:
  // The main window first: it sets the run state's defaults when it is made.
  StartDialogTest() {
    SetApplicationTitle(QStringLiteral("Solvarix"));
    Form();
  }

  void Touch(const std::string& name) { WriteFile(file(name), "x\r\n"); }
  // The content of IN.IN, or "(none)" when it was never written.
  std::string InIn() const { return fs::exists(file("IN.IN")) ? ReadFile(file("IN.IN")) : "(none)"; }
  FitMethod Checked() { return CheckedMethod(Form()); }
  // The dialog shown once more and closed by `act`, which meets `boxes`
  // message boxes (answered OK); the dialog's answer.
  int Show(std::function<void(TStartCalcDlg&)> act, int boxes = 0) {
    // The action runs while the dialog is shown, each expected message box gets a prepared Ok, and
    // Execute's result is returned.
    AnswerStartDialog(std::move(act));
    for (int i = 0; i < boxes; ++i) boxes_.Answer(BoxResult::Ok);
    return Dlg().Execute();
  }
};

TEST_F(StartDialogTest, ControlsTextsAndHints) {
  TStartCalcDlg& d = Dlg();
  EXPECT_EQ(d.windowTitle(), QStringLiteral("START CALCULATIONS"));
  EXPECT_EQ(d.parentWidget(), &Form());
  EXPECT_EQ(d.LabelMethod->text(), QStringLiteral("Fitting method:"));
  EXPECT_EQ(d.LabelInput->text(), QStringLiteral("Input file:"));
  EXPECT_EQ(d.LabelOutput->text(), QStringLiteral("Output file:"));
  EXPECT_EQ(d.BitBtnInpEdit->text(), QStringLiteral("Edit"));
  EXPECT_EQ(d.BitBtnInpEdit->toolTip(), QStringLiteral("Highlighted input file to edit "));
  EXPECT_EQ(d.BitBtnOut->text(), QStringLiteral("View"));
  EXPECT_EQ(d.BitBtnOut->toolTip(), QStringLiteral("Highlighted output file to view"));
  EXPECT_EQ(d.CheckBoxOne->text(), QStringLiteral("Fit Vars one by one; Delta RF:"));
  EXPECT_FALSE(d.CheckBoxOne->isChecked());
  EXPECT_EQ(d.EditOne->text(), QStringLiteral("1.0e-6"));
  EXPECT_EQ(d.EditOne->toolTip(), QStringLiteral("Hamilton's R-Factor change"));
  EXPECT_EQ(d.BitBtnOk->text(), QStringLiteral("OK"));
  EXPECT_TRUE(d.BitBtnOk->isDefault());
  EXPECT_EQ(d.BitBtnCancel->text(), QStringLiteral("Cancel"));
  for (QPushButton* b : {d.BitBtnInpEdit, d.BitBtnOut, d.BitBtnOk, d.BitBtnCancel}) {
    EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();
  }
  EXPECT_FALSE(d.ComboBoxMethod->isEditable());
  EXPECT_FALSE(d.ComboBoxInput->isEditable());
  // Only the output list can be typed into; the method and input lists offer existing choices
  // only.
  EXPECT_TRUE(d.ComboBoxOutput->isEditable()) << "a report name may be typed";
  EXPECT_EQ(d.ComboBoxInput->maxVisibleItems(), 9);
  EXPECT_EQ(d.ComboBoxOutput->maxVisibleItems(), 9);
  EXPECT_EQ(d.ComboBoxMethod->count(), 0) << "filled at showing";
  // Never shown, so nothing reaches them.
  for (QWidget* hidden : {static_cast<QWidget*>(d.LabelStep), static_cast<QWidget*>(d.EditStep),
                          static_cast<QWidget*>(d.ButtonHelp)}) {
    EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
  }
  EXPECT_EQ(d.ButtonHelp->text(), QStringLiteral("&Help"));
}

TEST_F(StartDialogTest, ListsMatchWithoutRegardToCaseAndSortWithoutRegardToCase) {
  // Input takes only names ending in a dot and DAT or SQD, in any case, so "DAT" and "f.DATA" are
  // left out; output takes names ending in .OUT.
  for (const char* name : {"c.DAT", "B.SQD", "a.DAT", "e.dat", "x.txt", "RUN.out", "b.OUT", "DAT", "f.DATA"}) {
    Touch(name);
  }
  fs::create_directory(file("D.Dat"));  // folders count as entries
  Show([](TStartCalcDlg& d) {
    EXPECT_EQ(Items(d.ComboBoxMethod), QStringList({"Gradient", "Simplex", "Monte Carlo"}));
    // The input list sorts without regard to case: a, B, c, D, e. CURRENT.OUT is listed without
    // being touched here, because it already stands in the fixture's folder.
    EXPECT_EQ(Items(d.ComboBoxInput), QStringList({"a.DAT", "B.SQD", "c.DAT", "D.Dat", "e.dat"}));
    EXPECT_EQ(Items(d.ComboBoxOutput), QStringList({"b.OUT", "CURRENT.OUT", "RUN.out"}));
    d.OnClickCalcel();
  });
}

TEST_F(StartDialogTest, TheSelectionIsTheExactNameOrElseTheFirstItem) {
  for (const char* name : {"a.DAT", "B.SQD", "c.DAT", "RUN.OUT"}) Touch(name);
  struct Case {
    const char* input;
    const char* output;
    int inputIndex;
    const char* inputAfter;
    int outputIndex;
    const char* outputAfter;
  };
  // Each row holds the stored names, the expected list indexes and the names stored after Cancel.
  // A name that matches no item exactly selects item 0, and that item becomes the stored name,
  // even on Cancel. Outputs sort as CURRENT.OUT, RUN.OUT.
  const Case cases[] = {
      {"c.DAT", "RUN.OUT", 2, "c.DAT", 1, "RUN.OUT"},
      {"C.DAT", "run.out", 0, "a.DAT", 0, "CURRENT.OUT"},  // the match is case-sensitive
      {"B.SQD", "CURRENT.OUT", 1, "B.SQD", 0, "CURRENT.OUT"},
      {"TEST.DAT", "", 0, "a.DAT", 0, "CURRENT.OUT"},
  };
  // Clearing HistoryPending keeps the history file from overriding the names set in each row.
  E.HistoryPending = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    E.SelectedInputFile = c.input;
    E.SelectedOutputFile = c.output;
    Show([&](TStartCalcDlg& d) {
      EXPECT_EQ(d.ComboBoxInput->currentIndex(), c.inputIndex);
      EXPECT_EQ(d.ComboBoxOutput->currentIndex(), c.outputIndex);
      EXPECT_EQ(d.ComboBoxOutput->currentText().toStdString(), c.outputAfter);
      d.OnClickCalcel();
    });
    EXPECT_EQ(E.SelectedInputFile, c.inputAfter);
    EXPECT_EQ(E.SelectedOutputFile, c.outputAfter);
  }
}

TEST_F(StartDialogTest, EmptyListsSelectNothingAndOkCancelsAfterWritingEmptyNames) {
  Form();
  fs::remove(file("CURRENT.OUT"));
  E.HistoryPending = 0;
  EXPECT_EQ(Show([](TStartCalcDlg& d) {
              EXPECT_EQ(d.ComboBoxInput->count(), 0);
              EXPECT_EQ(d.ComboBoxOutput->count(), 0);
              EXPECT_EQ(d.ComboBoxInput->currentIndex(), -1);
              // This refusal uses up the one expected box.
              EXPECT_TRUE(OkKeepsItOpen(d)) << "no report name";
              Type(d.ComboBoxOutput, QStringLiteral("RUN"));
              // With the report named RUN, OK still writes IN.IN with an empty input line, yet the
              // dialog is expected to end Rejected.
              d.BitBtnOk->click();
            }, 1),
            QDialog::Rejected);
  EXPECT_EQ(E.SelectedInputFile, "");
  EXPECT_EQ(E.SelectedOutputFile, "RUN.OUT");
  EXPECT_EQ(InIn(), "\r\nRUN.OUT\r\n");
}

TEST_F(StartDialogTest, ChoicesFromTheListsBecomeTheSelection) {
  for (const char* name : {"a.DAT", "b.DAT", "RUN.OUT"}) Touch(name);
  Show([](TStartCalcDlg& d) {
    Choose(d.ComboBoxInput, QStringLiteral("b.DAT"));
    Choose(d.ComboBoxOutput, QStringLiteral("RUN.OUT"));
    d.OnClickCalcel();
  });
  EXPECT_EQ(E.SelectedInputFile, "b.DAT");
  EXPECT_EQ(E.SelectedOutputFile, "RUN.OUT");
  EXPECT_EQ(InIn(), "(none)") << "Cancel writes nothing";
}

// The history file.

TEST_F(StartDialogTest, TheHistoryIsReadAtTheFirstShowingWithItsFailureRules) {
  struct Case {
    const char* name;
    const char* history;  // nullptr: no file
    const char* input;
    const char* output;
    int indexAfterHistory;
    FitMethod method;
  };
  const Case cases[] = {
      {"missing", nullptr, "TEST.DAT", "CURRENT.OUT", -1, FitMethod::Gradient},
      {"complete", "a.DAT\r\nRUN.OUT\r\n2\r\n", "a.DAT", "RUN.OUT", 2, FitMethod::MonteCarlo},
      {"gradient, LF only", "a.DAT\nRUN.OUT\n0\n", "a.DAT", "RUN.OUT", 0, FitMethod::Gradient},
      {"index with blanks", "a.DAT\r\nRUN.OUT\r\n 1 \r\n", "a.DAT", "RUN.OUT", 1, FitMethod::Simplex},
      {"third line 5", "a.DAT\r\nRUN.OUT\r\n5\r\n", "a.DAT", "RUN.OUT", -1, FitMethod::Gradient},
      {"third line -1", "a.DAT\r\nRUN.OUT\r\n-1\r\n", "a.DAT", "RUN.OUT", -1, FitMethod::Gradient},
      {"third line x", "a.DAT\r\nRUN.OUT\r\nx\r\n", "a.DAT", "RUN.OUT", 1, FitMethod::Simplex},
      {"third line empty", "a.DAT\r\nRUN.OUT\r\n\r\n", "a.DAT", "RUN.OUT", 1, FitMethod::Simplex},
      {"one line", "a.DAT\r\n", "a.DAT", "CURRENT.OUT", 1, FitMethod::Simplex},
      {"two lines", "a.DAT\r\nRUN.OUT", "a.DAT", "RUN.OUT", 1, FitMethod::Simplex},
      {"empty file", "", "TEST.DAT", "CURRENT.OUT", 1, FitMethod::Simplex},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    E.SelectedInputFile = "TEST.DAT";
    E.SelectedOutputFile = "CURRENT.OUT";
    // HistoryPending is set again for every row, so each LoadHistory call actually reads the file.
    E.HistoryPending = 1;
    fs::remove(file("Solvarix.INP"));
    if (c.history != nullptr) WriteFile(file("Solvarix.INP"), c.history);
    // Whatever was checked before.
    CheckMethod(Form(), c.method == FitMethod::MonteCarlo ? FitMethod::Simplex : FitMethod::MonteCarlo);
    // The list is refilled and left unselected, as it stands when the dialog is shown, so the
    // index afterwards reflects only the history.
    Dlg().ComboBoxMethod->clear();
    for (const char* m : {"Gradient", "Simplex", "Monte Carlo"}) Dlg().ComboBoxMethod->addItem(QString::fromLatin1(m));
    Dlg().ComboBoxMethod->setCurrentIndex(-1);
    Dlg().LoadHistory();
    EXPECT_EQ(Dlg().ComboBoxMethod->currentIndex(), c.indexAfterHistory);
    EXPECT_EQ(Checked(), c.method);
    EXPECT_EQ(E.SelectedInputFile, c.input);
    EXPECT_EQ(E.SelectedOutputFile, c.output);
  }
  EXPECT_TRUE(boxes_.Asked.empty()) << "no message";
}

TEST_F(StartDialogTest, TheHistoryIsReadOncePerProgramRun) {
  for (const char* name : {"a.DAT", "b.DAT"}) Touch(name);
  WriteFile(file("Solvarix.INP"), "a.DAT\r\nCURRENT.OUT\r\n2\r\n");
  ASSERT_EQ(E.HistoryPending, 1) << "set when the main window is made";
  Show([this](TStartCalcDlg& d) {
    EXPECT_EQ(d.ComboBoxInput->currentText(), QStringLiteral("a.DAT"));
    EXPECT_EQ(d.ComboBoxMethod->currentText(), QStringLiteral("Monte Carlo"));
    EXPECT_EQ(Checked(), FitMethod::MonteCarlo);
    d.OnClickCalcel();
  });
  // The first showing cleared HistoryPending, so the rewritten file below is never read.
  EXPECT_EQ(E.HistoryPending, 0);
  WriteFile(file("Solvarix.INP"), "b.DAT\r\nCURRENT.OUT\r\n0\r\n");
  // The second showing must take its method from this Method menu choice.
  Form().MethodSimplexItemClick();
  Show([](TStartCalcDlg& d) {
    EXPECT_EQ(d.ComboBoxInput->currentText(), QStringLiteral("a.DAT")) << "not read again";
    EXPECT_EQ(d.ComboBoxMethod->currentText(), QStringLiteral("Simplex")) << "the Method menu's choice";
    d.OnClickCalcel();
  });
}

TEST_F(StartDialogTest, AnUnreadableHistoryMakesSimplexTheMethodAtTheFirstShowing) {
  WriteFile(file("Solvarix.INP"), "TEST.DAT\r\nCURRENT.OUT\r\nx\r\n");
  Form().MethodMonteCarloItemClick();
  Show([](TStartCalcDlg& d) {
    // Index 1 is Simplex, overriding the Monte Carlo chosen in the menu.
    EXPECT_EQ(d.ComboBoxMethod->currentIndex(), 1);
    d.OnClickCalcel();
  });
  EXPECT_EQ(Checked(), FitMethod::Simplex);
}

// A FIFO in the history's place is no history: the first showing neither
// waits for a writer nor reads it, and the end of the session leaves it.
TEST_F(StartDialogTest, AHistoryThatIsNoFileIsUnreadableAndNeverWaitedFor) {
  Touch("TEST.DAT");
  // A named pipe stands in the history's place. Opening a FIFO for reading blocks until a writer
  // appears, which Waited reports.
  FifoGuard fifo(file("Solvarix.INP"));
  ASSERT_TRUE(fifo.Made());
  Form().MethodMonteCarloItemClick();
  Show([](TStartCalcDlg& d) {
    EXPECT_EQ(d.ComboBoxMethod->currentIndex(), 1) << "as an unreadable history";
    d.BitBtnOk->click();
  });
  // Writing the history at the end of the session must leave the FIFO in place rather than replace
  // it.
  Form().SaveHistory();
  EXPECT_FALSE(fifo.Waited()) << "the start dialog waited for a writer of the FIFO";
  EXPECT_TRUE(fs::is_fifo(file("Solvarix.INP"))) << "the history writer replaced it";
  EXPECT_TRUE(boxes_.Texts().isEmpty()) << "no message";
}

TEST_F(StartDialogTest, TheMethodListIsWhatTheHistoryWriterKeeps) {
  Touch("TEST.DAT");
  E.HistoryPending = 0;
  Show([](TStartCalcDlg& d) {
    d.ComboBoxMethod->setCurrentIndex(2);
    d.BitBtnOk->click();
  });
  Form().SaveHistory();
  // The lines are the input name, the report name and method index 2 for Monte Carlo, each ended
  // by CRLF.
  EXPECT_EQ(ReadFile(file("Solvarix.INP")), "TEST.DAT\r\nCURRENT.OUT\r\n2\r\n");
}

// Report name.

TEST_F(StartDialogTest, TheReportIsNamedByThePartBeforeItsFirstPoint) {
  Touch("TEST.DAT");
  Touch("RUN.OUT");
  E.HistoryPending = 0;
  struct Case {
    const char* typed;
    const char* report;
  };
  // The report name is the part before the first point plus ".OUT": "RUN.2.OUT" gives RUN.OUT,
  // "new.txt" gives new.OUT and "a." gives a.OUT.
  const Case cases[] = {{"RUN.2.OUT", "RUN.OUT"}, {"RUN", "RUN.OUT"}, {"new.txt", "new.OUT"}, {"a.", "a.OUT"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(Show([&](TStartCalcDlg& d) {
                Type(d.ComboBoxOutput, QString::fromLatin1(c.typed));
                d.BitBtnOk->click();
                // The new report is appended to the list and selected.
                EXPECT_EQ(Items(d.ComboBoxOutput).last().toStdString(), c.report);
                EXPECT_EQ(d.ComboBoxOutput->currentIndex(), d.ComboBoxOutput->count() - 1);
              }),
              QDialog::Accepted);
    EXPECT_EQ(E.SelectedOutputFile, c.report);
    EXPECT_EQ(InIn(), std::string("TEST.DAT\r\n") + c.report + "\r\n");
  }
}

TEST_F(StartDialogTest, ChoosingAListedReportListsItTwice) {
  Touch("TEST.DAT");
  Touch("RUN.OUT");
  E.HistoryPending = 0;
  Show([](TStartCalcDlg& d) {
    Choose(d.ComboBoxOutput, QStringLiteral("RUN.OUT"));
    d.BitBtnOk->click();
    // The report is appended even when it is already listed, so RUN.OUT appears twice.
    EXPECT_EQ(Items(d.ComboBoxOutput), QStringList({"CURRENT.OUT", "RUN.OUT", "RUN.OUT"}));
    EXPECT_EQ(d.ComboBoxOutput->currentIndex(), 2);
  });
  EXPECT_EQ(InIn(), "TEST.DAT\r\nRUN.OUT\r\n");
}

TEST_F(StartDialogTest, EnterAndDoubleClickNameTheReportAndLeaveTheDialogOpen) {
  Touch("TEST.DAT");
  E.HistoryPending = 0;
  Show([this](TStartCalcDlg& d) {
    d.show();  // so that a key the field lets through would reach the default button
    QLineEdit* field = d.ComboBoxOutput->lineEdit();
    Type(d.ComboBoxOutput, QStringLiteral("A.B.C"));
    // Return sent to the list turns "A.B.C" into A.OUT and stores it, without closing the dialog
    // or writing IN.IN.
    Key(d.ComboBoxOutput, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(Items(d.ComboBoxOutput), QStringList({"CURRENT.OUT", "A.OUT"}));
    EXPECT_EQ(d.ComboBoxOutput->currentText(), QStringLiteral("A.OUT"));
    EXPECT_EQ(E.SelectedOutputFile, "A.OUT");
    EXPECT_EQ(InIn(), "(none)") << "Enter is not OK";

    Type(d.ComboBoxOutput, QStringLiteral("Z.X"));
    // Enter straight to the field, and the numeric pad's Enter, name it too.
    Key(field, Qt::Key_Enter, QStringLiteral("\r"));
    EXPECT_EQ(Items(d.ComboBoxOutput), QStringList({"CURRENT.OUT", "A.OUT", "Z.OUT"}));
    Type(d.ComboBoxOutput, QStringLiteral("Z.X"));
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), field->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(field, &dbl);
    // The double-click names Z.OUT again, so it is appended a second time.
    EXPECT_EQ(Items(d.ComboBoxOutput), QStringList({"CURRENT.OUT", "A.OUT", "Z.OUT", "Z.OUT"}));
    EXPECT_EQ(E.SelectedOutputFile, "Z.OUT");

    // An empty field names nothing.
    field->clear();
    d.OnDblClickOutputFile();
    EXPECT_EQ(d.ComboBoxOutput->count(), 4);
    d.OnClickCalcel();
  });
}

TEST_F(StartDialogTest, TheKeyFilterKeepsOnlyWhatAPlainFileNameHolds) {
  // Every character of Latin-1 that may be typed: kept exactly when the filter says so.
  for (int code = 32; code < 256; ++code) {
    const QChar c(code);
    // Kept are ASCII letters and digits, '-', '.', '_' and '`'; every other code from 32 to 255,
    // accented letters included, is refused.
    const bool kept = c == '-' || c == '.' || c == '_' || c == '`' || (c >= '0' && c <= '9') ||
                      (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    EXPECT_EQ(IsReportNameChar(c), kept) << code;
  }
  E.HistoryPending = 0;
  Show([](TStartCalcDlg& d) {
    QLineEdit* field = d.ComboBoxOutput->lineEdit();
    Type(d.ComboBoxOutput, QStringLiteral("my run;1 (new)\u00e9.OUT"));
    // Blanks, ';', the parentheses and 'é' are dropped, so "my run;1 (new)é.OUT" becomes
    // "myrun1new.OUT".
    EXPECT_EQ(field->text(), QStringLiteral("myrun1new.OUT"));
    // Editing keys pass.
    Key(d.ComboBoxOutput, Qt::Key_Backspace, QStringLiteral("\b"));
    EXPECT_EQ(field->text(), QStringLiteral("myrun1new.OU"));
    d.OnClickCalcel();
  });
}

// Editing keys do in the report field what they do in any edit field, also
// with the text that X11 gives them (Delete carries U+007F).
TEST_F(StartDialogTest, TheReportFieldTakesEveryEditingKey) {
  struct Case {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* text;
    int selectFrom, selectTo;  // a selection, or the caret where both are equal
  };
  // Each key goes both to a plain QLineEdit holding the same text and selection and to the report
  // list. The report field must end with the same text and caret as the plain field.
  const Case cases[] = {
      {"Delete", Qt::Key_Delete, Qt::NoModifier, "\x7f", 0, 0},
      {"Delete over a selection", Qt::Key_Delete, Qt::NoModifier, "\x7f", 1, 4},
      {"Shift+Delete", Qt::Key_Delete, Qt::ShiftModifier, "\x7f", 0, 3},
      {"Ctrl+Delete", Qt::Key_Delete, Qt::ControlModifier, "\x7f", 0, 0},
      {"Ctrl+Delete without text", Qt::Key_Delete, Qt::ControlModifier, "", 5, 5},
      {"Backspace", Qt::Key_Backspace, Qt::NoModifier, "\b", 4, 4},
      {"Ctrl+Backspace", Qt::Key_Backspace, Qt::ControlModifier, "\x7f", 8, 8},
      {"Home", Qt::Key_Home, Qt::NoModifier, "", 8, 8},
  };
  E.HistoryPending = 0;
  Show([&](TStartCalcDlg& d) {
    QLineEdit* field = d.ComboBoxOutput->lineEdit();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // What the key does in an edit field of its own.
      QLineEdit plain;
      for (QLineEdit* edit : {field, &plain}) {
        edit->setText(QStringLiteral("RUN2.OUT"));
        // A zero-length selection selects nothing, so the caret is then placed explicitly.
        edit->setSelection(c.selectFrom, c.selectTo - c.selectFrom);
        if (c.selectFrom == c.selectTo) edit->setCursorPosition(c.selectFrom);
      }
      Key(&plain, c.key, QString::fromLatin1(c.text), c.modifiers);
      Key(d.ComboBoxOutput, c.key, QString::fromLatin1(c.text), c.modifiers);
      // The key must change the text or move the caret, so a key swallowed by both fields cannot
      // pass unnoticed.
      EXPECT_NE(plain.text() + QString::number(plain.cursorPosition()), QStringLiteral("RUN2.OUT8"))
          << "the key does something";
      EXPECT_EQ(field->text(), plain.text());
      EXPECT_EQ(field->cursorPosition(), plain.cursorPosition());
    }
    // A character that cannot stand in a file name is still refused.
    field->setText(QStringLiteral("RUN"));
    field->end(false);
    // The space and '/' are refused, while '2' is appended.
    Key(d.ComboBoxOutput, Qt::Key_Space, QStringLiteral(" "));
    Key(d.ComboBoxOutput, Qt::Key_Slash, QStringLiteral("/"));
    Key(d.ComboBoxOutput, Qt::Key_2, QStringLiteral("2"));
    EXPECT_EQ(field->text(), QStringLiteral("RUN2"));
    d.OnClickCalcel();
  });
}

TEST(InsertsText, PrintableTextWithoutCtrlOnly) {
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* text;
    bool inserts;
  };
  // Printable text inserts unless Ctrl is held, but Ctrl together with Alt still inserts, and the
  // keypad modifier does not stop insertion. Delete, Backspace and arrow keys never insert.
  const Case cases[] = {
      {Qt::Key_A, Qt::NoModifier, "a", true},           {Qt::Key_A, Qt::ShiftModifier, "A", true},
      {Qt::Key_Delete, Qt::NoModifier, "\x7f", false},  {Qt::Key_Backspace, Qt::NoModifier, "\b", false},
      {Qt::Key_A, Qt::ControlModifier, "\x01", false},  {Qt::Key_Minus, Qt::ControlModifier, "-", false},
      {Qt::Key_At, Qt::ControlModifier | Qt::AltModifier, "@", true},  // AltGr on some keyboards
      {Qt::Key_Left, Qt::NoModifier, "", false},         {Qt::Key_Space, Qt::NoModifier, " ", true},
      {Qt::Key_5, Qt::KeypadModifier, "5", true},
  };
  for (const Case& c : cases) {
    const QKeyEvent key(QEvent::KeyPress, c.key, c.modifiers, QString::fromLatin1(c.text));
    EXPECT_EQ(InsertsText(key), c.inserts) << c.key << " " << c.text;
  }
}

TEST_F(StartDialogTest, PastedTextLosesWhatTheKeyFilterDiscards) {
  E.HistoryPending = 0;
  Show([](TStartCalcDlg& d) {
    QLineEdit* field = d.ComboBoxOutput->lineEdit();
    field->setText(QStringLiteral("AB"));
    field->setCursorPosition(1);
    QGuiApplication::clipboard()->setText(QStringLiteral("x y/z\t"));
    field->paste();
    // The pasted "x y/z\t" loses its blank, slash and tab, so "xyz" is inserted at caret 1.
    EXPECT_EQ(field->text(), QStringLiteral("AxyzB"));
    // The caret ends at 1 + 3 pasted characters = 4.
    EXPECT_EQ(field->cursorPosition(), 4) << "the caret stays after the pasted text";
    d.OnClickCalcel();
  });
}

// OK without a report name: a box, the dialog open, nothing written.
void ExpectRefusedReportName(const RecordingBoxes& boxes, TStartCalcDlg& d, const QString& typed) {
  EXPECT_TRUE(OkKeepsItOpen(d));
  ASSERT_FALSE(boxes.Asked.empty());
  const RecordedBox& box = boxes.Asked.back();
  EXPECT_EQ(box.Text,
            QStringLiteral("Please, input correct name of output file: the part before its first \".\" "
                           "names the report."));
  EXPECT_EQ(box.Caption, QStringLiteral("Information"));
  EXPECT_EQ(box.Icon, BoxIcon::Information);
  EXPECT_EQ(box.Buttons, BoxButtons::Ok);
  EXPECT_EQ(d.ComboBoxOutput->currentText(), typed) << "the field as the user left it";
}

TEST_F(StartDialogTest, AReportNameWithNothingBeforeItsPointIsRefusedAndTheDialogStaysOpen) {
  Touch("TEST.DAT");
  WriteFile(file("IN.IN"), "OLD.DAT\r\nOLD.OUT\r\n");
  E.HistoryPending = 0;
  // None of these has anything before its first point.
  for (const char* typed : {".OUT", ".", "..x"}) {
    SCOPED_TRACE(typed);
    // The status-bar text is captured first, to show that a refusal leaves it unchanged.
    const QString panel = Form().PanelText(2);
    EXPECT_EQ(Show(
                  [&](TStartCalcDlg& d) {
                    const QStringList items = Items(d.ComboBoxOutput);
                    Type(d.ComboBoxOutput, QString::fromLatin1(typed));
                    ExpectRefusedReportName(boxes_, d, QString::fromLatin1(typed));
                    EXPECT_EQ(Items(d.ComboBoxOutput), items) << "no report added to the list";
                    d.OnClickCalcel();
                  },
                  1),
              QDialog::Rejected);
    EXPECT_EQ(InIn(), "OLD.DAT\r\nOLD.OUT\r\n");
    EXPECT_EQ(Form().PanelText(2), panel);
    EXPECT_EQ(E.SelectedOutputFile, "CURRENT.OUT");
  }
}

TEST_F(StartDialogTest, AReportTextClearedByTheUserIsRefusedUntilANameIsTyped) {
  Touch("TEST.DAT");
  E.HistoryPending = 0;
  EXPECT_EQ(Show(
                [this](TStartCalcDlg& d) {
                  d.ComboBoxOutput->lineEdit()->selectAll();
                  // Delete with empty text over a full selection empties the field.
                  Key(d.ComboBoxOutput, Qt::Key_Delete, QString());
                  EXPECT_EQ(d.SelectedOutputItem(), QString());
                  ExpectRefusedReportName(boxes_, d, QString());
                  EXPECT_EQ(InIn(), "(none)");
                  // Once "RUN.2" is typed, the report becomes RUN.OUT and OK succeeds.
                  Type(d.ComboBoxOutput, QStringLiteral("RUN.2"));
                  d.BitBtnOk->click();
                },
                1),
            QDialog::Accepted);
  EXPECT_EQ(InIn(), "TEST.DAT\r\nRUN.OUT\r\n");
}

// OK.

TEST_F(StartDialogTest, OkShowsTheChoicesChecksTheMethodAndWritesTheRunControlFile) {
  Touch("TEST.DAT");
  Touch("H2A.DAT");
  E.HistoryPending = 0;
  TMainForm& f = Form();
  EXPECT_EQ(Show([](TStartCalcDlg& d) {
              Choose(d.ComboBoxMethod, QStringLiteral("Monte Carlo"));
              Choose(d.ComboBoxInput, QStringLiteral("H2A.DAT"));
              d.BitBtnOk->click();
            }),
            QDialog::Accepted);
  EXPECT_EQ(f.PanelText(2),
            QStringLiteral("Fitting method: Monte Carlo   Input file: H2A.DAT   Output file: CURRENT.OUT"));
  EXPECT_EQ(f.StatusBar()->font().family(), QStringLiteral("TimesNewRoman"));
  EXPECT_EQ(f.StatusBar()->font().pointSize(), 8);
  EXPECT_EQ(Checked(), FitMethod::MonteCarlo);
  EXPECT_EQ(InIn(), "H2A.DAT\r\nCURRENT.OUT\r\n");
  EXPECT_TRUE(boxes_.Texts().isEmpty());
}

TEST_F(StartDialogTest, ARunControlFileThatCannotBeWrittenIsReportedAndRunsNothing) {
  Touch("TEST.DAT");
  // A folder named IN.IN cannot be opened as a file for writing.
  fs::create_directory(file("IN.IN"));
  E.HistoryPending = 0;
  EXPECT_EQ(Show(
                [](TStartCalcDlg& d) {
                  Choose(d.ComboBoxMethod, QStringLiteral("Gradient"));
                  d.BitBtnOk->click();
                },
                1),
            QDialog::Rejected);
  // Each Show adds a record of the dialog's own showing, so the error box is the second record.
  ASSERT_EQ(boxes_.Asked.size(), 2u);
  const RecordedBox& box = boxes_.Asked[1];
  EXPECT_EQ(box.Caption, QStringLiteral("Solvarix"));
  EXPECT_EQ(box.Icon, BoxIcon::Error);
  EXPECT_TRUE(box.Text.contains(QStringLiteral("'IN.IN'"))) << box.Text.toStdString();
  // The status-bar line and the Method menu stay as done.
  EXPECT_TRUE(Form().PanelText(2).startsWith(QStringLiteral("Fitting method: Gradient")));
  EXPECT_EQ(Checked(), FitMethod::Gradient);
}

TEST_F(StartDialogTest, ARunControlFileThatTheDiskRefusesIsNamedAndTheOldOneStays) {
  SmallFileSystem disk(dir_.path());
  SVX_NEEDS_SMALL_FILE_SYSTEM(disk);
  Touch("TEST.DAT");
  Touch("CURRENT.OUT");
  const std::string old = "OLD.DAT\r\nOLD.OUT\r\n";
  WriteFile(file("IN.IN"), old);
  E.HistoryPending = 0;
  // Each row creates its refusal either by filling the disk or by making it read-only.
  const std::tuple<const char*, std::function<void()>, const char*> cases[] = {
      {"full disk", [&] { disk.Fill(0); }, "I/O error 28 (No space left on device): 'IN.IN'"},
      {"read-only file system", [&] { disk.MakeReadOnly(); }, "I/O error 30 (Read-only file system): 'IN.IN'"}};
  for (const auto& [what, refuse, text] : cases) {
    SCOPED_TRACE(what);
    refuse();
    boxes_.Asked.clear();
    EXPECT_EQ(Show([](TStartCalcDlg& d) { d.BitBtnOk->click(); }, 1), QDialog::Rejected);
    ASSERT_EQ(boxes_.Asked.size(), 2u);
    EXPECT_EQ(boxes_.Asked[1].Text, QString::fromLatin1(text));
    EXPECT_EQ(boxes_.Asked[1].Icon, BoxIcon::Error);
    EXPECT_EQ(InIn(), old);
    // Exactly three names remain: the refused write leaves no extra file behind, and the old IN.IN
    // keeps its content.
    EXPECT_EQ(disk.Names(), (std::vector<std::string>{"CURRENT.OUT", "IN.IN", "TEST.DAT"}));
  }
}

TEST_F(StartDialogTest, DeltaRfTextsWithTheOneByOneMode) {
  Touch("TEST.DAT");
  E.HistoryPending = 0;
  struct Case {
    const char* text;
    bool accepted;
    float value;
  };
  // Comma and point both serve as decimal separator, so "1,000" is 1.0 while "1.000,5" is refused.
  // A leading blank is accepted, but a trailing one is not. Negative, nan, inf, hex, empty and
  // overflowing texts are refused, and 0 is accepted.
  const Case cases[] = {
      {"2,5e-7", true, 2.5e-7f}, {"2.5e-7", true, 2.5e-7f}, {"1,000", true, 1.0f},   {" 3E-5", true, 3e-5f},
      {"0", true, 0.0f},         {"1.000,5", false, 0},     {"nan", false, 0},       {"-1", false, 0},
      {"-1e-9", false, 0},       {"1e39", false, 0},        {"", false, 0},          {"1e-6 ", false, 0},
      {"inf", false, 0},         {"0x10", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    E.DeltaRF = 0.5f;
    const std::size_t asked = boxes_.Asked.size();
    const int result = Show(
        [&](TStartCalcDlg& d) {
      // The check box keeps its state between showings, so it is clicked only while unchecked.
      if (!d.CheckBoxOne->isChecked()) d.CheckBoxOne->click();
      d.EditOne->setText(QString::fromLatin1(c.text));
      d.BitBtnOk->click();
      if (c.accepted) return;
      // The box, the field reset, and the dialog still open.
      EXPECT_EQ(d.EditOne->text(), QStringLiteral("1.0e-6"));
      // On a refusal the value itself is reset to 1e-6 as well; it does not keep its 0.5.
      EXPECT_EQ(E.DeltaRF, 1e-6f);
      EXPECT_EQ(InIn(), "(none)");
      d.OnClickCalcel();
        },
        c.accepted ? 0 : 1);
    // The one-by-one mode is stored whether or not the value is accepted.
    EXPECT_EQ(E.OneByOne, 1);
    if (c.accepted) {
      EXPECT_EQ(result, QDialog::Accepted);
      EXPECT_EQ(E.DeltaRF, c.value);
      // The only new record is the dialog's own showing.
      EXPECT_EQ(boxes_.Asked.size(), asked + 1) << "no box";
    } else {
      EXPECT_EQ(result, QDialog::Rejected);
      ASSERT_EQ(boxes_.Asked.size(), asked + 2);
      const RecordedBox& box = boxes_.Asked[asked + 1];
      EXPECT_EQ(box.Text, QStringLiteral("Please, input correct value for Hamilton R-Factor change."));
      EXPECT_EQ(box.Caption, QStringLiteral("Information"));
      EXPECT_EQ(box.Icon, BoxIcon::Information);
    }
    fs::remove(file("IN.IN"));
  }
}

TEST_F(StartDialogTest, TheLargestSingleValueIsTheLargestDeltaRf) {
  float value = 0;
  // 3.4028234e38 rounds to FLT_MAX, while 3.4028236e38 lies beyond it and is refused.
  EXPECT_TRUE(ParseDeltaRF(QStringLiteral("3.4028234e38"), value));
  EXPECT_EQ(value, FLT_MAX);
  EXPECT_FALSE(ParseDeltaRF(QStringLiteral("3.4028236e38"), value));
  EXPECT_TRUE(ParseDeltaRF(QStringLiteral("1e-50"), value)) << "below the smallest single it reads as 0";
  EXPECT_EQ(value, 0.0f);
}

TEST_F(StartDialogTest, TheResetDeltaRfUsesTheLocalesDecimalSeparator) {
  Touch("TEST.DAT");
  E.HistoryPending = 0;
  const QLocale before;
  // The default locale is switched to German for this showing and restored afterwards.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  Show(
      [](TStartCalcDlg& d) {
        d.CheckBoxOne->click();
        d.EditOne->setText(QStringLiteral("x"));
        d.BitBtnOk->click();
        // The reset text uses the default locale's decimal comma.
        EXPECT_EQ(d.EditOne->text(), QStringLiteral("1,0e-6"));
        // ... and the field so reset is accepted again.
        d.BitBtnOk->click();
      },
      1);
  QLocale::setDefault(before);
  EXPECT_EQ(E.DeltaRF, 1e-6f);
}

TEST_F(StartDialogTest, WithoutTheOneByOneModeAnyDeltaRfTextIsAccepted) {
  Touch("TEST.DAT");
  E.HistoryPending = 0;
  E.DeltaRF = 0.25f;
  EXPECT_EQ(Show([](TStartCalcDlg& d) {
              d.EditOne->setText(QStringLiteral("nonsense"));
              d.BitBtnOk->click();
            }),
            QDialog::Accepted);
  // Without the one-by-one mode the field's text is ignored, and DeltaRF keeps its earlier value.
  EXPECT_EQ(E.DeltaRF, 0.25f);
  EXPECT_TRUE(boxes_.Texts().isEmpty());
}

TEST_F(StartDialogTest, TheCheckBoxAndTheFieldAreKeptBetweenShowings) {
  Touch("TEST.DAT");
  E.HistoryPending = 0;
  Show([](TStartCalcDlg& d) {
    d.CheckBoxOne->click();
    d.EditOne->setText(QStringLiteral("2e-5"));
    d.OnClickCalcel();
  });
  EXPECT_EQ(E.OneByOne, 1) << "the click sets the mode";
  Show([](TStartCalcDlg& d) {
    EXPECT_TRUE(d.CheckBoxOne->isChecked());
    EXPECT_EQ(d.EditOne->text(), QStringLiteral("2e-5"));
    d.CheckBoxOne->click();
    d.OnClickCalcel();
  });
  // Clearing the check box clears the mode, even though the showing ends with Cancel.
  EXPECT_EQ(E.OneByOne, 0);
}

// Edit and View.

TEST_F(StartDialogTest, EditAndViewOpenTheSelectedFileAndCloseWithCancel) {
  WriteFile(file("TEST.DAT"), "1\r\ninput\r\n");
  WriteFile(file("RUN.OUT"), "report\r\n");
  E.HistoryPending = 0;
  E.SelectedOutputFile = "RUN.OUT";
  // Each button opens an editor window, and the dialog ends Rejected.
  EXPECT_EQ(Show([](TStartCalcDlg& d) { d.BitBtnInpEdit->click(); }), QDialog::Rejected);
  EXPECT_EQ(Show([](TStartCalcDlg& d) { d.BitBtnOut->click(); }), QDialog::Rejected);
  const QList<QWidget*> children = Form().MDIChildren();
  ASSERT_EQ(children.size(), 2);
  // The report's window is listed first, then the input's.
  auto* report = dynamic_cast<TEditForm*>(children[0]);
  auto* input = dynamic_cast<TEditForm*>(children[1]);
  ASSERT_NE(report, nullptr);
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->windowTitle(), QStringLiteral("TEST.DAT"));
  // The file's CRLF line ends appear as plain newlines in the editor.
  EXPECT_TRUE(input->Editor->toPlainText().startsWith(QStringLiteral("1\ninput")));
  EXPECT_EQ(report->windowTitle(), QStringLiteral("RUN.OUT"));
  EXPECT_EQ(InIn(), "(none)");
}

// A file that opens and then fails to read gets the box of its read error
// and leaves no empty editor; the dialog closes as after any Edit or View.
// The buttons are clicked as the user does, so that nothing thrown gets past
// the handler of the application.
TEST_F(StartDialogTest, EditAndViewOfAFileWhoseReadFailsLeaveNoWindow) {
  // Opening /proc/self/mem succeeds, but reading from its start fails; the expected text below
  // uses the strerror text of EIO.
  fs::create_symlink("/proc/self/mem", file("MEMORY.DAT"));
  fs::create_symlink("/proc/self/mem", file("MEMORY.OUT"));
  E.HistoryPending = 0;
  const QString ioError = QString::fromLocal8Bit(std::strerror(EIO));
  const struct {
    const char* name;
    std::function<void(TStartCalcDlg&)> act;
  } cases[] = {
      {"MEMORY.DAT",
       [](TStartCalcDlg& d) {
         d.ComboBoxInput->setCurrentIndex(d.ComboBoxInput->findText(QStringLiteral("MEMORY.DAT")));
         QTest::mouseClick(d.BitBtnInpEdit, Qt::LeftButton);
       }},
      {"MEMORY.OUT",
       [](TStartCalcDlg& d) {
         d.ComboBoxOutput->setCurrentIndex(d.ComboBoxOutput->findText(QStringLiteral("MEMORY.OUT")));
         QTest::mouseClick(d.BitBtnOut, Qt::LeftButton);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.Asked.clear();
    EXPECT_EQ(Show(c.act, 1), QDialog::Rejected);
    const QString path = Path(QString::fromLatin1(c.name));
    EXPECT_EQ(boxes_.Texts(), QStringList({QStringLiteral("Read error on file \"%1\". %2").arg(path, ioError)}));
    // Windows removed with deleteLater are gone only once the deferred-delete events have been
    // processed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Form().MDIChildren().isEmpty()) << "no empty editor";
  }
}

TEST_F(StartDialogTest, FolderEntriesTable) {
  for (const char* name : {"b.SQD", "A.dat", "a.DAT", "_x.dat", "z.Dat", "y.DATX", "w.sqd.bak"}) Touch(name);
  const QString folder = QString::fromStdString(dir_.path().string());
  // Patterns match without regard to case, and y.DATX does not match *.DAT. '_' sorts first, and
  // of two names that differ only in case, the uppercase one comes first.
  EXPECT_EQ(FolderEntries(folder, {QStringLiteral("*.DAT")}), QStringList({"_x.dat", "A.dat", "a.DAT", "z.Dat"}));
  EXPECT_EQ(FolderEntries(folder, {QStringLiteral("*.DAT"), QStringLiteral("*.SQD")}),
            QStringList({"_x.dat", "A.dat", "a.DAT", "b.SQD", "z.Dat"}));
  // CURRENT.OUT already stands in the fixture's folder.
  EXPECT_EQ(FolderEntries(folder, {QStringLiteral("*.OUT")}), QStringList({"CURRENT.OUT"}));
  // Only the last extension counts, so w.sqd.bak is matched by *.BAK alone.
  EXPECT_EQ(FolderEntries(folder, {QStringLiteral("*.BAK")}), QStringList({"w.sqd.bak"}));
}

}  // namespace
}  // namespace svx::test

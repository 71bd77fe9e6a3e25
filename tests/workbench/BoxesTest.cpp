/*
 * Checks the layer between the program's boxes and Qt's dialogs. A BoxRequest describes a message
 * box or file dialog, and ConfigureMessageBox and ConfigureFileDialog apply it to Qt widgets.
 * QtNameFilters converts the pipe-separated filter notation into Qt name filters, and
 * SelectedFilterIndex reads the 1-based choice back. BoxParent picks the window a box stands over,
 * in order: progress window, modal window, window whose command is under way, active window of
 * ours, main window. RecordingBoxes stands in for real boxes: it hands out prepared answers in
 * order, records each request and fails the test on an unexpected, mismatched or unused answer.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "Application.h"
#include "Boxes.h"
#include "WorkbenchSupport.h"

namespace svx::test {
namespace {

// Three description/pattern pairs, each part separated by '|'; the patterns within a pair are
// separated by ';'.
const char* const kOpenFilter = "Input files (*.dat, *.sqd)|*.dat;*.sqd|Output files (*.out)|*.out|All files|*.*";

struct FilterCase {
  const char* filter;
  QStringList expected;
};

TEST(QtNameFilters, TranslateTheFormsNotation) {
  // Each description is kept and followed by its patterns in parentheses, separated by blanks.
  // "*.*" becomes "*", blanks after ';' and a trailing ';' are dropped, and an empty filter gives
  // no filters at all.
  const FilterCase cases[] = {
      {kOpenFilter,
       {"Input files (*.dat, *.sqd) (*.dat *.sqd)", "Output files (*.out) (*.out)", "All files (*)"}},
      {"JPG File (*.JPG)|*.JPG", {"JPG File (*.JPG) (*.JPG)"}},
      {"Input file (*.dat)|*.dat|Input file (*.sqd)|*.sqd",
       {"Input file (*.dat) (*.dat)", "Input file (*.sqd) (*.sqd)"}},
      {"Some|*.a; *.b;", {"Some (*.a *.b)"}},
      {"", {}},
  };
  for (const FilterCase& c : cases) EXPECT_EQ(QtNameFilters(QString::fromLatin1(c.filter)), c.expected) << c.filter;
}

TEST(ConfigureFileDialog, OpenDialogTakesEverySetting) {
  TempDir dir;
  BoxRequest r;
  r.Kind = BoxKind::OpenFile;
  r.Caption = QStringLiteral("Load JPG Image");
  r.Filter = QString::fromLatin1(kOpenFilter);
  // FilterIndex counts from 1, so 2 selects "Output files".
  r.FilterIndex = 2;
  r.InitialDir = QString::fromStdString(dir.path().string());
  r.DefaultExt = QStringLiteral("dat");
  QFileDialog dialog;
  ConfigureFileDialog(dialog, r);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Load JPG Image"));
  EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
  EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
  EXPECT_EQ(dialog.nameFilters(), QtNameFilters(r.Filter));
  EXPECT_EQ(SelectedFilterIndex(dialog), 2);
  // The selected filter reads back as the bare description, without the appended "(*.out)".
  EXPECT_EQ(dialog.selectedNameFilter(), QStringLiteral("Output files (*.out)")) << "shown without the patterns";
  EXPECT_EQ(dialog.directory().absolutePath(), r.InitialDir);
  EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("dat"));
  EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
  EXPECT_TRUE(dialog.testOption(QFileDialog::HideNameFilterDetails));
}

TEST(ConfigureFileDialog, SaveDialogOverwriteQuestionAndFilterIndexOutOfRange) {
  struct Case {
    bool overwritePrompt;
    int filterIndex;
    bool dontConfirm;
    int selected;
  };
  // Each row holds the overwrite prompt asked for, the FilterIndex, the expected
  // DontConfirmOverwrite and the expected 1-based selection. Indexes 0 and 4 lie outside 1..3 for
  // the three filters, and both fall back to the first filter.
  const Case cases[] = {{false, 0, true, 1}, {true, 3, false, 3}, {false, 4, true, 1}};
  for (const Case& c : cases) {
    BoxRequest r;
    r.Kind = BoxKind::SaveFile;
    r.Filter = QString::fromLatin1(kOpenFilter);
    r.FilterIndex = c.filterIndex;
    r.OverwritePrompt = c.overwritePrompt;
    QFileDialog dialog;
    ConfigureFileDialog(dialog, r);
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog.fileMode(), QFileDialog::AnyFile);
    // The overwrite question is switched off exactly when OverwritePrompt is false.
    EXPECT_EQ(dialog.testOption(QFileDialog::DontConfirmOverwrite), c.dontConfirm) << c.filterIndex;
    EXPECT_EQ(SelectedFilterIndex(dialog), c.selected) << c.filterIndex;
  }
}

TEST(SelectedFilterIndex, EveryFilterTheUserCanChoose) {
  BoxRequest r;
  r.Kind = BoxKind::OpenFile;
  r.Filter = QString::fromLatin1(kOpenFilter);
  QFileDialog dialog;
  ConfigureFileDialog(dialog, r);
  for (int index = 1; index <= 3; ++index) {
    // The filter is chosen the way the user's choice sets it, then read back as a 1-based index.
    dialog.selectNameFilter(dialog.nameFilters()[index - 1]);
    EXPECT_EQ(SelectedFilterIndex(dialog), index);
  }
}

TEST(ConfigureMessageBox, ButtonsDefaultsAndEscape) {
  struct Case {
    BoxButtons buttons;
    QMessageBox::StandardButtons expected;
    QMessageBox::StandardButton defaultButton, escapeButton;
  };
  // The first button is always the default. Escape maps to Cancel when it is present, otherwise to
  // No; with a single button, Escape maps to that button.
  const Case cases[] = {
      {BoxButtons::Ok, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok},
      {BoxButtons::OkCancel, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, QMessageBox::Cancel},
      {BoxButtons::Yes, QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Yes},
      {BoxButtons::YesNo, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::No},
      {BoxButtons::YesNoCancel, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes,
       QMessageBox::Cancel},
  };
  for (const Case& c : cases) {
    BoxRequest r;
    r.Buttons = c.buttons;
    QMessageBox box;
    ConfigureMessageBox(box, r);
    EXPECT_EQ(box.standardButtons(), c.expected);
    EXPECT_EQ(box.standardButton(box.defaultButton()), c.defaultButton);
    EXPECT_EQ(box.standardButton(box.escapeButton()), c.escapeButton);
  }
}

TEST(ConfigureMessageBox, CaptionPlainTextAndIcon) {
  const std::pair<BoxIcon, QMessageBox::Icon> icons[] = {
      {BoxIcon::None, QMessageBox::NoIcon},          {BoxIcon::Information, QMessageBox::Information},
      {BoxIcon::Warning, QMessageBox::Warning},      {BoxIcon::Error, QMessageBox::Critical},
      {BoxIcon::Question, QMessageBox::Question},
  };
  for (const auto& [icon, expected] : icons) {
    BoxRequest r;
    r.Caption = QStringLiteral("Open File");
    r.Text = QStringLiteral("Cannot open file '<b>x</b>.DAT'");
    r.Icon = icon;
    QMessageBox box;
    ConfigureMessageBox(box, r);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Open File"));
    // The text is passed on unchanged, angle brackets included.
    EXPECT_EQ(box.text(), r.Text);
    // A file name is never read as markup.
    EXPECT_EQ(box.textFormat(), Qt::PlainText);
    EXPECT_EQ(box.icon(), expected);
  }
}

TEST(MessageDlg, TheTypeGivesCaptionAndIcon) {
  SetApplicationTitle(QStringLiteral("Solvarix"));
  struct Case {
    MsgDlgType type;
    const char* caption;
    BoxIcon icon;
  };
  // The Custom type has no caption of its own: it takes the application title set above and shows
  // no icon.
  const Case cases[] = {
      {MsgDlgType::Warning, "Warning", BoxIcon::Warning},
      {MsgDlgType::Error, "Error", BoxIcon::Error},
      {MsgDlgType::Information, "Information", BoxIcon::Information},
      {MsgDlgType::Confirmation, "Confirm", BoxIcon::Question},
      {MsgDlgType::Custom, "Solvarix", BoxIcon::None},
  };
  RecordingBoxes boxes;
  for (const Case& c : cases) {
    // A fresh No answer is prepared per row, and MessageDlg must return exactly that answer.
    boxes.Answer(BoxResult::No);
    EXPECT_EQ(MessageDlg(QStringLiteral("End the program?"), c.type, BoxButtons::YesNo), BoxResult::No);
    ASSERT_FALSE(boxes.Asked.empty());
    EXPECT_EQ(boxes.Asked.back().Caption, QString::fromLatin1(c.caption));
    EXPECT_EQ(boxes.Asked.back().Icon, c.icon);
    EXPECT_EQ(boxes.Asked.back().Buttons, BoxButtons::YesNo);
    EXPECT_EQ(boxes.Asked.back().Text, QStringLiteral("End the program?"));
  }
}

TEST(BoxParent, ProgressWindowThenModalWindowThenMainWindow) {
  RecordingBoxes boxes;
  SetMainWindowForBoxes(nullptr);
  // With no main window registered there is no parent at all.
  EXPECT_EQ(BoxParent(), nullptr);

  QWidget main;
  main.setObjectName(QStringLiteral("MainForm"));
  SetMainWindowForBoxes(&main);
  // A registered main window that has not been shown is no parent yet.
  EXPECT_EQ(BoxParent(), nullptr) << "not yet shown";
  main.show();
  EXPECT_EQ(BoxParent(), &main);

  QDialog modal(&main);
  modal.setWindowModality(Qt::ApplicationModal);
  modal.show();
  // A visible application-modal dialog goes before the main window.
  EXPECT_EQ(BoxParent(), &modal);

  QWidget progress;
  SetProgressWindowForBoxes(&progress);
  EXPECT_EQ(BoxParent(), &modal) << "a hidden progress window is no parent";
  progress.show();
  EXPECT_EQ(BoxParent(), &progress);

  // The parent is recorded with the box.
  boxes.Answer(BoxResult::Ok);
  ShowMessageBox(QStringLiteral("c"), QStringLiteral("t"), BoxIcon::None);
  progress.hide();
  modal.hide();
  boxes.Answer(BoxResult::Ok);
  // With the progress and modal windows hidden, the second box falls back to the main window,
  // whose object name is recorded with it.
  ShowMessageBox(QStringLiteral("c"), QStringLiteral("t"), BoxIcon::None);
  ASSERT_EQ(boxes.Asked.size(), 2u);
  EXPECT_EQ(boxes.Asked[1].ParentName, QStringLiteral("MainForm"));

  // Both registrations are cleared, so later tests see no window left over from this one.
  SetProgressWindowForBoxes(nullptr);
  SetMainWindowForBoxes(nullptr);
}

// A window of ours standing beside the main window (the data-entry window,
// the regression window): a box raised while it is active stands over it.
TEST(BoxParent, TheActiveWindowOfOursBeforeTheMainWindow) {
  RecordingBoxes boxes;
  QWidget main;
  main.setObjectName(QStringLiteral("MainForm"));
  SetMainWindowForBoxes(&main);
  main.show();
  QWidget data(&main, Qt::Window);
  data.setObjectName(QStringLiteral("PlanForm"));
  data.show();
  data.activateWindow();
  // Activation under a window manager may arrive late, so the test asserts that it took effect
  // before checking the parent.
  ASSERT_TRUE(BecomesActive(data));
  EXPECT_EQ(BoxParent(), &data);
  boxes.Answer(BoxResult::Ok);
  MessageDlg(QStringLiteral("You must have at least ONE Reactant."), MsgDlgType::Information);
  ASSERT_EQ(boxes.Asked.size(), 1u);
  EXPECT_EQ(boxes.Asked[0].ParentName, QStringLiteral("PlanForm"));

  // The modal window and the progress window keep their places before it.
  QDialog modal(&data);
  modal.setWindowModality(Qt::ApplicationModal);
  modal.show();
  EXPECT_EQ(BoxParent(), &modal);
  // Here the progress window is a Qt::Dialog child of the main window, registered before it is
  // shown.
  QWidget progress(&main, Qt::Dialog);
  SetProgressWindowForBoxes(&progress);
  progress.show();
  EXPECT_EQ(BoxParent(), &progress);
  progress.hide();
  modal.hide();

  // The main window active: the main window.
  main.activateWindow();
  ASSERT_TRUE(BecomesActive(main));
  EXPECT_EQ(BoxParent(), &main);
  // A window that is not one to stand over (a tool tip, a menu) is passed by.
  QWidget tip(nullptr, Qt::ToolTip);
  tip.show();
  // Only the tool tip's exclusion is checked; which window is chosen instead is left open.
  EXPECT_NE(BoxParent(), &tip);

  SetProgressWindowForBoxes(nullptr);
  SetMainWindowForBoxes(nullptr);
}

// A command's boxes stand over the window whose command it is, whichever
// window is active meanwhile (a window manager gives the activation back
// late, or to another window); modal windows and the progress window keep
// their places before it, and the innermost command counts.
TEST(BoxParent, TheWindowWhoseCommandIsUnderWay) {
  RecordingBoxes boxes;
  QWidget main;
  main.setObjectName(QStringLiteral("MainForm"));
  SetMainWindowForBoxes(&main);
  main.show();
  QWidget data(&main, Qt::Window);
  data.setObjectName(QStringLiteral("PlanForm"));
  data.show();
  QWidget regression(nullptr, Qt::Window);
  regression.show();
  main.activateWindow();
  ASSERT_TRUE(BecomesActive(main));
  {
    // Owned by the data window and deleted with it. A BoxOwner built from this child control must
    // resolve to the child's top-level window.
    QWidget* grid = new QWidget(&data);  // a control of the window
    // The command counts as under way for as long as this object lives, up to the closing brace of
    // the block.
    const BoxOwner command(*grid);
    EXPECT_EQ(BoxParent(), &data) << "the main window active";
    // These two boxes and the save dialog below all get the data window as parent, even after the
    // regression window becomes active.
    for (int box = 0; box < 2; ++box) {
      boxes.Answer(BoxResult::Ok);
      MessageDlg(QStringLiteral("Number of Compounds = 3"), MsgDlgType::Information);
    }
    regression.activateWindow();
    ASSERT_TRUE(BecomesActive(regression));
    // The save dialog is answered with Cancel; a default FileDialogSpec is enough for the parent
    // check.
    boxes.AnswerCancel(BoxKind::SaveFile);
    SaveFileDialog(FileDialogSpec{});
    ASSERT_EQ(boxes.Asked.size(), 3u);
    for (const RecordedBox& box : boxes.Asked) EXPECT_EQ(box.ParentName, QStringLiteral("PlanForm")) << Describe(box);
    {
      // The nested owner takes precedence while it lives; once its block ends, the outer command's
      // window is used again.
      const BoxOwner inner(regression);
      EXPECT_EQ(BoxParent(), &regression) << "the innermost command";
    }
    EXPECT_EQ(BoxParent(), &data);

    QDialog modal(&data);
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();
    EXPECT_EQ(BoxParent(), &modal);
    modal.hide();
    QWidget progress(&main, Qt::Dialog);
    SetProgressWindowForBoxes(&progress);
    progress.show();
    EXPECT_EQ(BoxParent(), &progress);
    progress.hide();
    SetProgressWindowForBoxes(nullptr);

    // A window that hides during its command is no parent.
    data.hide();
    // With the data window hidden, the active regression window is chosen next.
    EXPECT_EQ(BoxParent(), &regression) << "the active window of ours again";
  }
  regression.hide();
  main.activateWindow();
  ASSERT_TRUE(BecomesActive(main));
  // Once the command's block has ended, the regression window is hidden and the main window is
  // active again.
  EXPECT_EQ(BoxParent(), &main) << "no command under way";
  SetMainWindowForBoxes(nullptr);
}

// The window a box stood over is active again after it, and that activation
// is known as the box's, once.
TEST(GiveActivationBack, TheWindowIsActiveAgainAndLearnsItWasTheBoxs) {
  QWidget main;
  main.setObjectName(QStringLiteral("MainForm"));
  main.show();
  QWidget data(&main, Qt::Window);
  data.show();
  main.activateWindow();
  ASSERT_TRUE(BecomesActive(main));
  // Nothing has been given back yet, so no activation is reported.
  EXPECT_FALSE(ActivationGivenBack(&data));

  GiveActivationBack(&data);
  EXPECT_TRUE(BecomesActive(data));
  // The flag is used up by the first query, so a second query reports false.
  EXPECT_TRUE(ActivationGivenBack(&data));
  EXPECT_FALSE(ActivationGivenBack(&data)) << "once";

  // Given back to the window that is active already: nothing to learn.
  GiveActivationBack(&data);
  // The data window was already active, so giving activation back changes nothing and records
  // nothing.
  EXPECT_FALSE(ActivationGivenBack(&data));

  // Another window activated first takes its place.
  main.activateWindow();
  ASSERT_TRUE(BecomesActive(main));
  GiveActivationBack(&data);
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(BecomesActive(other));
  // Another window was activated in between, so the pending give-back is dropped.
  EXPECT_FALSE(ActivationGivenBack(&data));

  // A window that hides first (closed by the box's answer): its next
  // activation is the user's.
  GiveActivationBack(&data);
  data.hide();
  data.show();
  data.activateWindow();
  ASSERT_TRUE(BecomesActive(data));
  // After the hide, showing and activating the data window counts as the user's own activation.
  EXPECT_FALSE(ActivationGivenBack(&data));
}

TEST(BoxParent, AWindowThatHasGoneIsNoParent) {
  // The main window is destroyed while still registered, and BoxParent must then report no parent.
  auto main = std::make_unique<QWidget>();
  SetMainWindowForBoxes(main.get());
  main.reset();
  EXPECT_EQ(BoxParent(), nullptr);
}

TEST(ShowModal, AWindowOfOursWithItsResult) {
  RecordingBoxes boxes;
  QDialog window;
  window.setObjectName(QStringLiteral("AboutFrm"));
  window.setWindowTitle(QStringLiteral("About Solvarix"));
  bool looked = false;
  // The answer's callback receives the dialog being shown, compared here by address.
  boxes.AnswerWindow(QDialog::Accepted, [&](QDialog& shown) { looked = &shown == &window; });
  EXPECT_EQ(ShowModal(window), QDialog::Accepted);
  EXPECT_TRUE(looked);
  ASSERT_EQ(boxes.Asked.size(), 1u);
  // ShowModal goes through the recorder as a Window request carrying the dialog's object name and
  // title.
  EXPECT_EQ(boxes.Asked[0].Kind, BoxKind::Window);
  EXPECT_EQ(boxes.Asked[0].WindowName, QStringLiteral("AboutFrm"));
  EXPECT_EQ(boxes.Asked[0].Caption, QStringLiteral("About Solvarix"));
}

TEST(FileDialogs, TheSpecReachesTheRequestAndTheAnswerComesBack) {
  RecordingBoxes boxes;
  FileDialogSpec spec;
  spec.Title = QStringLiteral("Save Image");
  spec.Filter = QStringLiteral("JPG File (*.JPG)|*.JPG");
  spec.FilterIndex = 1;
  spec.InitialDir = QStringLiteral("/data");
  spec.FileName = QStringLiteral("CURRENT.JPG");
  spec.DefaultExt = QStringLiteral("JPG");
  // The prepared save answer carries Ok, the chosen file name and filter 1.
  boxes.AnswerSave(QStringLiteral("/data/run.JPG"), 1);
  const BoxAnswer saved = SaveFileDialog(spec);
  EXPECT_EQ(saved.Result, BoxResult::Ok);
  EXPECT_EQ(saved.FileName, QStringLiteral("/data/run.JPG"));
  boxes.AnswerCancel(BoxKind::OpenFile);
  // The same spec drives the open dialog, this time answered with Cancel.
  EXPECT_EQ(OpenFileDialog(spec).Result, BoxResult::Cancel);

  ASSERT_EQ(boxes.Asked.size(), 2u);
  const RecordedBox& r = boxes.Asked[0];
  EXPECT_EQ(r.Kind, BoxKind::SaveFile);
  EXPECT_EQ(r.Caption, spec.Title);
  EXPECT_EQ(r.Filter, spec.Filter);
  EXPECT_EQ(r.InitialDir, spec.InitialDir);
  EXPECT_EQ(r.FileName, spec.FileName);
  EXPECT_EQ(r.DefaultExt, spec.DefaultExt);
  // The spec never sets an overwrite prompt, and the request carries false.
  EXPECT_FALSE(r.OverwritePrompt);
  EXPECT_EQ(boxes.Asked[1].Kind, BoxKind::OpenFile);
}

TEST(RecordingBoxes, AnUnexpectedOrMismatchedRequestFailsTheTest) {
  // EXPECT_NONFATAL_FAILURE passes only when the block raises a nonfatal failure whose message
  // contains the given text. The unexpected box must also return Cancel.
  EXPECT_NONFATAL_FAILURE(
      {
        RecordingBoxes boxes;
        EXPECT_EQ(ShowMessageBox(QStringLiteral("Open File"), QStringLiteral("Cannot open file 'A.DAT'"),
                                 BoxIcon::Warning, BoxButtons::YesNo),
                  BoxResult::Cancel);
      },
      "unexpected message box \"Open File\": \"Cannot open file 'A.DAT'\"");
  // An answer prepared for an open dialog is met by a message box instead.
  EXPECT_NONFATAL_FAILURE(
      {
        RecordingBoxes boxes;
        boxes.AnswerOpen(QStringLiteral("/x/A.DAT"));
        ShowMessageBox(QStringLiteral("c"), QStringLiteral("t"), BoxIcon::None);
      },
      "the answer prepared is for: open dialog; asked: message box");
  // An answer still unused when the recorder is destroyed fails the test.
  EXPECT_NONFATAL_FAILURE({ RecordingBoxes boxes; boxes.Answer(BoxResult::Yes); },
                          "a prepared answer was never used: message box");
}

}  // namespace
}  // namespace svx::test

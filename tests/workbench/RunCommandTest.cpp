/*
 * Tests the main window's run command: starting a fit from the menu, the tool bar or single step,
 * the window's state during a run, how driver outcomes and exceptions are reported, which result
 * windows open afterwards, and cancelling or closing during a run. ForcedRun replaces the drivers
 * and result-window openers through RunCalls::Install, records each call, lets a test script the
 * driver and injects throws while windows open. WatchedRun wraps the real drivers to count
 * event-loop passes and label writes. MenuRunTest runs the real methods from the menu and compares
 * every file written with a separate harness process on the same input, ignoring only the report's
 * timing lines.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "Application.h"
#include "Calculat.h"
#include "Errors.h"
#include "FitProc.h"
#include "MDIEdit.h"
#include "MDIFrame.h"
#include "PLEX_EQ.h"
#include "RunCommand.h"
#include "RunHarness.h"
#include "PlotTestSupport.h"
#include "WorkbenchSupport.h"

namespace svx::test {
namespace {

namespace fs = std::filesystem;

// The names match the entries of the expected window lists below; the empty string after the
// switch is returned only for a value outside the enum.
QString WindowName(ResultWindow w) {
  switch (w) {
    case ResultWindow::Report: return QStringLiteral("Report");
    case ResultWindow::Residual: return QStringLiteral("Residual");
    case ResultWindow::Percentage: return QStringLiteral("Percentage");
    case ResultWindow::TitrationCurve: return QStringLiteral("TitrationCurve");
    case ResultWindow::Regression: return QStringLiteral("Regression");
  }
  return QString();
}

// The run drivers and result windows, forced: every call is recorded, the
// driver does what the test says, and the report opens in a real editor.
class ForcedRun : public RunCalls {
 public:
  // The destructor installs nullptr, so any run after this object's scope uses the real calls
  // again.
  ForcedRun() { RunCalls::Install(this); }
  ~ForcedRun() override { RunCalls::Install(nullptr); }

  // No real fit runs: During first checks the running state, then Driver leaves whatever engine
  // state the test needs.
  void Drive(Engine& E, FitMethod method) override {
    Driven.push_back(method);
    if (During) During();
    if (Driver) Driver(E);
  }
  void Open(TMainForm& form, ResultWindow window, const QString& report) override {
    Opened << WindowName(window);
    if (OnOpen) OnOpen(window);
    // By default only the report opens for real, and the plot windows are only recorded;
    // RealWindows opens them all, in tests that write their files first.
    if (window == ResultWindow::Report || RealWindows) RunCalls::Open(form, window, report);
  }

  bool RealWindows = false;  // every result window opens for real, not only the report

  std::function<void()> During;  // before the driver: checks of the run's state
  std::function<void(Engine&)> Driver;
  std::function<void(ResultWindow)> OnOpen;
  // Holds the method each Drive call received, so a test can check that exactly one driver ran and
  // that it was the chosen one.
  std::vector<FitMethod> Driven;
  QStringList Opened;
};

// What a successful driver leaves: the last system read with two data sets,
// the first of the other kind than the last.
std::function<void(Engine&)> Success(int systems, int lastType, int monotonic) {
  // Example: Success(1, 7, 0) makes data set 1 type 3 and data set 2 type 7; any other last type
  // gets 7 for data set 1, so the two sets always differ.
  return [=](Engine& E) {
    E.InputFileName = "TEST.DAT";
    E.ErrCode = 0;
    E.StageIncomplete = 0;
    E.NumSystems = static_cast<word>(systems);
    E.NumBlocks = 2;
    E.DataType[1] = static_cast<shortint>(lastType == 7 ? 3 : 7);
    E.DataType[2] = static_cast<shortint>(lastType);
    E.BatchMonotonic = static_cast<byte>(monotonic);
  };
}

// A driver that fails in a phase: a file still open, StageIncomplete set
// before the phase, and then `fail`.
std::function<void(Engine&)> Failing(std::function<void(Engine&)> fail) {
  return [fail](Engine& E) {
    E.InputFileName = "TEST.DAT";
    // OutFile is left open on purpose, so the check that every engine file is closed also covers
    // runs that fail.
    E.OutFile.Assign("FORCED.OUT");
    E.OutFile.Rewrite();
    // StageIncomplete stays at 1, as a phase that never finished would leave it.
    E.StageIncomplete = 1;
    fail(E);
  };
}

template <class X>
std::function<void(Engine&)> Throwing() {
  // X must be default-constructible; the table then decides whether its type is handled with its
  // own message or reaches the default error box.
  return Failing([](Engine&) { throw X(); });
}

class RunCommandTest : public RunWindowsTest {
 protected:
  RunCommandTest() {
    SetApplicationTitle(QStringLiteral("Solvarix"));
    // TEST.DAT is both the run's input and the file that opens in an editor after a handled
    // failure.
    WriteFile(file("TEST.DAT"), Example("TEST.DAT"));
    // The last session's choice: TEST.DAT by the simplex method.
    WriteFile(file("Solvarix.INP"), "TEST.DAT\r\nCURRENT.OUT\r\n1\r\n");
    Form();
  }

  // The run's state while its driver is called.
  void ExpectRunning(byte singleStep = 0) {
    TMainForm& f = Form();
    EXPECT_TRUE(f.RunInProgress());
    EXPECT_FALSE(f.MenuCompute->menuAction()->isEnabled());
    EXPECT_TRUE(f.MenuCancel->isEnabled());
    EXPECT_EQ(f.cursor().shape(), Qt::WaitCursor);
    EXPECT_TRUE(Fit().isVisible());
    ASSERT_NE(Fit().windowHandle(), nullptr);
    EXPECT_TRUE(Fit().windowHandle()->isExposed()) << "on the screen before the driver calculates";
    // Each run must reset the labels to "0" and "0.0" and clear CancelRequested, even when an
    // earlier run or the test left them set.
    EXPECT_EQ(Fit().CurIter->text(), QStringLiteral("0"));
    EXPECT_EQ(Fit().ValFitFun->text(), QStringLiteral("0.0"));
    EXPECT_EQ(E.CancelRequested, 0);
    EXPECT_EQ(E.SingleStep, singleStep);
    EXPECT_EQ(f.MDIChildCount(), 0) << "every child closed before the run";
  }

  // The main window between runs.
  void ExpectIdle() {
    TMainForm& f = Form();
    EXPECT_FALSE(f.RunInProgress());
    EXPECT_TRUE(f.MenuCompute->menuAction()->isEnabled());
    EXPECT_FALSE(f.MenuCancel->isEnabled());
    EXPECT_EQ(f.cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(Fit().isVisible());
    EXPECT_FALSE(f.OpeningRunResults);
  }

  // The captions of the editors, from the first opened to the last.
  QStringList Editors() {
    QStringList captions;
    const QList<QWidget*> children = Form().MDIChildren();
    // The children are walked from the back so that the captions come out from the first opened to
    // the last.
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
      if (auto* editor = dynamic_cast<TEditForm*>(*it)) captions << editor->windowTitle();
    }
    return captions;
  }

  bool AnyEngineFileOpen() const {
    // The check covers every engine text file, including the one Failing leaves open, so every way
    // out of a run must close them all.
    for (const TextFile* f : {&E.InFile, &E.OutFile, &E.EchoFile, &E.TtcFile, &E.PfpFile, &E.RacFile, &E.CurOutFile}) {
      if (f->IsOpen()) return true;
    }
    return false;
  }
};

// One table of the run command's ways: forced outcomes of the driver and of
// the result windows.

struct RunCase {
  const char* name;
  std::function<void(Engine&)> driver;
  std::function<void(ResultWindow)> onOpen;
  QStringList boxes;     // message texts, in order
  bool errorBox;         // the last box is the default error box
  QStringList opened;    // result windows asked for, in order
  QStringList editors;   // editors open afterwards
};

// A report opened by a run gets this caption; opened by hand later, it is just CURRENT.OUT.
const QString kReport = QStringLiteral("CURRENT.OUT  for  TEST.DAT");
const QStringList kAllWindows = {"Report", "Residual", "Percentage", "TitrationCurve", "Regression"};
// A data set without curves gets only the residual and regression windows beside the report.
const QStringList kNoCurves = {"Report", "Residual", "Regression"};

TEST_F(RunCommandTest, TheWaysOfARun) {
  // A successful run leaves its report in an editor, a handled failure leaves the input TEST.DAT
  // open instead, and an unhandled one, reported by the default error box, leaves no editor. A
  // throw while the result windows open stops the windows after it.
  const std::vector<RunCase> cases = {
      {"last data set of type 7", Success(1, 7, 0), {}, {}, false, kAllWindows, {kReport}},
      {"type 1", Success(1, 1, 0), {}, {}, false, kAllWindows, {kReport}},
      {"type 9", Success(1, 9, 0), {}, {}, false, kAllWindows, {kReport}},
      {"type -1, not monotonic", Success(1, -1, 0), {}, {}, false, kNoCurves, {kReport}},
      {"type -1, monotonic", Success(1, -1, 1), {}, {}, false, kAllWindows, {kReport}},
      {"type 0, monotonic", Success(1, 0, 1), {}, {}, false, kAllWindows, {kReport}},
      {"type 3", Success(1, 3, 1), {}, {}, false, kNoCurves, {kReport}},
      {"type 4", Success(1, 4, 0), {}, {}, false, kNoCurves, {kReport}},
      {"no system", Success(0, 7, 1), {}, {}, false, {"Report"}, {kReport}},
      {"a reader error",
       Failing([](Engine& e) {
         ShowErrorBox(e, "Read/Write File", "Forced reader error at line >= 3");
         e.ErrCode = 1;
       }),
       {},
       {"Forced reader error at line >= 3"},
       false,
       {},
       {"TEST.DAT"}},
      {"IN.IN missing",
       [](Engine& e) {
         // Removing IN.IN before calling the real simplex driver brings up the engine's own
         // missing-file box.
         fs::remove("IN.IN");
         RunSimplex(e);
       },
       {},
       {"Cannot find file 'IN.IN'"},
       false,
       {},
       {"TEST.DAT"}},
      {"EInvalidOp", Throwing<EInvalidOp>(), {}, {"Invalid floating point operation at the calculations"}, false, {},
       {"TEST.DAT"}},
      {"EDivByZero", Throwing<EDivByZero>(), {}, {"Divide by zero at the calculations"}, false, {}, {"TEST.DAT"}},
      {"ERangeError", Throwing<ERangeError>(), {}, {"Range Error at the calculations"}, false, {}, {"TEST.DAT"}},
      {"EOverflow", Throwing<EOverflow>(), {}, {"Owerflow at the calculations"}, false, {}, {"TEST.DAT"}},
      {"EExternalException", Failing([](Engine&) { throw EExternalException("forced"); }), {},
       {"External exception at the fitting"}, false, {}, {"TEST.DAT"}},
      {"EZeroDivide, not handled", Throwing<EZeroDivide>(), {}, {"Floating point division by zero"}, true, {}, {}},
      {"EInOutError from the driver, not handled",
       Failing([](Engine&) { throw EInOutError(13, "I/O error 13 (Permission denied): 'X.OUT'"); }), {},
       {"I/O error 13 (Permission denied): 'X.OUT'"}, true, {}, {}},
      {"EOverflow from a result window", Success(1, 7, 0),
       [](ResultWindow w) {
         // The throw at the second window stops the rest: only Report and Residual are asked for,
         // and the report editor stays.
         if (w == ResultWindow::Residual) throw EOverflow();
       },
       {"Owerflow at the calculations"}, false, {"Report", "Residual"}, {kReport}},
      {"EInOutError from a result window", Success(1, 7, 0),
       [](ResultWindow w) {
         // An I/O error while the third window opens reaches the default error box, yet the report
         // editor still stays.
         if (w == ResultWindow::Percentage) throw EInOutError(2, "I/O error 2 (No such file): 'CURRENT1.ECP'");
       },
       {"I/O error 2 (No such file): 'CURRENT1.ECP'"}, true, {"Report", "Residual", "Percentage"}, {kReport}},
      {"Cancel during a simplex fit",
       [](Engine& e) {
         // The Cancel button sets the engine's flag and greys the Cancel menu item at once, while
         // the button itself can still be pressed.
         FitForm->CancelButton->click();
         EXPECT_EQ(e.CancelRequested, 1);
         EXPECT_FALSE(MainForm->MenuCancel->isEnabled()) << "greyed at once";
         e.CancelRequested = 0;
         FitForm->CancelButton->click();
         EXPECT_EQ(e.CancelRequested, 1) << "the button stays usable";
         // The driver then ends as a success, so the cancelled run still opens every window.
         Success(1, 7, 0)(e);
       },
       {}, {}, false, kAllWindows, {kReport}},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with no child window and no recorded box, so the editors and texts checked
    // belong to this case only.
    Form().CloseAllClick();
    boxes_.Asked.clear();
    // A fresh ForcedRun for each case, so Driven and Opened hold only this case's calls.
    ForcedRun run;
    run.During = [this] { ExpectRunning(); };
    run.Driver = c.driver;
    run.OnOpen = c.onOpen;
    AnswerStartDialogOk();
    // One Ok answer is queued for each box the case expects.
    for (qsizetype i = 0; i < c.boxes.size(); ++i) boxes_.Answer(BoxResult::Ok);

    // The menu item is triggered by name, so the menu's own connection is part of what is tested.
    Trigger(&Form(), QStringLiteral("MenuFitting"));

    EXPECT_EQ(run.Driven, std::vector<FitMethod>{FitMethod::Simplex});
    EXPECT_EQ(boxes_.Texts(), c.boxes);
    if (c.errorBox) {
      EXPECT_EQ(boxes_.Asked.back().Caption, QStringLiteral("Solvarix"));
      EXPECT_EQ(boxes_.Asked.back().Icon, BoxIcon::Error);
    } else if (!c.boxes.isEmpty()) {
      // Handled failures carry their own captions, never the application title that the default
      // error box uses.
      EXPECT_NE(boxes_.Asked.back().Caption, QStringLiteral("Solvarix"));
    }
    EXPECT_EQ(run.Opened, c.opened);
    EXPECT_EQ(Editors(), c.editors);
    ExpectIdle();
    EXPECT_FALSE(AnyEngineFileOpen()) << "the engine's files are closed";
  }
}

TEST_F(RunCommandTest, ADamagedPlotFileIsNamedAndTheOtherResultWindowsStillOpen) {
  ForcedRun run;
  run.RealWindows = true;
  run.Driver = Success(1, 7, 0);
  WriteTwoPointRun(E, dir_);
  // Data set 1 of the run: its residuals hold a word where a number belongs.
  WriteFile(file("CURRENT1.GAR"), "2\r\n1 -1\r\n2 one\r\n");
  AnswerStartDialogOk();
  boxes_.Answer(BoxResult::Yes);
  Form().MenuFittingClick();
  // One box names the damaged residual file, every window is still asked for, and the regression
  // window shows.
  EXPECT_EQ(boxes_.Texts(), QStringList{"Invalid numeric format in file 'CURRENT1.GAR'"});
  EXPECT_EQ(run.Opened, kAllWindows);
  QStringList children;
  for (QWidget* w : Form().MDIChildren()) children.prepend(w->objectName());
  EXPECT_EQ(children, QStringList({"EditForm", "DeltaForm", "PFPForm", "TitCurveForm"}));
  EXPECT_TRUE(FormLinRegXY->isVisible());
  ExpectIdle();
}

TEST_F(RunCommandTest, AReportWhoseReadFailsLeavesNoEditorAndTheOtherResultWindowsStillOpen) {
  ForcedRun run;
  run.RealWindows = true;
  run.Driver = Success(1, 7, 0);
  WriteTwoPointRun(E, dir_);
  // A report that opens and then fails to read.
  fs::remove(file("CURRENT.OUT"));
  fs::create_symlink("/proc/self/mem", file("CURRENT.OUT"));
  AnswerStartDialogOk();
  boxes_.Answer(BoxResult::Ok);
  Form().MenuFittingClick();
  // The box gives the report's full path and the system's text for EIO. No editor is left, while
  // the three plot windows and the regression window still open.
  EXPECT_EQ(boxes_.Texts(), QStringList({QStringLiteral("Read error on file \"%1\". %2")
                                             .arg(Path(QStringLiteral("CURRENT.OUT")),
                                                  QString::fromLocal8Bit(std::strerror(EIO)))}));
  EXPECT_EQ(run.Opened, kAllWindows);
  QStringList children;
  for (QWidget* w : Form().MDIChildren()) children.prepend(w->objectName());
  EXPECT_EQ(children, QStringList({"DeltaForm", "PFPForm", "TitCurveForm"}));
  EXPECT_TRUE(FormLinRegXY->isVisible());
  ExpectIdle();
}

TEST_F(RunCommandTest, OnlyASuccessfulRunThatReadASystemLeavesItsReportToDraw) {
  const QString report = Path(QStringLiteral("CURRENT.OUT"));
  // draws tells whether CURRENT.OUT still counts as the last run's report afterwards, which
  // decides whether opening that file by hand brings up its plots.
  const struct {
    const char* name;
    std::function<void(Engine&)> driver;
    int boxes;
    bool draws;
  } cases[] = {
      {"a run of one system", Success(1, 7, 0), 0, true},
      {"a run without a system", Success(0, 7, 1), 0, false},
      {"a reader error",
       Failing([](Engine& e) {
         ShowErrorBox(e, "Read/Write File", "Forced reader error at line >= 3");
         e.ErrCode = 1;
       }),
       1, false},
      {"a handled exception", Throwing<EOverflow>(), 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // A successful run comes first in each case, so the case's own run has to clear the mark for
      // draws to be false.
      ForcedRun first;
      first.Driver = Success(1, 7, 0);
      AnswerStartDialogOk();
      Form().MenuFittingClick();
    }
    // The case means nothing unless the first run marked the report.
    ASSERT_TRUE(Form().IsLastRunReport(report));
    ForcedRun run;
    run.Driver = c.driver;
    AnswerStartDialogOk();
    for (int i = 0; i < c.boxes; ++i) boxes_.Answer(BoxResult::Ok);
    Form().MenuFittingClick();
    EXPECT_EQ(Form().IsLastRunReport(report), c.draws);
    Form().CloseAllClick();
  }
  // A start dialog closed with Cancel runs nothing and changes nothing.
  ForcedRun run;
  run.Driver = Success(1, 7, 0);
  AnswerStartDialogOk();
  Form().MenuFittingClick();
  // The Ok answered the click just before, which marked the report. This Cancel answers the next
  // click, and the mark must survive it.
  AnswerStartDialog([](TStartCalcDlg& d) { d.BitBtnCancel->click(); });
  Form().MenuFittingClick();
  EXPECT_TRUE(Form().IsLastRunReport(report));
}

TEST_F(RunCommandTest, TheHandledMessagesAreInformationBoxesAboveTheProgressWindow) {
  ForcedRun run;
  run.Driver = Throwing<ERangeError>();
  AnswerStartDialogOk();
  boxes_.Answer(BoxResult::Ok);
  Form().MenuFittingClick();
  ASSERT_EQ(boxes_.Asked.size(), 2u);
  const RecordedBox& box = boxes_.Asked[1];
  EXPECT_EQ(box.Caption, QStringLiteral("Information"));
  EXPECT_EQ(box.Icon, BoxIcon::Information);
  EXPECT_EQ(box.Buttons, BoxButtons::Ok);
  EXPECT_EQ(box.ParentName, QStringLiteral("FitForm")) << "not hidden behind the window that stays on top";
}

TEST_F(RunCommandTest, TheReportOpensWithTheRunsInputInItsCaptionOnlyDuringTheRun) {
  WriteFile(file("CURRENT.OUT"), "the report\r\n");
  ForcedRun run;
  run.Driver = Success(1, 7, 0);
  // OpeningRunResults is true only while a run opens its result windows, and that is what gives
  // the report its run caption.
  run.OnOpen = [this](ResultWindow) { EXPECT_TRUE(Form().OpeningRunResults); };
  AnswerStartDialogOk();
  Form().MenuFittingClick();
  // The run's input name is kept after the run ends.
  EXPECT_EQ(Form().LastRunInputName, QStringLiteral("TEST.DAT"));
  ASSERT_EQ(Editors(), QStringList({kReport}));
  auto* report = dynamic_cast<TEditForm*>(Form().MDIChildren()[0]);
  EXPECT_TRUE(report->Editor->toPlainText().startsWith(QStringLiteral("the report")));
  // Later, outside a run, the same report gets its bare name.
  (new TEditForm(Form()))->OpenFile(QStringLiteral("CURRENT.OUT"));
  EXPECT_EQ(Editors(), QStringList({kReport, "CURRENT.OUT"}));
}

TEST_F(RunCommandTest, AfterAHandledExceptionALaterReportHasNoSuffix) {
  ForcedRun run;
  run.Driver = Success(1, 7, 0);
  run.OnOpen = [](ResultWindow w) {
    if (w == ResultWindow::Residual) throw EInvalidOp();
  };
  AnswerStartDialogOk();
  boxes_.Answer(BoxResult::Ok);
  Form().MenuFittingClick();
  // The flag must be cleared even when a result window throws; otherwise every later editor would
  // get the run caption.
  EXPECT_FALSE(Form().OpeningRunResults);
  Form().CloseAllClick();
  (new TEditForm(Form()))->OpenFile(QStringLiteral("CURRENT.OUT"));
  EXPECT_EQ(Editors(), QStringList({"CURRENT.OUT"}));
}

TEST_F(RunCommandTest, EachMethodHasItsDriverAndCaption) {
  struct Case {
    FitMethod method;
    const char* caption;
  };
  const Case cases[] = {{FitMethod::Gradient, "Fitting Procedure GRADIENT in Progress"},
                        {FitMethod::Simplex, "Fitting Procedure SIMPLEX in Progress"},
                        {FitMethod::MonteCarlo, "Fitting Procedure M-CARLO in Progress"}};
  EXPECT_EQ(Fit().windowTitle(), QStringLiteral("Fitting Procedure in Progress")) << "until the first showing";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    ForcedRun run;
    run.During = [&] { EXPECT_EQ(Fit().windowTitle().toStdString(), c.caption); };
    run.Driver = Success(1, 3, 0);
    AnswerStartDialog([&](TStartCalcDlg& d) {
      // The combo box's index equals the FitMethod value.
      d.ComboBoxMethod->setCurrentIndex(static_cast<int>(c.method));
      d.BitBtnOk->click();
    });
    Form().MenuFittingClick();
    EXPECT_EQ(run.Driven, std::vector<FitMethod>{c.method});
    // The caption keeps the run's method after the run ends.
    EXPECT_EQ(Fit().windowTitle().toStdString(), c.caption);
  }
}

TEST_F(RunCommandTest, TheMethodChangedDuringARunChangesNothingOfIt) {
  ForcedRun run;
  run.Driver = [this](Engine& e) {
    // The Method menu stays usable while the methods process messages.
    Form().MethodGradientItem->trigger();
    // A menu change during a run only moves the menu's check; the run has already taken its
    // method.
    Form().MethodMonteCarloItem->trigger();
    Success(1, 7, 0)(e);
  };
  run.During = [this] { EXPECT_EQ(Fit().windowTitle(), QStringLiteral("Fitting Procedure SIMPLEX in Progress")); };
  AnswerStartDialogOk();
  Form().MenuFittingClick();
  EXPECT_EQ(run.Driven, std::vector<FitMethod>{FitMethod::Simplex}) << "exactly one driver, the chosen one";
  EXPECT_EQ(CheckedMethod(Form()), FitMethod::MonteCarlo) << "the next run takes the new choice";
}

TEST_F(RunCommandTest, TheProgressCaptionIsTheRunsMethodEvenAfterAMenuChange) {
  ForcedRun run;
  run.Driver = [this](Engine& e) {
    Form().MethodGradientItem->trigger();
    // Shown again while the run goes on (as after a minimise): still the run's method.
    Fit().hide();
    // Showing the window again must not rebuild the caption from the menu's current choice.
    Fit().show();
    EXPECT_EQ(Fit().windowTitle(), QStringLiteral("Fitting Procedure SIMPLEX in Progress"));
    Success(1, 7, 0)(e);
  };
  AnswerStartDialogOk();
  Form().MenuFittingClick();
  // Hiding and showing the progress window again did not start another driver.
  EXPECT_EQ(run.Driven.size(), 1u);
}

TEST_F(RunCommandTest, SingleStepAndOptimizationSetTheirFlag) {
  struct Case {
    const char* command;
    byte singleStep;
  };
  const Case cases[] = {{"ComputeSingleStepItem", 1}, {"MenuFitting", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // Stale values before the run: the run must set SingleStep from its command and clear
    // CancelRequested.
    E.SingleStep = 7;
    E.CancelRequested = 1;
    ForcedRun run;
    run.During = [&] { ExpectRunning(c.singleStep); };
    run.Driver = Success(1, 3, 0);
    AnswerStartDialogOk();
    Trigger(&Form(), QString::fromLatin1(c.command));
    EXPECT_EQ(run.Driven.size(), 1u);
    Form().CloseAllClick();
  }
}

TEST_F(RunCommandTest, TheToolBarStartsRuns) {
  struct Case {
    const char* name;
    std::function<void(TMainForm&)> click;
    byte singleStep;
  };
  const Case cases[] = {
      {"Single step", [](TMainForm& f) { f.SingleStepButton->click(); }, 1},
      {"Start optimization", [](TMainForm& f) { f.OptimizeButton->click(); }, 0},
      {"the bare tool bar", [](TMainForm& f) { f.SpeedBar->OnClick(); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ForcedRun run;
    run.During = [&] { EXPECT_EQ(E.SingleStep, c.singleStep); };
    run.Driver = Success(1, 3, 0);
    AnswerStartDialogOk();
    c.click(Form());
    EXPECT_EQ(run.Driven.size(), 1u);
    Form().CloseAllClick();
  }
}

TEST_F(RunCommandTest, NoSecondRunStartsWhileOneIsInProgress) {
  ForcedRun run;
  TMainForm& f = Form();
  // Every way of starting a run is tried from inside the driver; none of them may start a second
  // driver or ask for another start dialog.
  run.Driver = [&](Engine& e) {
    f.ComputeSingleStepItem->trigger();
    f.MenuFitting->trigger();
    f.SingleStepButton->click();
    f.OptimizeButton->click();
    f.SpeedBar->OnClick();
    f.MenuFittingClick();
    Success(1, 3, 0)(e);
  };
  // ... nor while its start dialog is shown.
  AnswerStartDialog([&](TStartCalcDlg& d) {
    // Start commands made while the start dialog is showing are ignored too.
    f.MenuFittingClick();
    f.SBSingleStepClick();
    d.BitBtnOk->click();
  });
  f.MenuFittingClick();
  EXPECT_EQ(run.Driven.size(), 1u) << "no second driver, and no second start dialog was asked for";
  ExpectIdle();
  // Afterwards the next run starts.
  AnswerStartDialogOk();
  f.MenuFittingClick();
  // The guard is released once the run ends, so the next start goes through.
  EXPECT_EQ(run.Driven.size(), 2u);
}

TEST_F(RunCommandTest, ACancelledStartDialogChangesNothing) {
  TMainForm& f = Form();
  (new TEditForm(f))->OpenFile(QStringLiteral("TEST.DAT"));
  E.CancelRequested = 1;
  E.SingleStep = 7;
  // The status panel's text must also survive a cancelled start.
  f.SetPanelText(2, QStringLiteral("before"));
  ForcedRun run;
  AnswerStartDialog([](TStartCalcDlg& d) { d.BitBtnCancel->click(); });
  f.MenuFittingClick();
  EXPECT_TRUE(run.Driven.empty());
  EXPECT_EQ(Editors(), QStringList({"TEST.DAT"})) << "no child window closed";
  EXPECT_EQ(E.CancelRequested, 1);
  EXPECT_EQ(E.SingleStep, 7);
  EXPECT_EQ(f.PanelText(2), QStringLiteral("before"));
  ExpectIdle();
}

TEST_F(RunCommandTest, AnEditorWhoseSaveQuestionIsCancelledStaysOpenAndTheRunGoesOn) {
  TMainForm& f = Form();
  auto* editor = new TEditForm(f);
  editor->OpenFile(QStringLiteral("TEST.DAT"));
  editor->Editor->insertPlainText(QStringLiteral("edit "));
  ForcedRun run;
  run.During = [&] { EXPECT_EQ(f.MDIChildCount(), 1); };
  run.Driver = Success(1, 3, 0);
  AnswerStartDialogOk();
  // Cancelling the save question keeps that editor open, yet the run still goes on, with the
  // editor as the only child.
  boxes_.Answer(BoxResult::Cancel);  // "Save changes to TEST.DAT?"
  f.MenuFittingClick();
  EXPECT_EQ(run.Driven.size(), 1u);
  // The kept editor is older than the report, so it comes first.
  EXPECT_EQ(Editors(), QStringList({"TEST.DAT", kReport}));
}

TEST_F(RunCommandTest, CancelOutsideARunOnlySetsTheFlag) {
  TMainForm& f = Form();
  E.CancelRequested = 0;
  f.MenuCancelClick();
  EXPECT_EQ(E.CancelRequested, 1);
  // Outside a run the Cancel menu item is greyed as well.
  EXPECT_FALSE(f.MenuCancel->isEnabled());
}

TEST_F(RunCommandTest, ACloseDuringARunWaitsForItsEnd) {
  struct Case {
    BoxResult answer;
    bool closes;
  };
  for (const Case& c : {Case{BoxResult::No, false}, Case{BoxResult::Yes, true}}) {
    SCOPED_TRACE(c.closes);
    TMainForm& f = Form();
    ForcedRun run;
    run.Driver = [&](Engine& e) {
      // A close during the run is held back: the window stays up and the run is asked to stop,
      // with no question shown yet.
      f.close();
      QCoreApplication::processEvents();
      EXPECT_TRUE(f.isVisible());
      EXPECT_EQ(e.CancelRequested, 1) << "the run is asked to stop";
      Success(1, 3, 0)(e);
    };
    AnswerStartDialogOk();
    f.MenuFittingClick();
    EXPECT_EQ(boxes_.Texts(), QStringList()) << "nothing asked during the run";
    // The held-back close runs through the event loop after the run has ended, and only then asks
    // its question.
    boxes_.Answer(c.answer);
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes_.Texts(), QStringList({"End the program?"}));
    EXPECT_EQ(f.isVisible(), !c.closes);
    boxes_.Asked.clear();
    // After a Yes the main window is closed, so no further case runs on it.
    if (c.closes) break;
    // A refusal clears the pending close: the next run's end closes nothing.
    AnswerStartDialogOk();
    // The No cleared the held-back close, so this run's end must close nothing and ask nothing.
    run.Driver = Success(1, 3, 0);
    f.MenuFittingClick();
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(boxes_.Texts(), QStringList());
    f.CloseAllClick();
  }
}

TEST_F(RunCommandTest, PlotWindowsAfterARunTable) {
  struct Case {
    int systems, type, monotonic;
    QStringList windows;
  };
  const QStringList curves = {"Residual", "Percentage", "TitrationCurve", "Regression"};
  const QStringList plain = {"Residual", "Regression"};
  // The percentage and titration windows come with last types 1, 2 and 5 to 9 whatever the
  // monotonic flag, with -1 and 0 only when monotonic, and never with 3, 4, 10 or -2. With no
  // system no plot window opens at all.
  const Case cases[] = {{1, 1, 0, curves},  {1, 2, 0, curves},  {1, 5, 0, curves},  {1, 6, 0, curves},
                        {1, 7, 0, curves},  {1, 8, 0, curves},  {1, 9, 0, curves},  {1, -1, 0, plain},
                        {1, -1, 1, curves}, {1, 0, 0, plain},   {1, 0, 1, curves},  {1, 3, 1, plain},
                        {1, 4, 0, plain},   {1, 10, 1, plain},  {1, -2, 1, plain},  {2, 7, 0, curves},
                        {0, 7, 0, {}},      {0, -1, 1, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.systems) + " " + std::to_string(c.type) + " " + std::to_string(c.monotonic));
    // Success is applied to E directly; no run is needed before asking PlotWindowsAfterRun.
    Success(c.systems, c.type, c.monotonic)(E);
    QStringList names;
    for (ResultWindow w : PlotWindowsAfterRun(E)) names << WindowName(w);
    EXPECT_EQ(names, c.windows);
  }
}

// Whole runs from the menu with the real drivers, checked against the run
// harness on the same input.

// A report without its date and time lines.
std::string WithoutTimes(const std::string& report) {
  std::string kept;
  int n = 0;
  for (const std::string& line : Lines(report)) {
    ++n;
    // Lines are counted from 1, so the fifth and sixth lines are dropped along with the two timing
    // lines.
    if (n == 5 || n == 6) continue;
    if (line.rfind("FINAL   TIME:", 0) == 0 || line.rfind("TIME OF COMPUTATIONS:", 0) == 0) continue;
    kept += line + "\n";
  }
  return kept;
}

class MenuRunTest : public RunCommandTest {
 protected:
  // A run from `input` of the program's folder, with no window open and no
  // box asked before it, that is refused with one box.
  void RefusedRun(const std::string& input) {
    Form().CloseAllClick();
    // Deleting the closed windows now keeps their deferred deletion from happening during the
    // refused run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    boxes_.Asked.clear();
    AnswerStartDialog([input](TStartCalcDlg& d) {
      d.ComboBoxInput->setCurrentIndex(d.ComboBoxInput->findText(QString::fromStdString(input)));
      d.OnClickInputFile();
      d.BitBtnOk->click();
    });
    boxes_.Answer(BoxResult::Ok);
    Form().MenuFittingClick();
  }

  // Runs the harness on `input` in a folder of its own, a new one each time.
  void HarnessRun(const std::string& input, const std::string& args) {
    // A new folder for each call keeps files from an earlier harness run out of the comparison.
    harness_ = std::make_unique<TempDir>();
    const TempDir& harness = *harness_;
    WriteFile(harness.file(input), Example(input));
    WriteFile(harness.file("IN.IN"), input + "\r\nCURRENT.OUT\r\n");
    // The paths are quoted for the shell, the output is thrown away, and only the exit status is
    // checked.
    const std::string cmd = "'" + std::string(SVX_RUN_PATH) + "' --dir '" + harness.path().string() + "' " + args +
                            " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }

  // Every file the harness's run wrote is the same in the program's folder.
  void ExpectSameFiles(const std::string& input) {
    int compared = 0;
    ASSERT_TRUE(harness_);
    for (const fs::directory_entry& entry : fs::directory_iterator(harness_->path())) {
      const std::string name = entry.path().filename().string();
      // IN.IN and the input are written by the test, not by the run, so they are left out.
      if (name == "IN.IN" || name == input) continue;
      SCOPED_TRACE(name);
      ASSERT_TRUE(fs::exists(file(name)));
      const std::string ours = ReadFile(file(name)), theirs = ReadFile(entry.path().string());
      if (name == "CURRENT.OUT") {
        // The reports must agree apart from their timing lines, and the menu run's report must
        // still have its computing-time line.
        EXPECT_EQ(WithoutTimes(ours), WithoutTimes(theirs));
        EXPECT_NE(ours.find("TIME OF COMPUTATIONS: "), std::string::npos);
      } else {
        EXPECT_EQ(ours, theirs);
      }
      ++compared;
    }
    EXPECT_GE(compared, 8) << "the report, its three plot files, the data-set files and the work files";
  }

  // The start dialog's choice for a run of `input` by `method`.
  void Choose(const std::string& input, FitMethod method, const char* deltaRF = nullptr) {
    WriteFile(file(input), Example(input));
    AnswerStartDialog([=](TStartCalcDlg& d) {
      d.ComboBoxMethod->setCurrentIndex(static_cast<int>(method));
      d.ComboBoxInput->setCurrentIndex(d.ComboBoxInput->findText(QString::fromStdString(input)));
      d.OnClickInputFile();
      // The checkbox is clicked only when its state differs, so one-by-one mode ends up on exactly
      // when deltaRF is given.
      if (d.CheckBoxOne->isChecked() != (deltaRF != nullptr)) d.CheckBoxOne->click();
      // The value is typed as given, so a comma decimal such as "1,0e-6" has to give the same run
      // as the harness's 1e-6.
      if (deltaRF != nullptr) d.EditOne->setText(QString::fromLatin1(deltaRF));
      d.BitBtnOk->click();
    });
  }

  // The report in its editor, then the plot windows, and the regression window shown.
  void ExpectResultWindows(const std::string& input, const QStringList& plots) {
    // Only the report editor may be open; a second editor would mean the input was opened too.
    ASSERT_EQ(Editors(), QStringList({QStringLiteral("CURRENT.OUT  for  ") + QString::fromStdString(input)}));
    QStringList children;
    TEditForm* report = nullptr;
    const QList<QWidget*> stack = Form().MDIChildren();
    for (auto it = stack.crbegin(); it != stack.crend(); ++it) {
      children << (*it)->objectName();
      if (auto* editor = dynamic_cast<TEditForm*>(*it)) report = editor;
    }
    // In opening order, the report editor comes first and the plot windows follow.
    EXPECT_EQ(children, QStringList({"EditForm"}) + plots);
    EXPECT_TRUE(FormLinRegXY->isVisible());
    QString written = QString::fromStdString(ReadFile(file("CURRENT.OUT")));
    // The editor's text has plain newlines, so the file's CRLF endings are converted before
    // comparing.
    written.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    EXPECT_EQ(report->Editor->toPlainText(), written);
    ExpectIdle();
    // A good run shows no box at all.
    EXPECT_TRUE(boxes_.Texts().isEmpty()) << boxes_.Texts().join(QStringLiteral("; ")).toStdString();
  }

  std::unique_ptr<TempDir> harness_;
};

TEST_F(MenuRunTest, RunsFromTheMenuWriteWhatTheHarnessWrites) {
  struct Case {
    const char* input;
    FitMethod method;
    const char* deltaRF;  // nullptr: not one by one
    std::function<void(TMainForm&)> start;
    const char* harnessArgs;
  };
  // The batch input first: the model tables keep the initial volume of the
  // last titration read, which a later batch run's table would show.
  const Case cases[] = {
      {"TEST.DAT", FitMethod::Simplex, nullptr, [](TMainForm& f) { Trigger(&f, QStringLiteral("MenuFitting")); },
       "--method simplex"},
      {"TEST.DAT", FitMethod::Simplex, "1,0e-6", [](TMainForm& f) { f.MenuFittingClick(); },
       "--method simplex --one-by-one 1e-6"},
      // Every search of both takes the seed 7.
      {"TEST.DAT", FitMethod::MonteCarlo, nullptr, [](TMainForm& f) { f.MenuFittingClick(); },
       "--method montecarlo --seed 7"},
      {"H2A.DAT", FitMethod::Gradient, nullptr, [](TMainForm& f) { f.OptimizeButton->click(); }, "--method gradient"},
      {"H2A.DAT", FitMethod::Simplex, nullptr, [](TMainForm& f) { f.SingleStepButton->click(); },
       "--method simplex --single"},
      {"H2A.DAT", FitMethod::Gradient, "2.5E-3", [](TMainForm& f) { f.SpeedBar->OnClick(); },
       "--method gradient --one-by-one 2.5e-3"},
  };
  host_.Seed = 7;
  // Both inputs end with a data set that has the curves.
  const QStringList kPlots = {"DeltaForm", "PFPForm", "TitCurveForm"};
  // Each case chooses its input and method, starts the run its own way, and then the harness
  // repeats the run for the file comparison.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.harnessArgs);
    Choose(c.input, c.method, c.deltaRF);
    c.start(Form());
    // OneByOne is set exactly when a deltaRF value was typed.
    EXPECT_EQ(E.OneByOne, c.deltaRF != nullptr ? 1 : 0);
    ExpectResultWindows(c.input, kPlots);
    HarnessRun(c.input, c.harnessArgs);
    ExpectSameFiles(c.input);
  }
}

TEST_F(MenuRunTest, FileOpenDrawsOnlyTheLastRunsOwnReport) {
  const auto openReport = [this](const QString& name) {
    Form().CloseAllClick();
    boxes_.AnswerOpen(Path(name), 2);
    Form().FileOpenItemClick();
    QStringList children;
    for (QWidget* w : Form().MDIChildren()) children.prepend(w->objectName());
    return children;
  };
  const QStringList kWindows = {"EditForm", "PFPForm", "DeltaForm", "TitCurveForm"};
  // A report of an earlier session, beside the one this session's run writes.
  for (const char* ext : {".OUT", ".PFP", ".RAC", ".TTC"}) WriteFile(file(std::string("OLD") + ext), "1\r\n");
  // The old report has all three plot files beside it, yet it opens alone because it is not the
  // last run's report.
  EXPECT_EQ(openReport(QStringLiteral("OLD.OUT")), QStringList({"EditForm"}));
  EXPECT_EQ(openReport(QStringLiteral("CURRENT.OUT")), QStringList({"EditForm"})) << "no run yet";

  Choose("H2A.DAT", FitMethod::Simplex);
  Form().MenuFittingClick();
  EXPECT_EQ(openReport(QStringLiteral("CURRENT.OUT")), kWindows);
  EXPECT_EQ(openReport(QStringLiteral("OLD.OUT")), QStringList({"EditForm"}));

  // A run of another report: CURRENT.OUT is an older one now.
  AnswerStartDialog([](TStartCalcDlg& d) {
    // With the output named SECOND the run writes SECOND.OUT, so CURRENT.OUT no longer counts as
    // the last run's report.
    d.ComboBoxOutput->setEditText(QStringLiteral("SECOND"));
    d.BitBtnOk->click();
  });
  Form().MenuFittingClick();
  ASSERT_TRUE(fs::exists(file("SECOND.OUT")));
  EXPECT_EQ(openReport(QStringLiteral("SECOND.OUT")), kWindows);
  EXPECT_EQ(openReport(QStringLiteral("CURRENT.OUT")), QStringList({"EditForm"}));
  EXPECT_TRUE(boxes_.Texts().isEmpty()) << boxes_.Texts().join(QStringLiteral("; ")).toStdString();
}

TEST_F(MenuRunTest, AnInputWithoutASystemShowsNoOlderPlots) {
  Choose("TEST.DAT", FitMethod::Simplex);
  Form().MenuFittingClick();
  ASSERT_TRUE(FormLinRegXY->isVisible());
  // A file holding only 0 makes a run with no system.
  WriteFile(file("NONE.DAT"), "0\r\n");
  AnswerStartDialog([](TStartCalcDlg& d) {
    d.ComboBoxInput->setCurrentIndex(d.ComboBoxInput->findText(QStringLiteral("NONE.DAT")));
    d.BitBtnOk->click();
  });
  Form().MenuFittingClick();
  EXPECT_EQ(E.NumSystems, 0);
  QStringList children;
  for (QWidget* child : Form().MDIChildren()) children << child->objectName();
  EXPECT_EQ(children, QStringList({"EditForm"}));
  EXPECT_EQ(Editors(), QStringList({"CURRENT.OUT  for  NONE.DAT"}));
  // The regression window left from the earlier run is hidden rather than left showing that run's
  // data.
  EXPECT_FALSE(FormLinRegXY->isVisible());
  ExpectIdle();
}

TEST_F(MenuRunTest, ThePreviousRunsFilesAreLeftAloneByARefusedRunControlFile) {
  // A run that cannot write "IN.IN" never starts on the old one.
  Choose("TEST.DAT", FitMethod::Simplex);
  Form().MenuFittingClick();
  const std::string report = ReadFile(file("CURRENT.OUT"));
  fs::remove(file("IN.IN"));
  // A folder named IN.IN cannot be written as a file, so the run is refused before it starts.
  fs::create_directory(file("IN.IN"));
  Form().CloseAllClick();
  Choose("TEST.DAT", FitMethod::Simplex);
  boxes_.Answer(BoxResult::Ok);
  Form().MenuFittingClick();
  // The earlier report is untouched and no editor opens.
  EXPECT_EQ(ReadFile(file("CURRENT.OUT")), report);
  EXPECT_TRUE(Editors().isEmpty());
  ExpectIdle();
}

// A FIFO as the input, or in the place of a file the run writes, is refused
// at once with the box of a file that cannot be opened, the only box of the
// fault; the run counts as failed and leaves no empty editor behind.
TEST_F(MenuRunTest, AFifoAsTheInputOrARunsFileIsRefusedWithoutWaiting) {
  struct Case {
    const char* fifo;
    const char* input;
    const char* box;
    QStringList editors;
  };
  const Case cases[] = {
      {"PIPE.DAT", "PIPE.DAT", "Cannot open file 'PIPE.DAT'", {}},
      {"CURRENT.PFP", "TEST.DAT", "Cannot create file 'CURRENT.PFP': it is not a regular file", {"TEST.DAT"}},
      {"CURRENT.DA~", "TEST.DAT", "Cannot create file 'CURRENT.DA~': it is not a regular file", {"TEST.DAT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fifo);
    WriteFile(file("TEST.DAT"), Example("TEST.DAT"));
    FifoGuard fifo(file(c.fifo));
    RefusedRun(c.input);
    EXPECT_FALSE(fifo.Waited()) << "the run waited on the FIFO";
    EXPECT_EQ(boxes_.Texts(), QStringList({QString::fromLatin1(c.box)}));
    EXPECT_EQ(Editors(), c.editors);
    // The FIFO is still in place: the refused run neither removed nor replaced it.
    EXPECT_TRUE(fs::is_fifo(file(c.fifo)));
    ExpectIdle();
  }
}

// An input that the run refuses or cannot read is told of once, by the run:
// it opens in the editor after the run only when the editor can read it.
TEST_F(MenuRunTest, AnInputTheRunCouldNotReadGetsOneBoxAndAnEditorOnlyWhenReadable) {
  const struct {
    const char* input;
    const char* what;
    std::function<void(const std::string&)> make;
    QString box;
    QStringList editors;
  } cases[] = {
      {"READONLY.DAT", "a read-only file, which the run does not take but the editor reads",
       [](const std::string& path) {
         WriteFile(path, Example("TEST.DAT"));
         ::chmod(path.c_str(), 0444);
       },
       QStringLiteral("Cannot open file 'READONLY.DAT'"), {"READONLY.DAT"}},
      {"MEMORY.DAT", "a file whose read fails once it is open",
       [](const std::string& path) { fs::create_symlink("/proc/self/mem", path); },
       QStringLiteral("I/O error %1 (%2): 'MEMORY.DAT'").arg(EIO).arg(QString::fromLocal8Bit(std::strerror(EIO))), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.make(file(c.input));
    RefusedRun(c.input);
    // Exactly one box, the run's; the editor adds none of its own.
    EXPECT_EQ(boxes_.Texts(), QStringList({c.box}));
    EXPECT_EQ(Editors(), c.editors);
    ExpectIdle();
  }
}

TEST_F(MenuRunTest, CancelFromTheProgressWindowEndsTheFitAndTheRunGoesOn) {
  Choose("H2A.DAT", FitMethod::Simplex);
  // Pressed at the first moment the run lets events through.
  QTimer::singleShot(0, &Fit(), [this] {
    EXPECT_TRUE(Fit().isVisible());
    Fit().CancelButton->click();
  });
  // The zero timer queued above fires at the run's first event pass, which comes while the
  // progress window is showing.
  Form().MenuFittingClick();
  // The cancel reached the engine, yet the run still writes its whole report and opens every
  // result window.
  EXPECT_EQ(E.CancelRequested, 1);
  ExpectResultWindows("H2A.DAT", {"DeltaForm", "PFPForm", "TitCurveForm"});
  const std::string report = ReadFile(file("CURRENT.OUT"));
  EXPECT_NE(report.find("TIME OF COMPUTATIONS: "), std::string::npos) << "the run wrote all its report";
  // The report in the editor says that the fit was cancelled, right after its summary.
  const TEditForm* editor = nullptr;
  for (QWidget* child : Form().MDIChildren()) {
    if (auto* e = dynamic_cast<TEditForm*>(child)) editor = e;
  }
  ASSERT_NE(editor, nullptr);
  const QString shown = editor->Editor->toPlainText();
  static const QRegularExpression cancelLine(
      QStringLiteral(R"re(\n  Optimized variables\nX\( 1\)=[^\n]*\nFitting cancelled by the user after iteration [0-9]+\.\n)re"));
  EXPECT_TRUE(cancelLine.match(shown).hasMatch()) << shown.toStdString();
  // The uncancelled fit of the harness went further.
  HarnessRun("H2A.DAT", "--method simplex");
  EXPECT_NE(WithoutTimes(report), WithoutTimes(ReadFile(harness_->file("CURRENT.OUT"))));
}

// The report's section lines up to their first ":", in order: a report cut
// short lacks some.
std::vector<std::string> Sections(const std::string& report) {
  static const char* const kStarts[] = {"Singular values", "Correlation coefficients", "All Parameter",
                                        "Fitted Parameter", "Number of experimental points", "HAMILTON",
                                        "TABLE ", "Standard deviation of the fit", "FINAL   TIME", "TIME OF COMPUTATIONS"};
  std::vector<std::string> sections;
  for (const std::string& line : CrlfLines(report)) {
    for (const char* start : kStarts) {
      // Keeps each matching line up to its first colon; a line without a colon is kept whole,
      // since find returns npos.
      if (line.rfind(start, 0) == 0) sections.push_back(line.substr(0, line.find(':')));
    }
  }
  return sections;
}

TEST_F(MenuRunTest, ClosingDuringARunCancelsTheFitAndTheReportIsStillWrittenWhole) {
  struct Case {
    const char* input;
    FitMethod method;
    const char* harnessArgs;
    bool fitCut;  // the fit stops at the cancel
  };
  const Case cases[] = {
      {"H2A.DAT", FitMethod::Simplex, "--method simplex", true},
      {"TEST.DAT", FitMethod::MonteCarlo, "--method montecarlo --seed 7", true},
      // The gradient method does not look at the cancel: its fit runs to its own end.
      {"H2A.DAT", FitMethod::Gradient, "--method gradient", false},
  };
  host_.Seed = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.harnessArgs);
    Choose(c.input, c.method);
    // Closed at the first moment the run lets events through.
    QTimer::singleShot(0, &Fit(), [this] {
      EXPECT_TRUE(Fit().isVisible()) << "during the run";
      Form().close();
    });
    // The close queued above comes at the run's first event pass; the run keeps going to its end.
    Form().MenuFittingClick();
    EXPECT_EQ(E.CancelRequested, 1);
    ExpectResultWindows(c.input, {"DeltaForm", "PFPForm", "TitCurveForm"});
    // The close follows the run's end, with its question.
    boxes_.Answer(BoxResult::No);
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes_.Texts(), QStringList({"End the program?"}));
    // Answered No, so the window stays and the next case runs on it.
    EXPECT_TRUE(Form().isVisible());

    const std::string report = ReadFile(file("CURRENT.OUT"));
    HarnessRun(c.input, c.harnessArgs);
    const std::string uncancelled = ReadFile(harness_->file("CURRENT.OUT"));
    const std::vector<std::string> sections = Sections(report);
    ASSERT_FALSE(sections.empty());
    // Even a cancelled report ends with its computing-time section.
    EXPECT_EQ(sections.back(), "TIME OF COMPUTATIONS");
    EXPECT_EQ(sections, Sections(uncancelled)) << "every section of the report is written";
    if (c.fitCut) {
      EXPECT_NE(WithoutTimes(report), WithoutTimes(uncancelled)) << "the fit stopped early";
      EXPECT_NE(report.find("\r\nFitting cancelled by the user "), std::string::npos) << "and says so";
    } else {
      // The gradient fit ran to its own end, so every file must match the harness's exactly.
      ExpectSameFiles(c.input);
    }
    boxes_.Asked.clear();
    Form().CloseAllClick();
  }
}

TEST_F(MenuRunTest, TheMethodsWriteTheProgressLabels) {
  Choose("H2A.DAT", FitMethod::Gradient);
  QStringList seen;
  std::function<void()> look;
  // look schedules itself again on each zero timeout while the progress window shows, sampling
  // both labels at every event pass.
  look = [&] {
    if (!Fit().isVisible()) return;
    seen << Fit().CurIter->text() + QLatin1Char('|') + Fit().ValFitFun->text();
    QTimer::singleShot(0, &Fit(), look);
  };
  QTimer::singleShot(0, &Fit(), look);
  Form().MenuFittingClick();
  ASSERT_FALSE(seen.isEmpty());
  // The last sample must differ from the reset values, which shows the method wrote to the labels.
  EXPECT_NE(seen.last(), QStringLiteral("0|0.0")) << seen.join(QStringLiteral(", ")).toStdString();
}

// The real drivers, watched: the event-loop passes and the label texts
// written while the driver runs.
class WatchedRun : public RunCalls {
 public:
  explicit WatchedRun(QtHost& host, TFitForm& fit) : host_(host) {
    RunCalls::Install(this);
    // Writes are counted only while a driver runs, so the reset the run makes before its driver is
    // not counted.
    host_.SetProgressLabels({[this, &fit](const QString& t) {
                               if (driving_) ++CurIterWrites;
                               fit.CurIter->setText(t);
                             },
                             [this, &fit](const QString& t) {
                               if (driving_) ++ValFitFunWrites;
                               fit.ValFitFun->setText(t);
                             }});
  }
  ~WatchedRun() override { RunCalls::Install(nullptr); }

  void Drive(Engine& E, FitMethod method) override {
    // The dispatcher's awake signal fires each time the event loop wakes to process events, so
    // each pass during the driver is counted once.
    const auto awake = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake,
                                        [this] { ++Passes; });
    driving_ = true;
    RunCalls::Drive(E, method);
    driving_ = false;
    QObject::disconnect(awake);
  }

  int Passes = 0, CurIterWrites = 0, ValFitFunWrites = 0;

 private:
  QtHost& host_;
  bool driving_ = false;
};

// The numbers N of the report's lines "After iteration N:" (the simplex
// fit's) and "... After Iteration N:" (the Monte Carlo search's), in order.
std::vector<std::string> Iterations(const std::string& report) {
  std::vector<std::string> found;
  for (const std::string& line : Lines(report)) {
    // Searching for "fter" sidesteps the case of the first letter. Both spellings have the same
    // length, so one offset serves both.
    std::string::size_type at = line.find("fter iteration");
    if (at == std::string::npos) at = line.find("fter Iteration");
    if (at == std::string::npos) continue;
    std::string number = line.substr(at + std::string("fter iteration").size());
    // Spaces are removed and a trailing colon dropped, so "After iteration  12:" gives "12".
    number.erase(std::remove(number.begin(), number.end(), ' '), number.end());
    if (!number.empty() && number.back() == ':') number.pop_back();
    found.push_back(number);
  }
  return found;
}

// However often a fit asks, a run whose refresh clock stands still passes
// through the event loop once, before its driver, and writes each label once
// while the driver runs; at its end the labels show the fit's last iteration
// and value.
TEST_F(MenuRunTest, ARunsLabelsAndEventsWaitForTheRefreshClockAndShowTheLastValuesAtTheEnd) {
  struct Case {
    const char* input;
    FitMethod method;
  };
  const Case cases[] = {{"H2A.DAT", FitMethod::Gradient}, {"H2A.DAT", FitMethod::Simplex},
                        {"TEST.DAT", FitMethod::MonteCarlo}};
  host_.Seed = 7;
  const std::chrono::steady_clock::time_point frozen{std::chrono::hours(1000)};
  // With the clock frozen, no interval ever passes after the run's first pass.
  host_.SetRefreshClock([frozen] { return frozen; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input + std::string(" by method ") + std::to_string(static_cast<int>(c.method)));
    WatchedRun run(host_, Fit());
    Choose(c.input, c.method);
    Form().MenuFittingClick();
    ExpectResultWindows(c.input, {"DeltaForm", "PFPForm", "TitCurveForm"});
    EXPECT_EQ(run.Passes, 0) << "the run's one pass comes as it shows its windows, before the driver";
    // The single write is each label's first text, which shows at once; every later request is
    // held until the final flush.
    EXPECT_EQ(run.CurIterWrites, 1);
    EXPECT_EQ(run.ValFitFunWrites, 1);
    std::string iteration;
    switch (c.method) {
      // The last iteration comes from the gradient's counter, from the simplex report's last
      // "After iteration" line, or from the Monte Carlo counter, which is checked against its
      // report as well.
      case FitMethod::Gradient: iteration = std::to_string(E.FitIteration); break;
      case FitMethod::Simplex: iteration = Iterations(ReadFile(file("CURRENT.OUT"))).back(); break;
      case FitMethod::MonteCarlo:
        iteration = std::to_string(E.MonteCarloIteration);
        EXPECT_EQ(Iterations(ReadFile(file("CURRENT.OUT"))).back(), iteration);
        break;
    }
    ASSERT_FALSE(iteration.empty());
    EXPECT_NE(iteration, "1") << "a fit of more than one iteration";
    EXPECT_EQ(Fit().CurIter->text().toStdString(), iteration);
    EXPECT_EQ(Fit().ValFitFun->text().toStdString(), E.FitFunText);
    EXPECT_NE(E.FitFunText, "");
    Form().CloseAllClick();
  }
}

// With a clock that moves, events go on being handled during a fit: a timer
// fires again and again, and its Cancel stops a Monte Carlo search, after
// which the run writes its whole report.
TEST_F(MenuRunTest, EventsAreHandledDuringAFitAndCancelStopsAMonteCarloSearch) {
  host_.Seed = 7;
  // Each reading a millisecond later: a refresh after every few trials.
  std::chrono::steady_clock::time_point now{std::chrono::hours(1000)};
  // Each clock reading adds 1 ms, so refreshes and event passes keep coming during the search.
  host_.SetRefreshClock([&now] { return now += std::chrono::milliseconds(1); });
  WatchedRun run(host_, Fit());
  Choose("H2A.DAT", FitMethod::MonteCarlo);
  int fired = 0;
  QTimer timer;
  timer.setInterval(0);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    // Ticks before the run starts, or after the progress window hides, are not counted.
    if (!Form().RunInProgress() || !Fit().isVisible()) return;
    // The fifth counted tick presses Cancel.
    if (++fired == 5) Fit().CancelButton->click();
  });
  timer.start();
  Form().MenuFittingClick();
  timer.stop();
  EXPECT_EQ(fired, 5) << "the search ended at the pass of the Cancel";
  EXPECT_GE(run.Passes, 4) << "all but the first during the search";
  EXPECT_EQ(E.CancelRequested, 1);
  ExpectResultWindows("H2A.DAT", {"DeltaForm", "PFPForm", "TitCurveForm"});
  const std::string report = ReadFile(file("CURRENT.OUT"));
  EXPECT_NE(report.find("TIME OF COMPUTATIONS: "), std::string::npos) << "the run wrote all its report";
  const std::vector<std::string> searches = Iterations(report);
  ASSERT_FALSE(searches.empty());
  // The first search's iteration number lies between 5 and 4000: the search ran some trials and
  // stopped early.
  EXPECT_LT(std::stoi(searches.front()), 4000) << "stopped early";
  EXPECT_GT(std::stoi(searches.front()), 5);
  // The labels end on the report's last iteration and the engine's final value text.
  EXPECT_EQ(Fit().CurIter->text().toStdString(), searches.back());
  EXPECT_EQ(Fit().ValFitFun->text().toStdString(), E.FitFunText);
}

}  // namespace
}  // namespace svx::test

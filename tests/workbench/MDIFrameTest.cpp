/*
 * Exercises the main MDI frame TMainForm: its menus and hints, tool bar and status bar, start-up
 * defaults and the CURRENT.OUT file, menu merging, where children open and how Cascade lays them
 * out, Close All and the close sequence with its history file, the run guard, the start screen,
 * File > Open with a report's plot files, the report naming rules, printing, help and About. Most
 * tests use the MainFormTest fixture over FrameTest; Form() gives the frame, E its engine and
 * host_ its test host. Every message box and dialog goes to boxes_, which must be given its
 * answers before the call that asks, and whose Asked list records each box in order. Closed
 * children leave MDIChildren only after their posted deletions run, so the tests call
 * ProcessEvents before counting them.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QEnterEvent>
#include <QFrame>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QPrinter>
#include <QRegion>
#include <QStatusBar>
#include <QStyle>
#include <QTextBrowser>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

#include "AboutSV.h"
#include "MDIEdit.h"
#include "RunHarness.h"
#include "Application.h"
#include "HelpView.h"
#include "Calculat.h"
#include "MDIFrame.h"
#include "PlotFrame.h"
#include "PlotTestSupport.h"
#include "ReportNames.h"
#include "ProgUse.h"
#include "SmallFileSystem.h"
#include "WorkbenchSupport.h"

namespace svx::test {
namespace {

namespace fs = std::filesystem;

// An MDI child standing in for an editor: its own File, Edit and Character
// menus, and a close question answered as told. Questions and closes go to a log.
class StandInChild : public QWidget, public TMdiChild {
 public:
  // The three menus are parented to the child, so they go when it goes. Their object names carry
  // the child's name, e.g. "EditorFile", so MenuBarNames can tell a merged menu from the frame's
  // own "MenuFile". With log left null, nothing is recorded.
  StandInChild(const QString& name, QStringList* log = nullptr) : name_(name), log_(log) {
    setObjectName(name);
    setWindowTitle(name);
    File = new QMenu(QStringLiteral("&File"), this);
    File->setObjectName(name + QStringLiteral("File"));
    Edit = new QMenu(QStringLiteral("&Edit"), this);
    Edit->setObjectName(name + QStringLiteral("Edit"));
    Character = new QMenu(QStringLiteral("&Character"), this);
    Character->setObjectName(name + QStringLiteral("Character"));
  }
  // The frame calls this before it closes the child. It records "asked <name>" before answering,
  // so the log shows each question in the order asked, including the ones that were refused.
  bool FormCloseQuery() override {
    if (log_ != nullptr) *log_ << QStringLiteral("asked ") + name_;
    return Agrees;
  }
  // A null result keeps the frame's own File menu on the bar. A child only offers menus after a
  // test sets WithMenus.
  QMenu* MergedFileMenu() override { return WithMenus ? File : nullptr; }
  // These menus follow the merged File menu on the bar. An empty list merges nothing.
  QList<QMenu*> MergedMenus() override { return WithMenus ? QList<QMenu*>{Edit, Character} : QList<QMenu*>{}; }

  bool Agrees = true;        // its answer to the close question
  bool AcceptsClose = true;  // what its own close event says
  // False by default, so a child shows the main menu bar unchanged.
  bool WithMenus = false;
  // Made in the constructor and owned by the child widget.
  QMenu *File, *Edit, *Character;

 protected:
  // A refused close returns before logging. "closed <name>" therefore appears only for a close
  // that goes through, and QWidget::closeEvent then accepts the event.
  void closeEvent(QCloseEvent* event) override {
    if (!AcceptsClose) {
      event->ignore();
      return;
    }
    if (log_ != nullptr) *log_ << QStringLiteral("closed ") + name_;
    QWidget::closeEvent(event);
  }

 private:
  QString name_;
  // Not owned. It may be null, in which case the two log lines above are skipped.
  QStringList* log_;
};

// The bar's object names in order when no child menus are merged. MenuCancel is an action on the
// bar itself, with no menu (checked at 122).
const QStringList kMainMenuBar = {"MenuFile",   "MenuTools",  "MenuMethod", "MenuCompute",
                                  "MenuCancel", "MenuWindow", "MenuHelp"};

class MainFormTest : public FrameTest {
 protected:
  // The frame takes the child through AddMdiChild, and the new child becomes the active one. Later
  // tests rely on the last child added being active (361, 403).
  StandInChild* AddChild(const QString& name, QStringList* log = nullptr) {
    auto* child = new StandInChild(name, log);
    Form().AddMdiChild(child);
    return child;
  }
  // The names are sorted, so the comparisons do not depend on the stacking order.
  QStringList OpenChildren() {
    QStringList names;
    for (QWidget* w : Form().MDIChildren()) names << w->objectName();
    names.sort();
    return names;
  }
  // processEvents does not run DeferredDelete events. Sending them explicitly deletes the widgets
  // whose deletion was posted on close, so MDIChildren and the sub-window list stop naming them.
  void ProcessEvents() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // "(none)" stands for a missing history file, so a test can tell "never written" from "written
  // with other contents".
  std::string History() { return fs::exists(file("Solvarix.INP")) ? ReadFile(file("Solvarix.INP")) : "(none)"; }
};

// The menus, their items, captions, hints and states.

TEST_F(MainFormTest, MenuBarAndTopLevelCaptions) {
  TMainForm& f = Form();
  EXPECT_EQ(MenuBarNames(f.MainMenu), kMainMenuBar);
  const std::pair<QString, QString> captions[] = {{"MenuFile", "&File"},      {"MenuTools", "&Tools"},
                                                  {"MenuMethod", "&Method"},  {"MenuCompute", "&Compute"},
                                                  {"MenuWindow", "&Window"},  {"MenuHelp", "&Help"}};
  // Cancel is left out of this table because it is an action, not a menu. Its caption is checked
  // on the next line.
  for (const auto& [name, caption] : captions) EXPECT_EQ(FindMenu(&f, name)->title(), caption);
  EXPECT_EQ(f.MenuCancel->text(), QStringLiteral("Ca&ncel"));
  EXPECT_EQ(f.MenuCancel->menu(), nullptr) << "Cancel acts at once";
  // Cancel is disabled until a run is in progress.
  EXPECT_FALSE(f.MenuCancel->isEnabled());
}

TEST_F(MainFormTest, EveryMenuItemWithCaptionHintAndState) {
  struct Item {
    const char* menu;
    const char* name;
    const char* caption;
    const char* hint;
    bool enabled;
    bool checked;
  };
  // Each row gives the menu, the action's object name, its caption, its status-bar hint (empty for
  // none), and whether it is enabled and checked. Simplex is the only item checked at start.
  const Item items[] = {
      {"MenuFile", "FileNewItem", "&New", "Create a new file", true, false},
      {"MenuFile", "FileOpenItem", "&Open...", "Open an existing file", true, false},
      {"MenuFile", "MenuSaveasImage", "Save as Image...", "", true, false},
      {"MenuFile", "MenuLoadImage", "Load Image...", "", true, false},
      {"MenuFile", "CloseAll", "C&loseAll", "", true, false},
      {"MenuFile", "FilePrintItem", "&Print", "", true, false},
      {"MenuFile", "FileExitItem", "E&xit", "Exit Solvarix application", true, false},
      {"MenuTools", "InteractDataInput", "&Interactive Data Input...", "", true, false},
      {"MenuMethod", "MethodGradientItem", "&Gradient", "Set gradiend method as a fitting procedure", true, false},
      {"MenuMethod", "MethodSimplexItem", "&Simplex", "Set simplex method as a fitting procedure", true, true},
      {"MenuMethod", "MethodMonteCarloItem", "&Monte Carlo", "Set Monte Carlo method as a fitting procedure", true,
       false},
      {"MenuCompute", "ComputeSingleStepItem", "&Single Step", "", true, false},
      {"MenuCompute", "MenuFitting", "&Parameter Optimization", "", true, false},
      {"MenuWindow", "WindowTileItem", "&Tile", "", true, false},
      {"MenuWindow", "WindowCascadeItem", "&Cascade", "", true, false},
      {"MenuWindow", "WindowArrangeiconsItem", "&Arrange icons", "", true, false},
      {"MenuHelp", "MenuHelpSOLVARIXHelp", "&SOLVARIX Help", "", true, false},
      {"MenuHelp", "HelpAboutSVXItem", "About SOLVARIX...", "", true, false},
  };
  TMainForm& f = Form();
  for (const Item& i : items) {
    SCOPED_TRACE(i.name);
    QAction* a = FindAction(&f, QString::fromLatin1(i.name));
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(FindMenu(&f, QString::fromLatin1(i.menu))->actions().contains(a));
    EXPECT_EQ(a->text(), QString::fromLatin1(i.caption));
    EXPECT_EQ(a->statusTip(), QString::fromLatin1(i.hint));
    EXPECT_EQ(a->isEnabled(), i.enabled);
    EXPECT_EQ(a->isChecked(), i.checked);
    // Applies to every row: no item on the main menu has a keyboard shortcut.
    EXPECT_TRUE(a->shortcut().isEmpty()) << "the main menu has no shortcuts";
  }
  // N1 and N2 are the separators. They appear in these lists by name, in their places between the
  // items.
  EXPECT_EQ(MenuItemNames(f.MenuFile), QStringList({"FileNewItem", "FileOpenItem", "MenuSaveasImage", "MenuLoadImage",
                                                    "CloseAll", "FilePrintItem", "N1", "FileExitItem"}));
  EXPECT_EQ(MenuItemNames(f.MenuHelp), QStringList({"MenuHelpSOLVARIXHelp", "N2", "HelpAboutSVXItem"}));
  EXPECT_TRUE(f.N1->isSeparator());
  EXPECT_TRUE(f.N2->isSeparator());
}

TEST_F(MainFormTest, AMenuHintIsTheStatusBarsTextWhileItIsShown) {
  TMainForm& f = Form();
  // showStatusText with the menu bar as the widget posts the hint to the frame, as hovering over
  // the item would.
  f.FileExitItem->showStatusText(f.MainMenu);
  EXPECT_EQ(f.StatusBar()->currentMessage(), QStringLiteral("Exit Solvarix application"));
  // While a hint is shown, all three status panels are hidden.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(f.Panel(i)->isVisible()) << "the hint takes the panels' place";
  // An item with an empty hint clears the message, and the panels show again.
  f.CloseAll->showStatusText(f.MainMenu);  // no hint
  EXPECT_EQ(f.StatusBar()->currentMessage(), QString());
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(f.Panel(i)->isVisible());
}

TEST_F(MainFormTest, MethodItemsCheckOneOfThree) {
  TMainForm& f = Form();
  // Clicking Monte Carlo twice in a row must keep it checked. A second click must not uncheck it
  // and leave nothing checked.
  const std::pair<const char*, QAction*> clicks[] = {
      {"MethodGradientItem", f.MethodGradientItem},
      {"MethodMonteCarloItem", f.MethodMonteCarloItem},
      {"MethodMonteCarloItem", f.MethodMonteCarloItem},
      {"MethodSimplexItem", f.MethodSimplexItem},
  };
  for (const auto& [name, chosen] : clicks) {
    Trigger(&f, QString::fromLatin1(name));
    for (QAction* a : {f.MethodGradientItem, f.MethodSimplexItem, f.MethodMonteCarloItem}) {
      // After every click, exactly one of the three items is checked: the one just clicked.
      EXPECT_EQ(a->isChecked(), a == chosen) << name << " then " << a->objectName().toStdString();
    }
  }
  // Calling the click handler directly, with no action trigger, also moves the check mark.
  f.MethodGradientItemClick();
  EXPECT_TRUE(f.MethodGradientItem->isChecked());
  EXPECT_FALSE(f.MethodSimplexItem->isChecked());
}

// The window, the tool bar and the status bar.

TEST_F(MainFormTest, WindowToolBarAndStatusBar) {
  TMainForm& f = Form();
  EXPECT_EQ(f.windowTitle(), QStringLiteral("Solvarix"));
  EXPECT_EQ(f.size(), QSize(800, 600));
  EXPECT_EQ(f.SpeedBar->height(), 34);
  EXPECT_EQ(f.Bevel1->height(), 2);
  // The bevel strip stands above the tool bar, not below it.
  EXPECT_LT(f.Bevel1->y(), f.SpeedBar->y()) << "the bevel stands above the tool bar";

  struct Button {
    QAbstractButton* button;
    const char* name;
    const char* toolTip;
    const char* statusTip;
  };
  const Button buttons[] = {
      {f.OpenButton, "OpenButton", "Open", ""},
      {f.SingleStepButton, "SingleStepButton", "Single step", "Single step"},
      {f.OptimizeButton, "OptimizeButton", "Start optimization", "Start optimization"},
      {f.SpeedButton2, "SpeedButton2", "Previous Window", "Previous Window"},
      {f.SpeedButton3, "SpeedButton3", "Next Window", "Next Window"},
  };
  // right holds the previous button's right edge. Each button must start at or beyond it, so the
  // buttons run left to right in the order of the table.
  int right = 0;
  for (const Button& b : buttons) {
    SCOPED_TRACE(b.name);
    EXPECT_EQ(b.button->objectName(), QString::fromLatin1(b.name));
    EXPECT_EQ(b.button->toolTip(), QString::fromLatin1(b.toolTip));
    EXPECT_EQ(b.button->statusTip(), QString::fromLatin1(b.statusTip));
    EXPECT_FALSE(b.button->icon().isNull());
    EXPECT_GE(b.button->x(), right) << "left to right";
    // Every button fits within the tool bar's height.
    EXPECT_LE(b.button->geometry().bottom(), f.SpeedBar->height());
    right = b.button->geometry().right();
  }
  // The Optimize button is twice as wide as the Open button.
  EXPECT_EQ(f.OptimizeButton->width(), 2 * f.OpenButton->width());

  EXPECT_EQ(f.Panel(0)->width(), 120);
  EXPECT_EQ(f.Panel(1)->width(), 60);
  EXPECT_TRUE(f.Panel(1)->alignment() & Qt::AlignHCenter);
  // The last panel only has a lower bound on its width.
  EXPECT_GE(f.Panel(2)->width(), 50);
  f.SetPanelText(2, QStringLiteral("Fitting method: Simplex   Input file: TEST.DAT   Output file: CURRENT.OUT"));
  EXPECT_EQ(f.PanelText(2), QStringLiteral("Fitting method: Simplex   Input file: TEST.DAT   Output file: CURRENT.OUT"));
}

TEST_F(MainFormTest, AButtonsHintShowsWhileThePointerIsOverIt) {
  TMainForm& f = Form();
  // A synthetic enter event at (3, 3) inside the button. Sending it directly needs no real
  // pointer, and the frame then shows the button's status tip.
  QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
  QCoreApplication::sendEvent(f.SingleStepButton, &enter);
  EXPECT_EQ(f.StatusBar()->currentMessage(), QStringLiteral("Single step"));
}

// Creation defaults.

TEST_F(MainFormTest, CreationDefaults) {
  // These are set to values that differ from the defaults, so the resets the constructor makes can
  // be seen.
  E.SelectedInputFile = "OLD.DAT";
  E.OneByOne = 1;
  E.DeltaRF = 0.5f;
  // Read from the test host's clock before construction. The difference afterwards measures the
  // splash hold, which must be between 1000 and 2020 ticks.
  const std::int64_t ticks = host_.Ticks;
  // The working folder is moved away first, so the check below shows that the constructor itself
  // moves it to the program folder.
  fs::current_path("/");
  TMainForm& f = Form();
  EXPECT_EQ(fs::current_path(), dir_.path()) << "the program's folder is the working folder";
  EXPECT_EQ(E.SelectedInputFile, "TEST.DAT");
  EXPECT_EQ(E.SelectedOutputFile, "CURRENT.OUT");
  EXPECT_EQ(E.StartScreenPending, 1);
  EXPECT_EQ(E.HistoryPending, 1);
  EXPECT_EQ(E.OneByOne, 0);
  // The engine's DeltaRF is reset to the float 1e-6.
  EXPECT_EQ(E.DeltaRF, 1e-6f);
  EXPECT_FALSE(f.OpeningRunResults);
  EXPECT_TRUE(f.LastEditorFileName.isEmpty());
  EXPECT_TRUE(f.LastRunInputName.isEmpty());
  EXPECT_FALSE(f.MenuCancel->isEnabled());
  EXPECT_EQ(ApplicationHelpFile(), QStringLiteral("SOLVARIX.HLP"));
  EXPECT_GE(host_.Ticks - ticks, 1000) << "the splash hold";
  EXPECT_LE(host_.Ticks - ticks, 2020);
  // Start-up with a writable folder raises no box.
  EXPECT_TRUE(boxes_.Asked.empty());
}

TEST_F(MainFormTest, CurrentOutIsCreatedWhenMissing) {
  Form();
  // A missing CURRENT.OUT is created holding a single CRLF-terminated line.
  EXPECT_EQ(ReadFile(file("CURRENT.OUT")), "Start output!\r\n");
  EXPECT_TRUE(boxes_.Asked.empty());
}

TEST_F(MainFormTest, AnExistingCurrentOutIsLeftAsItIs) {
  WriteFile(file("CURRENT.OUT"), "A report\r\nof two lines\r\n");
  Form();
  EXPECT_EQ(ReadFile(file("CURRENT.OUT")), "A report\r\nof two lines\r\n");
  EXPECT_TRUE(boxes_.Asked.empty());
}

// A folder named CURRENT.OUT cannot be read as a file. Start-up must neither delete it nor replace
// it, and must raise no box.
TEST_F(MainFormTest, ACurrentOutThatCannotBeReadIsNeitherEmptiedNorReplaced) {
  fs::create_directory(file("CURRENT.OUT"));
  WriteFile(file("CURRENT.OUT/inside"), "kept");
  Form();
  EXPECT_TRUE(fs::is_directory(file("CURRENT.OUT")));
  EXPECT_EQ(ReadFile(file("CURRENT.OUT/inside")), "kept");
  EXPECT_TRUE(boxes_.Asked.empty());
}

TEST(EnsureCurrentOut, AFolderWhereNothingCanBeCreated) {
  // Not even the super-user creates files at the top of /proc.
  EXPECT_FALSE(EnsureCurrentOut(QStringLiteral("/proc")));
  // The failure leaves no file behind.
  EXPECT_FALSE(fs::exists("/proc/CURRENT.OUT"));
}

TEST(EnsureCurrentOut, AFifoOfTheNameIsNeitherWaitedForNorReplaced) {
  TempDir dir;
  // A FIFO is opened only once a peer arrives, so a plain open would hang start-up. The guard
  // reports whether the start waited on it.
  FifoGuard fifo(dir.file("CURRENT.OUT"));
  ASSERT_TRUE(fifo.Made());
  EnsureCurrentOut(QString::fromStdString(dir.path().string()));
  EXPECT_FALSE(fifo.Waited()) << "the start waited for a writer of the FIFO";
  EXPECT_TRUE(fs::is_fifo(dir.file("CURRENT.OUT")));
}

TEST(EnsureCurrentOut, AFullDiskLeavesNoEmptyReport) {
  TempDir dir;
  SmallFileSystem disk(dir.path());
  SVX_NEEDS_SMALL_FILE_SYSTEM(disk);
  // Fill(0) leaves no free space. The call must fail and must also remove whatever it began to
  // write, so no empty report is left for the start dialog.
  disk.Fill(0);
  EXPECT_FALSE(EnsureCurrentOut(QString::fromStdString(dir.path().string())));
  EXPECT_EQ(disk.Names(), std::vector<std::string>()) << "nothing for the start dialog to offer";
}

TEST(MainFormStart, CurrentOutThatCannotBeCreatedShowsTheBoxAndStartUpGoesOn) {
  // Built without the fixture, so the program folder can be /proc, where CURRENT.OUT cannot be
  // created.
  auto engine = std::make_unique<Engine>();
  TestHost host(QStringLiteral("/proc"));
  engine->Host = &host;
  const fs::path cwd = fs::current_path();
  RecordingBoxes boxes;
  // The warning box is answered ahead of construction, because the constructor asks it.
  boxes.Answer(BoxResult::Ok);
  {
    // The form lives in its own scope, so it is destroyed before the working folder, which its
    // constructor moved, is restored.
    TMainForm form(*engine, host);
    ASSERT_EQ(boxes.Asked.size(), 1u);
    EXPECT_EQ(boxes.Asked[0].Caption, QStringLiteral("Open File"));
    EXPECT_EQ(boxes.Asked[0].Text, QStringLiteral("Cannot create file 'CURRENT.OUT'"));
    EXPECT_EQ(boxes.Asked[0].Icon, BoxIcon::Warning);
    EXPECT_EQ(boxes.Asked[0].Buttons, BoxButtons::Ok);
    // The box has no parent name because the window is not yet shown.
    EXPECT_TRUE(boxes.Asked[0].ParentName.isEmpty()) << "the window is not shown yet";
    // After the warning, start-up carries on and makes its usual resets.
    EXPECT_EQ(engine->StartScreenPending, 1) << "start-up went on";
    EXPECT_EQ(engine->DeltaRF, 1e-6f);
  }
  fs::current_path(cwd);
}

// Menu merging.

TEST_F(MainFormTest, AnActiveChildsMenusMergeIntoTheMainMenu) {
  TMainForm& f = Form();
  StandInChild* editor = AddChild(QStringLiteral("Editor"));
  // WithMenus is set after the child has already become active, so nothing is merged yet.
  editor->WithMenus = true;
  // Clearing the active sub-window and setting it again makes the frame merge once more, now with
  // the child's menus.
  f.MdiArea->setActiveSubWindow(nullptr);
  f.MdiArea->setActiveSubWindow(f.MdiArea->subWindowList().front());
  // The child's File menu replaces MenuFile in first place. Its Edit and Character menus follow,
  // and the rest of the bar is unchanged.
  EXPECT_EQ(MenuBarNames(f.MainMenu), QStringList({"EditorFile", "EditorEdit", "EditorCharacter", "MenuTools",
                                                   "MenuMethod", "MenuCompute", "MenuCancel", "MenuWindow", "MenuHelp"}));

  // A child without menus of its own: the main menu alone.
  AddChild(QStringLiteral("Plot"));
  // A child with no menus of its own leaves the plain main bar.
  EXPECT_EQ(f.ActiveMDIChild()->objectName(), QStringLiteral("Plot"));
  EXPECT_EQ(MenuBarNames(f.MainMenu), kMainMenuBar);

  // subWindowList() without an argument returns creation order, so front() is the editor.
  f.MdiArea->setActiveSubWindow(f.MdiArea->subWindowList().front());
  EXPECT_EQ(MenuBarNames(f.MainMenu).front(), QStringLiteral("EditorFile"));

  // Closing the editor gives the main File menu back.
  f.MdiArea->subWindowList().front()->close();
  // Deleting the closed editor must give back the frame's own File menu.
  ProcessEvents();
  EXPECT_EQ(OpenChildren(), QStringList({"Plot"}));
  EXPECT_EQ(MenuBarNames(f.MainMenu), kMainMenuBar);
  // Closing every child also leaves the plain bar.
  f.MdiArea->closeAllSubWindows();
  ProcessEvents();
  EXPECT_EQ(MenuBarNames(f.MainMenu), kMainMenuBar);
}

TEST_F(MainFormTest, TheWindowMenuListsTheChildren) {
  TMainForm& f = Form();
  AddChild(QStringLiteral("One"));
  AddChild(QStringLiteral("Two"));
  // The list of children is built when the menu is about to show, so the signal is emitted by hand
  // here.
  emit f.MenuWindow->aboutToShow();
  QStringList texts;
  QAction* first = nullptr;
  for (QAction* a : f.MenuWindow->actions()) {
    // Separators and the fixed Window items (Tile, Cascade, Arrange icons) are skipped, leaving
    // only the per-child entries.
    if (a->isSeparator() || a->objectName().startsWith(QStringLiteral("Window"))) continue;
    texts << a->text() + (a->isChecked() ? QStringLiteral(" *") : QString());
    if (first == nullptr) first = a;
  }
  // Each entry is numbered with an accelerator, and the active child, Two (added last), is the
  // checked one.
  EXPECT_EQ(texts, QStringList({"&1 One", "&2 Two *"}));
  ASSERT_NE(first, nullptr);
  // Triggering an entry activates its child.
  first->trigger();
  EXPECT_EQ(f.ActiveMDIChild()->objectName(), QStringLiteral("One"));
  // Shown again, the list is built anew.
  emit f.MenuWindow->aboutToShow();
  // After a rebuild the menu holds 3 fixed items, 1 separator and 2 children, not a second copy of
  // the child entries.
  EXPECT_EQ(f.MenuWindow->actions().size(), 3 + 1 + 2);
}

TEST_F(MainFormTest, PreviousAndNextChild) {
  TMainForm& f = Form();
  AddChild(QStringLiteral("A"));
  AddChild(QStringLiteral("B"));
  AddChild(QStringLiteral("C"));
  // The last child added is active.
  EXPECT_EQ(f.ActiveMDIChild()->objectName(), QStringLiteral("C"));
  // Next Window wraps around from the last child, C, to the first, A.
  f.SpeedButton3->click();
  EXPECT_EQ(f.ActiveMDIChild()->objectName(), QStringLiteral("A"));
  // Previous Window wraps back from A to C.
  f.SpeedButton2->click();
  EXPECT_EQ(f.ActiveMDIChild()->objectName(), QStringLiteral("C"));
  // The handler moves in the same order as SpeedButton2: from C to B.
  f.SBPrevioChild();
  EXPECT_EQ(f.ActiveMDIChild()->objectName(), QStringLiteral("B"));
}

TEST_F(MainFormTest, MdiChildrenListTheTopChildFirst) {
  TMainForm& f = Form();
  AddChild(QStringLiteral("A"));
  AddChild(QStringLiteral("B"));
  AddChild(QStringLiteral("C"));
  // Activating A raises it to the top of the stack, which becomes B, C, A from the bottom.
  f.MdiArea->setActiveSubWindow(f.MdiArea->subWindowList().front());
  QStringList order;
  for (QWidget* w : f.MDIChildren()) order << w->objectName();
  // MDIChildren lists from the top down: A, then C, then B.
  EXPECT_EQ(order, QStringList({"A", "C", "B"}));
  EXPECT_EQ(f.MDIChildCount(), 3);
}

// Where children open and where Cascade puts them.

// The cascade's offset, taken from the first two places, and the rule every
// later place follows: one offset further than the one before, or back at the
// top left when one offset further would leave the area.
void ExpectCascade(const QList<QRect>& windows, const QSize& area) {
  // The offset needs at least two windows to measure.
  ASSERT_GE(windows.size(), 2);
  EXPECT_EQ(windows[0].topLeft(), QPoint(0, 0));
  const QPoint d = windows[1].topLeft() - windows[0].topLeft();
  // The offset is the same across and down, and about one title bar high.
  EXPECT_EQ(d.x(), d.y());
  EXPECT_GT(d.x(), 10) << "about a title bar";
  EXPECT_LT(d.x(), 60) << "about a title bar";
  const QRect view(QPoint(0, 0), area);
  for (qsizetype k = 0; k < windows.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(view.contains(windows[k])) << "wholly inside the area";
    if (k == 0) continue;
    // The same size as window k, one offset past window k - 1. If that fits wholly in the area,
    // window k must stand there. Otherwise it must restart at (0, 0).
    const QRect further(windows[k - 1].topLeft() + d, windows[k].size());
    if (view.contains(further)) {
      EXPECT_EQ(windows[k].topLeft(), further.topLeft());
    } else {
      EXPECT_EQ(windows[k].topLeft(), QPoint(0, 0)) << "from the top left again";
    }
  }
}

TEST_F(MainFormTest, NewChildrenOpenWhollyInViewCascadingFromTheTopLeft) {
  TMainForm& f = Form();
  // Lets the layout give the viewport its real size before it is measured.
  QCoreApplication::processEvents();
  const QSize area = f.MdiArea->viewport()->size();
  ASSERT_GE(area.width(), 700) << "the window's default size";
  // Editors (File > New) and windows of the plot windows' sizes, more than
  // the area holds in one cascade.
  const QSize sizes[] = {{590, 346}, {590, 346}, {435, 300}, {670, 340}, {520, 340}, {590, 346},
                         {590, 346}, {435, 300}, {590, 346}, {590, 346}};
  QList<QRect> placed;
  for (const QSize& size : sizes) {
    QMdiSubWindow* sub = nullptr;
    if (size == QSize(590, 346)) {
      f.FileNewItemClick();
      // The last sub-window in creation order is the newest.
      sub = f.MdiArea->subWindowList(QMdiArea::CreationOrder).back();
    } else {
      sub = f.AddMdiChild(new QWidget, size);
    }
    EXPECT_EQ(sub->size(), size);
    placed << sub->geometry();
  }
  ExpectCascade(placed, area);
  // At least one window after the first went back to the top left, so the cascade wrapped at least
  // once.
  EXPECT_TRUE(std::any_of(placed.begin() + 1, placed.end(), [](const QRect& r) { return r.topLeft() == QPoint(0, 0); }))
      << "the area was full once";
}

TEST_F(MainFormTest, WithEveryChildClosedTheNextOpensAtTheTopLeft) {
  TMainForm& f = Form();
  QCoreApplication::processEvents();
  for (int i = 0; i < 3; ++i) f.FileNewItemClick();
  const QList<QMdiSubWindow*> subs = f.MdiArea->subWindowList(QMdiArea::CreationOrder);
  // The third editor is away from the corner, so a reset later can be seen.
  ASSERT_NE(subs[2]->pos(), QPoint(0, 0));
  f.CloseAllClick();
  // The children must be deleted before the next one opens, because placement only restarts when
  // none is left.
  ProcessEvents();
  f.FileNewItemClick();
  EXPECT_EQ(f.MdiArea->subWindowList(QMdiArea::CreationOrder).back()->pos(), QPoint(0, 0));
}

// With the active child maximised a new one shows maximised too; restored, it
// stands at its place in the cascade at its own size.
TEST_F(MainFormTest, ANewChildBesideAMaximisedOneIsRestoredToItsPlace) {
  TMainForm& f = Form();
  QCoreApplication::processEvents();
  f.FileNewItemClick();
  QMdiSubWindow* first = f.MdiArea->subWindowList().back();
  const QPoint firstAt = first->pos();
  // Maximising the first editor makes the next editor show maximised as well.
  first->showMaximized();
  f.FileNewItemClick();
  QMdiSubWindow* second = f.MdiArea->subWindowList(QMdiArea::CreationOrder).back();
  // Restored, the second editor keeps the editor size and takes its own cascade place on the
  // diagonal, not the first editor's place.
  second->showNormal();
  EXPECT_EQ(second->size(), QSize(590, 346));
  EXPECT_NE(second->pos(), firstAt);
  EXPECT_EQ(second->pos().x(), second->pos().y()) << "on the cascade's diagonal";
  EXPECT_TRUE(QRect(QPoint(0, 0), f.MdiArea->viewport()->size()).contains(second->geometry()));
}

TEST_F(MainFormTest, ANewChildLargerThanTheAreaIsMadeToFitIt) {
  TMainForm& f = Form();
  // The window is shrunk so that a 670-wide child cannot fit.
  f.resize(500, 400);
  QCoreApplication::processEvents();
  const QSize area = f.MdiArea->viewport()->size();
  QMdiSubWindow* sub = f.AddMdiChild(new QWidget, QSize(670, 340));
  // The new child is made smaller until it fits the viewport.
  EXPECT_TRUE(QRect(QPoint(0, 0), area).contains(sub->geometry())) << sub->geometry().width() << " x "
                                                                       << sub->geometry().height();
}

TEST_F(MainFormTest, CascadeKeepsEveryChildsSizeAndTheActiveOneOnTop) {
  TMainForm& f = Form();
  QCoreApplication::processEvents();
  const QSize area = f.MdiArea->viewport()->size();
  const QSize sizes[] = {{590, 346}, {435, 300}, {670, 340}, {520, 340}, {300, 200}, {435, 300}, {590, 346}};
  QList<QMdiSubWindow*> subs;
  for (const QSize& size : sizes) subs << f.AddMdiChild(new QWidget, size);
  // Moved about by the user; one minimised child stays out of the cascade,
  // one maximised child takes part at its normal size.
  for (qsizetype i = 0; i < subs.size(); ++i) {
    const int k = static_cast<int>(i);
    // Every child is moved off the cascade: child k goes to (30 + 17k, 90 - 11k), e.g. k = 6 lands
    // at (132, 24).
    subs[i]->move(30 + 17 * k, 90 - 11 * k);
  }
  // The minimised child's icon position is recorded so the cascade can be shown to leave it where
  // it is.
  subs[4]->showMinimized();
  const QPoint iconAt = subs[4]->pos();
  subs[2]->showMaximized();
  f.MdiArea->setActiveSubWindow(subs[1]);
  // The stack from bottom to top, taken before Cascade and without the minimised child. The
  // cascade must lay the children out in this order, the bottom one at (0, 0).
  QList<QMdiSubWindow*> stack;
  for (QMdiSubWindow* sub : f.MdiArea->subWindowList(QMdiArea::StackingOrder)) {
    if (sub != subs[4]) stack << sub;
  }

  Trigger(&f, QStringLiteral("WindowCascadeItem"));

  QList<QRect> cascade;
  for (QMdiSubWindow* sub : stack) cascade << sub->geometry();
  ExpectCascade(cascade, area);
  for (qsizetype i = 0; i < subs.size(); ++i) {
    if (i == 4) continue;
    // Every child that takes part keeps its own size. Child 2 keeps its normal size, not the
    // maximised one.
    EXPECT_EQ(subs[i]->size(), sizes[i]) << i;
  }
  // The maximised child is restored by the cascade.
  EXPECT_FALSE(subs[2]->isMaximized());
  EXPECT_TRUE(subs[4]->isMinimized());
  EXPECT_EQ(subs[4]->pos(), iconAt);
  EXPECT_EQ(f.MdiArea->activeSubWindow(), subs[1]);
  QList<QMdiSubWindow*> after;
  for (QMdiSubWindow* sub : f.MdiArea->subWindowList(QMdiArea::StackingOrder)) {
    if (sub != subs[4]) after << sub;
  }
  EXPECT_EQ(after, stack) << "the order of the stack is kept";
  // The child that was active stays active and ends on top.
  EXPECT_EQ(after.back(), subs[1]) << "the active child on top";
}

// The visible children from the bottom of the stack to the top.
QList<QMdiSubWindow*> VisibleStack(TMainForm& f) {
  // Bottom to top, as StackingOrder returns them. Hidden and minimised children are skipped.
  QList<QMdiSubWindow*> stack;
  for (QMdiSubWindow* sub : f.MdiArea->subWindowList(QMdiArea::StackingOrder)) {
    if (sub->isVisible() && !sub->isMinimized()) stack << sub;
  }
  return stack;
}

// Each visible child's title bar shows in part at least, uncovered by the
// children above it, and each child is wholly inside the area.
void ExpectEveryTitleBarInView(TMainForm& f) {
  const QRect view(QPoint(0, 0), f.MdiArea->viewport()->size());
  // The title bar's height, from the MDI area's own style.
  const int titleHeight = f.MdiArea->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, f.MdiArea);
  const QList<QMdiSubWindow*> stack = VisibleStack(f);
  for (qsizetype i = 0; i < stack.size(); ++i) {
    SCOPED_TRACE(i);
    const QRect window = stack[i]->geometry();
    EXPECT_TRUE(view.contains(window)) << window.x() << "," << window.y() << " " << window.width() << " x "
                                       << window.height();
    QRegion title(QRect(window.topLeft(), QSize(window.width(), titleHeight)));
    // The title strip minus the geometry of every child above it.
    for (qsizetype j = i + 1; j < stack.size(); ++j) title -= stack[j]->geometry();
    int visible = 0;
    // The largest single rectangle left over. At least 16 title heights must remain, e.g. a title
    // bar 16 pixels wide and 20 high for a title height of 20.
    for (const QRect& r : title) visible = std::max(visible, r.width() * r.height());
    EXPECT_GE(visible, 16 * titleHeight) << "the title bar is hidden under another child";
  }
}

// Tile, then Cascade, on an 800 x 600 main window: the tall tiles stay in
// their cascade places, made shorter where they do not fit.
TEST_F(MainFormTest, CascadeAfterTileLeavesEveryTitleBarInView) {
  // The example input files that the three editors open.
  for (const char* name : {"TEST.DAT", "H2A.DAT", "H2L.SQD"}) WriteFile(file(name), Example(name));
  TMainForm& f = Form();
  f.resize(800, 600);
  QCoreApplication::processEvents();
  for (const char* name : {"TEST.DAT", "H2A.DAT", "H2L.SQD"}) {
    // Each editor is created with the frame as its parent. OpenFile reports whether the file
    // opened.
    auto* editor = new TEditForm(f);
    ASSERT_TRUE(editor->OpenFile(Path(QString::fromLatin1(name))));
  }
  // Tile first gives the editors tall tiles, which Cascade then has to fit.
  Trigger(&f, QStringLiteral("WindowTileItem"));
  Trigger(&f, QStringLiteral("WindowCascadeItem"));
  ExpectEveryTitleBarInView(f);
  QList<QPoint> places;
  for (QMdiSubWindow* sub : f.MdiArea->subWindowList(QMdiArea::StackingOrder)) places << sub->pos();
  ASSERT_EQ(places.size(), 3);
  // In stacking order the bottom child stands at the corner, and each later child one equal step
  // further.
  EXPECT_EQ(places[0], QPoint(0, 0));
  EXPECT_GT(places[1].x(), 0);
  EXPECT_EQ(places[2] - places[1], places[1] - places[0]) << "one title bar further each";
}

TEST_F(MainFormTest, CascadeOfMoreChildrenThanOneCascadeHoldsLeavesEveryTitleBarInView) {
  TMainForm& f = Form();
  f.resize(800, 600);
  QCoreApplication::processEvents();
  // Thirty editors, more than a single cascade can hold.
  for (int i = 0; i < 30; ++i) f.FileNewItemClick();
  Trigger(&f, QStringLiteral("WindowCascadeItem"));
  ExpectEveryTitleBarInView(f);
}

// Cascades side by side, as a user sees them: each starts at the top and goes
// one title bar further down with each child, never to the left; each later
// cascade starts right of the one before. The left end of every title bar
// (its icon and a stretch to click on) shows beside every child above it, and
// the top child of each cascade shows its whole title bar. A child keeps the
// size it had (`before`) unless it reaches the area's edge, or is the top of
// a cascade with another beside it.
void ExpectCascadesSideBySide(TMainForm& f, const QList<QMdiSubWindow*>& stack, const QList<QSize>& before) {
  ASSERT_GE(stack.size(), 2);
  ASSERT_EQ(stack.size(), before.size());
  const QRect view(QPoint(0, 0), f.MdiArea->viewport()->size());
  const int titleHeight = f.MdiArea->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, f.MdiArea);
  // The step down is taken from the first two children and must lie between one and two title
  // heights.
  const int d = stack[1]->y() - stack[0]->y();
  EXPECT_GT(d, titleHeight) << "each title bar shows above the next";
  EXPECT_LT(d, 2 * titleHeight);
  QList<qsizetype> starts;  // where each cascade starts in the stack
  for (qsizetype i = 0; i < stack.size(); ++i) {
    // A cascade starts wherever a child stands at the very top, y = 0.
    if (stack[i]->y() == 0) starts << i;
  }
  ASSERT_EQ(starts.front(), 0);
  for (qsizetype c = 0; c < starts.size(); ++c) {
    const qsizetype first = starts[c];
    // A cascade ends just before the next one starts, or at the end of the stack.
    const qsizetype last = c + 1 < starts.size() ? starts[c + 1] - 1 : stack.size() - 1;
    SCOPED_TRACE(testing::Message() << "cascade " << c << " of " << starts.size());
    if (c > 0) {
      EXPECT_GT(stack[first]->x(), stack[starts[c - 1]]->x()) << "right of the one before";
    }
    for (qsizetype i = first; i <= last; ++i) {
      SCOPED_TRACE(i);
      const QRect window = stack[i]->geometry();
      EXPECT_TRUE(view.contains(window)) << window.x() << "," << window.y() << " " << window.width() << " x "
                                         << window.height();
      if (i > first) {
        EXPECT_EQ(window.y() - stack[i - 1]->y(), d);
        // Within a cascade no child lies left of the one below it.
        EXPECT_GE(window.x(), stack[i - 1]->x());
      }
      QRegion above;
      for (qsizetype j = i + 1; j < stack.size(); ++j) above += stack[j]->geometry();
      const QRect title(window.topLeft(), QSize(window.width(), titleHeight));
      // The left end of the title bar: up to four title heights wide, and no wider than the
      // window.
      const QRect leftEnd(window.topLeft(), QSize(std::min(window.width(), 4 * titleHeight), titleHeight));
      EXPECT_TRUE(above.intersected(leftEnd).isEmpty()) << "the title bar's left end is covered";
      if (i == last) {
        EXPECT_TRUE(above.intersected(title).isEmpty()) << "the top of its cascade shows its whole title bar";
      }
      // The width only has to match the earlier size when the window stops short of the right edge
      // and is not the top of a cascade that has another beside it (i < last, or the last
      // cascade).
      if (window.right() < view.right() && (i < last || c + 1 == starts.size())) {
        EXPECT_EQ(window.width(), before[i].width()) << "made narrower";
      }
      // The height only has to match when the window stops short of the bottom edge.
      if (window.bottom() < view.bottom()) {
        EXPECT_EQ(window.height(), before[i].height()) << "made shorter";
      }
    }
  }
}

// Editors by the dozen, in main windows of a few sizes: however many there
// are, later cascades stand beside the earlier ones and no title bar is lost.
TEST_F(MainFormTest, CascadesOfManyChildrenStandSideBySide) {
  struct Case {
    QSize window;
    int editors;
  };
  // Window sizes and editor counts from under one cascade up to many side by side, e.g. 150
  // editors in 1280 x 1024.
  const Case cases[] = {{{800, 600}, 80}, {{800, 600}, 30}, {{800, 600}, 20}, {{800, 600}, 17},
                        {{1280, 1024}, 150}, {{640, 480}, 30}, {{1280, 600}, 60}};
  TMainForm& f = Form();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.editors << " editors in " << c.window.width() << " x " << c.window.height());
    // Every case starts with no children. The deletions must run before the new window size is
    // set.
    f.CloseAllClick();
    ProcessEvents();
    f.resize(c.window);
    // The resize takes effect in the viewport before the editors open.
    QCoreApplication::processEvents();
    for (int i = 0; i < c.editors; ++i) f.FileNewItemClick();
    const QList<QMdiSubWindow*> stack = VisibleStack(f);
    ASSERT_EQ(stack.size(), c.editors);
    QList<QSize> before;
    // Sizes before Cascade, against which the checker tells which children were made narrower or
    // shorter.
    for (QMdiSubWindow* sub : stack) before << sub->size();
    Trigger(&f, QStringLiteral("WindowCascadeItem"));
    // Cascade keeps the stacking order.
    EXPECT_EQ(VisibleStack(f), stack) << "the order of the stack is kept";
    ExpectCascadesSideBySide(f, stack, before);
  }
}

// More children than the area shows the left ends of: the ones lowest in the
// stack lie behind the first cascade's first child, at the top left, and all
// the others stand side by side as above.
TEST_F(MainFormTest, ChildrenBeyondWhatTheAreaShowsLieBehindTheFirst) {
  TMainForm& f = Form();
  f.resize(800, 600);
  QCoreApplication::processEvents();
  // More editors than the area can show the left ends of.
  const int editors = 200;
  for (int i = 0; i < editors; ++i) f.FileNewItemClick();
  Trigger(&f, QStringLiteral("WindowCascadeItem"));
  const QList<QMdiSubWindow*> stack = VisibleStack(f);
  qsizetype atTopLeft = 0;
  while (atTopLeft < stack.size() && stack[atTopLeft]->pos() == QPoint(0, 0)) ++atTopLeft;
  // A row of title bars 800 wide holds the left ends of no more than 8 of
  // them, four title bars' height each; the area is less than 30 rows high.
  EXPECT_GE(atTopLeft - 1, editors - 30 * 8);
  // From the last child at the top left, which is the first cascade's first child, upwards. Each
  // of these has its left end in view.
  const QList<QMdiSubWindow*> shown = stack.mid(atTopLeft - 1);
  EXPECT_GE(shown.size(), 80) << "as many as in the 800 x 600 case above";
  // Every editor opened at the 590 x 346 size.
  ExpectCascadesSideBySide(f, shown, QList<QSize>(shown.size(), QSize(590, 346)));
  for (qsizetype i = 0; i + 1 < atTopLeft; ++i) {
    // Every child below the first shown one lies wholly inside its rectangle.
    EXPECT_TRUE(shown.front()->geometry().contains(stack[i]->geometry())) << i << " lies behind the first";
  }
}

// Close All.

TEST_F(MainFormTest, CloseAllFromTheLastToTheFirstAndARefusingChildStays) {
  QStringList log;
  AddChild(QStringLiteral("A"), &log);
  StandInChild* b = AddChild(QStringLiteral("B"), &log);
  AddChild(QStringLiteral("C"), &log);
  // B refuses, so it must stay open while the others close.
  b->Agrees = false;
  // C is on top (index 0), A at the bottom (index 2): A goes first.
  Trigger(&Form(), QStringLiteral("CloseAll"));
  ProcessEvents();
  // Each child is asked just before its own close, and B's refusal does not stop C from being
  // asked.
  EXPECT_EQ(log, QStringList({"asked A", "closed A", "asked B", "asked C", "closed C"}));
  EXPECT_EQ(OpenChildren(), QStringList({"B"}));
}

TEST_F(MainFormTest, AChildClosedOnItsOwnIsAskedFirst) {
  QStringList log;
  StandInChild* a = AddChild(QStringLiteral("A"), &log);
  a->Agrees = false;
  // Closing the sub-window asks the child first. Here it refuses, so nothing closes.
  Form().MdiArea->subWindowList().front()->close();
  a->Agrees = true;
  Form().MdiArea->subWindowList().front()->close();
  ProcessEvents();
  // Only the second close, which the child agrees to, reaches the child's close event.
  EXPECT_EQ(log, QStringList({"asked A", "asked A", "closed A"}));
  EXPECT_TRUE(OpenChildren().isEmpty());
}

TEST_F(MainFormTest, AFormThatClosesItselfClosesItsWholeWindowAfterItsQuestion) {
  QStringList log;
  StandInChild* a = AddChild(QStringLiteral("A"), &log);
  a->Agrees = false;
  // The form itself is closed, not its sub-window. The question is still asked first.
  a->close();
  ProcessEvents();
  EXPECT_EQ(OpenChildren(), QStringList({"A"}));
  EXPECT_TRUE(a->isVisible()) << "refused: the form stays as it was";
  a->Agrees = true;
  // This time the child agrees, but its own closeEvent ignores the close.
  a->AcceptsClose = false;  // its own close event refuses
  a->close();
  ProcessEvents();
  // The refused close event keeps both the form and its sub-window.
  EXPECT_EQ(OpenChildren(), QStringList({"A"}));
  EXPECT_TRUE(a->isVisible());
  a->AcceptsClose = true;
  a->close();
  ProcessEvents();
  EXPECT_EQ(log, QStringList({"asked A", "asked A", "asked A", "closed A"}));
  // Once the form closes, its sub-window goes too.
  EXPECT_TRUE(Form().MdiArea->subWindowList().isEmpty()) << "no empty child window is left";
}

// The close sequence.

TEST_F(MainFormTest, CloseAsksEveryChildBeforeAnythingClosesAndARefusalStopsIt) {
  QStringList log;
  AddChild(QStringLiteral("A"), &log);
  StandInChild* b = AddChild(QStringLiteral("B"), &log);
  b->Agrees = false;
  // A close question added to the frame. It is asked after the children.
  Form().AddCloseQuery([&] {
    log << QStringLiteral("data entry");
    return true;
  });
  // File > Exit starts the same sequence as closing the window.
  Trigger(&Form(), QStringLiteral("FileExitItem"));
  ProcessEvents();
  // Children are asked from the top down, and B is the top child. A refusal ends the sequence: A
  // is not asked, and the frame's added question does not run.
  EXPECT_EQ(log, QStringList({"asked B"})) << "B is on top and refuses; A was never closed";
  EXPECT_EQ(OpenChildren(), QStringList({"A", "B"}));
  EXPECT_TRUE(Form().isVisible());
  EXPECT_TRUE(boxes_.Asked.empty()) << "\"End the program?\" is not asked";
  EXPECT_EQ(History(), "(none)");
}

TEST_F(MainFormTest, CloseQuestionsInOrderAndNoKeepsEverything) {
  QStringList log;
  AddChild(QStringLiteral("A"), &log);
  AddChild(QStringLiteral("B"), &log);
  Form().AddCloseQuery([&] {
    log << QStringLiteral("data entry");
    return true;
  });
  // Every child and question agrees, so the final "End the program?" box is reached. It is
  // answered No here.
  boxes_.Answer(BoxResult::No);
  Form().close();
  ProcessEvents();
  // Top child first, then the one below, then the added question.
  EXPECT_EQ(log, QStringList({"asked B", "asked A", "data entry"}));
  ASSERT_EQ(boxes_.Asked.size(), 1u);
  EXPECT_EQ(boxes_.Asked[0].Text, QStringLiteral("End the program?"));
  EXPECT_EQ(boxes_.Asked[0].Caption, QStringLiteral("Confirm"));
  EXPECT_EQ(boxes_.Asked[0].Icon, BoxIcon::Question);
  EXPECT_EQ(boxes_.Asked[0].Buttons, BoxButtons::YesNo);
  // The box's parent is the main window.
  EXPECT_EQ(boxes_.Asked[0].ParentName, QStringLiteral("MainForm"));
  EXPECT_TRUE(Form().isVisible());
  // No keeps every child open and leaves the history unwritten.
  EXPECT_EQ(OpenChildren(), QStringList({"A", "B"}));
  EXPECT_EQ(History(), "(none)");
}

TEST_F(MainFormTest, ACloseQuestionThatRefusesStopsBeforeEndTheProgram) {
  // A refusing close question ends the sequence before the confirmation box.
  Form().AddCloseQuery([] { return false; });
  Form().close();
  EXPECT_TRUE(boxes_.Asked.empty());
  EXPECT_TRUE(Form().isVisible());
}

TEST_F(MainFormTest, YesWritesTheHistoryAndCloses) {
  QStringList log;
  AddChild(QStringLiteral("A"), &log);
  WriteFile(file("Solvarix.INP"), "OLD.DAT\r\nOLD.OUT\r\n2\r\n");
  // Zero lets the close write the history, as it would after the start dialog has shown once.
  E.HistoryPending = 0;  // as the start dialog's first showing leaves it
  boxes_.Answer(BoxResult::Yes);
  Form().close();
  EXPECT_FALSE(Form().isVisible());
  // The history holds the selected input file, the output file and -1, each on a CRLF line.
  EXPECT_EQ(History(), "TEST.DAT\r\nCURRENT.OUT\r\n-1\r\n") << "no start dialog in this test";
  // The child was asked once and its close event was never logged.
  EXPECT_EQ(log, QStringList({"asked A"})) << "the children go with the program, without a second question";
}

TEST_F(MainFormTest, ASessionThatNeverShowsTheStartDialogLeavesTheHistoryAsItWas) {
  // Run once with an older history file present and once with none.
  for (const char* before : {"OLD.DAT\r\nOLD.OUT\r\n2\r\n", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(before != nullptr ? "an older history" : "none");
    fs::remove(file("Solvarix.INP"));
    if (before != nullptr) WriteFile(file("Solvarix.INP"), before);
    form_.reset();
    Form();
    EXPECT_EQ(E.HistoryPending, 1);
    boxes_.Answer(BoxResult::Yes);
    Form().close();
    EXPECT_FALSE(Form().isVisible());
    // With HistoryPending still at 1, the close leaves the file exactly as it was, or absent.
    EXPECT_EQ(History(), before != nullptr ? before : "(none)");
    // Cleared so the next pass counts only its own boxes.
    boxes_.Asked.clear();
  }
}

TEST_F(MainFormTest, AHistoryThatTheDiskRefusesStaysWholeAndNothingIsSaid) {
  SmallFileSystem disk(dir_.path());
  SVX_NEEDS_SMALL_FILE_SYSTEM(disk);
  // Must survive every failed write byte for byte.
  const std::string old = "OLD.DAT\r\nOLD.OUT\r\n2\r\n";
  WriteFile(file("Solvarix.INP"), old);
  Form();
  E.HistoryPending = 0;
  E.SelectedInputFile = "H2A.DAT";
  E.SelectedOutputFile = "RUN.OUT";
  // Two ways the disk refuses the write: no free space left, and a read-only file system.
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"full disk", [&] { disk.Fill(0); }}, {"read-only file system", [&] { disk.MakeReadOnly(); }}};
  for (const auto& [what, refuse] : cases) {
    SCOPED_TRACE(what);
    refuse();
    // Called directly, so any box it raises shows up on its own.
    Form().SaveHistory();
    EXPECT_TRUE(boxes_.Asked.empty());
    EXPECT_EQ(History(), old);
    // The disk holds only its two files, so no temporary or partial file is left behind.
    EXPECT_EQ(disk.Names(), (std::vector<std::string>{"CURRENT.OUT", "Solvarix.INP"}));
  }
  // The way a user meets it: File > Exit, Yes.
  boxes_.Answer(BoxResult::Yes);
  // Through the menu, only the confirmation box appears, and the old history is still intact.
  Trigger(&Form(), QStringLiteral("FileExitItem"));
  EXPECT_FALSE(Form().isVisible());
  EXPECT_EQ(boxes_.Texts(), QStringList({"End the program?"}));
  EXPECT_EQ(History(), old);
}

TEST_F(MainFormTest, TheHistoryHoldsTheChosenNames) {
  Form();
  E.HistoryPending = 0;
  E.SelectedInputFile = "H2A.DAT";
  E.SelectedOutputFile = "RUN.OUT";
  boxes_.Answer(BoxResult::Yes);
  Trigger(&Form(), QStringLiteral("FileExitItem"));
  // The history records the names selected during the session.
  EXPECT_EQ(History(), "H2A.DAT\r\nRUN.OUT\r\n-1\r\n");
}

TEST_F(MainFormTest, AHistoryThatCannotBeWrittenIsSilentAndChangesNothing) {
  // A folder where the history file should be makes the write fail.
  fs::create_directory(file("Solvarix.INP"));
  boxes_.Answer(BoxResult::Yes);
  Form().close();
  EXPECT_FALSE(Form().isVisible());
  EXPECT_EQ(boxes_.Asked.size(), 1u) << "no box beside \"End the program?\"";
  EXPECT_TRUE(fs::is_directory(file("Solvarix.INP")));
  // Every entry in the program folder must be one of the two known names, so nothing else was
  // written beside them.
  for (const auto& entry : fs::directory_iterator(dir_.path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "CURRENT.OUT" || name == "Solvarix.INP") << "left behind: " << name;
  }
}

TEST_F(MainFormTest, AProgramFolderThatHasGoneIsReportedAndTheWindowStays) {
  // The error box's caption is the application title.
  SetApplicationTitle(QStringLiteral("Solvarix"));
  TempDir other;
  // A host whose program folder exists when the form is built and is removed before the close.
  TestHost gone(QString::fromStdString(other.file("gone")));
  fs::create_directory(other.file("gone"));
  E.Host = &gone;
  TMainForm form(E, gone);
  form.show();
  // The constructor made the vanished folder the working folder, so the working folder is moved
  // back before that folder is removed.
  fs::current_path(dir_.path());
  fs::remove_all(other.file("gone"));
  boxes_.Answer(BoxResult::Yes);
  // Two answers queued in order: Yes to "End the program?", then Ok to the error box.
  boxes_.Answer(BoxResult::Ok);
  form.close();
  ASSERT_EQ(boxes_.Asked.size(), 2u);
  EXPECT_EQ(boxes_.Asked[1].Caption, QStringLiteral("Solvarix"));
  EXPECT_EQ(boxes_.Asked[1].Icon, BoxIcon::Error);
  EXPECT_TRUE(boxes_.Asked[1].Text.startsWith(QStringLiteral("I/O error"))) << boxes_.Asked[1].Text.toStdString();
  // The failed history write is reported and the window stays open.
  EXPECT_TRUE(form.isVisible());
  // The fixture's own host is restored for its teardown.
  E.Host = &host_;
}

// A run in progress.

TEST_F(MainFormTest, RunGuardMarksOneRunAtATime) {
  TMainForm& f = Form();
  EXPECT_FALSE(f.RunInProgress());
  {
    // The first guard takes the run.
    RunGuard run(f);
    EXPECT_TRUE(run.Acquired());
    EXPECT_TRUE(f.RunInProgress());
    {
      RunGuard second(f);
      // A second guard while a run is in progress does not acquire it.
      EXPECT_FALSE(second.Acquired());
    }
    EXPECT_TRUE(f.RunInProgress()) << "a refused guard leaves the flag alone";
  }
  // Only the acquiring guard clears the flag when it ends.
  EXPECT_FALSE(f.RunInProgress());
}

TEST_F(MainFormTest, ClosingDuringARunCancelsItAndClosesOnceItHasEnded) {
  TMainForm& f = Form();
  E.CancelRequested = 0;
  E.HistoryPending = 0;
  {
    RunGuard run(f);
    // A close during a run does not close and asks nothing. It sets the engine's cancel request
    // and waits for the run to end.
    f.close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(E.CancelRequested, 1);
    EXPECT_TRUE(boxes_.Asked.empty()) << "nothing is asked while the run goes on";
    // The answer is queued inside the scope, before the guard ends, so it is ready when the
    // delayed close asks.
    boxes_.Answer(BoxResult::Yes);
  }
  // Once the guard is gone, the event loop resumes the close: the box is asked, the window closes
  // and the history is written.
  QCoreApplication::processEvents();
  ASSERT_EQ(boxes_.Texts(), QStringList({"End the program?"}));
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(History(), "TEST.DAT\r\nCURRENT.OUT\r\n-1\r\n");
}

TEST_F(MainFormTest, ARunThatEndsWithoutACloseLeavesTheWindowAlone) {
  TMainForm& f = Form();
  { RunGuard run(f); }
  QCoreApplication::processEvents();
  EXPECT_TRUE(f.isVisible());
  EXPECT_TRUE(boxes_.Asked.empty());
}

// The start screen.

TEST_F(MainFormTest, TheStartScreenOnTheFirstMouseMoveAndNeverAgain) {
  // A seed whose draws show the screen, as the StartScreenSeed test below confirms.
  host_.Seed = StartScreenSeed(true);
  TMainForm& f = Form();
  int shown = 0;
  // The callback runs while the screen is shown. Inside it, the pending flag must already be
  // clear, and a further mouse move must not open a second screen.
  boxes_.AnswerWindow(QDialog::Accepted, [&](QDialog& screen) {
    ++shown;
    EXPECT_EQ(screen.windowTitle(), QStringLiteral("Start Solvarix"));
    EXPECT_NE(dynamic_cast<TUseProgForm*>(&screen), nullptr);
    EXPECT_EQ(screen.parentWidget(), &f);
    EXPECT_EQ(E.StartScreenPending, 0) << "cleared before the screen shows";
    MoveMouse(f.MdiArea->viewport());  // a move while it is shown opens no second one
  });
  MoveMouse(f.MdiArea->viewport());
  EXPECT_EQ(shown, 1);
  // Later moves, over the viewport or over the frame, open nothing more: only one box is recorded.
  MoveMouse(f.MdiArea->viewport());
  MoveMouse(&f);
  EXPECT_EQ(boxes_.Asked.size(), 1u);
}

TEST_F(MainFormTest, TheStartScreenMayNotAppearAndIsThenNotOfferedAgain) {
  // A seed whose draws decide against showing the screen.
  host_.Seed = StartScreenSeed(false);
  TMainForm& f = Form();
  MoveMouse(&f);
  // The first move clears the pending flag even though nothing is shown.
  EXPECT_EQ(E.StartScreenPending, 0);
  host_.Seed = StartScreenSeed(true);
  // A showing seed afterwards changes nothing, because the offer is spent.
  MoveMouse(f.MdiArea->viewport());
  EXPECT_TRUE(boxes_.Asked.empty());
}

TEST(StartScreenSeed, TheDrawsThatDecide) {
  // Below 0.9 and above 0.6: shown; the seeds found say so when drawn again.
  for (bool shows : {true, false}) {
    std::mt19937_64 generator(StartScreenSeed(shows));
    const double first = Uniform(generator), second = Uniform(generator);
    // The two draws are taken in this order. For example, 0.5 then 0.7 shows the screen, while 0.5
    // then 0.6 does not, because the second draw must lie strictly above 0.6.
    EXPECT_EQ(first < 0.9 && second > 0.6, shows);
  }
}

// File > Open.

TEST_F(MainFormTest, OpenShowsItsDialogAndCancelChangesNothing) {
  TMainForm& f = Form();
  E.PfpFileName = "KEEP.PFP";
  boxes_.AnswerCancel(BoxKind::OpenFile);
  f.OpenButton->click();
  ASSERT_EQ(boxes_.Asked.size(), 1u);
  const RecordedBox& r = boxes_.Asked[0];
  EXPECT_EQ(r.Kind, BoxKind::OpenFile);
  // The filter pairs are joined by "|". The first pair, the input files, is the one selected.
  EXPECT_EQ(r.Filter, QStringLiteral("Input files (*.dat, *.sqd)|*.dat;*.sqd|Output files (*.out)|*.out|All files|*.*"));
  EXPECT_EQ(r.FilterIndex, 1);
  // The initial folder is the program folder without its final character, the trailing separator
  // that Path adds.
  EXPECT_EQ(r.InitialDir, Path(QString()).chopped(1));
  // Cancel leaves the plot file names as they were.
  EXPECT_EQ(E.PfpFileName, "KEEP.PFP");
}

TEST_F(MainFormTest, OpeningAReportNamesItsPlotFilesAndTheNextDialogStartsThere) {
  TMainForm& f = Form();
  TempDir reports;
  // A report outside the program folder whose name has two points.
  const QString report = QString::fromStdString(reports.file("RUN.2.out"));
  WriteFile(report.toStdString(), "report\r\n");
  boxes_.AnswerOpen(report, 2);
  Trigger(&f, QStringLiteral("FileOpenItem"));
  // The plot file names take the part of the name before its first point, so RUN.2.out gives RUN.
  EXPECT_EQ(E.PfpFileName, "RUN.PFP");
  EXPECT_EQ(E.TtcFileName, "RUN.TTC");
  EXPECT_EQ(E.RacFileName, "RUN.RAC");
  boxes_.AnswerCancel(BoxKind::OpenFile);
  f.FileOpenItemClick();
  ASSERT_EQ(boxes_.Asked.size(), 2u);
  // The next Open dialog starts at the report opened last.
  EXPECT_EQ(boxes_.Asked[1].FileName, report);
}

TEST_F(MainFormTest, OpeningAnInputFileNamesNoPlotFiles) {
  TMainForm& f = Form();
  E.PfpFileName = "KEEP.PFP";
  WriteFile(file("H2A.DAT"), "1\r\n");
  boxes_.AnswerOpen(Path(QStringLiteral("H2A.DAT")));
  f.FileOpenItemClick();
  // Opening an input file leaves the plot file names unchanged.
  EXPECT_EQ(E.PfpFileName, "KEEP.PFP");
}

// The windows of the plot files that can be read, in the order tested.
QList<PlotWindow> PlotWindowsToOpen(const TMainForm& f, const QString& reportFolder) {
  QList<PlotWindow> windows;
  // Only the plot files in the Readable state get a window. Missing or unreadable ones are left
  // out.
  for (const ReportPlotFile& plot : f.ReportPlotFiles(reportFolder)) {
    if (plot.State == PlotFileState::Readable) windows << plot.Window;
  }
  return windows;
}

TEST_F(MainFormTest, ThePlotFilesPresentDecideWhichWindowsOpen) {
  TMainForm& f = Form();
  TempDir reports;
  // The plot file names are taken from a report in the temporary folder.
  SetReportPlotFileNames(E, QString::fromStdString(reports.file("X.OUT")));
  EXPECT_TRUE(PlotWindowsToOpen(f, QString::fromStdString(reports.path().string())).isEmpty());
  WriteFile(reports.file("X.PFP"), "1\r\n");
  WriteFile(reports.file("X.TTC"), "1\r\n");
  // The windows come in a fixed order, Percentage, Residual, TitrationCurve, whatever order the
  // files were written in.
  EXPECT_EQ(PlotWindowsToOpen(f, QString::fromStdString(reports.path().string())),
            QList<PlotWindow>({PlotWindow::Percentage, PlotWindow::TitrationCurve}));
  WriteFile(reports.file("X.RAC"), "1\r\n");
  EXPECT_EQ(PlotWindowsToOpen(f, QString::fromStdString(reports.path().string())),
            QList<PlotWindow>({PlotWindow::Percentage, PlotWindow::Residual, PlotWindow::TitrationCurve}));
  // Only the report's folder counts, not the program's.
  WriteFile(file("X.PFP"), "1\r\n");
  // With X.PFP only in the program folder, the Percentage window drops out.
  fs::remove(reports.file("X.PFP"));
  EXPECT_EQ(PlotWindowsToOpen(f, QString::fromStdString(reports.path().string())),
            QList<PlotWindow>({PlotWindow::Residual, PlotWindow::TitrationCurve}));
}

// A run of CURRENT.OUT in the program's folder: its report with the three
// plot files beside the files of data set 1.
void WriteRunFiles(Engine& E, const TempDir& folder) {
  // Writes the data set files of a two-point run, then the report and its three plot files, each
  // holding a single line.
  WriteTwoPointRun(E, folder);
  for (const char* name : {"CURRENT.OUT", "CURRENT.PFP", "CURRENT.RAC", "CURRENT.TTC"}) {
    WriteFile(folder.file(name), "1\r\n");
  }
}

QStringList ChildrenInOrder(TMainForm& f) {
  QStringList order;
  // MDIChildren lists from the top down. Prepending reverses the list, bottom first, which is
  // opening order when no child was activated since.
  for (QWidget* w : f.MDIChildren()) order.prepend(w->objectName());
  return order;
}

TEST_F(MainFormTest, OpeningTheLastRunsReportOpensItsPlotWindowsInOrder) {
  TMainForm& f = Form();
  WriteRunFiles(E, dir_);
  // Marks CURRENT.OUT as the report of this session's run. Only that report opens its plot
  // windows.
  f.NoteRunReport(Path(QStringLiteral("CURRENT.OUT")));
  boxes_.AnswerOpen(Path(QStringLiteral("CURRENT.OUT")), 2);
  Trigger(&f, QStringLiteral("FileOpenItem"));
  EXPECT_EQ(boxes_.Asked.size(), 1u) << "no box from the windows";
  // The editor opens first, then the three plot windows in order.
  EXPECT_EQ(ChildrenInOrder(f), QStringList({"EditForm", "PFPForm", "DeltaForm", "TitCurveForm"}));
  EXPECT_EQ(fs::current_path(), dir_.path()) << "the working folder stays the program's";
}

// A plot file that is there but cannot be read gets the box that names it in
// its window's place, and the other windows still open; one that is not
// there opens no window and says nothing.
TEST_F(MainFormTest, APlotFileOfTheLastRunsReportThatCannotBeReadIsNamed) {
  // What takes the place of the removed plot file: a folder, a FIFO, or nothing at all.
  enum class InPlace { Folder, Fifo, Nothing };
  const struct {
    const char* name;
    InPlace replacement;
    QStringList windows;
    QStringList boxes;
  } cases[] = {
      {"CURRENT.TTC", InPlace::Folder, {"EditForm", "PFPForm", "DeltaForm"}, {"Cannot open file 'CURRENT.TTC'"}},
      {"CURRENT.PFP", InPlace::Fifo, {"EditForm", "DeltaForm", "TitCurveForm"}, {"Cannot open file 'CURRENT.PFP'"}},
      {"CURRENT.RAC", InPlace::Nothing, {"EditForm", "PFPForm", "TitCurveForm"}, {}},
  };
  TMainForm& f = Form();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteRunFiles(E, dir_);
    fs::remove(file(c.name));
    std::optional<FifoGuard> fifo;
    // A folder of the plot file's name exists but cannot be read as a file.
    if (c.replacement == InPlace::Folder) fs::create_directory(file(c.name));
    if (c.replacement == InPlace::Fifo) fifo.emplace(file(c.name));
    f.NoteRunReport(Path(QStringLiteral("CURRENT.OUT")));
    boxes_.AnswerOpen(Path(QStringLiteral("CURRENT.OUT")), 2);
    // The information box is answered only in the cases that expect one.
    if (!c.boxes.isEmpty()) boxes_.Answer(BoxResult::Yes);
    f.FileOpenItemClick();
    // The Open dialog plus the boxes this case expects.
    ASSERT_EQ(boxes_.Asked.size(), 1u + c.boxes.size());
    EXPECT_EQ(boxes_.Texts(), c.boxes);
    if (!c.boxes.isEmpty()) {
      const RecordedBox& box = boxes_.Asked.back();
      EXPECT_EQ(box.Caption, QStringLiteral("Information"));
      EXPECT_EQ(box.Icon, BoxIcon::Information);
      EXPECT_EQ(box.Buttons, BoxButtons::Yes);
    }
    // The window of the unreadable file is missing, and the other windows keep their order.
    EXPECT_EQ(ChildrenInOrder(f), c.windows);
    // Opening must not have blocked on the FIFO.
    EXPECT_FALSE(fifo && fifo->Waited()) << "the open waited on the FIFO";
    f.CloseAllClick();
    ProcessEvents();
    boxes_.Asked.clear();
    // remove_all handles the folder as well as a plain file or FIFO.
    fs::remove_all(file(c.name));
  }
}

TEST_F(MainFormTest, AReportWhoseDataTheWindowsWouldNotDrawOpensInItsEditorAlone) {
  TMainForm& f = Form();
  WriteRunFiles(E, dir_);
  // An older report elsewhere with all its plot files, and a copy of the run's report.
  TempDir reports;
  for (const char* name : {"RUN.OUT", "RUN.PFP", "RUN.RAC", "RUN.TTC", "CURRENT.OUT", "CURRENT.PFP", "CURRENT.RAC",
                           "CURRENT.TTC"}) {
    WriteFile(reports.file(name), "1\r\n");
  }
  const QString run = QString::fromStdString(reports.file("RUN.OUT"));
  const QString copy = QString::fromStdString(reports.file("CURRENT.OUT"));
  const QString current = Path(QStringLiteral("CURRENT.OUT"));
  const struct {
    const char* what;
    QString noted;  // the report of this session's run; empty: no run
    std::string selected;
    QString opened;
  } cases[] = {
      {"no run in this session", QString(), "CURRENT.OUT", current},
      {"an older report", current, "CURRENT.OUT", run},
      {"a copy of the run's report", current, "CURRENT.OUT", copy},
      {"another report selected since", current, "OTHER.OUT", current},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with no run noted.
    f.ForgetRunReport();
    // The noted report matches the selected output file at the moment it is noted. The case then
    // changes the selection.
    E.SelectedOutputFile = "CURRENT.OUT";
    if (!c.noted.isEmpty()) f.NoteRunReport(c.noted);
    E.SelectedOutputFile = c.selected;
    boxes_.AnswerOpen(c.opened, 2);
    f.FileOpenItemClick();
    EXPECT_EQ(boxes_.Asked.size(), 1u) << "no box from a window";
    // In every case only the editor opens: there was no run, the file is not the noted one, or the
    // selection has changed since.
    EXPECT_EQ(ChildrenInOrder(f), QStringList({"EditForm"}));
    f.CloseAllClick();
    ProcessEvents();
    boxes_.Asked.clear();
  }
}

TEST_F(MainFormTest, ADamagedPlotFileIsNamedAndTheOtherWindowsStillOpen) {
  TMainForm& f = Form();
  WriteRunFiles(E, dir_);
  f.NoteRunReport(Path(QStringLiteral("CURRENT.OUT")));
  // A data set file whose last line holds a word where a number belongs.
  WriteFile(file("CURRENT1.GAR"), "2\r\n1 -1\r\n2 one\r\n");
  boxes_.AnswerOpen(Path(QStringLiteral("CURRENT.OUT")), 2);
  // The answer for the box that names the damaged file.
  boxes_.Answer(BoxResult::Yes);
  f.FileOpenItemClick();
  ASSERT_EQ(boxes_.Asked.size(), 2u);
  EXPECT_EQ(boxes_.Asked[1].Text, QStringLiteral("Invalid numeric format in file 'CURRENT1.GAR'"));
  // The damaged file is named, and all three plot windows still open.
  EXPECT_EQ(ChildrenInOrder(f), QStringList({"EditForm", "PFPForm", "DeltaForm", "TitCurveForm"}));
}

TEST(ReportFileNames, ExtensionTestAndPlotFileNames) {
  struct Case {
    const char* name;
    const char* ext;
    bool report;
    const char* base;
  };
  // Columns: the file name, its extension, whether it counts as a report, and the base of its plot
  // files (null for none).
  const Case cases[] = {
      {"RUN.OUT", ".OUT", true, "RUN"},
      {"/data/run.out", ".out", true, "run"},
      {"X.Y.OUT", ".OUT", true, "X"},
      {"/a.b/RUN.OUTX", ".OUTX", true, "RUN"},  // only four characters count
      {"RUN.OU", ".OU", false, nullptr},
      {"RUN.DAT", ".DAT", false, nullptr},
      {"/a.b/README", "", false, nullptr},  // a point in a folder is no extension
      {".OUT", ".OUT", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The extension starts at the last point of the name part only. A point in a folder name is
    // not an extension.
    EXPECT_EQ(ExtractFileExt(QString::fromLatin1(c.name)), QString::fromLatin1(c.ext));
    // Case does not matter, and only the first four characters of the extension are compared, so
    // ".OUTX" counts as a report.
    EXPECT_EQ(IsReportFileName(QString::fromLatin1(c.name)), c.report);
    // Only reports are given plot names.
    if (c.base == nullptr) continue;
    auto engine = std::make_unique<Engine>();
    SetReportPlotFileNames(*engine, QString::fromLatin1(c.name));
    // The base runs up to the first point, so X.Y.OUT gives X and ".OUT" gives an empty base.
    EXPECT_EQ(engine->PfpFileName, std::string(c.base) + ".PFP");
    EXPECT_EQ(engine->TtcFileName, std::string(c.base) + ".TTC");
    EXPECT_EQ(engine->RacFileName, std::string(c.base) + ".RAC");
  }
}

// Every workbench place that names a report's files names them as the run
// does: the start dialog's report, the editor's Save As base, File > Open's
// plot files and the plot windows' data-set files. ":" and a backslash are
// characters of a name, so a report x.y:R.OUT has the base x everywhere.
TEST(ReportFileNames, TheWorkbenchNamesAsTheRunDoes) {
  struct Case {
    const char* typed;  // in the start dialog, also the selected report
    const char* report;
    const char* pfp;
    const char* ecp1;
  };
  // Columns: what was typed, the report name the dialog makes of it, the Percentage plot file, and
  // the first data set's ECP file.
  const Case cases[] = {
      {"RUN.2.OUT", "RUN.OUT", "RUN.PFP", "RUN.ECP"},
      {"R", "R.OUT", "R.PFP", "R1.ECP"},
      {"x.y:R.OUT", "x.OUT", "x.PFP", "x.ECP"},
      {"run.d\\R.OUT", "run.OUT", "run.PFP", "run.ECP"},
      {"D:R", "D:R.OUT", "D:R.PFP", "D:R1.ECP"},
  };
  auto engine = std::make_unique<Engine>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const QString typed = QString::fromLatin1(c.typed);
    EXPECT_EQ(ReportFileName(typed), QString::fromLatin1(c.report));
    // The QString and std::string forms must name the same report.
    EXPECT_EQ(ReportFileName(typed).toStdString(), ReportFileName(std::string(c.typed)));
    // The second folder has a point in it, which must not count.
    for (const QString& folder : {QStringLiteral("/t/"), QStringLiteral("/t/v1.2/")}) {
      const QString base = folder + QString::fromLatin1(c.pfp).chopped(4);
      // The base keeps the folder and drops everything from the first point of the name.
      EXPECT_EQ(ReportBaseName(folder + typed), base);
      SetReportPlotFileNames(*engine, folder + typed);
      // Even with a folder given, the engine's plot file name carries no folder.
      EXPECT_EQ(engine->PfpFileName, c.pfp);
      EXPECT_EQ(engine->PfpFileName, PlotFilesOf(c.typed).Pfp);
    }
    engine->SelectedOutputFile = c.typed;
    // Data set 1's file, e.g. RUN.ECP for RUN.2.OUT but R1.ECP for R, must match BlockFileName for
    // block 1.
    EXPECT_EQ(PlotFileName(*engine, "", 0, ".ECP"), c.ecp1);
    EXPECT_EQ(PlotFileName(*engine, "", 0, ".ECP"), BlockFileName(c.typed, kEcpFile, 1));
  }
}

// Print.

TEST_F(MainFormTest, PrintWithoutAChildDoesNothing) {
  Trigger(&Form(), QStringLiteral("FilePrintItem"));
  // With no child, printing shows no dialog.
  EXPECT_TRUE(boxes_.Asked.empty());
}

TEST_F(MainFormTest, PrintTheActiveChildToAPdfFileWhereNoPrinterIsInstalled) {
  TMainForm& f = Form();
  StandInChild* child = AddChild(QStringLiteral("Plot"));
  child->resize(300, 200);
  child->setStyleSheet(QStringLiteral("background: #204080"));
  const std::string pdf = file("window.pdf");
  // The print dialog is answered by a callback that sends the output to a PDF file, so no printer
  // is needed.
  boxes_.AnswerPrint([&](QPrinter& printer) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
  });
  Trigger(&f, QStringLiteral("FilePrintItem"));
  ASSERT_EQ(boxes_.Asked.size(), 1u);
  EXPECT_EQ(boxes_.Asked[0].Kind, BoxKind::Print);
  ASSERT_TRUE(fs::exists(pdf));
  // The file starts with the PDF header.
  EXPECT_EQ(ReadFile(pdf).substr(0, 5), "%PDF-");
}

TEST_F(MainFormTest, ACancelledPrintDialogPrintsNothing) {
  AddChild(QStringLiteral("Plot"));
  boxes_.AnswerCancel(BoxKind::Print);
  Form().PrintActiveMDIChild();
  // Only the dialog is recorded. Nothing follows a cancel.
  EXPECT_EQ(boxes_.Asked.size(), 1u);
}

TEST(FormPrintRect, TheImageScaledFromTheScreenToThePrinter) {
  struct Case {
    QSize image;
    int printerDpi, screenDpi;
    QRect expected;
  };
  // Each side is scaled by printerDpi / screenDpi and rounded on its own. The rectangle stays at
  // the origin.
  const Case cases[] = {
      {{200, 100}, 1200, 96, {0, 0, 2500, 1250}},  // 12.5 times
      {{435, 300}, 600, 96, {0, 0, 2719, 1875}},   // 2718.75 rounds up
      {{80, 60}, 96, 96, {0, 0, 80, 60}},
      {{3, 1}, 300, 72, {0, 0, 13, 4}},  // 12.5 -> 13 (away from zero), 4.17 -> 4
  };
  for (const Case& c : cases) EXPECT_EQ(FormPrintRect(c.image, c.printerDpi, c.screenDpi), c.expected);
}

// Help and About.

TEST_F(MainFormTest, HelpShowsTheHelpFileFoundRegardlessOfCase) {
  // The help file is found by a case-insensitive name match. A longer name that only begins the
  // same way, such as one ending in .bak, is not taken.
  WriteFile(file("solvarix.Hlp"), "# Solvarix Help\n\nThe contents.\n");
  WriteFile(file("Solvarix.hlp.bak"), "not the help file\n");
  TMainForm& f = Form();
  Trigger(&f, QStringLiteral("MenuHelpSOLVARIXHelp"));
  EXPECT_TRUE(boxes_.Asked.empty());
  // The help window is a child of the frame and shows the file's text.
  auto* help = f.findChild<THelpForm*>();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  EXPECT_TRUE(help->Browser->toPlainText().contains(QStringLiteral("The contents.")));
  // Asking again reuses the help window and opens no second one.
  f.TopicClick();
  EXPECT_EQ(f.findChildren<THelpForm*>().size(), 1) << "one help window";
}

TEST_F(MainFormTest, HelpWithoutAHelpFileSaysSo) {
  SetApplicationTitle(QStringLiteral("Solvarix"));
  TMainForm& f = Form();
  boxes_.Answer(BoxResult::Ok);
  f.TopicClick();
  ASSERT_EQ(boxes_.Asked.size(), 1u);
  // The box names the help file in upper case.
  EXPECT_EQ(boxes_.Asked[0].Text, QStringLiteral("Cannot find the help file 'SOLVARIX.HLP'"));
  EXPECT_EQ(boxes_.Asked[0].Icon, BoxIcon::Warning);
}

TEST_F(MainFormTest, AboutShowsANewAboutBoxModally) {
  TMainForm& f = Form();
  for (int showing = 0; showing < 2; ++showing) {
    // Each showing is answered from a callback that checks the box is an About form, parented to
    // the frame and titled for the program.
    boxes_.AnswerWindow(QDialog::Accepted, [&](QDialog& box) {
      auto* about = dynamic_cast<TAboutFrm*>(&box);
      ASSERT_NE(about, nullptr);
      EXPECT_EQ(about->parentWidget(), &f);
      EXPECT_EQ(about->windowTitle(), QStringLiteral("About Solvarix"));
    });
    Trigger(&f, QStringLiteral("HelpAboutSVXItem"));
  }
  EXPECT_EQ(boxes_.Asked.size(), 2u);
  // Neither About form is left among the frame's children after its showing ends.
  EXPECT_TRUE(f.findChildren<TAboutFrm*>().isEmpty()) << "freed after each showing";
}

}  // namespace
}  // namespace svx::test

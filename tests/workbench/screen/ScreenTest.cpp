// The workbench windows on a real X server, driven by real key and button
// events: what only shows with a window manager or with the user's own pace
// of typing. The suite Screen runs bare and under openbox, ManagedScreen
// under openbox only.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QMargins>
#include <QScreen>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>

#include "Application.h"
#include "ExpPlan.h"
#include "ExpPlanDat.h"
#include "FitProc.h"
#include "LinRegXY.h"
#include "MDIFrame.h"
#include "PlanSupport.h"
#include "ProgramWindows.h"
#include "StringGrid.h"
#include "VirtualScreen.h"
#include "WorkbenchSupport.h"

namespace svx::test {
namespace {

using screen::ClickAt;
using screen::StackingIndex;
using screen::Steps;
using screen::WithWindowManager;
using screen::Xdotool;

// The program's long-lived windows in a temporary program folder, with the
// real boxes, the main window shown; the start screen never greets.
class OnScreen : public ::testing::Test {
 protected:
  OnScreen() : engine_(std::make_unique<Engine>()), E(*engine_), host_(QString::fromStdString(dir_.path().string())) {
    E.Host = &host_;
    host_.Seed = StartScreenSeed(false);
    oldCwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    SetApplicationTitle(QStringLiteral("Solvarix"));
    windows_ = std::make_unique<ProgramWindows>(E, host_);
    main_ = &windows_->Main();
    fit_ = &windows_->Fit();
    plan_ = &windows_->Plan();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(main_));
  }

  ~OnScreen() override {
    windows_.reset();
    std::error_code ec;
    std::filesystem::current_path(oldCwd_, ec);
  }

  // The data-entry window shown from the Tools menu, in front and active.
  void ShowDataEntryWindow() {
    main_->InteractDataInputClick();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(plan_));
    ASSERT_TRUE(BecomesActive(*plan_));
  }

  // The top-level windows in front of the main window: with a manager, by
  // its stacking; without one nothing restacks the windows.
  bool InFrontOfTheMainWindow(const QWidget& window) {
    return !WithWindowManager() || StackingIndex(window) > StackingIndex(*main_);
  }

  TempDir dir_;
  std::unique_ptr<Engine> engine_;
  Engine& E;
  TestHost host_;
  std::filesystem::path oldCwd_;
  std::unique_ptr<ProgramWindows> windows_;
  TMainForm* main_ = nullptr;
  TFitForm* fit_ = nullptr;
  TPlanForm* plan_ = nullptr;
};

using Screen = OnScreen;
using ManagedScreen = OnScreen;
using SmallScreen = OnScreen;
using WideScreen = OnScreen;

// The editor of the cell being edited, if one is open.
QLineEdit* OpenEditor(TStringGrid& grid) {
  for (QLineEdit* editor : grid.viewport()->findChildren<QLineEdit*>()) {
    if (editor->isVisible()) return editor;
  }
  return nullptr;
}

// Text typed at about 20 ms a key right after a click on the current cell
// lands whole in that cell, in both grids. The cell is made current by a
// click and a typed value first; the second click is far enough from the
// first that it is no double click.
TEST_F(Screen, TypingRightAfterAClickOnTheCurrentCellLandsWholeInBothGrids) {
  ShowDataEntryWindow();
  struct Cell {
    TStringGrid* grid;
    int col, row;
  };
  const Cell cells[] = {{plan_->StringGridExpData, 1, 2}, {plan_->StringGridStabConst, 1, 2}};
  const QString typed[] = {QStringLiteral("9.876543"), QStringLiteral("9.999"), QStringLiteral("43")};
  // Cells of the same column whose texts begin as the typed ones do.
  for (const Cell& c : cells) {
    c.grid->SetCells(c.col, 5, QStringLiteral("9.5"));
    c.grid->SetCells(c.col, 7, QStringLiteral("43"));
    c.grid->SetCells(c.col, 8, QStringLiteral("876"));
  }

  std::unique_ptr<Xdotool> xdotool;
  auto typeAfterClick = [&xdotool](TStringGrid* grid, const QPoint& at, const QString& text) {
    // The text, then Return after the same pause.
    QStringList args = ClickAt(*grid->viewport(), at);
    args << QStringLiteral("type") << QStringLiteral("--delay") << QStringLiteral("20") << QStringLiteral("--args")
         << QStringLiteral("1") << text << QStringLiteral("sleep") << QStringLiteral("0.02") << QStringLiteral("key")
         << QStringLiteral("Return");
    xdotool = std::make_unique<Xdotool>(args);
  };
  auto done = [&xdotool](TStringGrid* grid) {
    return [&xdotool, grid] { return xdotool && xdotool->Finished() && OpenEditor(*grid) == nullptr; };
  };
  Steps steps;
  for (const Cell& c : cells) {
    const QRect rect = c.grid->visualRect(c.grid->model()->index(c.row - 1, c.col - 1));
    const QPoint left(rect.left() + rect.width() / 4, rect.center().y());
    const QPoint right(rect.right() - rect.width() / 4, rect.center().y());
    for (const QString& text : typed) {
      const std::string name = c.grid->objectName().toStdString() + " " + text.toStdString();
      steps.Then(
               "the window to settle before " + name, [] { return true; },
               [&, c, left] { typeAfterClick(c.grid, left, QStringLiteral("1")); })
          .Then(
              "the cell to take 1 before " + name,
              [&, c] { return done(c.grid)() && c.grid->Cells(c.col, c.row) == QLatin1String("1"); },
              [&, c, right, text] { typeAfterClick(c.grid, right, text); })
          .Then("the typing of " + name + " to end", done(c.grid), [&, c, text, name] {
            EXPECT_TRUE(xdotool->Succeeded()) << xdotool->Output().toStdString();
            EXPECT_EQ(c.grid->Cells(c.col, c.row), text) << name;
            EXPECT_EQ(c.grid->Cells(c.col, c.row + 1), QString()) << name << ": nothing in the row below";
            EXPECT_EQ(c.grid->Cells(c.col, 5), QStringLiteral("9.5")) << name;
            EXPECT_EQ(c.grid->Cells(c.col, 7), QStringLiteral("43")) << name;
            EXPECT_EQ(c.grid->Cells(c.col, 8), QStringLiteral("876")) << name;
          });
    }
  }
  EXPECT_TRUE(steps.Run());
}

// A box raised from the data-entry window stands over it (a manager raises
// that window with it, not the main window), and afterwards that window is
// the active one again; that activation is not the user's.
TEST_F(Screen, ABoxStandsOverTheDataEntryWindowAndGivesItBackTheFocus) {
  ShowDataEntryWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return InFrontOfTheMainWindow(*plan_); }));
  std::unique_ptr<Xdotool> xdotool;
  QPointer<QMessageBox> box;
  Steps steps;
  steps
      .Then(
          "the data-entry window", [] { return true; },
          [&] {
            E.InputSaved = 1;
            // "Test Data" without a reactant.
            QPushButton* testData = plan_->BitBtnTestData;
            xdotool = std::make_unique<Xdotool>(ClickAt(*testData, testData->rect().center()));
          })
      .Then(
          "the box, shown and active",
          [&] {
            box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            return box && box->isVisible() && QApplication::activeWindow() == box;
          },
          [&] {
            EXPECT_EQ(box->text(), QStringLiteral("You must have at least ONE Reactant."));
            EXPECT_EQ(box->parentWidget(), plan_);
            EXPECT_TRUE(InFrontOfTheMainWindow(*plan_)) << "the main window rose over the data-entry window";
            if (WithWindowManager()) {
              EXPECT_GT(StackingIndex(*box), StackingIndex(*plan_));
            }
            xdotool = std::make_unique<Xdotool>(QStringList{QStringLiteral("key"), QStringLiteral("Return")});
          })
      .Then(
          "the data-entry window active again after the box",
          [&] {
            return !box && QApplication::activeModalWidget() == nullptr && QApplication::activeWindow() == plan_;
          },
          [&] {
            EXPECT_TRUE(InFrontOfTheMainWindow(*plan_));
            EXPECT_EQ(E.InputSaved, 1) << "the activation that the box gave back counted as the user's";
          });
  EXPECT_TRUE(steps.Run());
}

// The frame of `window` on the screen, as the server places the window and
// the manager frames it (no frame without a manager, or for a window that
// draws its own).
QRect FrameOnScreen(const QWidget& window) {
  const QPoint at = screen::OnScreen(window, QPoint(0, 0));
  QRect frame(at, window.size());
  if (const auto extents = screen::FrameExtents(window)) {
    frame = frame.marginsAdded(QMargins(int((*extents)[0]), int((*extents)[2]), int((*extents)[1]), int((*extents)[3])));
  }
  return frame;
}

// The main, data-entry, help, regression and progress windows open wholly
// inside the screen's available area, with their frames, each at its first
// showing (the main window on a smaller screen fills it).
void ExpectEveryTopLevelWindowWhollyOnTheScreen(TMainForm& main, TPlanForm& plan, TFitForm& fit) {
  WriteFile(std::filesystem::current_path() / "Solvarix.hlp", "# Solvarix\n\nThe help text.\n");
  const QRect area = main.screen()->availableGeometry();
  // The main window first: shown already, framed where there is a manager.
  if (WithWindowManager()) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen::FrameExtents(main).has_value(); }));
  }
  QRect mainFrame;
  EXPECT_TRUE(QTest::qWaitFor([&] {
    mainFrame = FrameOnScreen(main);
    return area.contains(mainFrame);
  }, 3000)) << "the main window's frame at (" << mainFrame.x() << ", " << mainFrame.y() << ") " << mainFrame.width()
            << " x " << mainFrame.height() << " on an area of " << area.width() << " x " << area.height();
  struct Opened {
    const char* name;
    QSize size;  // its own
    std::function<QWidget*()> open;
  };
  const Opened windows[] = {
      {"data entry", QSize(792, 569), [&] { main.InteractDataInputClick(); return static_cast<QWidget*>(&plan); }},
      {"help", QSize(640, 520), [&] {
         main.TopicClick();
         for (QWidget* w : QApplication::topLevelWidgets()) {
           if (w->objectName() == QLatin1String("HelpForm")) return w;
         }
         return static_cast<QWidget*>(nullptr);
       }},
      {"regression", QSize(582, 488), [] { FormLinRegXY->show(); return static_cast<QWidget*>(FormLinRegXY); }},
      {"progress", fit.size(), [&] { fit.ShowFor(FitMethod::Simplex); return static_cast<QWidget*>(&fit); }},
  };
  for (const Opened& w : windows) {
    SCOPED_TRACE(w.name);
    QWidget* window = w.open();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Framed by the manager (the progress window has no frame of its).
    if (WithWindowManager() && !(window->windowFlags() & Qt::FramelessWindowHint)) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return screen::FrameExtents(*window).has_value(); }));
    }
    // Wherever the manager may still move it, the frame settles inside.
    QRect frame;
    const bool inside = QTest::qWaitFor([&] {
      frame = FrameOnScreen(*window);
      return area.contains(frame);
    }, 3000);
    EXPECT_TRUE(inside) << "frame at (" << frame.x() << ", " << frame.y() << ") " << frame.width() << " x "
                        << frame.height() << " on an area of " << area.width() << " x " << area.height();
    if (area.width() >= 1024 && area.height() >= 768) {
      EXPECT_EQ(window->size(), w.size) << "no smaller on a screen that holds it";
    }
    if (window != &fit) window->hide();
  }
  fit.hide();
}

TEST_F(Screen, EveryTopLevelWindowOpensWhollyOnTheScreen) {
  ExpectEveryTopLevelWindowWhollyOnTheScreen(*main_, *plan_, *fit_);
}

// The screen on which the manager once put the data-entry window's buttons
// below the edge.
TEST_F(WideScreen, EveryTopLevelWindowOpensWhollyOnTheScreen) {
  ASSERT_EQ(main_->screen()->availableGeometry().size(), QSize(1600, 1000));
  ExpectEveryTopLevelWindowWhollyOnTheScreen(*main_, *plan_, *fit_);
}

// On a screen smaller than the windows they are made to fit it.
TEST_F(SmallScreen, EveryTopLevelWindowIsMadeToFitTheScreen) {
  ASSERT_LT(main_->screen()->availableGeometry().height(), 600);
  ExpectEveryTopLevelWindowWhollyOnTheScreen(*main_, *plan_, *fit_);
}

// The box or dialog that is up now, once it is shown and active.
template <class T>
T* ActiveModal() {
  auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
  return modal != nullptr && modal->isVisible() && QApplication::activeWindow() == modal ? modal : nullptr;
}

// Each box and dialog of one command stands over the window whose command it
// is, one after the other, however soon the next follows: Save of the
// data-entry window shows Test Data's two boxes and then the save dialog,
// and the main window never rises over the data-entry window.
TEST_F(Screen, EveryBoxAndDialogOfTheDataEntryWindowsSaveStandsOverIt) {
  ShowDataEntryWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return InFrontOfTheMainWindow(*plan_); }));
  Engine system;
  QStringList lost;
  ASSERT_TRUE(LoadData(system, kSmallSystemFile, lost));
  plan_->GridData(system);
  std::unique_ptr<Xdotool> xdotool;
  QPointer<QWidget> up;
  auto standsOverThePlan = [&](const char* what) {
    EXPECT_EQ(up->parentWidget(), plan_) << what;
    EXPECT_TRUE(InFrontOfTheMainWindow(*plan_)) << what << ": the main window rose over the data-entry window";
    if (WithWindowManager()) {
      EXPECT_GT(StackingIndex(*up), StackingIndex(*plan_)) << what;
    }
  };
  auto key = [&](const char* name) {
    xdotool = std::make_unique<Xdotool>(QStringList{QStringLiteral("key"), QString::fromLatin1(name)});
  };
  bool saved = true;
  Steps steps;
  // The command runs from the event loop, as a click's does, not from the steps' own timer.
  steps.Then("the data-entry window", [] { return true; },
             [&] { QTimer::singleShot(0, plan_, [&] { saved = plan_->MenuSaveClick(); }); })
      .Then(
          "the first box", [&] { return (up = ActiveModal<QMessageBox>()) != nullptr; },
          [&] {
            EXPECT_EQ(static_cast<QMessageBox*>(up.data())->text(), QStringLiteral("Number of Experimental Points = 5"));
            standsOverThePlan("the first box");
            key("Return");
          })
      .Then(
          "the second box",
          [&] {
            auto* box = ActiveModal<QMessageBox>();
            return box != nullptr && box != up && (up = box) != nullptr;
          },
          [&] {
            EXPECT_EQ(static_cast<QMessageBox*>(up.data())->text(), QStringLiteral("Number of Compounds = 3"));
            standsOverThePlan("the second box");
            key("Return");
          })
      .Then(
          "the save dialog", [&] { return (up = ActiveModal<QFileDialog>()) != nullptr; },
          [&] {
            standsOverThePlan("the save dialog");
            key("Escape");
          })
      .Then(
          "the data-entry window again",
          [&] { return QApplication::activeModalWidget() == nullptr && QApplication::activeWindow() == plan_; },
          [&] { EXPECT_TRUE(InFrontOfTheMainWindow(*plan_)); });
  EXPECT_TRUE(steps.Run());
  EXPECT_FALSE(saved) << "the dialog was cancelled";
}

// The regression window's data-set selector: a box of a missing file, twice
// in a row, stands over the regression window each time.
TEST_F(Screen, TheRegressionWindowsBoxesStandOverIt) {
  E.NumBlocks = 2;
  E.SelectedOutputFile = "CURRENT.OUT";
  WriteFile(std::filesystem::current_path() / "CURRENT1.REG",
            "File [CURRENT1.REG] Ycalc. Yexp. ExpPoinNo\n 1.0E+0000 1.1E+0000 1\n 2.0E+0000 1.9E+0000 2\n"
            " 3.0E+0000 3.2E+0000 3\n");
  TFormLinRegXY& reg = *FormLinRegXY;
  reg.Reload();
  reg.show();
  reg.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&reg));
  ASSERT_TRUE(BecomesActive(reg));
  std::unique_ptr<Xdotool> xdotool;
  QPointer<QMessageBox> box, first;
  Steps steps;
  for (int time = 1; time <= 2; ++time) {
    // Right after the box before has gone, before the manager may have given
    // the activation back.
    steps.Then("no box", [] { return QApplication::activeModalWidget() == nullptr; },
               [&] { QTimer::singleShot(0, &reg, [&] { emit reg.ComboBoxBlock->activated(1); }); })
        .Then(
            "the box of CURRENT2.REG",
            [&] {
              box = ActiveModal<QMessageBox>();
              return box != nullptr && box != first;
            },
            [&] {
              first = box;
              EXPECT_EQ(box->text(), QStringLiteral("PLOT Yexp. vs Ycalc.: Cannot find file CURRENT2.REG"));
              EXPECT_EQ(box->parentWidget(), &reg);
              if (WithWindowManager()) {
                EXPECT_GT(StackingIndex(reg), StackingIndex(*main_)) << "the main window rose over the regression window";
                EXPECT_GT(StackingIndex(*box), StackingIndex(reg));
              }
              xdotool = std::make_unique<Xdotool>(QStringList{QStringLiteral("key"), QStringLiteral("Return")});
            });
  }
  steps.Then("the regression window again", [&] { return QApplication::activeModalWidget() == nullptr; });
  EXPECT_TRUE(steps.Run());
  reg.hide();
}

// Counts the close requests that reach a window.
class CloseCounter : public QObject {
 public:
  int Closes = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close) ++Closes;
    return QObject::eventFilter(watched, event);
  }
};

// Under a window manager the progress window has no border icons: the
// manager gives it no title bar (where they would stand), and the manager's
// own close leaves it open.
TEST_F(ManagedScreen, TheProgressWindowHasNoBorderIconsAndStaysOpen) {
  ASSERT_TRUE(WithWindowManager());
  CloseCounter counter;
  fit_->installEventFilter(&counter);
  Steps steps;
  steps
      .Then(
          "the main window", [] { return true; }, [&] { fit_->ShowFor(FitMethod::Simplex); })
      .Then(
          "the progress window, framed by the manager",
          [&] { return fit_->isVisible() && screen::FrameExtents(*fit_).has_value(); },
          [&] {
            const std::array<std::uint32_t, 4> frame = *screen::FrameExtents(*fit_);
            EXPECT_EQ(frame[2], frame[3]) << "a title bar " << frame[2] << " pixels high above the window";
            EXPECT_EQ(frame[0], frame[1]);
            EXPECT_EQ(frame[2], frame[0]);
            screen::AskManagerToClose(*fit_);
          })
      .Then(
          "the manager's close to reach the window", [&] { return counter.Closes > 0; },
          [&] { EXPECT_TRUE(fit_->isVisible()) << "closed by the manager"; });
  EXPECT_TRUE(steps.Run());
  EXPECT_EQ(FitForm, fit_);
}

}  // namespace
}  // namespace svx::test

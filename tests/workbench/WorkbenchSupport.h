// Shared support of the workbench tests: boxes that record every request and
// answer from prepared answers, a host with a fake tick counter and a fixed
// seed, a main window in a temporary program folder, and helpers to find
// menus and actions by name. The test program's main (WorkbenchMain.cpp)
// makes the application object, headless, with a fixed locale.
#pragma once

#include <gtest/gtest.h>

#include <QFont>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "Boxes.h"
#include "Calculat.h"
#include "FitProc.h"
#include "LinRegXY.h"
#include "MDIFrame.h"
#include "Model.h"
#include "QtHost.h"
#include "TestSupport.h"

class QAction;
class QDialog;
class QMenu;
class QMenuBar;
class QPrinter;

// Failures show texts, points and sizes as they read.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QPoint& point, std::ostream* out) { *out << "(" << point.x() << ", " << point.y() << ")"; }
inline void PrintTo(const QSize& size, std::ostream* out) { *out << size.width() << " x " << size.height(); }

namespace svx::test {

// One request as the recorder saw it: its widgets are kept by name only, as
// they may be gone when a test looks.
struct RecordedBox : BoxRequest {
  QString ParentName;  // objectName of the parent, empty for none
  QString WindowName;  // objectName of a window of ours
};
std::string Describe(const RecordedBox& box);

// Installs itself for its lifetime. Every request is recorded in Asked and
// answered with the next prepared answer; a request without one, or of
// another kind than prepared, fails the test and is answered with Cancel.
// Answers left unused at the end fail the test too.
class RecordingBoxes : public Boxes {
 public:
  RecordingBoxes();
  ~RecordingBoxes() override;
  RecordingBoxes(const RecordingBoxes&) = delete;
  RecordingBoxes& operator=(const RecordingBoxes&) = delete;

  BoxAnswer Ask(const BoxRequest& request) override;

  // A message box, answered with `result`.
  void Answer(BoxResult result);
  // An open or save dialog, confirmed with `path`, or cancelled; `during`
  // runs while the dialog is "shown".
  void AnswerOpen(const QString& path, int filterIndex = 1, std::function<void()> during = {});
  void AnswerSave(const QString& path, int filterIndex = 1, std::function<void()> during = {});
  void AnswerCancel(BoxKind kind);
  // A window of ours: `look` sees it while it is "shown", then it ends with `modalResult`.
  void AnswerWindow(int modalResult, std::function<void(QDialog&)> look = {});
  // A window of ours that `act` closes as its own buttons do: the answer is
  // the result it closed with. A window that `act` leaves open fails the test.
  void AnswerWindowClosedBy(std::function<void(QDialog&)> act);
  // The print dialog, confirmed after `setUp` has made its choices on the printer.
  void AnswerPrint(std::function<void(QPrinter&)> setUp);
  void AnswerFont(const QFont& font);
  // The font dialog confirmed without a change: the answer is the font that
  // Qt's own dialog shows for the preset.
  void AnswerFontUnchanged();

  std::vector<RecordedBox> Asked;
  // The texts of the message boxes asked for, in order.
  QStringList Texts() const;
  std::size_t Unanswered() const { return answers_.size(); }

 private:
  struct Prepared {
    BoxKind Kind;
    BoxAnswer Reply;
    std::function<void(const BoxRequest&)> Act;
    // Completes the reply from what Act did.
    std::function<void(const BoxRequest&, BoxAnswer&)> Finish = {};
  };
  void AnswerFile(BoxKind kind, const QString& path, int filterIndex, std::function<void()> during);
  std::deque<Prepared> answers_;
};

// QtHost with a tick counter that only moves when the host sleeps, and a
// fixed seed for the uniform generator.
class TestHost : public QtHost {
 public:
  explicit TestHost(const QString& folder) : QtHost(folder) {}
  std::int64_t TickCount() override;
  void Sleep(int milliseconds) override { Ticks += milliseconds; }
  std::uint64_t RandomSeed() override { return Seed; }

  std::int64_t Ticks = 7'000'500;
  std::uint64_t Seed = 0;
  std::function<void()> OnTickCount;  // called at every reading of the counter
};

// A seed of the uniform generator whose first two draws show the start
// screen (`shows`) or not, found by trying seeds from 0.
std::uint64_t StartScreenSeed(bool shows);

// Every test gets an engine, a host and boxes of its own, and a temporary
// program folder that is the working folder while it runs. The main window is
// made at the first call of Form(), so that a test can prepare the folder.
class FrameTest : public ::testing::Test {
 protected:
  FrameTest();
  ~FrameTest() override;

  TMainForm& Form();
  std::string file(const std::string& name) const { return dir_.file(name); }
  QString Path(const QString& name) const;

  TempDir dir_;
  std::unique_ptr<Engine> engine_;
  Engine& E;
  TestHost host_;
  RecordingBoxes boxes_;
  std::unique_ptr<TMainForm> form_;

 private:
  std::filesystem::path oldCwd_;
};

// A main window with the start dialog, the progress window and the
// regression window, made at the first call of Form(), as the program makes them.
class RunWindowsTest : public FrameTest {
 protected:
  ~RunWindowsTest() override;

  TMainForm& Form();
  TStartCalcDlg& Dlg();
  TFitForm& Fit();

  // The next start dialog: `act` chooses and closes it.
  void AnswerStartDialog(std::function<void(TStartCalcDlg&)> act);
  // The next start dialog, closed with OK as it stands.
  void AnswerStartDialogOk();

 private:
  std::unique_ptr<TStartCalcDlg> startCalcDlg_;
  std::unique_ptr<TFitForm> fitForm_;
  std::unique_ptr<TFormLinRegXY> formLinRegXY_;
};

// A FIFO made at `path` for the guard's lifetime, watched: should the test
// still be waiting in an open of it after `seconds`, the guard opens the
// other end, so that the wait ends, and Waited() says so. A test that must
// not wait expects !Waited().
class FifoGuard {
 public:
  explicit FifoGuard(std::string path, int seconds = 20);
  ~FifoGuard();
  FifoGuard(const FifoGuard&) = delete;
  FifoGuard& operator=(const FifoGuard&) = delete;

  bool Made() const { return made_; }
  bool Waited() const { return waited_; }

 private:
  std::string path_;
  bool made_ = false;
  std::atomic<bool> waited_{false};
  std::atomic<bool> done_{false};
  std::thread watchdog_;
};

// The named action or menu below `root`; a missing one fails the test.
QAction* FindAction(const QObject* root, const QString& name);
QMenu* FindMenu(const QObject* root, const QString& name);
// Triggers the named action, as a click on its menu item does.
void Trigger(const QObject* root, const QString& name);
// The object names of the menu bar's entries, left to right.
QStringList MenuBarNames(const QMenuBar* bar);
// The object names of a menu's items, separators included, top to bottom.
QStringList MenuItemNames(const QMenu* menu);
// A mouse move over the widget (no button pressed).
void MoveMouse(QWidget* over, const QPoint& at = QPoint(10, 10));
// Whether `window` becomes the active window within a few seconds. (Qt's own
// wait counts a window as active while one of its own windows is, which is
// not enough here.)
bool BecomesActive(QWidget& window);

}  // namespace svx::test

/*
 * Tests the program's start: the single-instance lock taken through a QLockFile, the lock's name,
 * and RunProgram's whole path from the splash through the main window to the program's end. A
 * helper process holds the lock, so the second holder is a real other process. The helper reports
 * "locked" as its first output line and ends in one of two ways: its input is closed for a normal
 * end that releases the lock, or it is killed and leaves a stale lock file behind. The
 * ProgramStart fixture points an Engine at a TestHost in a temporary folder, and it saves and
 * restores the working directory.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QProcess>
#include <QTimer>

#include <filesystem>
#include <unistd.h>

#include "Application.h"
#include "Calculat.h"
#include "FitProc.h"
#include "LinRegXY.h"
#include "MDIFrame.h"
#include "ProgUse.h"
#include "ProgramMain.h"
#include "Splash.h"
#include "WorkbenchSupport.h"

namespace svx::test {
namespace {

namespace fs = std::filesystem;

// A second program holding the lock (tests/workbench/LockHolder.cpp).
class LockHolder {
 public:
  explicit LockHolder(const QString& lockName) {
    process_.start(QStringLiteral(SVX_LOCK_HOLDER), {lockName});
    // Waits up to ten seconds for the holder's first line. If that line never comes, Said stays
    // empty, and each test's ASSERT on "locked" then stops the test.
    process_.waitForReadyRead(10000);
    Said = QString::fromLatin1(process_.readLine()).trimmed();
  }
  ~LockHolder() {
    // Killing the holder here ends any holder that End or Crash did not end, and waitForFinished
    // reaps it, so no helper process outlives its test.
    process_.kill();
    process_.waitForFinished();
  }
  // A normal end: the holder lets its lock go.
  void End() {
    // Closing the holder's input is the signal for its normal end; the wait gives it up to ten
    // seconds to release the lock and exit.
    process_.closeWriteChannel();
    process_.waitForFinished(10000);
  }
  // A crash: the lock file stays behind.
  void Crash() {
    process_.kill();
    process_.waitForFinished(10000);
  }
  QString Said;

 private:
  QProcess process_;
};

// Each call makes a fresh QLockFile, and that object releases the lock when it goes out of scope,
// so a successful Takes does not keep holding the lock for the checks that follow.
bool Takes(const QString& lockName) {
  QLockFile lock(lockName);
  return TakeSingleInstanceLock(lock);
}

// A first copy that holds the lock in a folder of its own.
class SingleInstance : public ::testing::Test {
 protected:
  TempDir dir_;
  // Members are initialised in declaration order: dir_ exists before name is built from it, and
  // name is set before first starts the holder on it.
  const QString name = QString::fromStdString(dir_.file("SVX_One_Start.lock"));
  LockHolder first{name};
};

TEST_F(SingleInstance, ASecondCopyIsRefusedWhileTheFirstRuns) {
  ASSERT_EQ(first.Said, QStringLiteral("locked"));
  EXPECT_FALSE(Takes(name));
  // The second attempt checks that QLockFile's stale-lock handling does not remove a lock whose
  // owner is still alive.
  EXPECT_FALSE(Takes(name)) << "a live lock never goes stale";
}

TEST_F(SingleInstance, ANewCopyStartsAfterTheFirstEnded) {
  ASSERT_EQ(first.Said, QStringLiteral("locked"));
  first.End();
  EXPECT_TRUE(Takes(name));
}

TEST_F(SingleInstance, ANewCopyStartsAtOnceAfterTheFirstCrashed) {
  ASSERT_EQ(first.Said, QStringLiteral("locked"));
  first.Crash();
  // A killed holder cannot remove its own file, so success here comes from the lock being treated
  // as stale, not from the file being gone.
  ASSERT_TRUE(fs::exists(name.toStdString())) << "the crashed copy left its lock";
  EXPECT_TRUE(Takes(name));
}

TEST(SingleInstanceLock, ALockThatCannotBeMadeLetsTheProgramStart) {
  // A lock file that cannot be created, whether on a virtual filesystem or in a missing folder,
  // must not stop the program from starting.
  EXPECT_TRUE(Takes(QStringLiteral("/proc/SVX_One_Start.lock")));
  EXPECT_TRUE(Takes(QStringLiteral("/nonexistent/folder/SVX_One_Start.lock")));
}

TEST(SingleInstanceLock, TheLockIsThisUsersInTheTemporaryFolder) {
  const QString name = SingleInstanceLockName();
  EXPECT_TRUE(name.startsWith(QDir::tempPath() + QLatin1Char('/')));
  EXPECT_TRUE(name.contains(QStringLiteral("SVX_One_Start")));
  // Putting the user id in the name keeps the copies run by different users in the shared
  // temporary folder from refusing each other.
  EXPECT_TRUE(name.contains(QString::number(::getuid())));
}

class ProgramStart : public ::testing::Test {
 protected:
  // dir_ is declared before host_, so the folder exists when host_ is built from its path; engine_
  // is declared before host_ and is pointed at it only in the body.
  ProgramStart() : engine_(std::make_unique<Engine>()), host_(QString::fromStdString(dir_.path().string())) {
    engine_->Host = &host_;
    cwd_ = fs::current_path();
  }
  ~ProgramStart() override {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing if the saved folder no longer
    // exists.
    fs::current_path(cwd_, ec);
  }
  QString LockName() const { return QString::fromStdString(locks_.file("SVX_One_Start.lock")); }
  // Counts only this program's main and splash windows, so unrelated top-level widgets do not
  // affect the counts.
  static int OurWindows() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (dynamic_cast<TMainForm*>(w) != nullptr || dynamic_cast<TSplashForm*>(w) != nullptr) ++n;
    }
    return n;
  }

  TempDir dir_, locks_;
  std::unique_ptr<Engine> engine_;
  TestHost host_;
  RecordingBoxes boxes_;
  fs::path cwd_;
};

TEST_F(ProgramStart, ASecondCopyShowsItsBoxBeforeAnyWindowAndEnds) {
  LockHolder first(LockName());
  ASSERT_EQ(first.Said, QStringLiteral("locked"));
  boxes_.Answer(BoxResult::Ok);
  // A refused second copy returns 0, the same code as a normal end.
  EXPECT_EQ(RunProgram(*engine_, host_, LockName()), 0);
  ASSERT_EQ(boxes_.Asked.size(), 1u);
  EXPECT_EQ(boxes_.Asked[0].Caption, QStringLiteral("Program SOLVARIX"));
  EXPECT_EQ(boxes_.Asked[0].Text, QStringLiteral("SOLVARIX is already running"));
  EXPECT_EQ(boxes_.Asked[0].Icon, BoxIcon::None);
  EXPECT_EQ(boxes_.Asked[0].Buttons, BoxButtons::Ok);
  EXPECT_TRUE(boxes_.Asked[0].ParentName.isEmpty()) << "no window exists";
  EXPECT_EQ(OurWindows(), 0);
  EXPECT_EQ(MainForm, nullptr);
  // The main window writes CURRENT.OUT, so its absence shows that the refusal came before that
  // window existed.
  EXPECT_FALSE(fs::exists(dir_.file("CURRENT.OUT"))) << "the main window was never created";
}

TEST_F(ProgramStart, AWholeStartAndEnd) {
  // The splash is up while the main window is created (it holds the splash).
  bool splashDuringHold = false;
  // OnTickCount is called on each tick-count read. The lambda captures locals by reference, so it
  // is cleared before those locals go out of scope.
  host_.OnTickCount = [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (dynamic_cast<TSplashForm*>(w) != nullptr && w->isVisible()) splashDuringHold = true;
    }
  };
  bool mainShownAlone = false;
  // Runs once the message loop runs: the splash shows before the main window
  // exists and processes events, so a timer of 0 could fire before that.
  QTimer loopRuns;
  loopRuns.setInterval(0);
  QObject::connect(&loopRuns, &QTimer::timeout, [&] {
    // The zero-interval timer fires over and over from the first event pass. Until both globals
    // exist the program is still starting, so this tick waits for a later one.
    if (MainForm == nullptr || UseProgForm == nullptr) return;
    loopRuns.stop();
    // Clearing the hook stops later tick reads from touching splashDuringHold after this check,
    // and after RunProgram returns.
    host_.OnTickCount = nullptr;
    mainShownAlone = MainForm != nullptr && MainForm->isVisible() && OurWindows() == 1;
    EXPECT_NE(UseProgForm, nullptr);
    EXPECT_FALSE(UseProgForm->isVisible()) << "this instance is never shown";
    ASSERT_NE(StartCalcDlg, nullptr);
    ASSERT_NE(FitForm, nullptr);
    EXPECT_FALSE(StartCalcDlg->isVisible());
    EXPECT_FALSE(FitForm->isVisible()) << "shown only during a run";
    EXPECT_TRUE(host_.HasFitForm()) << "the methods write its labels from the start";
    ASSERT_NE(FormLinRegXY, nullptr);
    EXPECT_FALSE(FormLinRegXY->isVisible()) << "shown by a run that loads it";
    EXPECT_FALSE(Takes(LockName())) << "the running program holds the lock";
    // Closing the window asks "End the program?". The Yes queued before RunProgram answers it,
    // which ends the message loop and lets RunProgram return.
    MainForm->close();
  });
  loopRuns.start();
  boxes_.Answer(BoxResult::Yes);
  EXPECT_EQ(RunProgram(*engine_, host_, LockName()), 0);
  EXPECT_TRUE(splashDuringHold);
  EXPECT_TRUE(mainShownAlone) << "the splash is gone once the loop runs";
  EXPECT_EQ(boxes_.Texts(), QStringList({"End the program?"}));
  EXPECT_EQ(ApplicationTitle(), QStringLiteral("Solvarix"));
  // The exact CRLF text shows that the main window wrote its start line into the test folder,
  // which the host was given as the program folder.
  EXPECT_EQ(ReadFile(dir_.file("CURRENT.OUT")), "Start output!\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir_.file("Solvarix.INP"))) << "the start dialog was never shown";
  EXPECT_EQ(MainForm, nullptr);
  EXPECT_EQ(UseProgForm, nullptr);
  EXPECT_EQ(StartCalcDlg, nullptr);
  EXPECT_EQ(FitForm, nullptr);
  EXPECT_EQ(FormLinRegXY, nullptr);
  EXPECT_EQ(OurWindows(), 0);
  EXPECT_TRUE(Takes(LockName())) << "the lock goes with the program";
}

}  // namespace
}  // namespace svx::test

/*
 * Tests ProgramWindows, which makes the program's windows and points a global at each one. While a
 * set lives, every global is non-null and matches the set's accessors. Once the set is destroyed,
 * or once making a window throws partway through, every global is null again.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "Calculat.h"
#include "ExpPlan.h"
#include "FitProc.h"
#include "LinRegXY.h"
#include "MDIFrame.h"
#include "NewReactant.h"
#include "ProgUse.h"
#include "ProgramWindows.h"
#include "RemoveReactant.h"
#include "WorkbenchSupport.h"

namespace svx::test {
namespace {

// The global pointers, in the order of making.
std::vector<const void*> Globals() {
  // The throwing test counts its failing window by position in this list, from 0 up to the list's
  // size.
  return {MainForm,    StartCalcDlg,    FitForm,           PlanForm,
          UseProgForm, FormNewReactant, FormRemoveReactant, FormLinRegXY};
}

using ProgramWindowsTest = FrameTest;

TEST_F(ProgramWindowsTest, EveryGlobalNamesItsWindowWhileTheSetLivesAndNothingAfter) {
  {
    ProgramWindows windows(E, host_);
    for (const void* global : Globals()) EXPECT_NE(global, nullptr);
    EXPECT_EQ(MainForm, &windows.Main());
    EXPECT_EQ(FitForm, &windows.Fit());
    EXPECT_EQ(PlanForm, &windows.Plan());
  }
  for (const void* global : Globals()) EXPECT_EQ(global, nullptr);
}

// A window whose making throws leaves no global naming a window that the
// unwinding freed, whichever window it is.
TEST_F(ProgramWindowsTest, AWindowThatThrowsWhileMadeLeavesNoGlobalToAFreedWindow) {
  const int count = static_cast<int>(Globals().size());
  // Each value of failing makes a different window throw, so every partly made set is covered,
  // from the first window to the last.
  for (int failing = 0; failing < count; ++failing) {
    SCOPED_TRACE(failing);
    std::unique_ptr<ProgramWindows> windows;
    EXPECT_THROW(windows = std::make_unique<ProgramWindows>(E, host_,
                                                            [failing](int made) {
                                                              if (made == failing) throw std::runtime_error("made");
                                                            }),
                 std::runtime_error);
    // The throw leaves windows empty because make_unique never returned, so any global a built
    // window had set must already have been cleared during unwinding.
    for (const void* global : Globals()) EXPECT_EQ(global, nullptr);
  }
}

}  // namespace
}  // namespace svx::test

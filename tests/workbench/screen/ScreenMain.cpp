// The main of the virtual-screen tests: the X server (and the window manager
// when SVX_SCREEN_WINDOW_MANAGER is "openbox") first, then the application
// object on it, on Qt's X11 platform, with a fixed locale.
#include <gtest/gtest.h>

#include <QLocale>

#include <cstdio>
#include <optional>
#include <string>

#include "Application.h"
#include "VirtualScreen.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests (as the build does) needs no screen.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

  svx::screen::VirtualScreen screen;
  std::string error;
  if (!screen.Start(svx::screen::WithWindowManager(), &error)) {
    std::fprintf(stderr, "no virtual screen: %s\n", error.c_str());
    return 1;
  }
  qputenv("QT_QPA_PLATFORM", "xcb");
  qputenv("QT_SCALE_FACTOR", "1");
  qunsetenv("QT_QPA_PLATFORMTHEME");
  qputenv("CUPS_SERVER", "/nonexistent/svx-test-cups.sock");
  int code = 1;
  {
    svx::TApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    code = RUN_ALL_TESTS();
  }
  return code;
}

// The main of every workbench test program: the application object, headless
// (offscreen, scale 1), with a fixed locale, and without a printer.
#include <gtest/gtest.h>

#include <QLocale>

#include "Application.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_SCALE_FACTOR", "1");
  // No print server: File > Print takes the way of a machine without printers.
  qputenv("CUPS_SERVER", "/nonexistent/svx-test-cups.sock");
  ::testing::InitGoogleTest(&argc, argv);
  svx::TApplication app(argc, argv);
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  return RUN_ALL_TESTS();
}

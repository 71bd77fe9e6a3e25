#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>

#include "Splash.h"
#include "WorkbenchSupport.h"

namespace svx::test {
namespace {

TEST(HoldSplash, WaitsForTheWholeSecondCountToAdvanceByTwo) {
  // start tick (ms) -> the first tick of the second count start div 1000 + 2
  const std::pair<std::int64_t, std::int64_t> cases[] = {
      {0, 2000}, {999, 2000}, {1000, 3000}, {1999, 3000}, {7'000'500, 7'002'000}, {1LL << 40, 1'099'511'629'000},
  };
  for (const auto& [start, end] : cases) {
    TestHost host(QStringLiteral("/tmp"));
    host.Ticks = start;
    HoldSplash(host);
    // The host sleeps in steps of 20 ms: the hold ends in the step that reaches the end.
    EXPECT_GE(host.Ticks, end) << start;
    EXPECT_LT(host.Ticks, end + 20) << start;
    EXPECT_GE(host.Ticks - start, 1000) << start;
    EXPECT_LE(host.Ticks - start, 2000 + 20) << start;
  }
}

TEST(HoldSplash, RealClockHoldsOneToTwoSeconds) {
  QtHost host(QStringLiteral("/tmp"));
  const std::int64_t start = host.TickCount();
  HoldSplash(host);
  const std::int64_t held = host.TickCount() - start;
  EXPECT_GE(held, 1000);
  EXPECT_LE(held, 2100);
}

TEST(TSplashForm, ABorderlessStayOnTopPictureCentredOnTheScreen) {
  TSplashForm splash;
  EXPECT_EQ(splash.size(), QSize(399, 300));
  EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(splash.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(splash.testAttribute(Qt::WA_TransparentForMouseEvents)) << "it takes no input";
  EXPECT_EQ(splash.Splash->pixmap().size(), QSize(400, 300));
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_LE(std::abs(splash.geometry().center().x() - screen.center().x()), 1);
  EXPECT_LE(std::abs(splash.geometry().center().y() - screen.center().y()), 1);

  splash.ShowAndPaint();
  EXPECT_TRUE(splash.isVisible());
  // The picture is shown in its colours, not greyed as a disabled control's.
  const QImage shown = splash.grab().toImage();
  int coloured = 0;
  for (int y = 0; y < shown.height(); y += 10) {
    for (int x = 0; x < shown.width(); x += 10) {
      const QColor c = shown.pixelColor(x, y);
      if (std::abs(c.red() - c.blue()) > 30) ++coloured;
    }
  }
  EXPECT_GT(coloured, 100);
}

}  // namespace
}  // namespace svx::test

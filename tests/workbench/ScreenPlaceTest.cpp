/*
 * Checks that WhollyInside moves a frame the least distance into an area and shrinks it only along
 * a side where the frame is larger than the area.
 */
#include <gtest/gtest.h>

#include <QRect>

#include "ScreenPlace.h"

namespace svx::test {
namespace {

TEST(WhollyInside, MovesUpOrLeftAndShrinksOnlyWhereTheAreaIsSmaller) {
  const QRect area(0, 0, 1600, 1000);
  struct Case {
    const char* what;
    QRect frame, placed;
  };
  // Each expected frame follows from the shift: for example, 426 + 594 = 1020 passes the bottom at
  // 1000, so the top moves up 20 to 406.
  const Case cases[] = {
      {"inside stays", {100, 100, 794, 594}, {100, 100, 794, 594}},
      {"below the bottom edge: up", {1, 426, 794, 594}, {1, 406, 794, 594}},
      {"beyond the right edge: left", {1200, 17, 584, 513}, {1016, 17, 584, 513}},
      {"both", {1500, 900, 300, 200}, {1300, 800, 300, 200}},
      {"above and left of the area: down and right", {-30, -20, 300, 200}, {0, 0, 300, 200}},
      {"taller than the area: as tall", {10, 300, 794, 1200}, {10, 0, 794, 1000}},
      {"wider and taller: the area", {-5, -5, 2000, 1100}, {0, 0, 1600, 1000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(WhollyInside(c.frame, area), c.placed);
  }
  // An area that does not start at the screen's corner (a panel at the top and left).
  EXPECT_EQ(WhollyInside(QRect(0, 0, 400, 300), QRect(50, 30, 1550, 970)), QRect(50, 30, 400, 300));
}

}  // namespace
}  // namespace svx::test

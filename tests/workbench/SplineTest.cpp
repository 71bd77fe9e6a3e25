#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Spline.h"

namespace svx {
namespace {

// The spline's own rounding: a few hundred extended operations on values of
// order 10 (machine epsilon 1.1e-19) stay well inside this.
constexpr extended kTol = 1e-14L;

struct Points {
  std::vector<extended> x, y, b, c, d;
  explicit Points(std::vector<extended> xs, extended (*f)(extended))
      : x(std::move(xs)), y(x.size()), b(x.size(), -99), c(x.size(), -99), d(x.size(), -99) {
    for (std::size_t k = 0; k < x.size(); ++k) y[k] = f(x[k]);
  }
  int n() const { return static_cast<int>(x.size()); }
  bool Fit() { return Spline(n(), x.data(), y.data(), b.data(), c.data(), d.data()); }
  extended At(extended u, int& interval) const {
    return Seval(n(), u, x.data(), y.data(), b.data(), c.data(), d.data(), interval);
  }
};

extended Line(extended u) { return 3 - 0.5L * u; }
extended Parabola(extended u) { return 2 * u * u - 3 * u + 1; }
extended Cubic(extended u) { return u * u * u - 2 * u * u + u + 1; }

TEST(Spline, TwoPointsGiveTheStraightLine) {
  Points p({1, 5}, Line);
  ASSERT_TRUE(p.Fit());
  EXPECT_EQ(p.b[0], -0.5L);
  EXPECT_EQ(p.b[1], -0.5L);
  for (extended v : {p.c[0], p.c[1], p.d[0], p.d[1]}) EXPECT_EQ(v, 0);
  int interval = 1;
  for (extended u : {-2.0L, 1.0L, 2.5L, 5.0L, 9.0L}) EXPECT_NEAR(p.At(u, interval), Line(u), kTol) << u;
}

// With the third derivative at the ends taken from the cubic through the end
// points, a cubic's points give the cubic itself, also beyond the points, and
// the coefficients are its Taylor coefficients at each point.
TEST(Spline, ACubicsPointsGiveTheCubic) {
  Points p({-1, -0.25L, 0.5L, 2, 2.5L, 4}, Cubic);
  ASSERT_TRUE(p.Fit());
  for (int k = 0; k < p.n(); ++k) {
    const extended u = p.x[static_cast<std::size_t>(k)];
    EXPECT_NEAR(p.b[static_cast<std::size_t>(k)], 3 * u * u - 4 * u + 1, kTol) << "b at " << u;  // y'
    EXPECT_NEAR(p.c[static_cast<std::size_t>(k)], 3 * u - 2, kTol) << "c at " << u;              // y''/2
    EXPECT_NEAR(p.d[static_cast<std::size_t>(k)], 1, kTol) << "d at " << u;                      // y'''/6
  }
  int interval = 1;
  for (extended u = -2; u <= 5; u += 0.125L) EXPECT_NEAR(p.At(u, interval), Cubic(u), 1e3L * kTol) << u;
}

TEST(Spline, ThreePointsGiveTheParabolaThroughThem) {
  Points p({0, 1, 3}, Parabola);
  ASSERT_TRUE(p.Fit());
  int interval = 1;
  for (extended u : {-1.0L, 0.0L, 0.5L, 1.0L, 2.0L, 3.0L, 4.0L}) EXPECT_NEAR(p.At(u, interval), Parabola(u), kTol) << u;
}

TEST(Spline, AbscissaeThatDoNotIncreaseComputeNothing) {
  for (const std::vector<extended>& xs : std::vector<std::vector<extended>>{
           {1, 2, 2, 3}, {1, 1}, {3, 2, 1}, {1, 2, 3, 3}, {0, NAN, 2}}) {
    Points p(xs, Line);
    EXPECT_FALSE(p.Fit());
    for (std::size_t k = 0; k < xs.size(); ++k) EXPECT_EQ(p.b[k], -99) << "nothing is written";
  }
  Points one({2}, Line);
  EXPECT_FALSE(one.Fit());
  int interval = 1;
  EXPECT_EQ(one.At(7, interval), Line(2));
  EXPECT_EQ(Seval(0, 1, nullptr, nullptr, nullptr, nullptr, nullptr, interval), 0);
}

TEST(Seval, TheIntervalIsCarriedAndFoundAgain) {
  Points p({0, 1, 2, 3, 4}, Cubic);
  ASSERT_TRUE(p.Fit());
  struct Step {
    extended u;
    int interval;  // after the call
  };
  // Ascending, then a jump back, then beyond both ends.
  const Step steps[] = {{0.5L, 1}, {1.0L, 1}, {1.5L, 2}, {3.99L, 4}, {4.0L, 4},
                        {0.25L, 1}, {2.0L, 3}, {-3.0L, 1}, {7.0L, 5}};
  int interval = 1;
  for (const Step& s : steps) {
    EXPECT_NEAR(p.At(s.u, interval), Cubic(s.u), 1e3L * kTol) << s.u;
    EXPECT_EQ(interval, s.interval) << s.u;
  }
  // An index at or past the last point starts again from the first.
  interval = 5;
  EXPECT_NEAR(p.At(0.5L, interval), Cubic(0.5L), kTol);
  EXPECT_EQ(interval, 1);
  EXPECT_TRUE(std::isnan(p.At(NAN, interval)));
}

}  // namespace
}  // namespace svx

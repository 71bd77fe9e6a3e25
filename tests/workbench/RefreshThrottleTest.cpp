/*
 * Tests RefreshThrottle: Due() answers true at most once per interval, counted from the last
 * refresh it granted or from the last call to Refreshed(), and Restart() lets the next request
 * through at once. A fake clock passed to the constructor makes every step exact; without one the
 * throttle reads steady_clock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "RefreshThrottle.h"

namespace svx::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A clock that moves only when the test moves it.
struct FakeClock {
  Clock::time_point Now{std::chrono::hours(1000)};
  RefreshThrottle::Clock Reader() {
    return [this] { return Now; };
  }
};

TEST(RefreshThrottle, TheFirstRequestPassesAndThenOneAnIntervalLater) {
  FakeClock clock;
  RefreshThrottle throttle(25ms, clock.Reader());
  EXPECT_TRUE(throttle.Due());
  EXPECT_FALSE(throttle.Due()) << "the clock has not moved";
  clock.Now += 24ms;
  EXPECT_FALSE(throttle.Due());
  clock.Now += 1ms;
  // The two steps add up to exactly 25 ms, so a gap equal to the interval counts as due.
  EXPECT_TRUE(throttle.Due()) << "a whole interval since the last refresh";
  clock.Now += 10ms;
  EXPECT_FALSE(throttle.Due()) << "the interval counts from the refresh, not from the request";
  clock.Now += 15ms;
  EXPECT_TRUE(throttle.Due());
  clock.Now += 1h;
  EXPECT_TRUE(throttle.Due()) << "after a long quiet spell";
  EXPECT_FALSE(throttle.Due());
}

TEST(RefreshThrottle, ARefreshByOtherMeansStartsTheInterval) {
  FakeClock clock;
  RefreshThrottle throttle(25ms, clock.Reader());
  // Refreshed records a refresh made by other means, so even the throttle's first Due has to wait
  // a whole interval from it.
  throttle.Refreshed();
  EXPECT_FALSE(throttle.Due()) << "even the first request waits for the interval";
  clock.Now += 20ms;
  EXPECT_FALSE(throttle.Due());
  clock.Now += 5ms;
  EXPECT_TRUE(throttle.Due());
  clock.Now += 20ms;
  throttle.Refreshed();
  clock.Now += 20ms;
  EXPECT_FALSE(throttle.Due()) << "counted from the other refresh";
  clock.Now += 5ms;
  EXPECT_TRUE(throttle.Due());
}

TEST(RefreshThrottle, ARestartLetsTheNextRequestThrough) {
  FakeClock clock;
  RefreshThrottle throttle(25ms, clock.Reader());
  EXPECT_TRUE(throttle.Due());
  // Restart forgets the last refresh; the request it lets through then starts a new interval.
  throttle.Restart();
  EXPECT_TRUE(throttle.Due());
  EXPECT_FALSE(throttle.Due());
}

// Requests at a steady pace for two seconds: the refreshes are never closer
// than the interval, and while requests go on, no interval (plus the pace of
// the requests) passes without one.
TEST(RefreshThrottle, AtLeastOneRefreshPerIntervalWhileRequestsComeAndNeverMore) {
  const Clock::duration interval = 25ms;
  // Paces below, at and above the 25 ms interval cover both the throttled case and the case where
  // every request passes.
  const Clock::duration paces[] = {1us, 1ms, 7ms, 24ms, 25ms, 26ms, 40ms, 100ms};
  for (const Clock::duration pace : paces) {
    SCOPED_TRACE((std::chrono::duration<double, std::milli>(pace).count()));
    FakeClock clock;
    RefreshThrottle throttle(interval, clock.Reader());
    const Clock::time_point start = clock.Now;
    std::vector<Clock::time_point> refreshes;
    for (; clock.Now - start <= 2s; clock.Now += pace) {
      if (throttle.Due()) refreshes.push_back(clock.Now);
    }
    ASSERT_FALSE(refreshes.empty());
    EXPECT_EQ(refreshes.front(), start);
    for (std::size_t i = 1; i < refreshes.size(); ++i) {
      const Clock::duration gap = refreshes[i] - refreshes[i - 1];
      EXPECT_GE(gap, interval);
      // A gap can exceed the interval only by less than one pace, because the first request at or
      // after the interval's end is granted.
      EXPECT_LT(gap, interval + pace);
    }
    EXPECT_LT(start + 2s - refreshes.back(), interval + pace) << "none missing at the end";
    // Every request is a refresh when they come no faster than the interval.
    if (pace >= interval) {
      // With pace at or above the interval every request is due. For a 25 ms pace over 2 s, the
      // loop includes both ends, giving 80 gaps plus the first request, which is 81 refreshes.
      EXPECT_EQ(refreshes.size(), static_cast<std::size_t>(2s / pace) + 1);
    }
  }
}

TEST(RefreshThrottle, WithoutAClockItReadsTheSteadyClock) {
  // Without a clock argument the throttle reads steady_clock, and with an hour's interval the
  // second call cannot be due.
  RefreshThrottle throttle(1h);
  EXPECT_TRUE(throttle.Due());
  EXPECT_FALSE(throttle.Due()) << "an hour has not passed";
  // A zero interval makes every call due, since elapsed time is never below zero.
  RefreshThrottle immediate(0s);
  EXPECT_TRUE(immediate.Due());
  EXPECT_TRUE(immediate.Due()) << "no interval: every request";
}

}  // namespace
}  // namespace svx::test

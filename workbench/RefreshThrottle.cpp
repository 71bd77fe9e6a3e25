/*
 * Grants a refresh by comparing a clock read with the time of the last granted one, which stays
 * empty until the first.
 */
#include "RefreshThrottle.h"

#include <utility>

namespace svx {

RefreshThrottle::RefreshThrottle(std::chrono::steady_clock::duration interval, Clock clock)
    : interval_(interval), clock_(std::move(clock)) {}

std::chrono::steady_clock::time_point RefreshThrottle::Now() const {
  return clock_ ? clock_() : std::chrono::steady_clock::now();
}

bool RefreshThrottle::Due() {
  const auto now = Now();
  // Example with a 25 ms interval and the last refresh at 100 ms: a request at 124 fails, and one
  // at 125 passes and becomes the new last.
  if (last_ && now - *last_ < interval_) return false;
  last_ = now;
  return true;
}

}  // namespace svx

// Lets a costly refresh (an event-loop pass, a label repaint) happen at most
// once per interval of a monotonic clock, however often it is asked for: the
// first request passes, and then the first request after each interval. A
// clock read is cheap; what it spares is not.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace svx {

class RefreshThrottle {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // Without a clock, the steady clock of the machine.
  explicit RefreshThrottle(std::chrono::steady_clock::duration interval, Clock clock = {});

  // True when the refresh is to happen now; the next one is then due an
  // interval later.
  bool Due();
  // A refresh that happened by other means: the next is due an interval later.
  void Refreshed() { last_ = Now(); }
  // The next request passes at once.
  void Restart() { last_.reset(); }

 private:
  std::chrono::steady_clock::time_point Now() const;

  std::chrono::steady_clock::duration interval_;
  Clock clock_;
  std::optional<std::chrono::steady_clock::time_point> last_;
};

}  // namespace svx

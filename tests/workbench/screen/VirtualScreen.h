// The virtual X screen of the window tests that need a real X server: Xvfb on
// a free display, with openbox on it when the tests are about a window
// manager; the user's keys and clicks as xdotool sends them (real key and
// button events through the server); and what the server and the manager
// tell about the windows (stacking, frames), read on the application's own
// connection.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QProcess;

namespace svx::screen {

// Xvfb (and openbox) for one test program, ended with it.
class VirtualScreen {
 public:
  VirtualScreen() = default;
  ~VirtualScreen();
  VirtualScreen(const VirtualScreen&) = delete;
  VirtualScreen& operator=(const VirtualScreen&) = delete;

  // Starts the server on a display that no other server holds, then the
  // window manager when `windowManager`, and waits until each is ready.
  // False with the reason in `error` when one does not come up.
  bool Start(bool windowManager, std::string* error);
  // ":N", for DISPLAY.
  std::string Display() const { return ":" + std::to_string(display_); }

 private:
  pid_t server_ = -1;
  pid_t manager_ = -1;
  int display_ = -1;
};

// Whether the tests of this run have a window manager.
bool WithWindowManager();

// The top-level windows of the screen as the manager stacks them, bottom
// first (_NET_CLIENT_LIST_STACKING); empty without a manager.
std::vector<std::uint32_t> StackingOrder();
// The position of `window`'s X window in StackingOrder(), -1 when not there.
int StackingIndex(const QWidget& window);
// The manager's frame around `window` (left, right, top, bottom), once it
// has framed it.
std::optional<std::array<std::uint32_t, 4>> FrameExtents(const QWidget& window);
// The manager's close (_NET_CLOSE_WINDOW), as its close button or Alt+F4 asks.
void AskManagerToClose(const QWidget& window);

// xdotool with `args`, started without waiting for it; it ends on its own.
class Xdotool {
 public:
  explicit Xdotool(const QStringList& args);
  ~Xdotool();
  Xdotool(const Xdotool&) = delete;
  Xdotool& operator=(const Xdotool&) = delete;

  bool Finished() const;
  // Finished with exit code 0.
  bool Succeeded() const;
  QString Output() const;

 private:
  std::unique_ptr<QProcess> process_;
};

// Where `at` (in `widget`'s coordinates) is on the screen.
QPoint OnScreen(const QWidget& widget, const QPoint& at);
// The arguments that move the pointer over `at` (in `widget`'s coordinates)
// and click there with the left button.
QStringList ClickAt(const QWidget& widget, const QPoint& at);

// Steps of a test that waits for the screen: each waits until its condition
// holds, then acts. They run from a timer, so they go on while a box or
// dialog has its own event loop. Run() returns when all steps are done, or
// false after a step whose condition did not come in time (the failure names it).
class Steps {
 public:
  Steps& Then(const std::string& what, std::function<bool()> ready, std::function<void()> act = {},
              int seconds = 10);
  bool Run();

 private:
  struct Step {
    std::string What;
    std::function<bool()> Ready;
    std::function<void()> Act;
    int Seconds;
  };
  std::vector<Step> steps_;
};

}  // namespace svx::screen

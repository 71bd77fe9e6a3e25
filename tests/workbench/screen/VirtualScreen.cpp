/*
 * Starts an Xvfb server, and openbox when asked, as child processes that end with the test
 * program, and answers tests' X11 questions through the application's own xcb connection: the
 * manager's stacking order, a window's frame extents, a close request as a pager sends it, and a
 * point's place on the screen. Start must run before the application object is made, since it sets
 * DISPLAY for this process. Xdotool runs one xdotool command list, whose pointer part ClickAt
 * builds. Steps runs a chain of wait-then-act steps from a 10 ms timer inside the event loop.
 */
#include "VirtualScreen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace svx::screen {

namespace {

// A child process that ends when the test program does, whatever way it ends.
pid_t Spawn(const std::vector<std::string>& argv, const std::function<void()>& inChild) {
  // The parent gets the child's pid (or -1 if fork failed) back at once; only the child runs the
  // rest.
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  const int quiet = ::open("/dev/null", O_RDWR);
  ::dup2(quiet, STDOUT_FILENO);
  ::dup2(quiet, STDERR_FILENO);
  // inChild runs after the fork and before exec, so what it changes (a closed pipe end, an
  // environment variable) reaches only the child's program.
  inChild();
  // The pointers into argv stay valid until execvp replaces the process; the list ends with the
  // null pointer execvp needs.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ::execvp(args[0], args.data());
  ::_exit(127);
}

// A pid of zero or less means never started or already ended; after SIGTERM the child is reaped,
// with waitpid retried when a signal interrupts it, and the pid set to -1 so a second End does
// nothing.
void End(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  pid = -1;
}

// With only_if_exists 0 the server makes the atom if it is new; XCB_ATOM_NONE comes back only when
// there is no reply.
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
  xcb_atom_t atom = XCB_ATOM_NONE;
  if (reply != nullptr) atom = reply->atom;
  std::free(reply);
  return atom;
}

xcb_window_t RootOf(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

// Reads up to 4096 32-bit units from the start; no reply, a missing property or another format
// gives an empty vector. The value length is in bytes, so 16 bytes give four values.
std::vector<std::uint32_t> Property32(xcb_connection_t* c, xcb_window_t window, const char* name, xcb_atom_t type) {
  std::vector<std::uint32_t> values;
  const xcb_get_property_cookie_t cookie = xcb_get_property(c, 0, window, Atom(c, name), type, 0, 4096);
  xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
  if (reply != nullptr && reply->format == 32) {
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    values.assign(data, data + xcb_get_property_value_length(reply) / 4);
  }
  std::free(reply);
  return values;
}

// The application's own connection to the server.
xcb_connection_t* Connection() {
  // Null when Qt runs on a platform other than X11, and every caller then falls back or gives
  // nothing.
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_window_t XWindowOf(const QWidget& widget) { return static_cast<xcb_window_t>(widget.window()->winId()); }

}  // namespace

VirtualScreen::~VirtualScreen() {
  End(manager_);
  End(server_);
}

bool VirtualScreen::Start(bool windowManager, std::string* error) {
  // The server picks a free display itself and writes its number into the pipe when it is ready.
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) {
    *error = "no pipe for the X server's display number";
    return false;
  }
  // The write end is passed by number; the child inherits it across exec and the parent's copy is
  // closed right after the spawn.
  const std::string writeEnd = std::to_string(pipeFds[1]);
  // The screen's size: SVX_SCREEN_SIZE ("1024x576"), else 1280 x 1024.
  const std::string size = qEnvironmentVariable("SVX_SCREEN_SIZE", QStringLiteral("1280x1024")).toStdString();
  server_ = Spawn({"Xvfb", "-displayfd", writeEnd, "-screen", "0", size + "x24", "-nolisten", "tcp", "-noreset"},
                  [&] { ::close(pipeFds[0]); });
  ::close(pipeFds[1]);
  // The digits arrive one byte at a time up to a newline, the end of the pipe, a read error, or 30
  // seconds without data; "99" and a newline give display 99.
  std::string number;
  for (;;) {
    pollfd wait{pipeFds[0], POLLIN, 0};
    if (::poll(&wait, 1, 30000) <= 0) break;
    char c = 0;
    if (::read(pipeFds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  ::close(pipeFds[0]);
  if (number.empty()) {
    *error = "Xvfb did not start (the package xvfb installs it)";
    return false;
  }
  display_ = std::stoi(number);
  ::setenv("DISPLAY", Display().c_str(), 1);
  if (!windowManager) return true;

  // openbox with its system-wide settings only.
  const std::string config = "/tmp/svx-screen-openbox-" + std::to_string(::getpid());
  manager_ = Spawn({"openbox", "--sm-disable"}, [&] { ::setenv("XDG_CONFIG_HOME", config.c_str(), 1); });
  // A connection of its own polls every 50 ms, for up to 30 seconds, for the root property a
  // manager sets once it runs; a connection error ends the wait with running false.
  xcb_connection_t* c = xcb_connect(Display().c_str(), nullptr);
  bool running = false;
  QElapsedTimer waited;
  waited.start();
  while (!running && waited.elapsed() < 30000 && xcb_connection_has_error(c) == 0) {
    running = !Property32(c, RootOf(c), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).empty();
    if (!running) ::usleep(50000);
  }
  xcb_disconnect(c);
  if (!running) *error = "openbox did not start (the package openbox installs it)";
  return running;
}

// Read from the environment, apart from the argument Start was given.
bool WithWindowManager() { return qEnvironmentVariable("SVX_SCREEN_WINDOW_MANAGER") == QLatin1String("openbox"); }

std::vector<std::uint32_t> StackingOrder() {
  xcb_connection_t* c = Connection();
  if (c == nullptr) return {};
  // Managed windows from bottom to top; empty without a manager.
  return Property32(c, RootOf(c), "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
}

// A higher index stands further in front; -1 when the window is not listed, as every window is
// without a manager.
int StackingIndex(const QWidget& window) {
  const std::vector<std::uint32_t> order = StackingOrder();
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (order[i] == XWindowOf(window)) return static_cast<int>(i);
  }
  return -1;
}

std::optional<std::array<std::uint32_t, 4>> FrameExtents(const QWidget& window) {
  xcb_connection_t* c = Connection();
  if (c == nullptr) return std::nullopt;
  const std::vector<std::uint32_t> v = Property32(c, XWindowOf(window), "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
  // The four values are left, right, top and bottom, the order FrameOnScreen adds them in.
  if (v.size() != 4) return std::nullopt;
  return std::array<std::uint32_t, 4>{v[0], v[1], v[2], v[3]};
}

void AskManagerToClose(const QWidget& window) {
  xcb_connection_t* c = Connection();
  if (c == nullptr) return;
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = XWindowOf(window);
  event.type = Atom(c, "_NET_CLOSE_WINDOW");
  event.data.data32[0] = XCB_CURRENT_TIME;
  event.data.data32[1] = 2;  // asked by the user's tools, as a pager or a task bar does
  // Sent to the root with the substructure masks so the manager, which redirects the root's
  // substructure, receives it; without a manager nothing acts on it.
  xcb_send_event(c, 0, RootOf(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(c);
}

Xdotool::Xdotool(const QStringList& args) : process_(std::make_unique<QProcess>()) {
  process_->setProcessChannelMode(QProcess::MergedChannels);
  // start does not wait; a failed start shows in error() and so in Succeeded.
  process_->start(QStringLiteral("xdotool"), args);
}

Xdotool::~Xdotool() {
  // A still-running xdotool is killed and waited for up to 5 seconds before the QProcess goes.
  if (process_->state() != QProcess::NotRunning) {
    process_->kill();
    process_->waitForFinished(5000);
  }
}

bool Xdotool::Finished() const { return process_->state() == QProcess::NotRunning; }

bool Xdotool::Succeeded() const {
  // UnknownError is QProcess's value for no error, so a failed start or a crash gives false.
  return Finished() && process_->error() == QProcess::UnknownError && process_->exitStatus() == QProcess::NormalExit &&
         process_->exitCode() == 0;
}

// readAll consumes what it reads; a later call returns only newer output.
QString Xdotool::Output() const { return QString::fromLocal8Bit(process_->readAll()); }

QPoint OnScreen(const QWidget& widget, const QPoint& at) {
  // Within the window by Qt, the window's place on the screen by the server
  // (a manager may just have moved it).
  const QPoint inWindow = widget.mapTo(widget.window(), at);
  xcb_connection_t* c = Connection();
  // Without an X11 connection, or below without a reply, Qt's own mapping is used.
  if (c == nullptr) return widget.mapToGlobal(at);
  // The X protocol carries coordinates as 16-bit signed values.
  const auto x = static_cast<std::int16_t>(inWindow.x());
  const auto y = static_cast<std::int16_t>(inWindow.y());
  const xcb_translate_coordinates_cookie_t cookie = xcb_translate_coordinates(c, XWindowOf(widget), RootOf(c), x, y);
  xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(c, cookie, nullptr);
  QPoint result = widget.mapToGlobal(at);
  if (reply != nullptr) result = QPoint(reply->dst_x, reply->dst_y);
  std::free(reply);
  return result;
}

QStringList ClickAt(const QWidget& widget, const QPoint& at) {
  // The pointer moved by absolute place, so that the click and the keys
  // after it go through the server as the user's do (xdotool sends events
  // to a window named on its command line by itself, which are not the same).
  const QPoint p = OnScreen(widget, at);
  // --sync waits until the pointer has arrived before clicking; callers append their keys or
  // typing to this list.
  return {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(p.x()), QString::number(p.y()),
          QStringLiteral("click"), QStringLiteral("1")};
}

Steps& Steps::Then(const std::string& what, std::function<bool()> ready, std::function<void()> act, int seconds) {
  steps_.push_back({what, std::move(ready), std::move(act), seconds});
  return *this;
}

// The whole run may take 10 seconds plus every step's seconds: three 5-second steps give 25. Each
// step's wait counts from the act of the step before.
bool Steps::Run() {
  std::size_t current = 0;
  bool failed = false;
  QElapsedTimer since;
  since.start();
  int total = 10;
  for (const Step& s : steps_) total += s.Seconds;
  QTimer timer;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    // A step's act may open a box whose own loop runs the next steps from
    // here again: the step is counted done before it acts.
    while (current < steps_.size() && !failed) {
      const Step& s = steps_[current];
      // A step without a ready check goes on at once.
      if (s.Ready && !s.Ready()) {
        if (since.elapsed() > s.Seconds * 1000) {
          ADD_FAILURE() << "waited " << s.Seconds << " s in vain for: " << s.What;
          failed = true;
          // A box left open would keep its loop, and the test, running.
          for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(w); dialog != nullptr && dialog->isVisible()) dialog->reject();
          }
        }
        // Back to the event loop; the next tick checks the same step again.
        return;
      }
      ++current;
      since.restart();
      if (s.Act) s.Act();
    }
  });
  timer.start();
  // qWaitFor processes events, which is what lets the timer's ticks run.
  const bool ended = QTest::qWaitFor([&] { return current >= steps_.size() || failed; }, total * 1000);
  timer.stop();
  // Only when the budget ran out first, so current still names a step.
  if (!ended) ADD_FAILURE() << "the steps did not end: " << steps_[current].What;
  return !failed && current >= steps_.size();
}

}  // namespace svx::screen

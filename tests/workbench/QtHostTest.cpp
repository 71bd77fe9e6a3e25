/*
 * Tests QtHost, the Qt side of the engine's host. It covers how engine messages map to box calls,
 * how exceptions thrown by queued events are shown instead of escaping ProcessMessages, and the
 * locale's decimal separator. It also covers the throttling of event passes and progress-label
 * writes through a refresh clock. Tests that need exact timing install their own clock with
 * SetRefreshClock, so a refresh becomes due only when the test moves the clock. Posted events that
 * were not delivered are removed before each receiver goes out of scope.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLocale>
#include <QStringList>

#include <chrono>
#include <string>

#include "Application.h"
#include "Errors.h"
#include "QtHost.h"
#include "WorkbenchSupport.h"

namespace svx::test {
namespace {

TEST(QtHost, EngineBoxesGoThroughTheBoxInterface) {
  struct Case {
    MsgKind kind;
    MsgButtons buttons;
    BoxIcon icon;
    BoxButtons boxButtons;
    BoxResult answer;
    MsgResult result;
  };
  // Each case pairs an engine kind and its buttons with the box icon and buttons they must become,
  // and pairs the box's answer with the result that ShowMessage must return.
  const Case cases[] = {
      {MsgKind::Error, MsgButtons::Ok, BoxIcon::Error, BoxButtons::Ok, BoxResult::Ok, MsgResult::Ok},
      {MsgKind::Warning, MsgButtons::OkCancel, BoxIcon::Warning, BoxButtons::OkCancel, BoxResult::Cancel,
       MsgResult::Cancel},
      {MsgKind::Information, MsgButtons::YesNo, BoxIcon::Information, BoxButtons::YesNo, BoxResult::No, MsgResult::No},
      {MsgKind::Confirmation, MsgButtons::YesNoCancel, BoxIcon::Question, BoxButtons::YesNoCancel, BoxResult::Yes,
       MsgResult::Yes},
  };
  QtHost host(QStringLiteral("/tmp"));
  RecordingBoxes boxes;
  for (const Case& c : cases) {
    boxes.Answer(c.answer);
    // Answers queued with Answer are used in order, one for each box shown, and each pass of this
    // loop queues exactly one.
    EXPECT_EQ(host.ShowMessage({"Open File", "Cannot find file 'IN.IN'", c.kind, c.buttons}), c.result);
    ASSERT_FALSE(boxes.Asked.empty());
    const RecordedBox& r = boxes.Asked.back();
    EXPECT_EQ(r.Caption, QStringLiteral("Open File"));
    EXPECT_EQ(r.Text, QStringLiteral("Cannot find file 'IN.IN'"));
    EXPECT_EQ(r.Icon, c.icon);
    EXPECT_EQ(r.Buttons, c.boxButtons);
  }
}

TEST(QtHost, TheEnginesMessageDialogAndErrorBoxKeepTheirCaptions) {
  QtHost host(QStringLiteral("/tmp"));
  auto engine = std::make_unique<Engine>();
  engine->Host = &host;
  RecordingBoxes boxes;
  boxes.Answer(BoxResult::Ok);
  boxes.Answer(BoxResult::Ok);
  // MessageDlg takes its caption from the message kind, while ShowErrorBox keeps the caption it is
  // given.
  MessageDlg(*engine, "Invalid floating point operation at the calculations", MsgKind::Information);
  ShowErrorBox(*engine, "DAT file error", "Incorrect number of systems; line >= 1");
  ASSERT_EQ(boxes.Asked.size(), 2u);
  EXPECT_EQ(boxes.Asked[0].Caption, QStringLiteral("Information"));
  EXPECT_EQ(boxes.Asked[0].Icon, BoxIcon::Information);
  EXPECT_EQ(boxes.Asked[1].Caption, QStringLiteral("DAT file error"));
  EXPECT_EQ(boxes.Asked[1].Icon, BoxIcon::Error);
}

// Throws the given exception when it receives a user event.
class Thrower : public QObject {
 public:
  int Received = 0;
  bool event(QEvent* e) override {
    if (e->type() != QEvent::User) return QObject::event(e);
    ++Received;
    // Throwing out of event() checks that ProcessMessages catches what a handler throws and shows
    // it as a box.
    throw EInOutError(5, "I/O error 5: 'PLOT.OU~'");
  }
};

TEST(QtHost, ProcessMessagesRunsPendingEventsAndShowsWhatTheyThrow) {
  SetApplicationTitle(QStringLiteral("Solvarix"));
  QtHost host(QStringLiteral("/tmp"));
  RecordingBoxes boxes;
  boxes.Answer(BoxResult::Ok);
  Thrower thrower;
  QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
  EXPECT_NO_THROW(host.ProcessMessages());
  EXPECT_EQ(thrower.Received, 1);
  ASSERT_EQ(boxes.Asked.size(), 1u);
  // The error box takes the application title set above as its caption and the exception's own
  // message as its text.
  EXPECT_EQ(boxes.Asked[0].Caption, QStringLiteral("Solvarix"));
  EXPECT_EQ(boxes.Asked[0].Text, QStringLiteral("I/O error 5: 'PLOT.OU~'"));
  EXPECT_EQ(boxes.Asked[0].Icon, BoxIcon::Error);
}

TEST(QtHost, DecimalSeparatorFollowsTheLocale) {
  QtHost host(QStringLiteral("/tmp"));
  // A default-constructed QLocale copies the current default, so it can be restored after the
  // cases change it.
  const QLocale saved;
  const std::pair<QLocale, char> cases[] = {
      {QLocale(QLocale::English, QLocale::UnitedStates), '.'},
      {QLocale(QLocale::German, QLocale::Germany), ','},
      {QLocale(QLocale::French, QLocale::France), ','},
  };
  for (const auto& [locale, separator] : cases) {
    QLocale::setDefault(locale);
    EXPECT_EQ(host.DecimalSeparator(), separator) << locale.name().toStdString();
  }
  QLocale::setDefault(saved);
}

TEST(QtHost, ProgressLabelsExistOnlyOnceTheProgressWindowSetsThem) {
  QtHost host(QStringLiteral("/tmp"));
  EXPECT_FALSE(host.HasFitForm());
  host.SetCurIter("3");  // no window: nothing happens
  QString curIter, valFitFun;
  // The two setters stand for the progress window's two labels; once they are given, HasFitForm
  // reports true.
  host.SetProgressLabels({[&](const QString& t) { curIter = t; }, [&](const QString& t) { valFitFun = t; }});
  EXPECT_TRUE(host.HasFitForm());
  host.SetCurIter("12");
  host.SetValFitFun(" 1.234567E-0003");
  EXPECT_EQ(curIter, QStringLiteral("12"));
  EXPECT_EQ(valFitFun, QStringLiteral(" 1.234567E-0003"));
}

// A refresh clock that moves only when the test moves it.
struct SteppedClock {
  std::chrono::steady_clock::time_point Now{std::chrono::hours(1000)};
  RefreshThrottle::Clock Reader() {
    // The reader captures this, so the clock must outlive every host that reads it.
    return [this] { return Now; };
  }
};

// Counts the user events it receives.
class Counter : public QObject {
 public:
  int Received = 0;
  bool event(QEvent* e) override {
    if (e->type() != QEvent::User) return QObject::event(e);
    ++Received;
    return true;
  }
};

TEST(QtHost, EventsArePassedAtMostOncePerRefreshInterval) {
  SteppedClock clock;
  QtHost host(QStringLiteral("/tmp"));
  host.SetRefreshClock(clock.Reader());
  Counter counter;
  auto post = [&] { QCoreApplication::postEvent(&counter, new QEvent(QEvent::User)); };
  post();
  host.ProcessMessages();
  EXPECT_EQ(counter.Received, 1) << "the first pass happens at once";
  post();
  for (int i = 0; i < 1000; ++i) host.ProcessMessages();
  EXPECT_EQ(counter.Received, 1) << "no interval has passed";
  // Moving the clock by exactly one interval is enough for the next pass, so a gap equal to the
  // interval counts as due.
  clock.Now += QtHost::kRefreshInterval;
  host.ProcessMessages();
  EXPECT_EQ(counter.Received, 2);
  // A new run's first pass goes through at once.
  post();
  // RestartRefreshes lets the next pass through at once, even though the clock has not moved since
  // the last pass.
  host.RestartRefreshes();
  host.ProcessMessages();
  EXPECT_EQ(counter.Received, 3);
  // Drops anything still queued for counter before it goes out of scope.
  QCoreApplication::removePostedEvents(&counter);
}

// Before a run calculates: passes until the windows are on the screen, or
// until the limit, whichever comes first.
TEST(QtHost, ProcessMessagesUntilPassesUntilDoneOrTheLimit) {
  std::chrono::steady_clock::time_point now{std::chrono::hours(1000)};
  QtHost host(QStringLiteral("/tmp"));
  // Each reading a millisecond later.
  host.SetRefreshClock([&now] { return now += std::chrono::milliseconds(1); });
  Counter counter;
  int asked = 0;
  // One event waits before every pass.
  auto oneMore = [&] { QCoreApplication::postEvent(&counter, new QEvent(QEvent::User)); };
  oneMore();
  // The predicate is asked after each pass. When it is not done it posts one more event, so each
  // pass has exactly one event to deliver, and the third pass ends the wait.
  host.ProcessMessagesUntil(
      [&] {
        ++asked;
        if (counter.Received == 3) return true;
        oneMore();
        return false;
      },
      std::chrono::milliseconds(1000));
  EXPECT_EQ(counter.Received, 3) << "done after the third pass";
  EXPECT_EQ(asked, 3);

  counter.Received = 0;
  oneMore();
  host.ProcessMessagesUntil(
      [&] {
        oneMore();
        return false;
      },
      std::chrono::milliseconds(20));
  EXPECT_GE(counter.Received, 2);
  EXPECT_LE(counter.Received, 20) << "never done: the limit ends it";
  QCoreApplication::removePostedEvents(&counter);

  // The run's next pass comes a whole interval after the last of them.
  const int received = counter.Received;
  // The loop below runs passes until the clock stands 2 ms short of one interval after the last
  // pass; the slack allows for the several readings each call may take. The four extra calls after
  // it then cross the interval, and exactly one more pass delivers the waiting event.
  const std::chrono::steady_clock::time_point last = now;
  oneMore();
  while (now - last < QtHost::kRefreshInterval - std::chrono::milliseconds(2)) host.ProcessMessages();
  EXPECT_EQ(counter.Received, received);
  for (int i = 0; i < 4; ++i) host.ProcessMessages();
  EXPECT_EQ(counter.Received, received + 1);
  QCoreApplication::removePostedEvents(&counter);
}

TEST(QtHost, ALabelHeldBetweenRefreshesShowsItsLatestText) {
  SteppedClock clock;
  QtHost host(QStringLiteral("/tmp"));
  host.SetRefreshClock(clock.Reader());
  QStringList curIter, valFitFun;
  host.SetProgressLabels(
      {[&](const QString& t) { curIter << t; }, [&](const QString& t) { valFitFun << t; }});
  // This first pass starts the run's refresh timing, after which each label's first text shows at
  // once.
  host.ProcessMessages();  // a run's first pass
  host.SetCurIter("1");
  host.SetValFitFun(" 5.000E-0001");
  EXPECT_EQ(curIter, QStringList({"1"})) << "each label's first text shows at once";
  EXPECT_EQ(valFitFun, QStringList({" 5.000E-0001"}));
  // 399 more texts for each label while the clock stands still: none of them shows, but the latest
  // one is held.
  for (int i = 2; i <= 400; ++i) {
    host.SetCurIter(std::to_string(i));
    host.SetValFitFun(" 4.000E-0001");
    host.ProcessMessages();
  }
  EXPECT_EQ(curIter, QStringList({"1"})) << "the clock stood still";
  // The next refresh shows the latest texts: the label's own, or the event pass's.
  clock.Now += QtHost::kRefreshInterval;
  // Once an interval has passed, a label's own setter shows its held text immediately.
  host.SetCurIter("401");
  EXPECT_EQ(curIter, QStringList({"1", "401"}));
  EXPECT_EQ(valFitFun, QStringList({" 5.000E-0001"}));
  // The pass first shows ValFitFun's held text and then delivers events; that showing counts as
  // the label's refresh, so the next text is held again.
  host.ProcessMessages();
  EXPECT_EQ(valFitFun, QStringList({" 5.000E-0001", " 4.000E-0001"})) << "shown before the pass paints";
  host.SetValFitFun(" 3.500E-0001");
  EXPECT_EQ(valFitFun.size(), 2) << "the pass's showing counts as the label's refresh";
  // At the end of a run the last texts show, whatever the clock.
  host.SetCurIter("402");
  host.SetValFitFun(" 3.000E-0001");
  // ShowLatestLabels ignores the clock and shows every held text, and a second call has nothing
  // new to show.
  host.ShowLatestLabels();
  EXPECT_EQ(curIter.back(), QStringLiteral("402"));
  EXPECT_EQ(valFitFun.back(), QStringLiteral(" 3.000E-0001"));
  const auto shown = curIter.size();
  host.ShowLatestLabels();
  EXPECT_EQ(curIter.size(), shown) << "nothing new to show";
  // Texts held for labels that went are not shown in new ones.
  host.SetCurIter("403");
  QString other;
  // Giving new labels drops the texts held for the old ones, so "403" never reaches the new
  // setters.
  host.SetProgressLabels({[&](const QString& t) { other = t; }, [&](const QString& t) { other = t; }});
  host.ShowLatestLabels();
  EXPECT_TRUE(other.isEmpty());
}

// Requests as a fit makes them, one label pair and one pass a millisecond:
// more than ten refreshes a second, and far fewer than the requests.
TEST(QtHost, LabelsAndEventsRefreshMoreThanTenTimesASecondDuringAFastFit) {
  SteppedClock clock;
  QtHost host(QStringLiteral("/tmp"));
  host.SetRefreshClock(clock.Reader());
  int curIterShown = 0, valFitFunShown = 0;
  QString last;
  host.SetProgressLabels({[&](const QString& t) {
                            ++curIterShown;
                            last = t;
                          },
                          [&](const QString&) { ++valFitFunShown; }});
  // One event waits at any time, so that each pass receives one.
  Counter counter;
  int posted = 0;
  // Simulates one second with one request every millisecond. The refresh interval keeps passes
  // between 10 and 100, and label writes under 200, out of 1000 requests.
  for (int ms = 0; ms < 1000; ++ms) {
    // A new event is posted only after the previous one was delivered, so each pass that runs has
    // exactly one event to count.
    if (counter.Received == posted) {
      QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
      ++posted;
    }
    host.ProcessMessages();
    host.SetCurIter(std::to_string(ms));
    host.SetValFitFun(" 1.000E+0000");
    clock.Now += std::chrono::milliseconds(1);
  }
  const int passes = counter.Received;
  EXPECT_GT(passes, 10);
  EXPECT_LT(passes, 100);
  EXPECT_GT(curIterShown, 10);
  EXPECT_LT(curIterShown, 200);
  EXPECT_GT(valFitFunShown, 10);
  EXPECT_LT(valFitFunShown, 200);
  host.ShowLatestLabels();
  // The final flush shows the last iteration, "999", even though that request came between
  // refreshes.
  EXPECT_EQ(last, QStringLiteral("999"));
  QCoreApplication::removePostedEvents(&counter);
}

TEST(QtHost, ProgramFolderAndTickCounter) {
  QtHost host(QStringLiteral("/opt/solvarix/bin"));
  EXPECT_EQ(host.ProgramFolder(), "/opt/solvarix/bin");
  const std::int64_t before = host.TickCount();
  // Sleep(30) must move the tick count forward by at least 30, which holds when both count in
  // milliseconds.
  host.Sleep(30);
  EXPECT_GE(host.TickCount() - before, 30);
}

}  // namespace
}  // namespace svx::test

// The engine's host in the workbench: boxes through the box interface, pending
// events processed during a run, the progress window's labels, the program's
// folder and the locale's decimal separator. The clock and the seed of the
// uniform generator are the engine's defaults.
//
// The methods ask for an event-loop pass and write both labels at every
// iteration or trial, thousands of times a second; a pass and a label repaint
// cost far more than the work between them. Both happen at most once per
// refresh interval: a label keeps the latest text it was given, and shows it
// at the next refresh or when the run ends.
#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "Host.h"
#include "RefreshThrottle.h"

namespace svx {

class QtHost : public EngineHost {
 public:
  explicit QtHost(QString programFolder);

  // Often enough for labels that move and a Cancel that stops a fit at once.
  static constexpr std::chrono::milliseconds kRefreshInterval{25};

  MsgResult ShowMessage(const MessageBoxRequest& request) override;

  // Processes pending events, at most once per refresh interval (the labels'
  // latest texts first, so that the pass paints them); an exception from a
  // handler ends in the default error box, never in the run that called this.
  void ProcessMessages() override;
  // Passes through the event loop until `done` holds or `limit` has passed on
  // the refresh clock, pausing a millisecond between passes; the next refresh
  // comes an interval after the last of them.
  void ProcessMessagesUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

  // The progress window's labels `CurIter` and `ValFitFun`; the progress
  // window sets them when it is created, and until then there is none.
  struct ProgressLabels {
    std::function<void(const QString&)> SetCurIter;
    std::function<void(const QString&)> SetValFitFun;
  };
  void SetProgressLabels(ProgressLabels labels);
  bool HasFitForm() const override;
  // Shown at once when the label's refresh is due, else kept for the next.
  void SetCurIter(const std::string& text) override;
  void SetValFitFun(const std::string& text) override;

  // Around a run: at its start the first pass and label texts go through at
  // once; at its end the labels show the last texts they were given.
  void RestartRefreshes();
  void ShowLatestLabels();

  // The refreshes' monotonic clock (tests step a clock of their own).
  void SetRefreshClock(const RefreshThrottle::Clock& clock);

  std::string ProgramFolder() const override;
  QString ProgramDir() const { return folder_; }

  char DecimalSeparator() const override;

  // The system's tick counter (milliseconds of a monotonic clock) and a pause
  // without processing events: the splash hold.
  virtual std::int64_t TickCount();
  virtual void Sleep(int milliseconds);

 private:
  // A label's latest text and whether it is shown yet.
  struct HeldLabel {
    std::string Text;
    bool Pending = false;
    RefreshThrottle Refresh{kRefreshInterval};
  };
  // One pass: the labels' latest texts, then the pending events.
  void Pass();
  std::chrono::steady_clock::time_point RefreshNow() const;
  void Hold(HeldLabel& label, const std::function<void(const QString&)>& show, const std::string& text);
  void ShowHeld(HeldLabel& label, const std::function<void(const QString&)>& show);

  QString folder_;
  ProgressLabels labels_;
  RefreshThrottle::Clock clock_;  // none: the steady clock
  RefreshThrottle events_{kRefreshInterval};
  HeldLabel curIter_, valFitFun_;
};

}  // namespace svx

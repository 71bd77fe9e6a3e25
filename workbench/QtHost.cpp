/*
 * Carries the workbench's engine host. Message boxes are mapped from the engine's kinds, buttons
 * and results onto the box interface. Event-loop passes and the two progress labels are each
 * throttled by a RefreshThrottle, and all three read one optional clock. A label's text is held in
 * its HeldLabel until that label's throttle is due, or until a pass or ShowLatestLabels writes it
 * out. SetRefreshClock rebuilds all three throttles, which also forgets when they last refreshed.
 */
#include "QtHost.h"

#include <QCoreApplication>
#include <QLocale>

#include <chrono>
#include <exception>
#include <thread>

#include "Application.h"
#include "Boxes.h"

namespace svx {

namespace {

BoxIcon IconOf(MsgKind kind) {
  switch (kind) {
    case MsgKind::Error: return BoxIcon::Error;
    case MsgKind::Warning: return BoxIcon::Warning;
    case MsgKind::Information: return BoxIcon::Information;
    case MsgKind::Confirmation: return BoxIcon::Question;
  }
  // Reached only for a value outside the listed cases, which gets no icon.
  return BoxIcon::None;
}

BoxButtons ButtonsOf(MsgButtons buttons) {
  switch (buttons) {
    case MsgButtons::Ok: return BoxButtons::Ok;
    case MsgButtons::OkCancel: return BoxButtons::OkCancel;
    case MsgButtons::YesNo: return BoxButtons::YesNo;
    case MsgButtons::YesNoCancel: return BoxButtons::YesNoCancel;
  }
  return BoxButtons::Ok;
}

MsgResult ResultOf(BoxResult result) {
  switch (result) {
    case BoxResult::Ok: return MsgResult::Ok;
    case BoxResult::Cancel: return MsgResult::Cancel;
    case BoxResult::Yes: return MsgResult::Yes;
    case BoxResult::No: return MsgResult::No;
  }
  // A result outside the listed cases counts as Cancel.
  return MsgResult::Cancel;
}

}  // namespace

QtHost::QtHost(QString programFolder) : folder_(std::move(programFolder)) {}

MsgResult QtHost::ShowMessage(const MessageBoxRequest& request) {
  return ResultOf(ShowMessageBox(QString::fromLocal8Bit(request.Caption), QString::fromLocal8Bit(request.Text),
                                 IconOf(request.Kind), ButtonsOf(request.Buttons)));
}

void QtHost::Pass() {
  // A held text written here marks its label's throttle refreshed, so a Hold right after this pass
  // waits a full interval before showing.
  for (HeldLabel* label : {&curIter_, &valFitFun_}) {
    if (label->Pending) label->Refresh.Refreshed();
  }
  ShowLatestLabels();
  // An exception from an event handler ends in the error box here and does not unwind into the
  // engine's run.
  try {
    QCoreApplication::processEvents();
  } catch (const std::exception& e) {
    ShowException(e);
  }
}

void QtHost::ProcessMessages() {
  if (events_.Due()) Pass();
}

void QtHost::ProcessMessagesUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto start = RefreshNow();
  for (;;) {
    Pass();
    events_.Refreshed();
    // `done` is checked only after a pass, so a zero limit still gives exactly one pass; with a
    // 100 ms limit, passes repeat with 1 ms pauses until 100 ms have passed on the refresh clock.
    if (done() || RefreshNow() - start >= limit) return;
    Sleep(1);
  }
}

std::chrono::steady_clock::time_point QtHost::RefreshNow() const {
  return clock_ ? clock_() : std::chrono::steady_clock::now();
}

void QtHost::SetProgressLabels(ProgressLabels labels) {
  labels_ = std::move(labels);
  // Texts held for the labels that went are not for the new ones.
  curIter_.Pending = valFitFun_.Pending = false;
}

bool QtHost::HasFitForm() const { return static_cast<bool>(labels_.SetCurIter); }

void QtHost::Hold(HeldLabel& label, const std::function<void(const QString&)>& show, const std::string& text) {
  // Without a label to show it, the text is dropped and the label stays as it was.
  if (!show) return;
  label.Text = text;
  label.Pending = true;
  // With the 25 ms interval, texts given at 0, 10 and 20 ms: the first shows at once, and the one
  // from 20 ms waits for the next due request, a pass or ShowLatestLabels.
  if (label.Refresh.Due()) ShowHeld(label, show);
}

void QtHost::ShowHeld(HeldLabel& label, const std::function<void(const QString&)>& show) {
  // Writing clears Pending first, so the same text is never shown twice.
  if (!label.Pending || !show) return;
  label.Pending = false;
  show(QString::fromStdString(label.Text));
}

void QtHost::SetCurIter(const std::string& text) { Hold(curIter_, labels_.SetCurIter, text); }

void QtHost::SetValFitFun(const std::string& text) { Hold(valFitFun_, labels_.SetValFitFun, text); }

void QtHost::RestartRefreshes() {
  events_.Restart();
  for (HeldLabel* label : {&curIter_, &valFitFun_}) label->Refresh.Restart();
}

void QtHost::ShowLatestLabels() {
  ShowHeld(curIter_, labels_.SetCurIter);
  ShowHeld(valFitFun_, labels_.SetValFitFun);
}

void QtHost::SetRefreshClock(const RefreshThrottle::Clock& clock) {
  clock_ = clock;
  // Fresh throttles hold no last refresh, so the next request of each passes at once.
  events_ = RefreshThrottle(kRefreshInterval, clock);
  for (HeldLabel* label : {&curIter_, &valFitFun_}) label->Refresh = RefreshThrottle(kRefreshInterval, clock);
}

std::string QtHost::ProgramFolder() const { return folder_.toLocal8Bit().toStdString(); }

char QtHost::DecimalSeparator() const {
  const QString point = QLocale().decimalPoint();
  // The engine writes one byte; a separator outside Latin-1 falls back to ".".
  if (point.size() == 1 && point[0].unicode() < 0x100) return static_cast<char>(point[0].unicode());
  return '.';
}

std::int64_t QtHost::TickCount() {
  using namespace std::chrono;
  // Reads the steady clock directly, so a clock set with SetRefreshClock does not change the tick
  // count.
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Blocks the thread; no events are processed during the pause.
void QtHost::Sleep(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

}  // namespace svx

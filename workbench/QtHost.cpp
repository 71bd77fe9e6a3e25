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
  return MsgResult::Cancel;
}

}  // namespace

QtHost::QtHost(QString programFolder) : folder_(std::move(programFolder)) {}

MsgResult QtHost::ShowMessage(const MessageBoxRequest& request) {
  return ResultOf(ShowMessageBox(QString::fromLocal8Bit(request.Caption), QString::fromLocal8Bit(request.Text),
                                 IconOf(request.Kind), ButtonsOf(request.Buttons)));
}

void QtHost::ProcessMessages() {
  try {
    QCoreApplication::processEvents();
  } catch (const std::exception& e) {
    ShowException(e);
  }
}

void QtHost::SetProgressLabels(ProgressLabels labels) { labels_ = std::move(labels); }

bool QtHost::HasFitForm() const { return static_cast<bool>(labels_.SetCurIter); }

void QtHost::SetCurIter(const std::string& text) {
  if (labels_.SetCurIter) labels_.SetCurIter(QString::fromStdString(text));
}

void QtHost::SetValFitFun(const std::string& text) {
  if (labels_.SetValFitFun) labels_.SetValFitFun(QString::fromStdString(text));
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
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void QtHost::Sleep(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

}  // namespace svx

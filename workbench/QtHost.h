// The engine's host in the workbench: boxes through the box interface, pending
// events processed during a run, the progress window's labels, the program's
// folder and the locale's decimal separator. The clock and the seed of the
// uniform generator are the engine's defaults.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <string>

#include "Host.h"

namespace svx {

class QtHost : public EngineHost {
 public:
  explicit QtHost(QString programFolder);

  MsgResult ShowMessage(const MessageBoxRequest& request) override;

  // Processes pending events; an exception from a handler ends in the
  // default error box, never in the run that called this.
  void ProcessMessages() override;

  // The progress window's labels `CurIter` and `ValFitFun`; the progress
  // window sets them when it is created, and until then there is none.
  struct ProgressLabels {
    std::function<void(const QString&)> SetCurIter;
    std::function<void(const QString&)> SetValFitFun;
  };
  void SetProgressLabels(ProgressLabels labels);
  bool HasFitForm() const override;
  void SetCurIter(const std::string& text) override;
  void SetValFitFun(const std::string& text) override;

  std::string ProgramFolder() const override;
  QString ProgramDir() const { return folder_; }

  char DecimalSeparator() const override;

  // The system's tick counter (milliseconds of a monotonic clock) and a pause
  // without processing events: the splash hold.
  virtual std::int64_t TickCount();
  virtual void Sleep(int milliseconds);

 private:
  QString folder_;
  ProgressLabels labels_;
};

}  // namespace svx

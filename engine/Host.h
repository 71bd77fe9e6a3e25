// The engine's only window on the outside: message boxes, message processing
// during a run, the progress labels, the program's folder, the locale's decimal
// separator, the clock and the seed of the random generator.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace svx {

enum class MsgKind { Error, Warning, Information, Confirmation };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgResult { Ok, Cancel, Yes, No };

struct MessageBoxRequest {
  std::string Caption;
  std::string Text;
  MsgKind Kind = MsgKind::Information;
  MsgButtons Buttons = MsgButtons::Ok;
};

// Local date and time as the platform's decoding gives them.
struct DateTime {
  int Year = 0, Month = 0, Day = 0;
  int Hour = 0, Minute = 0, Second = 0, MilliSecond = 0;
  int DayOfWeek = 1;  // 1 = Sunday .. 7 = Saturday
};

DateTime LocalNow();

// The run-time library's uniform generator: a value in [0, 1) from 53 random
// bits, so that it never rounds up to 1.
double Uniform(std::mt19937_64& rng);

class EngineHost {
 public:
  virtual ~EngineHost() = default;

  virtual MsgResult ShowMessage(const MessageBoxRequest& request) = 0;

  // Lets pending window messages run (the Cancel command among them). The
  // methods ask at every iteration or trial; a host may let them run less
  // often than it is asked.
  virtual void ProcessMessages() {}

  // The progress window (`FitForm`) with its two labels; absent when false.
  virtual bool HasFitForm() const { return false; }
  virtual void SetCurIter(const std::string& /*text*/) {}
  virtual void SetValFitFun(const std::string& /*text*/) {}

  // The program's own folder, where "IN.IN", reports and work files live.
  virtual std::string ProgramFolder() const = 0;

  // Decimal separator of the user's locale, for numbers shown on screen.
  virtual char DecimalSeparator() const { return '.'; }

  virtual DateTime Now() { return LocalNow(); }

  // Seed of the uniform generator; taken afresh at every Monte Carlo search.
  virtual std::uint64_t RandomSeed();
};

// A host that shows nothing: boxes are answered with their first button.
class SilentHost : public EngineHost {
 public:
  MsgResult ShowMessage(const MessageBoxRequest& request) override;
  std::string ProgramFolder() const override;
};

// Test host: keeps every box it was shown and answers with a preset result.
class RecordingHost : public EngineHost {
 public:
  explicit RecordingHost(std::string folder = ".") : folder_(std::move(folder)) {}

  MsgResult ShowMessage(const MessageBoxRequest& request) override {
    Boxes.push_back(request);
    return Answer;
  }
  void ProcessMessages() override { ++ProcessMessagesCalls; }
  bool HasFitForm() const override { return FitFormPresent; }
  void SetCurIter(const std::string& text) override { CurIter = text; }
  void SetValFitFun(const std::string& text) override { ValFitFun = text; }
  std::string ProgramFolder() const override { return folder_; }
  void SetProgramFolder(std::string folder) { folder_ = std::move(folder); }
  char DecimalSeparator() const override { return Separator; }
  DateTime Now() override { return FixedNow ? Clock : LocalNow(); }
  std::uint64_t RandomSeed() override { return FixedSeed ? Seed : EngineHost::RandomSeed(); }

  std::vector<MessageBoxRequest> Boxes;
  MsgResult Answer = MsgResult::Ok;
  int ProcessMessagesCalls = 0;
  bool FitFormPresent = false;
  std::string CurIter, ValFitFun;
  char Separator = '.';
  bool FixedNow = false;
  DateTime Clock;
  bool FixedSeed = false;
  std::uint64_t Seed = 0;

 private:
  std::string folder_;
};

}  // namespace svx

// svx-run: one run of the engine without the workbench, for tests, benchmarks
// and batch use.
//
//   svx-run [--dir D] [--method simplex|gradient|montecarlo] [--single] [--one-by-one DELTA]
//           [--seed N] [--cancel-after N] [--help]
//
// D (default: the current folder) is the program's own folder and the working
// folder; its "IN.IN" names the input and the report, as the start dialog would
// have chosen them, and a run without one fails as the run driver refuses it.
// DELTA may have a decimal comma, as in the start dialog. With --seed every
// Monte Carlo search takes the seed N instead of the clock, so that a run can
// be repeated exactly. With --cancel-after the run's N-th processing of pending
// window messages (N from 1) sets the cancel flag, as a press of Cancel at that
// moment would, so that a cancelled run can be repeated exactly too. Every
// message box goes to standard error as its caption and text. Exit status: 0
// when the run succeeded (ErrCode and StageIncomplete both 0; a cancelled run
// succeeds) and after --help, 1 when it failed, 2 for a usage error.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Errors.h"
#include "Model.h"
#include "NumText.h"
#include "TextFile.h"
#include "Carlo_EQ.h"
#include "Gradient.h"
#include "PLEX_EQ.h"
#include "RunDriver.h"

namespace {

using namespace svx;

// Stands in for the workbench around a run: boxes go to standard error and the
// progress window exists but is hidden, so the methods keep its labels.
class StderrHost : public EngineHost {
 public:
  explicit StderrHost(std::string folder) : folder_(std::move(folder)) {}

  void FixSeed(std::uint64_t seed) {
    fixedSeed_ = true;
    seed_ = seed;
  }
  // The Cancel command, pressed while the pass-th processing of messages runs.
  void CancelAt(Engine& engine, std::uint64_t pass) {
    engine_ = &engine;
    cancelAt_ = pass;
  }

  MsgResult ShowMessage(const MessageBoxRequest& request) override {
    std::fprintf(stderr, "%s: %s\n", request.Caption.c_str(), request.Text.c_str());
    std::fflush(stderr);
    switch (request.Buttons) {
      case MsgButtons::YesNo:
      case MsgButtons::YesNoCancel:
        return MsgResult::Yes;
      default:
        return MsgResult::Ok;
    }
  }
  void ProcessMessages() override {
    if (engine_ != nullptr && ++passes_ == cancelAt_) engine_->CancelRequested = 1;
  }
  bool HasFitForm() const override { return true; }
  void SetCurIter(const std::string& text) override { curIter_ = text; }
  void SetValFitFun(const std::string& text) override { valFitFun_ = text; }
  std::string ProgramFolder() const override { return folder_; }
  std::uint64_t RandomSeed() override { return fixedSeed_ ? seed_ : EngineHost::RandomSeed(); }

 private:
  std::string folder_;
  bool fixedSeed_ = false;
  std::uint64_t seed_ = 0;
  Engine* engine_ = nullptr;
  std::uint64_t cancelAt_ = 0, passes_ = 0;
  std::string curIter_ = "0", valFitFun_ = "0.0";
};

const char* const kUsage =
    "usage: svx-run [--dir D] [--method simplex|gradient|montecarlo] [--single] [--one-by-one DELTA] "
    "[--seed N] [--cancel-after N] [--help]\n";

int Usage(const std::string& message) {
  std::fprintf(stderr, "svx-run: %s\n", message.c_str());
  std::fputs(kUsage, stderr);
  return 2;
}

// A whole number of 0 or more in decimal digits, within 64 bits.
bool ParseWhole(const std::string& text, std::uint64_t& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtoull(text.c_str(), &end, 10);
  return !text.empty() && text[0] != '-' && *end == '\0' && errno == 0;
}

// The start dialog's choice, read back from the run control file; false when
// there is none that the run driver can open, which the driver then refuses.
bool SelectFromRunControlFile(Engine& E) {
  if (!CanOpenFile("IN.IN")) return false;
  TextFile in;
  in.Assign("IN.IN");
  in.Reset();
  E.SelectedInputFile = in.ReadLine();
  E.SelectedOutputFile = in.ReadLine();
  in.Close();
  return true;
}

// After the run command has reported an exception, it closes the engine's files.
void CloseFilesAfterFailure(Engine& E) {
  try {
    CloseAllFiles(E);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Solvarix: %s\n", e.what());
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = ".";
  std::string method = "simplex";
  bool single = false;
  bool oneByOne = false;
  float deltaRF = 1e-6f;
  bool fixedSeed = false;
  std::uint64_t seed = 0;
  std::uint64_t cancelAfter = 0;  // none
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // The value after an option, or nullptr when the command line ends first.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--dir") {
      const char* v = value();
      if (v == nullptr) return Usage("--dir needs its value: the folder D");
      dir = v;
    } else if (arg == "--method") {
      const char* v = value();
      if (v == nullptr) return Usage("--method needs its value: simplex, gradient or montecarlo");
      method = v;
    } else if (arg == "--single") {
      single = true;
    } else if (arg == "--one-by-one") {
      const char* v = value();
      if (v == nullptr) return Usage("--one-by-one needs its value: the R-factor change DELTA");
      if (!ParseDeltaRF(v, deltaRF)) return Usage("the R-factor change is not a number from 0 to 3.4E+38");
      oneByOne = true;
    } else if (arg == "--seed") {
      const char* v = value();
      if (v == nullptr) return Usage("--seed needs its value: the seed N");
      if (!ParseWhole(v, seed)) return Usage("the seed is not a whole number of 0 or more");
      fixedSeed = true;
    } else if (arg == "--cancel-after") {
      const char* v = value();
      if (v == nullptr) return Usage("--cancel-after needs its value: the count N");
      if (!ParseWhole(v, cancelAfter) || cancelAfter == 0) {
        return Usage("the count of --cancel-after is not a whole number of 1 or more");
      }
    } else {
      return Usage("unknown argument '" + arg + "'");
    }
  }
  if (method != "simplex" && method != "gradient" && method != "montecarlo") {
    return Usage("unknown method '" + method + "'");
  }

  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::absolute(dir, ec);
  std::filesystem::file_status status;
  if (!ec) status = std::filesystem::status(folder, ec);
  if (ec || !std::filesystem::exists(status)) {
    std::fprintf(stderr, "svx-run: no such folder '%s'\n", dir.c_str());
    return 2;
  }
  if (!std::filesystem::is_directory(status)) {
    std::fprintf(stderr, "svx-run: '%s' is not a folder\n", dir.c_str());
    return 2;
  }
  StderrHost host(folder.string());
  if (fixedSeed) host.FixSeed(seed);
  auto engine = std::make_unique<Engine>();
  Engine& E = *engine;
  E.Host = &host;
  if (cancelAfter != 0) host.CancelAt(E, cancelAfter);

  bool selected = false;
  try {
    SetProgramFolder(E);
    selected = SelectFromRunControlFile(E);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Solvarix: %s\n", e.what());
    return 1;
  }
  if (selected && IsEmptyReportName(E.SelectedOutputFile)) {
    MessageDlg(E, kNoReportNameText);
    return 1;
  }
  E.OneByOne = oneByOne ? 1 : 0;
  E.DeltaRF = deltaRF;
  E.CancelRequested = 0;
  E.SingleStep = single ? 1 : 0;

  // The run command's handlers around the driver.
  try {
    if (method == "gradient") {
      RunGradient(E);
    } else if (method == "montecarlo") {
      RunMonteCarlo(E);
    } else {
      RunSimplex(E);
    }
  } catch (const EInvalidOp&) {
    MessageDlg(E, "Invalid floating point operation at the calculations");
    CloseFilesAfterFailure(E);
    return 1;
  } catch (const EDivByZero&) {
    MessageDlg(E, "Divide by zero at the calculations");
    CloseFilesAfterFailure(E);
    return 1;
  } catch (const ERangeError&) {
    MessageDlg(E, "Range Error at the calculations");
    CloseFilesAfterFailure(E);
    return 1;
  } catch (const EOverflow&) {
    MessageDlg(E, "Owerflow at the calculations");
    CloseFilesAfterFailure(E);
    return 1;
  } catch (const EExternalException&) {
    MessageDlg(E, "External exception at the fitting");
    CloseFilesAfterFailure(E);
    return 1;
  } catch (const std::exception& e) {
    // Any other class goes on to the application's own error box.
    CloseFilesAfterFailure(E);
    host.ShowMessage({"Solvarix", e.what(), MsgKind::Error, MsgButtons::Ok});
    return 1;
  }
  return E.ErrCode == 0 && E.StageIncomplete == 0 ? 0 : 1;
}

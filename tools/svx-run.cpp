// svx-run: one run of the engine without the workbench, for tests, benchmarks
// and batch use.
//
//   svx-run [--dir D] [--method simplex|gradient|montecarlo] [--single] [--one-by-one DELTA]
//           [--seed N]
//
// D (default: the current folder) is the program's own folder and the working
// folder; its "IN.IN" names the input and the report, as the start dialog would
// have chosen them. With --seed every Monte Carlo search takes the seed N
// instead of the clock, so that a run can be repeated exactly. Every message box goes to standard error as its caption and
// text. Exit status: 0 when the run succeeded (ErrCode and StageIncomplete both
// 0), 1 when it failed, 2 for a usage error or a method that is not built yet.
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
#include "Carlo_EQ.h"
#include "Gradient.h"
#include "PLEX_EQ.h"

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
  bool HasFitForm() const override { return true; }
  void SetCurIter(const std::string& text) override { curIter_ = text; }
  void SetValFitFun(const std::string& text) override { valFitFun_ = text; }
  std::string ProgramFolder() const override { return folder_; }
  std::uint64_t RandomSeed() override { return fixedSeed_ ? seed_ : EngineHost::RandomSeed(); }

 private:
  std::string folder_;
  bool fixedSeed_ = false;
  std::uint64_t seed_ = 0;
  std::string curIter_ = "0", valFitFun_ = "0.0";
};

int Usage(const char* message) {
  std::fprintf(stderr, "svx-run: %s\n", message);
  std::fprintf(stderr,
               "usage: svx-run [--dir D] [--method simplex|gradient|montecarlo] [--single] "
               "[--one-by-one DELTA] [--seed N]\n");
  return 2;
}

// The start dialog's choice, read back from the run control file.
void SelectFromRunControlFile(Engine& E) {
  E.SelectedInputFile = "TEST.DAT";
  E.SelectedOutputFile = "CURRENT.OUT";
  if (!std::filesystem::exists("IN.IN")) return;
  TextFile in;
  in.Assign("IN.IN");
  in.Reset();
  E.SelectedInputFile = in.ReadLine();
  E.SelectedOutputFile = in.ReadLine();
  in.Close();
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
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--dir" && i + 1 < argc) {
      dir = argv[++i];
    } else if (arg == "--method" && i + 1 < argc) {
      method = argv[++i];
    } else if (arg == "--single") {
      single = true;
    } else if (arg == "--one-by-one" && i + 1 < argc) {
      extended delta = 0;
      if (ValReal(argv[++i], delta) != 0 || !(delta >= 0)) {
        return Usage("the R-factor change is not a number of 0 or more");
      }
      oneByOne = true;
      deltaRF = static_cast<float>(delta);
    } else if (arg == "--seed" && i + 1 < argc) {
      const std::string text = argv[++i];
      char* end = nullptr;
      errno = 0;
      seed = std::strtoull(text.c_str(), &end, 10);
      if (text.empty() || text[0] == '-' || *end != '\0' || errno != 0) {
        return Usage("the seed is not a whole number of 0 or more");
      }
      fixedSeed = true;
    } else {
      return Usage(("unknown argument '" + arg + "'").c_str());
    }
  }
  if (method != "simplex" && method != "gradient" && method != "montecarlo") {
    return Usage(("unknown method '" + method + "'").c_str());
  }

  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::absolute(dir, ec);
  if (ec || !std::filesystem::is_directory(folder)) {
    std::fprintf(stderr, "svx-run: no such folder '%s'\n", dir.c_str());
    return 2;
  }
  StderrHost host(folder.string());
  if (fixedSeed) host.FixSeed(seed);
  auto engine = std::make_unique<Engine>();
  Engine& E = *engine;
  E.Host = &host;

  try {
    SetProgramFolder(E);
    SelectFromRunControlFile(E);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Solvarix: %s\n", e.what());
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

// A run from the workbench against the same run through a plain host, side by
// side in one process. The workbench's run is the run command itself, as the
// menu starts it: the start dialog (shown, then closed with OK), the windows
// prepared for the run, the driver with the workbench's own host and progress
// window, and the result windows, which the next run closes again (headless
// unless QT_QPA_PLATFORM says otherwise). The plain run calls the same driver
// with a host like svx-run's, which keeps the progress labels without showing
// them. Only the driver is timed, as the report's time of computations is.
//
// The two runs alternate, and each benchmark iteration times one of each; the
// counters are the medians ("plain_s", "workbench_s"), their ratio, and how
// often the workbench's driver passed through the event loop and changed a
// progress label per second. Every Monte Carlo search of both hosts takes the
// same seed, so that both runs do the same trials.
#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Boxes.h"
#include "Calculat.h"
#include "FitProc.h"
#include "MDIFrame.h"
#include "ProgramWindows.h"
#include "QtHost.h"
#include "RunCommand.h"

namespace {

using namespace svx;
using namespace svx::bench;

constexpr std::uint64_t kSeed = 7;

// The workbench's host with a fixed seed, and without the start screen's hold.
class WorkbenchHost : public QtHost {
 public:
  using QtHost::QtHost;
  std::uint64_t RandomSeed() override { return kSeed; }
  std::int64_t TickCount() override { return ticks_; }
  void Sleep(int milliseconds) override { ticks_ += milliseconds; }

 private:
  std::int64_t ticks_ = 0;
};

// What svx-run's host does during a run: the progress window is there but
// not shown, and its labels are kept.
class PlainHost : public EngineHost {
 public:
  explicit PlainHost(std::string folder) : folder_(std::move(folder)) {}
  MsgResult ShowMessage(const MessageBoxRequest& /*request*/) override {
    ++Boxes;
    return MsgResult::Ok;
  }
  bool HasFitForm() const override { return true; }
  void SetCurIter(const std::string& text) override { curIter_ = text; }
  void SetValFitFun(const std::string& text) override { valFitFun_ = text; }
  std::string ProgramFolder() const override { return folder_; }
  std::uint64_t RandomSeed() override { return kSeed; }

  int Boxes = 0;

 private:
  std::string folder_;
  std::string curIter_, valFitFun_;
};

// The user's choices in the start dialog: the input, the method, and OK. Any
// other box is counted and cancelled.
class StartDialogChoices : public Boxes {
 public:
  StartDialogChoices(QString input, FitMethod method) : input_(std::move(input)), method_(method) {
    Boxes::Install(this);
  }
  ~StartDialogChoices() override { Boxes::Install(nullptr); }

  BoxAnswer Ask(const BoxRequest& request) override {
    BoxAnswer answer;
    auto* dialog = request.Kind == BoxKind::Window ? dynamic_cast<TStartCalcDlg*>(request.Window) : nullptr;
    if (dialog == nullptr) {
      ++Others;
      return answer;
    }
    dialog->show();
    QCoreApplication::processEvents();
    dialog->ComboBoxMethod->setCurrentIndex(static_cast<int>(method_));
    dialog->ComboBoxInput->setCurrentIndex(dialog->ComboBoxInput->findText(input_));
    dialog->OnClickInputFile();
    if (dialog->CheckBoxOne->isChecked()) dialog->CheckBoxOne->click();
    dialog->BitBtnOk->click();
    answer.ModalResult = dialog->result();
    answer.Result = answer.ModalResult == QDialog::Accepted ? BoxResult::Ok : BoxResult::Cancel;
    return answer;
  }

  int Others = 0;

 private:
  QString input_;
  FitMethod method_;
};

// The real drivers and result windows; the driver is timed, and the event-loop
// passes and label changes during it are counted.
class TimedCalls : public RunCalls {
 public:
  TimedCalls() { RunCalls::Install(this); }
  ~TimedCalls() override { RunCalls::Install(nullptr); }

  void Drive(Engine& E, FitMethod method) override {
    const long passesBefore = Passes, labelsBefore = Labels;
    counting_ = true;
    const auto start = std::chrono::steady_clock::now();
    RunCalls::Drive(E, method);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    counting_ = false;
    Seconds = took.count();
    RunPasses = Passes - passesBefore;
    RunLabels = Labels - labelsBefore;
  }

  void CountPass() {
    if (counting_) ++Passes;
  }
  void CountLabel() {
    if (counting_) ++Labels;
  }

  double Seconds = 0;
  long Passes = 0, Labels = 0, RunPasses = 0, RunLabels = 0;

 private:
  bool counting_ = false;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_WorkbenchAgainstPlainHost(benchmark::State& state, const std::string& name, FitMethod method,
                                  bool singleStep) {
  Guarded(state, [&] {
    RunFolder folder(name + ".DAT", ReadText(ExamplePath(name + ".DAT")));
    auto engine = std::make_unique<Engine>();
    Engine& E = *engine;
    WorkbenchHost workbench(QString::fromStdString(folder.path()));
    PlainHost plain(folder.path());
    E.Host = &workbench;

    // The long-lived windows, as the program makes them.
    auto windows = std::make_unique<ProgramWindows>(E, workbench);
    E.StartScreenPending = 0;
    TMainForm* main = &windows->Main();
    QCoreApplication::processEvents();

    TimedCalls calls;
    StartDialogChoices choices(QString::fromStdString(name + ".DAT"), method);
    const auto awake = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake,
                                        [&calls] { calls.CountPass(); });
    // The form's own label writers, counted.
    TFitForm& form = windows->Fit();
    workbench.SetProgressLabels({[&](const QString& t) {
                                   calls.CountLabel();
                                   form.CurIter->setText(t);
                                 },
                                 [&](const QString& t) {
                                   calls.CountLabel();
                                   form.ValFitFun->setText(t);
                                 }});

    auto succeeded = [&] { return E.ErrCode == 0 && E.StageIncomplete == 0; };
    auto plainRun = [&] {
      E.Host = &plain;
      SetProgramFolder(E);
      E.CancelRequested = 0;
      E.SingleStep = singleStep ? 1 : 0;
      const auto start = std::chrono::steady_clock::now();
      RunCalls().Drive(E, method);
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      E.Host = &workbench;
      if (!succeeded() || plain.Boxes != 0) state.SkipWithError("the plain run failed");
      return took.count();
    };
    auto workbenchRun = [&] {
      if (singleStep) {
        main->ComputeSingleStepItemClick();
      } else {
        main->MenuFittingClick();
      }
      QCoreApplication::processEvents();
      if (!succeeded() || choices.Others != 0) state.SkipWithError("the workbench run failed");
      return calls.Seconds;
    };

    std::vector<double> plainTimes, workbenchTimes;
    long passes = 0, labels = 0;
    double workbenchTotal = 0;
    bool plainFirst = true;
    for (auto _ : state) {
      for (int turn = 0; turn < 2; ++turn) {
        if ((turn == 0) == plainFirst) {
          plainTimes.push_back(plainRun());
        } else {
          const double t = workbenchRun();
          workbenchTimes.push_back(t);
          workbenchTotal += t;
          passes += calls.RunPasses;
          labels += calls.RunLabels;
        }
      }
      plainFirst = !plainFirst;
    }
    QObject::disconnect(awake);
    main->CloseAllClick();

    windows.reset();
    if (plainTimes.empty()) return;

    const double plainMedian = Median(plainTimes), workbenchMedian = Median(workbenchTimes);
    state.counters["plain_s"] = plainMedian;
    state.counters["workbench_s"] = workbenchMedian;
    state.counters["ratio"] = workbenchMedian / plainMedian;
    state.counters["passes/s"] = workbenchTotal > 0 ? static_cast<double>(passes) / workbenchTotal : 0.0;
    state.counters["labels/s"] = workbenchTotal > 0 ? static_cast<double>(labels) / workbenchTotal : 0.0;
  });
}

// H2A.DAT by each method, and its single calculation; a benchmark iteration
// is one run with each host.
BENCHMARK_CAPTURE(BM_WorkbenchAgainstPlainHost, GradientH2A, std::string("H2A"), FitMethod::Gradient, false)
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WorkbenchAgainstPlainHost, SimplexH2A, std::string("H2A"), FitMethod::Simplex, false)
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WorkbenchAgainstPlainHost, MonteCarloH2A, std::string("H2A"), FitMethod::MonteCarlo, false)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WorkbenchAgainstPlainHost, SingleStepH2A, std::string("H2A"), FitMethod::Simplex, true)
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Headless unless told otherwise.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// A run from the workbench against the same run through a plain host, side by
// side in one process: the workbench's own host with its main window and
// progress window shown (headless), and a host like svx-run's, which keeps the
// progress labels without showing them. The two runs alternate, and each
// benchmark iteration times one of each; the counters are the medians
// ("plain_s", "workbench_s"), their ratio, and how often the workbench's run
// passed through the event loop and changed a progress label per second.
//
// Every Monte Carlo search of both hosts takes the same seed, so that both
// runs do the same trials.
#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QLabel>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Calculat.h"
#include "FitProc.h"
#include "MDIFrame.h"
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

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Windows {
  TMainForm* main;
  TFitForm* fit;
};

// The run as the run command makes it: a run in progress, the labels at their
// start texts, the progress window shown, the driver, the window hidden.
double WorkbenchRun(Engine& E, Windows w, FitMethod method) {
  RunGuard run(*w.main);
  w.fit->CurIter->setText(QStringLiteral("0"));
  w.fit->ValFitFun->setText(QStringLiteral("0.0"));
  w.fit->ShowFor(method);
  QCoreApplication::processEvents();
  const auto start = std::chrono::steady_clock::now();
  RunCalls::Current().Drive(E, method);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  w.fit->hide();
  return took.count();
}

double PlainRun(Engine& E, FitMethod method) {
  const auto start = std::chrono::steady_clock::now();
  RunCalls::Current().Drive(E, method);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return took.count();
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

    TMainForm main(E, workbench);
    E.StartScreenPending = 0;
    TFitForm fit(main, workbench);
    MainForm = &main;
    FitForm = &fit;
    main.show();
    QCoreApplication::processEvents();

    long passes = 0, labels = 0;
    const auto awake = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake,
                                        [&passes] { ++passes; });
    // The form's own label writers, counted.
    workbench.SetProgressLabels({[&](const QString& t) {
                                   ++labels;
                                   fit.CurIter->setText(t);
                                 },
                                 [&](const QString& t) {
                                   ++labels;
                                   fit.ValFitFun->setText(t);
                                 }});

    auto prepare = [&](EngineHost& host) {
      E.Host = &host;
      SetProgramFolder(E);
      E.SelectedInputFile = name + ".DAT";
      E.SelectedOutputFile = name + ".OUT";
      E.CancelRequested = 0;
      E.SingleStep = singleStep ? 1 : 0;
      E.OneByOne = 0;
    };
    auto succeeded = [&] { return E.ErrCode == 0 && E.StageIncomplete == 0; };

    std::vector<double> plainTimes, workbenchTimes;
    long runPasses = 0, runLabels = 0;
    double workbenchTotal = 0;
    bool plainFirst = true;
    for (auto _ : state) {
      for (int turn = 0; turn < 2; ++turn) {
        if ((turn == 0) == plainFirst) {
          prepare(plain);
          plainTimes.push_back(PlainRun(E, method));
          if (!succeeded() || plain.Boxes != 0) state.SkipWithError("the plain run failed");
        } else {
          prepare(workbench);
          const long p = passes, l = labels;
          const double t = WorkbenchRun(E, {&main, &fit}, method);
          workbenchTimes.push_back(t);
          workbenchTotal += t;
          runPasses += passes - p;
          runLabels += labels - l;
          if (!succeeded()) state.SkipWithError("the workbench run failed");
        }
      }
      plainFirst = !plainFirst;
    }
    QObject::disconnect(awake);
    E.Host = &workbench;
    FitForm = nullptr;
    MainForm = nullptr;
    if (plainTimes.empty()) return;

    const double plainMedian = Median(plainTimes), workbenchMedian = Median(workbenchTimes);
    state.counters["plain_s"] = plainMedian;
    state.counters["workbench_s"] = workbenchMedian;
    state.counters["ratio"] = workbenchMedian / plainMedian;
    state.counters["passes/s"] = workbenchTotal > 0 ? static_cast<double>(runPasses) / workbenchTotal : 0.0;
    state.counters["labels/s"] = workbenchTotal > 0 ? static_cast<double>(runLabels) / workbenchTotal : 0.0;
  });
}

// H2A.DAT by each method, and its single calculation; a benchmark iteration
// is one run with each host.
BENCHMARK_CAPTURE(BM_WorkbenchAgainstPlainHost, GradientH2A, std::string("H2A"), FitMethod::Gradient, false)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WorkbenchAgainstPlainHost, SimplexH2A, std::string("H2A"), FitMethod::Simplex, false)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WorkbenchAgainstPlainHost, MonteCarloH2A, std::string("H2A"), FitMethod::MonteCarlo, false)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WorkbenchAgainstPlainHost, SingleStepH2A, std::string("H2A"), FitMethod::Simplex, true)
    ->Iterations(9)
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

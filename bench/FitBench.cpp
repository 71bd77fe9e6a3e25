// Whole fits: the simplex and gradient methods on the example inputs and on a
// larger titration, and whole runs of the examples through the run driver.
// The second argument of a fit says whether the progress window is there
// (its labels are written every iteration).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "Gradient.h"
#include "Model.h"
#include "Objective.h"
#include "PLEX_EQ.h"

// The build wraps svx::CalcObjective (linker option --wrap), so that the
// simplex fit's evaluations and what they allocate can be counted.
static long evaluations = 0;
// Grows by the rise of the global allocation counter across each real call, so allocations made by
// anything CalcObjective calls are included too.
static long evaluationAllocs = 0;

extern "C" void __real__ZN3svx13CalcObjectiveERNS_6EngineE(svx::Engine& E);
// Every CalcObjective call in the program lands here, whichever benchmark makes it. The counters
// are never reset, so a fit reads both before and after itself and keeps the differences.
extern "C" void __wrap__ZN3svx13CalcObjectiveERNS_6EngineE(svx::Engine& E) {
  ++evaluations;
  const long before = allocations;
  __real__ZN3svx13CalcObjectiveERNS_6EngineE(E);
  evaluationAllocs += allocations - before;
}

namespace {

using namespace svx;
using namespace svx::bench;

// Members are built in declaration order: the scratch folder exists before the host takes its
// path, and on destruction the folder goes last.
struct Setup {
  ScratchDir dir;
  CountingHost host{dir.path().string()};
  std::unique_ptr<Engine> engine = std::make_unique<Engine>();
  std::unique_ptr<FitStart> start = std::make_unique<FitStart>();

  // fitForm is the benchmark's argument: true when the progress window is there. The start values
  // are saved once here, and every repetition is restored from them.
  Setup(const std::string& name, bool fitForm) {
    Engine& E = *engine;
    E.Host = &host;
    host.FitForm = fitForm;
    ReadNamedSystem(E, name, dir);
    start->Save(E);
    // Only named here; each repetition opens it with Rewrite and closes it after its fit.
    E.OutFile.Assign(dir.file("fit.out"));
  }
};

// Totals over the repetitions of one fit; every repetition must repeat the first.
struct FitTotals {
  long fits = 0, iterations = 0, evaluations = 0, evaluationAllocs = 0, allocs = 0;
  double iterationAllocs = 0;
  // -1 until the first fit is added.
  long firstIterations = -1;

  // False when this fit took another road than the first.
  bool Add(long iters, long evals, long evalAllocs, long fitAllocs, double perIteration) {
    // The first fit sets the count that later ones must match. With 12 and then 13 iterations, the
    // second call returns false, but the totals still take both fits.
    if (firstIterations < 0) firstIterations = iters;
    ++fits;
    iterations += iters;
    evaluations += evals;
    evaluationAllocs += evalAllocs;
    allocs += fitAllocs;
    iterationAllocs += perIteration;
    return iters == firstIterations;
  }
  // Averages are per fit. allocs/eval is pooled over all evaluations, so a fit with more
  // evaluations weighs more. RF% and fallbacks are the engine's values after the last fit.
  void Report(benchmark::State& state, const Engine& E, bool withEvaluations) const {
    if (fits == 0) return;
    const double n = static_cast<double>(fits);
    state.counters["iters"] = static_cast<double>(iterations) / n;
    state.counters["allocs/iter"] = iterationAllocs / n;
    state.counters["allocs/fit"] = static_cast<double>(allocs) / n;
    if (withEvaluations) {
      state.counters["evals"] = static_cast<double>(evaluations) / n;
      state.counters["allocs/eval"] =
          evaluations > 0 ? static_cast<double>(evaluationAllocs) / static_cast<double>(evaluations) : 0.0;
    }
    state.counters["RF%"] = static_cast<double>(E.TotalRFactor);
    state.counters["fallbacks"] = E.SimplexFallbackNoted;
  }
};

void BM_SimplexFit(benchmark::State& state, const std::string& name) {
  Guarded(state, [&] {
    Setup s(name, state.range(0) != 0);
    Engine& E = *s.engine;
    FitTotals totals;
    for (auto _ : state) {
      state.PauseTiming();
      // Restore and the mode settings are made while timing is paused, so each timed SimplexFit
      // starts from the same parameters and run state.
      s.start->Restore(E);
      E.CalcMode = 2;
      E.ParamScale = 1;
      TransformParams(E, 1);
      E.StageIncomplete = 1;
      E.OutFile.Rewrite();
      s.host.StartFit();
      // Taken after the setup, so Restore, TransformParams and Rewrite are not charged to the fit.
      const long evals = evaluations, evalAllocs = evaluationAllocs, allocs = allocations;
      ClearFloatFaults();
      state.ResumeTiming();

      SimplexFit(E);

      state.PauseTiming();
      const long fitAllocs = allocations - allocs;
      E.OutFile.Close();
      // StartFit set StageIncomplete to 1, so a fit that does not clear it counts as failed, as
      // does one with another iteration count than the first.
      if (E.StageIncomplete != 0 ||
          !totals.Add(s.host.Calls, evaluations - evals, evaluationAllocs - evalAllocs, fitAllocs,
                      s.host.AllocsPerIteration())) {
        state.SkipWithError("the fit did not repeat its first run");
      }
      state.ResumeTiming();
    }
    totals.Report(state, E, true);
  });
}

void BM_GradientFit(benchmark::State& state, const std::string& name) {
  Guarded(state, [&] {
    Setup s(name, state.range(0) != 0);
    Engine& E = *s.engine;
    FitTotals totals;
    for (auto _ : state) {
      state.PauseTiming();
      s.start->Restore(E);
      E.CalcMode = 1;
      // Reagent purities are not fitted by the gradient method here; each is switched off before
      // every fit.
      for (int i = 1; i <= E.NumReagents; ++i) E.FitPurity[i] = 0;
      E.StageIncomplete = 1;
      E.OutFile.Rewrite();
      s.host.StartFit();
      const long allocs = allocations;
      ClearFloatFaults();
      state.ResumeTiming();

      GradientFit(E);

      state.PauseTiming();
      const long fitAllocs = allocations - allocs;
      E.OutFile.Close();
      // Iterations come from the engine's FitIteration rather than the host's calls. Evaluations
      // are passed as zero because Report leaves out their counters for this method.
      if (!totals.Add(E.FitIteration, 0, 0, fitAllocs, s.host.AllocsPerIteration())) {
        state.SkipWithError("the fit did not repeat its first run");
      }
      state.ResumeTiming();
    }
    totals.Report(state, E, false);
  });
}

// A whole run as the workbench starts it: progress window present.
void BM_Run(benchmark::State& state, const std::string& name, void (*run)(Engine&)) {
  Guarded(state, [&] {
    // The folder becomes the working folder for the whole benchmark and goes back when it is
    // destroyed.
    RunFolder folder(name + ".DAT", ReadText(ExamplePath(name + ".DAT")));
    CountingHost host(folder.path());
    host.FitForm = true;
    auto engine = std::make_unique<Engine>();
    Engine& E = *engine;
    E.Host = &host;
    long runs = 0, iterations = 0;
    double iterationAllocs = 0;
    // Counted from before the first run, so allocs/run averages everything the runs allocate,
    // including what the first run sets up.
    const long before = allocations;
    for (auto _ : state) {
      host.StartFit();
      run(E);
      // A run fails on an error code, an unfinished stage, or any message box.
      if (E.ErrCode != 0 || E.StageIncomplete != 0 || host.Boxes != 0) {
        state.SkipWithError("the run failed");
        break;
      }
      ++runs;
      iterations += host.Calls;
      iterationAllocs += host.AllocsPerIteration();
    }
    if (runs == 0) return;
    state.counters["iters"] = static_cast<double>(iterations) / static_cast<double>(runs);
    state.counters["allocs/iter"] = iterationAllocs / static_cast<double>(runs);
    state.counters["allocs/run"] =
        static_cast<double>(allocations - before) / static_cast<double>(runs);
    state.counters["RF%"] = static_cast<double>(E.TotalRFactor);
  });
}

// Arg 0 runs the fit without the progress window and Arg 1 with it; the Setup constructor reads
// this value.
BENCHMARK_CAPTURE(BM_SimplexFit, TEST, std::string("TEST"))->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SimplexFit, H2A, std::string("H2A"))->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SimplexFit, Large, std::string("Large"))->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GradientFit, TEST, std::string("TEST"))->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GradientFit, H2A, std::string("H2A"))->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GradientFit, Large, std::string("Large"))->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// Whole runs take no argument: the host always reports a progress window.
BENCHMARK_CAPTURE(BM_Run, SimplexTEST, std::string("TEST"), RunSimplex)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Run, SimplexH2A, std::string("H2A"), RunSimplex)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Run, GradientTEST, std::string("TEST"), RunGradient)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Run, GradientH2A, std::string("H2A"), RunGradient)->Unit(benchmark::kMillisecond);

}  // namespace

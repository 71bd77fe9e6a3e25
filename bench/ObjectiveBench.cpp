// Cost of one evaluation of the simplex and Monte Carlo objective on the
// example inputs and on a larger titration, with the speciation of every
// point starting from the point before (Step < 0.17).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "BenchSupport.h"
#include "Model.h"
#include "Objective.h"
#include "PLEX_EQ.h"

namespace {

using namespace svx;
using namespace svx::bench;

// The system packed as the simplex method packs it, and the vertices of its
// initial simplex.
struct Setup {
  ScratchDir dir;
  CountingHost host{dir.path().string()};
  std::unique_ptr<Engine> engine = std::make_unique<Engine>();

  explicit Setup(const std::string& name) {
    Engine& E = *engine;
    E.Host = &host;
    ReadNamedSystem(E, name, dir);
    E.CalcMode = 2;
    E.ReuseFreeConc = 0;
    E.ParamScale = 1;
    TransformParams(E, 1);
    BuildInitialSimplex(E);
    E.OutFile.Assign(dir.file("bench.out"));
    E.OutFile.Rewrite();
    ClearFloatFaults();
  }
};

void Report(benchmark::State& state, long allocs, const Engine& E) {
  const int points = TotalPoints(E);
  state.counters["allocs/eval"] =
      benchmark::Counter(static_cast<double>(allocs), benchmark::Counter::kAvgIterations);
  state.counters["points"] = points;
  state.counters["params"] = E.NFit;
  state.counters["t/point"] = benchmark::Counter(
      static_cast<double>(points), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["fallbacks"] = E.SimplexFallbackNoted;
}

// Consecutive evaluations at the vertices of the initial simplex, one Step
// apart: every point's start is the solution of other constants.
void BM_CalcObjectiveVertices(benchmark::State& state, const std::string& name) {
  Guarded(state, [&] {
    Setup s(name);
    Engine& E = *s.engine;
    const int n = E.NFit;
    int vertex = 0;
    const long before = allocations;
    for (auto _ : state) {
      const int row = vertex++ % (n + 1) + 1;
      for (int j = 1; j <= n; ++j) E.FitVector[j] = E.SimplexVertices(row, j);
      CalcObjective(E);
      benchmark::DoNotOptimize(E.WeightedSSR);
    }
    Report(state, allocations - before, E);
  });
}

// The same constants every time, as near the end of a fit: every start is
// the point's own solution.
void BM_CalcObjectiveSame(benchmark::State& state, const std::string& name) {
  Guarded(state, [&] {
    Setup s(name);
    Engine& E = *s.engine;
    CalcObjective(E);
    const long before = allocations;
    for (auto _ : state) {
      CalcObjective(E);
      benchmark::DoNotOptimize(E.WeightedSSR);
    }
    Report(state, allocations - before, E);
  });
}

BENCHMARK_CAPTURE(BM_CalcObjectiveVertices, TEST, std::string("TEST"));
BENCHMARK_CAPTURE(BM_CalcObjectiveVertices, H2A, std::string("H2A"));
BENCHMARK_CAPTURE(BM_CalcObjectiveVertices, Large, std::string("Large"));
BENCHMARK_CAPTURE(BM_CalcObjectiveSame, TEST, std::string("TEST"));
BENCHMARK_CAPTURE(BM_CalcObjectiveSame, H2A, std::string("H2A"));
BENCHMARK_CAPTURE(BM_CalcObjectiveSame, Large, std::string("Large"));

}  // namespace

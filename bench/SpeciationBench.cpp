// Cost of one speciation per point on a metal-ligand-proton titration, with
// each of its starting points, and of the simplex fall-back.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>

#include "Errors.h"
#include "MassBalanceSimplex.h"
#include "Model.h"
#include "Speciation.h"

// Every allocation of the program is counted, so that the solver's
// "nothing per call" shows as a counter of zero. (GCC takes the replaced
// pair for a mismatch once both are inlined.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
static std::atomic<long> allocations{0};

void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace svx;

constexpr int kPoints = 60;

// Point number of call i: up the curve and down again, so that every start
// from the previous solution is a start from a neighbouring point.
word PointOfCall(int i, int points) {
  const int k = i % (2 * points);
  return static_cast<word>(k < points ? k + 1 : 2 * points - k);
}

// M, L, H with ML, ML2, HL, H2L, MOH, OH and MHL; 1 mM metal, 2.5 mM ligand,
// 6 mM acid titrated with base past both equivalence points.
std::unique_ptr<Engine> Titration() {
  auto e = std::make_unique<Engine>();
  Engine& E = *e;
  E.Ln10 = std::log(10.0L);
  E.NumReactants = 3;
  E.NumReagents = 3;
  const struct {
    int nu[3];
    extended lgBeta;
  } species[] = {{{1, 0, 0}, 0},       {{0, 1, 0}, 0},    {{0, 0, 1}, 0},     {{1, 1, 0}, 8},
                 {{1, 2, 0}, 14.5L},   {{0, 1, 1}, 9.6L}, {{0, 1, 2}, 11.9L}, {{1, 0, -1}, -8},
                 {{0, 0, -1}, -13.8L}, {{1, 1, 1}, 13}};
  E.NumSpecies = 10;
  for (int s = 1; s <= 10; ++s) {
    for (int j = 1; j <= 3; ++j) E.Stoich(s, j) = static_cast<shortint>(species[s - 1].nu[j - 1]);
    E.LgBeta[s] = species[s - 1].lgBeta;
  }
  for (int i = 1; i <= 3; ++i) {
    E.ReagentSpecies[i] = static_cast<byte>(i);
    E.ReagentPurity[i] = 1;
  }
  for (int p = 1; p <= kPoints; ++p) {
    E.TotalConc(p, 1) = 1e-3L;
    E.TotalConc(p, 2) = 2.5e-3L;
    E.TotalConc(p, 3) = 6e-3L - 1.6e-4L * (p - 1);
  }
  E.Step = 0.1L;
  E.OutFile.Assign((std::filesystem::temp_directory_path() / "SpeciationBench.out").string());
  E.OutFile.Rewrite();
  // Each benchmark is a guarded block: faults of the harness's own
  // arithmetic (its statistics) must not count against the solver.
  ClearFloatFaults();
  return e;
}

// Solves the curve once point by point.
void Warm(Engine& E) {
  E.CalcMode = 2;
  E.ReuseFreeConc = 0;
  for (int p = 1; p <= kPoints; ++p) {
    E.CurPoint = static_cast<word>(p);
    CALC(E);
  }
}

void Report(benchmark::State& state, long allocs, const Engine& E) {
  state.counters["allocs/call"] =
      benchmark::Counter(static_cast<double>(allocs), benchmark::Counter::kAvgIterations);
  state.counters["fallbacks"] = E.SimplexFallbackNoted;
}

// A simplex run with Step < 0.17: each point starts from the previous one.
void BM_CalcReusePrevious(benchmark::State& state) {
  auto e = Titration();
  Engine& E = *e;
  Warm(E);
  int p = 0;
  const long before = allocations;
  for (auto _ : state) {
    E.CurPoint = PointOfCall(p++, kPoints);
    CALC(E);
    benchmark::DoNotOptimize(E.SpeciesConc[4]);
  }
  Report(state, allocations - before, E);
}
BENCHMARK(BM_CalcReusePrevious);

// A gradient run: the cap-10 simplex search before Newton at every call.
void BM_CalcGradientStart(benchmark::State& state) {
  auto e = Titration();
  Engine& E = *e;
  E.CalcMode = 1;
  int p = 0;
  const long before = allocations;
  for (auto _ : state) {
    E.CurPoint = PointOfCall(p++, kPoints);
    CALC(E);
    benchmark::DoNotOptimize(E.SpeciesConc[4]);
  }
  Report(state, allocations - before, E);
}
BENCHMARK(BM_CalcGradientStart);

// Step 0.17 or more: the analytic start at every call, on the first `points`
// points of the curve.
void AnalyticStartAlong(benchmark::State& state, int points) {
  auto e = Titration();
  Engine& E = *e;
  E.CalcMode = 2;
  E.Step = 0.2L;
  int p = 0;
  const long before = allocations;
  for (auto _ : state) {
    E.CurPoint = PointOfCall(p++, points);
    E.ReuseFreeConc = 0;
    CALC(E);
    benchmark::DoNotOptimize(E.SpeciesConc[4]);
  }
  Report(state, allocations - before, E);
}

// The acid half of the curve, where every T_j - 0.75 H is positive.
void BM_CalcAnalyticStart(benchmark::State& state) { AnalyticStartAlong(state, kPoints / 2); }
BENCHMARK(BM_CalcAnalyticStart);

// The whole curve: past the equivalence point the proton total is negative,
// the analytic start is not defined there, and those points start from the
// short search.
void BM_CalcPastEquivalence(benchmark::State& state) { AnalyticStartAlong(state, kPoints); }
BENCHMARK(BM_CalcPastEquivalence);

// The curve without ligand, each point from the previous one: L is absent,
// and the points are solved over M and H.
void BM_CalcAbsentReactant(benchmark::State& state) {
  auto e = Titration();
  Engine& E = *e;
  for (int p = 1; p <= kPoints; ++p) E.TotalConc(p, 2) = 0;
  Warm(E);
  int p = 0;
  const long before = allocations;
  for (auto _ : state) {
    E.CurPoint = PointOfCall(p++, kPoints);
    CALC(E);
    benchmark::DoNotOptimize(E.SpeciesConc[1]);
  }
  Report(state, allocations - before, E);
}
BENCHMARK(BM_CalcAbsentReactant);

// The fall-back search on its own (299 passes at most).
void BM_SimplexMassBalance300(benchmark::State& state) {
  auto e = Titration();
  Engine& E = *e;
  int p = 0;
  const long before = allocations;
  for (auto _ : state) {
    E.CurPoint = PointOfCall(p++, kPoints);
    SimplexMassBalance(E, 300);
    benchmark::DoNotOptimize(E.SpeciesConc[4]);
  }
  Report(state, allocations - before, E);
}
BENCHMARK(BM_SimplexMassBalance300);

}  // namespace

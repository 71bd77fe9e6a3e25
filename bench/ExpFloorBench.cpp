// Whole runs against the floor of their exponentials. The methods fix the
// arithmetic (80-bit, a short mass-balance search at every point of a gradient
// evaluation, undamped Newton), so a run cannot take less time than its Exp
// calls: the floor is the number of calls times the cost of one call where
// the solver makes it. Both are measured in the same process as the runs, run
// after run, so that the load of the machine weighs on both alike.
//
// The build wraps svx::Exp (linker option --wrap): the wrapper counts the calls.
// Each repetition makes the run once as it is and once with every Exp call
// made twice; the difference over the count is the cost of one call in place,
// with the solver's own arguments, caches and pipeline around it. Each way's
// fastest repetition counts (the machine is shared), so the larger runs are
// repeated for at least 6 s.
//
// Counters: "exp" calls per run; "ns/exp" the cost of one call; "floor"
// (ms) their product; "run" (ms) the run's CPU time without the wrapper's own
// cost; "wrap ns" that cost per call, taken as the cost of one more call of an
// empty function from the wrapper; "ratio" run over floor.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Gradient.h"
#include "Model.h"
#include "PLEX_EQ.h"

namespace {

// How the wrapper calls Exp: once (a plain run), twice (the cost of a call),
// or once after one more call of an empty function (the wrapper's own cost).
enum class Wrap { Plain, Twice, ExtraCall };

std::uint64_t expCalls = 0;
Wrap wrap = Wrap::Plain;

__attribute__((noinline)) void EmptyCall() { asm volatile(""); }

}  // namespace

extern "C" long double __real__ZN3svx3ExpEe(long double x);
extern "C" long double __wrap__ZN3svx3ExpEe(long double x) {
  ++expCalls;
  if (wrap == Wrap::Twice) {
    benchmark::DoNotOptimize(__real__ZN3svx3ExpEe(x));
  } else if (wrap == Wrap::ExtraCall) {
    EmptyCall();
  }
  return __real__ZN3svx3ExpEe(x);
}

namespace {

using namespace svx;
using namespace svx::bench;

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

std::string InputName(const std::string& name) { return name == "H2L" ? "H2L.SQD" : name + ".DAT"; }

// `name` is an example ("TEST", "H2A", "H2L") or "Tetraprotic", the
// two-curve titration of 500 points.
void BM_RunFloor(benchmark::State& state, const std::string& name, void (*run)(Engine&)) {
  Guarded(state, [&] {
    std::string text;
    {
      ScratchDir scratch;
      text = name == "Tetraprotic" ? TetraproticTitrationDat(scratch) : ReadText(ExamplePath(InputName(name)));
    }
    RunFolder folder(InputName(name), text);
    CountingHost host(folder.path());
    host.FitForm = true;
    auto engine = std::make_unique<Engine>();
    Engine& E = *engine;
    E.Host = &host;

    // One run; its Exp calls, or 0 when it failed.
    auto timedRun = [&](Wrap how, double& seconds) -> std::uint64_t {
      wrap = how;
      host.StartFit();
      const std::uint64_t before = expCalls;
      const double start = ThreadSeconds();
      run(E);
      seconds += ThreadSeconds() - start;
      wrap = Wrap::Plain;
      const bool ok = E.ErrCode == 0 && E.StageIncomplete == 0 && host.Boxes == 0;
      return ok ? expCalls - before : 0;
    };
    // The least disturbed of the repetitions, for each way: the machine is shared.
    std::uint64_t calls = 0;
    double plain = 1e300, twice = 1e300, extra = 1e300;
    for (auto _ : state) {
      double seconds[3] = {};
      const std::uint64_t made = timedRun(Wrap::Plain, seconds[0]);
      state.PauseTiming();
      const bool same =
          timedRun(Wrap::Twice, seconds[1]) == made && timedRun(Wrap::ExtraCall, seconds[2]) == made;
      state.ResumeTiming();
      if (made == 0 || !same || (calls != 0 && made != calls)) {
        state.SkipWithError("the run failed or did not repeat its first run");
        return;
      }
      calls = made;
      plain = std::min(plain, seconds[0]);
      twice = std::min(twice, seconds[1]);
      extra = std::min(extra, seconds[2]);
    }
    if (calls == 0) return;
    const double n = static_cast<double>(calls);
    const double perCall = (twice - plain) / n;
    const double wrapper = std::max(0.0, (extra - plain) / n);
    const double floor = n * perCall;
    const double runTime = plain - n * wrapper;
    state.counters["iters"] = static_cast<double>(host.Calls);
    state.counters["exp"] = n;
    state.counters["ns/exp"] = perCall * 1e9;
    state.counters["wrap ns"] = wrapper * 1e9;
    state.counters["floor"] = floor * 1e3;
    state.counters["run"] = runTime * 1e3;
    state.counters["ratio"] = floor > 0 ? runTime / floor : 0;
  });
}

BENCHMARK_CAPTURE(BM_RunFloor, GradientTetraprotic, std::string("Tetraprotic"), RunGradient)
    ->MinTime(6)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RunFloor, SimplexTetraprotic, std::string("Tetraprotic"), RunSimplex)
    ->MinTime(6)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RunFloor, GradientTEST, std::string("TEST"), RunGradient)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RunFloor, SimplexTEST, std::string("TEST"), RunSimplex)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RunFloor, GradientH2A, std::string("H2A"), RunGradient)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RunFloor, SimplexH2A, std::string("H2A"), RunSimplex)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RunFloor, GradientH2L, std::string("H2L"), RunGradient)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RunFloor, SimplexH2L, std::string("H2L"), RunSimplex)->Unit(benchmark::kMillisecond);

}  // namespace

// The engine's Exp and Ln beside the library's expl and logl, per call, in one
// run: over 1024 arguments of the engine's range (x in -50..50 for the
// exponential, e^x for the logarithm, where lgBETA ln 10 and the logarithms of
// concentrations lie). "Independent" sums the results, so that calls overlap
// as in the solver's loops over species; "Chained" feeds each result into the
// next argument, so that each call waits for the one before. Compare the
// functions within one run: the machine is shared, and its speed changes
// from one run to the next.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "ExpLn.h"

namespace {

using svx::extended;

std::vector<extended> Arguments(bool forLn) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> t(-50, 50);
  std::vector<extended> args(1024);
  for (extended& x : args) {
    x = t(random);
    if (forLn) x = std::exp(x);
  }
  return args;
}

extended LibraryExp(extended x) { return expl(x); }
extended LibraryLn(extended x) { return logl(x); }

template <extended (*F)(extended), bool ForLn>
void BM_Independent(benchmark::State& state) {
  const std::vector<extended> args = Arguments(ForLn);
  extended sum = 0;
  for (auto _ : state) {
    for (const extended x : args) sum += F(x);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(args.size()));
  state.counters["ns/call"] = benchmark::Counter(static_cast<double>(state.iterations() * args.size()),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <extended (*F)(extended), bool ForLn>
void BM_Chained(benchmark::State& state) {
  const std::vector<extended> args = Arguments(ForLn);
  extended y = 0;
  for (auto _ : state) {
    // y * 0 is no constant to the compiler (y may be infinite), so each call waits for the last.
    for (const extended x : args) y = F(x + y * 0.0L);
    benchmark::DoNotOptimize(y);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(args.size()));
  state.counters["ns/call"] = benchmark::Counter(static_cast<double>(state.iterations() * args.size()),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_Independent<LibraryExp, false>)->Name("Independent/expl");
BENCHMARK(BM_Independent<svx::Exp, false>)->Name("Independent/Exp");
BENCHMARK(BM_Independent<LibraryLn, true>)->Name("Independent/logl");
BENCHMARK(BM_Independent<svx::Ln, true>)->Name("Independent/Ln");
BENCHMARK(BM_Chained<LibraryExp, false>)->Name("Chained/expl");
BENCHMARK(BM_Chained<svx::Exp, false>)->Name("Chained/Exp");
BENCHMARK(BM_Chained<LibraryLn, true>)->Name("Chained/logl");
BENCHMARK(BM_Chained<svx::Ln, true>)->Name("Chained/Ln");

}  // namespace

// The lgBETA columns of the Jacobian: each needs the sensitivities of the
// free concentrations to one constant, from the linearised mass balances of
// the point, so their cost grows with the fitted constants and the reactants.
// Two mixtures of acids titrated with base, fitted by the gradient method:
//
// - Triprotic: citric, tricarballylic acid, diethylenetriamine and tren with
//   excess HCl (5 reactants), four titrations of 60 points at different
//   ratios, the 12 protonation constants fitted;
// - Monoprotic: HCl and 49 monoprotic acids of pKa 3 to 10.5 (50 reactants,
//   100 species), ten titrations of 33 points at different ratios, the 49
//   constants fitted.
//
// The pH values are the model's at the chosen constants plus a small
// deterministic noise; the fits start off those constants. BM_GradientFit
// times whole fits; BM_JacobianPass one pass over the points with the rows of
// the Jacobian, as the statistics of a simplex fit make it; BM_JacobianRows
// the rows without the speciation of their points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Gradient.h"
#include "Model.h"
#include "Objective.h"
#include "Statistics.h"

namespace {

using namespace svx;
using namespace svx::bench;

struct Mixture {
  const char* title;
  std::vector<std::vector<extended>> lgBeta;  // cumulative, per acid: HL, H2L, ...
  struct Titration {
    std::vector<extended> acid;  // mol/L of each acid, fully protonated
    extended hcl;                // mol/L of excess strong acid
  };
  std::vector<Titration> titrations;
  int points;
  extended V0;        // mL
  extended overshoot; // mL of base past the last equivalence point
  extended step;
};

// The DAT text of the mixture: reactants L1..LK and H; species L1..LK, H, the
// protonated forms acid by acid, and OH; reagents the free ligands and H. Every
// block is a pH titration (type 1) with 0.1 M base; the pH values stand in
// `pH` in point order, or "7" for each when it is empty.
std::string MixtureText(const Mixture& m, const std::vector<extended>& lgBeta, const std::vector<std::string>& pH) {
  const int K = static_cast<int>(m.lgBeta.size());
  int protonated = 0;
  for (const auto& acid : m.lgBeta) protonated += static_cast<int>(acid.size());
  const int NS = K + 1 + protonated + 1;
  const int NB = static_cast<int>(m.titrations.size());

  DatText add;
  add("1\n");
  add(std::string(m.title) + "\n");
  add("1 2\n");
  add.num(K + 1, 0);
  add.num(NS, 0);
  add.num(NB, 0);
  add("\n");
  for (int b = 0; b < NB; ++b) add.num(m.points, 0);
  add("\n");
  for (int b = 0; b < NB; ++b) add(" 1");
  add("\n");
  for (int b = 0; b < NB; ++b) add(" 0 1 1");
  add("\n");
  auto row = [&](int ligand, int h) {
    for (int j = 1; j <= K; ++j) add(j == ligand ? " 1" : " 0");
    add.num(h, 0);
    add("\n");
  };
  for (int k = 1; k <= K; ++k) row(k, 0);
  row(0, 1);
  for (int k = 1; k <= K; ++k) {
    for (std::size_t h = 1; h <= m.lgBeta[static_cast<std::size_t>(k - 1)].size(); ++h) row(k, static_cast<int>(h));
  }
  row(0, -1);
  add.num(K + 1, 0);
  add("\n");
  for (int r = 1; r <= K + 1; ++r) add.num(r, 0);
  add("\n");
  for (int r = 1; r <= K + 1; ++r) add(" 1");
  add("\n");
  std::size_t next = 0;
  for (const Mixture::Titration& t : m.titrations) {
    extended protons = t.hcl;
    for (int k = 0; k < K; ++k) {
      add.num(t.acid[static_cast<std::size_t>(k)], 6);
      protons += t.acid[static_cast<std::size_t>(k)] * static_cast<extended>(m.lgBeta[static_cast<std::size_t>(k)].size());
    }
    add.num(protons, 6);
    add.num(m.V0, 1);
    add("\n");
    for (int k = 0; k < K; ++k) add(" 0");
    add(" -0.1\n0");
    const extended dV = (protons * m.V0 / 0.1L + m.overshoot) / (m.points - 1);
    for (int p = 2; p <= m.points; ++p) add.num(dV, 4);
    add("\n");
    for (int p = 1; p <= m.points; ++p) add(" " + (pH.empty() ? std::string("7") : pH[next++]));
    add("\n");
  }
  for (int b = 0; b < NB; ++b) {
    for (int s = 1; s <= NS; ++s) add(s == K + 1 ? " 1" : " 0");
    add("\n");
    for (int s = 1; s <= NS; ++s) add(" 0");
    add("\n");
  }
  for (extended x : lgBeta) add.num(x, 3);
  add("\n");
  for (int s = 1; s <= NS; ++s) add(s > K + 1 && s < NS ? " 1" : " 0");
  add("\n");
  for (int b = 0; b < NB; ++b) add(" 0");
  add("\n");
  add.num(m.step, 2);
  add(" 1e-10\n");
  for (int b = 0; b < NB; ++b) add("1\n");
  return add.str();
}

// lgBETA of every species: true constants, or each protonated one moved by `off`.
std::vector<extended> LgBetaTable(const Mixture& m, extended (*off)(int)) {
  std::vector<extended> v(m.lgBeta.size() + 1, 0);
  int c = 0;
  for (const auto& acid : m.lgBeta) {
    for (extended x : acid) v.push_back(x + off(++c));
  }
  v.push_back(-13.78L);
  return v;
}

extended NoOffset(int) { return 0; }
extended StartOffset(int c) { return 0.2L * std::sin(1.7L * c); }

// Solves every point in turn and hands it to at(b, p, Y), Y the property of
// point p of block b; a float fault of the pass ends it.
template <class At>
void EachPoint(Engine& E, At at) {
  ClearFloatFaults();
  int p = 0;
  for (int b = 1; b <= E.NumBlocks; ++b) {
    for (int i = 1; i <= E.BlockPoints[b]; ++i) {
      ++p;
      at(b, p, CalcPointValue(E, b, p, i));
    }
  }
  CheckFloatFaults();
}

// The input of the mixture with its pH values and the start values of the fit.
std::string MixtureDat(const Mixture& m) {
  ScratchDir dir;
  auto E = std::make_unique<Engine>();
  ReadSystem(*E, MixtureText(m, LgBetaTable(m, NoOffset), {}), dir);
  E->CalcMode = 2;
  E->ReuseFreeConc = 0;
  std::vector<std::string> pH;
  EachPoint(*E, [&](int, int p, extended) {
    pH.push_back(FixedText(E->Ycalc[p] + 0.002L * std::sin(2.39996L * p), 0, 4));
  });
  return MixtureText(m, LgBetaTable(m, StartOffset), pH);
}

Mixture Triprotic() {
  Mixture m{"Four triprotic acids with HCl: four pH titrations of 60 points",
            {{6.40L, 11.16L, 14.29L},    // citric acid
             {5.83L, 10.41L, 13.90L},    // tricarballylic acid
             {9.84L, 18.86L, 23.09L},    // diethylenetriamine
             {10.13L, 19.56L, 27.98L}},  // tris(2-aminoethyl)amine
            {},
            60,
            25,
            0.5L,
            0.5L};
  const extended ratios[4][4] = {{1, 1, 1, 1}, {2, 0.5L, 1, 0.7L}, {0.6L, 1.5L, 0.8L, 1.8L}, {1.2L, 0.9L, 2, 0.5L}};
  for (const auto& r : ratios) m.titrations.push_back({{1e-3L * r[0], 1e-3L * r[1], 1e-3L * r[2], 1e-3L * r[3]}, 3e-3L});
  return m;
}

Mixture Monoprotic() {
  Mixture m{"HCl and 49 monoprotic acids: ten pH titrations of 33 points", {}, {}, 33, 25, 0.4L, 0.5L};
  for (int k = 0; k < 49; ++k) m.lgBeta.push_back({3.0L + 7.5L * k / 48});
  for (int b = 1; b <= 10; ++b) {
    Mixture::Titration t{{}, 2e-3L};
    for (int k = 1; k <= 49; ++k) t.acid.push_back(2e-4L * (0.5L + ((7 * b + 13 * k) % 11) / 10.0L));
    m.titrations.push_back(t);
  }
  return m;
}

struct Setup {
  ScratchDir dir;
  CountingHost host{dir.path().string()};
  std::unique_ptr<Engine> engine = std::make_unique<Engine>();
  std::unique_ptr<FitStart> start = std::make_unique<FitStart>();

  explicit Setup(const Mixture& m) {
    Engine& E = *engine;
    E.Host = &host;
    ReadSystem(E, MixtureDat(m), dir);
    start->Save(E);
    E.OutFile.Assign(dir.file("fit.out"));
  }
};

void BM_GradientFit(benchmark::State& state, Mixture (*mixture)()) {
  Guarded(state, [&] {
    Setup s(mixture());
    Engine& E = *s.engine;
    long fits = 0, iterations = 0, first = -1;
    for (auto _ : state) {
      state.PauseTiming();
      s.start->Restore(E);
      E.CalcMode = 1;
      E.StageIncomplete = 1;
      E.OutFile.Rewrite();
      ClearFloatFaults();
      state.ResumeTiming();

      GradientFit(E);

      state.PauseTiming();
      E.OutFile.Close();
      if (first < 0) first = E.FitIteration;
      if (E.FitIteration != first) state.SkipWithError("the fit did not repeat its first run");
      ++fits;
      iterations += E.FitIteration;
      state.ResumeTiming();
    }
    if (fits == 0) return;
    state.counters["iters"] = static_cast<double>(iterations) / static_cast<double>(fits);
    state.counters["fitted"] = E.NFit;
    state.counters["RF%"] = static_cast<double>(E.TotalRFactor);
  });
}

// One pass at the start values: every point's speciation and Jacobian row.
void BM_JacobianPass(benchmark::State& state, Mixture (*mixture)()) {
  Guarded(state, [&] {
    Setup s(mixture());
    Engine& E = *s.engine;
    E.CalcMode = 1;
    E.OutFile.Rewrite();
    int n = 0;
    for (auto _ : state) {
      EachPoint(E, [&](int b, int p, extended Y) { n = JacobianRow(E, b, p, Y); });
      benchmark::DoNotOptimize(E.Jacobian(1, 1));
    }
    E.OutFile.Close();
    state.counters["columns"] = n;
    state.counters["points"] = TotalPoints(E);
  });
}

// The rows alone: every point's state is solved once beforehand and put back
// before its row, so that the time is that of the derivatives.
void BM_JacobianRows(benchmark::State& state, Mixture (*mixture)()) {
  Guarded(state, [&] {
    Setup s(mixture());
    Engine& E = *s.engine;
    E.CalcMode = 1;
    E.OutFile.Rewrite();
    struct PointState {
      int block;
      extended Y;
      Table1<extended, MaxSpecies> C;
      Table1<extended, MaxReactants> T;
    };
    std::vector<PointState> points;
    EachPoint(E, [&](int b, int, extended Y) { points.push_back({b, Y, E.SpeciesConc, E.ReactantTotal}); });
    for (auto _ : state) {
      for (std::size_t k = 0; k < points.size(); ++k) {
        const PointState& ps = points[k];
        E.SpeciesConc = ps.C;
        E.ReactantTotal = ps.T;
        E.CurPoint = static_cast<word>(k + 1);
        JacobianRow(E, ps.block, static_cast<int>(k + 1), ps.Y);
      }
      benchmark::DoNotOptimize(E.Jacobian(1, 1));
    }
    CheckFloatFaults();
    E.OutFile.Close();
    state.counters["rows/s"] =
        benchmark::Counter(static_cast<double>(points.size()), benchmark::Counter::kIsIterationInvariantRate);
  });
}

BENCHMARK_CAPTURE(BM_GradientFit, Triprotic, Triprotic)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GradientFit, Monoprotic, Monoprotic)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_JacobianPass, Triprotic, Triprotic)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_JacobianPass, Monoprotic, Monoprotic)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_JacobianRows, Triprotic, Triprotic)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_JacobianRows, Monoprotic, Monoprotic)->Unit(benchmark::kMillisecond);

}  // namespace

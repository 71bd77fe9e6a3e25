// A metal-ligand test system for the objective, statistics and report tests:
// reactants M and L, species M, L, ML (lgBETA 3) and optionally ML2 (lgBETA 5),
// reagents M and L. Its concentrations are checked against an independent
// solution of the two mass balances (bisection on the free ligand).
#pragma once

#include <cmath>
#include <initializer_list>
#include <utility>

#include "Model.h"

namespace svx::test {

struct MLConc {
  long double C[5] = {};  // C[1] M, C[2] L, C[3] ML, C[4] ML2
};

// Solves Mt = M (1 + b1 L + b2 L^2), Lt = L + M (b1 L + 2 b2 L^2) by bisection
// on ln L; exact to a few units in the last place.
inline MLConc SolveML(long double Mt, long double Lt, long double lgB1, long double lgB2, bool withML2) {
  const long double b1 = std::pow(10.0L, lgB1);
  const long double b2 = withML2 ? std::pow(10.0L, lgB2) : 0.0L;
  auto excess = [&](long double L) {
    const long double M = Mt / (1 + b1 * L + b2 * L * L);
    return L + M * (b1 * L + 2 * b2 * L * L) - Lt;
  };
  long double lo = std::log(Lt) - 200, hi = std::log(Lt);
  for (int it = 0; it < 400; ++it) {
    const long double mid = 0.5L * (lo + hi);
    (excess(std::exp(mid)) > 0 ? hi : lo) = mid;
  }
  const long double L = std::exp(0.5L * (lo + hi));
  const long double M = Mt / (1 + b1 * L + b2 * L * L);
  MLConc c;
  c.C[1] = M;
  c.C[2] = L;
  c.C[3] = b1 * M * L;
  c.C[4] = b2 * M * L * L;
  return c;
}

// Model tables of the system; blocks and points are set by each test.
inline void SetUpMetalLigand(Engine& E, bool withML2) {
  E.Ln10 = std::log(10.0L);
  E.CalcMode = 2;
  E.Step = 0.5L;  // every speciation starts afresh
  E.ReuseFreeConc = 0;
  E.NumReactants = 2;
  E.NumSpecies = withML2 ? 4 : 3;
  const int stoich[5][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {1, 2}};
  for (int s = 1; s <= E.NumSpecies; ++s) {
    E.Stoich(s, 1) = static_cast<shortint>(stoich[s][0]);
    E.Stoich(s, 2) = static_cast<shortint>(stoich[s][1]);
  }
  E.LgBeta[1] = 0;
  E.LgBeta[2] = 0;
  E.LgBeta[3] = 3;
  E.LgBeta[4] = 5;
  E.NumReagents = 2;
  E.ReagentSpecies[1] = 1;
  E.ReagentSpecies[2] = 2;
  E.ReagentPurity[1] = 1;
  E.ReagentPurity[2] = 1;
}

// Appends block b with the given (Mt, Lt) points, after `first - 1` points.
inline void AddBlock(Engine& E, int b, int first, int dataType,
                     std::initializer_list<std::pair<long double, long double>> totals) {
  E.NumBlocks = static_cast<byte>(b);
  E.DataType[b] = static_cast<shortint>(dataType);
  E.BlockPoints[b] = static_cast<word>(totals.size());
  E.BlockWeight[b] = 1;
  E.BlockFactor[b] = 1;
  int p = first;
  for (const auto& t : totals) {
    E.TotalConc(p, 1) = t.first;
    E.TotalConc(p, 2) = t.second;
    E.PointScale[p] = 1;
    ++p;
  }
}

}  // namespace svx::test

// An independent solution of the mass balances, to check the engine's
// speciation against: the free concentrations minimise the convex function
// G(x) = sum_s beta_s exp(nu_s . x) - T . x over their logarithms x (its
// gradient is the mass-balance residual, its Hessian sum_s nu_s nu_s' C_s),
// found by Newton's method with a backtracking line search, which converges
// from any start where a solution exists; Eigen's LDLT solves each step. A
// reactant whose total is 0 and that has no negative coefficient cannot be in
// solution, nor can any species that contains it.
#pragma once

#include <Eigen/Dense>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "Model.h"

namespace svx::test {

using Real = long double;

struct EquilibriumSystem {
  std::vector<std::vector<int>> nu;  // nu[s][j], species by reactant
  std::vector<Real> lgBeta;          // per species
  std::vector<Real> T;               // reactant totals
};

inline std::vector<Real> ReferenceSpeciation(const EquilibriumSystem& sys) {
  const int m = static_cast<int>(sys.nu.size());
  const int n = static_cast<int>(sys.T.size());
  std::vector<bool> out(m, false), absent(n, false);
  for (bool dropped = true; dropped;) {
    dropped = false;
    for (int j = 0; j < n; ++j) {
      if (absent[j] || sys.T[j] != 0) continue;
      bool negative = false;
      for (int s = 0; s < m; ++s) negative = negative || (!out[s] && sys.nu[s][j] < 0);
      if (negative) continue;
      absent[j] = dropped = true;
      for (int s = 0; s < m; ++s) {
        if (sys.nu[s][j] > 0) out[s] = true;
      }
    }
  }
  std::vector<int> R;
  for (int j = 0; j < n; ++j) {
    if (!absent[j]) R.push_back(j);
  }
  const int k = static_cast<int>(R.size());
  std::vector<Real> C(m, 0);
  if (k == 0) return C;

  using Vec = Eigen::Matrix<Real, Eigen::Dynamic, 1>;
  using Mat = Eigen::Matrix<Real, Eigen::Dynamic, Eigen::Dynamic>;
  const Real ln10 = std::log(10.0L);
  auto concentrations = [&](const Vec& x) {
    std::vector<Real> c(m, 0);
    for (int s = 0; s < m; ++s) {
      if (out[s]) continue;
      Real a = ln10 * sys.lgBeta[s];
      for (int q = 0; q < k; ++q) a += sys.nu[s][R[q]] * x[q];
      c[s] = std::exp(a);
    }
    return c;
  };
  auto gradient = [&](const std::vector<Real>& c) {
    Vec g(k);
    for (int q = 0; q < k; ++q) {
      Real sum = 0;
      for (int s = 0; s < m; ++s) sum += sys.nu[s][R[q]] * c[s];
      g[q] = sum - sys.T[R[q]];
    }
    return g;
  };
  auto objective = [&](const Vec& x, const std::vector<Real>& c) {
    Real G = 0;
    for (int s = 0; s < m; ++s) G += c[s];
    for (int q = 0; q < k; ++q) G -= sys.T[R[q]] * x[q];
    return G;
  };

  Vec x(k);
  for (int q = 0; q < k; ++q) x[q] = sys.T[R[q]] > 0 ? std::log(sys.T[R[q]]) : std::log(1e-10L);
  constexpr Real eps = std::numeric_limits<Real>::epsilon();
  for (int iteration = 0; iteration < 500; ++iteration) {
    const std::vector<Real> c = concentrations(x);
    const Vec g = gradient(c);
    // Converged when every residual is within a few rounding units of the
    // terms it is made of.
    bool done = true;
    for (int q = 0; q < k; ++q) {
      Real scale = std::fabs(sys.T[R[q]]);
      for (int s = 0; s < m; ++s) scale += std::fabs(static_cast<Real>(sys.nu[s][R[q]])) * c[s];
      if (std::fabs(g[q]) > 16 * eps * scale) done = false;
    }
    if (done) return c;
    Mat H = Mat::Zero(k, k);
    for (int s = 0; s < m; ++s) {
      for (int a = 0; a < k; ++a) {
        for (int b = 0; b < k; ++b) H(a, b) += sys.nu[s][R[a]] * sys.nu[s][R[b]] * c[s];
      }
    }
    const Vec d = H.ldlt().solve(-g);
    // Armijo's test; near the solution G no longer resolves the decrease, and
    // a step that shrinks the residual is taken instead.
    const Real G0 = objective(x, c), slope = g.dot(d);
    Real t = 1;
    Vec next = x + d;
    for (int halving = 0; halving < 200; ++halving) {
      next = x + t * d;
      const std::vector<Real> cn = concentrations(next);
      const Real Gn = objective(next, cn);
      if (std::isfinite(Gn) && (Gn <= G0 + 1e-4L * t * slope || gradient(cn).norm() < g.norm())) break;
      t /= 2;
    }
    x = next;
  }
  throw std::runtime_error("the reference speciation did not converge");
}

// The system at point p of an engine's tables: the purity-corrected totals of
// its reagents, as the engine forms them, and its species and constants.
inline EquilibriumSystem SystemAtPoint(const Engine& E, int p) {
  EquilibriumSystem sys;
  sys.nu.assign(E.NumSpecies, std::vector<int>(E.NumReactants, 0));
  for (int s = 1; s <= E.NumSpecies; ++s) {
    for (int j = 1; j <= E.NumReactants; ++j) sys.nu[s - 1][j - 1] = E.Stoich(s, j);
    sys.lgBeta.push_back(E.LgBeta[s]);
  }
  sys.T.assign(E.NumReactants, 0);
  for (int i = 1; i <= E.NumReagents; ++i) {
    const Real c = E.FitPurity[i] == 1 ? E.TotalConc(p, i) * E.ReagentPurity[i] : E.TotalConc(p, i);
    for (int j = 1; j <= E.NumReactants; ++j) sys.T[j - 1] += E.Stoich(E.ReagentSpecies[i], j) * c;
  }
  return sys;
}

}  // namespace svx::test

#include "Statistics.h"

#include <cmath>
#include <string>

#include "Errors.h"
#include "ExpLn.h"
#include "MassBalanceSimplex.h"
#include "NumText.h"
#include "Objective.h"
#include "Speciation.h"
#include "Svd.h"

namespace svx {

namespace {

void Line(Engine& E, const std::string& text = std::string()) {
  CheckFloatFaults();
  E.OutFile.WriteLn(text);
}

void SingularColumnNotice(Engine& E, int s, int species) {
  Line(E);
  Line(E, std::string(39, '!'));
  Line(E, "Jacobian for BETA(" + IntText(s, 2) + ") is singular.");
  Line(E, "The Log(BETA) Values:");
  for (int i = 1; i <= species; ++i) Line(E, "lgBETA(" + IntText(i, 2) + ") = " + SciText(E.LgBeta[i], 15));
  Line(E);
}

// The sensitivities g_t = sum_j Stoich[t][j] * dL_j / d ln BETA_s of a state
// (the twin's C over its n reactants and m species), from the linearised mass
// balances sum_j M_ij x_j = -Stoich[s][i] * C_s, M_ij = sum_t Stoich[t][i]
// Stoich[t][j] C_t, over the reactants of the point's set: an absent reactant
// does not move (x_j = 0), and its empty row would make M singular.
// M does not depend on s: it is built and factored once per state, on the
// first fitted lgBETA that needs it, and each s only substitutes.
class LgBetaSensitivity {
 public:
  LgBetaSensitivity(const SpeciationTwin& tw, const ReactantSet& set) : tw_(tw), set_(set) {}

  // Leaves x in SolveVector[1..n]; false when M is not positive definite.
  bool Solve(Engine& E, int s) {
    if (state_ == State::NotBuilt) Factor(E);
    if (state_ == State::Singular) return false;
    const int np = set_.Count;
    for (int a = 1; a <= np; ++a) E.SolveVector[a] = -E.Stoich(s, set_.Reactant[a]) * tw_.C[s];
    if (np > 0) CholeskySubstitute(E, static_cast<byte>(np));
    if (set_.Reduced) {
      // Back to reactant numbers, from the top: Reactant[a] >= a.
      int a = np;
      for (int j = tw_.n; j >= 1; --j) {
        if (a >= 1 && set_.Reactant[a] == j) {
          E.SolveVector[j] = E.SolveVector[a];
          --a;
        } else {
          E.SolveVector[j] = 0;
        }
      }
    }
    return true;
  }

 private:
  enum class State { NotBuilt, Factored, Singular };

  void Factor(Engine& E) {
    const int np = set_.Count;
    const Table1<extended, MaxSpecies>& C = tw_.C;
    int idx = 0;
    for (int a = 1; a <= np; ++a) {
      const int i = set_.Reactant[a];
      for (int b = 1; b <= a; ++b) {
        const int j = set_.Reactant[b];
        extended sum = 0;
        for (int t = 1; t <= tw_.m; ++t) sum += E.Stoich(t, j) * E.Stoich(t, i) * C[t];
        E.PackedMatrix[++idx] = sum;
      }
    }
    state_ = State::Factored;
    if (np > 0) {
      CholeskyFactor(E, static_cast<byte>(np));
      if (E.SolveError != 0) state_ = State::Singular;
    }
  }

  const SpeciationTwin& tw_;
  const ReactantSet& set_;
  State state_ = State::NotBuilt;
};

extended Sensitivity(const Engine& E, int t, int n) {
  extended g = 0;
  for (int j = 1; j <= n; ++j) g += E.Stoich(t, j) * E.SolveVector[j];
  return g;
}

}  // namespace

int JacobianColumns(const Engine& E) {
  int n = 0;
  for (int b = 1; b <= E.NumBlocks; ++b) {
    for (int s = 1; s <= E.NumSpecies; ++s) {
      if (E.FitAddValue(s, b) == 1) ++n;
    }
  }
  for (int s = 1; s <= E.NumSpecies; ++s) {
    if (E.FitLgBeta[s] == 1) ++n;
  }
  for (int b = 1; b <= E.NumBlocks; ++b) {
    if (E.FitOffset[b] == 1) ++n;
  }
  return n;
}

int JacobianRow(Engine& E, int b, int p, extended Y) {
  const int n = JacobianColumns(E);
  if (n > MaxFitParams) return n;
  for (int k = 1; k <= n; ++k) E.Jacobian(p, k) = 0;

  const extended sw = std::sqrt(E.BlockWeight[b]);
  const extended X = E.PointScale[p];
  const extended Xprev = E.PrevPointScale[p];
  const bool diff = E.DiffY[b] == 1;
  const bool type1 = E.DataType[b] == 1;
  const bool type8 = E.DataType[b] == 8;
  const int cs = E.CalciSpecies;
  // dYcalc/dY: the logarithm of a type-1 block (a DiffY block takes Y itself),
  // and with the factor a of the species sum the type-1 factor T1.
  const extended dT = (type1 && !diff) ? -E.BlockFactor[b] / (Y * E.Ln10) : 1;
  const extended fwd = type1 ? dT * E.BlockParamA[b] : dT;

  auto addValueColumn = [&](int s) {
    const extended c = E.SpeciesConc[s];
    extended d = type8 ? (c > 0 ? X * Ln(c) / E.Ln10 : 0) : X * c;
    d *= fwd;
    if (diff && s <= cs) d -= Xprev * E.PrevSpeciesConc[s];
    return sw * d;
  };

  // Additive values.
  int k = 0;
  for (int b2 = 1; b2 <= E.NumBlocks; ++b2) {
    for (int s = 1; s <= E.NumSpecies; ++s) {
      if (E.FitAddValue(s, b2) != 1) continue;
      ++k;
      if (b2 == b) E.Jacobian(p, k) = addValueColumn(s);
    }
  }

  // lgBETA, through the linearised mass balances of the point.
  const int lgFirst = k + 1;
  const SpeciationTwin now = PointTwin(E);
  ReactantSet nowSet;
  FindReactantSet(E, now, nowSet);
  LgBetaSensitivity nowSensitivity(now, nowSet);
  for (int s = 1; s <= E.NumSpecies; ++s) {
    if (E.FitLgBeta[s] != 1) continue;
    ++k;
    if (!nowSensitivity.Solve(E, s)) {
      SingularColumnNotice(E, s, E.NumSpecies);
      continue;
    }
    extended sum = 0;
    if (type8) {
      // d(ln C_t)/d lgBETA_s = Ln10 (delta_ts + g_t), over the species of the property.
      for (int t = 1; t <= E.NumSpecies; ++t) {
        if (E.SpeciesConc[t] <= 0) continue;
        sum += E.AddValue(t, b) * ((t == s ? 1 : 0) + Sensitivity(E, t, E.NumReactants));
      }
      sum *= X;
    } else {
      sum = E.AddValue(s, b) * E.SpeciesConc[s];
      for (int t = 1; t <= E.NumSpecies; ++t) {
        sum += E.AddValue(t, b) * E.SpeciesConc[t] * Sensitivity(E, t, E.NumReactants);
      }
      sum *= E.Ln10 * X;
    }
    E.Jacobian(p, k) = sw * fwd * sum;
  }
  if (diff) {
    const int cr = E.CalciReactants;
    const SpeciationTwin before = PrevPointTwin(E);
    ReactantSet beforeSet;
    FindReactantSet(E, before, beforeSet);
    LgBetaSensitivity beforeSensitivity(before, beforeSet);
    k = lgFirst - 1;
    for (int s = 1; s <= E.NumSpecies; ++s) {
      if (E.FitLgBeta[s] != 1) continue;
      ++k;
      if (s > cs) continue;
      if (!beforeSensitivity.Solve(E, s)) {
        SingularColumnNotice(E, s, cs);
        E.Jacobian(p, k) = 0;
        continue;
      }
      extended sum = E.AddValue(s, b) * E.PrevSpeciesConc[s];
      for (int t = 1; t <= cs; ++t) {
        sum += E.AddValue(t, b) * E.PrevSpeciesConc[t] * Sensitivity(E, t, cr);
      }
      E.Jacobian(p, k) -= sw * E.Ln10 * Xprev * sum;
    }
  }

  // Block parameters: the offset, or the factor a of a type-1 block.
  for (int b2 = 1; b2 <= E.NumBlocks; ++b2) {
    if (E.FitOffset[b2] != 1) continue;
    ++k;
    if (b2 != b) continue;
    if (type1) {
      extended sum = 0;
      for (int s = 1; s <= E.NumSpecies; ++s) sum += E.SpeciesConc[s] * E.AddValue(s, b);
      E.Jacobian(p, k) = sw * dT * X * sum;
    } else {
      E.Jacobian(p, k) = sw * dT;
    }
  }

  // A linked additive value of this block moves with its master.
  for (int s = 1; s <= E.NumSpecies; ++s) {
    const byte flag = E.FitAddValue(s, b);
    if (flag < 2) continue;
    const int m = flag / 10;
    if (m >= 1 && m <= n) E.Jacobian(p, m) += addValueColumn(s);
  }
  CheckFloatFaults();
  return n;
}

void CalcParamStatistics(Engine& E) {
  ClearFloatFaults();
  E.Ln10 = Ln(10.0L);

  int N = 0;
  for (int b = 1; b <= E.NumBlocks; ++b) N += E.BlockPoints[b];
  // NFit = 0: nothing was fitted (a single calculation fits nothing, whatever
  // is flagged), so there are no columns and only Ycalc is recalculated.
  int n = E.NFit > 0 ? JacobianColumns(E) : 0;

  if (N <= MaxPoints) {
    // s0 comes from the sum of squares that the fit minimises.
    extended weightedSSR = 0;
    int p = 0;
    for (int b = 1; b <= E.NumBlocks; ++b) {
      extended ssr = 0;
      for (int i = 1; i <= E.BlockPoints[b]; ++i) {
        ++p;
        const extended Y = CalcPointValue(E, b, p, i);
        const extended r = E.Yexp[p] - E.Ycalc[p];
        ssr += r * r;
        if (n > 0) n = JacobianRow(E, b, p, Y);
      }
      weightedSSR += E.BlockWeight[b] * ssr;
    }
    E.WeightedSSR = weightedSSR;
  }

  if (n > MaxFitParams) {
    Line(E);
    Line(E, std::string(63, '!'));
    Line(E, "Without standard deviations calculations for fitted parameters.");
    Line(E, "Too many fitted parameters.");
  }
  if (N > MaxPoints) {
    Line(E);
    Line(E, std::string(63, '!'));
    Line(E, "Without standard deviations calculations for fitted parameters.");
    Line(E, "Too many experimental points.");
  }
  if (n > MaxFitParams || N > MaxPoints || n == 0) return;

  const extended s0 = n < N ? std::sqrt(E.WeightedSSR / (N - n)) : 0;

  if (N > 0) {
    SVD(E, static_cast<word>(N), static_cast<word>(n));
  } else {
    for (int i = 1; i <= n; ++i) E.SvdW[i] = 0;
    E.SolveError = 0;
  }
  if (E.SolveError != 0) {
    Line(E);
    Line(E, std::string(55, '!'));
    Line(E, "Standard deviations Calculations for fitted parameters:");
    Line(E, "Trouble by using subroutine  SVD.");
    Line(E);
  }

  extended wmax = 0;
  for (int i = 1; i <= n; ++i) {
    if (E.SvdW[i] > wmax) wmax = E.SvdW[i];
  }
  const extended thr = E.Eps * wmax;

  std::string values;
  bool unique = true;
  for (int i = 1; i <= n; ++i) {
    values += FixedText(E.SvdW[i], 12, 4);
    if (!(E.SvdW[i] > thr)) unique = false;
  }
  Line(E, "Singular values for fitted parameters:");
  Line(E, values);
  Line(E);

  if (unique) {
    if (E.OneByOne == 1) {
      Line(E, "Variables are fitted one by one:");
      Line(E, IntText(E.OneByOneCycles) + " cycles,");
      Line(E, "value of fitted Function: " + E.FitFunText);
    }
    Line(E);
    Line(E, " O'k. The solution vector is an unique: RANK= " + IntText(n, 2));
    Line(E);
  }

  if (n >= N) {
    for (int i = 1; i <= n; ++i) E.SvdW[i] = 0;
    return;
  }

  // Covariance sum_k V_ik V_jk / W_k^2 over the singular values above the
  // rank threshold that can be inverted; the others count as 0, as they do in
  // the rank test. A quantity with a component in the direction of one of
  // them is not determined by the data: it gets no standard deviation and no
  // correlations.
  auto inverted = [thr](extended w) {
    return std::fabs(w) > thr && std::fabs(w) >= SmallestInvertedSingularValue;
  };
  for (int j = 1; j <= n; ++j) {
    for (int k = 1; k <= n; ++k) {
      const extended w = E.SvdW[k];
      E.SvdU(j, k) = inverted(w) ? E.SvdV(j, k) / (w * w) : 0;
    }
  }
  for (int i = 1; i <= n; ++i) {
    bool determined = true;
    for (int k = 1; k <= n; ++k) {
      if (!inverted(E.SvdW[k]) && std::fabs(E.SvdV(i, k)) > DirectionTol) determined = false;
    }
    for (int j = 1; j <= i; ++j) {
      extended cov = 0;
      for (int k = 1; k <= n; ++k) cov += E.SvdV(i, k) * E.SvdU(j, k);
      E.Jacobian(i, j) = cov;
      E.Jacobian(j, i) = cov;
    }
    E.SvdWork[i] = determined && E.Jacobian(i, i) > 0 ? std::sqrt(E.Jacobian(i, i)) : 0;
  }
  for (int i = 1; i <= n; ++i) E.SvdW[i] = s0 * E.SvdWork[i];
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      const extended d = E.SvdWork[i] * E.SvdWork[j];
      E.Jacobian(i, j) = d > 0 ? E.Jacobian(i, j) / d : 0;
    }
  }

  Line(E);
  Line(E, "Correlation coefficients between fitted parameters:");
  for (int i = 1; i <= n; ++i) {
    std::string row;
    for (int j = 1; j <= i; ++j) row += FixedText(E.Jacobian(i, j), 6, 3) + " ";
    Line(E, row);
  }
}

}  // namespace svx

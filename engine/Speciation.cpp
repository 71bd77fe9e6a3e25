#include "Speciation.h"

#include <cmath>

#include "Errors.h"
#include "ExpLn.h"
#include "MassBalanceSimplex.h"
#include "NumText.h"

namespace svx {

void CholeskyFactor(Engine& E, byte n) {
  auto& A = E.PackedMatrix;
  E.SolveError = 0;
  // One element is divided by directly in the substitution: no factor, no pivot test.
  if (n <= 1) return;
  if (n == 2) {
    // The general steps below for two reactants, written out: the common case.
    if (!std::isgreater(A[1], 0.0L)) {
      E.SolveError = 1;
      return;
    }
    A[1] = 1.0L / std::sqrt(A[1]);
    A[2] = A[2] * A[1];
    const extended s = A[3] - A[2] * A[2];
    if (!std::isgreater(s, 0.0L)) {
      E.SolveError = 1;
      return;
    }
    A[3] = 1.0L / std::sqrt(s);
    return;
  }
  // Row i starts after i(i-1)/2 elements; the diagonal keeps 1/L(i,i) so
  // that both substitutions only multiply.
  for (int i = 1; i <= n; ++i) {
    const int ri = i * (i - 1) / 2;
    for (int j = 1; j <= i; ++j) {
      const int rj = j * (j - 1) / 2;
      extended s = A[ri + j];
      for (int k = 1; k < j; ++k) s -= A[ri + k] * A[rj + k];
      if (j == i) {
        // Not positive, or not a number (a quiet test: a NaN raises nothing here).
        if (!std::isgreater(s, 0.0L)) {
          E.SolveError = 1;
          return;
        }
        A[ri + i] = 1.0L / std::sqrt(s);
      } else {
        A[ri + j] = s * A[rj + j];
      }
    }
  }
}

void CholeskySubstitute(Engine& E, byte n) {
  const auto& A = E.PackedMatrix;
  auto& b = E.SolveVector;
  if (n == 0) return;
  if (n == 1) {
    b[1] = b[1] / A[1];
    return;
  }
  if (n == 2) {
    b[1] = b[1] * A[1];
    b[2] = (b[2] - A[2] * b[1]) * A[3];
    b[2] = b[2] * A[3];
    b[1] = (b[1] - A[2] * b[2]) * A[1];
    return;
  }
  b[1] = b[1] * A[1];
  for (int i = 2; i <= n; ++i) {
    const int ri = i * (i - 1) / 2;
    extended s = b[i];
    for (int k = 1; k < i; ++k) s -= A[ri + k] * b[k];
    b[i] = s * A[ri + i];
  }
  b[n] = b[n] * A[n * (n + 1) / 2];
  for (int i = n - 1; i >= 1; --i) {
    extended s = b[i];
    for (int k = n; k >= i + 1; --k) s -= A[k * (k - 1) / 2 + i] * b[k];
    b[i] = s * A[i * (i + 1) / 2];
  }
}

void CholeskySolve(Engine& E, byte n) {
  CholeskyFactor(E, n);
  if (E.SolveError == 0) CholeskySubstitute(E, n);
}

namespace {

constexpr int MaxNewtonPasses = 999;
constexpr extended StepReuseLimit = 0.17L;
// Machine epsilon of the 64-bit significand.
constexpr extended ExtendedEps = 1.0L / 9223372036854775808.0L;  // 2^-63
constexpr extended RoundingFloorFactor = 64 * ExtendedEps;

void WriteFallbackNoteHead(Engine& E, const SpeciationTwin& tw) {
  E.OutFile.WriteLn(std::string("=== ") + tw.Name + " ===");
}

void WriteInconsistencyNote(Engine& E, const SpeciationTwin& tw, int pass) {
  WriteFallbackNoteHead(E, tw);
  E.OutFile.WriteLn("Mass balance equations are not consistent for point " +
                    IntText(E.CurPoint, 4) + " and current iteration " + IntText(pass, 3));
  for (int s = 1; s <= tw.m; ++s) {
    E.OutFile.WriteLn("lgBETA(" + IntText(s, 2) + ") = " + SciText(E.LgBeta[s], 15) + "  C(" +
                      IntText(s, 2) + ") = " + SciText(tw.C[s], 15));
  }
  E.OutFile.WriteLn("Mass balance is calculated by simplex method...");
}

void WriteNonConvergenceNote(Engine& E, const SpeciationTwin& tw) {
  WriteFallbackNoteHead(E, tw);
  E.OutFile.WriteLn("Convergence is not reached for point " + IntText(E.CurPoint, 4) +
                    " and max cycle number " + IntText(MaxNewtonPasses, 5));
  E.OutFile.WriteLn("Mass balance is calculated by simplex method...");
}

void WriteZeroTotalLine(Engine& E, const SpeciationTwin& tw, int j) {
  E.OutFile.WriteLn(std::string("Error in input of basis (Procedure ") + tw.Name + "):  " + "Co(" +
                    IntText(j) + ")=" + SciText(tw.T[j], 15));
}

bool MakesAnalyticStart(const Engine& E) { return E.CalcMode > 1 && E.ReuseFreeConc != -1; }

void ShortSearch(Engine& E, const SpeciationTwin& tw) { SimplexMassBalance(E, tw, 10); }

void FallBack(Engine& E, const SpeciationTwin& tw) { SimplexMassBalance(E, tw, 300); }

// H = 1 / sum(1/T_j) over the non-zero totals of the set, in the product form
// P / sum(P / T_j); each start is ln(T_j - 0.75 H). Where H or a T_j - 0.75 H
// is not a finite positive number (a total of 0 or less, an empty sum), the
// point starts from the short search instead; false then. A point that cannot
// be solved takes the logarithm anyway, and its fault leaves at the check point.
bool AnalyticStart(Engine& E, const SpeciationTwin& tw, const ReactantSet& set) {
  for (int j = 1; j <= tw.n; ++j) {
    if (tw.T[j] == 0) WriteZeroTotalLine(E, tw, j);
  }
  CheckFloatFaults();  // a fault from before the start is not the start's
  const int n = set.Count;
  extended P = 1;
  for (int k = 1; k <= n; ++k) {
    const int j = set.Reactant[k];
    if (tw.T[j] != 0) P *= tw.T[j];
  }
  extended sum = 0;
  for (int k = 1; k <= n; ++k) {
    const int j = set.Reactant[k];
    if (tw.T[j] != 0) sum += P / tw.T[j];
  }
  const extended H = P / sum;
  extended start[MaxReactants + 1];
  bool defined = std::isfinite(H) && H > 0;
  for (int k = 1; k <= n; ++k) {
    const int j = set.Reactant[k];
    start[k] = tw.T[j] - 0.75L * H;
    if (!(std::isfinite(start[k]) && start[k] > 0)) defined = false;
  }
  if (!defined && !set.Unsolvable) {
    ClearFloatFaults();  // of H, which is not used
    ShortSearch(E, tw);
    return false;
  }
  for (int k = 1; k <= n; ++k) tw.L[set.Reactant[k]] = Ln(start[k]);
  CheckFloatFaults();
  return true;
}

enum class NewtonEnd { Converged, NotPositiveDefinite, NotConverged, Fault };

struct NewtonResult {
  NewtonEnd End;
  int Pass;  // the pass that ended the iteration
};

// Newton passes from L over the reactants of the set. Per pass:
// C_s = exp(a_s), a_s = ln10 lgBETA_s + sum_j nu_sj L_j; the residuals
// r_j = T_j - sum_s nu_sj C_s; M = sum_s nu_s nu_s^T C_s; M d = r.
// Reactant j passes when |d_j| <= Tol |L_j|, or when r_j is at the rounding
// floor of its sums, |r_j| <= 64 eps sum_s |nu_sj| C_s max(1, |a_s|): near an
// equivalence point a total is a small difference of large sums, and its
// step can stay a few rounding units above Tol |L_j| for good.
// A floating-point fault or a step that is not finite ends the passes without
// leaving here, except at a point that cannot be solved, where it leaves as
// before. The sums run over the non-zero terms of the model; an exponent is
// taken whole when an L or a constant part is not finite (0 times it is not 0).
// After the short search C already holds exp(a_s) of L (its last evaluation is
// of L, with these terms, and raised no fault): the first pass takes it over.
NewtonResult NewtonPasses(Engine& E, const SpeciationTwin& tw, const ReactantSet& set, bool searched) {
  const int n = tw.n, m = tw.m;
  const int np = set.Count;
  const extended Tol = static_cast<extended>(np) * 1e-18L;
  const SpeciationTerms& terms = TermsOf(E, tw, set);
  extended lnBeta[MaxSpecies + 1];
  const bool finiteLnBeta = ExponentConstants(E, m, lnBeta);
  extended scaled[MaxSpecies + 1];  // C_s max(1, |a_s|)
  extended residual[MaxReactants + 1];
  extended roundingFloor[MaxReactants + 1];
  bool allPassed = false;
  for (int pass = 1; pass <= MaxNewtonPasses; ++pass) {
    const bool finite = finiteLnBeta && AllFinite(tw.L, n);
    for (int s = 1; s <= m; ++s) {
      if (terms.Out(s)) {
        tw.C[s] = 0;
        scaled[s] = 0;
        continue;
      }
      const extended a = Exponent(E, tw, terms, lnBeta, finite, s);
      const extended c = pass == 1 && searched ? tw.C[s] : Exp(a);
      tw.C[s] = c;
      const extended magnitude = std::fabs(a);
      scaled[s] = magnitude > 1 ? c * magnitude : c;
    }
    if (FloatFaultRaised()) {
      if (set.Unsolvable) CheckFloatFaults();
      return {NewtonEnd::Fault, pass};
    }
    if (allPassed) return {NewtonEnd::Converged, pass};

    for (int k = 1; k <= np; ++k) {
      const int j = set.Reactant[k];
      extended sum = 0, bound = 0;
      for (const SpeciationTerms::Term& t : terms.Balance(k)) {
        sum += t.Nu * tw.C[t.Index];
        bound += t.AbsNu * scaled[t.Index];
      }
      residual[k] = tw.T[j] - sum;
      roundingFloor[k] = RoundingFloorFactor * bound;
      E.SolveVector[k] = residual[k];
    }

    const int entries = np * (np + 1) / 2;
    for (int idx = 1; idx <= entries; ++idx) {
      extended sum = 0;
      for (const SpeciationTerms::Term& t : terms.Matrix(idx)) sum += t.Nu * tw.C[t.Index];
      E.PackedMatrix[idx] = sum;
    }

    CholeskySolve(E, static_cast<byte>(np));
    if (E.SolveError != 0) return {NewtonEnd::NotPositiveDefinite, pass};

    allPassed = true;
    for (int k = 1; k <= np; ++k) {
      const int j = set.Reactant[k];
      const extended d = E.SolveVector[k];
      if (!set.Unsolvable && !std::isfinite(d)) return {NewtonEnd::Fault, pass};
      const bool stepSmall = !(std::fabs(d) > Tol * std::fabs(tw.L[j]));
      const bool atFloor = std::fabs(residual[k]) <= roundingFloor[k];
      if (!stepSmall && !atFloor) allPassed = false;
      tw.L[j] += d;
    }
  }
  return {NewtonEnd::NotConverged, MaxNewtonPasses};
}

void Speciate(Engine& E, const SpeciationTwin& tw) {
  const int m = tw.m;

  MassBalanceTotals(E, tw);
  ReactantSet set;
  FindReactantSet(E, tw, set);

  // Nothing to solve: no reagent at the point, or a model without reactants.
  // Nothing is in solution, and the analytic start would divide by an empty sum.
  // The logarithms are kept, so that a later start from them stays finite.
  if (set.Count == 0) {
    if (MakesAnalyticStart(E)) {
      for (int j = 1; j <= tw.n; ++j) WriteZeroTotalLine(E, tw, j);
    }
    for (int s = 1; s <= m; ++s) tw.C[s] = 0;
    return;
  }
  FloorAbsentReactants(tw, set);

  bool fromSearch = true;
  if (E.CalcMode <= 1) {
    ShortSearch(E, tw);
  } else if (E.ReuseFreeConc == -1) {
    CheckFloatFaults();  // a fault from before the start is not the passes'
    fromSearch = false;
  } else {
    fromSearch = !AnalyticStart(E, tw, set);
    if (E.Step < StepReuseLimit) E.ReuseFreeConc = -1;
  }

  NewtonResult result = NewtonPasses(E, tw, set, fromSearch);
  if (result.End == NewtonEnd::Converged) return;
  // A start from the previous solution or the analytic start can lie where
  // Newton's step diverges: the point is solved once more from the search.
  if (!fromSearch && !set.Unsolvable) {
    ClearFloatFaults();
    ShortSearch(E, tw);
    result = NewtonPasses(E, tw, set, true);
    if (result.End == NewtonEnd::Converged) return;
  }
  if (!set.Unsolvable) ClearFloatFaults();  // of the failed passes

  if (E.SimplexFallbackNoted != 1) {
    if (result.End == NewtonEnd::NotPositiveDefinite) {
      WriteInconsistencyNote(E, tw, result.Pass);
    } else {
      WriteNonConvergenceNote(E, tw);
    }
    E.SimplexFallbackNoted = 1;
  }
  FallBack(E, tw);
}

void SpeciateChecked(Engine& E, const SpeciationTwin& tw) {
  Speciate(E, tw);
  CheckFloatFaults();
}

}  // namespace

void CALC(Engine& E) { SpeciateChecked(E, PointTwin(E)); }

void CALCI(Engine& E) { SpeciateChecked(E, PrevPointTwin(E)); }

}  // namespace svx

#include "MassBalanceSimplex.h"

#include <cmath>
#include <limits>

#include "Errors.h"
#include "ExpLn.h"

namespace svx {

SpeciationTwin PointTwin(Engine& E) {
  return {E.NumReactants, E.NumSpecies,
          E.TotalConc,    E.ReactantTotal,
          E.LnFreeConc,   E.SpeciesConc,
          "CALC",         "Invalid floating point operation at the calculations"};
}

SpeciationTwin PrevPointTwin(Engine& E) {
  return {E.CalciReactants, E.CalciSpecies,
          E.PrevTotalConc,  E.PrevReactantTotal,
          E.PrevLnFreeConc, E.PrevSpeciesConc,
          "CALCI",          "Invalid floating point operation at the conc. calculations."};
}

void MassBalanceTotals(Engine& E, const SpeciationTwin& tw) {
  const int p = E.CurPoint;
  for (int i = 1; i <= E.NumReagents; ++i) {
    // A purity whose flag is not 1 is not applied, whatever its value.
    E.SolveVector[i] = E.FitPurity[i] == 1 ? tw.Totals(p, i) * E.ReagentPurity[i] : tw.Totals(p, i);
  }
  for (int j = 1; j <= tw.n; ++j) {
    extended t = 0;
    for (int i = 1; i <= E.NumReagents; ++i) {
      t += static_cast<extended>(E.Stoich(E.ReagentSpecies[i], j)) * E.SolveVector[i];
    }
    tw.T[j] = t;
  }
}

void FullReactantSet(int n, ReactantSet& set) {
  set.Count = n;
  for (int j = 1; j <= n; ++j) set.Reactant[j] = static_cast<byte>(j);
  set.Reduced = false;
  set.Unsolvable = false;
}

namespace {

// A coefficient of reactant j below 0 in a species still in the model.
bool HasNegativeCoefficient(const Engine& E, const SpeciationTwin& tw, const ReactantSet& set, int j) {
  for (int s = 1; s <= tw.m; ++s) {
    if (E.Stoich(s, j) < 0 && !(set.Reduced && set.SpeciesOut[s])) return true;
  }
  return false;
}

}  // namespace

void FindReactantSet(const Engine& E, const SpeciationTwin& tw, ReactantSet& set) {
  const int n = tw.n;
  bool anyZero = false, anyNegative = false;
  for (int j = 1; j <= n; ++j) {
    if (tw.T[j] == 0) anyZero = true;
    if (tw.T[j] < 0) anyNegative = true;
  }
  FullReactantSet(n, set);
  if (!anyZero && !anyNegative) return;

  if (anyZero) {
    bool absent[MaxReactants + 1] = {};
    for (int s = 1; s <= tw.m; ++s) set.SpeciesOut[s] = false;
    set.Reduced = true;  // SpeciesOut is valid from here on
    for (bool dropped = true; dropped;) {
      dropped = false;
      for (int j = 1; j <= n; ++j) {
        if (absent[j] || tw.T[j] != 0 || HasNegativeCoefficient(E, tw, set, j)) continue;
        absent[j] = true;
        dropped = true;
        for (int s = 1; s <= tw.m; ++s) {
          if (E.Stoich(s, j) > 0) set.SpeciesOut[s] = true;
        }
      }
    }
    set.Count = 0;
    for (int j = 1; j <= n; ++j) {
      if (!absent[j]) set.Reactant[++set.Count] = static_cast<byte>(j);
    }
    set.Reduced = set.Count < n;
  }
  // A sum of positive terms cannot be negative: no free concentrations solve it.
  for (int k = 1; k <= set.Count; ++k) {
    const int j = set.Reactant[k];
    if (tw.T[j] < 0 && !HasNegativeCoefficient(E, tw, set, j)) set.Unsolvable = true;
  }
}

void FloorAbsentReactants(const SpeciationTwin& tw, const ReactantSet& set) {
  if (!set.Reduced) return;
  int k = 1;
  for (int j = 1; j <= tw.n; ++j) {
    if (k <= set.Count && set.Reactant[k] == j) {
      ++k;
    } else {
      tw.L[j] = LnFreeConcFloor();
    }
  }
}

bool SpeciationTerms::Matches(const Engine& E, const SpeciationTwin& tw, const ReactantSet& set) const {
  const int n = tw.n, m = tw.m;
  if (n != n_ || m != m_ || set.Count != set_.Count || set.Reduced != set_.Reduced) return false;
  for (int k = 1; k <= set.Count; ++k) {
    if (set.Reactant[k] != set_.Reactant[k]) return false;
  }
  if (set.Reduced) {
    for (int s = 1; s <= m; ++s) {
      if (set.SpeciesOut[s] != set_.SpeciesOut[s]) return false;
    }
  }
  const shortint* nu = stoich_.data();
  for (int s = 1; s <= m; ++s) {
    for (int j = 1; j <= n; ++j) {
      if (E.Stoich(s, j) != *nu++) return false;
    }
  }
  return true;
}

void SpeciationTerms::Build(const Engine& E, const SpeciationTwin& tw, const ReactantSet& set) {
  const int n = tw.n, m = tw.m, np = set.Count;
  n_ = n;
  m_ = m;
  set_ = set;
  stoich_.clear();
  for (int s = 1; s <= m; ++s) {
    for (int j = 1; j <= n; ++j) stoich_.push_back(E.Stoich(s, j));
  }
  for (int s = 1; s <= m; ++s) out_[s] = set.Reduced && set.SpeciesOut[s];

  auto start = [](Lists& l, int count) {
    l.Terms.clear();
    l.First.assign(static_cast<std::size_t>(count) + 2, 0);
  };
  auto add = [](Lists& l, int nu, int index) {
    if (nu != 0) l.Terms.push_back({static_cast<double>(nu), static_cast<double>(nu < 0 ? -nu : nu), index});
  };
  auto close = [](Lists& l, int x) { l.First[x] = static_cast<int>(l.Terms.size()); };

  start(exponent_, m);
  for (int s = 1; s <= m; ++s) {
    close(exponent_, s);
    if (out_[s]) continue;
    for (int j = 1; j <= n; ++j) add(exponent_, E.Stoich(s, j), j);
  }
  close(exponent_, m + 1);

  start(balance_, np);
  for (int k = 1; k <= np; ++k) {
    close(balance_, k);
    const int j = set.Reactant[k];
    for (int s = 1; s <= m; ++s) {
      if (!out_[s]) add(balance_, E.Stoich(s, j), s);
    }
  }
  close(balance_, np + 1);

  const int entries = np * (np + 1) / 2;
  start(matrix_, entries);
  int idx = 0;
  for (int i = 1; i <= np; ++i) {
    const int ri = set.Reactant[i];
    for (int k = 1; k <= i; ++k) {
      const int rk = set.Reactant[k];
      close(matrix_, ++idx);
      for (int s = 1; s <= m; ++s) {
        if (!out_[s]) add(matrix_, E.Stoich(s, ri) * E.Stoich(s, rk), s);
      }
    }
  }
  close(matrix_, entries + 1);
}

const SpeciationTerms& TermsOf(const Engine& E, const SpeciationTwin& tw, const ReactantSet& set) {
  // One model per twin: the two alternate at the points of difference data.
  thread_local SpeciationTerms terms[2];
  SpeciationTerms& t = terms[&tw.C == &E.PrevSpeciesConc ? 1 : 0];
  if (!t.Matches(E, tw, set)) t.Build(E, tw, set);
  return t;
}

bool ExponentConstants(const Engine& E, int m, extended* lnBeta) {
  bool finite = true;
  for (int s = 1; s <= m; ++s) {
    lnBeta[s] = E.Ln10 * E.LgBeta[s];
    if (!(std::fabs(lnBeta[s]) <= std::numeric_limits<extended>::max())) finite = false;
  }
  return finite;
}

namespace {

constexpr extended Reflection = 1.0L;
constexpr extended Contraction = 0.5L;
constexpr extended Expansion = 2.0L;
constexpr extended Shrink = 0.5L;

// What every evaluation of one call shares: the model's terms and the
// constant parts of the exponents.
struct DeviationTerms {
  DeviationTerms(const Engine& E, const SpeciationTwin& tw, const ReactantSet& set)
      : Terms(TermsOf(E, tw, set)), FiniteLnBeta(ExponentConstants(E, tw.m, LnBeta)) {}
  const SpeciationTerms& Terms;
  extended LnBeta[MaxSpecies + 1];
  bool FiniteLnBeta;
};

// C from L, and the sum of squared residuals of the mass balances of the set.
// The sums skip the zero coefficients while the values they multiply are
// finite; otherwise they are taken whole, so that 0 times an infinity is still
// the invalid operation it would be.
extended Deviation(const Engine& E, const SpeciationTwin& tw, const ReactantSet& set, const DeviationTerms& dt) {
  const int n = tw.n, m = tw.m;
  const SpeciationTerms& terms = dt.Terms;
  const bool finiteL = AllFinite(tw.L, n);
  bool finiteC = true;
  for (int s = 1; s <= m; ++s) {
    if (terms.Out(s)) {
      tw.C[s] = 0;
      continue;
    }
    tw.C[s] = Exp(Exponent(E, tw, terms, dt.LnBeta, finiteL && dt.FiniteLnBeta, s));
  }
  // Tested apart from the calls, which leave no register to keep the limit in.
  constexpr extended Largest = std::numeric_limits<extended>::max();
  for (int s = 1; s <= m; ++s) {
    if (!(tw.C[s] <= Largest)) finiteC = false;
  }
  extended d = 0;
  for (int k = 1; k <= set.Count; ++k) {
    const int j = set.Reactant[k];
    extended sum = 0;
    if (finiteC) {
      for (const SpeciationTerms::Term& t : terms.Balance(k)) sum += t.Nu * tw.C[t.Index];
    } else {
      for (int s = 1; s <= m; ++s) sum += static_cast<extended>(E.Stoich(s, j)) * tw.C[s];
    }
    const extended r = tw.T[j] - sum;
    d += r * r;
  }
  return d;
}

void CopyRow(MassBalanceWork& w, int to, int from, const ReactantSet& set) {
  for (int k = 1; k <= set.Count; ++k) {
    const int j = set.Reactant[k];
    w.MassBalanceVertices(to, j) = w.MassBalanceVertices(from, j);
  }
}

// The first evaluation is the only guarded one: its faults are shown and the
// run's files closed; the search then goes on, so a fault that x0 provokes
// recurs unguarded when vertex 1 is evaluated again. True when it raised no fault.
bool GuardedFirstEvaluation(Engine& E, const SpeciationTwin& tw, const ReactantSet& set, const DeviationTerms& dt,
                            MassBalanceWork& w) {
  static const char* const TryAgain =
      "Try another initial lgBETA values or fitting algorithm please.";
  ClearFloatFaults();
  try {
    w.MassBalanceValues[1] = Deviation(E, tw, set, dt);
    CheckFloatFaults();
    return true;
  } catch (const EInvalidOp&) {
    MessageDlg(E, tw.InvalidOpText, MsgKind::Information);
    MessageDlg(E, TryAgain, MsgKind::Information);
  } catch (const EDivByZero&) {
    MessageDlg(E, "Divide by zero at the conc. calculations.", MsgKind::Information);
    MessageDlg(E, TryAgain, MsgKind::Information);
  } catch (const ERangeError&) {
    MessageDlg(E, "Range Error at the conc. calculations", MsgKind::Information);
    MessageDlg(E, TryAgain, MsgKind::Information);
  } catch (const EOverflow&) {
    MessageDlg(E, "Owerflow at the conc. calculations", MsgKind::Information);
    MessageDlg(E, TryAgain, MsgKind::Information);
  } catch (const EExternalException&) {
    MessageDlg(E, "External exception at the fitting", MsgKind::Information);
  }
  CloseAllFiles(E);
  return false;
}

void EvaluateRow(Engine& E, const SpeciationTwin& tw, const ReactantSet& set, const DeviationTerms& dt,
                 MassBalanceWork& w, int row) {
  for (int k = 1; k <= set.Count; ++k) {
    const int j = set.Reactant[k];
    tw.L[j] = w.MassBalanceVertices(row, j);
  }
  w.MassBalanceValues[row] = Deviation(E, tw, set, dt);
  CheckFloatFaults();
}

// Row h := row `from`, then row h is evaluated. Its value is that of `from`
// bit for bit, and the L and C it would leave are those of the centroid's
// evaluation that ends every pass; so the value is taken over. Only while a
// fault flag stands (raised by a comparison since the last check point) is the
// row evaluated, so that the fault leaves from the same place as before.
void TakeRow(Engine& E, const SpeciationTwin& tw, const ReactantSet& set, const DeviationTerms& dt,
             MassBalanceWork& w, int h, int from) {
  CopyRow(w, h, from, set);
  if (FloatFaultRaised()) {
    EvaluateRow(E, tw, set, dt, w, h);
  } else {
    w.MassBalanceValues[h] = w.MassBalanceValues[from];
  }
}

}  // namespace

void MassBalanceDeviation(Engine& E, const SpeciationTwin& tw, const ReactantSet& set, MassBalanceWork& w,
                          int row) {
  const DeviationTerms dt(E, tw, set);
  EvaluateRow(E, tw, set, dt, w, row);
}

void MassBalanceDeviation(Engine& E, const SpeciationTwin& tw, MassBalanceWork& w, int row) {
  ReactantSet all;
  FullReactantSet(tw.n, all);
  MassBalanceDeviation(E, tw, all, w, row);
}

// Spendley's regular simplex: from vertex 1 = L, every other vertex steps p
// along one axis and q along the others toward smaller values, so that every
// edge has the length Step.
void BuildMassBalanceSimplex(Engine& E, const SpeciationTwin& tw, const ReactantSet& set, MassBalanceWork& w) {
  const int n = set.Count;
  const extended rn = n;
  const extended a = E.Step;
  const extended t = a / (std::sqrt(2.0L) * rn);
  const extended p = t * (std::sqrt(rn + 1) + rn - 1);
  const extended q = t * (std::sqrt(rn + 1) - 1);
  for (int k = 1; k <= n; ++k) {
    const int j = set.Reactant[k];
    w.MassBalanceVertices(1, j) = tw.L[j];
    for (int i = 2; i <= n + 1; ++i) w.MassBalanceVertices(i, j) = tw.L[j] - (k == i - 1 ? p : q);
  }
}

void BuildMassBalanceSimplex(Engine& E, const SpeciationTwin& tw, MassBalanceWork& w) {
  ReactantSet all;
  FullReactantSet(tw.n, all);
  BuildMassBalanceSimplex(E, tw, all, w);
}

void SimplexMassBalance(Engine& E, const SpeciationTwin& tw, word cap, MassBalanceWork& w) {
  auto& V = w.MassBalanceVertices;
  auto& Y = w.MassBalanceValues;

  MassBalanceTotals(E, tw);
  ReactantSet set;
  FindReactantSet(E, tw, set);
  for (int j = 1; j <= tw.n; ++j) {
    tw.L[j] = tw.T[j] > 0 ? Ln(MassBalanceStartFactor * tw.T[j]) : LnFreeConcFloor();
  }
  // A fault of the start itself is not the guarded evaluation's to catch.
  CheckFloatFaults();
  w.Cap = cap;
  w.Pass = 1;
  const DeviationTerms dt(E, tw, set);
  const bool x0Evaluated = GuardedFirstEvaluation(E, tw, set, dt, w);
  const int n = set.Count;
  if (n == 0) return;  // nothing to search: C is the constants' alone

  // Columns are reactant numbers; only those of the set are searched.
  auto column = [&set](int k) { return static_cast<int>(set.Reactant[k]); };
  BuildMassBalanceSimplex(E, tw, set, w);
  // Vertex 1 is x0, whose value stands. It is evaluated again only after a
  // fault of x0 or one that the simplex's arithmetic raised, which then leaves
  // from here as before.
  const int first = x0Evaluated && !FloatFaultRaised() ? 2 : 1;
  for (int i = first; i <= n + 1; ++i) EvaluateRow(E, tw, set, dt, w, i);

  const int c = n + 2, r = n + 3, e = n + 4;
  const extended invN = 1.0L / static_cast<extended>(n);
  for (;;) {
    int h = 1, l = 1;
    for (int i = 2; i <= n + 1; ++i) {
      if (Y[i] > Y[h]) h = i;
      if (Y[i] < Y[l]) l = i;
    }
    const extended Yh = Y[h], Yl = Y[l];
    w.Worst = h;
    w.Best = l;
    w.WorstValue = Yh;
    w.BestValue = Yl;

    for (int k = 1; k <= n; ++k) {
      const int j = column(k);
      extended sum = 0;
      for (int i = 1; i <= n + 1; ++i) sum += V(i, j);
      V(c, j) = (sum - V(h, j)) * invN;
    }
    for (int k = 1; k <= n; ++k) {
      const int j = column(k);
      V(r, j) = (1 + Reflection) * V(c, j) - Reflection * V(h, j);
    }
    EvaluateRow(E, tw, set, dt, w, r);
    const extended Yr = Y[r];

    if (Yr < Yl) {
      for (int k = 1; k <= n; ++k) {
        const int j = column(k);
        V(e, j) = (1 - Expansion) * V(c, j) + Expansion * V(r, j);
      }
      EvaluateRow(E, tw, set, dt, w, e);
      TakeRow(E, tw, set, dt, w, h, Y[e] < Yl ? e : r);
    } else {
      int s = h == 1 ? 2 : 1;
      for (int i = s + 1; i <= n + 1; ++i) {
        if (i != h && Y[i] > Y[s]) s = i;
      }
      const extended Ys = Y[s];
      if (Yr <= Ys) {
        TakeRow(E, tw, set, dt, w, h, r);
      } else {
        // A reflection better than the worst vertex replaces it before the
        // contraction, which is still measured against the old worst value.
        if (Yr <= Yh) CopyRow(w, h, r, set);
        for (int k = 1; k <= n; ++k) {
          const int j = column(k);
          V(e, j) = Contraction * V(h, j) + (1 - Contraction) * V(c, j);
        }
        EvaluateRow(E, tw, set, dt, w, e);
        if (Y[e] < Yh) {
          TakeRow(E, tw, set, dt, w, h, e);
        } else {
          for (int i = 1; i <= n + 1; ++i) {
            for (int k = 1; k <= n; ++k) {
              const int j = column(k);
              V(i, j) = (V(i, j) + V(l, j)) * Shrink;
            }
          }
          for (int i = 1; i <= n + 1; ++i) EvaluateRow(E, tw, set, dt, w, i);
        }
      }
    }

    // The result is the centroid of this pass, not the best vertex.
    EvaluateRow(E, tw, set, dt, w, c);
    ++w.Pass;
    if (w.Pass >= cap || std::sqrt(Yl) < 1e-18L) break;
  }
}

void SimplexMassBalance(Engine& E, const SpeciationTwin& tw, word cap) {
  MassBalanceWork w;
  SimplexMassBalance(E, tw, cap, w);
}

void SimplexMassBalance(Engine& E, word cap) { SimplexMassBalance(E, PointTwin(E), cap); }

void SimplexMassBalanceI(Engine& E, word cap) { SimplexMassBalance(E, PrevPointTwin(E), cap); }

}  // namespace svx

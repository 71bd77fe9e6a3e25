#include "MassBalanceSimplex.h"

#include <cmath>

#include "Errors.h"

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

namespace {

constexpr extended Reflection = 1.0L;
constexpr extended Contraction = 0.5L;
constexpr extended Expansion = 2.0L;
constexpr extended Shrink = 0.5L;

// C from L, and the sum of squared residuals of the mass balances of the set.
extended Deviation(const Engine& E, const SpeciationTwin& tw, const ReactantSet& set) {
  const int n = tw.n, m = tw.m;
  for (int s = 1; s <= m; ++s) {
    if (set.Reduced && set.SpeciesOut[s]) {
      tw.C[s] = 0;
      continue;
    }
    extended a = E.Ln10 * E.LgBeta[s];
    for (int j = 1; j <= n; ++j) a += static_cast<extended>(E.Stoich(s, j)) * tw.L[j];
    tw.C[s] = std::exp(a);
  }
  extended d = 0;
  for (int k = 1; k <= set.Count; ++k) {
    const int j = set.Reactant[k];
    extended sum = 0;
    for (int s = 1; s <= m; ++s) sum += static_cast<extended>(E.Stoich(s, j)) * tw.C[s];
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
// recurs unguarded when vertex 1 is evaluated again.
void GuardedFirstEvaluation(Engine& E, const SpeciationTwin& tw, const ReactantSet& set, MassBalanceWork& w) {
  static const char* const TryAgain =
      "Try another initial lgBETA values or fitting algorithm please.";
  ClearFloatFaults();
  try {
    w.MassBalanceValues[1] = Deviation(E, tw, set);
    CheckFloatFaults();
    return;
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
}

}  // namespace

void MassBalanceDeviation(Engine& E, const SpeciationTwin& tw, const ReactantSet& set, MassBalanceWork& w,
                          int row) {
  for (int k = 1; k <= set.Count; ++k) {
    const int j = set.Reactant[k];
    tw.L[j] = w.MassBalanceVertices(row, j);
  }
  w.MassBalanceValues[row] = Deviation(E, tw, set);
  CheckFloatFaults();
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
    tw.L[j] = tw.T[j] > 0 ? std::log(MassBalanceStartFactor * tw.T[j]) : LnFreeConcFloor();
  }
  // A fault of the start itself is not the guarded evaluation's to catch.
  CheckFloatFaults();
  w.Cap = cap;
  w.Pass = 1;
  GuardedFirstEvaluation(E, tw, set, w);
  const int n = set.Count;
  if (n == 0) return;  // nothing to search: C is the constants' alone

  // Columns are reactant numbers; only those of the set are searched.
  auto column = [&set](int k) { return static_cast<int>(set.Reactant[k]); };
  BuildMassBalanceSimplex(E, tw, set, w);
  for (int i = 1; i <= n + 1; ++i) MassBalanceDeviation(E, tw, set, w, i);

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
    MassBalanceDeviation(E, tw, set, w, r);
    const extended Yr = Y[r];

    if (Yr < Yl) {
      for (int k = 1; k <= n; ++k) {
        const int j = column(k);
        V(e, j) = (1 - Expansion) * V(c, j) + Expansion * V(r, j);
      }
      MassBalanceDeviation(E, tw, set, w, e);
      CopyRow(w, h, Y[e] < Yl ? e : r, set);
      MassBalanceDeviation(E, tw, set, w, h);
    } else {
      int s = h == 1 ? 2 : 1;
      for (int i = s + 1; i <= n + 1; ++i) {
        if (i != h && Y[i] > Y[s]) s = i;
      }
      const extended Ys = Y[s];
      if (Yr <= Ys) {
        CopyRow(w, h, r, set);
        MassBalanceDeviation(E, tw, set, w, h);
      } else {
        // A reflection better than the worst vertex replaces it before the
        // contraction, which is still measured against the old worst value.
        if (Yr <= Yh) CopyRow(w, h, r, set);
        for (int k = 1; k <= n; ++k) {
          const int j = column(k);
          V(e, j) = Contraction * V(h, j) + (1 - Contraction) * V(c, j);
        }
        MassBalanceDeviation(E, tw, set, w, e);
        if (Y[e] < Yh) {
          CopyRow(w, h, e, set);
          MassBalanceDeviation(E, tw, set, w, h);
        } else {
          for (int i = 1; i <= n + 1; ++i) {
            for (int k = 1; k <= n; ++k) {
              const int j = column(k);
              V(i, j) = (V(i, j) + V(l, j)) * Shrink;
            }
          }
          for (int i = 1; i <= n + 1; ++i) MassBalanceDeviation(E, tw, set, w, i);
        }
      }
    }

    // The result is the centroid of this pass, not the best vertex.
    MassBalanceDeviation(E, tw, set, w, c);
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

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

namespace {

constexpr extended Reflection = 1.0L;
constexpr extended Contraction = 0.5L;
constexpr extended Expansion = 2.0L;
constexpr extended Shrink = 0.5L;
constexpr extended LnFloor = 1e-18L;  // start value of a reactant without a positive total

// C from L, and the sum of squared residuals of the mass balances.
extended Deviation(const Engine& E, const SpeciationTwin& tw) {
  const int n = tw.n, m = tw.m;
  for (int s = 1; s <= m; ++s) {
    extended a = E.Ln10 * E.LgBeta[s];
    for (int j = 1; j <= n; ++j) a += static_cast<extended>(E.Stoich(s, j)) * tw.L[j];
    tw.C[s] = std::exp(a);
  }
  extended d = 0;
  for (int j = 1; j <= n; ++j) {
    extended sum = 0;
    for (int s = 1; s <= m; ++s) sum += static_cast<extended>(E.Stoich(s, j)) * tw.C[s];
    const extended r = tw.T[j] - sum;
    d += r * r;
  }
  return d;
}

void CopyRow(MassBalanceWork& w, int to, int from, int n) {
  for (int j = 1; j <= n; ++j) w.MassBalanceVertices(to, j) = w.MassBalanceVertices(from, j);
}

// The first evaluation is the only guarded one: its faults are shown and the
// run's files closed; the search then goes on, so a fault that x0 provokes
// recurs unguarded when vertex 1 is evaluated again.
void GuardedFirstEvaluation(Engine& E, const SpeciationTwin& tw, MassBalanceWork& w) {
  static const char* const TryAgain =
      "Try another initial lgBETA values or fitting algorithm please.";
  ClearFloatFaults();
  try {
    w.MassBalanceValues[1] = Deviation(E, tw);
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

void MassBalanceDeviation(Engine& E, const SpeciationTwin& tw, MassBalanceWork& w, int row) {
  for (int j = 1; j <= tw.n; ++j) tw.L[j] = w.MassBalanceVertices(row, j);
  w.MassBalanceValues[row] = Deviation(E, tw);
  CheckFloatFaults();
}

// Spendley's regular simplex: from vertex 1 = L, every other vertex steps p
// along one axis and q along the others toward smaller values, so that every
// edge has the length Step.
void BuildMassBalanceSimplex(Engine& E, const SpeciationTwin& tw, MassBalanceWork& w) {
  const int n = tw.n;
  const extended rn = n;
  const extended a = E.Step;
  const extended t = a / (std::sqrt(2.0L) * rn);
  const extended p = t * (std::sqrt(rn + 1) + rn - 1);
  const extended q = t * (std::sqrt(rn + 1) - 1);
  for (int j = 1; j <= n; ++j) w.MassBalanceVertices(1, j) = tw.L[j];
  for (int i = 2; i <= n + 1; ++i) {
    for (int j = 1; j <= n; ++j) w.MassBalanceVertices(i, j) = tw.L[j] - (j == i - 1 ? p : q);
  }
}

void SimplexMassBalance(Engine& E, const SpeciationTwin& tw, word cap, MassBalanceWork& w) {
  const int n = tw.n;
  auto& V = w.MassBalanceVertices;
  auto& Y = w.MassBalanceValues;

  MassBalanceTotals(E, tw);
  for (int j = 1; j <= n; ++j) {
    tw.L[j] = tw.T[j] > 0 ? std::log(MassBalanceStartFactor * tw.T[j]) : std::log(LnFloor);
  }
  // A fault of the start itself is not the guarded evaluation's to catch.
  CheckFloatFaults();
  w.Cap = cap;
  w.Pass = 1;
  GuardedFirstEvaluation(E, tw, w);
  if (n == 0) return;  // nothing to search: C is the constants' alone

  BuildMassBalanceSimplex(E, tw, w);
  for (int i = 1; i <= n + 1; ++i) MassBalanceDeviation(E, tw, w, i);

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

    for (int j = 1; j <= n; ++j) {
      extended sum = 0;
      for (int i = 1; i <= n + 1; ++i) sum += V(i, j);
      V(c, j) = (sum - V(h, j)) * invN;
    }
    for (int j = 1; j <= n; ++j) V(r, j) = (1 + Reflection) * V(c, j) - Reflection * V(h, j);
    MassBalanceDeviation(E, tw, w, r);
    const extended Yr = Y[r];

    if (Yr < Yl) {
      for (int j = 1; j <= n; ++j) V(e, j) = (1 - Expansion) * V(c, j) + Expansion * V(r, j);
      MassBalanceDeviation(E, tw, w, e);
      CopyRow(w, h, Y[e] < Yl ? e : r, n);
      MassBalanceDeviation(E, tw, w, h);
    } else {
      int s = h == 1 ? 2 : 1;
      for (int i = s + 1; i <= n + 1; ++i) {
        if (i != h && Y[i] > Y[s]) s = i;
      }
      const extended Ys = Y[s];
      if (Yr <= Ys) {
        CopyRow(w, h, r, n);
        MassBalanceDeviation(E, tw, w, h);
      } else {
        // A reflection better than the worst vertex replaces it before the
        // contraction, which is still measured against the old worst value.
        if (Yr <= Yh) CopyRow(w, h, r, n);
        for (int j = 1; j <= n; ++j) V(e, j) = Contraction * V(h, j) + (1 - Contraction) * V(c, j);
        MassBalanceDeviation(E, tw, w, e);
        if (Y[e] < Yh) {
          CopyRow(w, h, e, n);
          MassBalanceDeviation(E, tw, w, h);
        } else {
          for (int i = 1; i <= n + 1; ++i) {
            for (int j = 1; j <= n; ++j) V(i, j) = (V(i, j) + V(l, j)) * Shrink;
          }
          for (int i = 1; i <= n + 1; ++i) MassBalanceDeviation(E, tw, w, i);
        }
      }
    }

    // The result is the centroid of this pass, not the best vertex.
    MassBalanceDeviation(E, tw, w, c);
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

/*
 * Fits the packed FitVector by the Nelder–Mead simplex, which minimizes the WeightedSSR that
 * CalcObjective leaves. Rows 1..n+1 of SimplexVertices are the vertices and SimplexValues holds
 * their values. Rows n+2 to n+4 hold the centroid, the reflected point and an expansion or
 * contraction trial. Each Evaluate copies a row into FitVector and recomputes the whole model, so
 * the model holds the row evaluated last. A row copied over another must be evaluated again to
 * keep its value in step. SimplexMethod runs the fit through RunDriver, either on every flagged
 * quantity at once or in one-by-one cycles.
 */
#include "PLEX_EQ.h"

#include <cmath>

#include "Errors.h"
#include "ExpLn.h"
#include "NumText.h"
#include "Objective.h"
#include "OneByOne.h"
#include "ParamReport.h"
#include "RunDriver.h"

namespace svx {

namespace {

// Nelder–Mead coefficients.
constexpr extended kReflection = 1;
constexpr extended kContraction = 0.5L;
constexpr extended kExpansion = 2;
constexpr extended kShrink = 0.5L;

// Copies row i into FitVector, recomputes the system and keeps WeightedSSR as the row's value.
extended Evaluate(Engine& E, int i, int n) {
  for (int j = 1; j <= n; ++j) E.FitVector[j] = E.SimplexVertices(i, j);
  CalcObjective(E);
  E.SimplexValues[i] = E.WeightedSSR;
  return E.WeightedSSR;
}

void CopyRow(Engine& E, int to, int from, int n) {
  for (int j = 1; j <= n; ++j) E.SimplexVertices(to, j) = E.SimplexVertices(from, j);
}

// The fitted quantities as values, four items a line and one more line end after the last.
void WriteVariables(Engine& E, int n) {
  CheckFloatFaults();
  for (int i = 1; i <= n; ++i) {
    const extended x = E.FitVector[i];
    // Applies sinh, the inverse of the packing, so the values print as model quantities rather
    // than packed ones.
    const extended p = (Exp(x) - Exp(-x)) / 2;
    CheckFloatFaults();
    E.OutFile.Write("X(" + IntText(i, 2) + ")=" + SciText(p, 12) + " ");
    // A line ends after every fourth item, so with n = 4 the WriteLn after the loop adds an empty
    // line.
    if (i % 4 == 0) E.OutFile.WriteLn();
  }
  E.OutFile.WriteLn();
}

class SimplexMethod : public RunMethod {
 public:
  byte CalcMode() const override { return 2; }
  std::string MethodLine() const override {
    return "                           Fitting method: Simplex";
  }
  bool Prepare(Engine& E) override {
    E.ParamScale = 1;
    TransformParams(E, 1);
    // The packing happens before the test, so FitVector and NFit are set whatever is returned.
    return E.SingleStep != 1 && E.NFit != 0;
  }
  void Fit(Engine& E) override {
    if (E.OneByOne == 1) SaveOneByOneFlags(E, saved_);
    // With at most one quantity flagged 1, the cycles are bypassed and the whole packed vector is
    // fitted at once.
    if (E.OneByOne != 1 || saved_.NVar <= 1) {
      E.StageIncomplete = 1;
      SimplexFit(E);
      return;
    }
    E.OneByOneCycles = 0;
    RunOneByOneCycles(E, saved_, [&] { PackedSingleFit(E, SimplexFit); });
    RestoreOneByOneFlags(E, saved_);
    // The single fits left FitVector packed for one quantity. Repacking after the flags are
    // restored makes FitVector and NFit cover every flagged quantity again.
    TransformParams(E, 1);  // ParamScale is still 1
  }
  bool FinalReportProtected() const override { return false; }
  void FinalReport(Engine& E) override { WriteFinalParamReport(E); }

 private:
  OneByOneFlags saved_;
};

}  // namespace

void BuildInitialSimplex(Engine& E) {
  const int n = E.NFit;
  // Builds a regular simplex whose edges all have length Step. For n = 2 and Step = 1: t = 0.3536,
  // p = 0.9659 and q = 0.2588. The rows x−(0.9659, 0.2588) and x−(0.2588, 0.9659) lie 1 from x and
  // from each other. n must be at least 1.
  const extended t = E.Step / (n * std::sqrt(2.0L));
  const extended p = t * (std::sqrt(static_cast<extended>(n + 1)) + n - 1);
  const extended q = t * (std::sqrt(static_cast<extended>(n + 1)) - 1);
  for (int j = 1; j <= n; ++j) E.SimplexVertices(1, j) = E.FitVector[j];
  for (int i = 2; i <= n + 1; ++i) {
    for (int j = 1; j <= n; ++j) {
      E.SimplexVertices(i, j) = E.FitVector[j] - (j == i - 1 ? p : q);
    }
  }
}

void WriteSimplexReport(Engine& E, integer iteration, extended bestValue, extended spread) {
  CheckFloatFaults();
  E.OutFile.WriteLn("After iteration" + IntText(iteration, 5) + ":");
  E.OutFile.WriteLn("  Fitted to ZERO Function = " + SciText(bestValue, 16) +
                    "; Delta of Function=" + SciText(spread, 16));
  E.OutFile.WriteLn("  Optimized variables");
  WriteVariables(E, E.NFit);
}

void SimplexFit(Engine& E) {
  const int n = E.NFit;
  // These scratch rows mean SimplexVertices needs n+4 rows.
  const int centroid = n + 2, reflected = n + 3, trial = n + 4;

  CalcObjective(E);
  E.SimplexValues[1] = E.WeightedSSR;
  const extended initialValue = E.WeightedSSR;
  // Only a whole-vector fit writes the initial report; the single fits of one-by-one cycles write
  // nothing here.
  if (E.OneByOne == 0) {
    CheckFloatFaults();
    E.OutFile.WriteLn();
    E.OutFile.WriteLn("Initial value of optimized function equals " + SciText(initialValue, 13));
    E.OutFile.WriteLn("Initial values of fitted X(i), i=1,...," + IntText(n, 2) + ":");
    WriteVariables(E, n);
    E.OutFile.WriteLn("Parameters: step = " + SciText(E.Step, 13) + ";");
    E.OutFile.WriteLn();
  }

  BuildInitialSimplex(E);
  for (int i = 1; i <= n + 1; ++i) Evaluate(E, i, n);

  extended spread = 0;  // of the iteration before; 0 before the first

  for (integer iteration = 1;; ++iteration) {
    E.host().ProcessMessages();
    if (E.CancelRequested != 0) {
      // A cancelled fit ends at its best vertex, evaluated, so that the model
      // and every report after the summary belong to the value it prints.
      int l = 1;
      for (int i = 2; i <= n + 1; ++i) {
        if (E.SimplexValues[i] < E.SimplexValues[l]) l = i;
      }
      const extended best = Evaluate(E, l, n);
      if (E.host().HasFitForm()) {
        E.FitFunText = FormatFloatExponent(best, E.host().DecimalSeparator());
        E.host().SetValFitFun(E.FitFunText);
      }
      WriteSimplexReport(E, iteration, best, spread);
      E.OutFile.WriteLn("Fitting cancelled by the user after iteration " + IntText(iteration) + ".");
      E.StageIncomplete = 0;
      return;
    }

    // Worst and best vertex: the first row with the extreme value.
    int h = 1, l = 1;
    for (int i = 2; i <= n + 1; ++i) {
      if (E.SimplexValues[i] > E.SimplexValues[h]) h = i;
      if (E.SimplexValues[i] < E.SimplexValues[l]) l = i;
    }
    const extended worst = E.SimplexValues[h];
    const extended best = E.SimplexValues[l];

    for (int j = 1; j <= n; ++j) {
      extended sum = 0;
      for (int i = 1; i <= n + 1; ++i) sum += E.SimplexVertices(i, j);
      // The centroid of every vertex but the worst: the column sum less P_h, divided by n.
      E.SimplexVertices(centroid, j) = (sum - E.SimplexVertices(h, j)) / n;
    }
    for (int j = 1; j <= n; ++j) {
      // With kReflection = 1 this is 2·centroid − P_h.
      E.SimplexVertices(reflected, j) = (1 + kReflection) * E.SimplexVertices(centroid, j) -
                                        kReflection * E.SimplexVertices(h, j);
    }
    const extended yr = Evaluate(E, reflected, n);

    if (yr < best) {
      for (int j = 1; j <= n; ++j) {
        // With kExpansion = 2 this is 2·reflected − centroid, twice as far past the centroid.
        E.SimplexVertices(trial, j) = (1 - kExpansion) * E.SimplexVertices(centroid, j) +
                                      kExpansion * E.SimplexVertices(reflected, j);
      }
      const extended ye = Evaluate(E, trial, n);
      // The expanded point is kept only when it beats the old best, not the reflected value. Row h
      // is then evaluated again so SimplexValues[h] and the model match the copied row.
      CopyRow(E, h, ye < best ? trial : reflected, n);
      Evaluate(E, h, n);
    } else {
      // Largest value among the other vertices.
      int s = h == 1 ? 2 : 1;
      // With n = 1, h = 1 gives s = 2 and h = 2 gives s = 1, and this loop adds nothing.
      for (int i = s + 1; i <= n + 1; ++i) {
        if (i != h && E.SimplexValues[i] > E.SimplexValues[s]) s = i;
      }
      if (yr <= E.SimplexValues[s]) {
        CopyRow(E, h, reflected, n);
        Evaluate(E, h, n);
      } else {
        // The contraction starts from the better of P_h and the reflected point,
        // and is measured against the old worst value.
        if (yr <= worst) CopyRow(E, h, reflected, n);
        for (int j = 1; j <= n; ++j) {
          // The trial is the midpoint of P_h and the centroid.
          E.SimplexVertices(trial, j) = kContraction * E.SimplexVertices(h, j) +
                                        (1 - kContraction) * E.SimplexVertices(centroid, j);
        }
        const extended yk = Evaluate(E, trial, n);
        if (yk < worst) {
          CopyRow(E, h, trial, n);
          Evaluate(E, h, n);
        } else {
          for (int i = 1; i <= n + 1; ++i) {
            for (int j = 1; j <= n; ++j) {
              // Every vertex moves halfway to P_l, and row l stays put since (v+v)/2 = v. The loop
              // below still re-evaluates all rows, l included.
              E.SimplexVertices(i, j) =
                  (E.SimplexVertices(i, j) + E.SimplexVertices(l, j)) * kShrink;
            }
          }
          for (int i = 1; i <= n + 1; ++i) Evaluate(E, i, n);
        }
      }
    }

    // Spread of the vertex values about the centroid's value: the square root
    // of the sum of squares, divided by n (not n+1).
    const extended yc = Evaluate(E, centroid, n);
    extended sum = 0;
    for (int i = 1; i <= n + 1; ++i) {
      const extended d = E.SimplexValues[i] - yc;
      sum += d * d;
    }
    // With n = 2, values 1, 2 and 3 and yc = 2, the sum is 2 and the spread is √2/2, about 0.707.
    spread = std::sqrt(sum) / n;
    CheckFloatFaults();

    if (E.host().HasFitForm()) {
      // In one-by-one mode the counter shows the single fits made so far, not this fit's
      // iteration.
      E.host().SetCurIter(FormatFloatInteger(E.OneByOne != 0 ? E.OneByOneCycles : iteration));
      // best is the value at the start of this iteration, before this iteration's move.
      E.FitFunText = FormatFloatExponent(best, E.host().DecimalSeparator());
      E.host().SetValFitFun(E.FitFunText);
    }

    // spread < Eps; an Eps of 0 or less leaves only the cap.
    if (iteration == SimplexMaxIterations || spread < E.Eps) {
      if (E.OneByOne == 0) WriteSimplexReport(E, iteration, best, spread);
      E.StageIncomplete = 0;
      return;
    }
  }
}

void RunSimplex(Engine& E) {
  // The method object lives through the whole run, so saved_ keeps the flags from Fit's save to
  // its restore.
  SimplexMethod method;
  RunDriver(E, method);
}

}  // namespace svx

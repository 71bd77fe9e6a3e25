#include "Gradient.h"

#include <cmath>
#include <string>

#include "Errors.h"
#include "NumText.h"
#include "Objective.h"
#include "OneByOne.h"
#include "ParamReport.h"
#include "RunDriver.h"
#include "Speciation.h"
#include "Statistics.h"
#include "Svd.h"

namespace svx {

namespace {

int TotalPoints(const Engine& E) {
  int n = 0;
  for (int b = 1; b <= E.NumBlocks; ++b) n += E.BlockPoints[b];
  return n;
}

// Divides every column whose norm reaches the tolerance so that all of them
// get the smallest such norm; the residual column NPar + 1 is left alone.
void ScaleColumns(Engine& E, int rows, int NPar) {
  extended smallest = 0;
  bool any = false;
  for (int j = 1; j <= NPar; ++j) {
    extended sum = 0;
    for (int p = 1; p <= rows; ++p) sum += E.Jacobian(p, j) * E.Jacobian(p, j);
    const extended norm = std::sqrt(sum);
    E.ColumnScale[j] = norm;  // the norm for now, the divisor below
    if (norm >= SingularValueRelTol && (!any || norm < smallest)) {
      smallest = norm;
      any = true;
    }
  }
  for (int j = 1; j <= NPar; ++j) {
    const extended norm = E.ColumnScale[j];
    E.ColumnScale[j] = (any && norm >= SingularValueRelTol) ? norm / smallest : 1.0L;
    if (E.ColumnScale[j] != 1.0L) {
      for (int p = 1; p <= rows; ++p) E.Jacobian(p, j) /= E.ColumnScale[j];
    }
  }
}

// sqrt(a * b) of two positive variance sums; when the product would leave
// the range of extended (sums of very different sizes), from the two roots.
extended VarianceRoot(extended a, extended b) {
  constexpr extended lo = 0x1p-8000L, hi = 0x1p8000L;
  if (a > lo && a < hi && b > lo && b < hi) return std::sqrt(a * b);
  return std::sqrt(a) * std::sqrt(b);
}

std::string Repeat(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

// Link flags name their master column by flag div 10; one that names no
// column moves nothing (the run driver refuses such input before a fit).
int MasterColumn(byte flag, int NPar) {
  const int m = flag / 10;
  return (m >= 1 && m <= NPar) ? m : 0;
}

}  // namespace

void GradientFit(Engine& E) {
  const int rows = TotalPoints(E);
  for (int counter = 1;; ++counter) {
    E.host().ProcessMessages();
    E.FitIteration = static_cast<word>(counter);
    E.PrevRFactor = E.TotalRFactor;

    // Point pass: calculated values, R-factors and the Jacobian with the
    // weighted residual as its last column.
    int NPar = 0;
    E.WeightedSSR = 0;
    extended weightedSY2 = 0;
    int p = 0;
    for (int b = 1; b <= E.NumBlocks; ++b) {
      extended ssr = 0, sy2 = 0;
      const extended sw = std::sqrt(E.BlockWeight[b]);
      for (int i = 1; i <= E.BlockPoints[b]; ++i) {
        ++p;
        const extended Y = CalcPointValue(E, b, p, i);
        const extended r = E.Yexp[p] - E.Ycalc[p];
        ssr += r * r;
        sy2 += E.Yexp[p] * E.Yexp[p];
        NPar = JacobianRow(E, b, p, Y);
        if (NPar > 0) E.Jacobian(p, NPar + 1) = sw * r;
        CheckFloatFaults();
      }
      E.WeightedSSR += E.BlockWeight[b] * ssr;
      weightedSY2 += E.BlockWeight[b] * sy2;
      // A block of all-zero values has no defined R-factor: it counts as 0.
      E.BlockRFactor[b] = sy2 > 0 ? 100.0L * std::sqrt(ssr / sy2) : 0.0L;
    }
    E.TotalRFactor = weightedSY2 > 0 ? 100.0L * std::sqrt(E.WeightedSSR / weightedSY2) : 0.0L;
    CheckFloatFaults();
    E.NFit = static_cast<byte>(NPar);

    if (NPar == 0 || E.SingleStep != 0) {
      E.StageIncomplete = 0;
      return;
    }

    ScaleColumns(E, rows, NPar);
    SvdMinFit(E, rows, NPar, NPar + 1);
    CheckFloatFaults();

    if (E.host().HasFitForm()) {
      E.host().SetCurIter(FormatFloatInteger(E.OneByOne != 0 ? E.OneByOneCycles : E.FitIteration));
      E.FitFunText = FormatFloatExponent(E.WeightedSSR, E.host().DecimalSeparator());
      E.host().SetValFitFun(E.FitFunText);
    }

    // |PrevRFactor - TotalRFactor| <= 0.01 * TotalRFactor stops, as does the
    // last iteration; the stopping iteration makes no correction.
    if (std::fabs(E.PrevRFactor - E.TotalRFactor) <= RFactorRelTol * E.TotalRFactor) return;
    if (E.FitIteration >= MaxFitIterations) return;

    ApplyGradientCorrections(E, NPar);
  }
}

void ApplyGradientCorrections(Engine& E, integer NPar) {
  const int g = NPar + 1;  // column of U'b
  if (E.SolveError != 0) {
    E.OutFile.WriteLn(Repeat('~', 46));
    E.OutFile.WriteLn("! Procedure for fitted parameters corrections:");
    E.OutFile.WriteLn("  Trouble. IERR= " + IntText(E.SolveError, 3));
    E.OutFile.WriteLn(Repeat('~', 46));
  }

  extended wmax = 0;
  for (int i = 1; i <= NPar; ++i) wmax = std::max(wmax, E.SingularValues[i]);
  // A matrix that no direction lifts to the norm at which a column counts
  // (every column negligible, as a constant that the data do not determine,
  // fitted alone) determines nothing: 1/W would throw the quantity out of range.
  E.SingularThreshold = wmax >= SingularValueRelTol ? SingularValueRelTol * wmax : wmax;
  for (int j = 1; j <= NPar; ++j) E.SvdW[j] = 0;

  int rank = 0;
  for (int i = 1; i <= NPar; ++i) {
    const extended w = E.SingularValues[i];
    if (w > E.SingularThreshold) {
      ++rank;
      const extended gi = E.Jacobian(i, g) / w;
      for (int j = 1; j <= NPar; ++j) E.SvdW[j] += E.Jacobian(j, i) * gi;
    } else if (E.FitIteration == 1) {
      E.OutFile.WriteLn();
      E.OutFile.WriteLn("The fitted parameter is equal to ZERO.");
      E.OutFile.WriteLn("Parameter number is " + IntText(i, 3));
      E.OutFile.WriteLn("According column of matrix for singular decomposition:");
      std::string line;
      for (int j = 1; j <= NPar; ++j) line += SciText(E.Jacobian(j, i), 15) + " ";
      E.OutFile.WriteLn(line);
    }
  }
  CheckFloatFaults();
  E.RankLog[E.FitIteration] = static_cast<byte>(rank);
  if (rank == 0) return;

  auto increment = [&](int k) { return E.Step * E.SvdW[k] / E.ColumnScale[k]; };
  int k = 0;
  for (int b = 1; b <= E.NumBlocks; ++b) {
    for (int s = 1; s <= E.NumSpecies; ++s) {
      const byte flag = E.FitAddValue(s, b);
      if (flag == 1) {
        E.AddValue(s, b) += increment(++k);
      } else if (flag >= 2) {
        const int m = MasterColumn(flag, NPar);
        if (m != 0) E.AddValue(s, b) += increment(m);
      }
    }
  }
  for (int s = 1; s <= E.NumSpecies; ++s) {
    if (E.FitLgBeta[s] == 1) E.LgBeta[s] += increment(++k);
  }
  for (int b = 1; b <= E.NumBlocks; ++b) {
    if (E.FitOffset[b] != 1) continue;
    if (E.DataType[b] == 1) {
      E.BlockParamA[b] += increment(++k);
    } else {
      E.BlockOffset[b] += increment(++k);
    }
  }
  CheckFloatFaults();

  if (rank != NPar && E.FitIteration == 1) {
    E.OutFile.WriteLn(Repeat('-', 80));
    E.OutFile.WriteLn("Projector matrix:");
    for (int i = 1; i <= NPar; ++i) {
      std::string line;
      for (int j = 1; j <= i; ++j) {
        extended sum = 0;
        for (int l = 1; l <= NPar; ++l) {
          if (E.SingularValues[l] > E.SingularThreshold) sum += E.Jacobian(i, l) * E.Jacobian(j, l);
        }
        line += SciText(sum, 15) + " ";
      }
      E.OutFile.WriteLn(line);
      E.OutFile.WriteLn(Repeat('-', 80));
    }
  }
}

void WriteGradientFitReport(Engine& E, int N) {
  TextFile& out = E.OutFile;
  const int ntot = TotalPoints(E);
  const extended s2 = ntot > N ? E.WeightedSSR / (ntot - N) : E.WeightedSSR;

  // Variance sums over the retained singular values (a pseudo-inverse), of
  // those that can be inverted. A quantity whose row of V is negligible in
  // every retained direction is not determined by the data: its sum is 0, as
  // when its row there is 0, so it gets no deviation and no correlations.
  auto retained = [&](int i) {
    const extended w = E.SingularValues[i];
    return w > E.SingularThreshold && w >= SmallestInvertedSingularValue;
  };
  auto varianceSum = [&](int p) {
    bool determined = false;
    for (int i = 1; i <= N; ++i) {
      if (retained(i) && std::fabs(E.Jacobian(p, i)) > DirectionTol) determined = true;
    }
    extended d = 0;
    if (!determined) return d;
    for (int i = 1; i <= N; ++i) {
      if (retained(i)) {
        const extended v = E.Jacobian(p, i) / E.SingularValues[i];
        d += v * v;
      }
    }
    return d;
  };
  for (int p = 1; p <= N; ++p) E.SvdW[p] = std::sqrt(s2 * varianceSum(p)) / E.ColumnScale[p];
  CheckFloatFaults();

  WriteAllParametersTable(E);
  out.WriteLn();
  out.WriteLn();

  const int count = E.OneByOne != 0 ? E.OneByOneCycles : E.FitIteration - 1;
  out.WriteLn("Number of fitting iterations = " + IntText(count, 3));
  out.WriteLn();
  if (E.OneByOne != 0) {
    out.WriteLn("Variables are fitted one by one:");
    out.WriteLn(IntText(E.OneByOneCycles) + " cycles,");
    out.WriteLn("value of fitted Function: " + E.FitFunText);
  } else {
    out.WriteLn("Rank of task Jacobian:");
    for (int i = 1; i <= count; ++i) {
      out.Write(IntText(E.RankLog[i], 3) + " ");
      if (i % 10 == 0) out.WriteLn();
    }
    out.WriteLn();
  }
  out.WriteLn();
  if (E.NFit > 0) out.WriteLn("Fitted Parameter(s) for Equilibrium:");

  auto sd = [&](int column) { return (column >= 1 && column <= N) ? E.SvdW[column] : 0.0L; };
  int k = 0;
  for (int b = 1; b <= E.NumBlocks; ++b) {
    for (int s = 1; s <= E.NumSpecies; ++s) {
      const byte flag = E.FitAddValue(s, b);
      if (flag == 0) continue;
      const int column = flag == 1 ? ++k : MasterColumn(flag, N);
      out.WriteLn(" AV(" + IntText(s, 2) + "," + IntText(b, 2) + ") = " +
                  FixedText(E.AddValue(s, b), 12, 3) + " (+-" + FixedText(sd(column), 12, 3) + ")");
    }
  }
  out.WriteLn();
  for (int s = 1; s <= E.NumSpecies; ++s) {
    if (E.FitLgBeta[s] != 1) continue;
    ++k;
    out.WriteLn("lgBETA(" + IntText(s, 2) + ") = " + FixedText(E.LgBeta[s], 12, 3) + " (+-" +
                FixedText(sd(k), 12, 3) + ")");
  }
  out.WriteLn();
  for (int b = 1; b <= E.NumBlocks; ++b) {
    if (E.FitOffset[b] != 1) continue;
    ++k;
    if (E.DataType[b] == 1) {
      out.WriteLn("     a(" + IntText(b, 2) + ") = " + SciText(E.BlockParamA[b], 15) + " (+-" +
                  SciText(sd(k), 15) + ")");
    } else {
      out.WriteLn("    Fo(" + IntText(b, 2) + ") = " + SciText(E.BlockOffset[b], 15) + " (+-" +
                  SciText(sd(k), 15) + ")");
    }
  }
  out.WriteLn();

  // Correlations; the column scales cancel, so they come from the scaled columns.
  for (int p = 1; p <= N; ++p) E.SvdW[p] = varianceSum(p);
  out.WriteLn("Correlation coefficients between fitted parameters:");
  for (int p = 1; p <= N; ++p) {
    std::string line;
    for (int q = 1; q <= p; ++q) {
      extended r = 0;
      if (E.SvdW[p] != 0 && E.SvdW[q] != 0) {
        extended c = 0;
        for (int i = 1; i <= N; ++i) {
          const extended w = E.SingularValues[i];
          if (retained(i)) c += E.Jacobian(p, i) * E.Jacobian(q, i) / (w * w);
        }
        r = c / VarianceRoot(E.SvdW[p], E.SvdW[q]);
      }
      line += FixedText(r, 6, 3) + " ";
    }
    out.WriteLn(line);
  }
  CheckFloatFaults();
  out.WriteLn();

  if (E.NumBlocks > 1) {
    out.WriteLn("Number of experimental points for each data set:");
    std::string counts, rfactors;
    for (int b = 1; b <= E.NumBlocks; ++b) {
      counts += " N(" + IntText(b, 2) + ")=" + IntText(E.BlockPoints[b], 3);
      rfactors += " RF(" + IntText(b, 2) + ")=" + FixedText(E.BlockRFactor[b], 8, 3) + "%";
    }
    out.WriteLn(counts);
    out.WriteLn("HAMILTON's R-factor for each data set:");
    out.WriteLn(rfactors);
    out.WriteLn("Number of experimental points: " + IntText(ntot, 3));
  } else {
    out.WriteLn("Number of experimental points: " + IntText(E.BlockPoints[1], 3));
  }
  out.WriteLn();
  out.WriteLn("Total HAMILTON's R-Factor =" + FixedText(E.TotalRFactor, 8, 3) + "%");
  E.StageIncomplete = 0;
}

namespace {

class GradientMethod : public RunMethod {
 public:
  byte CalcMode() const override { return 1; }
  std::string MethodLine() const override {
    return "                           Fitting method: Gradient";
  }
  // The gradient method never fits a purity.
  void AfterInput(Engine& E) override {
    for (int i = 1; i <= E.NumReagents; ++i) E.FitPurity[i] = 0;
  }
  bool Prepare(Engine& /*E*/) override { return true; }
  void Fit(Engine& E) override {
    cyclesRan_ = false;
    // Once per system: a later system must not stop in its first iteration
    // because its R-factor lies near the final one of the system before.
    E.TotalRFactor = 0;
    if (E.OneByOne == 1) SaveOneByOneFlags(E, saved_);
    if (E.OneByOne != 1 || saved_.NVar <= 1) {
      E.StageIncomplete = 1;
      GradientFit(E);
      return;
    }
    E.OneByOneCycles = 0;
    RunOneByOneCycles(E, saved_, [&] {
      E.StageIncomplete = 1;
      GradientFit(E);
    });
    RestoreOneByOneFlags(E, saved_);
    cyclesRan_ = true;
  }
  bool FinalReportProtected() const override { return true; }
  void FinalReport(Engine& E) override {
    // A single calculation fits nothing: no report, and its result tables
    // count no fitted quantity.
    if (E.SingleStep != 0) E.NFit = 0;
    if (E.NFit == 0) return;
    if (cyclesRan_) {
      // The joint pass: the statistics of all restored quantities, nothing moved.
      const extended step = E.Step;
      E.Step = 0;
      E.NFit = static_cast<byte>(saved_.NVar);
      E.StageIncomplete = 1;
      GradientFit(E);
      E.Step = step;
    }
    E.StageIncomplete = 1;
    WriteGradientFitReport(E, E.NFit);
  }

 private:
  OneByOneFlags saved_;
  bool cyclesRan_ = false;
};

}  // namespace

void RunGradient(Engine& E) {
  GradientMethod method;
  RunDriver(E, method);
}

}  // namespace svx

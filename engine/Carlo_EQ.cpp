/*
 * Fits the parameters by random search in transformed space, inside bounds A and B made by scaling
 * the start by 1 - Step and 1 + Step. MonteCarloFit evaluates the start and both bounds, then runs
 * NI passes of LI levels of MI trials, each level halving the sampling box around the best vector
 * so far, and leaves that vector in FitVector. MonteCarloMethod drives it through RunDriver and
 * repeats the search while the estimate ends near a bound, or runs it inside RunOneByOneCycles
 * when one-by-one fitting has more than one variable.
 */
#include "Carlo_EQ.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "ExpLn.h"
#include "NumText.h"
#include "Objective.h"
#include "OneByOne.h"
#include "ParamReport.h"
#include "RunDriver.h"

namespace svx {

namespace {

void CopyIntoFitVector(Engine& E, const std::array<extended, MaxFitParams + 1>& x) {
  for (int j = 1; j <= E.NFit; ++j) E.FitVector[j] = x[static_cast<std::size_t>(j)];
}

void CopyFromFitVector(const Engine& E, std::array<extended, MaxFitParams + 1>& x) {
  for (int j = 1; j <= E.NFit; ++j) x[static_cast<std::size_t>(j)] = E.FitVector[j];
}

// Written in the report beside each transformed estimate.
extended Sinh(extended x) { return (Exp(x) - Exp(-x)) * 0.5L; }

}  // namespace

void WriteMonteCarloReport(Engine& E, const MonteCarloSearch& s) {
  TextFile& out = E.OutFile;
  out.WriteLn(std::string("Initial Vector X, Searching Interval [A,B], ") + "(Estimated Vector) and Values:");
  for (int j = 1; j <= E.NFit; ++j) {
    const auto u = static_cast<std::size_t>(j);
    out.WriteLn(IntText(j, 3) + ". " + SciText(s.X0[u], 12) + " [" + SciText(s.A[u], 12) + " , " +
                SciText(s.B[u], 12) + "] (" + SciText(s.Xbest[u], 12) + ") " +
                SciText(Sinh(s.Xbest[u]), 12));
  }
  out.WriteLn();
  out.WriteLn(std::string("The Function at Initial X, at Interval [A, B] and ") + "After Iteration " +
              IntText(E.MonteCarloIteration, 5) + ":");
  out.WriteLn("      " + SciText(s.F0, 12) + " [" + SciText(s.FA, 12) + " , " + SciText(s.FB, 12) + "] " +
              "  F= " + SciText(s.Fbest, 12));
  out.WriteLn();
  out.WriteLn("Parameters:  NX=" + IntText(E.NFit, 2) + "  SIZE= +-" + FixedText(E.Step, 9, 2) +
              "   MI= " + IntText(MI, 5) + "   LI= " + IntText(LI, 3) + "   NI= " + IntText(NI, 3));
  CopyIntoFitVector(E, s.Xbest);
}

void MonteCarloFit(Engine& E) {
  MonteCarloSearch s;
  E.MonteCarloIteration = 0;
  // The generator is seeded by the host, so equal seeds give the same sequence of trials.
  std::mt19937_64 rng(E.host().RandomSeed());

  CalcObjective(E);
  s.F0 = s.Fbest = E.WeightedSSR;
  CopyFromFitVector(E, s.X0);
  s.Xbest = s.X0;

  E.ParamScale = 1 - E.Step;
  TransformParams(E, 1);
  CopyFromFitVector(E, s.A);
  CalcObjective(E);
  s.FA = E.WeightedSSR;

  // The start is copied back before the second scaling, so B is scaled from X0 and not from A.
  CopyIntoFitVector(E, s.Xbest);
  TransformParams(E, 2);

  E.ParamScale = 1 + E.Step;
  TransformParams(E, 1);
  CopyFromFitVector(E, s.B);
  for (int j = 1; j <= E.NFit; ++j) {
    const auto u = static_cast<std::size_t>(j);
    if (s.A[u] > s.B[u]) std::swap(s.A[u], s.B[u]);  // a negative parameter
    // W is the full width of the bounds for each parameter and sets the sampling half-width at
    // every level.
    s.W[u] = s.B[u] - s.A[u];
  }
  CalcObjective(E);
  s.FB = E.WeightedSSR;

  for (int pass = 1; pass <= NI; ++pass) {
    // D is doubled before its first use, so the levels use D = 1, 2, 4, and so on; with W = 0.4,
    // level 3 samples within 0.1 of the best value, clamped to [A, B].
    extended D = 0.5L;
    for (int level = 1; level <= LI; ++level) {
      D *= 2;
      for (int trial = 1; trial <= MI; ++trial) {
        for (int j = 1; j <= E.NFit; ++j) {
          const auto u = static_cast<std::size_t>(j);
          const extended h = s.W[u] / D;
          const extended lo = std::max(s.A[u], s.Xbest[u] - h);
          const extended hi = std::min(s.B[u], s.Xbest[u] + h);
          E.FitVector[j] = lo + static_cast<extended>(Uniform(rng)) * (hi - lo);
        }
        CalcObjective(E);
        const extended F = E.WeightedSSR;
        // The trial is evaluated before the cancel check, but a cancelled trial is neither counted
        // nor allowed to become the best; the report then shows the best found so far.
        E.host().ProcessMessages();
        if (E.CancelRequested != 0) {
          E.McNearBorder = 0;
          if (E.host().HasFitForm()) {
            E.FitFunText = FormatFloatExponent(s.Fbest, E.host().DecimalSeparator());
            E.host().SetValFitFun(E.FitFunText);
          }
          WriteMonteCarloReport(E, s);
          E.OutFile.WriteLn("Fitting cancelled by the user after " + IntText(E.MonteCarloIteration) + " of " +
                            IntText(NI * LI * MI) + " trials.");
          // Clearing StageIncomplete marks the cancelled search as a finished stage.
          E.StageIncomplete = 0;
          return;
        }
        ++E.MonteCarloIteration;
        if (E.host().HasFitForm()) {
          // In one-by-one mode the iteration label shows the cycle count instead of the trial
          // count.
          E.host().SetCurIter(
              FormatFloatInteger(E.OneByOne != 0 ? E.OneByOneCycles : E.MonteCarloIteration));
          E.FitFunText = FormatFloatExponent(s.Fbest, E.host().DecimalSeparator());
          E.host().SetValFitFun(E.FitFunText);
        }
        // The comparison is strict, so a tie keeps the earlier best vector.
        if (F < s.Fbest) {
          s.Fbest = F;
          CopyFromFitVector(E, s.Xbest);
        }
      }
    }
  }

  // A single fit within the one-by-one cycles writes no report and only leaves the best vector in
  // FitVector.
  if (E.OneByOne == 0) {
    WriteMonteCarloReport(E, s);
  } else {
    CopyIntoFitVector(E, s.Xbest);
  }

  // Near the border: within a tenth of a bound's own value, in transformed space.
  E.McNearBorder = 0;
  for (int j = 1; j <= E.NFit; ++j) {
    const auto u = static_cast<std::size_t>(j);
    const extended x = E.FitVector[j];
    // A bound of zero is skipped, which avoids dividing by it; such a parameter can only be
    // flagged through its other bound.
    if ((s.A[u] != 0 && std::fabs((x - s.A[u]) / s.A[u]) < McBorderTolerance) ||
        (s.B[u] != 0 && std::fabs((s.B[u] - x) / s.B[u]) < McBorderTolerance)) {
      E.McNearBorder = 1;
    }
  }
  E.StageIncomplete = 0;
}

namespace {

class MonteCarloMethod : public RunMethod {
 public:
  byte CalcMode() const override { return 3; }
  std::string MethodLine() const override {
    return "                         Fitting method: Monte-Carlo";
  }
  std::string FitInvalidOpText() const override {
    return "Change input data or Try another algorithm, please";
  }
  // Returns false for a single-step run or when there is no parameter to fit.
  bool Prepare(Engine& E) override {
    E.ParamScale = 1;
    TransformParams(E, 1);
    E.McNearBorder = 0;
    E.McRepeatCount = 0;
    return E.SingleStep != 1 && E.NFit != 0;
  }
  // The search loop: each search under the fit handlers, the repeat lines
  // and the count outside them; at most six searches.
  bool FitPhase(Engine& E) override {
    bool cycles = false;
    if (E.OneByOne == 1) {
      E.OneByOneCycles = 0;
      SaveOneByOneFlags(E, saved_);
      cycles = saved_.NVar > 1;
    }
    do {
      if (E.McRepeatCount == 1) E.OutFile.WriteLn("! Second repeating of Monte-Carlo calculations");
      if (E.McRepeatCount == 2) E.OutFile.WriteLn("! Third repeating of Monte-Carlo calculations");
      const bool ok = RunProtected(E, RunPhase::Fit, *this, [&] {
        if (!cycles) {
          E.StageIncomplete = 1;
          MonteCarloFit(E);
        } else {
          // The cycles stop on the change of TotalRFactor over a single fit. A
          // search leaves that of its last random trial, which never settles,
          // so each single fit ends with an evaluation at its estimate.
          RunOneByOneCycles(E, saved_, [&] {
            PackedSingleFit(E, MonteCarloFit);
            CalcObjective(E);
          });
          // Setting the count to 5 makes the increment below reach 6 and clear McNearBorder, so
          // the cycles run only once.
          E.McRepeatCount = 5;
        }
      });
      if (!ok) return false;
      ++E.McRepeatCount;
      if (E.McRepeatCount > 5) E.McNearBorder = 0;
    } while (E.McNearBorder != 0);
    // The saved flags are restored and the parameters are transformed again at scale 1.
    if (cycles) {
      RestoreOneByOneFlags(E, saved_);
      E.ParamScale = 1;
      TransformParams(E, 1);
    }
    return true;
  }
  bool FinalReportProtected() const override { return false; }
  // The final report is written outside the run handlers, as FinalReportProtected returns false.
  void FinalReport(Engine& E) override { WriteFinalParamReport(E); }

 private:
  OneByOneFlags saved_;
};

}  // namespace

void RunMonteCarlo(Engine& E) {
  MonteCarloMethod method;
  RunDriver(E, method);
}

}  // namespace svx

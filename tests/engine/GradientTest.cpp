/*
 * Checks the gradient fit and its report using small equilibrium models built directly in the
 * fixture's engine E: a metal–ligand NMR batch and a diprotic-acid titration. The usual order is:
 * build a model, let GenerateData fill the experimental values from the model's own calculated
 * values, flag quantities and move their start values, then run GradientFit and compare the
 * results with the values the data came from. The report goes to fit.out; Report reads it back as
 * lines, and DeviationIn takes a deviation from one of them. The report-layout tests skip the fit
 * and fill the decomposition fields (Jacobian as V, singular values, column scales) by hand, so
 * every printed number can be worked out by hand.
 */
#include "Gradient.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Errors.h"
#include "NumText.h"
#include "Objective.h"
#include "PLEX_EQ.h"
#include "Svd.h"
#include "TestSupport.h"

namespace svx {
namespace {

using test::EngineTest;
using test::ReadFile;

// The standard deviation after "(+-" in the report line that starts with `head`.
long double DeviationIn(const std::vector<std::string>& lines, const std::string& head) {
  // rfind(head, 0) == 0 is a prefix test. stold skips the blanks after "(+-" and stops at ')', so
  // "lgBETA( 2) =        3.250 (+-       0.707)" gives 0.707.
  for (const auto& l : lines) {
    if (l.rfind(head, 0) == 0) return std::stold(l.substr(l.find("(+-") + 3));
  }
  // A missing line fails the test but still returns 0, so the caller goes on; its 3-deviation
  // bounds then fail as well, because nothing lies within three times zero.
  ADD_FAILURE() << "no line " << head;
  return 0.0L;
}

class GradientTest : public EngineTest {
 protected:
  // Each test starts a new fit.out, so Report sees only what that test wrote; tests that write a
  // second report call Rewrite again.
  void SetUp() override {
    E.Ln10 = std::log(10.0L);
    E.CalcMode = 1;
    E.Step = 1;
    E.OutFile.Assign(file("fit.out"));
    E.OutFile.Rewrite();
  }

  std::vector<std::string> Report() {
    // The file is closed before it is read, so everything written is on disk when ReadFile runs; a
    // test needs Rewrite before it can write again.
    E.OutFile.Close();
    return test::CrlfLines(ReadFile(file("fit.out")));
  }

  // Metal M and ligand L forming ML; the observed shift of M averages free M
  // (AV 1) and ML (AV 3) weighted by their share of the metal (data type -1).
  void BuildNmrBatch(int points) {
    E.NumReactants = 2;
    E.NumSpecies = 3;
    E.NumBlocks = 1;
    E.NumReagents = 2;
    E.Stoich(1, 1) = 1;
    E.Stoich(2, 2) = 1;
    E.Stoich(3, 1) = 1;
    E.Stoich(3, 2) = 1;
    E.LgBeta[3] = 3.0L;
    E.ReagentSpecies[1] = 1;
    E.ReagentSpecies[2] = 2;
    E.ReagentPurity[1] = E.ReagentPurity[2] = 1;
    // Species 1 and 2 are the free reactants; species 3 (one of each) is the complex with lgBETA
    // 3, the value the batch tests try to recover.
    E.BlockPoints[1] = static_cast<word>(points);
    E.DataType[1] = -1;
    E.BlockWeight[1] = 1;
    E.BlockFactor[1] = 1;
    // The observed value weights AV 1 on free M and AV 3 on ML, so the shift moves from 1 toward 3
    // as more ligand binds.
    E.AddValue(1, 1) = 1.0L;
    E.AddValue(3, 1) = 3.0L;
    // Metal stays at 0.01 and ligand rises 0.003 per point (0.036 at point 12). PointScale is 1 /
    // 0.01 = 100 at every point.
    for (int p = 1; p <= points; ++p) {
      E.TotalConc(p, 1) = 0.01L;
      E.TotalConc(p, 2) = 0.003L * p;
      E.PointScale[p] = 1 / E.TotalConc(p, 1);
    }
  }

  // A diprotic acid H2L titrated with a base, read by a glass electrode:
  // E = E0 + 59.16 log[H] (data type 8).
  void BuildTitration(int points) {
    E.NumReactants = 2;
    E.NumSpecies = 5;
    E.NumBlocks = 1;
    E.NumReagents = 2;
    // The rows are (H, L) counts for species 1 to 5; the last row has one proton removed, and its
    // lgBETA of -13.8 keeps that species small until the base is in excess.
    const int stoich[5][2] = {{1, 0}, {0, 1}, {1, 1}, {2, 1}, {-1, 0}};
    const long double lgBeta[5] = {0, 0, 9.5L, 14.0L, -13.8L};
    for (int s = 1; s <= 5; ++s) {
      E.Stoich(s, 1) = static_cast<shortint>(stoich[s - 1][0]);
      E.Stoich(s, 2) = static_cast<shortint>(stoich[s - 1][1]);
      E.LgBeta[s] = lgBeta[s - 1];
    }
    E.ReagentSpecies[1] = 1;
    E.ReagentSpecies[2] = 2;
    E.ReagentPurity[1] = E.ReagentPurity[2] = 1;
    E.BlockPoints[1] = static_cast<word>(points);
    E.DataType[1] = 8;
    E.BlockWeight[1] = 1;
    E.BlockFactor[1] = 1;
    // The offset 400 is E0 and the first additive value is the 59.16 slope from the formula above;
    // the noisy test starts the fit at 398 so that the offset has to move.
    E.BlockOffset[1] = 400;
    E.AddValue(1, 1) = 59.16L;
    const long double v0 = 10, h0 = 0.02L, l0 = 0.01L, base = 0.1L;
    for (int p = 1; p <= points; ++p) {
      const long double v = 0.1L * p;  // ml of base added so far
      // Total protons minus base added, diluted by the volume: point 1 (v = 0.1) gives (0.2 -
      // 0.01) / 10.1 = 0.0188, and point 25 (v = 2.5) gives (0.2 - 0.25) / 12.5 = -0.004, an
      // excess of base.
      E.TotalConc(p, 1) = (h0 * v0 - base * v) / (v0 + v);
      E.TotalConc(p, 2) = l0 * v0 / (v0 + v);
      E.PointScale[p] = 1;
    }
  }

  // Experimental values from the current tables, with optional noise.
  void GenerateData(long double noise = 0, unsigned seed = 1) {
    // A fixed seed makes every noisy data set repeatable. With noise 0, Yexp is an exact copy of
    // Ycalc, so the fit can go back to the generating constants.
    std::mt19937 rng(seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    // p numbers points across all blocks, while i restarts in each block; CalcPointValue needs
    // both.
    int p = 0;
    for (int b = 1; b <= E.NumBlocks; ++b) {
      for (int i = 1; i <= E.BlockPoints[b]; ++i) {
        ++p;
        CalcPointValue(E, b, p, i);
        E.Yexp[p] = E.Ycalc[p] + noise * static_cast<long double>(gauss(rng));
      }
    }
  }
};

TEST_F(GradientTest, RecoversBatchConstantsFromExactData) {
  BuildNmrBatch(12);
  GenerateData();
  E.FitLgBeta[3] = 1;
  E.FitAddValue(3, 1) = 1;
  E.LgBeta[3] = 2.5L;
  E.AddValue(3, 1) = 2.5L;
  E.StageIncomplete = 1;
  GradientFit(E);
  EXPECT_NEAR(static_cast<double>(E.LgBeta[3]), 3.0, 1e-6);
  EXPECT_NEAR(static_cast<double>(E.AddValue(3, 1)), 3.0, 1e-6);
  EXPECT_EQ(E.NFit, 2);
  EXPECT_EQ(E.StageIncomplete, 1);  // the report clears it
  EXPECT_LT(E.TotalRFactor, 1e-4L);
}

TEST_F(GradientTest, RecoversTitrationConstantsFromExactData) {
  BuildTitration(25);
  GenerateData();
  E.FitLgBeta[3] = 1;
  E.FitLgBeta[4] = 1;
  E.LgBeta[3] = 9.2L;
  E.LgBeta[4] = 14.4L;
  E.StageIncomplete = 1;
  GradientFit(E);
  EXPECT_NEAR(static_cast<double>(E.LgBeta[3]), 9.5, 1e-6);
  EXPECT_NEAR(static_cast<double>(E.LgBeta[4]), 14.0, 1e-6);
}

TEST_F(GradientTest, NoisyDataLieWithinThreeReportedDeviations) {
  BuildTitration(25);
  GenerateData(0.2L, 7);
  E.FitLgBeta[3] = 1;
  E.FitLgBeta[4] = 1;
  E.FitOffset[1] = 1;
  E.LgBeta[3] = 9.3L;
  E.LgBeta[4] = 14.2L;
  E.BlockOffset[1] = 398;
  E.StageIncomplete = 1;
  GradientFit(E);
  WriteGradientFitReport(E, E.NFit);
  EXPECT_EQ(E.StageIncomplete, 0);
  const auto lines = Report();
  const long double sd3 = DeviationIn(lines, "lgBETA( 3) = "), sd4 = DeviationIn(lines, "lgBETA( 4) = ");
  EXPECT_GT(sd3, 0);
  EXPECT_LT(std::fabs(E.LgBeta[3] - 9.5L), 3 * sd3);
  EXPECT_LT(std::fabs(E.LgBeta[4] - 14.0L), 3 * sd4);
}

TEST_F(GradientTest, NothingFlaggedOrSingleStepCalculatesOnce) {
  for (int single = 0; single <= 1; ++single) {
    BuildNmrBatch(5);
    GenerateData();
    E.FitLgBeta[3] = static_cast<byte>(single);
    E.SingleStep = static_cast<byte>(single);
    E.LgBeta[3] = 2.0L;
    host_.FitFormPresent = true;
    host_.CurIter.clear();
    E.StageIncomplete = 1;
    GradientFit(E);
    EXPECT_EQ(E.StageIncomplete, 0);
    EXPECT_EQ(E.LgBeta[3], 2.0L);
    EXPECT_EQ(E.FitIteration, 1);
    EXPECT_GT(E.TotalRFactor, 0);
    EXPECT_TRUE(host_.CurIter.empty());  // no labels without a decomposition
    EXPECT_EQ(E.NFit, single);
  }
}

// With Step 0 the correction leaves lgBETA unchanged. The fit stops in iteration 2, having logged
// one rank, shown iteration "2", and put the SSR in exponent form into FitFunText.
TEST_F(GradientTest, StepZeroStopsInTheSecondIteration) {
  BuildNmrBatch(8);
  GenerateData();
  E.FitLgBeta[3] = 1;
  E.LgBeta[3] = 2.7L;
  E.Step = 0;
  host_.FitFormPresent = true;
  E.StageIncomplete = 1;
  GradientFit(E);
  EXPECT_EQ(E.FitIteration, 2);
  EXPECT_EQ(E.LgBeta[3], 2.7L);
  EXPECT_EQ(E.RankLog[1], 1);
  EXPECT_EQ(host_.CurIter, "2");
  EXPECT_EQ(E.FitFunText, FormatFloatExponent(E.WeightedSSR));
}

// The single-step call only computes the R-factor at the start. The preset R-factor is then made
// 0.99 % or 1.01 % above that start value, which brackets a stop rule on relative change of 1 %.
TEST_F(GradientTest, StopRuleAllowsAChangeOfOnePercent) {
  BuildNmrBatch(8);
  GenerateData();
  E.LgBeta[3] = 2.7L;
  E.SingleStep = 1;
  GradientFit(E);  // the R-factor of the start
  const long double r = E.TotalRFactor;
  E.SingleStep = 0;
  E.FitLgBeta[3] = 1;
  for (const long double change : {0.0099L, 0.0101L}) {
    E.LgBeta[3] = 2.7L;
    E.TotalRFactor = r * (1 + change);
    E.RankLog[1] = 0;
    GradientFit(E);
    if (change < 0.01L) {
      EXPECT_EQ(E.FitIteration, 1);  // stopped without a correction
      EXPECT_EQ(E.LgBeta[3], 2.7L);
      EXPECT_EQ(E.RankLog[1], 0);
    } else {
      EXPECT_GT(E.FitIteration, 1);
      EXPECT_NE(E.LgBeta[3], 2.7L);
    }
  }
}

// 300 iterations make 299 corrections, each logged with rank 1. The report prints ranks ten per
// line as "  1 " (4 characters): 29 full lines give 290, and the last line holds 9 entries (36
// characters), followed by an empty line.
TEST_F(GradientTest, ThreeHundredIterationsMakeTwoHundredNinetyNineCorrections) {
  BuildNmrBatch(6);
  GenerateData();
  E.FitLgBeta[3] = 1;
  E.LgBeta[3] = 3.0L + 1e-9L;
  E.Step = -0.05L;  // each step moves 5 % further away, so the R-factor grows by 5 %
  E.StageIncomplete = 1;
  GradientFit(E);
  EXPECT_EQ(E.FitIteration, 300);
  for (int i = 1; i <= 299; ++i) ASSERT_EQ(E.RankLog[i], 1) << i;
  WriteGradientFitReport(E, E.NFit);
  const auto lines = Report();
  const auto at = std::find(lines.begin(), lines.end(), "Number of fitting iterations = 299");
  ASSERT_NE(at, lines.end());
  ASSERT_EQ(*(at + 2), "Rank of task Jacobian:");
  std::string ten;
  for (int i = 0; i < 10; ++i) ten += "  1 ";
  for (int row = 0; row < 29; ++row) EXPECT_EQ(*(at + 3 + row), ten);
  EXPECT_EQ(*(at + 32), ten.substr(0, 36));
  EXPECT_EQ(*(at + 33), "");
}

// A FitAddValue of 10 ties AV(1, 1) to column 1, so AV(1, 1) and AV(3, 1) must change by the same
// amount.
TEST_F(GradientTest, LinkedValueMovesByItsMastersIncrement) {
  BuildNmrBatch(10);
  GenerateData();
  E.FitAddValue(3, 1) = 1;  // column 1
  E.FitLgBeta[3] = 1;       // column 2
  E.FitAddValue(1, 1) = 10;  // follows column 1
  E.AddValue(3, 1) = 2.0L;
  E.AddValue(1, 1) = 0.5L;
  E.LgBeta[3] = 2.6L;
  GradientFit(E);
  EXPECT_EQ(E.NFit, 2);
  EXPECT_NEAR(static_cast<double>((E.AddValue(1, 1) - 0.5L) - (E.AddValue(3, 1) - 2.0L)), 0.0, 1e-15);
  EXPECT_NE(E.AddValue(3, 1), 2.0L);
}

// lgBETA -400 keeps species 4 at a negligible level. Its AV column has no effect, so its column
// scale stays 1, the rank is 1 and AV(4, 1) does not move, while lgBETA(3) is still fitted.
TEST_F(GradientTest, QuantityWithoutInfluenceLowersTheRank) {
  BuildNmrBatch(10);
  // A fourth species that never forms: its additive value changes nothing.
  E.NumSpecies = 4;
  E.Stoich(4, 1) = 2;
  E.Stoich(4, 2) = 2;
  E.LgBeta[4] = -400;
  GenerateData(1e-4L, 3);
  E.FitAddValue(4, 1) = 1;  // column 1, no influence
  E.FitLgBeta[3] = 1;       // column 2
  E.AddValue(4, 1) = 5.0L;
  E.LgBeta[3] = 2.8L;
  GradientFit(E);
  EXPECT_EQ(E.ColumnScale[1], 1.0L);
  EXPECT_EQ(E.RankLog[1], 1);
  EXPECT_NEAR(static_cast<double>(E.AddValue(4, 1)), 5.0, 1e-12);
  EXPECT_NEAR(static_cast<double>(E.LgBeta[3]), 3.0, 1e-2);
  WriteGradientFitReport(E, E.NFit);
  const auto lines = Report();
  const auto zero = std::find(lines.begin(), lines.end(), "The fitted parameter is equal to ZERO.");
  ASSERT_NE(zero, lines.end());
  EXPECT_EQ(*(zero - 1), "");
  EXPECT_EQ(*(zero + 2), "According column of matrix for singular decomposition:");
  // Two fitted columns give a row of two values, each 15 wide with a blank: 32 characters. The
  // first projector row below holds one value (16 characters).
  EXPECT_EQ((zero + 3)->size(), 32u);  // two values of width 15, each with a blank
  const auto projector = std::find(lines.begin(), lines.end(), "Projector matrix:");
  ASSERT_NE(projector, lines.end());
  EXPECT_EQ(*(projector - 1), std::string(80, '-'));
  EXPECT_EQ((projector + 1)->size(), 16u);
  EXPECT_EQ(*(projector + 2), std::string(80, '-'));
  EXPECT_EQ((projector + 3)->size(), 32u);
  // The retained part still gives lgBETA a finite, non-zero variance sum.
  EXPECT_GT(E.SvdW[2], 0);
  EXPECT_TRUE(std::isfinite(E.SvdW[2]));
}

// The report from a decomposition set by hand: V = I, W = (2, 4), column
// scales (1, 2), WeightedSSR 8 over 6 points, so s^2 = 8 / (6 - 2) = 2,
// SD1 = sqrt(2 / 4) / 1 = 0.707 and SD2 = sqrt(2 / 16) / 2 = 0.177.
TEST_F(GradientTest, ReportLayoutForTwoBlocks) {
  E.NumReactants = 1;
  E.NumSpecies = 2;
  E.NumBlocks = 2;
  E.Stoich(1, 1) = 1;
  E.Stoich(2, 1) = 2;
  E.LgBeta[2] = 3.25L;
  E.AddValue(1, 1) = 1.5L;
  E.AddValue(2, 2) = -2.0L;
  E.FitLgBeta[2] = 1;  // column 1
  E.FitOffset[2] = 1;  // column 2
  E.DataType[1] = 0;
  E.DataType[2] = 1;
  E.BlockParamA[2] = 0.5L;
  E.BlockPoints[1] = 4;
  E.BlockPoints[2] = 2;
  E.BlockRFactor[1] = 1.25L;
  E.BlockRFactor[2] = 12.5L;
  E.TotalRFactor = 2.5L;
  E.WeightedSSR = 8;
  E.NFit = 2;
  E.FitIteration = 4;
  E.RankLog[1] = 2;
  E.RankLog[2] = 2;
  E.RankLog[3] = 1;
  E.SingularThreshold = 1e-14L;
  E.SingularValues[1] = 2;
  E.SingularValues[2] = 4;
  E.ColumnScale[1] = 1;
  E.ColumnScale[2] = 2;
  E.Jacobian(1, 1) = 1;
  E.Jacobian(2, 2) = 1;
  E.StageIncomplete = 1;
  WriteGradientFitReport(E, 2);
  EXPECT_EQ(E.StageIncomplete, 0);
  // After the single reactant column, 147 blanks fill the stoichiometric matrix out to its fixed
  // width.
  const std::string pad(3 * 49, ' ');
  const std::vector<std::string> expected = {
      "",
      "All Parameter(s) for Equilibrium:",
      std::string(80, '='),
      "Equilibrium  Stoichiometric Matrix         lgBETA    Additive Value (AV)",
      "  1.         1" + pad + "  0.000       1.500       0.000",
      "  2.         2" + pad + "  3.250       0.000      -2.000",
      std::string(80, '='),
      "",
      "",
      "Number of fitting iterations =   3",
      "",
      "Rank of task Jacobian:",
      "  2   2   1 ",
      "",
      "Fitted Parameter(s) for Equilibrium:",
      "",
      "lgBETA( 2) =        3.250 (+-       0.707)",
      "",
      "     a( 2) =  5.000000E-0001 (+- 1.767767E-0001)",
      "",
      "Correlation coefficients between fitted parameters:",
      " 1.000 ",
      " 0.000  1.000 ",
      "",
      "Number of experimental points for each data set:",
      " N( 1)=  4 N( 2)=  2",
      "HAMILTON's R-factor for each data set:",
      " RF( 1)=   1.250% RF( 2)=  12.500%",
      "Number of experimental points:   6",
      "",
      "Total HAMILTON's R-Factor =   2.500%",
  };
  EXPECT_EQ(Report(), expected);
}

// Three lgBETA columns over ten points, with V, the singular values and the
// threshold set by hand; WeightedSSR 28 gives s^2 = 4.
class GradientReportOfTinyValues : public GradientTest {
 protected:
  void Columns(int n) {
    E.NumReactants = 1;
    E.NumSpecies = static_cast<byte>(n);
    E.NumBlocks = 1;
    for (int s = 1; s <= n; ++s) {
      E.Stoich(s, 1) = static_cast<shortint>(s);
      E.FitLgBeta[s] = 1;
      E.ColumnScale[s] = 1;
      for (int i = 1; i <= n; ++i) E.Jacobian(s, i) = s == i ? 1 : 0;
    }
    E.BlockPoints[1] = 10;
    E.WeightedSSR = 28;
    E.NFit = static_cast<byte>(n);
    E.FitIteration = 1;
  }
  // The lines from the first lgBETA line to the end of the correlations.
  std::vector<std::string> Statistics() {
    const std::vector<std::string> lines = Report();
    // The range ends before the line "Number of experimental points:  10"; that line is not
    // included.
    auto from = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("lgBETA(", 0) == 0; });
    auto to = std::find(lines.begin(), lines.end(), "Number of experimental points:  10");
    return {from, to};
  }
};

// Quantity 3 lies along a singular value below the threshold, and its row of
// V has parts of only 1e-2442 in the retained directions: it is not
// determined (deviation 0, no correlations) rather than correlated through
// quotients of those parts, whose product (1e-9770) is not even representable.
TEST_F(GradientReportOfTinyValues, QuantityOutsideTheRetainedDirectionsIsNotDetermined) {
  // The retained values 2 and 4 give deviations sqrt(4 / 4) = 1 and sqrt(4 / 16) = 0.5. Quantity 3
  // gets 0.
  Columns(3);
  const long double e = 1e-2442L;
  E.Jacobian(3, 1) = e;
  E.Jacobian(1, 3) = -e;
  E.SingularValues[1] = 2;
  E.SingularValues[2] = 4;
  E.SingularValues[3] = 1e-2440L;
  E.SingularThreshold = 4e-14L;
  ClearFloatFaults();
  ASSERT_NO_THROW(WriteGradientFitReport(E, 3));
  const std::vector<std::string> expected = {
      "lgBETA( 1) =        0.000 (+-       1.000)",
      "lgBETA( 2) =        0.000 (+-       0.500)",
      "lgBETA( 3) =        0.000 (+-       0.000)",
      "",
      "",
      "Correlation coefficients between fitted parameters:",
      " 1.000 ",
      " 0.000  1.000 ",
      " 0.000  0.000  0.000 ",
      "",
  };
  EXPECT_EQ(Statistics(), expected);
}

// Columns so small that every singular value lies above the relative
// threshold: one whose inverse square would overflow (1e-2500) counts as not
// retained; two that can be inverted (1e-2400 and 1e-2395) give variance sums
// whose product would overflow, and their correlations still come out.
TEST_F(GradientReportOfTinyValues, SingularValuesNearTheEndOfTheRangeCauseNoFault) {
  // With one column and 1e-2500 not retained, the deviation is 0 and the single correlation entry
  // prints 0.000.
  Columns(1);
  E.SingularValues[1] = 1e-2500L;
  E.SingularThreshold = 1e-2514L;
  ClearFloatFaults();
  ASSERT_NO_THROW(WriteGradientFitReport(E, 1));
  EXPECT_EQ(Statistics(), (std::vector<std::string>{"lgBETA( 1) =        0.000 (+-       0.000)", "", "",
                                                     "Correlation coefficients between fitted parameters:",
                                                     " 0.000 ", ""}));

  // Report closed the file, and Statistics reads the whole file, so the second case starts a new
  // file.
  E.OutFile.Rewrite();
  Columns(2);
  E.SingularValues[1] = 1e-2400L;
  E.SingularValues[2] = 1e-2395L;
  E.SingularThreshold = 1e-2409L;
  ClearFloatFaults();
  ASSERT_NO_THROW(WriteGradientFitReport(E, 2));
  const std::vector<std::string> lines = Statistics();
  // Eight lines: two lgBETA lines, two empty lines, the heading, two correlation rows and a
  // closing empty line.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[4], "Correlation coefficients between fitted parameters:");
  EXPECT_EQ(lines[5], " 1.000 ");
  EXPECT_EQ(lines[6], " 0.000  1.000 ");
}

TEST_F(GradientTest, ReportInOneByOneModeAndForOneBlock) {
  E.NumReactants = 1;
  E.NumSpecies = 1;
  E.NumBlocks = 1;
  E.Stoich(1, 1) = 1;
  E.FitAddValue(1, 1) = 1;
  E.BlockPoints[1] = 3;
  E.NFit = 1;
  E.OneByOne = 1;
  E.OneByOneCycles = 6;
  E.FitFunText = "1,234E-05";
  E.SingularValues[1] = 1;
  E.ColumnScale[1] = 1;
  E.Jacobian(1, 1) = 1;
  WriteGradientFitReport(E, 1);
  const auto lines = Report();
  // The 8 lines skipped are the equilibrium table (empty line, title, two rules, column header,
  // one row) and two empty lines. In one-by-one mode the iteration count is the 6 cycles, and
  // FitFunText is printed exactly as it was stored.
  const std::vector<std::string> middle(lines.begin() + 8, lines.begin() + 15);
  const std::vector<std::string> expected = {
      "Number of fitting iterations =   6", "",
      "Variables are fitted one by one:",  "6 cycles,",
      "value of fitted Function: 1,234E-05", "",
      "Fitted Parameter(s) for Equilibrium:"};
  EXPECT_EQ(middle, expected);
  EXPECT_EQ(lines[lines.size() - 3], "Number of experimental points:   3");
}

TEST_F(GradientTest, NoisyBatchDataLieWithinThreeReportedDeviations) {
  BuildNmrBatch(12);
  // The noise is 0.002, small beside the shift range of 1 to 3, and the seed keeps this data set
  // apart from the titration cases.
  GenerateData(0.002L, 11);
  E.FitLgBeta[3] = 1;
  E.FitAddValue(3, 1) = 1;
  E.LgBeta[3] = 2.6L;
  E.AddValue(3, 1) = 2.7L;
  GradientFit(E);
  WriteGradientFitReport(E, E.NFit);
  const auto lines = Report();
  const long double sdAv = DeviationIn(lines, " AV( 3, 1) = "), sdBeta = DeviationIn(lines, "lgBETA( 3) = ");
  EXPECT_GT(sdBeta, 0);
  EXPECT_LT(std::fabs(E.AddValue(3, 1) - 3.0L), 3 * sdAv);
  EXPECT_LT(std::fabs(E.LgBeta[3] - 3.0L), 3 * sdBeta);
}

// The simplex run starts from the gradient fit's own start values on the same data, between
// TransformParams 1 and 2. Both fits must agree within 1e-3.
TEST_F(GradientTest, SimplexFitOfTheSameInputAgrees) {
  BuildTitration(25);
  GenerateData(0.2L, 5);
  E.FitLgBeta[3] = 1;
  E.FitLgBeta[4] = 1;
  E.LgBeta[3] = 9.3L;
  E.LgBeta[4] = 14.2L;
  GradientFit(E);
  const long double gradient3 = E.LgBeta[3], gradient4 = E.LgBeta[4];

  E.LgBeta[3] = 9.3L;
  E.LgBeta[4] = 14.2L;
  E.CalcMode = 2;
  E.ReuseFreeConc = 0;
  E.Step = 0.1L;
  E.Eps = 1e-12L;
  E.ParamScale = 1;
  TransformParams(E, 1);
  E.StageIncomplete = 1;
  SimplexFit(E);
  TransformParams(E, 2);
  EXPECT_NEAR(static_cast<double>(E.LgBeta[3]), static_cast<double>(gradient3), 1e-3);
  EXPECT_NEAR(static_cast<double>(E.LgBeta[4]), static_cast<double>(gradient4), 1e-3);
}

TEST_F(GradientTest, RankLinesEndWithAnEmptyLineForWholeTens) {
  E.NumReactants = 1;
  E.NumSpecies = 1;
  E.NumBlocks = 1;
  E.Stoich(1, 1) = 1;
  E.FitLgBeta[1] = 1;
  E.BlockPoints[1] = 30;
  E.NFit = 1;
  E.SingularValues[1] = 1;
  E.ColumnScale[1] = 1;
  E.Jacobian(1, 1) = 1;
  for (int i = 1; i <= 20; ++i) E.RankLog[i] = 1;
  std::string ten;
  for (int i = 0; i < 10; ++i) ten += "  1 ";
  // For 0, 10 and 20 corrections the rank block has 0, 1 or 2 full lines. Each case then needs two
  // empty lines before the parameters; with no corrections they follow the heading directly.
  for (const int corrections : {0, 10, 20}) {
    E.OutFile.Rewrite();
    E.FitIteration = static_cast<word>(corrections + 1);
    WriteGradientFitReport(E, 1);
    const auto lines = Report();
    const auto at = std::find(lines.begin(), lines.end(), "Rank of task Jacobian:");
    ASSERT_NE(at, lines.end());
    for (int row = 0; row < corrections / 10; ++row) EXPECT_EQ(*(at + 1 + row), ten) << corrections;
    EXPECT_EQ(*(at + 1 + corrections / 10), "") << corrections;  // the last line ended once more
    EXPECT_EQ(*(at + 2 + corrections / 10), "") << corrections;  // the empty line before the parameters
    EXPECT_EQ(*(at + 3 + corrections / 10), "Fitted Parameter(s) for Equilibrium:") << corrections;
  }
}

}  // namespace
}  // namespace svx

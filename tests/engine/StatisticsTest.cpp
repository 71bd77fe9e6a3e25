#include <algorithm>
#include <cmath>
#include <eigen3/Eigen/Dense>
#include <sstream>
#include <string>
#include <vector>

#include "Errors.h"
#include "MetalLigandSystem.h"
#include "NumText.h"
#include "Objective.h"
#include "Statistics.h"
#include "TestSupport.h"

namespace svx {
namespace {

using test::AddBlock;
using test::EngineTest;
using test::ReadFile;
using test::SetUpMetalLigand;
using Matrix = Eigen::Matrix<long double, Eigen::Dynamic, Eigen::Dynamic>;

class StatisticsTest : public EngineTest {
 protected:
  void OpenReport() {
    E.OutFile.Assign(file("stat.out"));
    E.OutFile.Rewrite();
  }
  std::vector<std::string> Report() {
    E.OutFile.Close();
    return test::CrlfLines(ReadFile(file("stat.out")));
  }
  // Ycalc of every point, in block order.
  std::vector<long double> AllYcalc() {
    std::vector<long double> y;
    int p = 0;
    for (int b = 1; b <= E.NumBlocks; ++b) {
      for (int i = 1; i <= E.BlockPoints[b]; ++i) {
        ++p;
        CalcPointValue(E, b, p, i);
        y.push_back(E.Ycalc[p]);
      }
    }
    return y;
  }
  // The Jacobian rows of every point; returns the column count.
  int BuildRows() {
    int p = 0, n = 0;
    for (int b = 1; b <= E.NumBlocks; ++b) {
      for (int i = 1; i <= E.BlockPoints[b]; ++i) {
        ++p;
        const long double Y = CalcPointValue(E, b, p, i);
        n = JacobianRow(E, b, p, Y);
      }
    }
    return n;
  }
  Matrix JacobianCopy(int N, int n) {
    Matrix J(N, n);
    for (int p = 1; p <= N; ++p) {
      for (int k = 1; k <= n; ++k) J(p - 1, k - 1) = E.Jacobian(p, k);
    }
    return J;
  }
};

// Every kind of column against central differences of the calculated values:
// additive values (flag 1 and linked, also in a type-8 block), lgBETA, offsets
// and parameter a, in blocks of data types -1, 1, 5 (DiffY) and 8 with weights.
TEST_F(StatisticsTest, JacobianColumnsAreTheWeightedDerivativesOfTheCalculatedValues) {
  SetUpMetalLigand(E, true);
  AddBlock(E, 1, 1, -1, {{2e-3L, 3e-3L}, {1e-3L, 4e-3L}, {5e-4L, 6e-3L}});
  AddBlock(E, 2, 4, 1, {{2e-3L, 1e-3L}, {2e-3L, 2e-3L}, {2e-3L, 5e-3L}});
  AddBlock(E, 3, 7, 5, {{1e-3L, 1e-3L}, {1e-3L, 2e-3L}, {1e-3L, 3e-3L}});
  AddBlock(E, 4, 10, 8, {{3e-3L, 1e-3L}, {2e-3L, 2e-3L}, {1e-3L, 3e-3L}});
  for (int p = 1; p <= 3; ++p) E.PointScale[p] = 1 / E.TotalConc(p, 1);
  E.BlockWeight[1] = 4;
  E.BlockWeight[2] = 0.25L;
  E.BlockWeight[3] = 2;
  E.BlockFactor[2] = 59.16L;
  E.BlockParamA[2] = 0.9L;
  E.BlockOffset[2] = 2e-4L;
  E.DiffY[3] = 1;
  E.InitNumReactants[3] = 2;
  E.InitNumSpecies[3] = 3;
  for (int p = 7; p <= 9; ++p) {
    E.PointScale[p] = 20 + p;
    E.PrevPointScale[p] = 19 + p;
    E.PrevTotalConc(p, 1) = E.TotalConc(p, 1) * 1.05L;
    E.PrevTotalConc(p, 2) = E.TotalConc(p, 2) * 0.8L;
  }
  for (int b = 1; b <= 4; ++b) {
    for (int s = 1; s <= 4; ++s) E.AddValue(s, b) = 3 + 2 * s + b;
  }
  E.BlockOffset[1] = 0.5L;
  E.BlockOffset[4] = -0.25L;
  // Columns: 1 AV(3,1), 2 AV(4,1), 3 AV(2,2), 4 AV(3,3), 5 AV(3,4), 6 lgBETA(3),
  // 7 lgBETA(4), 8 Fo(1), 9 a(2), 10 Fo(4).
  E.FitAddValue(3, 1) = 1;
  E.FitAddValue(4, 1) = 1;
  E.FitAddValue(2, 2) = 1;
  E.FitAddValue(3, 3) = 1;
  E.FitAddValue(3, 4) = 1;
  E.FitLgBeta[3] = 1;
  E.FitLgBeta[4] = 1;
  E.FitOffset[1] = 1;
  E.FitOffset[2] = 1;
  E.FitOffset[4] = 1;
  E.FitAddValue(2, 1) = 10;  // tied to an additive value of its own block
  E.FitAddValue(1, 2) = 70;  // tied to lgBETA(4)
  E.FitAddValue(4, 3) = 80;  // tied to the offset of block 1
  E.FitAddValue(4, 4) = 51;  // tied to AV(3,4), type-8 form
  E.FitAddValue(2, 4) = 12;  // tied to AV(4,1), another block's value
  E.ParamScale = 1;
  TransformParams(E, 1);
  TransformParams(E, 2);  // tied values take their masters' values
  ASSERT_EQ(E.NFit, 10);

  const int n = BuildRows();
  ASSERT_EQ(n, 10);
  const int N = 12;
  const Matrix J = JacobianCopy(N, n);

  for (int k = 1; k <= n; ++k) {
    const long double x = std::sinh(E.FitVector[k]);
    const long double h = 1e-6L * std::max(1.0L, std::fabs(x));
    E.FitVector[k] = std::asinh(x + h);
    TransformParams(E, 2);
    const std::vector<long double> up = AllYcalc();
    E.FitVector[k] = std::asinh(x - h);
    TransformParams(E, 2);
    const std::vector<long double> down = AllYcalc();
    E.FitVector[k] = std::asinh(x);
    TransformParams(E, 2);
    long double scale = 0;
    for (int p = 0; p < N; ++p) scale = std::max(scale, std::fabs(J(p, k - 1)));
    EXPECT_GT(scale, 0) << "column " << k;
    for (int p = 0; p < N; ++p) {
      const int b = p / 3 + 1;
      const long double fd = std::sqrt(E.BlockWeight[b]) * (up[p] - down[p]) / (2 * h);
      EXPECT_NEAR(static_cast<double>(J(p, k - 1)), static_cast<double>(fd), 1e-7 * static_cast<double>(scale))
          << "column " << k << ", point " << p + 1;
    }
  }
}

// L's total is 0 at point 1 and it has no negative coefficient: it is absent,
// ML holds nothing, and L's empty row is left out of the linearised balances,
// so no singular notice is written. The columns are the derivatives of
// Y = X (AV_M m + AV_M2 K m^2): 0 for lgBETA(ML), and for the dimer M2 the
// closed form of m + 2 K m^2 = Mt, dm/dK = -2 m^2 / (1 + 4 K m).
TEST_F(StatisticsTest, AbsentReactantIsLeftOutOfTheDerivatives) {
  SetUpMetalLigand(E, false);
  E.NumSpecies = 4;
  E.Stoich(4, 1) = 2;
  E.Stoich(4, 2) = 0;
  E.LgBeta[4] = 2;
  const long double Mt = 2e-3L, K = 100;
  AddBlock(E, 1, 1, -1, {{Mt, 0}, {Mt, 1e-3L}});
  for (int p = 1; p <= 2; ++p) E.PointScale[p] = 1 / Mt;
  E.AddValue(1, 1) = 7.2L;
  E.AddValue(3, 1) = 8.35L;
  E.AddValue(4, 1) = 7.9L;
  E.FitLgBeta[3] = 1;
  E.FitLgBeta[4] = 1;
  OpenReport();
  ASSERT_EQ(BuildRows(), 2);
  // Row 2 was built last; row 1 is kept as it was built.
  const long double m = (std::sqrt(1 + 8 * K * Mt) - 1) / (4 * K);
  const long double dm = -2 * m * m / (1 + 4 * K * m);
  const long double dY = std::log(10.0L) * K * (7.2L * dm + 7.9L * (m * m + 2 * K * m * dm)) / Mt;
  EXPECT_EQ(E.Jacobian(1, 1), 0.0L);
  EXPECT_NEAR(E.Jacobian(1, 2) / dY, 1, 1e-15L) << E.Jacobian(1, 2) << " " << dY;
  EXPECT_NE(E.Jacobian(2, 1), 0.0L);  // with L in solution ML counts
  // The analytic start's zero-total line, and nothing else.
  EXPECT_EQ(Report(), std::vector<std::string>{"Error in input of basis (Procedure CALC):  Co(2)= 0.000000E+0000"});
}

TEST_F(StatisticsTest, SingularLgBetaColumnIsNotedAndZero) {
  // Given concentrations: reactant 2 occurs only in species 3, whose
  // concentration is 0, so the linearised mass balances are singular.
  E.Ln10 = std::log(10.0L);
  E.NumReactants = 2;
  E.NumSpecies = 3;
  E.Stoich(1, 1) = 1;
  E.Stoich(2, 2) = 1;
  E.Stoich(3, 1) = 1;
  E.Stoich(3, 2) = 1;
  E.LgBeta[3] = -6000;
  E.NumBlocks = 1;
  E.BlockPoints[1] = 1;
  E.BlockWeight[1] = 1;
  E.DataType[1] = 0;
  E.PointScale[1] = 1;
  E.AddValue(1, 1) = 1;
  E.SpeciesConc[1] = 1e-3L;
  E.SpeciesConc[2] = 0;
  E.SpeciesConc[3] = 0;
  // Both totals positive: reactant 2 is in solution (a zero total would make it absent).
  E.ReactantTotal[1] = 1e-3L;
  E.ReactantTotal[2] = 1e-3L;
  E.FitLgBeta[3] = 1;
  E.FitOffset[1] = 1;
  E.Jacobian(1, 1) = 99;
  OpenReport();
  E.CurPoint = 1;
  EXPECT_EQ(JacobianRow(E, 1, 1, 1e-3L), 2);
  EXPECT_EQ(E.Jacobian(1, 1), 0.0L);
  EXPECT_EQ(E.Jacobian(1, 2), 1.0L);
  const std::vector<std::string> expected = {
      "",
      std::string(39, '!'),
      "Jacobian for BETA( 3) is singular.",
      "The Log(BETA) Values:",
      "lgBETA( 1) =  0.000000E+0000",
      "lgBETA( 2) =  0.000000E+0000",
      "lgBETA( 3) = -6.000000E+0003",
      "",
  };
  EXPECT_EQ(Report(), expected);
}

// The linearised balances are factored once per state of a point, but every
// fitted constant still gets its own notice where they are singular. Reactant
// 2 occurs in solution only in species whose concentration is 0: in the
// current state for the first case, in the state before the addition (a DiffY
// block, whose notices list its CalciSpecies species) for the second; there
// lgBETA(5), beyond CalciSpecies, keeps the value of the current state.
TEST_F(StatisticsTest, EveryFittedConstantGetsItsNoticeWhereTheBalancesAreSingular) {
  E.Ln10 = std::log(10.0L);
  E.NumReactants = 2;
  E.NumSpecies = 5;
  const int nu[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {1, 2}, {2, 1}};
  for (int t = 1; t <= 5; ++t) {
    E.Stoich(t, 1) = static_cast<shortint>(nu[t][0]);
    E.Stoich(t, 2) = static_cast<shortint>(nu[t][1]);
    E.LgBeta[t] = t >= 3 ? t : 0;
  }
  E.NumBlocks = 1;
  E.BlockPoints[1] = 1;
  E.BlockWeight[1] = 1;
  E.DataType[1] = 0;
  E.PointScale[1] = 1;
  E.PrevPointScale[1] = 1;
  for (int t = 1; t <= 5; ++t) E.AddValue(t, 1) = t;
  E.ReactantTotal[1] = E.ReactantTotal[2] = 1e-3L;
  E.PrevReactantTotal[1] = E.PrevReactantTotal[2] = 1e-3L;
  E.FitLgBeta[3] = E.FitLgBeta[4] = E.FitLgBeta[5] = 1;
  E.CurPoint = 1;
  auto notice = [](int s, int species) {
    std::vector<std::string> lines = {"", std::string(39, '!'), "Jacobian for BETA(" + IntText(s, 2) + ") is singular.",
                                      "The Log(BETA) Values:"};
    for (int i = 1; i <= species; ++i) lines.push_back("lgBETA(" + IntText(i, 2) + ") = " + SciText(i >= 3 ? i : 0, 15));
    lines.push_back("");
    return lines;
  };

  {
    SCOPED_TRACE("current state");
    E.DiffY[1] = 0;
    for (int t = 1; t <= 5; ++t) E.SpeciesConc[t] = t == 1 ? 1e-3L : 0;
    for (int k = 1; k <= 3; ++k) E.Jacobian(1, k) = 99;
    OpenReport();
    EXPECT_EQ(JacobianRow(E, 1, 1, 1e-3L), 3);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(E.Jacobian(1, k), 0.0L) << k;
    std::vector<std::string> expected;
    for (int s = 3; s <= 5; ++s) {
      const std::vector<std::string> lines = notice(s, 5);
      expected.insert(expected.end(), lines.begin(), lines.end());
    }
    EXPECT_EQ(Report(), expected);
  }
  {
    SCOPED_TRACE("state before the addition");
    E.DiffY[1] = 1;
    E.CalciReactants = 2;
    E.CalciSpecies = 4;
    for (int t = 1; t <= 5; ++t) E.SpeciesConc[t] = 1e-4L * t;
    for (int t = 1; t <= 5; ++t) E.PrevSpeciesConc[t] = t == 1 ? 1e-3L : 0;
    OpenReport();
    EXPECT_EQ(JacobianRow(E, 1, 1, 1e-3L), 3);
    EXPECT_EQ(E.Jacobian(1, 1), 0.0L);
    EXPECT_EQ(E.Jacobian(1, 2), 0.0L);
    const long double fifth = E.Jacobian(1, 3);
    // Without the state before, lgBETA(5)'s column is the same.
    E.DiffY[1] = 0;
    JacobianRow(E, 1, 1, 1e-3L);
    EXPECT_NE(fifth, 0.0L);
    EXPECT_EQ(fifth, E.Jacobian(1, 3));
    std::vector<std::string> expected = notice(3, 4);
    const std::vector<std::string> fourth = notice(4, 4);
    expected.insert(expected.end(), fourth.begin(), fourth.end());
    EXPECT_EQ(Report(), expected);
  }
}

TEST_F(StatisticsTest, RowBuildingNeverPassesColumn600) {
  E.NumSpecies = 100;
  E.NumBlocks = 7;
  for (int b = 1; b <= 7; ++b) {
    for (int s = 1; s <= 100; ++s) E.FitAddValue(s, b) = 1;
  }
  E.BlockWeight[1] = 1;
  E.Jacobian(1, 1) = 5;
  EXPECT_EQ(JacobianColumns(E), 700);
  EXPECT_EQ(JacobianRow(E, 1, 1, 1), 700);
  EXPECT_EQ(E.Jacobian(1, 1), 5.0L);
}

// A fitted additive value of a species that is absent (lgBETA -6000) has an
// all-zero column: one singular value is 0, that quantity gets no standard
// deviation and no correlations, the others get those of the reduced problem.
// A constant so low that the column is tiny but not 0 gives the same: its
// singular value lies below the rank threshold Eps * wmax (a column of 1e-104
// at lgBETA -100, of 1e-2004 at -2000) or even its W^2 underflows (-2600).
TEST_F(StatisticsTest, ZeroSingularValueLeavesOnlyItsQuantityUndetermined) {
  for (const long double lgBeta : {-6000.0L, -2600.0L, -2000.0L, -100.0L}) {
    SCOPED_TRACE(static_cast<double>(lgBeta));
    SetUpMetalLigand(E, true);
    E.LgBeta[3] = lgBeta;
    AddBlock(E, 1, 1, 0,
             {{2e-3L, 1e-3L}, {2e-3L, 2e-3L}, {2e-3L, 3e-3L}, {2e-3L, 4e-3L}, {2e-3L, 6e-3L}, {2e-3L, 9e-3L}});
    for (int p = 1; p <= 6; ++p) E.PointScale[p] = 100;
    E.AddValue(2, 1) = 1;
    E.AddValue(3, 1) = 7;
    E.AddValue(4, 1) = 3;
    E.BlockOffset[1] = 0.05L;
    const long double yexp[7] = {0, 0.14L, 0.31L, 0.49L, 0.62L, 0.95L, 1.28L};
    for (int p = 1; p <= 6; ++p) E.Yexp[p] = yexp[p];
    E.BlockWeight[1] = 2;
    E.Eps = 1e-6L;
    E.FitAddValue(3, 1) = 1;  // column 1: zero or tiny
    E.FitAddValue(4, 1) = 1;
    E.FitLgBeta[4] = 1;
    E.FitOffset[1] = 1;
    E.NFit = 4;

    const int n = BuildRows();
    ASSERT_EQ(n, 4);
    const Matrix J = JacobianCopy(6, 4);
    for (int p = 0; p < 6; ++p) ASSERT_LT(std::fabs(J(p, 0)), 1e-100L);
    long double wssr = 0;
    for (int p = 1; p <= 6; ++p) wssr += 2 * (E.Yexp[p] - E.Ycalc[p]) * (E.Yexp[p] - E.Ycalc[p]);
    // Covariance of the three determined quantities (Eigen).
    const Matrix Jr = J.rightCols(3);
    const Matrix cov = (Jr.transpose() * Jr).inverse();
    const long double s0 = std::sqrt(wssr / (6 - 4));
    Eigen::JacobiSVD<Matrix> svd(J);
    std::vector<long double> singular(svd.singularValues().data(), svd.singularValues().data() + 4);

    OpenReport();
    for (int k = 1; k <= 4; ++k) E.SvdW[k] = 0;
    ClearFloatFaults();
    ASSERT_NO_THROW(CalcParamStatistics(E));
    const std::vector<std::string> lines = Report();

    EXPECT_EQ(E.SvdW[1], 0.0L);
    for (int i = 2; i <= 4; ++i) {
      const long double sd = s0 * std::sqrt(cov(i - 2, i - 2));
      EXPECT_NEAR(static_cast<double>(E.SvdW[i] / sd), 1.0, 1e-12) << "quantity " << i;
    }
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], "Singular values for fitted parameters:");
    ASSERT_EQ(lines[1].size(), 48u);
    std::vector<long double> printed;
    for (int i = 0; i < 4; ++i) {
      long double w = 0;
      ASSERT_EQ(ValReal(lines[1].substr(static_cast<std::size_t>(12 * i), 12), w), 0) << lines[1];
      printed.push_back(w);
    }
    std::sort(printed.begin(), printed.end());
    std::sort(singular.begin(), singular.end());
    EXPECT_EQ(printed[0], 0.0L);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(FixedText(printed[static_cast<std::size_t>(i)], 12, 4),
                FixedText(singular[static_cast<std::size_t>(i)], 12, 4));
    // No rank line: a singular value is not above Eps * wmax.
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "Correlation coefficients between fitted parameters:");
    EXPECT_EQ(lines[5], " 0.000 ");
    for (int i = 2; i <= 4; ++i) {
      std::string row = " 0.000 ";
      for (int j = 2; j <= i; ++j) {
        const long double r = cov(i - 2, j - 2) / std::sqrt(cov(i - 2, i - 2) * cov(j - 2, j - 2));
        row += FixedText(r, 6, 3) + " ";
      }
      EXPECT_EQ(lines[static_cast<std::size_t>(4 + i)], row);
    }
    EXPECT_NEAR(static_cast<double>(E.Jacobian(3, 3)), 1.0, 1e-15);
  }
}

class StatisticsOffsets : public StatisticsTest {
 protected:
  // Two blocks whose additive values are 0: Ycalc is the offset, each offset
  // column is sqrt(weight) at its own block's points.
  void SetUp() override {
    SetUpMetalLigand(E, false);
    AddBlock(E, 1, 1, 0, {{2e-3L, 2e-3L}, {6e-3L, 6e-3L}, {2e-2L, 2e-2L}});
    AddBlock(E, 2, 4, 0, {{2e-3L, 2e-3L}, {6e-3L, 6e-3L}});
    const long double y[6] = {0, 1, 2, 4, 5, 6};
    for (int p = 1; p <= 5; ++p) E.Yexp[p] = y[p];
    E.BlockOffset[1] = 2;
    E.BlockOffset[2] = 5;
    E.BlockWeight[2] = 4;
    E.FitOffset[1] = 1;
    E.FitOffset[2] = 1;
    E.NFit = 2;
    E.Eps = 1e-6L;
    OpenReport();
  }
};

TEST_F(StatisticsOffsets, SingularValuesRankStandardDeviationsAndCorrelations) {
  CalcParamStatistics(E);
  // SSR: 1 + 0 + 4 and 0 + 1, weighted 5 + 4 = 9; s0 = sqrt(9 / 3).
  // Columns (1,1,1,0,0) and (0,0,0,2,2): W = sqrt(3) and sqrt(8).
  EXPECT_NEAR(static_cast<double>(E.WeightedSSR), 9.0, 1e-15);
  EXPECT_NEAR(static_cast<double>(E.SvdW[1]), std::sqrt(3.0) / std::sqrt(3.0), 1e-15);
  EXPECT_NEAR(static_cast<double>(E.SvdW[2]), std::sqrt(3.0) / std::sqrt(8.0), 1e-15);
  EXPECT_EQ(E.Jacobian(2, 1), 0.0L);
  const std::vector<std::string> lines = Report();
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "Singular values for fitted parameters:");
  EXPECT_TRUE(lines[1] == "      1.7321      2.8284" || lines[1] == "      2.8284      1.7321") << lines[1];
  const std::vector<std::string> rest(lines.begin() + 2, lines.end());
  const std::vector<std::string> expected = {
      "",
      "",
      " O'k. The solution vector is an unique: RANK=  2",
      "",
      "",
      "Correlation coefficients between fitted parameters:",
      " 1.000 ",
      " 0.000  1.000 ",
  };
  EXPECT_EQ(rest, expected);
}

TEST_F(StatisticsOffsets, OneByOneModeNamesItsCyclesBeforeTheRank) {
  E.OneByOne = 1;
  E.OneByOneCycles = 12;
  E.FitFunText = "3.250E-04";
  CalcParamStatistics(E);
  const std::vector<std::string> lines = Report();
  ASSERT_GE(lines.size(), 8u);
  const std::vector<std::string> block(lines.begin() + 3, lines.begin() + 8);
  const std::vector<std::string> expected = {
      "Variables are fitted one by one:",
      "12 cycles,",
      "value of fitted Function: 3.250E-04",
      "",
      " O'k. The solution vector is an unique: RANK=  2",
  };
  EXPECT_EQ(block, expected);
}

TEST_F(StatisticsOffsets, NoDegreesOfFreedomGiveNoStandardDeviations) {
  // One point per block: N = n = 2.
  E.BlockPoints[1] = 1;
  E.BlockPoints[2] = 1;
  E.TotalConc(2, 1) = 2e-3L;
  E.TotalConc(2, 2) = 2e-3L;
  E.SvdW[1] = E.SvdW[2] = 7;
  CalcParamStatistics(E);
  EXPECT_EQ(E.SvdW[1], 0.0L);
  EXPECT_EQ(E.SvdW[2], 0.0L);
  const std::vector<std::string> lines = Report();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "Singular values for fitted parameters:");
  EXPECT_EQ(lines[4], " O'k. The solution vector is an unique: RANK=  2");
}

TEST_F(StatisticsOffsets, NothingFittedWritesNothing) {
  E.FitOffset[1] = 0;
  E.FitOffset[2] = 0;
  E.NFit = 0;
  E.Ycalc[3] = -1;
  CalcParamStatistics(E);
  EXPECT_EQ(E.Ycalc[3], 2.0L);
  EXPECT_TRUE(Report().empty());
}

// A single calculation (NFit = 0) fits nothing, whatever is flagged: not even
// the singular values, which the same statistics write as soon as something
// is fitted. The blank last point (no M, no L) has no reactant in solution, so
// its lgBETA derivatives are 0 without a singular notice.
TEST_F(StatisticsOffsets, FlaggedQuantitiesOfASingleCalculationWriteNothing) {
  E.CalcMode = 1;  // no analytic start, whose zero-total lines would go into the report
  E.TotalConc(5, 1) = 0;
  E.TotalConc(5, 2) = 0;
  E.FitLgBeta[3] = 1;
  E.NFit = 3;
  CalcParamStatistics(E);
  const std::string notice = "Jacobian for BETA( 3) is singular.";
  const std::vector<std::string> fitted = Report();
  EXPECT_NE(std::find(fitted.begin(), fitted.end(), "Singular values for fitted parameters:"), fitted.end());
  EXPECT_EQ(std::find(fitted.begin(), fitted.end(), notice), fitted.end());

  OpenReport();
  E.NFit = 0;
  E.Ycalc[3] = -1;
  E.SvdW[1] = 7;
  CalcParamStatistics(E);
  EXPECT_EQ(E.Ycalc[3], 2.0L);
  EXPECT_EQ(E.SvdW[1], 7.0L);
  EXPECT_TRUE(Report().empty());
}

TEST_F(StatisticsOffsets, TooManyPointsOrColumnsEndTheStatisticsWithANotice) {
  E.BlockPoints[1] = 2000;
  E.BlockPoints[2] = 1301;
  CalcParamStatistics(E);
  std::vector<std::string> expected = {
      "",
      std::string(63, '!'),
      "Without standard deviations calculations for fitted parameters.",
      "Too many experimental points.",
  };
  EXPECT_EQ(Report(), expected);

  OpenReport();
  E.BlockPoints[1] = 3;
  E.BlockPoints[2] = 2;
  E.NumSpecies = 100;
  for (int b = 1; b <= 2; ++b) {
    for (int s = 1; s <= 100; ++s) E.FitAddValue(s, b) = 1;
  }
  for (int s = 4; s <= 100; ++s) E.LgBeta[s] = -6000;  // absent species
  for (int b = 3; b <= 7; ++b) {
    for (int s = 1; s <= 100; ++s) E.FitAddValue(s, b) = 1;
  }
  E.NumBlocks = 7;  // blocks 3..7 have no points: 700 additive-value columns
  CalcParamStatistics(E);
  expected[3] = "Too many fitted parameters.";
  EXPECT_EQ(Report(), expected);
}

}  // namespace
}  // namespace svx

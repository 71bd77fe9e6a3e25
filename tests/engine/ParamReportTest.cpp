#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "MetalLigandSystem.h"
#include "NumText.h"
#include "Objective.h"
#include "ParamReport.h"
#include "TestSupport.h"

namespace svx {
namespace {

using test::AddBlock;
using test::EngineTest;
using test::ReadFile;
using test::SetUpMetalLigand;
using Lines = std::vector<std::string>;

class ParamReportTest : public EngineTest {
 protected:
  // Free M = L = 1e-3 at every point (totals 2e-3, lgBETA(ML) = 3).
  // Block 1 (kind 0) has PointScale 0, so Ycalc is its offset; block 2 (kind 1)
  // has one point with Y = a * 1000 * [L] = a.
  void SetUp() override {
    SetUpMetalLigand(E, false);
    AddBlock(E, 1, 1, 0, {{2e-3L, 2e-3L}, {2e-3L, 2e-3L}, {2e-3L, 2e-3L}, {2e-3L, 2e-3L}});
    AddBlock(E, 2, 5, 1, {{2e-3L, 2e-3L}});
    for (int p = 1; p <= 4; ++p) {
      E.PointScale[p] = 0;
      E.Yexp[p] = p;
    }
    E.Yexp[5] = std::log10(2.0L);
    E.BlockOffset[1] = 2.5L;
    E.AddValue(3, 1) = 0.75L;
    E.AddValue(2, 2) = 1000;
    E.BlockParamA[2] = 0.5L;
    E.BlockOffset[2] = 0;
    E.Eps = 1e-6L;
    E.OutFile.Assign(file("REP.OUT"));
    E.OutFile.Rewrite();
  }
  void OpenAgain() { E.OutFile.Rewrite(); }
  Lines Report() {
    E.OutFile.Close();
    return test::CrlfLines(ReadFile(file("REP.OUT")));
  }
  // A row of the parameter table: the coefficients padded to 50 columns.
  static std::string TableRow(const std::string& head, const std::string& coefficients, const std::string& rest) {
    return head + coefficients + std::string(3 * 48, ' ') + rest;
  }
  // The table of all parameters, then the six empty lines of a report that
  // lists no quantity (after the table, for the heading, after each group).
  static Lines TableListingNoQuantity(const Lines& rows) {
    Lines lines = {"", "All Parameter(s) for Equilibrium:", std::string(80, '='),
                   "Equilibrium  Stoichiometric Matrix         lgBETA    Additive Value (AV)"};
    lines.insert(lines.end(), rows.begin(), rows.end());
    lines.push_back(std::string(80, '='));
    lines.insert(lines.end(), 6, "");
    return lines;
  }
};

TEST_F(ParamReportTest, FittedSystemFromSqdInput) {
  E.InputIsSqd = 1;
  E.ReactantName[1] = "Cu";
  E.ReactantName[2] = "Glycinate";
  // Quantities: 1 AV(3,1) (a column of zeros: no deviation), 2 Fo(1), 3 a(2),
  // 4 the purity of reagent 2 (no column). AV(1,1) and AV(2,1) are tied to 1 and 2.
  E.FitAddValue(3, 1) = 1;
  E.FitAddValue(1, 1) = 10;
  E.FitAddValue(2, 1) = 20;
  E.FitOffset[1] = 1;
  E.FitOffset[2] = 1;
  E.FitPurity[2] = 1;
  E.ParamScale = 1;
  TransformParams(E, 1);
  CalcObjective(E);
  WriteParamReport(E);
  const Lines lines = Report();

  // W: 0 (AV(3,1)), 2 (four points of block 1), 1 / (0.5 ln 10) (a(2)); the
  // decomposition may leave them in any order.
  ASSERT_GE(lines.size(), 6u);
  const std::string w1 = FixedText(0, 12, 4), w2 = FixedText(2, 12, 4), w3 = "      0.8686";
  const std::vector<std::string> orders = {w1 + w2 + w3, w1 + w3 + w2, w2 + w1 + w3,
                                           w2 + w3 + w1, w3 + w1 + w2, w3 + w2 + w1};
  EXPECT_NE(std::find(orders.begin(), orders.end(), lines[5]), orders.end()) << lines[5];

  // s0 = sqrt(5 / (5 - 3)); sd Fo(1) = s0 / 2, sd a(2) = s0 * 0.5 ln 10.
  const Lines expected = {
      "",
      "Reactant  1- Cu",
      "Reactant  2- Glycinate",
      "",
      "Singular values for fitted parameters:",
      lines[5],
      "",
      "",
      "Correlation coefficients between fitted parameters:",
      " 0.000 ",
      " 0.000  1.000 ",
      " 0.000  0.000  1.000 ",
      "",
      "All Parameter(s) for Equilibrium:",
      std::string(80, '='),
      "Equilibrium  Stoichiometric Matrix         lgBETA    Additive Value (AV)",
      TableRow("  1.       ", "  1  0", "  0.000       0.750       0.000"),
      TableRow("  2.       ", "  0  1", "  0.000       2.500    1000.000"),
      TableRow("  3.       ", "  1  1", "  3.000       0.750       0.000"),
      std::string(80, '='),
      "",
      "Fitted Parameter(s) for Equilibrium:",
      "",
      " AV( 1, 1) =        0.750",
      " AV( 2, 1) =        2.500 (+-       0.791)",
      " AV( 3, 1) =        0.750",
      "",
      "",
      "    Fo( 1) =  2.500000E+0000 (+- 7.905694E-0001)",
      "     a( 2) =  5.000000E-0001 (+- 1.820353E+0000)",
      "",
      "Purity( 2) =   1.000",
      "",
      "Number of experimental points for each data set:",
      " N( 1)=  4 N( 2)=  1",
      "HAMILTON's R-factor for each data set:",
      " RF( 1)=  40.825% RF( 2)=   0.000%",
      "Number of experimental points:   5",
      "Total HAMILTON's R-Factor =  40.763%",
  };
  EXPECT_EQ(lines, expected);
}

TEST_F(ParamReportTest, NothingFittedFromDatInput) {
  E.NumBlocks = 1;
  E.TotalRFactor = 12.3456L;
  WriteParamReport(E);
  Lines expected = TableListingNoQuantity({
      TableRow("  1.       ", "  1  0", "  0.000       0.000"),
      TableRow("  2.       ", "  0  1", "  0.000       0.000"),
      TableRow("  3.       ", "  1  1", "  3.000       0.750"),
  });
  expected.push_back("Number of experimental points:   4");
  expected.push_back("Total HAMILTON's R-Factor =  12.346%");
  EXPECT_EQ(Report(), expected);
}

// The final report of a single calculation with the flags of a fit: the
// objective at the initial values, no statistics and no quantity lines.
TEST_F(ParamReportTest, SingleCalculationListsNoQuantity) {
  E.FitAddValue(3, 1) = 1;
  E.FitAddValue(1, 1) = 10;
  E.FitOffset[1] = 1;
  E.FitLgBeta[3] = 1;
  E.FitPurity[2] = 1;
  E.SingleStep = 1;
  E.ParamScale = 1;
  TransformParams(E, 1);
  WriteFinalParamReport(E);
  EXPECT_EQ(E.NFit, 0);
  // AV(1,1) takes the value of its master AV(3,1) when the objective unpacks.
  // Block 1: residuals 1 - 2.5, .., 4 - 2.5, so 2.25 + 0.25 + 0.25 + 2.25 = 5
  // over 1 + 4 + 9 + 16; block 2 fits exactly.
  Lines expected = TableListingNoQuantity({
      TableRow("  1.       ", "  1  0", "  0.000       0.750       0.000"),
      TableRow("  2.       ", "  0  1", "  0.000       0.000    1000.000"),
      TableRow("  3.       ", "  1  1", "  3.000       0.750       0.000"),
  });
  const long double sy2 = 30 + std::pow(std::log10(2.0L), 2);
  expected.insert(expected.end(),
                  {"Number of experimental points for each data set:", " N( 1)=  4 N( 2)=  1",
                   "HAMILTON's R-factor for each data set:",
                   " RF( 1)=" + FixedText(100 * std::sqrt(5.0L / 30), 8, 3) + "% RF( 2)=   0.000%",
                   "Number of experimental points:   5",
                   "Total HAMILTON's R-Factor =" + FixedText(100 * std::sqrt(5 / sy2), 8, 3) + "%"});
  EXPECT_EQ(Report(), expected);
}

TEST_F(ParamReportTest, StabilityConstantLineAndFiftyReactants) {
  E.FitLgBeta[3] = 1;
  E.ParamScale = 1;
  TransformParams(E, 1);
  CalcObjective(E);
  WriteParamReport(E);
  const Lines lines = Report();
  const std::string sd = FixedText(E.SvdW[1], 12, 3);
  EXPECT_NE(E.SvdW[1], 0.0L);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "lgBETA( 3) =        3.000 (+-" + sd + ")"), lines.end());

  // With 50 reactants the coefficients fill the 50 columns: no padding.
  OpenAgain();
  E.NumReactants = 50;
  E.NumSpecies = 1;
  E.NumBlocks = 1;
  E.FitLgBeta[3] = 0;
  E.NFit = 0;
  for (int j = 1; j <= 50; ++j) E.Stoich(1, j) = static_cast<shortint>(j % 3 - 1);
  E.BlockPoints[1] = 0;  // nothing to calculate
  WriteParamReport(E);
  std::string row = "  1.       ";
  for (int j = 1; j <= 50; ++j) row += IntText(j % 3 - 1, 3);
  row += "  0.000       0.000";
  EXPECT_EQ(Report()[4], row);
}

}  // namespace
}  // namespace svx

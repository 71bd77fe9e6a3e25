/*
 * Checks the result tables written after a calculation: the per-block report tables in the main
 * output, the run-wide PFP, TTC and RAC plot sections, and the per-block ECP, GAR, REG and BCP
 * files named after the selected output file. The fixture builds a metal–ligand system with two
 * blocks of given Yexp, Ycalc and added volumes and opens the four run files, which each test
 * closes before reading them back. Free-standing tests pin the BCP step and row counts and the
 * interpolation of totals between neighbouring points, which fills the BCP rows between measured
 * points. Expected numbers are worked from the fixture's concentrations and residuals.
 */
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "MetalLigandSystem.h"
#include "NumText.h"
#include "ResultTables.h"
#include "TestSupport.h"

namespace svx {
namespace {

using test::AddBlock;
using test::EngineTest;
using test::ReadFile;
using test::SetUpMetalLigand;
using Lines = std::vector<std::string>;

// In every case the step count K is 500 over the point count, rounded down but at least 1, and the
// rows are (n - 1) K + 1, e.g. 3 points give 166 steps and 2 * 166 + 1 = 333 rows; one point gives
// 500 steps but no row, having no interval.
TEST(BcpFile, StepsAndRowsByPointCount) {
  const int cases[][3] = {{2, 250, 251}, {3, 166, 333}, {7, 71, 427}, {12, 41, 452}, {500, 1, 500},
                          {501, 1, 501}, {3300, 1, 3300}, {1, 500, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(BcpSteps(c[0]), c[1]) << c[0] << " points";
    EXPECT_EQ(BcpRowCount(c[0]), c[2]) << c[0] << " points";
  }
  // Zero points, like one, give no rows.
  EXPECT_EQ(BcpRowCount(0), 0);
}

// A BCP interval from the total of one point to that of the next in K steps.
// The cases are pairs whose last step a + K (b - a) / K misses b in extended
// arithmetic (0.006 to 0 in 100 steps gives -4.2e-22), and ordinary ones.
TEST(InterpolatedTotal, LastStepIsTheNextPointAndNoStepLeavesTheInterval) {
  struct Case {
    long double from, to;
    int K;
  };
  const Case cases[] = {
      {0.006L, 0, 100}, {0.0115L, 0, 29}, {0.02L, 0, 27}, {0.0002L, 0, 166}, {0.01L, 0, 27},
      {0, 0.006L, 100}, {2e-3L, 6e-3L, 250}, {6e-3L, 2e-3L, 166}, {-0.1L, 0.0115L, 29}, {0.004L, 0.004L, 71},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FixedText(c.from, 8, 4) + " to " + FixedText(c.to, 8, 4) + " in " + IntText(c.K));
    // The last step must equal the next point's total exactly, not just nearly, so the row on a
    // measured point shows that point's percentages.
    EXPECT_EQ(InterpolatedTotal(c.from, c.to, c.K, c.K), c.to);
    const long double lo = std::min(c.from, c.to), hi = std::max(c.from, c.to);
    // Interior steps must stay inside the interval whichever way it runs, so an overshoot such as
    // a small negative total fails.
    for (int m = 1; m < c.K; ++m) {
      const long double t = InterpolatedTotal(c.from, c.to, m, c.K);
      EXPECT_TRUE(t >= lo && t <= hi) << "step " << m;
    }
    // Step K/2 of an even K is the middle of the interval.
    if (c.K % 2 == 0) {
      // Compared as doubles within 1e-18, since the midpoint need not be exact in extended
      // arithmetic.
      EXPECT_NEAR(static_cast<double>(InterpolatedTotal(c.from, c.to, c.K / 2, c.K)),
                  static_cast<double>((c.from + c.to) / 2), 1e-18);
    }
  }
}

class ResultTablesTest : public EngineTest {
 protected:
  // Free M = L = 1e-3, 2e-3 and 4e-3 mol/l with lgBETA(ML) = 3: the totals are
  // 2e-3, 6e-3 and 2e-2 and ML is 1e-3, 4e-3 and 1.6e-2.
  void SetUp() override {
    SetUpMetalLigand(E, false);
    // Block 1 is kind 0 with points 1 and 2; block 2 is kind 1 with points 3 to 5, and the global
    // point arrays below follow that order.
    AddBlock(E, 1, 1, 0, {{2e-3L, 2e-3L}, {6e-3L, 6e-3L}});
    AddBlock(E, 2, 3, 1, {{2e-3L, 2e-3L}, {6e-3L, 6e-3L}, {2e-2L, 2e-2L}});
    // Weight 2 doubles only block 1's weighted sum of squares, 2 * 0.0625 = 0.125; block 2's
    // report has no weighted line.
    E.BlockWeight[1] = 2;
    // Index 0 is unused. Residuals are 0.25 and 0 in block 1 and 0.5, 0.5 and 0 in block 2; the
    // Res.% column shows 100 D / Ycalc, e.g. 100 * 0.25 / 1.25 = 20, and point 5 with D and Ycalc
    // both 0 shows 0.
    const long double yexp[6] = {0, 1.5L, 2, 3, -2, 0};
    const long double ycalc[6] = {0, 1.25L, 2, 2.5L, -2.5L, 0};
    // Added volumes accumulate over a block: block 2's total volume is 10 + 0.5, then 10.75, then
    // 11 ml, and its TTC abscissae are 0.5, 0.75 and 1.0.
    const long double added[6] = {0, 0, 0, 0.5L, 0.25L, 0.25L};
    for (int p = 1; p <= 5; ++p) {
      E.Yexp[p] = yexp[p];
      E.Ycalc[p] = ycalc[p];
      E.AddedVolume[p] = added[p];
    }
    E.InitVolume = 10;
    // With one fitted parameter SD = sqrt(sum / (n - NFit)): block 1 gives sqrt(0.0625 / 1) =
    // 0.25, block 2 sqrt(0.5 / 2) = 0.5.
    E.NFit = 1;
    // Per-block files take their names from this name (CURRENT1.ECP, CURRENTBC2.BCP), while the
    // run files stay RUN.*.
    E.SelectedOutputFile = "CURRENT.OUT";
    OpenRunFiles();
  }
  // Rewrites the four run files; tests close them with CloseRunFiles before reading them back.
  void OpenRunFiles() {
    E.OutFile.Assign(file("RUN.OUT"));
    E.PfpFile.Assign(file("RUN.PFP"));
    E.TtcFile.Assign(file("RUN.TTC"));
    E.RacFile.Assign(file("RUN.RAC"));
    for (TextFile* f : {&E.OutFile, &E.PfpFile, &E.TtcFile, &E.RacFile}) f->Rewrite();
  }
  void CloseRunFiles() {
    for (TextFile* f : {&E.OutFile, &E.PfpFile, &E.TtcFile, &E.RacFile}) f->Close();
  }
  Lines Read(const std::string& name) { return test::CrlfLines(ReadFile(file(name))); }
};

TEST_F(ResultTablesTest, ReportTablesOfTwoBlocks) {
  WriteResultTables(E);
  CloseRunFiles();
  // Free concentrations of the three species, totals of the two reactants, the volume, then one
  // Cbt column for each reactant.
  const std::string t2head =
      "        C( 1)         C( 2)         C( 3)       |    Ct( 1)        Ct( 2)      | Total volume,ml |"
      "    Cbt( 1)       Cbt( 2)   ";
  // Each group: " %Cb( j) in:  ", seven blanks for each species past the second, " | ".
  const std::string t3head1 =
      "      %Cb( 1) in:  " + std::string(7, ' ') + " |  %Cb( 2) in:  " + std::string(7, ' ') + " | ";
  const std::string t3head2 = "       C( 1)  C( 2)  C( 3) |   C( 1)  C( 2)  C( 3) | ";
  // Table 3 at point 1: free M 1e-3 of its total 2e-3 is 50% and ML holds the other 50%; at point
  // 2, 2e-3 and 4e-3 of 6e-3 give 33.33 and 66.67.
  const Lines expected = {
      "",
      "======================== The Set   1 of Experimental Data ===================",
      "",
      "TABLE 1: Experimental  Data: Yexp(i); Calculated  Values: Ycalc(i);",
      "         Residuals: D(i)=Yexp(i)-Ycalc(i); Residuals in PC: 100*D(i)",
      "",
      " No.        Y exp.         Y calc.        Res.        Res.%",
      "  1.        1.500000       1.250000       0.250000    2.000E+0001",
      "  2.        2.000000       2.000000       0.000000    0.000E+0000",
      "",
      "          Sum of residuals square =  6.250000E-0002",
      "Wighted sum of residuals square =  1.250000E-0001",
      "",
      "Standard deviation of the fit: SD =  2.500000E-0001",
      "",
      "TABLE 2: Equilibrium Concentrations of Species in the",
      "         Solution  and  Total  Initial Concentrations",
      t2head,
      "  1.   1.0000E-0003  1.0000E-0003  1.0000E-0003 |   2.0000E-0003  2.0000E-0003 |   1.0000E+0001  |"
      "   2.0000E-0003  2.0000E-0003",
      "  2.   2.0000E-0003  2.0000E-0003  4.0000E-0003 |   6.0000E-0003  6.0000E-0003 |   1.0000E+0001  |"
      "   6.0000E-0003  6.0000E-0003",
      "",
      "TABLE 3: The Percentage  of Each Basic Component (Cb)",
      "         in Each Chemical Species (C) in the Solution",
      t3head1,
      t3head2,
      "  1.   50.00   0.00  50.00 |    0.00  50.00  50.00 | ",
      "  2.   33.33   0.00  66.67 |    0.00  33.33  66.67 | ",
      "",
      "======================== The Set   2 of Experimental Data ===================",
      "",
      "TABLE 1: Experimental  Data: Yexp(i); Calculated  Values: Ycalc(i);",
      "         Residuals: D(i)=Yexp(i)-Ycalc(i); Residuals in PC: 100*D(i)",
      "",
      " No.        Y exp.         Y calc.        Res.        Res.%",
      "  1.        3.000000       2.500000       0.500000    2.000E+0001",
      "  2.       -2.000000      -2.500000       0.500000   -2.000E+0001",
      "  3.        0.000000       0.000000       0.000000    0.000E+0000",
      "",
      "          Sum of residuals square =  5.000000E-0001",
      "",
      "Standard deviation of the fit: SD =  5.000000E-0001",
      "",
      "TABLE 2: Equilibrium Concentrations of Species in the",
      "         Solution  and  Total  Initial Concentrations",
      t2head,
      "  1.   1.0000E-0003  1.0000E-0003  1.0000E-0003 |   2.0000E-0003  2.0000E-0003 |   1.0500E+0001  |"
      "   2.0000E-0003  2.0000E-0003",
      "  2.   2.0000E-0003  2.0000E-0003  4.0000E-0003 |   6.0000E-0003  6.0000E-0003 |   1.0750E+0001  |"
      "   6.0000E-0003  6.0000E-0003",
      "  3.   4.0000E-0003  4.0000E-0003  1.6000E-0002 |   2.0000E-0002  2.0000E-0002 |   1.1000E+0001  |"
      "   2.0000E-0002  2.0000E-0002",
      "",
      "TABLE 3: The Percentage  of Each Basic Component (Cb)",
      "         in Each Chemical Species (C) in the Solution",
      t3head1,
      t3head2,
      "  1.   50.00   0.00  50.00 |    0.00  50.00  50.00 | ",
      "  2.   33.33   0.00  66.67 |    0.00  33.33  66.67 | ",
      "  3.   20.00   0.00  80.00 |    0.00  20.00  80.00 | ",
  };
  EXPECT_EQ(Read("RUN.OUT"), expected);
}

TEST_F(ResultTablesTest, RunPlotDataSections) {
  WriteResultTables(E);
  CloseRunFiles();
  // Six percentages a row: reactant 1 in species 1 to 3, then reactant 2 in species 1 to 3.
  const std::string row1 = "  50.00    0.00   50.00    0.00   50.00   50.00 ";
  const std::string row2 = "  33.33    0.00   66.67    0.00   33.33   66.67 ";
  // Each block's section opens with its point count, the count of reactants with no negative
  // coefficient and the species count; rows are keyed by point number for both kinds.
  const Lines pfp = {
      "2 2 3",
      "    1.0" + row1,
      "    2.0" + row2,
      "3 2 3",
      "    1.0" + row1,
      "    2.0" + row2,
      "    3.0  20.00    0.00   80.00    0.00   20.00   80.00 ",
  };
  EXPECT_EQ(Read("RUN.PFP"), pfp);
  // Block 1 (kind 0) lists Yexp and then Ycalc against the point number; block 2 (kind 1) lists
  // them against the cumulative added volume.
  const Lines ttc = {
      "2",
      "    1.0  1.500000E+0000",
      "    2.0  2.000000E+0000",
      "    1.0  1.250000E+0000",
      "    2.0  2.000000E+0000",
      "3",
      " 5.000000E-0001  3.000000E+0000",
      " 7.500000E-0001 -2.000000E+0000",
      " 1.000000E+0000  0.000000E+0000",
      " 5.000000E-0001  2.500000E+0000",
      " 7.500000E-0001 -2.500000E+0000",
      " 1.000000E+0000  0.000000E+0000",
  };
  EXPECT_EQ(Read("RUN.TTC"), ttc);
  // Each block's count, then each Ycalc paired with its residual.
  const Lines rac = {
      "2",
      " 1.250000E+0000  2.500000E-0001",
      " 2.000000E+0000  0.000000E+0000",
      "3",
      " 2.500000E+0000  5.000000E-0001",
      "-2.500000E+0000  5.000000E-0001",
      " 0.000000E+0000  0.000000E+0000",
  };
  EXPECT_EQ(Read("RUN.RAC"), rac);
}

TEST_F(ResultTablesTest, PerBlockFilesInTheProgramFolder) {
  // Run from another folder: the per-block files must still land in the fixture's folder, which is
  // also the working folder afterwards.
  std::filesystem::create_directory(file("elsewhere"));
  std::filesystem::current_path(file("elsewhere"));
  WriteResultTables(E);
  CloseRunFiles();
  EXPECT_EQ(std::filesystem::current_path(), dir_.path());
  EXPECT_FALSE(std::filesystem::exists(file("elsewhere/CURRENT1.ECP")));

  // ECP holds the TTC layout for one block with integer point numbers; GAR repeats the block's RAC
  // section; REG lists Ycalc, Yexp and the point number to five decimals under a header naming the
  // file.
  const Lines ecp1 = {"2", "    1  1.500000E+0000", "    2  2.000000E+0000", "    1  1.250000E+0000",
                      "    2  2.000000E+0000"};
  EXPECT_EQ(Read("CURRENT1.ECP"), ecp1);
  const Lines gar2 = {"3", " 2.500000E+0000  5.000000E-0001", "-2.500000E+0000  5.000000E-0001",
                      " 0.000000E+0000  0.000000E+0000"};
  EXPECT_EQ(Read("CURRENT2.GAR"), gar2);
  const Lines reg1 = {"File [CURRENT1.REG] Ycalc. Yexp. ExpPoinNo", " 1.25000E+0000  1.50000E+0000     1",
                      " 2.00000E+0000  2.00000E+0000     2"};
  EXPECT_EQ(Read("CURRENT1.REG"), reg1);
  const Lines reg2 = {"File [CURRENT2.REG] Ycalc. Yexp. ExpPoinNo", " 2.50000E+0000  3.00000E+0000     1",
                      "-2.50000E+0000 -2.00000E+0000     2", " 0.00000E+0000  0.00000E+0000     3"};
  EXPECT_EQ(Read("CURRENT2.REG"), reg2);
}

TEST_F(ResultTablesTest, BcpFilesHoldPointsAndInterpolatedSteps) {
  WriteResultTables(E);
  CloseRunFiles();
  const std::string row1 = "  50.00    0.00   50.00    0.00   50.00   50.00 ";
  const std::string row2 = "  33.33    0.00   66.67    0.00   33.33   66.67 ";
  const std::string row3 = "  20.00    0.00   80.00    0.00   20.00   80.00 ";
  // n = 2: K = 250, 251 rows; n = 3: K = 166, 333 rows.
  const Lines bcp1 = Read("CURRENTBC1.BCP");
  ASSERT_EQ(bcp1.size(), 251u);
  EXPECT_EQ(bcp1[0], "    1.0" + row1);
  EXPECT_EQ(bcp1[250], "  251.0" + row2);
  // Row 126: totals 2e-3 + 125 * 4e-3 / 250 = 4e-3 of each reagent.
  const test::MLConc c = test::SolveML(4e-3L, 4e-3L, 3, 0, false);
  const std::string a = FixedText(100 * c.C[1] / 4e-3L, 7, 2) + " ";
  const std::string m = FixedText(100 * c.C[3] / 4e-3L, 7, 2) + " ";
  // By symmetry free L equals free M, so both groups read a, 0, m: M is absent from species 2 and
  // L from species 1.
  EXPECT_EQ(bcp1[125], "  126.0" + a + "   0.00 " + m + "   0.00 " + a + m);
  const Lines bcp2 = Read("CURRENTBC2.BCP");
  ASSERT_EQ(bcp2.size(), 333u);
  EXPECT_EQ(bcp2[0], "    1.0" + row1);
  // Point 2 falls on row (2 - 1) * 166 + 1 = 167 and point 3 on row 333.
  EXPECT_EQ(bcp2[166], "  167.0" + row2);
  EXPECT_EQ(bcp2[332], "  333.0" + row3);
}

TEST_F(ResultTablesTest, BlocksOfOneOrNoPointAndOfKindSix) {
  // Block 1 keeps point 1, block 2 has none, and block 3 of kind 6 reports point 2, as its RAC
  // line (Ycalc 2, residual 0) shows.
  E.NumBlocks = 3;
  E.BlockPoints[1] = 1;  // points: 1 in block 1, none in block 2, 1 in block 3
  E.BlockPoints[2] = 0;
  E.DataType[3] = 6;
  E.BlockPoints[3] = 1;
  E.BlockWeight[3] = 1;
  E.TotalConc(2, 1) = 6e-3L;
  E.TotalConc(2, 2) = 6e-3L;
  WriteResultTables(E);
  CloseRunFiles();
  // No BCP rows for one or zero points, since no interval lies between points.
  EXPECT_EQ(ReadFile(file("CURRENTBC1.BCP")), "");
  EXPECT_EQ(ReadFile(file("CURRENTBC2.BCP")), "");
  EXPECT_EQ(ReadFile(file("CURRENTBC3.BCP")), "");
  // An empty block still writes its ECP count 0 and a bare REG header.
  EXPECT_EQ(Read("CURRENT2.ECP"), Lines{"0"});
  EXPECT_EQ(Read("CURRENT2.REG"), Lines{"File [CURRENT2.REG] Ycalc. Yexp. ExpPoinNo"});
  // Block 3 (kind 6) has no TTC section; block 2 has an empty one.
  const Lines ttc = {"1", "    1.0  1.500000E+0000", "    1.0  1.250000E+0000", "0"};
  EXPECT_EQ(Read("RUN.TTC"), ttc);
  EXPECT_EQ(Read("RUN.RAC"),
            (Lines{"1", " 1.250000E+0000  2.500000E-0001", "0", "1", " 2.000000E+0000  0.000000E+0000"}));
  // NFit = 1 is not below one point: no standard deviation in blocks 1 and 3.
  const std::string out = ReadFile(file("RUN.OUT"));
  EXPECT_EQ(out.find("Standard deviation of the fit"), std::string::npos);
}

// Beyond 500 points the step count would be 0 and leave only the first row:
// one step a point keeps every point's percentages.
TEST_F(ResultTablesTest, MoreThan500PointsWriteEveryPoint) {
  E.NumBlocks = 1;
  E.BlockPoints[1] = 501;
  // The first 500 points keep totals 2e-3 each; point 501 has 6e-3 of L, so only the last row
  // differs.
  for (int p = 1; p <= 501; ++p) {
    E.TotalConc(p, 1) = 2e-3L;
    E.TotalConc(p, 2) = p == 501 ? 6e-3L : 2e-3L;
  }
  WriteResultTables(E);
  CloseRunFiles();
  const Lines bcp = Read("CURRENTBC1.BCP");
  // K = 1 gives one row a point: (501 - 1) * 1 + 1 = 501.
  ASSERT_EQ(bcp.size(), 501u);
  EXPECT_EQ(bcp[0], "    1.0  50.00    0.00   50.00    0.00   50.00   50.00 ");
  EXPECT_EQ(bcp[499], "  500.0  50.00    0.00   50.00    0.00   50.00   50.00 ");
  // The last point, totals 2e-3 and 6e-3: ML is the root of
  // 1000 x^2 - 9 x + 0.012 = 0, (9 - sqrt(33)) / 2000.
  const long double ml = (9 - std::sqrt(33.0L)) / 2000;
  const std::string m = FixedText(100 * (2e-3L - ml) / 2e-3L, 7, 2) + "    0.00 " +
                        FixedText(100 * ml / 2e-3L, 7, 2) + " ";
  const std::string l = "   0.00 " + FixedText(100 * (6e-3L - ml) / 6e-3L, 7, 2) + " " +
                        FixedText(100 * ml / 6e-3L, 7, 2) + " ";
  EXPECT_EQ(bcp[500], "  501.0" + m + l);
  EXPECT_EQ(bcp[500], "  501.0  18.61    0.00   81.39    0.00   72.87   27.13 ");
  // One block: no separator.
  EXPECT_EQ(Read("RUN.OUT")[1], "TABLE 1: Experimental  Data: Yexp(i); Calculated  Values: Ycalc(i);");
}

TEST_F(ResultTablesTest, ReactantsWithNegativeCoefficientsGetNoPercentages) {
  // An absent species (lgBETA -6000) with negative coefficients of both reactants.
  E.NumSpecies = 4;
  // Species 4 has lgBETA -6000, so it holds next to nothing, and its negative coefficients drop
  // both reactants from the percentage tables.
  E.Stoich(4, 1) = -1;
  E.Stoich(4, 2) = -1;
  E.LgBeta[4] = -6000;
  E.NumBlocks = 1;
  WriteResultTables(E);
  CloseRunFiles();
  const Lines out = Read("RUN.OUT");
  const Lines pfp = Read("RUN.PFP");
  // No reactant qualifies: the PFP counts 0 of them and its rows, like the BCP row, keep only the
  // point number.
  EXPECT_EQ(pfp, (Lines{"2 0 4", "    1.0", "    2.0"}));
  EXPECT_EQ(Read("CURRENTBC1.BCP")[250], "  251.0");
  // Index 15 is the Table 2 heading of a one-block report; with no qualifying reactant no Cbt
  // column follows the volume.
  EXPECT_EQ(out[15],
            "        C( 1)         C( 2)         C( 3)         C( 4)       |    Ct( 1)        Ct( 2)      |"
            " Total volume,ml |");
  EXPECT_EQ(out[16].substr(out[16].size() - 18), "  1.0000E+0001  | ");
  // Both Table 3 heading lines are bare, and a data row holds only the point number.
  EXPECT_EQ(out[21], "     ");
  EXPECT_EQ(out[22], "     ");
  EXPECT_EQ(out[23], "  1. ");
}

TEST_F(ResultTablesTest, OnlyNonNegativeReactantsGetTheirColumns) {
  E.NumSpecies = 4;
  E.Stoich(4, 1) = 1;
  E.Stoich(4, 2) = -1;
  E.LgBeta[4] = -6000;
  E.NumBlocks = 1;
  WriteResultTables(E);
  CloseRunFiles();
  const Lines out = Read("RUN.OUT");
  // Only reactant 1, with no negative coefficient, gets a Cbt column and a %Cb group.
  EXPECT_EQ(out[15].substr(out[15].size() - 33), "| Total volume,ml |    Cbt( 1)   ");
  // Its group heading widens by 7 blanks for each of the two species past the second.
  EXPECT_EQ(out[21], "      %Cb( 1) in:  " + std::string(14, ' ') + " | ");
  EXPECT_EQ(out[22], "       C( 1)  C( 2)  C( 3)  C( 4) | ");
  // Species 4 shows 0.00 of reactant 1, its share rounding to nothing at lgBETA -6000.
  EXPECT_EQ(out[23], "  1.   50.00   0.00  50.00   0.00 | ");
  EXPECT_EQ(Read("RUN.PFP")[0], "2 1 4");
}

}  // namespace
}  // namespace svx

// Whole runs through svx-run on small inputs in a temporary program folder.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "RunHarness.h"

namespace svx {
namespace {

using test::DatCopyValues;
using test::Fixture;
using test::Lines;
using test::RunResult;
using test::Table1Row;
using test::Table1Rows;
using test::WriteFile;

class EndToEndTest : public test::RunHarness {};

// The observed shift of M for a 1:1 complex ML: [ML] from the quadratic of K.
double NmrShift(double lgK, double dM, double dML, double Mt, double Lt) {
  const double K = std::pow(10.0, lgK);
  const double b = Mt + Lt + 1 / K;
  const double ml = (b - std::sqrt(b * b - 4 * Mt * Lt)) / 2;
  return dM * (Mt - ml) / Mt + dML * ml / Mt;
}

const double kLt[] = {0.0002, 0.0005, 0.001, 0.0015, 0.002, 0.003, 0.004, 0.006, 0.008, 0.01};

TEST_F(EndToEndTest, SingleCalculationGivesTheValuesOfTheInitialConstants) {
  Input("NMR11.DAT", Fixture("NMR11.DAT"));
  const RunResult r = Run("--single");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string report = Read("CURRENT.OUT");
  EXPECT_EQ(report.find("After iteration"), std::string::npos);
  EXPECT_EQ(report.find("Initial value of optimized function"), std::string::npos);
  const std::vector<Table1Row> rows = Table1Rows(report);
  ASSERT_EQ(rows.size(), 10u) << report;
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(rows[i].i, i + 1);
    EXPECT_NEAR(rows[i].ycalc, NmrShift(2.5, 7.20, 9.00, 0.002, kLt[i]), 2e-6) << i;
  }
  EXPECT_NE(report.find("FINAL   TIME:   "), std::string::npos);
}

TEST_F(EndToEndTest, SimplexFitRecoversTheConstantsOfAnNmrSystem) {
  Input("NMR11.DAT", Fixture("NMR11.DAT"));
  const RunResult r = Run("--method simplex");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string report = Read("CURRENT.OUT");
  EXPECT_NE(report.find("Initial value of optimized function equals "), std::string::npos);
  EXPECT_NE(report.find("After iteration"), std::string::npos);
  EXPECT_NE(report.find("lgBETA( 3) =        3.000"), std::string::npos) << report;
  EXPECT_EQ(report.find("Calculated System:"), std::string::npos);  // one system: no header line
  // The test lines of the file checks never remain.
  for (const char* name : {"CURRENT.OUT", "CURRENT.PFP", "CURRENT.TTC", "CURRENT.RAC", "INIT_INP.TMP", "CURRENT.OU~"}) {
    EXPECT_EQ(Read(name).find(" File!"), std::string::npos) << name;
  }
  for (const Table1Row& row : Table1Rows(report)) EXPECT_NEAR(row.d, 0, 2e-6) << row.i;

  // The DAT copy holds the fitted values to seven digits. Its values before
  // lgBETA: 2 header, 3 counts, 1 + 1 points and type, 3 block values, 6
  // coefficients, 1 + 2 + 2 reagent items, 10 + 20 batch values, 3 + 3 AV and flags.
  const std::vector<double> v = DatCopyValues(Read("CURRENT.OU~"));
  ASSERT_GT(v.size(), 60u);
  EXPECT_NEAR(v[51 + 2], 8.35, 2e-6);  // AV(3, 1)
  EXPECT_NEAR(v[57 + 2], 3.0, 2e-6);  // lgBETA(3)
  EXPECT_EQ(v[57 + 3 + 2], 1);  // its flag
}

TEST_F(EndToEndTest, TwoBlockTitrationFit) {
  Input("TITR2.DAT", Fixture("TITR2.DAT"));
  const RunResult r = Run();
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string report = Read("CURRENT.OUT");
  EXPECT_NE(report.find(" N( 1)= 22 N( 2)= 25"), std::string::npos) << report;
  EXPECT_NE(report.find("lgBETA( 3) =        9.800"), std::string::npos);
  EXPECT_NE(report.find("lgBETA( 4) =       14.100"), std::string::npos);
  const std::vector<Table1Row> rows = Table1Rows(report);
  ASSERT_EQ(rows.size(), 47u);
  for (const Table1Row& row : rows) EXPECT_NEAR(row.d, 0, 2e-5) << row.i;
  // One TTC section per block: the count, then n rows of Yexp and n of Ycalc.
  EXPECT_EQ(Lines(Read("CURRENT.TTC")).size(), (1 + 2 * 22) + (1 + 2 * 25u));
  EXPECT_EQ(Lines(Read("CURRENT.RAC")).size(), (1 + 22) + (1 + 25u));

  // Values before lgBETA: 5 header and counts, 2 + 2 + 6 block items, 10
  // coefficients, 1 + 2 + 2 reagent items, 49 + 55 titration data, 20 AV and flags.
  const std::vector<double> v = DatCopyValues(Read("CURRENT.OU~"));
  ASSERT_GT(v.size(), 160u);
  EXPECT_NEAR(v[154 + 2], 9.80, 1e-5);
  EXPECT_NEAR(v[154 + 3], 14.10, 1e-5);
  EXPECT_NEAR(v[154 + 4], -13.78, 1e-12);
}

TEST_F(EndToEndTest, TwoSystemsAreReportedOneAfterTheOther) {
  Input("TWOSYS.DAT", Fixture("TWOSYS.DAT"));
  const RunResult r = Run();
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string report = Read("CURRENT.OUT");
  const auto first = report.find(
      "\r\n<<<<<<<<<<<<<<<<<<<<<<<<<<<< Calculated System:  1 >>>>>>>>>>>>>>>>>>>>>>>>>>>\r\n"
      "Host M, guest L: 1:1 complex ML, NMR shift of M\r\n\r\n");
  const auto second = report.find(
      "\r\n<<<<<<<<<<<<<<<<<<<<<<<<<<<< Calculated System:  2 >>>>>>>>>>>>>>>>>>>>>>>>>>>\r\n"
      "Diprotic acid H2A, two titrations with NaOH (second system)\r\n\r\n");
  ASSERT_NE(first, std::string::npos) << report;
  ASSERT_NE(second, std::string::npos) << report;
  EXPECT_LT(first, second);
  EXPECT_EQ(Table1Rows(report).size(), 10u + 47u);
  // The plot files hold the sections of every block of both systems: the batch block's TTC
  // section has n rows of Yexp and n of Ycalc as well.
  EXPECT_EQ(Lines(Read("CURRENT.TTC")).size(), (1 + 2 * 10) + (1 + 2 * 22) + (1 + 2 * 25u));
  const std::vector<std::string> echo = Lines(Read("INIT_INP.TMP"));
  ASSERT_GT(echo.size(), 2u);
  EXPECT_EQ(echo[0], "2");
  EXPECT_EQ(echo[1], "Host M, guest L: 1:1 complex ML, NMR shift of M");
  const std::string copy = Read("CURRENT.OU~");
  EXPECT_EQ(copy.rfind("    2\r\nHost M", 0), 0u);
  EXPECT_NE(copy.find("\r\n    2\r\nDiprotic acid H2A"), std::string::npos);
}

TEST_F(EndToEndTest, MissingRunControlFileOrInput) {
  RunResult r = Run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Open File: Cannot find file 'IN.IN'\n");
  EXPECT_FALSE(std::filesystem::exists(file("CURRENT.DA~")));

  WriteFile(file("IN.IN"), "NONE.DAT\r\nCURRENT.OUT\r\n");
  r = Run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Open File: Cannot open file 'NONE.DAT'\n");
  EXPECT_FALSE(std::filesystem::exists(file("CURRENT.OUT")));
}

TEST_F(EndToEndTest, ReadOnlyReportIsRefusedBeforeAnythingIsWritten) {
  Input("NMR11.DAT", Fixture("NMR11.DAT"));
  WriteFile(file("CURRENT.OUT"), "old\r\n");
  ::chmod(file("CURRENT.OUT").c_str(), 0444);
  const RunResult r = Run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Write into File: Cannot create file 'CURRENT.OUT': Permission denied\n");
  EXPECT_EQ(Read("CURRENT.OUT"), "old\r\n");
  EXPECT_FALSE(std::filesystem::exists(file("CURRENT.DA~")));
}

TEST_F(EndToEndTest, ReaderErrorEndsTheRunWithoutTimeLines) {
  Input("BAD.DAT", "1\r\nA title\r\n1 2 x\r\n");
  const RunResult r = Run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("Input Experimental Data: The DATA file error at reading line >= ", 0), 0u) << r.err;
  const std::string report = Read("CURRENT.OUT");
  EXPECT_NE(report.find("\r\nA title\r\n"), std::string::npos);
  EXPECT_EQ(report.find("FINAL   TIME:"), std::string::npos);
}

// A type-1 block with a negative parameter a: the logarithm of a negative value.
std::string NegativeParameterA() {
  std::string dat = Fixture("TITR2.DAT");
  const std::string tail = "1                      / parameter a of block 1\n";
  const auto at = dat.find(tail);
  EXPECT_NE(at, std::string::npos);
  dat.replace(at, 1, "-1");
  return dat;
}

TEST_F(EndToEndTest, InvalidOperationInTheFitIsHandledByTheDriver) {
  Input("NEG.DAT", NegativeParameterA());
  const RunResult r = Run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Information: Try another algorithm, please\n");
}

TEST_F(EndToEndTest, InvalidOperationOfASingleCalculationReachesTheRunCommand) {
  Input("NEG.DAT", NegativeParameterA());
  const RunResult r = Run("--single");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Information: Invalid floating point operation at the calculations\n");
}

TEST_F(EndToEndTest, GradientFitRecoversTheConstantsOfAnNmrSystem) {
  Input("NMR11.DAT", Fixture("NMR11.DAT"));
  const RunResult r = Run("--method gradient");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string report = Read("CURRENT.OUT");
  EXPECT_NE(report.find("                           Fitting method: Gradient\r\n"), std::string::npos);
  EXPECT_NE(report.find("Rank of task Jacobian:\r\n  2 "), std::string::npos) << report;
  EXPECT_NE(report.find("lgBETA( 3) =        3.000 (+-"), std::string::npos) << report;
  EXPECT_NE(report.find(" AV( 3, 1) =        8.350 (+-"), std::string::npos) << report;
  for (const Table1Row& row : Table1Rows(report)) EXPECT_NEAR(row.d, 0, 2e-6) << row.i;
}

TEST_F(EndToEndTest, MonteCarloSearchLowersTheObjective) {
  Input("NMR11.DAT", Fixture("NMR11.DAT"));
  const RunResult r = Run("--method montecarlo");
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string report = Read("CURRENT.OUT");
  EXPECT_NE(report.find("                         Fitting method: Monte-Carlo\r\n"), std::string::npos);
  EXPECT_NE(report.find("Parameters:  NX= 2  SIZE= +-     0.10   MI=   200   LI=  10   NI=   2\r\n"),
            std::string::npos) << report;
  // "      F0 [FA , FB]   F= Fbest" of the first search: the best is no worse than the start.
  const std::size_t at = report.find("After Iteration ");
  ASSERT_NE(at, std::string::npos);
  const std::string values = Lines(report.substr(at))[1];
  double f0 = 0, fa = 0, fb = 0, fbest = 0;
  ASSERT_EQ(std::sscanf(values.c_str(), " %lf [ %lf , %lf ]   F= %lf", &f0, &fa, &fb, &fbest), 4) << values;
  EXPECT_LT(fbest, f0);
}

// Tied shifts: M's shift follows ML's (flag 10), so the fit makes them equal
// and the observed shift no longer depends on the complex: Y = AV for any K.
// The constant is not determined (its column is rounding noise, far below the
// rank threshold): no deviation, no correlation; the shift gets that of a mean
// of the ten values, sqrt(SSR / (10 - 2)) / sqrt(10), SSR their squared
// deviations from it.
TEST_F(EndToEndTest, TiedShiftsLeaveTheConstantUndetermined) {
  const std::string dat = Fixture("../identity/inputs/LINK.DAT");  // an input of the identity guard
  const double y[] = {7.2749260387, 7.3804691196, 7.5368272016, 7.6679691196, 7.7750000000,
                      7.9290707856, 8.0271071326, 8.1359382391, 8.1919225999, 8.2252304245};
  ASSERT_NE(dat.find("7.2749260387 7.3804691196"), std::string::npos);
  double mean = 0, ssr = 0;
  for (double v : y) mean += v / 10;
  for (double v : y) ssr += (v - mean) * (v - mean);
  char sd[16];
  std::snprintf(sd, sizeof sd, "%12.3f", std::sqrt(ssr / 8) / std::sqrt(10.0));
  for (const char* method : {"simplex", "montecarlo --seed 1"}) {
    SCOPED_TRACE(method);
    Input("LINK.DAT", dat);
    const RunResult r = Run(std::string("--method ") + method);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = Lines(Read("CURRENT.OUT"));
    auto line = [&](const std::string& prefix) {
      for (const std::string& l : lines) {
        if (l.rfind(prefix, 0) == 0) return l;
      }
      return std::string();
    };
    EXPECT_EQ(line(" AV( 1, 1) = "), " AV( 1, 1) =        7.814 (+-" + std::string(sd) + ")");
    EXPECT_EQ(line(" AV( 3, 1) = "), " AV( 3, 1) =        7.814 (+-" + std::string(sd) + ")");
    const std::string beta = line("lgBETA( 3) = ");
    ASSERT_NE(beta, "");
    EXPECT_EQ(beta.find(" (+-"), std::string::npos) << beta;
    const auto at = std::find(lines.begin(), lines.end(), "Correlation coefficients between fitted parameters:");
    ASSERT_LT(at + 2, lines.end());
    EXPECT_EQ(*(at + 1), " 1.000 ");
    EXPECT_EQ(*(at + 2), " 0.000  0.000 ");
  }
}

TEST_F(EndToEndTest, OneByOneCyclesOfTheSimplexMethod) {
  Input("NMR11.DAT", Fixture("NMR11.DAT"));
  const RunResult r = Run("--one-by-one 1e-7");
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string report = Read("CURRENT.OUT");
  // Single fits write no summaries; the statistics name the cycles.
  EXPECT_EQ(report.find("After iteration"), std::string::npos);
  EXPECT_NE(report.find("Variables are fitted one by one:\r\n"), std::string::npos) << report;
  EXPECT_NE(report.find("lgBETA( 3) =        3.0"), std::string::npos) << report;
}

// The first data set ends with a sample that holds neither M nor L. Each BCP
// file has 1 + (n - 1) K rows, and its rows 1, 1 + K, .. are the measured
// points: the same percentages as the point's PFP row, 0.00 at the blank
// sample. No total between two points is negative, so no percentage is.
TEST_F(EndToEndTest, BcpRowsAtTheMeasuredPointsAreThePfpRows) {
  struct Block {
    int n, K;
  };
  const Block blocks[] = {{10, 50}, {5, 100}};
  for (const char* args : {"--method simplex", "--method gradient --single"}) {
    SCOPED_TRACE(args);
    Input("ZEROEND.DAT", Fixture("ZEROEND.DAT"));
    const RunResult r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> pfp = Lines(Read("CURRENT.PFP"));
    ASSERT_EQ(pfp.size(), 1 + 10 + 1 + 5u);
    EXPECT_EQ(pfp[10], "   10.0   0.00    0.00    0.00    0.00    0.00    0.00 ");
    std::size_t head = 0;
    for (int b = 1; b <= 2; ++b) {
      const Block& block = blocks[b - 1];
      EXPECT_EQ(pfp[head], std::to_string(block.n) + " 2 3");
      const std::vector<std::string> bcp = Lines(Read("CURRENTBC" + std::to_string(b) + ".BCP"));
      ASSERT_EQ(bcp.size(), static_cast<std::size_t>(1 + (block.n - 1) * block.K)) << "block " << b;
      for (int i = 1; i <= block.n; ++i) {
        const std::size_t row = static_cast<std::size_t>(1 + (i - 1) * block.K);
        char number[16];
        std::snprintf(number, sizeof number, "%5zu.0", row);
        EXPECT_EQ(bcp[row - 1], number + pfp[head + static_cast<std::size_t>(i)].substr(7))
            << "block " << b << " point " << i;
      }
      for (const std::string& row : bcp) EXPECT_EQ(row.find('-'), std::string::npos) << row;
      head += static_cast<std::size_t>(block.n) + 1;
    }
  }
}

// svx-run's command line: each mistake says what is wrong, exits 2 and runs
// nothing; --help prints the usage on standard output.
TEST_F(EndToEndTest, CommandLineSaysWhatIsWrong) {
  struct Case {
    std::string args;
    int status;
    std::string out, err;  // fragments; the other stream stays empty
  };
  const std::string usage = "usage: svx-run [--dir D] [--method simplex|gradient|montecarlo] [--single] ";
  const std::string dir = dir_.path().string();
  const Case cases[] = {
      {"--help", 0, usage, ""},
      {"-h", 0, usage, ""},
      {"--single --help", 0, usage, ""},
      {"--dir", 2, "", "svx-run: --dir needs its value: the folder D\n" + usage},
      {"--method", 2, "", "svx-run: --method needs its value: simplex, gradient or montecarlo\n"},
      {"--one-by-one", 2, "", "svx-run: --one-by-one needs its value: the R-factor change DELTA\n"},
      {"--seed", 2, "", "svx-run: --seed needs its value: the seed N\n"},
      {"--dir '" + dir + "/NMR11.DAT'", 2, "", "svx-run: '" + dir + "/NMR11.DAT' is not a folder\n"},
      {"--dir '" + dir + "/gone'", 2, "", "svx-run: no such folder '" + dir + "/gone'\n"},
      {"--method newton", 2, "", "svx-run: unknown method 'newton'\n"},
      {"--one-by-one x", 2, "", "svx-run: the R-factor change is not a number from 0 to 3.4E+38\n"},
      {"--one-by-one -1", 2, "", "the R-factor change is not a number"},
      {"--one-by-one 1e39", 2, "", "the R-factor change is not a number"},
      {"--one-by-one 1,5,3", 2, "", "the R-factor change is not a number"},
      {"--seed -3", 2, "", "svx-run: the seed is not a whole number of 0 or more\n"},
      {"--cancel-after", 2, "", "svx-run: --cancel-after needs its value: the count N\n"},
      {"--cancel-after 0", 2, "", "svx-run: the count of --cancel-after is not a whole number of 1 or more\n"},
      {"--cancel-after -1", 2, "", "the count of --cancel-after is not a whole number"},
      {"--cancel-after 2x", 2, "", "the count of --cancel-after is not a whole number"},
      {"--cancel-after 99999999999999999999", 2, "", "the count of --cancel-after is not a whole number"},
      {"--verbose", 2, "", "svx-run: unknown argument '--verbose'\n"},
  };
  Input("NMR11.DAT", Fixture("NMR11.DAT"));
  for (const Case& c : cases) {
    const RunResult r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    if (c.out.empty()) {
      EXPECT_EQ(r.out, "") << c.args;
    } else {
      EXPECT_NE(r.out.find(c.out), std::string::npos) << c.args << ": " << r.out;
    }
    if (c.err.empty()) {
      EXPECT_EQ(r.err, "") << c.args;
    } else {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << ": " << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(file("CURRENT.OUT"))) << c.args;
  }
}

// "0,001" is read as the start dialog reads it: the same run as "0.001", and
// not that of 0 or 1, which end the one-by-one cycles otherwise.
TEST_F(EndToEndTest, OneByOneTakesADecimalComma) {
  Input("TEST.DAT", test::Example("TEST.DAT"));
  auto report = [&](const std::string& delta) {
    const RunResult r = Run("--one-by-one " + delta);
    EXPECT_EQ(r.status, 0) << delta << ": " << r.err;
    return test::MaskTimeLines(Read("CURRENT.OUT"));
  };
  const std::string comma = report("0,001");
  EXPECT_EQ(comma, report("0.001"));
  EXPECT_NE(comma, report("1e-12"));
  EXPECT_NE(comma, report("1"));
}

// As in the start dialog, the part before the report name's first "." names
// the report and its plot files: without it the run does not start.
TEST_F(EndToEndTest, ReportNameWithoutItsBaseIsRefused) {
  const std::string box =
      "Information: Please, input correct name of output file: the part before its first \".\" names the report.\n";
  for (const std::string control : {"NMR11.DAT\r\n.OUT\r\n", "NMR11.DAT\r\n\r\n", "NMR11.DAT\r\n",
                                    "NMR11.DAT\r\n.\r\n", "NMR11.DAT\r\nsub/.OUT\r\n", "NMR11.DAT\r\n./\r\n",
                                    "NMR11.DAT\r\nR.2/\r\n"}) {
    std::filesystem::remove_all(dir_.path());
    std::filesystem::create_directory(dir_.path());
    WriteFile(file("NMR11.DAT"), Fixture("NMR11.DAT"));
    WriteFile(file("IN.IN"), control);
    const RunResult r = Run();
    EXPECT_EQ(r.status, 1) << control;
    EXPECT_EQ(r.err, box) << control;
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names, (std::set<std::string>{"IN.IN", "NMR11.DAT"})) << control;
  }
}

}  // namespace
}  // namespace svx

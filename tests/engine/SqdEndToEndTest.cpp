// Whole runs through svx-run on an SQD titration and on its DAT twin.
//
// H2L.SQD: 0.25 mmol H2L and 0.05 mmol HCl in 25 mL titrated with 0.1 M KOH
// (a burette concentration of -0.1 for H, carried by OH), glass electrode on H
// with E0 = 400 mV and the Nernst slope of 25 degrees. Its EMF values were
// computed outside the engine from lgBETA(HL) = 9.25, lgBETA(H2L) = 13.40 and
// lgBETA(OH) = -13.78 by bisection of the proton balance in log[H], and
// written to 0.1 microvolt; the fit starts from 9.0 and 13.0. The point at
// 3.1 mL carries JUMP 1 and a wrong EMF. H2L_SQD_TWIN.DAT is the same
// titration in the DAT layout, without that point.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>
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

class SqdEndToEndTest : public test::RunHarness {};

// The EMF values carry rounding errors of up to 5e-5 mV; the constants they
// give differ from the chosen ones by about 1e-6.
constexpr double kLgBetaTol = 1e-5;
constexpr double kResidualTol = 1e-4;  // mV

// Positions in the values of "CURRENT.OU~" (after its count and title) of this
// system: 2 + 3 + 2 header items, 3 block values, 10 coefficients, 1 + 3 + 2
// reagent items, 3 + 1 initial values, 3 titrant values, 29 added volumes,
// 29 EMF values, 5 + 5 AV and flags, then the 5 lgBETA.
constexpr int kBlockOffset = 7;
constexpr int kReagentSpecies = 21;
constexpr int kInitConc = 26;
constexpr int kTitrantConc = 30;
constexpr int kAddedVolume = 33;
constexpr int kAddValue = 91;
constexpr int kLgBeta = 101;
constexpr int kStepAndEps = 112;

std::vector<std::string> LgBetaLines(const std::string& report) {
  std::vector<std::string> lines;
  for (const std::string& line : Lines(report)) {
    if (line.rfind("lgBETA(", 0) == 0) lines.push_back(line);
  }
  return lines;
}

TEST_F(SqdEndToEndTest, SimplexAndGradientRecoverTheConstantsOfTheTitration) {
  for (const char* method : {"simplex", "gradient"}) {
    SCOPED_TRACE(method);
    Input("H2L.SQD", Fixture("H2L.SQD"));
    const RunResult r = Run(std::string("--method ") + method);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string report = Read("CURRENT.OUT");
    EXPECT_NE(report.find("\r\nH2L + HCl titrated with 0.1 M KOH, glass electrode, 25 C (made with lgBETA 9.25 and "
                          "13.40)\r\n\r\n"),
              std::string::npos);
    EXPECT_NE(report.find("\r\nlgBETA( 3) =        9.250"), std::string::npos) << report;
    EXPECT_NE(report.find("\r\nlgBETA( 4) =       13.400"), std::string::npos);
    EXPECT_NE(report.find("\r\nNumber of experimental points:  29\r\n"), std::string::npos);
    // The gradient report has no reactant names.
    if (std::string(method) == "simplex") {
      EXPECT_NE(report.find("\r\n\r\nReactant  1- L           \r\nReactant  2- H           \r\n\r\n"),
                std::string::npos);
    }

    const std::vector<Table1Row> rows = Table1Rows(report);
    ASSERT_EQ(rows.size(), 29u);
    EXPECT_DOUBLE_EQ(rows[12].yexp, 3.5826);  // 3.0 mL
    EXPECT_DOUBLE_EQ(rows[13].yexp, -90.6746);  // 3.25 mL, after the point left out
    for (const Table1Row& row : rows) EXPECT_NEAR(row.d, 0, kResidualTol) << row.i;

    const std::vector<double> v = DatCopyValues(Read("CURRENT.OU~"));
    ASSERT_EQ(v.size(), 114u);
    EXPECT_NEAR(v[kLgBeta + 2], 9.25, kLgBetaTol);
    EXPECT_NEAR(v[kLgBeta + 3], 13.40, kLgBetaTol);
    EXPECT_NEAR(v[kLgBeta + 4], -13.78, 1e-12);  // fixed
    // The electrode's response: ln 10 * 298.15 K / 11.6048 K/mV on H only.
    EXPECT_NEAR(v[kAddValue + 1], 59.157913, 1e-5);
    EXPECT_EQ(v[kAddValue], 0);
    // L, H and the base, carried by OH (species 5).
    EXPECT_EQ(v[kReagentSpecies], 1);
    EXPECT_EQ(v[kReagentSpecies + 1], 2);
    EXPECT_EQ(v[kReagentSpecies + 2], 5);
    EXPECT_NEAR(v[kInitConc], 0.25 / 25, 1e-12);
    EXPECT_NEAR(v[kInitConc + 1], 0.55 / 25, 1e-12);
    EXPECT_EQ(v[kInitConc + 2], 0);
    EXPECT_EQ(v[kInitConc + 3], 25);
    EXPECT_EQ(v[kTitrantConc + 1], 0);
    EXPECT_NEAR(v[kTitrantConc + 2], 0.1, 1e-12);
    EXPECT_EQ(v[kAddedVolume + 13], 0.25);
    EXPECT_NEAR(v[kStepAndEps], 0.1, 1e-12);
    EXPECT_NEAR(v[kStepAndEps + 1], 1e-20, 1e-26);
    EXPECT_EQ(v[kBlockOffset], 400);
    EXPECT_EQ(v[kLgBeta + 10], 0);  // E0 fixed
  }
}

// Both inputs are fitted by the gradient method: its Gauss-Newton steps stop
// on the R-factor test at the least-squares minimum, so the last-digit
// differences between the two inputs' tables (millimoles over the volume
// against typed concentrations, titres against summed added volumes) stay far
// below the printed digits. The simplex ends where the spread of its vertex
// values falls below Eps = 1e-20, which is at the level of those last digits.
TEST_F(SqdEndToEndTest, SqdInputAndItsDatTwinGiveTheSameFit) {
  Input("H2L.SQD", Fixture("H2L.SQD"), "SQD.OUT");
  RunResult r = Run("--method gradient");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string sqdReport = Read("SQD.OUT");
  const std::vector<double> sqdCopy = DatCopyValues(Read("CURRENT.OU~"));

  Input("H2L_SQD_TWIN.DAT", Fixture("H2L_SQD_TWIN.DAT"), "TWIN.OUT");
  r = Run("--method gradient");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string datReport = Read("TWIN.OUT");
  const std::vector<double> datCopy = DatCopyValues(Read("CURRENT.OU~"));

  const std::vector<std::string> sqdLines = LgBetaLines(sqdReport);
  ASSERT_EQ(sqdLines.size(), 2u) << sqdReport;
  EXPECT_EQ(sqdLines, LgBetaLines(datReport));

  // The whole system as written back, fitted values included, item by item.
  ASSERT_EQ(sqdCopy.size(), datCopy.size());
  for (std::size_t k = 0; k < sqdCopy.size(); ++k) {
    EXPECT_NEAR(sqdCopy[k], datCopy[k], 1e-6 * std::fabs(datCopy[k])) << "item " << k;
  }
}

// LOCK 1 fits E0 as the block offset, here from 398 mV beside the constants.
TEST_F(SqdEndToEndTest, LockFitsTheElectrodeZero) {
  std::string sqd = Fixture("H2L.SQD");
  const std::string electrode = "    2   400.000     0.100    0     1.000";
  const auto at = sqd.find(electrode);
  ASSERT_NE(at, std::string::npos);
  sqd.replace(at, electrode.size(), "    2   398.000     0.100    1     1.000");
  Input("LOCK.SQD", sqd);
  const RunResult r = Run("--method gradient");
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string report = Read("CURRENT.OUT");
  EXPECT_NE(report.find("\r\n    Fo( 1) =  4.00000"), std::string::npos) << report;
  const std::vector<double> v = DatCopyValues(Read("CURRENT.OU~"));
  ASSERT_EQ(v.size(), 114u);
  EXPECT_NEAR(v[kBlockOffset], 400, 1e-4);
  EXPECT_EQ(v[kLgBeta + 10], 1);  // the offset's fit flag
  EXPECT_NEAR(v[kLgBeta + 2], 9.25, kLgBetaTol);
  EXPECT_NEAR(v[kLgBeta + 3], 13.40, kLgBetaTol);
}

TEST_F(SqdEndToEndTest, ReaderErrorEndsTheRunAfterTheTitle) {
  std::string sqd = Fixture("H2L.SQD");
  const std::string volume = "    0    25.000    0.0020";
  const auto at = sqd.find(volume);
  ASSERT_NE(at, std::string::npos);
  sqd.replace(at, volume.size(), "    0     0.000    0.0020");
  Input("ZERO.SQD", sqd);
  const RunResult r = Run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Data Input in SUPERQUQD Format: Data input error. Please, look line 9 -Initial volume\n");
  const std::string report = Read("CURRENT.OUT");
  EXPECT_NE(report.find("\r\nH2L + HCl titrated with 0.1 M KOH"), std::string::npos);
  EXPECT_EQ(report.find("FINAL   TIME:"), std::string::npos);
  EXPECT_EQ(report.find("TABLE 1:"), std::string::npos);
}

// A file cut after its electrode line holds no point: nothing is fitted, by any method.
TEST_F(SqdEndToEndTest, TitrationWithoutPointsEndsTheRunLikeAReaderError) {
  const std::string cut = Fixture("H2L.SQD").substr(0, 600);
  for (const char* method : {"simplex", "gradient", "montecarlo"}) {
    SCOPED_TRACE(method);
    Input("CUT.SQD", cut);
    const RunResult r = Run(std::string("--method ") + method + " --seed 1");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Data Input in SUPERQUQD Format: Data input error. Please, look line 12\n");
    const std::string report = Read("CURRENT.OUT");
    EXPECT_NE(report.find("\r\nH2L + HCl titrated with 0.1 M KOH"), std::string::npos);
    EXPECT_EQ(report.find("Number of experimental points"), std::string::npos);
    EXPECT_EQ(report.find("lgBETA("), std::string::npos);
    EXPECT_EQ(report.find("FINAL   TIME:"), std::string::npos);
  }
}

// A species that the data do not support: H3L beside HL and H2L, fitted from
// a start that makes it negligible at every point (its concentration below
// 1e-100 of the others', down to one that underflows to 0). Whatever the
// constant reaches, every method and a single calculation write the whole
// report and every file; H3L's constant gets no deviation (the gradient
// report's 0) and a correlation row of 0, and HL and H2L get the values,
// deviations and correlation that the example without H3L gives them.
std::string WithH3L(double start) {
  std::string sqd = test::Example("H2L.SQD");
  const std::string oh = "   -13.780    0   -1    0   OH, fixed";
  const auto at = sqd.find(oh);
  if (at == std::string::npos) return "";
  char line[64];
  std::snprintf(line, sizeof line, "%10.3f    1    3    1   H3L\r\n", start);
  sqd.insert(at, line);
  return sqd;
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

class UndeterminedConstant : public test::RunHarness,
                             public ::testing::WithParamInterface<std::tuple<const char*, double>> {
 protected:
  // Runs the example with H3L started at `start` and checks that the run
  // wrote its whole report: it ends with the time lines, every point has its
  // row, and no value is infinite or not a number.
  std::string RunToAWholeReport(const std::string& args, double start) {
    const std::string sqd = WithH3L(start);
    EXPECT_NE(sqd, "");
    Input("H2L.SQD", sqd, "R.OUT");
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string report = Read("R.OUT");
    const std::vector<std::string> lines = Lines(report);
    EXPECT_GE(lines.size(), 2u);
    if (lines.size() >= 2) {
      EXPECT_TRUE(StartsWith(lines[lines.size() - 2], "FINAL   TIME:   ")) << report;
      EXPECT_TRUE(StartsWith(lines.back(), "TIME OF COMPUTATIONS: ")) << report;
    }
    for (const char* bad : {"Inf", "NaN", "Nan", "nan", "loating point"}) EXPECT_EQ(report.find(bad), std::string::npos) << bad;
    EXPECT_EQ(Table1Rows(report).size(), 29u);
    return report;
  }
};

// The rows of the last correlation block of a report, up to its empty line.
std::vector<std::string> CorrelationRows(const std::vector<std::string>& lines) {
  std::vector<std::string> rows;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (lines[k] != "Correlation coefficients between fitted parameters:") continue;
    rows.clear();
    for (std::size_t j = k + 1; j < lines.size() && !lines[j].empty(); ++j) rows.push_back(lines[j]);
  }
  return rows;
}

TEST_P(UndeterminedConstant, GetsAWholeReportByEveryMethod) {
  const std::string args = std::get<0>(GetParam());
  const double start = std::get<1>(GetParam());
  const bool single = args.find("--single") != std::string::npos;
  const bool gradient = args.find("gradient") != std::string::npos;
  const std::string report = RunToAWholeReport(args, start);
  const std::vector<std::string> lines = Lines(report);
  for (const char* name : {"R.PFP", "R.TTC", "R.RAC", "R1.ECP", "R1.GAR", "R1.REG", "RBC1.BCP", "CURRENT.OU~"}) {
    EXPECT_NE(Read(name), "") << name;
  }

  // A single calculation by the gradient method writes no parameters.
  if (single && gradient) return;
  // The table of all parameters holds H3L's constant; a single calculation leaves it at its start.
  char value[32];
  std::snprintf(value, sizeof value, "%.3f", start);
  std::string h3lRow;
  for (const std::string& line : lines) {
    if (StartsWith(line, "  5.         1  3 ")) h3lRow = line;
  }
  ASSERT_NE(h3lRow, "") << report;
  if (single) {
    EXPECT_NE(h3lRow.find(value), std::string::npos) << h3lRow;
    EXPECT_EQ(report.find("lgBETA( 3) ="), std::string::npos);  // nothing is fitted
    return;
  }
  EXPECT_NE(report.find("\r\nlgBETA( 3) =        9.250 (+-"), std::string::npos) << report;
  EXPECT_NE(report.find("\r\nlgBETA( 4) =       13.400 (+-"), std::string::npos);
  std::string h3l;
  for (const std::string& line : lines) {
    if (StartsWith(line, "lgBETA( 5) = ")) h3l = line;
  }
  ASSERT_NE(h3l, "") << report;
  const std::vector<std::string> correlations = CorrelationRows(lines);
  ASSERT_EQ(correlations.size(), 3u) << report;
  EXPECT_EQ(correlations[2], " 0.000  0.000  0.000 ");
  if (gradient) {
    // The gradient leaves the constant where it started; its report gives a
    // quantity whose row of V is negligible in every retained direction a
    // deviation of 0.
    char expected[80];
    std::snprintf(expected, sizeof expected, "lgBETA( 5) = %12.3f (+-       0.000)", start);
    EXPECT_EQ(h3l, expected);
  } else {
    // The statistics give a quantity along a singular value at or below the
    // rank threshold no deviation; there is no rank line.
    EXPECT_EQ(h3l.find(" (+-"), std::string::npos) << h3l;
    EXPECT_EQ(report.find("The solution vector is an unique"), std::string::npos);
    const auto at = std::find(lines.begin(), lines.end(), "Singular values for fitted parameters:");
    ASSERT_NE(at, lines.end());
    ASSERT_EQ((at + 1)->size(), 36u);
    EXPECT_EQ((at + 1)->substr(24), "      0.0000");
  }

  // HL and H2L get what the example gives them without H3L, by the same method.
  Input("H2L.SQD", test::Example("H2L.SQD"), "PLAIN.OUT");
  ASSERT_EQ(Run(args).status, 0);
  const std::vector<std::string> plain = Lines(Read("PLAIN.OUT"));
  for (const char* label : {"lgBETA( 3) = ", "lgBETA( 4) = "}) {
    std::string with, without;
    for (const std::string& line : lines) {
      if (StartsWith(line, label)) with = line;
    }
    for (const std::string& line : plain) {
      if (StartsWith(line, label)) without = line;
    }
    EXPECT_EQ(with, without);
  }
  const std::vector<std::string> plainCorrelations = CorrelationRows(plain);
  ASSERT_EQ(plainCorrelations.size(), 2u);
  EXPECT_EQ(correlations[0], plainCorrelations[0]);
  EXPECT_EQ(correlations[1], plainCorrelations[1]);
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<const char*, double>>& info) {
  std::string name;
  for (const char* c = std::get<0>(info.param); *c != '\0'; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  }
  return name + "_" + std::to_string(static_cast<long>(-std::get<1>(info.param)));
}

INSTANTIATE_TEST_SUITE_P(Starts, UndeterminedConstant,
                         ::testing::Combine(::testing::Values("--method gradient", "--method simplex",
                                                              "--method montecarlo --seed 1",
                                                              "--method gradient --single", "--method simplex --single",
                                                              "--method montecarlo --seed 1 --single"),
                                            ::testing::Values(-100.0, -1000.0, -2000.0, -2400.0, -3000.0, -5000.0,
                                                              -10000.0)),
                         CaseName);

// Fitted one at a time, the constant that the data do not determine has a
// single fit of its own, in which its column is all there is: the gradient
// then has no direction that the data fix and leaves it where it is (a
// correction of 1/W would throw it out of range); the search methods may move
// it anywhere that changes nothing. Every cycle run writes the whole report.
class UndeterminedConstantOneByOne : public UndeterminedConstant {};

TEST_P(UndeterminedConstantOneByOne, GetsAWholeReportInOneByOneCycles) {
  const std::string args = std::string(std::get<0>(GetParam())) + " --one-by-one 0.001";
  const double start = std::get<1>(GetParam());
  const std::string report = RunToAWholeReport(args, start);
  if (args.find("gradient") != std::string::npos) {
    EXPECT_NE(report.find("Variables are fitted one by one:"), std::string::npos);
    EXPECT_NE(report.find("The fitted parameter is equal to ZERO."), std::string::npos);
    char expected[80];
    std::snprintf(expected, sizeof expected, "\r\nlgBETA( 5) = %12.3f (+-       0.000)\r\n", start);
    EXPECT_NE(report.find(expected), std::string::npos) << report;
  }
}

INSTANTIATE_TEST_SUITE_P(Starts, UndeterminedConstantOneByOne,
                         ::testing::Combine(::testing::Values("--method gradient", "--method simplex",
                                                              "--method montecarlo --seed 1"),
                                            ::testing::Values(-100.0, -2000.0, -10000.0)),
                         CaseName);

}  // namespace
}  // namespace svx

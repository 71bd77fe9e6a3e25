// Whole runs of the two sample inputs that calculate once (--single) with each
// method, and their fitting runs for contrast. The calculated values, sums and
// R-factors are worked out here from the sample data.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "MetalLigandSystem.h"
#include "NumText.h"
#include "RunHarness.h"

namespace svx {
namespace {

using test::CountOf;
using test::CrlfLines;
using test::Example;
using test::RunResult;
using test::Table1Row;
using test::Table1Rows;
using Lines = std::vector<std::string>;
using Values = std::vector<long double>;

// What a sample input is, and what its initial constants give.
struct Sample {
  std::string file, title;
  Lines parameterRows;  // rows of the table of all parameters
  std::vector<Values> yexp, ycalc;  // per block
};

// TEST.DAT: 2 mM of M with L, the shift of M from free M (7.0) and ML (9.0),
// lgBETA(ML) = 2.5.
Sample NmrSample() {
  const Values yexp = {7.2747L, 7.3807L, 7.5385L, 7.6678L, 7.7750L, 7.9294L,
                       8.0258L, 8.1360L, 8.1924L, 8.2264L, 8.2671L, 8.2890L};
  const Values lt = {0.0002L, 0.0005L, 0.001L, 0.0015L, 0.002L, 0.003L,
                     0.004L, 0.006L, 0.008L, 0.01L, 0.015L, 0.02L};
  Values ycalc;
  for (const long double l : lt) {
    const test::MLConc c = test::SolveML(0.002L, l, 2.5L, 0, false);
    ycalc.push_back((7 * c.C[1] + 9 * c.C[3]) / 0.002L);
  }
  const std::string pad(3 * 48, ' ');
  return {"TEST.DAT",
          "Host M and guest L: 1:1 complex ML from the NMR shift of M (made with lgK = 3.00, noise 0.002 ppm)",
          {"  1.         1  0" + pad + "  0.000       7.000", "  2.         0  1" + pad + "  0.000       0.000",
           "  3.         1  1" + pad + "  2.500       9.000"},
          {yexp},
          {ycalc}};
}

// pH of the acid H2A (lgBETA 9.5 and 13.8, water -13.78) at totals At and Ht,
// by bisection on ln[H]: Ht = h + a (b1 h + 2 b2 h^2) - Kw / h, a = At / (1 + b1 h + b2 h^2).
long double AcidPh(long double At, long double Ht) {
  const long double b1 = std::pow(10.0L, 9.5L), b2 = std::pow(10.0L, 13.8L), kw = std::pow(10.0L, -13.78L);
  auto excess = [&](long double h) {
    const long double a = At / (1 + b1 * h + b2 * h * h);
    return h + a * (b1 * h + 2 * b2 * h * h) - kw / h - Ht;
  };
  long double lo = std::log(1e-16L), hi = 0;
  for (int it = 0; it < 200; ++it) {
    const long double mid = 0.5L * (lo + hi);
    (excess(std::exp(mid)) > 0 ? hi : lo) = mid;
  }
  return -0.5L * (lo + hi) / std::log(10.0L);
}

// The pH of a titration of v0 ml (A0, H0) with 0.1 M NaOH: the first point
// before any addition, then `n - 1` additions of `dv` ml.
Values Titration(long double A0, long double H0, long double v0, int n, long double dv) {
  Values ph;
  for (int i = 0; i < n; ++i) {
    const long double v = i * dv;
    ph.push_back(AcidPh(A0 * v0 / (v0 + v), (H0 * v0 - 0.1L * v) / (v0 + v)));
  }
  return ph;
}

// H2A.DAT: two pH titrations of H2A in excess acid.
Sample AcidSample() {
  const Values yexp1 = {2.6534L, 2.8720L, 3.1708L, 3.4856L, 3.7439L, 3.9551L, 4.1365L, 4.3110L,
                        4.4837L, 4.6734L, 4.9061L, 5.2580L, 7.0466L, 8.8392L, 9.1880L, 9.4240L,
                        9.6070L, 9.7816L, 9.9425L, 10.1170L, 10.3000L, 10.5055L};
  const Values yexp2 = {2.7817L, 2.8929L, 3.0259L, 3.1891L, 3.3718L, 3.5636L, 3.7407L, 3.9005L, 4.0487L,
                        4.1817L, 4.3176L, 4.4516L, 4.5971L, 4.7621L, 4.9673L, 5.2604L, 5.9886L, 8.5932L,
                        8.9966L, 9.2369L, 9.4145L, 9.5648L, 9.7007L, 9.8287L, 9.9560L};
  const std::string pad(3 * 48, ' ');
  return {"H2A.DAT",
          "Diprotic acid H2A: two pH titrations with 0.1 M NaOH (made with lgBETA 9.80 and 14.10, noise 0.003)",
          {"  1.         1  0" + pad + "  0.000       0.000       0.000",
           "  2.         0  1" + pad + "  0.000       1.000       1.000",
           "  3.         1  1" + pad + "  9.500       0.000       0.000",
           "  4.         1  2" + pad + " 13.800       0.000       0.000",
           "  5.         0 -1" + pad + "-13.780       0.000       0.000"},
          {yexp1, yexp2},
          {Titration(0.01L, 0.022L, 20, 22, 0.2L), Titration(0.005L, 0.0115L, 25, 25, 0.1L)}};
}

// The sum of (a_i - b_i)^2; of a_i^2 when b is empty.
long double SumOfSquares(const Values& a, const Values& b) {
  long double s = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const long double d = a[i] - (b.empty() ? 0 : b[i]);
    s += d * d;
  }
  return s;
}

// The parameter report of a single calculation: no statistics and no fitted
// quantities, but the table, the four empty lines and the totals.
Lines SingleCalculationReport(const Sample& s) {
  Lines lines = {"", "All Parameter(s) for Equilibrium:", std::string(80, '='),
                 "Equilibrium  Stoichiometric Matrix         lgBETA    Additive Value (AV)"};
  lines.insert(lines.end(), s.parameterRows.begin(), s.parameterRows.end());
  lines.push_back(std::string(80, '='));
  // After the table, before the heading, and after each of the four groups.
  for (const char* line : {"", "", "", "", "", ""}) lines.push_back(line);
  long double ssr = 0, sy2 = 0;
  std::string counts, rfactors;
  std::size_t points = 0;
  for (std::size_t b = 0; b < s.yexp.size(); ++b) {
    const long double bssr = SumOfSquares(s.yexp[b], s.ycalc[b]), bsy2 = SumOfSquares(s.yexp[b], {});
    ssr += bssr;
    sy2 += bsy2;
    points += s.yexp[b].size();
    const long long set = static_cast<long long>(b + 1);
    counts += " N(" + IntText(set, 2) + ")=" + IntText(static_cast<long long>(s.yexp[b].size()), 3);
    rfactors += " RF(" + IntText(set, 2) + ")=" + FixedText(100 * std::sqrt(bssr / bsy2), 8, 3) + "%";
  }
  if (s.yexp.size() > 1) {
    lines.push_back("Number of experimental points for each data set:");
    lines.push_back(counts);
    lines.push_back("HAMILTON's R-factor for each data set:");
    lines.push_back(rfactors);
  }
  lines.push_back("Number of experimental points: " + IntText(static_cast<long long>(points), 3));
  lines.push_back("Total HAMILTON's R-Factor =" + FixedText(100 * std::sqrt(ssr / sy2), 8, 3) + "%");
  return lines;
}

// The values after `head` in the report's lines, in order.
Values ValuesAfter(const Lines& lines, const std::string& head) {
  Values v;
  for (const std::string& line : lines) {
    if (line.rfind(head, 0) == 0) v.push_back(std::strtold(line.c_str() + head.size(), nullptr));
  }
  return v;
}

const char* const kSumLine = "          Sum of residuals square = ";
const char* const kDeviationLine = "Standard deviation of the fit: SD = ";

class SingleCalculationTest : public test::RunHarness {
 protected:
  Lines RunSample(const Sample& s, const std::string& args) {
    Input(s.file, Example(s.file));
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return CrlfLines(Read("CURRENT.OUT"));
  }
};

TEST_F(SingleCalculationTest, ReportsNoFittedQuantityInAnyMethod) {
  struct Case {
    const char* args;
    bool paramReport;  // the simplex and Monte Carlo drivers write one, the gradient driver none
  };
  const Case cases[] = {
      {"--single --method simplex", true},
      {"--single --method montecarlo", true},
      {"--single --method gradient", false},
      {"--single --method simplex --one-by-one 1e-6", true},
      {"--single --method montecarlo --one-by-one 1e-6", true},
      {"--single --method gradient --one-by-one 1e-6", false},
  };
  for (const Sample& s : {NmrSample(), AcidSample()}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(s.file + " " + c.args);
      const Lines lines = RunSample(s, c.args);
      std::string report;
      for (const std::string& line : lines) report += line + "\n";
      for (const char* absent :
           {"Singular values for fitted parameters:", "The solution vector is an unique", "Correlation coefficients",
            "Fitted Parameter(s) for Equilibrium:", "(+-", "Variables are fitted one by one:", " cycles,",
            "value of fitted Function:", "Rank of task Jacobian:", "Number of fitting iterations"}) {
        EXPECT_EQ(CountOf(report, absent), 0u) << absent;
      }

      // From the title to the first TABLE 1.
      std::size_t title = 0;
      while (title < lines.size() && lines[title] != s.title) ++title;
      std::size_t table1 = title;
      while (table1 < lines.size() && lines[table1].rfind("TABLE 1:", 0) != 0) ++table1;
      ASSERT_LT(table1, lines.size()) << report;
      Lines expected = {""};
      if (c.paramReport) {
        const Lines params = SingleCalculationReport(s);
        expected.insert(expected.end(), params.begin(), params.end());
      }
      expected.push_back("");
      if (s.yexp.size() > 1) {
        expected.push_back("======================== The Set   1 of Experimental Data ===================");
        expected.push_back("");
      }
      EXPECT_EQ(Lines(lines.begin() + static_cast<long>(title) + 1, lines.begin() + static_cast<long>(table1)),
                expected);

      // TABLE 1 holds the values of the initial constants, and its standard
      // deviation of the fit counts no fitted quantity: sqrt(SSR / n).
      const std::vector<Table1Row> rows = Table1Rows(report);
      const Values sums = ValuesAfter(lines, kSumLine), deviations = ValuesAfter(lines, kDeviationLine);
      ASSERT_EQ(sums.size(), s.yexp.size());
      ASSERT_EQ(deviations.size(), s.yexp.size());
      std::size_t row = 0;
      for (std::size_t b = 0; b < s.yexp.size(); ++b) {
        for (std::size_t i = 0; i < s.yexp[b].size(); ++i, ++row) {
          ASSERT_LT(row, rows.size());
          EXPECT_NEAR(rows[row].ycalc, static_cast<double>(s.ycalc[b][i]), 2e-6)
              << "block " << b + 1 << " point " << i + 1;
        }
        const long double ssr = SumOfSquares(s.yexp[b], s.ycalc[b]);
        const long double n = static_cast<long double>(s.yexp[b].size());
        EXPECT_NEAR(static_cast<double>(sums[b] / ssr), 1.0, 1e-6) << "block " << b + 1;
        EXPECT_NEAR(static_cast<double>(deviations[b] / std::sqrt(ssr / n)), 1.0, 1e-6) << "block " << b + 1;
      }
      EXPECT_EQ(row, rows.size());
    }
  }
}

// A run that fits keeps its statistics, its fitted quantities with their
// deviations, and a standard deviation of the fit over n - NFit.
TEST_F(SingleCalculationTest, FittingRunsReportWhatWasFitted) {
  struct Case {
    Sample sample;
    const char* args;
    int nfit;
    std::vector<const char*> present;
  };
  const Case cases[] = {
      {NmrSample(), "--method simplex", 3,
       {"Singular values for fitted parameters:", "Correlation coefficients between fitted parameters:",
        "\nlgBETA( 3) = ", "\n AV( 1, 1) = ", "\n AV( 3, 1) = "}},
      {AcidSample(), "--method simplex", 2,
       {"Singular values for fitted parameters:", "Correlation coefficients between fitted parameters:",
        "\nlgBETA( 3) = ", "\nlgBETA( 4) = "}},
      {AcidSample(), "--method gradient", 2,
       {"Rank of task Jacobian:", "Correlation coefficients between fitted parameters:", "\nlgBETA( 3) = ",
        "\nlgBETA( 4) = "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sample.file + " " + c.args);
    const Lines lines = RunSample(c.sample, c.args);
    std::string report;
    for (const std::string& line : lines) report += line + "\n";
    EXPECT_EQ(CountOf(report, "Fitted Parameter(s) for Equilibrium:"), 1u);
    EXPECT_EQ(CountOf(report, " (+-"), static_cast<std::size_t>(c.nfit));
    for (const char* text : c.present) EXPECT_EQ(CountOf(report, text), 1u) << text;
    const Values sums = ValuesAfter(lines, kSumLine), deviations = ValuesAfter(lines, kDeviationLine);
    ASSERT_EQ(sums.size(), c.sample.yexp.size());
    ASSERT_EQ(deviations.size(), c.sample.yexp.size());
    for (std::size_t b = 0; b < sums.size(); ++b) {
      const long double dof = static_cast<long double>(c.sample.yexp[b].size()) - c.nfit;
      EXPECT_NEAR(static_cast<double>(deviations[b] / std::sqrt(sums[b] / dof)), 1.0, 1e-6) << "block " << b + 1;
    }
  }
}

}  // namespace
}  // namespace svx

// Cancelled runs through svx-run --cancel-after: every report holds the
// constants, the R-factor and every printed function value of one point, the
// best one its fit reached, and a line after each fit that the cancel cut short.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "RunHarness.h"

namespace svx {
namespace {

using test::Lines;
using test::RunResult;
using test::Table1Rows;

// What one system's section of a report holds.
struct Section {
  std::vector<std::string> lines;
  std::vector<double> summaryValues;  // the value each fit summary printed, in order
  std::vector<std::string> cancelLines;
  std::vector<std::string> allParameters;  // the table "All Parameter(s) for Equilibrium"
  double initialValue = -1;               // "Initial value of optimized function", when printed
  double fitFunction = -1;                // "value of fitted Function", when printed
  double rFactor = -1;                    // "Total HAMILTON's R-Factor"
  double sumOfSquares = 0;                // the "Sum of residuals square" of every block
  double sumY2 = 0;                       // the sum of Yexp^2 over TABLE 1
  std::vector<bool> summaryLineAfter;     // for each summary: a cancel line follows it
  std::string table1, table2;
};

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

double NumberAfter(const std::string& line, const std::string& label) {
  return std::strtod(line.c_str() + line.find(label) + label.size(), nullptr);
}

bool IsCancelLine(const std::string& line) { return line.find("cancelled by the user") != std::string::npos; }

std::string Between(const std::string& text, const std::string& from, const std::string& to) {
  const std::size_t a = text.find(from);
  if (a == std::string::npos) return {};
  const std::size_t b = text.find(to, a);
  return text.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

// The report cut at its system headers (one section for a one-system input).
std::vector<Section> Sections(const std::string& report) {
  const std::vector<std::string> all = Lines(report);
  std::vector<Section> sections;
  for (const std::string& line : all) {
    if (line.find("Calculated System:") != std::string::npos) sections.emplace_back();
    if (!sections.empty()) sections.back().lines.push_back(line);
  }
  if (sections.empty()) {
    sections.emplace_back();
    sections.back().lines = all;
  }
  for (Section& s : sections) {
    const std::vector<std::string>& L = s.lines;
    for (std::size_t k = 0; k < L.size(); ++k) {
      const std::string& line = L[k];
      // A simplex summary: its value, the variable block, then (when cancelled) its line.
      if (StartsWith(line, "  Fitted to ZERO Function = ")) {
        s.summaryValues.push_back(NumberAfter(line, "= "));
        std::size_t next = k + 2, items = 0;
        while (next < L.size() && StartsWith(L[next], "X(")) {
          for (std::size_t at = L[next].find("X("); at != std::string::npos; at = L[next].find("X(", at + 1)) ++items;
          ++next;
        }
        if (items % 4 == 0) ++next;  // the empty line after a full last line
        s.summaryLineAfter.push_back(next < L.size() && IsCancelLine(L[next]));
      }
      // A Monte Carlo summary: "F0 [FA , FB]   F= Fbest", an empty line, the parameters, then its line.
      if (StartsWith(line, "The Function at Initial X, at Interval [A, B] and After Iteration") && k + 1 < L.size()) {
        s.summaryValues.push_back(NumberAfter(L[k + 1], "F= "));
        s.summaryLineAfter.push_back(k + 4 < L.size() && IsCancelLine(L[k + 4]));
      }
      if (IsCancelLine(line)) s.cancelLines.push_back(line);
      if (StartsWith(line, "Initial value of optimized function equals ")) s.initialValue = NumberAfter(line, "equals ");
      if (StartsWith(line, "value of fitted Function: ")) s.fitFunction = NumberAfter(line, ": ");
      if (StartsWith(line, "Total HAMILTON's R-Factor =")) s.rFactor = NumberAfter(line, "=");
      if (line.find("Sum of residuals square =") != std::string::npos) s.sumOfSquares += NumberAfter(line, "= ");
      // The table between its two lines of "=".
      if (line == "All Parameter(s) for Equilibrium:" && s.allParameters.empty()) {
        int rules = 0;
        for (std::size_t t = k + 1; t < L.size() && rules < 2; ++t) {
          if (L[t] == std::string(80, '=')) ++rules;
          s.allParameters.push_back(L[t]);
        }
      }
    }
    // The fit's standard deviation divides by the points less the fitted
    // quantities, of which a calculation has none: it is left out of TABLE 1.
    std::string text;
    for (const std::string& line : L) {
      if (!StartsWith(line, "Standard deviation of the fit")) text += line + "\n";
    }
    for (const test::Table1Row& row : Table1Rows(text)) s.sumY2 += row.yexp * row.yexp;
    s.table1 = Between(text, "TABLE 1:", "TABLE 2:");
    s.table2 = Between(text, "TABLE 2:", "TABLE 3:");
  }
  return sections;
}

// Every number of two texts, side by side, within two units of the last digit
// printed and a relative 1e-4: the second run starts from values of 7 digits.
// With `scaled`, also within 1e-5 of the largest number of the text, for the
// residuals of a fit that has converged, which those digits do not fix.
void ExpectSameNumbers(const std::string& a, const std::string& b, const std::string& what, bool scaled) {
  static const std::regex number(R"([-+]?[0-9]+(\.([0-9]*))?([eE][-+]?[0-9]+)?)");
  struct Number {
    double value, unit;  // the unit of its last digit
  };
  auto numbers = [](const std::string& text) {
    std::vector<Number> v;
    for (std::sregex_iterator it(text.begin(), text.end(), number), end; it != end; ++it) {
      const std::smatch& m = *it;
      const double exponent = m[3].matched ? std::strtod(m.str(3).c_str() + 1, nullptr) : 0;
      v.push_back({std::strtod(m.str().c_str(), nullptr), std::pow(10.0, exponent - static_cast<double>(m[2].length()))});
    }
    return v;
  };
  const std::vector<Number> x = numbers(a), y = numbers(b);
  ASSERT_EQ(x.size(), y.size()) << what;
  ASSERT_FALSE(x.empty()) << what;
  double largest = 0;
  for (const Number& n : x) largest = std::max(largest, std::fabs(n.value));
  int bad = 0;
  for (std::size_t k = 0; k < x.size() && bad < 5; ++k) {
    const double tol = 2 * std::max(x[k].unit, y[k].unit) +
                       1e-4 * std::max(std::fabs(x[k].value), std::fabs(y[k].value)) + (scaled ? 1e-5 * largest : 0);
    if (std::fabs(x[k].value - y[k].value) > tol) {
      ++bad;
      ADD_FAILURE() << what << ": number " << k << " is " << x[k].value << " and " << y[k].value;
    }
  }
}

// The numbers of one system of a DAT text, line by line, after its title.
struct DatSystem {
  std::string title;
  std::vector<std::vector<std::string>> lines;
  std::size_t count = 0;  // of all the numbers
};

std::vector<std::string> DatTokens(std::string line) {
  line = line.substr(0, line.find('/'));
  for (char& ch : line) {
    if (ch == ',') ch = ' ';
  }
  std::vector<std::string> tokens;
  std::istringstream in(line);
  for (std::string t; in >> t;) tokens.push_back(t);
  return tokens;
}

// The count of numbers of a system from its header, once the header has been
// read (0 before): the layout of batch (-1, 0) and plain titration (1, 7, 8) blocks.
std::size_t DatSystemCount(const std::vector<double>& v) {
  auto at = [&](std::size_t k) { return k < v.size() ? static_cast<std::size_t>(v[k]) : 0; };
  if (v.size() < 5) return 0;
  const std::size_t nr = at(2), ns = at(3), nb = at(4);
  const std::size_t reagentsAt = 5 + 5 * nb + ns * nr;
  if (v.size() <= reagentsAt) return 0;
  const std::size_t ng = at(reagentsAt);
  std::size_t count = reagentsAt + 1 + ng + nr;
  std::size_t closing = 0;
  for (std::size_t b = 0; b < nb; ++b) {
    const std::size_t points = at(5 + b);
    const int type = static_cast<int>(v[5 + nb + b]);
    count += type <= 0 ? points + ng * points : 2 * ng + 1 + 2 * points;
    closing += type == 0 ? points : type == 1 ? 1 : 0;
  }
  return count + 2 * nb * ns + 2 * ns + nb + 2 + closing;
}

// The systems of a DAT text; a DAT copy repeats the system count before each.
std::vector<DatSystem> DatSystems(const std::string& text, bool countBeforeEach) {
  const std::vector<std::string> lines = Lines(text);
  std::vector<DatSystem> systems;
  std::size_t k = 0;
  const std::size_t n = static_cast<std::size_t>(std::atoi(lines.at(k++).c_str()));
  for (std::size_t s = 0; s < n; ++s) {
    if (countBeforeEach && s > 0) ++k;
    DatSystem sys;
    sys.title = lines.at(k++);
    std::vector<double> values;
    for (std::size_t need = 0; (need == 0 || values.size() < need) && k < lines.size(); need = DatSystemCount(values)) {
      sys.lines.push_back(DatTokens(lines[k++]));
      for (const std::string& t : sys.lines.back()) values.push_back(std::strtod(t.c_str(), nullptr));
    }
    sys.count = values.size();
    systems.push_back(sys);
  }
  return systems;
}

// The input with the values of its fitted quantities (additive values, lgBETA,
// block parameters: the numbers after the block data) as the run's DAT copy
// holds them. The copy's own block data are not taken: it writes every titration
// block with the initial values of the last one.
std::string WithEndValues(const std::string& input, const std::string& copy) {
  const std::vector<DatSystem> in = DatSystems(input, false), out = DatSystems(copy, true);
  EXPECT_EQ(in.size(), out.size());
  std::string text = std::to_string(in.size()) + "\r\n";
  for (std::size_t s = 0; s < in.size() && s < out.size(); ++s) {
    EXPECT_EQ(in[s].count, out[s].count) << "system " << s + 1;
    std::vector<std::string> ends;
    for (const auto& line : out[s].lines) ends.insert(ends.end(), line.begin(), line.end());
    auto at = [&](std::size_t k) { return static_cast<std::size_t>(std::atoi(ends.at(k).c_str())); };
    const std::size_t ns = at(3), nb = at(4);
    std::size_t closing = 0;
    for (std::size_t b = 0; b < nb; ++b) {
      const int type = std::atoi(ends.at(5 + nb + b).c_str());
      closing += type == 0 ? at(5 + b) : type == 1 ? 1 : 0;
    }
    const std::size_t tail = 2 * nb * ns + 2 * ns + nb + 2 + closing;
    text += in[s].title + "\r\n";
    std::size_t k = 0;
    for (const auto& line : in[s].lines) {
      for (std::size_t t = 0; t < line.size(); ++t, ++k) {
        text += (t > 0 ? " " : "") + (k + tail >= in[s].count ? ends.at(k) : line[t]);
      }
      text += "\r\n";
    }
  }
  return text;
}

struct CancelCase {
  const char* name;
  const char* input;  // an example, or a fixture of tests/data
  const char* args;
  // The cancel lines of each system, as patterns, in order.
  std::vector<std::vector<std::string>> lines;
};

void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }

const char* const kFirstTest = "Fitting cancelled by the user after iteration 1\\.";
const char* const kNoTrial = "Fitting cancelled by the user after 0 of 4000 trials\\.";
const char* const kFirstCycle = "One-by-one cycles cancelled by the user after cycle 1 \\(2 single fits\\)\\.";

class CancelEndToEndTest : public test::RunHarness, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelEndToEndTest, EveryReportIsOfTheBestPointReachedAndSaysItWasCancelled) {
  const CancelCase& c = GetParam();
  const std::string name = std::filesystem::path(c.input).filename().string();
  Input(name, StartsWith(c.input, "examples/") ? test::Example(name) : test::Fixture(name), "R.OUT");
  const RunResult r = Run(c.args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string report = Read("R.OUT");
  const std::vector<Section> sections = Sections(report);
  ASSERT_EQ(sections.size(), c.lines.size()) << report;

  // The same model, calculated once from the values the run ended with (its DAT copy).
  test::TempDir again;
  test::WriteFile(again.file("END.DAT"), WithEndValues(Read(name), Read("CURRENT.OU~")));
  test::WriteFile(again.file("IN.IN"), "END.DAT\r\nR.OUT\r\n");
  const RunResult single = test::RunSvx(again.path(), logs_, "--single");
  ASSERT_EQ(single.status, 0) << single.err;
  const std::vector<Section> once = Sections(test::ReadFile(again.file("R.OUT")));
  ASSERT_EQ(once.size(), sections.size());

  const bool monteCarlo = std::string(c.args).find("montecarlo") != std::string::npos;
  for (std::size_t n = 0; n < sections.size(); ++n) {
    SCOPED_TRACE("system " + std::to_string(n + 1));
    const Section& s = sections[n];
    EXPECT_EQ(s.cancelLines.size(), c.lines[n].size()) << report;
    for (std::size_t k = 0; k < s.cancelLines.size() && k < c.lines[n].size(); ++k) {
      EXPECT_TRUE(std::regex_match(s.cancelLines[k], std::regex(c.lines[n][k]))) << s.cancelLines[k];
    }
    // The fit that ended the system's fitting was cut short, and its summary says so at once.
    if (!s.summaryLineAfter.empty()) {
      EXPECT_TRUE(s.summaryLineAfter.back()) << report;
    }
    ASSERT_GT(s.sumY2, 0);
    ASSERT_GE(s.rFactor, 0) << report;

    // F: the value of the point the fit ended at, as its last summary printed
    // it (8 digits by simplex, 4 by Monte Carlo), else as the one-by-one
    // report of the gradient gives it (4 digits).
    const bool eight = !s.summaryValues.empty() && !monteCarlo;
    const double F = !s.summaryValues.empty() ? s.summaryValues.back() : s.fitFunction;
    ASSERT_GE(F, 0) << report;
    const double digits = eight ? 1e-6 : 1e-3;
    // TABLE 1's sums of squares (every weight is 1 in these inputs) are of that point.
    EXPECT_NEAR(s.sumOfSquares, F, digits * F) << report;
    // So is the R-factor: 100 sqrt(F / sum of Yexp^2), printed with 3 decimals.
    EXPECT_NEAR(s.rFactor, 100 * std::sqrt(F / s.sumY2), 0.0006 + digits * s.rFactor);
    // And the one-by-one report's value of the fitted function.
    if (s.fitFunction >= 0) {
      EXPECT_NEAR(s.fitFunction, F, 1e-3 * F) << report;
    }

    // The best point reached: no better value was printed for the system, nor at its start.
    for (double v : s.summaryValues) EXPECT_LE(F, v * (1 + digits));
    if (s.initialValue >= 0) {
      EXPECT_LE(F, s.initialValue * (1 + 1e-4));
    }

    // The constants and the R-factor are those of one calculation at the end values.
    ASSERT_FALSE(s.allParameters.empty());
    EXPECT_EQ(s.allParameters, once[n].allParameters);
    EXPECT_NEAR(once[n].rFactor, s.rFactor, 0.0011);
    EXPECT_NEAR(100 * std::sqrt(once[n].sumOfSquares / once[n].sumY2), 100 * std::sqrt(F / s.sumY2),
                0.0005 + 1e-3 * s.rFactor);
    // So are TABLE 1 and 2.
    ExpectSameNumbers(s.table1, once[n].table1, "TABLE 1", true);
    ExpectSameNumbers(s.table2, once[n].table2, "TABLE 2", false);
  }
  // And every plot file.
  int plotFiles = 0;
  for (const auto& entry : std::filesystem::directory_iterator(again.path())) {
    static const std::vector<std::string> kPlotFiles = {".PFP", ".TTC", ".RAC", ".ECP", ".GAR", ".REG", ".BCP"};
    const std::string file = entry.path().filename().string();
    if (std::find(kPlotFiles.begin(), kPlotFiles.end(), entry.path().extension().string()) == kPlotFiles.end()) continue;
    ++plotFiles;
    ExpectSameNumbers(Read(file), test::ReadFile(entry.path().string()), file, true);
  }
  EXPECT_GE(plotFiles, 7);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CancelEndToEndTest,
    ::testing::Values(
        // The first processing of messages is the top of the first iteration.
        CancelCase{"SimplexAtItsFirstTest", "examples/H2A.DAT", "--cancel-after 1", {{kFirstTest}}},
        CancelCase{"SimplexAfterSomeIterations", "examples/H2A.DAT", "--cancel-after 15",
                   {{"Fitting cancelled by the user after iteration 15\\."}}},
        // Every later fit of the run stops at its first test.
        CancelCase{"TwoSystemsBySimplex", "tests/data/TWOSYS.DAT", "--cancel-after 10",
                   {{"Fitting cancelled by the user after iteration 10\\."}, {kFirstTest}}},
        // The first processing is the top of the first cycle: every single fit stops at once.
        CancelCase{"SimplexOneByOneAtTheFirstCycle", "tests/data/TWOSYS.DAT", "--one-by-one 0 --cancel-after 1",
                   {{kFirstTest, kFirstTest, kFirstCycle}, {kFirstTest, kFirstTest, kFirstCycle}}},
        // Long after system 1 has converged (the cycles of a change of 0 end only by Cancel).
        CancelCase{"SimplexOneByOneAfterConvergence", "tests/data/TWOSYS.DAT", "--one-by-one 0 --cancel-after 20000",
                   {{"Fitting cancelled by the user after iteration [0-9]+\\.", kFirstTest,
                     "One-by-one cycles cancelled by the user after cycle [0-9]+ \\([0-9]+ single fits\\)\\."},
                    {kFirstTest, kFirstTest, kFirstCycle}}},
        // Trial k is followed by the k-th processing; the cancelled trial is not counted.
        CancelCase{"MonteCarloInItsFirstSearch", "examples/H2A.DAT", "--method montecarlo --seed 1 --cancel-after 100",
                   {{"Fitting cancelled by the user after 99 of 4000 trials\\."}}},
        // The first search of system 1 ends near its border and is repeated: the
        // repeat is cancelled after 5000 - 4000 - 1 trials, system 2 at once.
        CancelCase{"MonteCarloTwoSystemsInARepeatedSearch", "tests/data/TWOSYS.DAT",
                   "--method montecarlo --seed 1 --cancel-after 5000",
                   {{"Fitting cancelled by the user after 999 of 4000 trials\\."}, {kNoTrial}}},
        // The first processing is the top of the cycle: the first single fit's 2998 trials are counted.
        CancelCase{"MonteCarloOneByOne", "tests/data/TWOSYS.DAT",
                   "--method montecarlo --seed 1 --one-by-one 0 --cancel-after 3000",
                   {{"Fitting cancelled by the user after 2998 of 4000 trials\\.", kNoTrial, kFirstCycle},
                    {kNoTrial, kNoTrial, kFirstCycle}}},
        // Gradient fits run to their end; the cycles that the cancel cut short say so.
        CancelCase{"GradientOneByOne", "tests/data/TWOSYS.DAT", "--method gradient --one-by-one 0 --cancel-after 3",
                   {{kFirstCycle}, {kFirstCycle}}}),
    [](const ::testing::TestParamInfo<CancelCase>& p) { return std::string(p.param.name); });

// A gradient fit does not look at the cancel: its report is that of the run
// without one. A count that the run never reaches cancels nothing.
TEST_F(CancelEndToEndTest, AFitThatACancelDoesNotCutKeepsEveryByte) {
  const struct {
    const char* args;
    const char* cancel;
  } cases[] = {
      {"--method gradient", "--cancel-after 2"},
      {"--method simplex", "--cancel-after 100000"},
      {"--method montecarlo --seed 3", "--cancel-after 100000"},
  };
  Input("H2A.DAT", test::Example("H2A.DAT"), "R.OUT");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    ASSERT_EQ(Run(c.args).status, 0);
    const std::string plain = test::MaskTimeLines(Read("R.OUT"));
    const std::string plainTtc = Read("R.TTC");
    ASSERT_EQ(Run(std::string(c.args) + " " + c.cancel).status, 0);
    EXPECT_EQ(test::MaskTimeLines(Read("R.OUT")), plain);
    EXPECT_EQ(Read("R.TTC"), plainTtc);
    EXPECT_EQ(plain.find("cancelled"), std::string::npos);
  }
}

}  // namespace
}  // namespace svx

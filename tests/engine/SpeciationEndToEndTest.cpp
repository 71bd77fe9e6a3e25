// Whole runs on inputs whose points all have a well-defined equilibrium but
// are hard on the speciation's starts: a first sample without the guest, a
// titration past its equivalence point, a base purity fitted past it, and a
// strongly complexing titration under random trials. Each run must complete
// without a fall-back note, and TABLE 2 must hold the equilibrium of every
// point, checked against an independent solution of the mass balances.
//
// svx-run makes the run; the same run is made once more in this process (the
// reports are compared), so that the fitted constants are known exactly.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "Carlo_EQ.h"
#include "EquilibriumReference.h"
#include "Gradient.h"
#include "PLEX_EQ.h"
#include "RunHarness.h"

namespace svx {
namespace {

using test::Fixture;
using test::Real;
using test::RunResult;
using test::TempDir;
using test::WriteFile;

enum class Method { Simplex, MonteCarlo, Gradient };

struct RunCase {
  const char* name;
  const char* input;  // a fixture of tests/data
  Method method;
  std::vector<int> zeroSpecies;  // exactly 0 at point 1: the species of an absent reactant
};

const char* MethodArgs(Method m) {
  switch (m) {
    case Method::Simplex: return "--method simplex";
    case Method::MonteCarlo: return "--method montecarlo --seed 5";
    case Method::Gradient: return "--method gradient";
  }
  return "";
}

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class SpeciationEndToEndTest : public test::EngineTest, public ::testing::WithParamInterface<RunCase> {
 protected:
  // The run in this process, as svx-run makes it (a progress window that is
  // not shown, the Monte Carlo seed of MethodArgs).
  std::string RunInProcess(const RunCase& c) {
    WriteFile(file(c.input), Fixture(c.input));
    WriteFile(file("IN.IN"), std::string(c.input) + "\r\nCURRENT.OUT\r\n");
    host_.FitFormPresent = true;
    host_.FixedSeed = true;
    host_.Seed = 5;
    E.SelectedInputFile = c.input;
    E.SelectedOutputFile = "CURRENT.OUT";
    switch (c.method) {
      case Method::Simplex: RunSimplex(E); break;
      case Method::MonteCarlo: RunMonteCarlo(E); break;
      case Method::Gradient: RunGradient(E); break;
    }
    EXPECT_EQ(E.ErrCode, 0);
    EXPECT_EQ(E.StageIncomplete, 0);
    EXPECT_TRUE(host_.Boxes.empty()) << host_.Boxes.front().Text;
    return test::ReadFile(file("CURRENT.OUT"));
  }

  TempDir runDir_, logs_;
};

// Half a unit of the fifth significant digit: the TABLE 2 form " 1.2345E-0003".
bool AgreesToPrintedDigits(Real printed, Real exact) {
  if (exact == 0) return printed == 0;
  const Real unit = std::pow(10.0L, std::floor(std::log10(std::fabs(exact))) - 4);
  return std::fabs(printed - exact) <= 0.5L * unit * (1 + 1e-9L);
}

TEST_P(SpeciationEndToEndTest, CompletesAndTable2HoldsTheEquilibriumOfEveryPoint) {
  const RunCase& c = GetParam();
  WriteFile(runDir_.file(c.input), Fixture(c.input));
  WriteFile(runDir_.file("IN.IN"), std::string(c.input) + "\r\nCURRENT.OUT\r\n");
  const RunResult r = test::RunSvx(runDir_.path(), logs_, MethodArgs(c.method));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string report = test::ReadFile(runDir_.file("CURRENT.OUT"));
  EXPECT_EQ(report.find("=== CALC"), std::string::npos) << "a fall-back note";
  EXPECT_EQ(report.find("Mass balance is calculated by simplex method"), std::string::npos);
  EXPECT_EQ(report.find("is singular"), std::string::npos);

  ASSERT_EQ(test::MaskTimeLines(RunInProcess(c)), test::MaskTimeLines(report));

  const std::vector<test::Table2Row> rows = test::Table2Rows(report);
  int points = 0;
  for (int b = 1; b <= E.NumBlocks; ++b) points += E.BlockPoints[b];
  ASSERT_EQ(static_cast<int>(rows.size()), points);
  for (int p = 1; p <= points; ++p) {
    const std::vector<Real> exact = test::ReferenceSpeciation(test::SystemAtPoint(E, p));
    const test::Table2Row& row = rows[p - 1];
    ASSERT_EQ(row.C.size(), exact.size()) << "point " << p;
    for (std::size_t s = 0; s < exact.size(); ++s) {
      EXPECT_TRUE(AgreesToPrintedDigits(row.C[s], exact[s]))
          << "point " << p << " C(" << s + 1 << "): printed " << row.C[s] << ", solution " << exact[s];
    }
  }
  for (int s : c.zeroSpecies) EXPECT_EQ(rows[0].C[static_cast<std::size_t>(s - 1)], 0.0L) << "C(" << s << ")";
}

// HOSTALONE: the guest's total is 0 in the first sample, so ML holds nothing
// there (step 0.4: every call of a simplex or Monte Carlo run starts afresh).
// PASTEQ: the total of H is negative from the 14th point on (step 0.3).
// BASEPURITY: the fitted base purity moves up from 1 to 1.05, which makes the
// total of H negative at the last two points (step 0.3).
// EDTA2: random trials move the copper-EDTA constants by several units while
// each point starts from the solution before it (step 0.1).
INSTANTIATE_TEST_SUITE_P(
    Inputs, SpeciationEndToEndTest,
    ::testing::Values(RunCase{"HostAloneSimplex", "HOSTALONE.DAT", Method::Simplex, {2, 3}},
                      RunCase{"HostAloneMonteCarlo", "HOSTALONE.DAT", Method::MonteCarlo, {2, 3}},
                      RunCase{"HostAloneGradient", "HOSTALONE.DAT", Method::Gradient, {2, 3}},
                      RunCase{"PastEquivalenceSimplex", "PASTEQ.DAT", Method::Simplex, {}},
                      RunCase{"BasePuritySimplex", "BASEPURITY.DAT", Method::Simplex, {}},
                      RunCase{"BasePurityMonteCarlo", "BASEPURITY.DAT", Method::MonteCarlo, {}},
                      RunCase{"StrongComplexMonteCarlo", "EDTA2.DAT", Method::MonteCarlo, {}},
                      RunCase{"StrongComplexSimplex", "EDTA2.DAT", Method::Simplex, {}}),
    [](const ::testing::TestParamInfo<RunCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace svx

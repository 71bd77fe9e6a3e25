#include "OneByOne.h"

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "Carlo_EQ.h"
#include "Gradient.h"
#include "NumText.h"
#include "PLEX_EQ.h"
#include "TestSupport.h"

namespace svx {
namespace {

using test::EngineTest;
using test::ReadFile;
using test::WriteFile;

// The non-zero flags of additive values, lgBETA and block parameters, as "AV(s,b)=f lgBETA(s)=f Fo(b)=f".
std::string SetFlags(const Engine& E) {
  std::string text;
  auto add = [&](const std::string& name, int flag) {
    if (flag == 0) return;
    if (!text.empty()) text += " ";
    text += name + "=" + std::to_string(flag);
  };
  for (int b = 1; b <= E.NumBlocks; ++b) {
    for (int s = 1; s <= E.NumSpecies; ++s) {
      add("AV(" + std::to_string(s) + "," + std::to_string(b) + ")", E.FitAddValue(s, b));
    }
  }
  for (int s = 1; s <= E.NumSpecies; ++s) add("lgBETA(" + std::to_string(s) + ")", E.FitLgBeta[s]);
  for (int b = 1; b <= E.NumBlocks; ++b) add("Fo(" + std::to_string(b) + ")", E.FitOffset[b]);
  return text;
}

// The cycles with a stand-in for the single fit: each call records what it
// saw and leaves the next R-factor of a script.
class OneByOneCyclesTest : public EngineTest {
 protected:
  struct Seen {
    std::string flags;
    extended rfactorAtEntry;
    integer cycles;
    byte purity;
  };

  void SetUp() override {
    E.NumBlocks = 2;
    E.NumSpecies = 3;
    E.NumReagents = 2;
  }

  // Runs the cycles; the single fits leave R-factors in the order of `script`
  // (a script too short fails the test) and call `during` first.
  std::vector<Seen> Cycle(const std::vector<extended>& script, const std::function<void(int)>& during = {}) {
    OneByOneFlags saved;
    SaveOneByOneFlags(E, saved);
    std::vector<Seen> seen;
    RunOneByOneCycles(E, saved, [&] {
      const int n = static_cast<int>(seen.size());
      seen.push_back({SetFlags(E), E.TotalRFactor, E.OneByOneCycles, E.FitPurity[1]});
      if (during) during(n);
      if (static_cast<std::size_t>(n) >= script.size()) {
        ADD_FAILURE() << "more single fits than scripted";
        E.CancelRequested = 1;
        return;
      }
      E.TotalRFactor = script[static_cast<std::size_t>(n)];
    });
    RestoreOneByOneFlags(E, saved);
    return seen;
  }
};

TEST_F(OneByOneCyclesTest, FitsAdditiveValuesThenLgBetaThenBlockParameters) {
  E.FitAddValue(3, 1) = 20;  // a link: never fitted alone
  E.FitAddValue(2, 1) = 1;
  E.FitAddValue(1, 2) = 1;
  E.FitLgBeta[3] = 1;
  E.FitLgBeta[2] = 2;  // neither fitted nor linked
  E.FitLgBeta[1] = 1;
  E.FitOffset[2] = 1;
  E.FitPurity[1] = 1;  // the cycles leave purities alone
  OneByOneFlags saved;
  SaveOneByOneFlags(E, saved);
  EXPECT_EQ(saved.NVar, 5);

  E.TotalRFactor = 50;
  E.OneByOneCycles = 0;
  E.DeltaRF = 1e-6F;
  // Cycle 1 ends with a change of 1, cycle 2 with none.
  const std::vector<Seen> seen = Cycle({10, 9, 8, 7, 6, 5.5L, 5.4L, 5.3L, 5.2L, 5.2L});
  const char* const order[] = {"AV(2,1)=1", "AV(1,2)=1", "lgBETA(1)=1", "lgBETA(3)=1", "Fo(2)=1"};
  ASSERT_EQ(seen.size(), 10u);
  for (std::size_t n = 0; n < seen.size(); ++n) {
    EXPECT_EQ(seen[n].flags, order[n % 5]) << n;
    EXPECT_EQ(seen[n].rfactorAtEntry, 0) << n;
    EXPECT_EQ(seen[n].cycles, static_cast<integer>(n)) << n;
    EXPECT_EQ(seen[n].purity, 1) << n;
  }
  EXPECT_EQ(E.OneByOneCycles, 10);
  EXPECT_EQ(host_.ProcessMessagesCalls, 2);  // at the top of each cycle

  // Restored: the fitted quantities 1, everything else (the link and the 2) 0.
  EXPECT_EQ(SetFlags(E), "AV(2,1)=1 AV(1,2)=1 lgBETA(1)=1 lgBETA(3)=1 Fo(2)=1");
  EXPECT_EQ(E.FitPurity[1], 1);
}

// The change that ends the cycles is the one over the last single fit of a
// cycle, against DeltaRF widened from single precision.
struct StopCase {
  const char* name;
  float deltaRF;
  std::vector<extended> script;  // the R-factor after each single fit, two quantities
  std::size_t fits;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class OneByOneStopTest : public OneByOneCyclesTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(OneByOneStopTest, StopsWhenTheLastChangeIsNoMoreThanDeltaRF) {
  E.FitLgBeta[2] = 1;
  E.FitLgBeta[3] = 1;
  E.DeltaRF = GetParam().deltaRF;
  E.TotalRFactor = 100;
  const std::vector<Seen> seen = Cycle(GetParam().script);
  EXPECT_EQ(seen.size(), GetParam().fits);
  EXPECT_EQ(E.OneByOneCycles, static_cast<integer>(GetParam().fits));
  EXPECT_EQ(host_.ProcessMessagesCalls, static_cast<int>(GetParam().fits / 2));
}

const extended kNaN = std::numeric_limits<extended>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Cases, OneByOneStopTest,
    ::testing::Values(
        StopCase{"ChangeBelowDeltaRF", 0.5F, {3, 2, 1.8L, 1.6L}, 4},
        StopCase{"ChangeEqualToDeltaRF", 0.5F, {3, 2.5L}, 2},
        StopCase{"OnlyTheLastSingleFitCounts", 0.5F, {10, 4, 2, 2}, 4},
        StopCase{"DeltaRFZeroNeedsTwoEqualValues", 0.0F, {3, 2, 1.5L, 1.4L, 1.4L, 1.4L}, 6},
        StopCase{"NotANumberStops", 0.5F, {3, kNaN}, 2},
        // 0.1 in single precision is 0.10000000149; a change of 0.100000002 exceeds it.
        StopCase{"DeltaRFIsWidenedNotTheChangeNarrowed", 0.1F, {1, 1.100000002L, 1.100000002L, 1.100000002L}, 4}),
    [](const ::testing::TestParamInfo<StopCase>& p) { return std::string(p.param.name); });

// A cancel completes the cycle under way and stops the cycles, and a line of
// the report says that it cut them short. Gradient fits run to their end, so
// gradient cycles whose R-factor had settled ended as they would have without
// the cancel, and say nothing; the other methods' fits stop at the cancel, and
// the change they leave tells nothing.
TEST_F(OneByOneCyclesTest, CancelCompletesTheCycleThenStops) {
  const struct {
    const char* what;
    byte calcMode;
    std::vector<extended> script;
    int cancelAt;  // the single fit during which Cancel is pressed
    std::string report;
  } cases[] = {
      {"gradient, not settled, first cycle", 1, {9, 5, 1}, 0,
       "One-by-one cycles cancelled by the user after cycle 1 (3 single fits).\r\n"},
      {"gradient, not settled, second cycle", 1, {9, 5, 1, 0.9L, 0.8L, 0.7L}, 4,
       "One-by-one cycles cancelled by the user after cycle 2 (6 single fits).\r\n"},
      {"gradient, settled over the last single fit", 1, {9, 5, 5}, 1, ""},
      {"simplex, settled over the last single fit", 2, {9, 5, 5}, 1,
       "One-by-one cycles cancelled by the user after cycle 1 (3 single fits).\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    E.CalcMode = c.calcMode;
    E.FitAddValue(3, 1) = 1;
    E.FitLgBeta[2] = 1;
    E.FitLgBeta[3] = 1;
    E.DeltaRF = 1e-6F;
    E.CancelRequested = 0;
    E.OneByOneCycles = 0;
    E.OutFile.Assign("cycles.out");
    E.OutFile.Rewrite();
    const std::vector<Seen> seen = Cycle(c.script, [&](int n) {
      if (n == c.cancelAt) E.CancelRequested = 1;
    });
    E.OutFile.Close();
    ASSERT_EQ(seen.size(), c.script.size());
    EXPECT_EQ(seen.back().flags, "lgBETA(3)=1");
    EXPECT_EQ(E.OneByOneCycles, static_cast<integer>(c.script.size()));
    EXPECT_EQ(SetFlags(E), "AV(3,1)=1 lgBETA(2)=1 lgBETA(3)=1");
    EXPECT_EQ(ReadFile(file("cycles.out")), c.report);
  }
}

// The single fit of the simplex and Monte Carlo methods packs the one
// quantity with every flagged purity and unpacks the result.
TEST_F(OneByOneCyclesTest, PackedSingleFitCarriesTheFlaggedPurities) {
  E.FitLgBeta[3] = 1;
  E.FitPurity[1] = 1;
  E.FitPurity[2] = 1;
  E.LgBeta[3] = 2;
  E.ReagentPurity[1] = 0.5L;
  E.ReagentPurity[2] = 0.75L;
  E.ParamScale = 7;
  PackedSingleFit(E, [&](Engine& e) {
    EXPECT_EQ(e.ParamScale, 1);
    EXPECT_EQ(e.StageIncomplete, 1);
    ASSERT_EQ(e.NFit, 3);
    EXPECT_NEAR(static_cast<double>(e.FitVector[1]), std::asinh(2.0), 1e-15);
    EXPECT_NEAR(static_cast<double>(e.FitVector[3]), std::asinh(0.75), 1e-15);
    e.FitVector[1] = std::asinh(3.0L);
    e.FitVector[2] = std::asinh(0.25L);
  });
  EXPECT_NEAR(static_cast<double>(E.LgBeta[3]), 3.0, 1e-15);
  EXPECT_NEAR(static_cast<double>(E.ReagentPurity[1]), 0.25, 1e-15);
  EXPECT_NEAR(static_cast<double>(E.ReagentPurity[2]), 0.75, 1e-15);
}

// Whole runs of the three drivers in one-by-one mode on the NMR fixture
// (AV(3,1) and lgBETA(3) flagged). The host records what the engine holds
// each time it processes messages: at the top of every cycle and inside the fits.
class SpyHost : public RecordingHost {
 public:
  using RecordingHost::RecordingHost;
  struct Seen {
    std::string flags;
    int nfit;
    extended step, lgBeta, avM;
    byte purity1, purity2;
  };
  void ProcessMessages() override {
    RecordingHost::ProcessMessages();
    seen.push_back({SetFlags(*engine), engine->NFit, engine->Step, engine->LgBeta[3], engine->AddValue(1, 1),
                    engine->FitPurity[1], engine->FitPurity[2]});
    if (cancelAt > 0 && ProcessMessagesCalls == cancelAt) engine->CancelRequested = 1;
  }
  Engine* engine = nullptr;
  int cancelAt = 0;
  std::vector<Seen> seen;
};

enum class Method { Gradient, Simplex, MonteCarlo };

class OneByOneRunTest : public EngineTest {
 protected:
  OneByOneRunTest() : spy_(dir_.path().string()) {
    spy_.engine = &E;
    spy_.FixedSeed = true;
    spy_.Seed = 3;
    E.Host = &spy_;
    E.OneByOne = 1;
    E.DeltaRF = 1e-6F;
  }
  static std::string Fixture() { return ReadFile(std::string(SVX_TEST_DATA_DIR) + "/NMR11.DAT"); }
  static std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  }
  void Run(Method method, const std::string& dat) {
    WriteFile(file("A.DAT"), dat);
    WriteFile(file("IN.IN"), "A.DAT\r\nA.OUT\r\n");
    switch (method) {
      case Method::Gradient: RunGradient(E); break;
      case Method::Simplex: RunSimplex(E); break;
      case Method::MonteCarlo: RunMonteCarlo(E); break;
    }
    EXPECT_TRUE(spy_.Boxes.empty()) << (spy_.Boxes.empty() ? "" : spy_.Boxes[0].Text);
    EXPECT_EQ(E.ErrCode, 0);
    EXPECT_EQ(E.StageIncomplete, 0);
    report_ = ReadFile(file("A.OUT"));
  }

  SpyHost spy_;
  std::string report_;
};

const char* const kBoth = "AV(3,1)=1 lgBETA(3)=1";

class OneByOneEveryMethodTest : public OneByOneRunTest, public ::testing::WithParamInterface<Method> {};

// One flagged quantity: one ordinary fit, the flags untouched; the gradient
// and simplex drivers keep the cycle count, the Monte Carlo driver clears it.
TEST_P(OneByOneEveryMethodTest, OneFlaggedQuantityMakesAnOrdinaryFit) {
  std::string dat = Replace(Fixture(), "0 0 1                  / fit the shift of ML", "0 0 0");
  dat = Replace(dat, "7.20 0 9.00 ", "7.20 0 8.35 ");  // the value the data were made with
  dat = Replace(dat, "0.1 1e-16              / step", "0.9 1e-16 /");
  E.OneByOneCycles = 7;
  Run(GetParam(), dat);
  EXPECT_EQ(E.OneByOneCycles, GetParam() == Method::MonteCarlo ? 0 : 7);
  EXPECT_EQ(SetFlags(E), "lgBETA(3)=1");
  ASSERT_FALSE(spy_.seen.empty());
  for (const SpyHost::Seen& s : spy_.seen) {
    EXPECT_EQ(s.flags, "lgBETA(3)=1");
    EXPECT_EQ(s.step, 0.9L);  // no joint pass
  }
  EXPECT_NEAR(static_cast<double>(E.LgBeta[3]), 3.0, 0.05);
}

// A cancel at the top of the first cycle: the cycle still makes both single
// fits, then the cycles stop and the flags get their values back.
TEST_P(OneByOneEveryMethodTest, CancelInTheFirstCycleCompletesIt) {
  spy_.cancelAt = 1;
  Run(GetParam(), Fixture());
  EXPECT_EQ(E.OneByOneCycles, 2);
  EXPECT_EQ(SetFlags(E), kBoth);
  ASSERT_GE(spy_.seen.size(), 3u);
  EXPECT_EQ(spy_.seen[0].flags, kBoth);
  if (GetParam() != Method::Gradient) {
    // Simplex and Monte Carlo fits stop at their first test of the flag.
    ASSERT_EQ(spy_.seen.size(), 3u);
    EXPECT_EQ(spy_.seen[1].flags, "AV(3,1)=1");
    EXPECT_EQ(spy_.seen[2].flags, "lgBETA(3)=1");
  } else {
    // Gradient fits run in full, the joint pass and the report follow.
    EXPECT_EQ(spy_.seen.back().step, 0);
    EXPECT_EQ(spy_.seen.back().flags, kBoth);
    EXPECT_NE(report_.find("\r\nVariables are fitted one by one:\r\n2 cycles,\r\n"), std::string::npos) << report_;
  }
  if (GetParam() == Method::MonteCarlo) {
    // Only cancelled searches write their summary in one-by-one mode.
    EXPECT_EQ(test::CountOf(report_, "After Iteration     0:"), 2u);
  }
  EXPECT_NE(report_.find("TABLE 1:"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Methods, OneByOneEveryMethodTest,
                         ::testing::Values(Method::Gradient, Method::Simplex, Method::MonteCarlo),
                         [](const ::testing::TestParamInfo<Method>& p) {
                           return p.param == Method::Gradient ? "Gradient"
                                  : p.param == Method::Simplex ? "Simplex"
                                                               : "MonteCarlo";
                         });

// The cycles of a run: every single fit sees one flag, OneByOneCycles counts
// two per cycle, and the link flag of AV(1,1) (to quantity 1, AV(3,1)) is 0
// during the cycles and afterwards, so AV(1,1) never follows its master.
TEST_F(OneByOneRunTest, SimplexCyclesHoldALinkedValueFixed) {
  Run(Method::Simplex, Replace(Fixture(), "0 0 1                  / fit the shift of ML", "10 0 1"));
  EXPECT_EQ(SetFlags(E), kBoth);
  EXPECT_EQ(E.NFit, 2);
  EXPECT_GT(E.OneByOneCycles, 2);
  EXPECT_EQ(E.OneByOneCycles % 2, 0);
  ASSERT_GT(spy_.seen.size(), 2u);
  EXPECT_EQ(spy_.seen[0].flags, "AV(1,1)=10 " + std::string(kBoth));
  // Every later call is inside a single fit or at the top of a later cycle,
  // where the last single fit's flag still stands: the restore comes after.
  for (std::size_t n = 1; n < spy_.seen.size(); ++n) {
    const SpyHost::Seen& s = spy_.seen[n];
    EXPECT_TRUE(s.flags == "AV(3,1)=1" || s.flags == "lgBETA(3)=1") << n << ": " << s.flags;
    EXPECT_EQ(s.avM, 7.2L) << n;
  }
  EXPECT_EQ(E.AddValue(1, 1), 7.2L);
  EXPECT_NEAR(static_cast<double>(E.LgBeta[3]), 3.0, 1e-3);
  // The DAT copy holds the link as fixed.
  const std::string copy = ReadFile(file("CURRENT.OU~"));
  EXPECT_EQ(copy.find(" 10,  0,  1,"), std::string::npos);
  EXPECT_EQ(test::CountOf(copy, "\r\n  0,  0,  1,\r\n"), 2u);  // AV flags and lgBETA flags
}

// Flagged purities take part in every simplex and Monte Carlo single fit
// (NFit = 1 + 2), never alone; afterwards all four quantities are packed.
TEST_F(OneByOneRunTest, FlaggedPuritiesRideAlongInEverySingleFit) {
  for (Method method : {Method::Simplex, Method::MonteCarlo}) {
    SCOPED_TRACE(method == Method::Simplex ? "simplex" : "Monte Carlo");
    spy_.seen.clear();
    E.DeltaRF = 1e6F;  // one cycle
    Run(method, Replace(Fixture(), "1 2                    / reagent species", "1. 2. /"));
    EXPECT_EQ(E.OneByOneCycles, 2);
    EXPECT_EQ(E.NFit, 4);
    EXPECT_EQ(E.ParamScale, 1);
    EXPECT_EQ(SetFlags(E), kBoth);
    ASSERT_GT(spy_.seen.size(), 2u);
    EXPECT_EQ(spy_.seen[0].nfit, 4);  // the top of the cycle, as the driver packed
    bool lgBetaFitted = false;
    for (std::size_t n = 1; n < spy_.seen.size(); ++n) {
      const SpyHost::Seen& s = spy_.seen[n];
      ASSERT_EQ(s.nfit, 3) << n;
      ASSERT_EQ(s.purity1 + s.purity2, 2) << n;
      if (lgBetaFitted) {
        ASSERT_EQ(s.flags, "lgBETA(3)=1") << n;
      } else if (s.flags != "AV(3,1)=1") {
        ASSERT_EQ(s.flags, "lgBETA(3)=1") << n;
        lgBetaFitted = true;
      }
    }
    EXPECT_TRUE(lgBetaFitted);
    if (method == Method::MonteCarlo) {
      EXPECT_EQ(spy_.seen.size(), 1u + 2 * 4000);
      EXPECT_EQ(test::CountOf(report_, "Initial Vector X"), 0u);
    }
  }
}

// Monte Carlo: the cycles are one pass of the search loop, whatever the
// border test says (here every estimate is near its border).
TEST_F(OneByOneRunTest, MonteCarloRunsTheCyclesInOnePassOfItsSearchLoop) {
  std::string dat = Replace(Fixture(), "0 0 2.5                / lgBETA", "0 0 5");
  dat = Replace(dat, "0.1 1e-16              / step", "0.12 1e-16 /");
  E.DeltaRF = 1e6F;
  Run(Method::MonteCarlo, dat);
  EXPECT_EQ(spy_.seen.size(), 1u + 2 * 4000);
  EXPECT_EQ(E.McRepeatCount, 6);
  EXPECT_EQ(E.McNearBorder, 0);
  EXPECT_EQ(E.OneByOneCycles, 2);
  EXPECT_EQ(E.NFit, 2);
  EXPECT_EQ(E.ParamScale, 1);
  EXPECT_EQ(SetFlags(E), kBoth);
  EXPECT_EQ(test::CountOf(report_, "repeating"), 0u);
  EXPECT_EQ(test::CountOf(report_, "Initial Vector X"), 0u);
  EXPECT_NE(report_.find("Variables are fitted one by one:\r\n2 cycles,\r\n"), std::string::npos) << report_;
}

// The stop test of the Monte Carlo cycles compares the R-factors of the
// estimates. The offset starts at 0 and cannot move, so the cycle's last single
// fit keeps the R-factor of the lgBETA estimate before it: one cycle. (The last
// random trial of a search lies elsewhere, so its R-factor would not settle.)
TEST_F(OneByOneRunTest, MonteCarloCyclesStopOnTheRFactorOfTheEstimates) {
  std::string dat = Replace(Fixture(), "0 0 1                  / fit the shift of ML", "0 0 0");
  dat = Replace(dat, "7.20 0 9.00 ", "7.20 0 8.35 ");
  dat = Replace(dat, "0                      / offset fixed", "1 /");
  spy_.cancelAt = 3 * (1 + 2 * 4000);  // a guard: the cancel would end the third cycle
  Run(Method::MonteCarlo, dat);
  EXPECT_EQ(E.OneByOneCycles, 2);
  EXPECT_EQ(E.CancelRequested, 0);
  EXPECT_EQ(E.BlockOffset[1], 0);
  EXPECT_EQ(SetFlags(E), "lgBETA(3)=1 Fo(1)=1");
}

// The observed shift of M for a 1:1 complex ML: [ML] from the quadratic of K.
long double NmrShift(long double lgK, long double dM, long double dML, long double Mt, long double Lt) {
  const long double K = std::pow(10.0L, lgK);
  const long double b = Mt + Lt + 1 / K;
  const long double ml = (b - std::sqrt(b * b - 4 * Mt * Lt)) / 2;
  return dM * (Mt - ml) / Mt + dML * ml / Mt;
}

// The joint pass runs with Step 0 over both restored quantities and moves
// nothing; the report names the cycles and the value of the fitted function.
TEST_F(OneByOneRunTest, GradientJointPassAndItsReport) {
  spy_.FitFormPresent = true;
  Run(Method::Gradient, Replace(Fixture(), "7.7750000000", "7.7850000000"));  // one noisy point
  EXPECT_EQ(E.Step, 0.1L);
  const integer cycles = E.OneByOneCycles;
  EXPECT_GE(cycles, 2);
  EXPECT_EQ(cycles % 2, 0);

  std::size_t joint = spy_.seen.size();
  for (std::size_t n = 0; n < spy_.seen.size(); ++n) {
    if (spy_.seen[n].step == 0) {
      joint = n;
      break;
    }
  }
  ASSERT_LT(joint, spy_.seen.size());
  for (std::size_t n = joint; n < spy_.seen.size(); ++n) {
    EXPECT_EQ(spy_.seen[n].step, 0) << n;
    EXPECT_EQ(spy_.seen[n].flags, kBoth) << n;
    EXPECT_EQ(spy_.seen[n].lgBeta, E.LgBeta[3]) << n;
  }
  for (std::size_t n = 1; n < joint; ++n) EXPECT_NE(spy_.seen[n].flags, kBoth) << n;

  // The weighted sum of squares at the result, from the closed form.
  const long double Lt[] = {0.0002L, 0.0005L, 0.001L, 0.0015L, 0.002L, 0.003L, 0.004L, 0.006L, 0.008L, 0.01L};
  long double ssr = 0;
  for (int p = 1; p <= 10; ++p) {
    const long double r = E.Yexp[p] - NmrShift(E.LgBeta[3], 7.20L, E.AddValue(3, 1), 0.002L, Lt[p - 1]);
    ssr += r * r;
  }
  EXPECT_EQ(E.FitFunText, FormatFloatExponent(ssr));
  EXPECT_EQ(spy_.ValFitFun, E.FitFunText);
  const std::vector<std::string> lines = test::CrlfLines(report_);
  std::size_t at = 0;
  while (at < lines.size() && lines[at] != "Variables are fitted one by one:") ++at;
  ASSERT_LT(at + 2, lines.size()) << report_;
  EXPECT_EQ(lines[at - 2], "Number of fitting iterations = " + IntText(cycles, 3));
  EXPECT_EQ(lines[at + 1], IntText(cycles) + " cycles,");
  EXPECT_EQ(lines[at + 2], "value of fitted Function: " + E.FitFunText);
  EXPECT_NE(report_.find("lgBETA( 3) =        3.0"), std::string::npos) << report_;
}

// SingleStep with OneByOne: the cycles run, each single fit calculates once,
// the first cycle ends them; no joint pass and no parameter report follow.
TEST_F(OneByOneRunTest, GradientSingleStepRunsOneCycleWithoutReport) {
  E.SingleStep = 1;
  E.OneByOneCycles = 99;
  Run(Method::Gradient, Fixture());
  EXPECT_EQ(E.OneByOneCycles, 2);
  EXPECT_EQ(SetFlags(E), kBoth);
  ASSERT_EQ(spy_.seen.size(), 3u);
  EXPECT_EQ(spy_.seen[1].flags, "AV(3,1)=1");
  EXPECT_EQ(spy_.seen[2].flags, "lgBETA(3)=1");
  EXPECT_EQ(E.LgBeta[3], 2.5L);
  EXPECT_EQ(report_.find("Variables are fitted one by one:"), std::string::npos);
  EXPECT_EQ(report_.find("Fitted Parameter(s) for Equilibrium:"), std::string::npos);
  EXPECT_NE(report_.find("TABLE 1:"), std::string::npos);
}

}  // namespace
}  // namespace svx

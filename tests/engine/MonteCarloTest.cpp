#include "Carlo_EQ.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "NumText.h"
#include "Objective.h"
#include "TestSupport.h"

namespace svx {
namespace {

using test::EngineTest;
using test::ReadFile;
using test::WriteFile;

// Independent values are solved in closed form; the engine's speciation
// converges to a few units in the last place, the objective sums five points.
constexpr long double kClose = 1e-12L;

// Metal M and ligand L forming ML, observed by the shift of M (data type -1):
// Y = (AV_M [M] + AV_L [L] + AV_ML [ML]) / Mt + Fo. [ML] is the root of a quadratic.
constexpr int kPoints = 5;
constexpr long double kMt = 0.01L;
long double Lt(int p) { return 0.003L * p; }

struct NmrParams {
  long double lgBeta = 3, avM = 1, avL = 0, avML = 3, offset = 0;
};

long double NmrShift(const NmrParams& q, int p) {
  const long double K = std::pow(10.0L, q.lgBeta);
  const long double b = kMt + Lt(p) + 1 / K;
  const long double ml = (b - std::sqrt(b * b - 4 * kMt * Lt(p))) / 2;
  return (q.avM * (kMt - ml) + q.avL * (Lt(p) - ml) + q.avML * ml) / kMt + q.offset;
}

struct Objective {
  long double ssr = 0, rfactor = 0;
};

Objective NmrObjective(const NmrParams& q, const NmrParams& truth) {
  long double ssr = 0, sy2 = 0;
  for (int p = 1; p <= kPoints; ++p) {
    const long double y = NmrShift(truth, p);
    const long double r = y - NmrShift(q, p);
    ssr += r * r;
    sy2 += y * y;
  }
  return {ssr, 100 * std::sqrt(ssr / sy2)};
}

void ExpectClose(long double actual, long double expected, long double rel, const std::string& what) {
  EXPECT_NEAR(static_cast<double>(actual), static_cast<double>(expected),
              static_cast<double>(rel * std::fabs(expected) + 1e-30L))
      << what;
}

// The numbers of a line of the summary (the blanks, brackets and "F=" between them dropped).
std::vector<long double> Numbers(std::string line) {
  const auto dot = line.find(". ");
  if (line.size() > 3 && line[3] == '.' && dot == 3) line = line.substr(5);
  for (char& c : line) {
    if (c == '[' || c == ']' || c == '(' || c == ')' || c == ',' || c == '=' || c == 'F') c = ' ';
  }
  std::istringstream in(line);
  std::vector<long double> v;
  long double x;
  while (in >> x) v.push_back(x);
  return v;
}

class MonteCarloTest : public EngineTest {
 protected:
  void SetUp() override {
    E.Ln10 = std::log(10.0L);
    E.CalcMode = 3;
    E.Step = 0.3L;
    E.OutFile.Assign(file("fit.out"));
    E.OutFile.Rewrite();
    host_.FixedSeed = true;
    host_.Seed = 20250305;
    BuildNmrBatch();
  }

  void BuildNmrBatch() {
    E.NumReactants = 2;
    E.NumSpecies = 3;
    E.NumBlocks = 1;
    E.NumReagents = 2;
    E.Stoich(1, 1) = 1;
    E.Stoich(2, 2) = 1;
    E.Stoich(3, 1) = 1;
    E.Stoich(3, 2) = 1;
    E.ReagentSpecies[1] = 1;
    E.ReagentSpecies[2] = 2;
    E.ReagentPurity[1] = E.ReagentPurity[2] = 1;
    E.BlockPoints[1] = kPoints;
    E.DataType[1] = -1;
    E.BlockWeight[1] = 1;
    E.BlockFactor[1] = 1;
    for (int p = 1; p <= kPoints; ++p) {
      E.TotalConc(p, 1) = kMt;
      E.TotalConc(p, 2) = Lt(p);
      E.PointScale[p] = 1 / kMt;
      E.Yexp[p] = NmrShift(truth_, p);
    }
    SetParams(start_);
  }

  void SetParams(const NmrParams& q) {
    E.LgBeta[3] = q.lgBeta;
    E.AddValue(1, 1) = q.avM;
    E.AddValue(2, 1) = q.avL;
    E.AddValue(3, 1) = q.avML;
    E.BlockOffset[1] = q.offset;
  }

  // The quantities as the engine packs them: AV(2,1), AV(3,1), lgBETA(3), Fo(1), each when flagged.
  std::vector<long double*> Flagged(NmrParams& q) const {
    std::vector<long double*> v;
    if (E.FitAddValue(2, 1) == 1) v.push_back(&q.avL);
    if (E.FitAddValue(3, 1) == 1) v.push_back(&q.avML);
    if (E.FitLgBeta[3] == 1) v.push_back(&q.lgBeta);
    if (E.FitOffset[1] == 1) v.push_back(&q.offset);
    return v;
  }

  // The start with every flagged quantity multiplied by `scale`.
  NmrParams Scaled(long double scale) const {
    NmrParams q = start_;
    for (long double* x : Flagged(q)) *x *= scale;
    return q;
  }

  // The start with the flagged quantities taken from a packed vector.
  NmrParams Unpacked(const Table1<extended, MaxFitParams>& x) const {
    NmrParams q = start_;
    int k = 0;
    for (long double* v : Flagged(q)) *v = std::sinh(x[++k]);
    return q;
  }

  void Pack() {
    E.ParamScale = 1;
    TransformParams(E, 1);
    E.StageIncomplete = 1;
  }

  std::string Report() {
    E.OutFile.Close();
    return ReadFile(file("fit.out"));
  }

  NmrParams truth_;
  NmrParams start_{2.5L, 1, 0, 2.5L, 0};
};

TEST_F(MonteCarloTest, SearchLowersTheObjectiveAndEndsWithinItsInterval) {
  E.FitAddValue(2, 1) = 1;  // starts at 0: its interval is [0, 0]
  E.FitAddValue(3, 1) = 1;
  E.FitLgBeta[3] = 1;
  host_.FitFormPresent = true;
  Pack();
  ASSERT_EQ(E.NFit, 3);
  MonteCarloFit(E);

  EXPECT_EQ(E.StageIncomplete, 0);
  EXPECT_EQ(E.MonteCarloIteration, 4000);
  EXPECT_EQ(host_.ProcessMessagesCalls, 4000);
  EXPECT_EQ(E.ParamScale, 1 + E.Step);
  EXPECT_EQ(host_.CurIter, "4000");

  EXPECT_EQ(E.FitVector[1], 0.0L);
  const long double p0[] = {0, start_.avML, start_.lgBeta};
  bool nearBorder = false;
  for (int j = 2; j <= 3; ++j) {
    const long double a = std::asinh(0.7L * p0[j - 1]), b = std::asinh(1.3L * p0[j - 1]);
    EXPECT_GE(E.FitVector[j], a - 1e-15L) << j;
    EXPECT_LE(E.FitVector[j], b + 1e-15L) << j;
    nearBorder = nearBorder || std::fabs((E.FitVector[j] - a) / a) < 0.1L || std::fabs((b - E.FitVector[j]) / b) < 0.1L;
  }
  EXPECT_EQ(E.McNearBorder, nearBorder ? 1 : 0);

  const Objective f0 = NmrObjective(start_, truth_);
  const Objective fbest = NmrObjective(Unpacked(E.FitVector), truth_);
  EXPECT_LT(fbest.ssr, 1e-3L * f0.ssr);

  // The summary: F0 and the best value found, the start and the estimate of every coordinate.
  const std::vector<std::string> lines = test::CrlfLines(Report());
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[5], "The Function at Initial X, at Interval [A, B] and After Iteration  4000:");
  const std::vector<long double> f = Numbers(lines[6]);
  ASSERT_EQ(f.size(), 4u) << lines[6];
  ExpectClose(f[0], f0.ssr, 1e-3L, "F0");
  ExpectClose(f[3], fbest.ssr, 1e-3L, "Fbest");
  for (int j = 1; j <= 3; ++j) {
    const std::vector<long double> x = Numbers(lines[static_cast<std::size_t>(j)]);
    ASSERT_EQ(x.size(), 5u) << lines[static_cast<std::size_t>(j)];
    EXPECT_EQ(SciText(x[0], 12), SciText(std::asinh(p0[j - 1]), 12)) << j;
    EXPECT_EQ(SciText(x[3], 12), SciText(E.FitVector[j], 12)) << j;
  }
  // The progress label shows the best value before the last trial.
  EXPECT_EQ(host_.ValFitFun.size(), 9u);
  EXPECT_GE(std::stold(host_.ValFitFun), 0.999L * fbest.ssr);
}

// In one-by-one mode the progress shows the cycle count and no summary is written.
TEST_F(MonteCarloTest, OneByOneModeShowsTheCyclesAndWritesNoSummary) {
  E.FitLgBeta[3] = 1;
  E.OneByOne = 1;
  E.OneByOneCycles = 17;
  E.AddValue(3, 1) = truth_.avML;  // fixed at the value of the data
  host_.FitFormPresent = true;
  Pack();
  MonteCarloFit(E);
  EXPECT_EQ(host_.CurIter, "17");
  EXPECT_EQ(E.MonteCarloIteration, 4000);
  EXPECT_EQ(E.StageIncomplete, 0);
  const long double a = std::asinh(0.7L * 2.5L), b = std::asinh(1.3L * 2.5L);
  EXPECT_GE(E.FitVector[1], a - 1e-15L);
  EXPECT_LE(E.FitVector[1], b + 1e-15L);
  EXPECT_NEAR(static_cast<double>(std::sinh(E.FitVector[1])), 3.0, 0.01);
  EXPECT_EQ(Report(), "");
}

// Each trial evaluates once, before the message processing that follows it:
// the R-factor before each evaluation is the one of the evaluation before, the
// tables hold the trial point, and the first trial follows the upper scaling.
class EvaluationHost : public RecordingHost {
 public:
  using RecordingHost::RecordingHost;
  struct Seen {
    extended prevR, totalR, ssr;
    extended fit[4];
    extended avML, lgBeta;
  };
  void ProcessMessages() override {
    RecordingHost::ProcessMessages();
    Seen s{engine->PrevRFactor, engine->TotalRFactor, engine->WeightedSSR, {}, engine->AddValue(3, 1), engine->LgBeta[3]};
    for (int j = 1; j <= 3; ++j) s.fit[j] = engine->FitVector[j];
    seen.push_back(s);
  }
  Engine* engine = nullptr;
  std::vector<Seen> seen;
};

TEST_F(MonteCarloTest, OneSearchEvaluatesTheObjective4003Times) {
  EvaluationHost host(dir_.path().string());
  host.engine = &E;
  host.FixedSeed = true;
  host.Seed = 7;
  E.Host = &host;
  E.FitAddValue(3, 1) = 1;
  E.FitLgBeta[3] = 1;
  Pack();
  E.TotalRFactor = -1;
  MonteCarloFit(E);

  // The three evaluations of the set-up: at the start and at both scalings.
  const std::vector<std::string> lines = test::CrlfLines(Report());
  ASSERT_EQ(lines.size(), 8u);
  const std::vector<long double> f = Numbers(lines[5]);
  ASSERT_EQ(f.size(), 4u) << lines[5];
  ExpectClose(f[0], NmrObjective(start_, truth_).ssr, 1e-3L, "F0");
  ExpectClose(f[1], NmrObjective(Scaled(0.7L), truth_).ssr, 1e-3L, "FA");
  ExpectClose(f[2], NmrObjective(Scaled(1.3L), truth_).ssr, 1e-3L, "FB");

  ASSERT_EQ(host.seen.size(), 4000u);
  ExpectClose(host.seen[0].prevR, NmrObjective(Scaled(1.3L), truth_).rfactor, kClose, "R at the upper scaling");
  for (std::size_t t = 0; t < host.seen.size(); ++t) {
    const EvaluationHost::Seen& s = host.seen[t];
    if (t > 0) {
      ASSERT_EQ(s.prevR, host.seen[t - 1].totalR) << "trial " << t + 1;
    }
    // The tables hold the trial point, and the objective is its own.
    ASSERT_NEAR(static_cast<double>(s.avML), static_cast<double>(std::sinh(s.fit[1])), 1e-14) << t + 1;
    ASSERT_NEAR(static_cast<double>(s.lgBeta), static_cast<double>(std::sinh(s.fit[2])), 1e-14) << t + 1;
    NmrParams q = start_;
    q.avML = s.avML;
    q.lgBeta = s.lgBeta;
    const Objective o = NmrObjective(q, truth_);
    ASSERT_NEAR(static_cast<double>(s.ssr), static_cast<double>(o.ssr), static_cast<double>(kClose * o.ssr + 1e-24L))
        << t + 1;
  }
  // Nothing is evaluated after the last trial.
  EXPECT_EQ(E.TotalRFactor, host.seen.back().totalR);
  EXPECT_EQ(E.PrevRFactor, host.seen.back().prevR);
}

TEST_F(MonteCarloTest, StepZeroKeepsTheStartingPoint) {
  E.FitAddValue(3, 1) = 1;
  E.FitLgBeta[3] = 1;
  E.Step = 0;
  Pack();
  const extended x1 = E.FitVector[1], x2 = E.FitVector[2];
  MonteCarloFit(E);
  EXPECT_EQ(E.FitVector[1], x1);
  EXPECT_EQ(E.FitVector[2], x2);
  EXPECT_EQ(E.ParamScale, 1.0L);
  EXPECT_EQ(E.McNearBorder, 1);  // X0 lies on both bounds

  const std::vector<std::string> lines = test::CrlfLines(Report());
  ASSERT_EQ(lines.size(), 8u);
  const std::string f0 = SciText(NmrObjective(start_, truth_).ssr, 12);
  EXPECT_EQ(lines[5], "      " + f0 + " [" + f0 + " , " + f0 + "]   F= " + f0);
  for (int j = 1; j <= 2; ++j) {
    const std::string x = SciText(E.FitVector[j], 12);
    EXPECT_EQ(lines[static_cast<std::size_t>(j)],
              IntText(j, 3) + ". " + x + " [" + x + " , " + x + "] (" + x + ") " + SciText(std::sinh(E.FitVector[j]), 12));
  }
  EXPECT_EQ(lines[7], "Parameters:  NX= 2  SIZE= +-     0.00   MI=   200   LI=  10   NI=   2");
}

// A negative parameter: its lower bound comes from the scaling by 1 + Step,
// yet FA is still the objective at the scaling by 1 - Step.
TEST_F(MonteCarloTest, NegativeParameterExchangesItsBounds) {
  truth_.offset = -0.5L;
  start_.offset = -0.4L;
  BuildNmrBatch();
  E.FitLgBeta[3] = 1;
  E.FitOffset[1] = 1;
  E.Step = 0.2L;
  Pack();
  MonteCarloFit(E);

  const long double a = std::asinh(-0.48L), b = std::asinh(-0.32L);
  EXPECT_GE(E.FitVector[2], a - 1e-15L);
  EXPECT_LE(E.FitVector[2], b + 1e-15L);
  const std::vector<std::string> lines = test::CrlfLines(Report());
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[1].substr(0, 47), "  1. " + SciText(std::asinh(2.5L), 12) + " [" + SciText(std::asinh(2.0L), 12) +
                                        " , " + SciText(std::asinh(3.0L), 12) + "]");
  EXPECT_EQ(lines[2].substr(0, 47), "  2. " + SciText(std::asinh(-0.4L), 12) + " [" + SciText(a, 12) + " , " +
                                        SciText(b, 12) + "]");
  const std::vector<long double> f = Numbers(lines[5]);
  ASSERT_EQ(f.size(), 4u) << lines[5];
  const long double fa = NmrObjective(Scaled(0.8L), truth_).ssr, fb = NmrObjective(Scaled(1.2L), truth_).ssr;
  ASSERT_GT(std::fabs(fa - fb), 0.1L * fa);  // the two are told apart at four digits
  ExpectClose(f[1], fa, 1e-3L, "FA");
  ExpectClose(f[2], fb, 1e-3L, "FB");
}

// Sets CancelRequested at the first message processing.
class CancelHost : public RecordingHost {
 public:
  using RecordingHost::RecordingHost;
  void ProcessMessages() override {
    RecordingHost::ProcessMessages();
    engine->CancelRequested = 1;
  }
  Engine* engine = nullptr;
};

TEST_F(MonteCarloTest, CancelDuringTheFirstTrialReportsTheStart) {
  for (byte oneByOne = 0; oneByOne <= 1; ++oneByOne) {
    SCOPED_TRACE(static_cast<int>(oneByOne));
    CancelHost host(dir_.path().string());
    host.engine = &E;
    E.Host = &host;
    E.OutFile.Rewrite();
    E.CancelRequested = 0;
    E.OneByOne = oneByOne;
    E.FitAddValue(3, 1) = 1;
    E.FitLgBeta[3] = 1;
    SetParams(start_);
    Pack();
    const extended x1 = E.FitVector[1], x2 = E.FitVector[2];
    E.McNearBorder = 1;
    E.MonteCarloIteration = 99;
    MonteCarloFit(E);
    EXPECT_EQ(host.ProcessMessagesCalls, 1);
    EXPECT_EQ(E.MonteCarloIteration, 0);
    EXPECT_EQ(E.McNearBorder, 0);
    EXPECT_EQ(E.StageIncomplete, 0);
    EXPECT_EQ(E.FitVector[1], x1);
    EXPECT_EQ(E.FitVector[2], x2);

    // The summary and the line that says it was cut short are written in one-by-one mode too.
    const std::vector<std::string> lines = test::CrlfLines(Report());
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[8], "Fitting cancelled by the user after 0 of 4000 trials.");
    EXPECT_EQ(lines[4], "The Function at Initial X, at Interval [A, B] and After Iteration     0:");
    const std::string f0 = SciText(NmrObjective(start_, truth_).ssr, 12);
    EXPECT_EQ(lines[5].substr(0, 18), "      " + f0);
    EXPECT_EQ(lines[5].substr(lines[5].size() - 12), f0);
    for (int j = 1; j <= 2; ++j) {
      const std::string& line = lines[static_cast<std::size_t>(j)];
      EXPECT_EQ(line.substr(5, 12), SciText(j == 1 ? x1 : x2, 12));
      EXPECT_EQ(line.substr(48, 14), "(" + SciText(j == 1 ? x1 : x2, 12) + ")");
    }
  }
}

// A cancel after some trials: the search ends at the best of the trials it
// counted (the cancelled one is not compared), its summary prints that value,
// the progress label and the text of the one-by-one report show it, and a
// line says how many trials were made.
class TrialHost : public RecordingHost {
 public:
  using RecordingHost::RecordingHost;
  void ProcessMessages() override {
    RecordingHost::ProcessMessages();
    trials.push_back(engine->WeightedSSR);
    if (ProcessMessagesCalls == cancelAt) engine->CancelRequested = 1;
  }
  Engine* engine = nullptr;
  int cancelAt = 0;
  std::vector<extended> trials;  // the value of every trial, in order
};

TEST_F(MonteCarloTest, CancelAfterSomeTrialsEndsAtTheBestCountedTrial) {
  TrialHost host(dir_.path().string());
  host.engine = &E;
  host.cancelAt = 60;
  host.FitFormPresent = true;
  host.FixedSeed = true;
  host.Seed = 11;
  E.Host = &host;
  E.FitAddValue(3, 1) = 1;
  E.FitLgBeta[3] = 1;
  Pack();
  MonteCarloFit(E);
  ASSERT_EQ(host.trials.size(), 60u);
  EXPECT_EQ(E.MonteCarloIteration, 59);
  extended best = NmrObjective(start_, truth_).ssr;
  for (std::size_t k = 0; k + 1 < host.trials.size(); ++k) best = std::min(best, host.trials[k]);
  ASSERT_LT(best, host.trials.back()) << "the cancelled trial must not be the best for this check";
  ExpectClose(NmrObjective(Unpacked(E.FitVector), truth_).ssr, best, kClose, "the end point's value");
  EXPECT_EQ(E.FitFunText, FormatFloatExponent(best));
  EXPECT_EQ(host.ValFitFun, E.FitFunText);

  const std::vector<std::string> lines = test::CrlfLines(Report());
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[4], "The Function at Initial X, at Interval [A, B] and After Iteration    59:");
  EXPECT_EQ(lines[5].substr(lines[5].size() - 12), SciText(best, 12));
  EXPECT_EQ(lines[8], "Fitting cancelled by the user after 59 of 4000 trials.");
}

TEST_F(MonteCarloTest, ReportLayout) {
  MonteCarloSearch s;
  s.X0[1] = 0.5L;
  s.A[1] = 0.45L;
  s.B[1] = 0.55L;
  s.Xbest[1] = std::log(2.0L);  // sinh(ln 2) = 3/4
  s.X0[2] = -1.25L;
  s.A[2] = -1.5L;
  s.B[2] = -1.0L;
  s.Xbest[2] = -std::log(2.0L);
  s.F0 = 2.5e-3L;
  s.FA = 3.125e-2L;
  s.FB = 10;
  s.Fbest = 1e-6L;
  E.NFit = 2;
  E.FitVector[1] = E.FitVector[2] = 9;
  E.FitVector[3] = 9;
  E.MonteCarloIteration = 4000;
  E.Step = 0.15L;
  WriteMonteCarloReport(E, s);
  EXPECT_EQ(E.FitVector[1], std::log(2.0L));
  EXPECT_EQ(E.FitVector[2], -std::log(2.0L));
  EXPECT_EQ(E.FitVector[3], 9);
  EXPECT_EQ(Report(),
            "Initial Vector X, Searching Interval [A,B], (Estimated Vector) and Values:\r\n"
            "  1.  5.000E-0001 [ 4.500E-0001 ,  5.500E-0001] ( 6.931E-0001)  7.500E-0001\r\n"
            "  2. -1.250E+0000 [-1.500E+0000 , -1.000E+0000] (-6.931E-0001) -7.500E-0001\r\n"
            "\r\n"
            "The Function at Initial X, at Interval [A, B] and After Iteration  4000:\r\n"
            "       2.500E-0003 [ 3.125E-0002 ,  1.000E+0001]   F=  1.000E-0006\r\n"
            "\r\n"
            "Parameters:  NX= 2  SIZE= +-     0.15   MI=   200   LI=  10   NI=   2\r\n");
}

// Whole runs of the Monte Carlo driver on the NMR fixture.
class MonteCarloRunTest : public EngineTest {
 protected:
  static std::string Fixture(const std::string& name) {
    return ReadFile(std::string(SVX_TEST_DATA_DIR) + "/" + name);
  }
  static std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  }
  void Run(const std::string& dat) {
    WriteFile(file("A.DAT"), dat);
    WriteFile(file("IN.IN"), "A.DAT\r\nA.OUT\r\n");
    host_.FixedSeed = true;
    host_.Seed = 11;
    RunMonteCarlo(E);
    EXPECT_TRUE(host_.Boxes.empty());
    EXPECT_EQ(E.ErrCode, 0);
    EXPECT_EQ(E.StageIncomplete, 0);
  }
};

// In the transformed space B - A is below a tenth of B when Step is 0.12 and
// the value is 5 or more, so every estimate counts as near the border.
TEST_F(MonteCarloRunTest, EstimateNearABoundRepeatsTheSearchSixTimes) {
  std::string dat = Replace(Fixture("NMR11.DAT"), "0 0 2.5                / lgBETA", "0 0 5");
  dat = Replace(dat, "0.1 1e-16              / step", "0.12 1e-16 /");
  Run(dat);
  EXPECT_EQ(host_.ProcessMessagesCalls, 6 * 4000);
  EXPECT_EQ(E.McRepeatCount, 6);
  EXPECT_EQ(E.McNearBorder, 0);
  const std::string report = ReadFile(file("A.OUT"));
  EXPECT_EQ(test::CountOf(report, "Initial Vector X, Searching Interval"), 6u);
  EXPECT_EQ(test::CountOf(report, "repeating"), 2u);

  // The repeat lines stand before the second and third search only, and each
  // search starts where the one before it ended.
  const std::vector<std::string> lines = test::CrlfLines(report);
  std::vector<std::size_t> summaries;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("Initial Vector X", 0) == 0) summaries.push_back(i);
  }
  ASSERT_EQ(summaries.size(), 6u);
  for (std::size_t k = 0; k + 1 < summaries.size(); ++k) {
    const std::size_t end = summaries[k] + 7;
    ASSERT_EQ(lines[end].rfind("Parameters:  NX= 2  SIZE= +-     0.12", 0), 0u) << lines[end];
    const std::string next = k == 0 ? "! Second repeating of Monte-Carlo calculations"
                             : k == 1 ? "! Third repeating of Monte-Carlo calculations"
                                      : "Initial Vector X, Searching Interval [A,B], (Estimated Vector) and Values:";
    EXPECT_EQ(lines[end + 1], next) << k;
    for (std::size_t j = 1; j <= 2; ++j) {
      EXPECT_EQ(lines[summaries[k + 1] + j].substr(5, 12), lines[summaries[k] + j].substr(49, 12)) << k << " " << j;
    }
  }
  EXPECT_EQ(lines[summaries[0] + 2].substr(5, 12), SciText(std::asinh(5.0L), 12));
}

TEST_F(MonteCarloRunTest, EstimateInsideItsIntervalEndsAfterOneSearch) {
  Run(Replace(Fixture("NMR11.DAT"), "0.1 1e-16              / step", "0.9 1e-16 /"));
  EXPECT_EQ(host_.ProcessMessagesCalls, 4000);
  EXPECT_EQ(E.McRepeatCount, 1);
  const std::string report = ReadFile(file("A.OUT"));
  EXPECT_EQ(test::CountOf(report, "Initial Vector X, Searching Interval"), 1u);
  EXPECT_EQ(test::CountOf(report, "repeating"), 0u);
  EXPECT_NE(report.find("All Parameter(s) for Equilibrium:"), std::string::npos);
}

}  // namespace
}  // namespace svx

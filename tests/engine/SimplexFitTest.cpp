#include <cmath>
#include <string>

#include "Errors.h"
#include "Model.h"
#include "NumText.h"
#include "Objective.h"
#include "PLEX_EQ.h"
#include "TestSupport.h"


namespace svx {
namespace {

using test::Crlf;
using test::EngineTest;
using test::ReadFile;
using test::WriteFile;

constexpr extended kTight = 1e-15L;

// One reactant that is its own only species and reagent, one type-0 point:
// C = T, so Ycalc = X*T*AV + Fo and, with AV fitted, the objective of the
// packed value x is (y - X*T*sinh(x) - Fo)^2.
void LinearSystem(Engine& E, extended X, extended T, extended y, extended av) {
  E.NumReactants = 1;
  E.NumSpecies = 1;
  E.NumReagents = 1;
  E.NumBlocks = 1;
  E.Stoich(1, 1) = 1;
  E.LgBeta[1] = 0;
  E.ReagentSpecies[1] = 1;
  E.ReagentPurity[1] = 1;
  E.BlockPoints[1] = 1;
  E.DataType[1] = 0;
  E.BlockFactor[1] = 1;
  E.BlockWeight[1] = 1;
  E.BlockOffset[1] = 0;
  E.PointScale[1] = X;
  E.TotalConc(1, 1) = T;
  E.Yexp[1] = y;
  E.AddValue(1, 1) = av;
  E.FitAddValue(1, 1) = 1;
  E.Ln10 = std::log(10.0L);
  E.CalcMode = 2;
  E.ParamScale = 1;
}

extended Sinh(extended x) { return (std::exp(x) - std::exp(-x)) / 2; }

class SimplexFitTest : public EngineTest {
 protected:
  // Packs the flagged quantities and runs one fit into "fit.out"; returns what it wrote.
  std::string Fit() {
    TransformParams(E, 1);
    E.StageIncomplete = 1;
    E.OutFile.Assign("fit.out");
    E.OutFile.Rewrite();
    ClearFloatFaults();
    SimplexFit(E);
    E.OutFile.Close();
    return ReadFile(file("fit.out"));
  }
  static std::string Summary(int iteration, extended best, extended spread, extended x) {
    return "After iteration" + IntText(iteration, 5) + ":\r\n" + "  Fitted to ZERO Function = " +
           SciText(best, 16) + "; Delta of Function=" + SciText(spread, 16) + "\r\n" +
           "  Optimized variables\r\n" + "X( 1)=" + SciText(Sinh(x), 12) + " \r\n";
  }
};

TEST(BuildInitialSimplex, IsARegularSimplexOfEdgeStepBelowTheStart) {
  for (int n : {1, 2, 3, 5, 8}) {
    auto e = std::make_unique<Engine>();
    Engine& E = *e;
    E.NFit = static_cast<byte>(n);
    E.Step = 0.3L;
    for (int j = 1; j <= n; ++j) E.FitVector[j] = 0.1L * j - 0.2L;
    BuildInitialSimplex(E);
    for (int j = 1; j <= n; ++j) EXPECT_EQ(E.SimplexVertices(1, j), E.FitVector[j]);
    for (int a = 1; a <= n + 1; ++a) {
      for (int j = 1; j <= n; ++j) EXPECT_LE(E.SimplexVertices(a, j), E.FitVector[j]);
      for (int b = a + 1; b <= n + 1; ++b) {
        extended d2 = 0;
        for (int j = 1; j <= n; ++j) {
          const extended d = E.SimplexVertices(a, j) - E.SimplexVertices(b, j);
          d2 += d * d;
        }
        EXPECT_NEAR(std::sqrt(d2), 0.3L, 1e-15L) << "n=" << n << " " << a << "-" << b;
      }
    }
  }
  auto e = std::make_unique<Engine>();
  e->NFit = 1;
  e->Step = 0.5L;
  e->FitVector[1] = 2;
  BuildInitialSimplex(*e);
  EXPECT_EQ(e->SimplexVertices(2, 1), 1.5L);
}

// f(x) = sinh(x)^2 from the start x0 = asinh(1) with step 0.5: the first
// iteration reflects the worse vertex through the better one, the expansion
// fails, and the reflected point replaces the worse vertex.
TEST_F(SimplexFitTest, FirstIterationAndReportLinesByHand) {
  LinearSystem(E, 1, 1, 0, 1);
  E.Step = 0.5L;
  E.Eps = 1;
  const std::string out = Fit();

  const extended x0 = std::asinh(1.0L);
  const extended v2 = x0 - 0.5L;
  const extended f2 = Sinh(v2) * Sinh(v2);
  const extended r = x0 - 1;
  const extended fr = Sinh(r) * Sinh(r);
  ASSERT_LT(fr, f2);
  EXPECT_NEAR(E.SimplexVertices(1, 1), r, kTight);
  EXPECT_NEAR(E.SimplexVertices(2, 1), v2, kTight);
  EXPECT_NEAR(E.FitVector[1], v2, kTight);  // the centroid, evaluated last
  EXPECT_NEAR(E.WeightedSSR, f2, 1e-15L);
  EXPECT_EQ(E.StageIncomplete, 0);

  const std::string opening = Crlf(
      "\n"
      "Initial value of optimized function equals  1.0000E+0000\n"
      "Initial values of fitted X(i), i=1,..., 1:\n"
      "X( 1)= 1.000E+0000 \n"
      "Parameters: step =  5.0000E-0001;\n"
      "\n");
  EXPECT_EQ(out, opening + Summary(1, f2, f2 - fr, v2));
}

// All vertex values equal: the first row is the worst and the best; the
// reflected point equals Y_s and is taken without a contraction, and the
// spread of 0 stops the fit after its first iteration.
TEST_F(SimplexFitTest, EqualValuesTakeTheFirstRowAndStopAtOnce) {
  LinearSystem(E, 0, 1, 1, 1);
  E.Step = 0.5L;
  E.Eps = 1e-30L;
  const std::string out = Fit();
  const extended x0 = std::asinh(1.0L);
  EXPECT_NEAR(E.SimplexVertices(1, 1), x0 - 1, kTight);
  EXPECT_NEAR(E.SimplexVertices(2, 1), x0 - 0.5L, kTight);
  EXPECT_NEAR(E.FitVector[1], x0 - 0.5L, kTight);
  EXPECT_NE(out.find(Summary(1, 1, 0, x0 - 0.5L)), std::string::npos) << out;
}

TEST_F(SimplexFitTest, TwoVariablesWithEqualValuesReflectTheFirstVertex) {
  LinearSystem(E, 0, 1, 1, 1);
  E.NumSpecies = 2;
  E.Stoich(2, 1) = 2;
  E.LgBeta[2] = -30;
  E.AddValue(2, 1) = 0.5L;
  E.FitAddValue(2, 1) = 1;
  E.Step = 0.2L;
  E.Eps = 1e-30L;
  Fit();
  ASSERT_EQ(E.NFit, 2);
  const extended start[] = {0, std::asinh(1.0L), std::asinh(0.5L)};
  // Row 1 (the first of the equal worst values) is reflected through the
  // centroid of rows 2 and 3.
  auto e = std::make_unique<Engine>();
  e->NFit = 2;
  e->Step = 0.2L;
  e->FitVector[1] = start[1];
  e->FitVector[2] = start[2];
  BuildInitialSimplex(*e);
  for (int j = 1; j <= 2; ++j) {
    const extended c = (e->SimplexVertices(2, j) + e->SimplexVertices(3, j)) / 2;
    EXPECT_NEAR(E.SimplexVertices(1, j), 2 * c - e->SimplexVertices(1, j), kTight);
    EXPECT_NEAR(E.FitVector[j], c, kTight);
  }
}

// A reflected point above Y_s but not above Y_h replaces P_h before the
// contraction is formed from it.
TEST_F(SimplexFitTest, ContractionStartsFromAnAcceptableReflection) {
  LinearSystem(E, 1, 1, 0, 1);
  E.Step = 0.85L;
  E.Eps = 10;
  Fit();
  const extended x0 = std::asinh(1.0L);
  const extended c = x0 - 0.85L;
  const extended r = 2 * c - x0;
  const extended fr = Sinh(r) * Sinh(r);
  ASSERT_GT(fr, Sinh(c) * Sinh(c));
  ASSERT_LE(fr, 1);
  EXPECT_NEAR(E.SimplexVertices(1, 1), 0.5L * r + 0.5L * c, kTight);
  EXPECT_NEAR(E.SimplexVertices(2, 1), c, kTight);
}

TEST_F(SimplexFitTest, OnlyTheCapStopsAFitWhoseToleranceIsNotPositive) {
  for (extended eps : {0.0L, -1.0L}) {
    LinearSystem(E, 0, 1, 1, 1);
    E.Step = 0.5L;
    E.Eps = eps;
    const std::string out = Fit();
    EXPECT_NE(out.find("After iteration  400:\r\n"), std::string::npos);
    EXPECT_EQ(E.StageIncomplete, 0);
  }
}

TEST_F(SimplexFitTest, FindsTheMinimumOfALinearModel) {
  // y = X*T*AV at two points: AV = 2.5 fits both exactly.
  LinearSystem(E, 1, 1, 2.5L, 1);
  E.BlockPoints[1] = 2;
  E.PointScale[2] = 2;
  E.TotalConc(2, 1) = 0.5L;
  E.Yexp[2] = 2.5L;
  E.Step = 0.2L;
  E.Eps = 1e-24L;
  Fit();
  EXPECT_NEAR(E.AddValue(1, 1), 2.5L, 1e-9L);
}

// Cancel host: the Cancel command is processed at the top of iteration `cancelAt`.
class CancelHost : public RecordingHost {
 public:
  using RecordingHost::RecordingHost;
  void ProcessMessages() override {
    RecordingHost::ProcessMessages();
    if (engine != nullptr && ProcessMessagesCalls == cancelAt) engine->CancelRequested = 1;
  }
  Engine* engine = nullptr;
  int cancelAt = 1;
};

// A cancelled fit ends at its best vertex, evaluated: the model holds it, the
// summary prints it with its value, and a line says where the fit was cut.
// f(x) = (y - sinh(x))^2 from x0 = asinh(1) with step 0.5.
TEST_F(SimplexFitTest, CancelEndsAtTheBestVertexEvaluated) {
  const extended x0 = std::asinh(1.0L);
  const extended v2 = x0 - 0.5L, r = x0 - 1;
  auto f = [](extended y, extended x) { return (y - Sinh(x)) * (y - Sinh(x)); };
  const struct {
    const char* what;
    extended y;
    int cancelAt;
    extended end, spread;
  } cases[] = {
      // The second vertex, the one evaluated last, is the better one.
      {"first test, the last vertex is the best", 0, 1, v2, 0},
      // The start is the minimum: the fit stays there, not at the start moved by Step.
      {"first test, the start is the best", 1, 1, x0, 0},
      // After iteration 1 the reflected point r is the best vertex, the centroid
      // (evaluated last) is the other vertex; the spread is that of iteration 1.
      {"second iteration", 0, 2, r, f(0, v2) - f(0, r)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CancelHost cancel(dir_.path().string());
    cancel.engine = &E;
    cancel.cancelAt = c.cancelAt;
    cancel.FitFormPresent = true;
    E.Host = &cancel;
    E.CancelRequested = 0;
    E.OneByOne = 0;
    LinearSystem(E, 1, 1, c.y, 1);
    E.Step = 0.5L;
    E.Eps = 1e-30L;
    const std::string out = Fit();
    EXPECT_EQ(cancel.ProcessMessagesCalls, c.cancelAt);
    EXPECT_NEAR(E.FitVector[1], c.end, kTight);
    EXPECT_NEAR(E.AddValue(1, 1), Sinh(c.end), kTight);  // the model holds the end point
    EXPECT_NEAR(E.WeightedSSR, f(c.y, c.end), 1e-15L);
    const std::string tail = Summary(c.cancelAt, f(c.y, c.end), c.spread, c.end) +
                             "Fitting cancelled by the user after iteration " + std::to_string(c.cancelAt) + ".\r\n";
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << out;
    EXPECT_EQ(E.FitFunText, FormatFloatExponent(f(c.y, c.end)));
    EXPECT_EQ(cancel.ValFitFun, E.FitFunText);
    EXPECT_EQ(E.StageIncomplete, 0);

    // In one-by-one mode only the summary of the cancelled call and its line are written.
    E.OneByOne = 1;
    E.CancelRequested = 0;
    cancel.ProcessMessagesCalls = 0;
    LinearSystem(E, 1, 1, c.y, 1);
    EXPECT_EQ(Fit(), tail);
    EXPECT_NEAR(E.FitVector[1], c.end, kTight);
  }
}

TEST_F(SimplexFitTest, ProgressLabelsWhenTheWindowExists) {
  LinearSystem(E, 1, 1, 0, 1);
  E.Step = 0.5L;
  E.Eps = 1;
  host_.FitFormPresent = true;
  host_.Separator = ',';
  Fit();
  const extended v2 = std::asinh(1.0L) - 0.5L;
  EXPECT_EQ(host_.CurIter, "1");
  EXPECT_EQ(E.FitFunText, FormatFloatExponent(Sinh(v2) * Sinh(v2), ','));
  EXPECT_EQ(host_.ValFitFun, E.FitFunText);
  EXPECT_NE(E.FitFunText.find(','), std::string::npos);

  // One-by-one mode: the label shows the count of single fits, and no report lines.
  E.OneByOne = 1;
  E.OneByOneCycles = 7;
  const std::string out = Fit();
  EXPECT_EQ(host_.CurIter, "7");
  EXPECT_EQ(out, "");
}

TEST_F(SimplexFitTest, NoProgressWindowLeavesTheLabelsAndFitFunTextAlone) {
  LinearSystem(E, 1, 1, 0, 1);
  E.Step = 0.5L;
  E.Eps = 1;
  E.FitFunText = "before";
  Fit();
  EXPECT_EQ(E.FitFunText, "before");
  EXPECT_EQ(host_.CurIter, "");
}

TEST_F(SimplexFitTest, VariableBlockHasFourItemsALine) {
  LinearSystem(E, 0, 1, 1, 1);
  E.NumSpecies = 4;
  for (int s = 2; s <= 4; ++s) {
    E.LgBeta[s] = -30;
    E.Stoich(s, 1) = 1;
    E.AddValue(s, 1) = s;
    E.FitAddValue(s, 1) = 1;
  }
  E.Step = 0.5L;
  E.Eps = 1;
  const std::string out = Fit();
  const std::string block = "X( 1)=" + SciText(1, 12) + " X( 2)=" + SciText(2, 12) + " X( 3)=" +
                            SciText(3, 12) + " X( 4)=" + SciText(4, 12) + " \r\n\r\n";
  EXPECT_NE(out.find("i=1,..., 4:\r\n" + block + "Parameters: step ="), std::string::npos) << out;
}

}  // namespace
}  // namespace svx

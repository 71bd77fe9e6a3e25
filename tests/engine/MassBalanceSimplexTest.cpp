#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

#include "Errors.h"
#include "ExpLn.h"
#include "MassBalanceSimplex.h"
#include "TestSupport.h"

namespace svx {
namespace {

using test::EngineTest;

constexpr extended kEps = std::numeric_limits<extended>::epsilon();

struct Species {
  std::vector<int> nu;
  extended lgBeta;
};

// Reagent j is reactant j (species j); the point is point 1.
class SimplexTest : public EngineTest {
 protected:
  SimplexTest() {
    E.Ln10 = Ln(10.0L);
    E.Step = 1;
    E.CurPoint = 1;
  }

  void Model(int n, std::initializer_list<Species> species,
             std::initializer_list<extended> totals) {
    E.NumReactants = static_cast<byte>(n);
    E.NumReagents = static_cast<byte>(n);
    E.NumSpecies = static_cast<byte>(species.size());
    int s = 0;
    for (const Species& sp : species) {
      ++s;
      for (int j = 1; j <= n; ++j) E.Stoich(s, j) = static_cast<shortint>(sp.nu[j - 1]);
      E.LgBeta[s] = sp.lgBeta;
    }
    int i = 0;
    for (extended t : totals) {
      ++i;
      E.ReagentSpecies[i] = static_cast<byte>(i);
      E.ReagentPurity[i] = 1;
      E.TotalConc(1, i) = t;
    }
  }

  // The simplex as the first pass finds it: built around x0, rows 1..n+1 evaluated.
  void FirstPassState(MassBalanceWork& w) {
    const SpeciationTwin tw = PointTwin(E);
    MassBalanceTotals(E, tw);
    for (int j = 1; j <= tw.n; ++j) {
      tw.L[j] = tw.T[j] > 0 ? Ln(runTime(0.214169L) * tw.T[j]) : Ln(runTime(1e-18L));
    }
    BuildMassBalanceSimplex(E, tw, w);
    for (int i = 1; i <= tw.n + 1; ++i) MassBalanceDeviation(E, tw, w, i);
  }

  // Keeps the compiler from folding log and exp of constants its own way.
  static extended runTime(extended x) {
    volatile extended v = x;
    return v;
  }

  static extended Distance(MassBalanceWork& w, int a, int b, int n) {
    extended s = 0;
    for (int j = 1; j <= n; ++j) {
      const extended d = w.MassBalanceVertices(a, j) - w.MassBalanceVertices(b, j);
      s += d * d;
    }
    return std::sqrt(s);
  }
};

TEST_F(SimplexTest, StartingSimplexIsRegularWithEdgeStep) {
  for (int n : {1, 2, 3, 7, 50}) {
    E.NumReactants = static_cast<byte>(n);
    E.Step = 0.3L;
    for (int j = 1; j <= n; ++j) E.LnFreeConc[j] = -2.0L - j;
    MassBalanceWork w;
    BuildMassBalanceSimplex(E, PointTwin(E), w);
    for (int j = 1; j <= n; ++j) EXPECT_EQ(w.MassBalanceVertices(1, j), E.LnFreeConc[j]);
    for (int a = 1; a <= n + 1; ++a) {
      for (int b = a + 1; b <= n + 1; ++b) {
        EXPECT_NEAR(Distance(w, a, b, n), 0.3L, 1e-17L) << n << ": " << a << "-" << b;
      }
    }
    // Every other vertex lies toward smaller values, by p along its own axis.
    for (int i = 2; i <= n + 1; ++i) {
      for (int j = 1; j <= n; ++j) EXPECT_LT(w.MassBalanceVertices(i, j), E.LnFreeConc[j]);
    }
    if (n == 1) {
      EXPECT_NEAR(w.MassBalanceVertices(2, 1), E.LnFreeConc[1] - 0.3L, 1e-18L);
    }
  }
}

TEST_F(SimplexTest, DeviationIsTheSumOfSquaredResiduals) {
  // M, M2 (lgBETA 2) and L, ML (lgBETA 1): two balances.
  Model(2, {{{1, 0}, 0}, {{0, 1}, 0}, {{2, 0}, 2}, {{1, 1}, 1}}, {3e-2L, 1e-2L});
  const SpeciationTwin tw = PointTwin(E);
  MassBalanceTotals(E, tw);
  MassBalanceWork w;
  w.MassBalanceVertices(5, 1) = Ln(1e-2L);
  w.MassBalanceVertices(5, 2) = Ln(2e-3L);
  MassBalanceDeviation(E, tw, w, 5);
  const extended m = 1e-2L, l = 2e-3L;
  const extended rM = 3e-2L - (m + 2 * 100 * m * m + 10 * m * l);  // 3e-2 - 0.0302
  const extended rL = 1e-2L - (l + 10 * m * l);                    // 1e-2 - 0.0022
  EXPECT_NEAR(w.MassBalanceValues[5], rM * rM + rL * rL, 1e-20L);
  EXPECT_EQ(E.LnFreeConc[2], w.MassBalanceVertices(5, 2));  // L holds the point evaluated
  EXPECT_NEAR(E.SpeciesConc[4], 10 * m * l, 1e-20L);
}

TEST_F(SimplexTest, StartsAtAFractionOfEachTotalOrAtTheFloor) {
  // A positive total starts at ln(0.214169 T); a zero or negative one at ln(1e-18).
  // Reactant 2 has a negative coefficient (in species 4), so its zero total is
  // searched. Vertex 1 is the best here, so it is still x0 after one pass.
  Model(3, {{{1, 0, 0}, 0}, {{0, 1, 0}, 0}, {{0, 0, 1}, 0}, {{0, -1, 0}, -14}}, {1e-3L, 0, -1e-3L});
  MassBalanceWork w;
  SimplexMassBalance(E, PointTwin(E), 2, w);
  ASSERT_EQ(w.Best, 1);
  ASSERT_NE(w.Worst, 1);
  EXPECT_NEAR(w.MassBalanceVertices(1, 1), Ln(0.214169e-3L), 4e-18L);
  EXPECT_NEAR(w.MassBalanceVertices(1, 2), Ln(1e-18L), 4e-17L);
  EXPECT_NEAR(w.MassBalanceVertices(1, 3), Ln(1e-18L), 4e-17L);
  EXPECT_EQ(E.ReactantTotal[3], -1e-3L);
}

enum class Outcome {
  Expanded,
  ReflectedAfterExpansion,
  Reflected,
  ContractedFromReflected,
  ContractedFromWorst,
  Shrunk
};

struct PassCase {
  const char* name;
  int k;  // fourth species: 0 = M2, 1 = M/H-like (1, -1), 2 = L2
  extended lgBeta3, lgBeta4, T1, T2, step;
  int h, l;
  Outcome outcome;
};

// One pass of each kind, found by a search over small two-reactant systems;
// every case first checks that its values put it where it claims to be.
TEST_F(SimplexTest, EachKindOfPassMovesTheRightVertex) {
  const PassCase cases[] = {
      {"expansion accepted", 0, 9.9662176987631863L, 5.1906883364179848L, 0.030725729929638982L,
       1.008876342293018e-05L, 0.75826692889450764L, 1, 2, Outcome::Expanded},
      {"expansion rejected", 2, 1.7592821570649591L, 0.29457795438883672L, 0.0016834042713311246L,
       0.012069551133842831L, 1.6532417216529518L, 3, 1, Outcome::ReflectedAfterExpansion},
      {"reflection accepted", 0, 4.4013819147897912L, 5.3992576042582918L, 0.0010660108509588957L,
       0.00068801509354213624L, 2.3464553216355526L, 1, 2, Outcome::Reflected},
      {"contraction of the reflected point", 2, 4.9436071840859341L, -5.891904052737007L,
       0.00014582430314934346L, 0.0013104992578295974L, 2.3437777120912457L, 3, 1,
       Outcome::ContractedFromReflected},
      {"contraction of the worst vertex", 2, 5.6262059426085314L, -5.5549443815167168L,
       0.0097029301074163183L, 3.3048318059970417e-05L, 0.46889376458117443L, 1, 3,
       Outcome::ContractedFromWorst},
      {"shrink", 2, -0.84150993913288241L, 2.4865456380852073L, 0.087709929318546249L,
       0.049665399091228589L, 3.0044412175812321L, 3, 1, Outcome::Shrunk},
  };
  for (const PassCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int nu4[3][2] = {{2, 0}, {1, -1}, {0, 2}};
    Model(2,
          {{{1, 0}, 0}, {{0, 1}, 0}, {{1, 1}, c.lgBeta3}, {{nu4[c.k][0], nu4[c.k][1]}, c.lgBeta4}},
          {c.T1, c.T2});
    E.Step = c.step;

    MassBalanceWork s;
    FirstPassState(s);
    auto& V = s.MassBalanceVertices;
    auto& Y = s.MassBalanceValues;
    const int h = c.h, l = c.l, other = 6 - h - l;
    ASSERT_GT(Y[h], Y[other]);
    ASSERT_GT(Y[other], Y[l]);
    const SpeciationTwin tw = PointTwin(E);
    extended cen[3], ref[3], ext[3], con[3];
    for (int j = 1; j <= 2; ++j) {
      cen[j] = (V(l, j) + V(other, j)) / 2;
      ref[j] = 2 * cen[j] - V(h, j);
      ext[j] = 2 * ref[j] - cen[j];
    }
    auto value = [&](const extended* x) {
      V(5, 1) = x[1];
      V(5, 2) = x[2];
      MassBalanceDeviation(E, tw, s, 5);
      return Y[5];
    };
    const extended Yr = value(ref), Ye = value(ext);
    const bool fromReflected = Yr <= Y[h];
    for (int j = 1; j <= 2; ++j) con[j] = ((fromReflected ? ref[j] : V(h, j)) + cen[j]) / 2;
    const extended Yk = value(con);
    // Y_s is the largest value beside the worst: here the middle vertex.
    switch (c.outcome) {
      case Outcome::Expanded:
        ASSERT_LT(Yr, Y[l]);
        ASSERT_LT(Ye, Y[l]);
        break;
      case Outcome::ReflectedAfterExpansion:
        ASSERT_LT(Yr, Y[l]);
        ASSERT_GE(Ye, Y[l]);
        break;
      case Outcome::Reflected:
        ASSERT_GE(Yr, Y[l]);
        ASSERT_LE(Yr, Y[other]);
        break;
      case Outcome::ContractedFromReflected:
        ASSERT_GT(Yr, Y[other]);
        ASSERT_LE(Yr, Y[h]);
        ASSERT_LT(Yk, Y[h]);
        break;
      case Outcome::ContractedFromWorst:
        ASSERT_GT(Yr, Y[h]);
        ASSERT_LT(Yk, Y[h]);
        break;
      case Outcome::Shrunk:
        ASSERT_GT(Yr, Y[h]);
        ASSERT_GE(Yk, Y[h]);
        break;
    }

    extended want[4][3];
    for (int i = 1; i <= 3; ++i) {
      for (int j = 1; j <= 2; ++j) want[i][j] = V(i, j);
    }
    const extended* moved = nullptr;
    switch (c.outcome) {
      case Outcome::Expanded:
        moved = ext;
        break;
      case Outcome::ReflectedAfterExpansion:
      case Outcome::Reflected:
        moved = ref;
        break;
      case Outcome::ContractedFromReflected:
      case Outcome::ContractedFromWorst:
        moved = con;
        break;
      case Outcome::Shrunk:
        for (int i = 1; i <= 3; ++i) {
          for (int j = 1; j <= 2; ++j) want[i][j] = (V(i, j) + V(l, j)) / 2;
        }
        break;
    }
    if (moved != nullptr) {
      for (int j = 1; j <= 2; ++j) want[h][j] = moved[j];
    }

    MassBalanceWork w;
    SimplexMassBalance(E, tw, 2, w);  // exactly one pass
    EXPECT_EQ(w.Pass, 2);
    EXPECT_EQ(w.Worst, h);
    EXPECT_EQ(w.Best, l);
    for (int i = 1; i <= 3; ++i) {
      for (int j = 1; j <= 2; ++j)
        EXPECT_NEAR(w.MassBalanceVertices(i, j), want[i][j], 1e-17L) << i;
    }
    // The result is the centroid of the pass, computed before the pass moved h.
    for (int j = 1; j <= 2; ++j) EXPECT_NEAR(E.LnFreeConc[j], cen[j], 1e-17L);
  }
}

TEST_F(SimplexTest, TiesGoToTheLowerRow) {
  // A and B alike (A, B, AB; equal totals): vertices 2 and 3 are mirror images
  // with exactly equal values.
  struct TieCase {
    const char* name;
    extended lgBeta;
    int h, l;
  } cases[] = {
      {"two worst vertices", 1, 2, 1},  // weak complex: x0 lies below the solution
      {"two best vertices", 10, 1, 2},  // strong complex: x0 lies far above it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Model(2, {{{1, 0}, 0}, {{0, 1}, 0}, {{1, 1}, c.lgBeta}}, {1e-3L, 1e-3L});
    E.Step = 0.5L;
    MassBalanceWork s;
    FirstPassState(s);
    ASSERT_EQ(s.MassBalanceValues[2], s.MassBalanceValues[3]);
    MassBalanceWork w;
    SimplexMassBalance(E, PointTwin(E), 2, w);
    EXPECT_EQ(w.Worst, c.h);
    EXPECT_EQ(w.Best, c.l);
    if (c.h == 2) {
      // Vertex 3 stays; the centroid leans its way: (v1 + v3) / 2.
      for (int j = 1; j <= 2; ++j) {
        EXPECT_EQ(w.MassBalanceVertices(3, j), s.MassBalanceVertices(3, j));
        EXPECT_NEAR(E.LnFreeConc[j],
                    (s.MassBalanceVertices(1, j) + s.MassBalanceVertices(3, j)) / 2, 1e-17L);
      }
      EXPECT_GT(E.LnFreeConc[1], E.LnFreeConc[2]);
    }
  }
}

TEST_F(SimplexTest, OneReactantHasTwoVerticesAndTheCentroidIsTheOtherOne) {
  // M and M2: m + 2 K m^2 = 1e-3. x0 = ln(2.14e-4); with K = 1e3 the solution
  // is m = 5e-4 (above x0, so x0 - Step is worse), with K = 1e6 it is
  // m = 2.2e-5 (below both vertices, so x0 is worse).
  const struct {
    extended lgBeta;
    int h;
    extended offset;  // of the result from x0
  } cases[] = {{3, 2, 0}, {6, 1, -0.4L}};
  for (const auto& c : cases) {
    Model(1, {{{1}, 0}, {{2}, c.lgBeta}}, {1e-3L});
    E.Step = 0.4L;
    MassBalanceWork w;
    SimplexMassBalance(E, PointTwin(E), 2, w);
    EXPECT_EQ(w.Worst, c.h) << c.lgBeta;
    EXPECT_NEAR(E.LnFreeConc[1], Ln(runTime(0.214169L) * 1e-3L) + c.offset, 1e-17L);
  }
}

TEST_F(SimplexTest, CapTenEndsWithTheCentroidOfTheNinthPass) {
  // A far start (strong complex): after nine passes the deviation is still
  // large, and the result is the centroid, not the best vertex.
  Model(2, {{{1, 0}, 0}, {{0, 1}, 0}, {{1, 1}, 12}}, {1e-3L, 2e-3L});
  E.Step = 0.1L;
  MassBalanceWork w;
  SimplexMassBalance(E, PointTwin(E), 10, w);
  EXPECT_EQ(w.Pass, 10);
  EXPECT_GT(std::sqrt(w.BestValue), 1e-18L);
  for (int j = 1; j <= 2; ++j) EXPECT_EQ(E.LnFreeConc[j], w.MassBalanceVertices(4, j));
  EXPECT_NE(E.LnFreeConc[1], w.MassBalanceVertices(w.Best, 1));
  EXPECT_EQ(E.SpeciesConc[3], Exp(E.Ln10 * 12 + E.LnFreeConc[1] + E.LnFreeConc[2]));
}

TEST_F(SimplexTest, StopsAfterThePassThatFindsATinyDeviation) {
  // The single species has C = T exactly at x0: lgBETA = -log10(0.214169).
  Model(1, {{{1}, -std::log10(0.214169L)}}, {0.5L});
  MassBalanceWork s;
  FirstPassState(s);
  ASSERT_LT(s.MassBalanceValues[1], 1e-36L);
  MassBalanceWork w;
  SimplexMassBalance(E, PointTwin(E), 300, w);
  EXPECT_EQ(w.Pass, 2);  // one pass, its centroid evaluated, then the stop
  EXPECT_EQ(E.LnFreeConc[1], w.MassBalanceVertices(3, 1));
}

TEST_F(SimplexTest, SolvesAComplexToSearchAccuracy) {
  // ML with K = 1e4: x = [ML] from the quadratic.
  Model(2, {{{1, 0}, 0}, {{0, 1}, 0}, {{1, 1}, 4}}, {1e-3L, 1e-3L});
  E.Step = 0.2L;
  SimplexMassBalance(E, 300);
  const extended K = 1e4L, T = 1e-3L;
  const extended b = 2 * K * T + 1;
  const extended x = 2 * K * T * T / (b + std::sqrt(b * b - 4 * K * K * T * T));
  EXPECT_NEAR(E.SpeciesConc[3] / x, 1, 1e-6L);
  EXPECT_NEAR(E.SpeciesConc[1] / (T - x), 1, 1e-5L);
}

TEST_F(SimplexTest, SpeciesThatAreOnlyTheReactantsAreSearchedToo) {
  Model(2, {{{1, 0}, 0}, {{0, 1}, 2}}, {1e-3L, 1e-4L});
  E.Step = 0.2L;
  E.LnFreeConc[1] = E.LnFreeConc[2] = 5;
  E.SpeciesConc[1] = E.SpeciesConc[2] = 5;
  SimplexMassBalance(E, 300);
  EXPECT_NEAR(E.SpeciesConc[1] / 1e-3L, 1, 1e-6L);
  EXPECT_NEAR(E.SpeciesConc[2] / 1e-4L, 1, 1e-6L);
}

TEST_F(SimplexTest, TwinWorksOnTheTablesBeforeTheAddition) {
  Model(2, {{{1, 0}, 0}, {{0, 1}, 0}, {{1, 1}, 4}}, {1e-3L, 1e-3L});
  E.CalciReactants = 1;
  E.CalciSpecies = 1;
  E.PrevTotalConc(1, 1) = 2e-3L;
  E.PrevTotalConc(1, 2) = 7e-3L;  // summed, but reactant 2 is not in the reduced set
  E.Step = 0.2L;
  E.LnFreeConc[1] = -1;
  SimplexMassBalanceI(E, 300);
  EXPECT_EQ(E.PrevReactantTotal[1], 2e-3L);
  EXPECT_NEAR(E.PrevSpeciesConc[1] / 2e-3L, 1, 1e-6L);
  EXPECT_EQ(E.LnFreeConc[1], -1.0L);
  EXPECT_EQ(E.ReactantTotal[1], 0.0L);
}

TEST_F(SimplexTest, FiftyReactantsFitTheWorkTables) {
  // Fifty independent balances m_j + 2 K m_j^2 = T_j: the rows n+2..n+4 are
  // rows 52..54.
  E.NumReactants = 50;
  E.NumReagents = 50;
  E.NumSpecies = 100;
  for (int j = 1; j <= 50; ++j) {
    E.Stoich(j, j) = 1;
    E.Stoich(50 + j, j) = 2;
    E.LgBeta[50 + j] = 1;
    E.ReagentSpecies[j] = static_cast<byte>(j);
    E.ReagentPurity[j] = 1;
    E.TotalConc(1, j) = 1e-3L;
  }
  E.Step = 0.1L;
  MassBalanceWork s;
  FirstPassState(s);
  MassBalanceWork w;
  SimplexMassBalance(E, PointTwin(E), 300, w);
  EXPECT_EQ(w.Pass, 300);
  EXPECT_LT(w.BestValue, s.MassBalanceValues[1]);
  EXPECT_LT(w.MassBalanceValues[52], s.MassBalanceValues[1]);  // the centroid, row n+2
}

// ---------------------------------------------------------------------------
// The guarded first evaluation

struct FaultCase {
  const char* name;
  bool twin;
  extended lgBetaUp, lgBetaDown;  // species (1) and (-1) of the single reactant
  std::vector<std::string> boxes;
  bool overflow;  // otherwise invalid
};

TEST_F(SimplexTest, FaultOfTheFirstEvaluationIsShownFilesClosedAndRaisedAgain) {
  const std::string again = "Try another initial lgBETA values or fitting algorithm please.";
  const FaultCase cases[] = {
      {"overflow", false, 5000, -400, {"Owerflow at the conc. calculations", again}, true},
      {"overflow, twin", true, 5000, -400, {"Owerflow at the conc. calculations", again}, true},
      // exp overflows both ways: inf - inf is not a number.
      {"invalid",
       false,
       5000,
       5000,
       {"Invalid floating point operation at the calculations", again},
       false},
      {"invalid, twin",
       true,
       5000,
       5000,
       {"Invalid floating point operation at the conc. calculations.", again},
       false},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    host_.Boxes.clear();
    Model(1, {{{1}, c.lgBetaUp}, {{-1}, c.lgBetaDown}}, {1e-3L});
    E.CalciReactants = 1;
    E.CalciSpecies = 2;
    E.PrevTotalConc(1, 1) = 1e-3L;
    E.OutFile.Assign(file("report.out"));
    E.OutFile.Rewrite();
    E.TtcFile.Assign(file("plot.ttc"));
    E.TtcFile.Rewrite();
    bool overflow = false, invalid = false;
    try {
      if (c.twin) {
        SimplexMassBalanceI(E, 300);
      } else {
        SimplexMassBalance(E, 300);
      }
    } catch (const EOverflow&) {
      overflow = true;
    } catch (const EInvalidOp&) {
      invalid = true;
    }
    // Vertex 1 is x0 again: the same fault recurs and leaves unguarded.
    EXPECT_EQ(overflow, c.overflow);
    EXPECT_EQ(invalid, !c.overflow);
    ASSERT_EQ(host_.Boxes.size(), c.boxes.size());
    for (std::size_t b = 0; b < c.boxes.size(); ++b) {
      EXPECT_EQ(host_.Boxes[b].Text, c.boxes[b]);
      EXPECT_EQ(host_.Boxes[b].Caption, "Information");
      EXPECT_EQ(host_.Boxes[b].Kind, MsgKind::Information);
      EXPECT_EQ(host_.Boxes[b].Buttons, MsgButtons::Ok);
    }
    EXPECT_FALSE(E.OutFile.IsOpen());
    EXPECT_FALSE(E.TtcFile.IsOpen());
  }
}

TEST_F(SimplexTest, AFaultBeforeTheSearchIsNotSwallowedByTheGuard) {
  // A fault raised before the solver runs is still reported at its first check.
  Model(1, {{{1}, 0}}, {1e-3L});
  volatile extended zero = 0;
  volatile extended r = 1 / zero;
  (void)r;
  EXPECT_THROW(SimplexMassBalance(E, 300), EZeroDivide);
  EXPECT_TRUE(host_.Boxes.empty());
}

}  // namespace
}  // namespace svx

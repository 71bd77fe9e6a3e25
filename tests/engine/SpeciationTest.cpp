#include <cmath>
#include <initializer_list>
#include <limits>
#include <random>
#include <vector>

#include "Errors.h"
#include "ExpLn.h"
#include "MassBalanceSimplex.h"
#include "NumText.h"
#include "Speciation.h"
#include "TestSupport.h"

namespace svx {
namespace {

using test::Crlf;
using test::EngineTest;
using test::ReadFile;

constexpr extended kEps = std::numeric_limits<extended>::epsilon();  // 2^-63

struct Species {
  std::vector<int> nu;  // one coefficient per reactant
  extended lgBeta;
};

// Reagent j is reactant j; the note file is open as the report.
class SpeciationTest : public EngineTest {
 protected:
  SpeciationTest() {
    E.Ln10 = Ln(10.0L);
    E.CalcMode = 2;
    E.Step = 0.2L;
    E.ReuseFreeConc = 0;
    E.SimplexFallbackNoted = 0;
    E.OutFile.Assign(file("notes.out"));
    E.OutFile.Rewrite();
  }

  void Model(int n, std::initializer_list<Species> species) {
    E.NumReactants = static_cast<byte>(n);
    E.NumReagents = static_cast<byte>(n);
    E.NumSpecies = static_cast<byte>(species.size());
    int s = 0;
    for (const Species& sp : species) {
      ++s;
      for (int j = 1; j <= n; ++j) E.Stoich(s, j) = static_cast<shortint>(sp.nu[j - 1]);
      E.LgBeta[s] = sp.lgBeta;
    }
    for (int i = 1; i <= n; ++i) {
      E.ReagentSpecies[i] = static_cast<byte>(i);
      E.ReagentPurity[i] = 1;
      E.FitPurity[i] = 0;
    }
  }

  void Totals(int point, std::initializer_list<extended> totals) {
    int i = 0;
    for (extended t : totals) E.TotalConc(point, ++i) = t;
    E.CurPoint = static_cast<word>(point);
  }

  std::string Notes() {
    E.OutFile.Close();
    return ReadFile(file("notes.out"));
  }

  // Largest residual of the mass balances relative to the sum of the terms
  // that make up each total.
  extended WorstClosure() const {
    extended worst = 0;
    for (int j = 1; j <= E.NumReactants; ++j) {
      extended sum = 0, scale = 0;
      for (int s = 1; s <= E.NumSpecies; ++s) {
        sum += E.Stoich(s, j) * E.SpeciesConc[s];
        scale += std::fabs(static_cast<extended>(E.Stoich(s, j))) * E.SpeciesConc[s];
      }
      worst = std::fmax(worst, std::fabs(E.ReactantTotal[j] - sum) / scale);
    }
    return worst;
  }
};

// ---------------------------------------------------------------------------
// CholeskySolve

void Pack(Engine& E, std::initializer_list<extended> lower) {
  int k = 0;
  for (extended a : lower) E.PackedMatrix[++k] = a;
}

TEST_F(SpeciationTest, CholeskySolvesAKnownSystem) {
  // A = L L^T with L = [2 0 0; 1 3 0; -1 2 4]; x = (1, -2, 3) gives b = A x.
  Pack(E, {4, 2, 10, -2, 5, 21});
  E.SolveVector[1] = -6;
  E.SolveVector[2] = -3;
  E.SolveVector[3] = 51;
  E.SolveError = 7;
  CholeskySolve(E, 3);
  EXPECT_EQ(E.SolveError, 0);
  EXPECT_NEAR(E.SolveVector[1], 1.0L, 8 * kEps);
  EXPECT_NEAR(E.SolveVector[2], -2.0L, 16 * kEps);
  EXPECT_NEAR(E.SolveVector[3], 3.0L, 16 * kEps);
  // The factor stays behind, with reciprocal diagonals.
  const extended factor[] = {0.5L, 1, 1.0L / 3, -1, 2, 0.25L};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(E.PackedMatrix[k + 1], factor[k], 4 * kEps) << k + 1;
}

TEST_F(SpeciationTest, CholeskyOfOneElementDividesWithoutAPivotTest) {
  E.PackedMatrix[1] = 4;
  E.SolveVector[1] = 3;
  CholeskySolve(E, 1);
  EXPECT_EQ(E.SolveError, 0);
  EXPECT_EQ(E.SolveVector[1], 0.75L);
  EXPECT_EQ(E.PackedMatrix[1], 4.0L);  // no factor is stored
}

struct NotDefiniteCase {
  const char* name;
  std::vector<extended> lower;
};

TEST_F(SpeciationTest, CholeskyRefusesAMatrixThatIsNotPositiveDefinite) {
  const NotDefiniteCase cases[] = {
      {"indefinite", {1, 2, 1}},
      {"singular", {1, 1, 1}},
      {"zero first pivot", {0, 0, 1}},
      {"not a number", {1, 0, std::numeric_limits<extended>::quiet_NaN()}},
  };
  for (const auto& c : cases) {
    int k = 0;
    for (extended a : c.lower) E.PackedMatrix[++k] = a;
    E.SolveVector[1] = 5;
    E.SolveVector[2] = 6;
    CholeskySolve(E, 2);
    EXPECT_EQ(E.SolveError, 1) << c.name;
    EXPECT_EQ(E.SolveVector[1], 5.0L) << c.name;  // right-hand side untouched
    EXPECT_EQ(E.SolveVector[2], 6.0L) << c.name;
  }
  // The "indefinite" matrix stops after its first row and column were factored.
  Pack(E, {1, 2, 1});
  CholeskySolve(E, 2);
  EXPECT_EQ(E.PackedMatrix[1], 1.0L);
  EXPECT_EQ(E.PackedMatrix[2], 2.0L);
  EXPECT_EQ(E.PackedMatrix[3], 1.0L);
}

// One factor for several right-hand sides (the statistics' lgBETA columns)
// must give, bit for bit, what a whole solve gives for each: orders 1 and 2
// (written out) and the general loops, on matrices M = sum_t nu_t nu_t' C_t
// as the linearised mass balances make them.
TEST_F(SpeciationTest, FactorOnceThenSubstituteIsASolveForEachRightHandSide) {
  std::mt19937_64 random(44);
  std::uniform_real_distribution<double> conc(-12, -2), coef(-0.5, 3.5);
  for (int n : {1, 2, 3, 5, 8, 50}) {
    const int entries = n * (n + 1) / 2;
    std::vector<extended> matrix(static_cast<std::size_t>(entries) + 1, 0);
    for (int t = 0; t < 2 * n; ++t) {
      std::vector<int> nu(static_cast<std::size_t>(n) + 1);
      for (int j = 1; j <= n; ++j) nu[static_cast<std::size_t>(j)] = t < n ? (j == t + 1) : static_cast<int>(coef(random));
      const extended c = std::pow(10.0L, static_cast<extended>(conc(random)));
      int idx = 0;
      for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= i; ++j) matrix[static_cast<std::size_t>(++idx)] += nu[i] * nu[j] * c;
      }
    }
    std::vector<std::vector<extended>> rhs(4, std::vector<extended>(static_cast<std::size_t>(n) + 1));
    for (auto& b : rhs) {
      for (int i = 1; i <= n; ++i) b[static_cast<std::size_t>(i)] = -std::pow(10.0L, static_cast<extended>(conc(random)));
    }
    std::vector<std::vector<extended>> solved;
    for (const auto& b : rhs) {
      for (int k = 1; k <= entries; ++k) E.PackedMatrix[k] = matrix[static_cast<std::size_t>(k)];
      for (int i = 1; i <= n; ++i) E.SolveVector[i] = b[static_cast<std::size_t>(i)];
      CholeskySolve(E, static_cast<byte>(n));
      ASSERT_EQ(E.SolveError, 0) << n;
      solved.emplace_back(&E.SolveVector[1], &E.SolveVector[1] + n);
    }
    for (int k = 1; k <= entries; ++k) E.PackedMatrix[k] = matrix[static_cast<std::size_t>(k)];
    E.SolveError = 5;
    CholeskyFactor(E, static_cast<byte>(n));
    ASSERT_EQ(E.SolveError, 0) << n;
    for (std::size_t r = 0; r < rhs.size(); ++r) {
      for (int i = 1; i <= n; ++i) E.SolveVector[i] = rhs[r][static_cast<std::size_t>(i)];
      CholeskySubstitute(E, static_cast<byte>(n));
      for (int i = 1; i <= n; ++i) {
        // Bit for bit, not within a tolerance.
        EXPECT_EQ(E.SolveVector[i], solved[r][static_cast<std::size_t>(i - 1)]) << "order " << n << ", rhs " << r;
      }
    }
  }
  // A failed factor says so and leaves the right-hand side alone, as a failed solve does.
  Pack(E, {1, 2, 1});
  E.SolveVector[1] = 5;
  CholeskyFactor(E, 2);
  EXPECT_EQ(E.SolveError, 1);
  EXPECT_EQ(E.SolveVector[1], 5.0L);
}

// ---------------------------------------------------------------------------
// Solutions checked against closed forms

TEST_F(SpeciationTest, OneReactantWithADimerSolvesItsQuadratic) {
  // M and M2 with K = 10^3: m + 2 K m^2 = T, so m = (sqrt(1 + 8 K T) - 1) / (4 K).
  Model(1, {{{1}, 0}, {{2}, 3}});
  for (extended T : {1e-6L, 1e-3L, 0.5L}) {
    Totals(1, {T});
    E.ReuseFreeConc = 0;
    CALC(E);
    const extended K = 1000;
    const extended m =
        2 * T / (1 + std::sqrt(1 + 8 * K * T));  // the same root, without cancellation
    EXPECT_NEAR(E.SpeciesConc[1] / m, 1, 1e-16L) << T;
    EXPECT_NEAR(E.SpeciesConc[2] / (K * m * m), 1, 1e-16L) << T;
    EXPECT_NEAR(E.LnFreeConc[1], Ln(m), 1e-17L) << T;
    EXPECT_EQ(E.ReactantTotal[1], T);
  }
  EXPECT_EQ(Notes(), "");
}

TEST_F(SpeciationTest, OneToOneComplexMatchesTheRootOfItsQuadratic) {
  // x = [ML]: K x^2 - (K (Tm + Tl) + 1) x + K Tm Tl = 0, the smaller root.
  Model(2, {{{1, 0}, 0}, {{0, 1}, 0}, {{1, 1}, 5}});
  const extended K = 1e5L;
  const extended cases[][2] = {{1e-3L, 1e-3L}, {1e-3L, 2e-3L}, {5e-4L, 1e-6L}, {1e-2L, 1e-2L}};
  for (const auto& c : cases) {
    Totals(7, {c[0], c[1]});
    E.ReuseFreeConc = 0;
    CALC(E);
    const extended b = K * (c[0] + c[1]) + 1;
    const extended x = 2 * K * c[0] * c[1] / (b + std::sqrt(b * b - 4 * K * K * c[0] * c[1]));
    EXPECT_NEAR(E.SpeciesConc[3] / x, 1, 1e-15L) << c[0] << " " << c[1];
    EXPECT_NEAR(E.SpeciesConc[1] / (c[0] - x), 1, 1e-12L);
    EXPECT_NEAR(E.SpeciesConc[2] / (c[1] - x), 1, 1e-12L);
    EXPECT_LE(WorstClosure(), 16 * kEps);
  }
}

TEST_F(SpeciationTest, ModelChangedInPlaceIsSolvedWithItsNewCoefficients) {
  // The same sizes, another complex: ML, then ML2 in its place. The sums over
  // the model's non-zero terms must follow, from the short search as well.
  for (int mode : {2, 1}) {
    Model(2, {{{1, 0}, 0}, {{0, 1}, 0}, {{1, 1}, 5}});
    E.CalcMode = static_cast<byte>(mode);
    Totals(3, {1e-3L, 3e-3L});
    E.ReuseFreeConc = 0;
    CALC(E);
    EXPECT_LE(WorstClosure(), 16 * kEps) << mode;
    E.Stoich(3, 2) = 2;
    E.ReuseFreeConc = 0;
    CALC(E);
    EXPECT_LE(WorstClosure(), 16 * kEps) << mode;
    const extended m = E.SpeciesConc[1], l = E.SpeciesConc[2];
    EXPECT_NEAR(E.SpeciesConc[3] / (1e5L * m * l * l), 1, 1e-15L) << mode;
  }
}

// A glycine-like acid: L, H, HL (lgK 9.6), H2L (lgBETA 11.9), OH (lgBETA -13.8, H -1).
class ProtonationTest : public SpeciationTest {
 protected:
  ProtonationTest() {
    Model(2, {{{1, 0}, 0}, {{0, 1}, 0}, {{1, 1}, 9.6L}, {{1, 2}, 11.9L}, {{0, -1}, -13.8L}});
  }
  // Totals of a solution with the given pH and total ligand.
  void AtPh(extended pH, extended TL) {
    const extended h = std::pow(10.0L, -pH);
    const extended b1 = std::pow(10.0L, 9.6L), b2 = std::pow(10.0L, 11.9L);
    const extended kw = std::pow(10.0L, -13.8L);
    l_ = TL / (1 + b1 * h + b2 * h * h);
    h_ = h;
    Totals(3, {TL, h + b1 * h * l_ + 2 * b2 * h * h * l_ - kw / h});
  }
  extended h_ = 0, l_ = 0;
};

TEST_F(ProtonationTest, MassBalancesCloseAtSeveralPh) {
  // The analytic start serves while every T_j - 0.75 H is positive (to pH
  // 10.5 here); beyond, where the proton total is negative, the point starts
  // from the short search, as every point of a gradient run does.
  const struct {
    extended pH;
    byte mode;
  } cases[] = {{2.0L, 2}, {4.5L, 2}, {7.0L, 2}, {9.6L, 2},  {10.5L, 2},  {11.0L, 2}, {12.0L, 2},
               {4.5L, 1}, {7.0L, 1}, {9.6L, 1}, {11.0L, 1}, {12.0L, 1}};
  for (const auto& c : cases) {
    AtPh(c.pH, 1e-3L);
    E.CalcMode = c.mode;
    E.ReuseFreeConc = 0;
    CALC(E);
    EXPECT_LE(WorstClosure(), 1e-15L) << "pH " << c.pH << " mode " << int(c.mode);
    EXPECT_NEAR(E.SpeciesConc[2] / h_, 1, 1e-12L) << "pH " << c.pH;
    EXPECT_NEAR(E.SpeciesConc[1] / l_, 1, 1e-12L) << "pH " << c.pH;
  }
  EXPECT_EQ(E.SimplexFallbackNoted, 0);
  EXPECT_EQ(Notes(), "");
}

TEST_F(ProtonationTest, GradientRunStartsFromTheShortSearchAndNeverReadsTheReuseFlag) {
  AtPh(6.0L, 1e-3L);
  E.CalcMode = 1;
  E.Step = 0.1L;
  E.ReuseFreeConc = -1;
  E.LnFreeConc[1] = E.LnFreeConc[2] = 20000;  // exp would overflow from here
  CALC(E);
  EXPECT_NEAR(E.SpeciesConc[2] / h_, 1, 1e-12L);
  EXPECT_EQ(E.ReuseFreeConc, -1);
  E.ReuseFreeConc = 0;
  CALC(E);
  EXPECT_EQ(E.ReuseFreeConc, 0);  // no analytic start, so the flag is left alone
}

// ---------------------------------------------------------------------------
// Starting points

TEST_F(ProtonationTest, StepBelowLimitReusesTheLastSolution) {
  AtPh(6.0L, 1e-3L);
  // Step 0.17 or more: every call makes its own start, whatever L holds.
  E.Step = 0.17L;
  CALC(E);
  EXPECT_EQ(E.ReuseFreeConc, 0);
  E.LnFreeConc[1] = E.LnFreeConc[2] = 20000;
  CALC(E);
  EXPECT_NEAR(E.SpeciesConc[2] / h_, 1, 1e-12L);

  // Below 0.17 the analytic start switches reuse on; the next call starts
  // from what L holds, here a start whose exponentials overflow. The fault
  // stays inside: the point is solved once more from the short search,
  // without a note.
  E.Step = 0.16L;
  CALC(E);
  EXPECT_EQ(E.ReuseFreeConc, -1);
  EXPECT_NEAR(E.SpeciesConc[2] / h_, 1, 1e-12L);
  E.LnFreeConc[1] = E.LnFreeConc[2] = 20000;
  EXPECT_NO_THROW(CALC(E));
  EXPECT_NEAR(E.SpeciesConc[2] / h_, 1, 1e-12L);
  EXPECT_NEAR(E.SpeciesConc[1] / l_, 1, 1e-12L);
  EXPECT_EQ(E.SimplexFallbackNoted, 0);
  EXPECT_EQ(Notes(), "");
}

TEST_F(ProtonationTest, ReuseCarriesTheSolutionToTheNextPoint) {
  E.Step = 0.1L;
  AtPh(6.0L, 1e-3L);
  CALC(E);
  ASSERT_EQ(E.ReuseFreeConc, -1);
  const extended h6 = E.SpeciesConc[2];
  AtPh(6.1L, 1e-3L);
  CALC(E);
  EXPECT_NEAR(E.SpeciesConc[2] / h_, 1, 1e-12L);
  EXPECT_NEAR(h6 / E.SpeciesConc[2], std::pow(10.0L, 0.1L), 1e-10L);
}

// Where H or a T_j - 0.75 H is not a finite positive number, the point starts
// from the short search; reuse then follows Step as after an analytic start.
TEST_F(ProtonationTest, PointWithoutAnAnalyticStartStartsFromTheShortSearch) {
  for (extended step : {0.3L, 0.1L}) {
    AtPh(11.5L, 1e-3L);
    ASSERT_LT(E.TotalConc(3, 2), 0);
    E.Step = step;
    E.ReuseFreeConc = 0;
    CALC(E);
    EXPECT_NEAR(E.SpeciesConc[2] / h_, 1, 1e-12L) << step;
    EXPECT_NEAR(E.SpeciesConc[1] / l_, 1, 1e-12L) << step;
    EXPECT_EQ(E.ReuseFreeConc, step < 0.17L ? -1 : 0) << step;
  }
  EXPECT_EQ(E.SimplexFallbackNoted, 0);
  EXPECT_EQ(Notes(), "");
}

TEST_F(SpeciationTest, WaterWithoutAnyAcidHoldsTheIonProductsRoot) {
  // H and OH (lgBETA -14) with the proton total 0: h - Kw / h = 0, h = 1e-7.
  // H is not absent (OH has a negative coefficient of it). The empty sum of H
  // divides by zero; that flag is the start's, not a fault of the point.
  Model(1, {{{1}, 0}, {{-1}, -14}});
  Totals(2, {0});
  CALC(E);
  EXPECT_NEAR(E.SpeciesConc[1] / 1e-7L, 1, 1e-15L);
  EXPECT_NEAR(E.SpeciesConc[2] / 1e-7L, 1, 1e-15L);
  EXPECT_EQ(E.SimplexFallbackNoted, 0);
  EXPECT_EQ(Notes(), Crlf("Error in input of basis (Procedure CALC):  Co(1)= 0.000000E+0000\n"));
}

TEST_F(SpeciationTest, AbsenceCarriesOverToReactantsLeftWithoutANegativeCoefficient) {
  // M, L, H with HL and the hydroxo species L(OH) (L 1, H -1). With L's total
  // 0, L is absent and takes HL and L(OH) with it; then H, whose total is 0
  // too, has no negative coefficient left and is absent as well: M alone remains.
  Model(3, {{{1, 0, 0}, 0}, {{0, 1, 0}, 0}, {{0, 0, 1}, 0}, {{0, 1, 1}, 9}, {{0, 1, -1}, -4}});
  Totals(1, {3e-3L, 0, 0});
  CALC(E);
  EXPECT_NEAR(E.SpeciesConc[1] / 3e-3L, 1, 4 * kEps);
  for (int s = 2; s <= 5; ++s) EXPECT_EQ(E.SpeciesConc[s], 0.0L) << s;
  EXPECT_EQ(E.LnFreeConc[2], LnFreeConcFloor());
  EXPECT_EQ(E.LnFreeConc[3], LnFreeConcFloor());
  // With some L in solution, H keeps its negative coefficient and is solved:
  // its zero total balances h + [HL] against [L(OH)].
  Totals(2, {3e-3L, 1e-3L, 0});
  CALC(E);
  EXPECT_GT(E.SpeciesConc[3], 0);
  EXPECT_NEAR(E.SpeciesConc[3] + E.SpeciesConc[4], E.SpeciesConc[5], 1e-15L * E.SpeciesConc[5]);
  EXPECT_LE(WorstClosure(), 1e-15L);
  EXPECT_EQ(E.SimplexFallbackNoted, 0);
}

// A negative total of a reactant that no species can take from (no negative
// coefficient) has no solution: the analytic start's logarithm fails as before.
TEST_F(SpeciationTest, NegativeTotalWithoutANegativeCoefficientFailsAsBefore) {
  Model(2, {{{1, 0}, 0}, {{0, 1}, 0}, {{1, 1}, 2}});
  Totals(5, {1e-3L, -1e-4L});
  E.Step = 0.1L;
  EXPECT_THROW(CALC(E), EInvalidOp);
  EXPECT_EQ(E.ReuseFreeConc, 0);
  EXPECT_EQ(Notes(), "");
}

// Faults raised before the call are not the passes': they still leave at
// the first check point, whatever start the point takes.
TEST_F(ProtonationTest, FaultFromBeforeTheCallIsNotSwallowed) {
  const struct {
    const char* name;
    extended pH, step;
    int reuse;
  } cases[] = {{"reused start", 6.0L, 0.1L, -1}, {"analytic start", 6.0L, 0.3L, 0}, {"no analytic start", 11.5L, 0.3L, 0}};
  for (const auto& c : cases) {
    AtPh(c.pH, 1e-3L);
    E.Step = c.step;
    E.ReuseFreeConc = 0;
    CALC(E);
    E.ReuseFreeConc = c.reuse;
    volatile extended big = 1e4930L;
    big = big * big;
    EXPECT_THROW(CALC(E), EOverflow) << c.name;
    ClearFloatFaults();
  }
}

// Totals that no concentrations balance, though the negative proton total has
// a species to go to (M(OH), which would need more M than there is), and a
// point where Newton's undamped step runs away from both starts: the note,
// once, and the simplex fall-back's result; no fault leaves the call.
TEST_F(SpeciationTest, BothStartsFailingEndInTheNoteAndTheFallBack) {
  struct Case {
    const char* name;
    std::vector<Species> model;
    std::vector<extended> totals;
    byte mode;
    const char* note;
  };
  const char* const notConverged =
      "=== CALC ===\n"
      "Convergence is not reached for point    1 and max cycle number   999\n"
      "Mass balance is calculated by simplex method...\n";
  // A diprotic acid (HA 10.5, H2A 13.5, OH -13.78) at a pH near 10.
  const std::vector<Species> acid = {{{1, 0}, 0}, {{0, 1}, 0}, {{1, 1}, 10.5L}, {{1, 2}, 13.5L}, {{0, -1}, -13.78L}};
  const extended V = 0.2L * 19;
  const std::vector<extended> nearTen = {0.2L / (20 + V), (0.44L - 0.1L * V) / (20 + V)};
  // M and M(OH) only: the proton total -5e-3 asks for more M(OH) than the 1e-3 of M.
  const std::vector<Species> hydroxo = {{{1, 0}, 0}, {{0, 1}, 0}, {{1, -1}, -8}};
  const Case cases[] = {
      {"runaway step, simplex run", acid, nearTen, 2, notConverged},
      {"runaway step, gradient run", acid, nearTen, 1, notConverged},
      {"no balance, simplex run", hydroxo, {1e-3L, -5e-3L}, 2, nullptr},
  };
  for (const Case& c : cases) {
    E.NumReactants = 2;
    E.NumReagents = 2;
    E.NumSpecies = static_cast<byte>(c.model.size());
    for (std::size_t s = 0; s < c.model.size(); ++s) {
      for (int j = 1; j <= 2; ++j) E.Stoich(static_cast<int>(s) + 1, j) = static_cast<shortint>(c.model[s].nu[j - 1]);
      E.LgBeta[static_cast<int>(s) + 1] = c.model[s].lgBeta;
    }
    for (int i = 1; i <= 2; ++i) {
      E.ReagentSpecies[i] = static_cast<byte>(i);
      E.ReagentPurity[i] = 1;
      E.TotalConc(1, i) = c.totals[static_cast<std::size_t>(i) - 1];
    }
    E.CurPoint = 1;
    E.CalcMode = c.mode;
    E.Step = 0.3L;
    E.ReuseFreeConc = 0;
    E.SimplexFallbackNoted = 0;
    ASSERT_NO_THROW(CALC(E)) << c.name;
    EXPECT_EQ(E.SimplexFallbackNoted, 1) << c.name;
    const Table1<extended, MaxSpecies> result = E.SpeciesConc;
    SimplexMassBalance(E, 300);
    for (int s = 1; s <= E.NumSpecies; ++s) EXPECT_EQ(result[s], E.SpeciesConc[s]) << c.name << " C(" << s << ")";
    const std::string notes = Notes();
    EXPECT_EQ(test::CountOf(notes, "=== CALC ==="), 1u) << c.name;
    if (c.note != nullptr) {
      EXPECT_EQ(notes, Crlf(c.note)) << c.name;
    }
    E.OutFile.Rewrite();
  }
}

TEST_F(SpeciationTest, ExactStartReturnsAtTheBeginningOfPassTwo) {
  // One species, the reactant: C = exp(L). From L0 = ln T exactly one Newton
  // step d = (T - C0) / C0 is taken, then C is formed from L0 + d.
  Model(1, {{{1}, 0}});
  volatile extended runTime = 0.35L;  // not folded; exp(ln T) differs from T in its last bit
  const extended T = runTime;
  Totals(1, {T});
  const extended L0 = Ln(T);
  const extended C0 = Exp(L0);
  const extended L1 = L0 + (T - C0) / C0;
  const extended C1 = Exp(L1);
  ASSERT_NE(L1, L0);                  // a missing step would show
  ASSERT_NE(L1 + (T - C1) / C1, L1);  // and so would a second one
  E.ReuseFreeConc = -1;
  E.LnFreeConc[1] = L0;
  CALC(E);
  EXPECT_EQ(E.LnFreeConc[1], L1);
  EXPECT_EQ(E.SpeciesConc[1], C1);
}

TEST_F(SpeciationTest, FreeConcentrationOfExactlyOneConverges) {
  // M + L + ML with K = 1 and totals 2, 2: the solution is m = l = 1, L = 0,
  // where Tol |L| is no tolerance at all; the residual's rounding floor ends it.
  Model(2, {{{1, 0}, 0}, {{0, 1}, 0}, {{1, 1}, 0}});
  Totals(1, {2, 2});
  CALC(E);
  EXPECT_NEAR(E.SpeciesConc[1], 1, 4 * kEps);
  EXPECT_NEAR(E.SpeciesConc[3], 1, 4 * kEps);
  EXPECT_NEAR(E.LnFreeConc[1], 0, 4 * kEps);
  // A start exactly at the solution takes its zero step and stays there.
  E.ReuseFreeConc = -1;
  E.LnFreeConc[1] = E.LnFreeConc[2] = 0;
  CALC(E);
  EXPECT_EQ(E.LnFreeConc[1], 0.0L);
  EXPECT_EQ(E.LnFreeConc[2], 0.0L);
  EXPECT_EQ(E.SpeciesConc[3], 1.0L);
  EXPECT_EQ(E.SimplexFallbackNoted, 0);
  EXPECT_EQ(Notes(), "");
}

TEST_F(SpeciationTest, NearEquivalenceAResidualAtTheRoundingFloorConverges) {
  // Glycine (L, H, HL, H2L, OH) titrated to its first equivalence point: the
  // proton total is a small difference of large sums, and from the converged
  // solution of the same point the step stays a few rounding units above
  // Tol |L| for good. These points used to end in the simplex fall-back.
  Model(2, {{{1, 0}, 0}, {{0, 1}, 0}, {{1, 1}, 9.78L}, {{1, 2}, 12.13L}, {{0, -1}, -13.78L}});
  E.Step = 0.1L;
  for (extended TH : {0.0099589L, 0.0099694L, 0.0099869L, 0.0099944L}) {
    Totals(2, {0.01L, TH});
    E.ReuseFreeConc = 0;
    E.SimplexFallbackNoted = 0;
    CALC(E);  // analytic start; reuse is on from here
    ASSERT_EQ(E.ReuseFreeConc, -1);
    CALC(E);  // the same point again, from its own solution
    EXPECT_EQ(E.SimplexFallbackNoted, 0) << TH;
    EXPECT_LE(WorstClosure(), 1e-15L) << TH;
  }
  EXPECT_EQ(Notes(), "");
}

// ---------------------------------------------------------------------------
// Totals

TEST_F(SpeciationTest, PurityAppliesOnlyWhenItIsFitted) {
  // Reagent 1 is M, reagent 2 is ML (adds to both totals), reagent 3 is L.
  Model(2, {{{1, 0}, 0}, {{0, 1}, 0}, {{1, 1}, 2}});
  E.NumReagents = 3;
  E.ReagentSpecies[1] = 1;
  E.ReagentSpecies[2] = 3;
  E.ReagentSpecies[3] = 2;
  E.ReagentPurity[1] = 0.5L;
  E.FitPurity[1] = 0;  // not applied
  E.ReagentPurity[2] = 0.25L;
  E.FitPurity[2] = 1;
  E.ReagentPurity[3] = 0.75L;
  E.FitPurity[3] = 2;  // only 1 means fitted
  Totals(4, {1e-3L, 4e-3L, 2e-3L});
  CALC(E);
  EXPECT_EQ(E.ReactantTotal[1], 1e-3L + 4e-3L * 0.25L);
  EXPECT_EQ(E.ReactantTotal[2], 4e-3L * 0.25L + 2e-3L);
}

// ---------------------------------------------------------------------------
// Notes and the simplex fall-back

// The only species of reactant 2 vanishes (its exponential underflows to 0),
// so the Newton matrix is singular at once.
class FallbackTest : public SpeciationTest {
 protected:
  FallbackTest() { Model(2, {{{1, 0}, 0}, {{0, 1}, -6000}, {{1, 0}, 3}}); }
};

// The note shows the pass and the concentrations of the second attempt, the
// Newton pass from the short search, whose first concentrations are those the
// search ends with.
std::string SearchConcLine(Engine& E, int s) {
  return "  C(" + IntText(s, 2) + ") = " + SciText(E.SpeciesConc[s], 15);
}

TEST_F(FallbackTest, InconsistencyNoteIsWrittenOncePerRun) {
  Totals(3, {1e-3L, 1e-3L});
  SimplexMassBalance(E, 10);
  const std::string c1 = SearchConcLine(E, 1), c3 = SearchConcLine(E, 3);
  CALC(E);
  EXPECT_EQ(E.SimplexFallbackNoted, 1);
  // The simplex result: the centroid of its last pass, C from it.
  EXPECT_NEAR((E.SpeciesConc[1] + E.SpeciesConc[3]) / 1e-3L, 1, 1e-9L);
  EXPECT_EQ(E.SpeciesConc[1], Exp(E.LnFreeConc[1]));
  // A later point and the twin fall back silently.
  Totals(4, {2e-3L, 1e-3L});
  CALC(E);
  E.CalciReactants = 2;
  E.CalciSpecies = 3;
  E.PrevTotalConc(4, 1) = 1e-3L;
  E.PrevTotalConc(4, 2) = 1e-3L;
  CALCI(E);
  EXPECT_EQ(Notes(), Crlf("=== CALC ===\n"
                          "Mass balance equations are not consistent for point    3 and current "
                          "iteration   1\n"
                          "lgBETA( 1) =  0.000000E+0000" + c1 + "\n"
                          "lgBETA( 2) = -6.000000E+0003  C( 2) =  0.000000E+0000\n"
                          "lgBETA( 3) =  3.000000E+0000" + c3 + "\n"
                          "Mass balance is calculated by simplex method...\n"));
  // Not the analytic start's: H = 1 / (1/1e-3 + 1/1e-3), M from 1e-3 - 0.75 H.
  EXPECT_EQ(c1.find("6.250000E-0004"), std::string::npos) << c1;
}

TEST_F(FallbackTest, TwinNotesNameTheirProcedureAndPointZero) {
  // CALCI on its reduced set, without the species of reactant 2; point 0 is
  // shown in width 4.
  E.CalciReactants = 2;
  E.CalciSpecies = 1;
  E.PrevTotalConc(0, 1) = 1e-2L;
  E.PrevTotalConc(0, 2) = 1e-2L;
  E.CurPoint = 0;
  SimplexMassBalanceI(E, 10);
  const std::string c1 = "  C( 1) = " + SciText(E.PrevSpeciesConc[1], 15);
  CALCI(E);
  EXPECT_NEAR(E.PrevSpeciesConc[1], 1e-2L, 1e-7L);
  EXPECT_EQ(Notes(), Crlf("=== CALCI ===\n"
                          "Mass balance equations are not consistent for point    0 and current "
                          "iteration   1\n"
                          "lgBETA( 1) =  0.000000E+0000" + c1 + "\n"
                          "Mass balance is calculated by simplex method...\n"));
}

TEST_F(SpeciationTest, NonConvergenceNoteAfter999Passes) {
  // A negative total of a reactant without a negative coefficient has no
  // solution: no second attempt. From a reused start its residual drives the
  // logarithm down by about one per pass, and with a total this close to 0
  // no pass converges.
  Model(2, {{{1, 0}, 0}, {{0, 1}, 0}, {{1, 1}, 2}});
  Totals(12, {1e-3L, -1e-4000L});
  E.ReuseFreeConc = -1;
  E.LnFreeConc[1] = Ln(1e-3L);
  E.LnFreeConc[2] = Ln(1e-3L);
  CALC(E);
  EXPECT_EQ(E.SimplexFallbackNoted, 1);
  EXPECT_EQ(Notes(), Crlf("=== CALC ===\n"
                          "Convergence is not reached for point   12 and max cycle number   999\n"
                          "Mass balance is calculated by simplex method...\n"));
}

TEST_F(SpeciationTest, ZeroTotalIsReportedAndItsReactantIsAbsent) {
  // L has no negative coefficient: with its total 0 it is absent, ML holds
  // nothing, and M is solved alone (C = T). Its logarithm stays at the floor.
  Model(2, {{{1, 0}, 0}, {{0, 1}, 0}, {{1, 1}, 2}});
  Totals(5, {1e-3L, 0});
  E.Step = 0.1L;
  E.LnFreeConc[2] = -3;
  CALC(E);
  EXPECT_EQ(E.ReuseFreeConc, -1);  // as after any analytic start with Step < 0.17
  EXPECT_NEAR(E.SpeciesConc[1] / 1e-3L, 1, 4 * kEps);
  EXPECT_EQ(E.SpeciesConc[2], 0.0L);
  EXPECT_EQ(E.SpeciesConc[3], 0.0L);
  EXPECT_EQ(E.LnFreeConc[2], LnFreeConcFloor());
  // The twin, with M absent; and a start from the previous solution.
  E.CalciReactants = 2;
  E.CalciSpecies = 3;
  E.PrevTotalConc(5, 1) = 0;
  E.PrevTotalConc(5, 2) = 2e-3L;
  E.ReuseFreeConc = 0;
  CALCI(E);
  EXPECT_EQ(E.PrevSpeciesConc[1], 0.0L);
  EXPECT_NEAR(E.PrevSpeciesConc[2] / 2e-3L, 1, 4 * kEps);
  EXPECT_EQ(E.PrevSpeciesConc[3], 0.0L);
  CALC(E);  // reused: no zero-total line
  EXPECT_NEAR(E.SpeciesConc[1] / 1e-3L, 1, 4 * kEps);
  EXPECT_EQ(E.SimplexFallbackNoted, 0);
  EXPECT_EQ(Notes(), Crlf("Error in input of basis (Procedure CALC):  Co(2)= 0.000000E+0000\n"
                          "Error in input of basis (Procedure CALCI):  Co(1)= 0.000000E+0000\n"));
}

TEST_F(SpeciationTest, PointWithoutAnyReagentHoldsNothing) {
  Model(2, {{{1, 0}, 0}, {{0, 1}, 0}, {{1, 1}, 2}});
  Totals(6, {0, 0});
  E.LnFreeConc[1] = -7;
  E.LnFreeConc[2] = -8;
  for (int s = 1; s <= 3; ++s) E.SpeciesConc[s] = 1;
  CALC(E);
  for (int s = 1; s <= 3; ++s) EXPECT_EQ(E.SpeciesConc[s], 0.0L) << s;
  EXPECT_EQ(E.LnFreeConc[1], -7.0L);
  EXPECT_EQ(E.LnFreeConc[2], -8.0L);
  EXPECT_EQ(E.ReactantTotal[1], 0.0L);
  // A gradient run has no analytic start and so no zero-total lines.
  E.CalcMode = 1;
  CALC(E);
  EXPECT_EQ(E.LnFreeConc[1], -7.0L);
  // The next point starts finite again.
  E.CalcMode = 2;
  E.ReuseFreeConc = -1;
  Totals(7, {1e-3L, 1e-3L});
  CALC(E);
  EXPECT_LE(WorstClosure(), 4 * kEps);
  EXPECT_EQ(Notes(), Crlf("Error in input of basis (Procedure CALC):  Co(1)= 0.000000E+0000\n"
                          "Error in input of basis (Procedure CALC):  Co(2)= 0.000000E+0000\n"));
}

TEST_F(SpeciationTest, ModelWithoutReactantsHoldsNothing) {
  Model(0, {{{}, 2}});
  E.NumReagents = 0;
  E.CurPoint = 1;
  for (byte mode : {1, 2}) {
    E.CalcMode = mode;
    E.SpeciesConc[1] = 1;
    CALC(E);
    EXPECT_EQ(E.SpeciesConc[1], 0.0L);
  }
  // The solver's own pieces take n = 0 without touching anything.
  E.SolveVector[0] = E.SolveVector[1] = 3;
  CholeskySolve(E, 0);
  EXPECT_EQ(E.SolveError, 0);
  EXPECT_EQ(E.SolveVector[0], 3.0L);
  EXPECT_EQ(E.SolveVector[1], 3.0L);
  SimplexMassBalance(E, 10);
  EXPECT_NEAR(E.SpeciesConc[1], 100, 1e-15L);  // the constant alone
  EXPECT_EQ(Notes(), "");
}

// ---------------------------------------------------------------------------
// Models the tables allow at their edges

TEST_F(SpeciationTest, SpeciesThatAreOnlyTheReactantsEqualTheirTotals) {
  Model(2, {{{1, 0}, 0}, {{0, 1}, 1.5L}});
  Totals(1, {3e-3L, 4e-4L});
  E.SpeciesConc[1] = E.SpeciesConc[2] = 99;
  CALC(E);
  EXPECT_NEAR(E.SpeciesConc[1] / 3e-3L, 1, 4 * kEps);
  EXPECT_NEAR(E.SpeciesConc[2] / 4e-4L, 1, 4 * kEps);
  EXPECT_NEAR(E.LnFreeConc[2], Ln(4e-4L) - 1.5L * Ln(10.0L), 1e-17L);
  // The twin the same on its reduced set: one reactant, one species.
  E.CalciReactants = 1;
  E.CalciSpecies = 1;
  E.PrevTotalConc(1, 1) = 5e-3L;
  E.PrevSpeciesConc[1] = 99;
  CALCI(E);
  EXPECT_NEAR(E.PrevSpeciesConc[1] / 5e-3L, 1, 4 * kEps);
  EXPECT_NEAR(E.SpeciesConc[1] / 3e-3L, 1, 4 * kEps);  // CALC's tables untouched
  // The simplex solver searches such a model too.
  E.LnFreeConc[1] = E.LnFreeConc[2] = 0;
  SimplexMassBalance(E, 300);
  EXPECT_NEAR(E.SpeciesConc[1] / 3e-3L, 1, 1e-6L);
}

TEST_F(SpeciationTest, FiftyReactantsAreSolvedByNewtonAndByTheFallback) {
  // Fifty reactants, each with its own hydroxo-like dimer: every balance is
  // m_j + 2 K_j m_j^2 = T_j.
  E.NumReactants = 50;
  E.NumReagents = 50;
  E.NumSpecies = 100;
  for (int j = 1; j <= 50; ++j) {
    E.Stoich(j, j) = 1;
    E.Stoich(50 + j, j) = 2;
    E.LgBeta[j] = 0;
    E.LgBeta[50 + j] = 2 + 0.05L * j;
    E.ReagentSpecies[j] = static_cast<byte>(j);
    E.ReagentPurity[j] = 1;
    E.TotalConc(9, j) = 1e-3L * j;
  }
  E.CurPoint = 9;
  CALC(E);
  for (int j = 1; j <= 50; ++j) {
    const extended K = std::pow(10.0L, E.LgBeta[50 + j]), T = 1e-3L * j;
    const extended m = 2 * T / (1 + std::sqrt(1 + 8 * K * T));
    EXPECT_NEAR(E.SpeciesConc[j] / m, 1, 1e-15L) << j;
  }
  // The species of reactant 50 vanish: the fall-back searches all fifty dimensions.
  E.LgBeta[50] = E.LgBeta[100] = -6000;
  CALC(E);
  EXPECT_EQ(E.SimplexFallbackNoted, 1);
  EXPECT_TRUE(std::isfinite(E.LnFreeConc[50]));
}

}  // namespace
}  // namespace svx

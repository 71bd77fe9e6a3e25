/*
 * Checks the engine's observation model, parameter packing, objective and fit-flag validation by
 * filling an Engine E field by field and comparing the results with sums worked out by hand.
 * CalcProperty, CalcPrevProperty and CalcPointValue are compared with concentrations that are
 * either given directly or solved separately by SolveML. TransformParams mode 1 packs the flagged
 * quantities into FitVector as asinh(ParamScale·p), and mode 2 unpacks them with sinh and copies
 * values to tied quantities. CalcObjective unpacks, then forms the Hamilton R-factors.
 * CheckFitFlags rejects link flags whose flag div 10 names no packed quantity, and more than 255
 * flagged quantities.
 */
#include <cmath>
#include <string>

#include "Errors.h"
#include "MetalLigandSystem.h"
#include "Objective.h"
#include "TestSupport.h"

namespace svx {
namespace {

using test::AddBlock;
using test::EngineTest;
using test::SetUpMetalLigand;
using test::SolveML;

// Values formed by the same few operations agree to a few units of extended
// precision; values that pass through the speciation agree to its tolerance.
constexpr long double kTight = 1e-16L;
constexpr long double kSpeciation = 1e-13L;

// Relative check; the 1e-300 floor stops an expected value of 0 from demanding an exact zero
// difference, while still allowing almost no absolute error.
void ExpectRel(long double expected, long double actual, long double tol, const std::string& what = "") {
  EXPECT_LE(std::fabs(actual - expected), tol * std::fabs(expected) + 1e-300L)
      << what << ": expected " << static_cast<double>(expected) << ", got " << static_cast<double>(actual);
}

class ObservationModel : public EngineTest {};

TEST_F(ObservationModel, PropertyOfEveryDataTypeFromGivenConcentrations) {
  E.Ln10 = std::log(10.0L);
  E.NumSpecies = 3;
  E.NumBlocks = 1;
  // CurPoint picks which PointScale entry scales the sum, here index 7.
  E.CurPoint = 7;
  E.PointScale[7] = 2.5L;
  E.BlockOffset[1] = 0.1L;
  E.BlockParamA[1] = 4;
  const long double av[4] = {0, 10, 20, 30};
  // Species are 1-based, so av[0] is never read.
  for (int s = 1; s <= 3; ++s) E.AddValue(s, 1) = av[s];
  E.SpeciesConc[1] = 2e-3L;
  E.SpeciesConc[2] = 5e-4L;
  E.SpeciesConc[3] = 1e-3L;
  // Plain sum 10*2e-3 + 20*5e-4 + 30*1e-3 = 0.06.
  for (int type : {-1, 0, 2, 5, 6, 7}) {
    E.DataType[1] = static_cast<shortint>(type);
    // 2.5·0.06 + 0.1 = 0.25 for every listed type.
    ExpectRel(2.5L * 0.06L + 0.1L, CalcProperty(E, 1), kTight, "type " + std::to_string(type));
  }
  E.DataType[1] = 1;  // the sum times a
  // 2.5·4·0.06 + 0.1 = 0.7; BlockParamA is the factor a.
  ExpectRel(2.5L * 4 * 0.06L + 0.1L, CalcProperty(E, 1), kTight, "type 1");
  // Type 8: AV log10 C over the species with C > 0.
  E.DataType[1] = 8;
  E.SpeciesConc[2] = 0;
  ExpectRel(2.5L * (10 * std::log10(2e-3L) + 30 * std::log10(1e-3L)) + 0.1L, CalcProperty(E, 1), kTight, "type 8");
  // Zero and negative concentrations are both skipped, so the expectation does not change.
  E.SpeciesConc[2] = -1e-9L;
  ExpectRel(2.5L * (10 * std::log10(2e-3L) + 30 * std::log10(1e-3L)) + 0.1L, CalcProperty(E, 1), kTight,
            "type 8, negative");

  // The state before the addition: CalciSpecies species, PrevPointScale, no offset.
  E.CalciSpecies = 2;
  E.PrevPointScale[7] = 3;
  E.PrevSpeciesConc[1] = 1e-3L;
  E.PrevSpeciesConc[2] = 4e-3L;
  // Species 3 lies beyond CalciSpecies = 2, so this large value would show up if it were counted;
  // expected 3·(0.01 + 0.08) = 0.27.
  E.PrevSpeciesConc[3] = 7;
  ExpectRel(3 * (10 * 1e-3L + 20 * 4e-3L), CalcPrevProperty(E, 1), kTight, "prev");
}

// Eight blocks of three points each, one block per data type, give points 1..24; every expectation
// comes from an independent SolveML of the same totals.
TEST_F(ObservationModel, CalculatedValueOfEveryDataType) {
  SetUpMetalLigand(E, true);
  const long double lg3 = E.LgBeta[3], lg4 = E.LgBeta[4];
  const int types[8] = {-1, 0, 1, 2, 5, 6, 7, 8};
  int first = 1;
  for (int b = 1; b <= 8; ++b) {
    AddBlock(E, b, first, types[b - 1], {{2e-3L, 3e-3L}, {1e-3L, 4e-3L}, {5e-4L, 6e-3L}});
    // The additive values differ for every species and block, so using the wrong block's column
    // would show.
    for (int s = 1; s <= 4; ++s) E.AddValue(s, b) = 1.5L * s + b;
    E.BlockOffset[b] = 0.01L * b;
    first += 3;
  }
  // Blocks 3, 5 and 7 are the ones whose types are 1, 5 and 7 in types[].
  const int b1 = 3, b5 = 5, b7 = 7;
  E.BlockParamA[b1] = 0.8L;
  E.BlockFactor[b1] = 59.16L;
  E.BlockOffset[b1] = 1e-4L;
  E.BlockFactor[b7] = 0.35L;
  E.DiffY[b5] = 1;
  E.InitNumReactants[b5] = 2;
  E.InitNumSpecies[b5] = 3;
  for (int p = 1; p <= 24; ++p) {
    const int b = (p - 1) / 3 + 1;
    const int type = types[b - 1];
    // Types -1 and 2 divide by the first total concentration of the point.
    if (type == -1 || type == 2) E.PointScale[p] = 1 / E.TotalConc(p, 1);
    if (type == 0) E.PointScale[p] = 0.1L * p;
    if (type == 5 || type == 6) E.PointScale[p] = 20 + 0.5L * p;
    if (type == 7) E.PointScale[p] = E.BlockFactor[b];
  }
  for (int p = 13; p <= 15; ++p) {  // the type-5 block's states before each addition
    E.PrevPointScale[p] = 19.5L + 0.5L * p;
    E.PrevTotalConc(p, 1) = E.TotalConc(p, 1) * 1.1L;
    E.PrevTotalConc(p, 2) = E.TotalConc(p, 2) * 0.9L;
  }

  for (int p = 1; p <= 24; ++p) {
    const int b = (p - 1) / 3 + 1;
    const int i = p - 3 * (b - 1);
    const int type = types[b - 1];
    if (b == b5) E.ReuseFreeConc = -1;
    const long double Y = CalcPointValue(E, b, p, i);

    const test::MLConc c = SolveML(E.TotalConc(p, 1), E.TotalConc(p, 2), lg3, lg4, true);
    long double sum = 0;
    for (int s = 1; s <= 4; ++s) {
      // Type 8 sums AV·log10 C; every other type sums AV·C.
      sum += type == 8 ? E.AddValue(s, b) * std::log10(c.C[s]) : E.AddValue(s, b) * c.C[s];
    }
    if (type == 1) sum *= E.BlockParamA[b];
    const long double y = E.PointScale[p] * sum + E.BlockOffset[b];
    // For type 1, Ycalc is -factor·log10 of the property, not the property itself.
    long double expected = type == 1 ? -E.BlockFactor[b] * std::log10(y) : y;
    if (type == 5) {
      // First point: the initial solution without ML2; then the full set.
      const bool full = i >= 2;
      const test::MLConc cp = SolveML(E.PrevTotalConc(p, 1), E.PrevTotalConc(p, 2), lg3, lg4, full);
      long double prev = 0;
      for (int s = 1; s <= (full ? 4 : 3); ++s) prev += E.AddValue(s, b) * cp.C[s];
      // Type 5 is the property minus the previous state's property scaled by PrevPointScale, with
      // no offset.
      expected = y - E.PrevPointScale[p] * prev;
      EXPECT_EQ(E.CalciReactants, 2);
      EXPECT_EQ(E.CalciSpecies, full ? 4 : 3);
      EXPECT_EQ(E.ReuseFreeConc, i <= 2 ? 0 : -1) << "point " << i;
    }
    // The returned value is the property y for every type; only Ycalc differs by type.
    ExpectRel(y, Y, kSpeciation, "Y of type " + std::to_string(type));
    ExpectRel(expected, E.Ycalc[p], kSpeciation, "Ycalc of type " + std::to_string(type));
  }
}

// With a = 0, the type-1 property is just the offset, so log10 sees 0 and then -1.
TEST_F(ObservationModel, LogarithmOfANonPositiveTypeOnePropertyIsAFloatingPointFault) {
  SetUpMetalLigand(E, false);
  AddBlock(E, 1, 1, 1, {{2e-3L, 3e-3L}});
  E.AddValue(1, 1) = 1;
  E.BlockParamA[1] = 0;
  E.BlockOffset[1] = 0;
  // Starts from a cleared fault state, so each throw comes from the call under test.
  ClearFloatFaults();
  EXPECT_THROW(CalcPointValue(E, 1, 1, 1), EZeroDivide);
  E.BlockOffset[1] = -1;
  EXPECT_THROW(CalcPointValue(E, 1, 1, 1), EInvalidOp);
}

// Flag 1 packs a quantity; a flag of 10 or more ties it to the packed quantity numbered flag div
// 10; 7 div 10 is 0 and names nothing. Packing runs additive values by block and species, then
// lgBETA, block parameters and purities.
class TransformParamsTest : public EngineTest {
 protected:
  void SetUp() override {
    E.NumSpecies = 3;
    E.NumBlocks = 2;
    E.NumReagents = 2;
    E.DataType[1] = 0;
    E.DataType[2] = 1;
    E.FitAddValue(1, 1) = 1;  // k = 1
    E.AddValue(1, 1) = 1.5L;
    E.FitAddValue(3, 1) = 1;  // k = 2
    E.AddValue(3, 1) = -2e4L;
    E.FitAddValue(2, 1) = 20;  // tied to k = 2
    E.FitAddValue(2, 2) = 1;   // k = 3
    E.AddValue(2, 2) = 0;
    E.FitAddValue(3, 2) = 45;  // tied to k = 4, an lgBETA
    E.FitAddValue(1, 2) = 7;   // names nothing
    E.AddValue(1, 2) = 9;
    E.FitLgBeta[3] = 1;  // k = 4
    E.LgBeta[3] = 3.25L;
    E.FitLgBeta[2] = 2;  // neither packed nor tied
    E.LgBeta[2] = 1.75L;
    E.FitOffset[1] = 1;  // k = 5, the offset of a type-0 block
    E.BlockOffset[1] = 0.125L;
    E.FitOffset[2] = 1;  // k = 6, parameter a of the type-1 block
    E.BlockParamA[2] = 0.75L;
    E.BlockOffset[2] = -3;
    E.FitPurity[2] = 1;  // k = 7
    E.ReagentPurity[2] = 0.98L;
    E.FitPurity[1] = 3;
    E.ReagentPurity[1] = 1.02L;
  }
  // Indexed by k; entry 0 is unused.
  const long double packed_[8] = {0, 1.5L, -2e4L, 0, 3.25L, 0.125L, 0.75L, 0.98L};
};

TEST_F(TransformParamsTest, PacksInOrderAsInverseHyperbolicSine) {
  E.ParamScale = 1;
  TransformParams(E, 1);
  ASSERT_EQ(E.NFit, 7);
  for (int k = 1; k <= 7; ++k) ExpectRel(std::asinh(packed_[k]), E.FitVector[k], kTight, "k " + std::to_string(k));
  // asinh(0) is exactly 0, so AV(2,2) packs to an exact zero.
  EXPECT_EQ(E.FitVector[3], 0.0L);

  E.ParamScale = 2;
  TransformParams(E, 1);
  for (int k = 1; k <= 7; ++k)
    ExpectRel(std::asinh(2 * packed_[k]), E.FitVector[k], kTight, "scaled k " + std::to_string(k));

  E.FitVector[1] = 99;
  // Mode 3 leaves both FitVector and NFit untouched.
  TransformParams(E, 3);  // any other mode does nothing
  EXPECT_EQ(E.FitVector[1], 99.0L);
  EXPECT_EQ(E.NFit, 7);
}

TEST_F(TransformParamsTest, LargeNegativeValuesPackWithoutCancellation) {
  // ln(sqrt(x^2 + 1) + x) would cancel to ln(0) here; the odd symmetry of asinh keeps every digit.
  E.AddValue(1, 1) = -1e12L;
  E.ParamScale = 1;
  TransformParams(E, 1);
  ExpectRel(-std::asinh(1e12L), E.FitVector[1], kTight);
  TransformParams(E, 2);
  // The sinh round trip at 1e12 loses a little, hence the looser tolerance.
  ExpectRel(-1e12L, E.AddValue(1, 1), 1e-15L);
}

TEST_F(TransformParamsTest, UnpackingRestoresTheQuantitiesAndSetsTiedValues) {
  E.ParamScale = 1;
  TransformParams(E, 1);
  // Zeroing the packed quantities shows that mode 2 itself writes them from FitVector.
  E.AddValue(1, 1) = E.AddValue(3, 1) = E.AddValue(2, 2) = 0;
  E.LgBeta[3] = 0;
  E.BlockOffset[1] = 0;
  E.BlockParamA[2] = 0;
  E.ReagentPurity[2] = 0;
  // Unpacking recounts NFit rather than trusting the stored count.
  E.NFit = 0;
  TransformParams(E, 2);
  EXPECT_EQ(E.NFit, 7);
  ExpectRel(1.5L, E.AddValue(1, 1), kTight);
  ExpectRel(-2e4L, E.AddValue(3, 1), kTight);
  EXPECT_EQ(E.AddValue(2, 2), 0.0L);
  ExpectRel(3.25L, E.LgBeta[3], kTight);
  ExpectRel(0.125L, E.BlockOffset[1], kTight);
  ExpectRel(0.75L, E.BlockParamA[2], kTight);
  EXPECT_EQ(E.BlockOffset[2], -3.0L);  // a type-1 block fits a, never its offset
  ExpectRel(0.98L, E.ReagentPurity[2], kTight);
  // Tied values take their master's value; flags of 2 or more elsewhere change nothing.
  EXPECT_EQ(E.AddValue(2, 1), E.AddValue(3, 1));
  EXPECT_EQ(E.AddValue(3, 2), E.LgBeta[3]);
  EXPECT_EQ(E.AddValue(1, 2), 9.0L);
  EXPECT_EQ(E.LgBeta[2], 1.75L);
  EXPECT_EQ(E.ReagentPurity[1], 1.02L);

  // Unpacking is p = sinh(X), whatever ParamScale.
  E.ParamScale = 3;
  E.FitVector[4] = std::asinh(-2.5L);
  TransformParams(E, 2);
  ExpectRel(-2.5L, E.LgBeta[3], kTight);
  EXPECT_EQ(E.AddValue(3, 2), E.LgBeta[3]);
}

// Four type-0 blocks cover points 1-3, 4-5, 6-7 and 8-9.
class ObjectiveTest : public EngineTest {
 protected:
  // Additive values of 0 make Ycalc the block offset at every point.
  void SetUp() override {
    SetUpMetalLigand(E, false);
    AddBlock(E, 1, 1, 0, {{2e-3L, 2e-3L}, {6e-3L, 6e-3L}, {2e-2L, 2e-2L}});
    AddBlock(E, 2, 4, 0, {{2e-3L, 2e-3L}, {6e-3L, 6e-3L}});
    AddBlock(E, 3, 6, 0, {{2e-3L, 2e-3L}, {6e-3L, 6e-3L}});
    AddBlock(E, 4, 8, 0, {{2e-3L, 2e-3L}, {6e-3L, 6e-3L}});
    // Index 0 is unused; points 8 and 9 are the fourth block's zeros.
    const long double y[10] = {0, 1.5L, 0.5L, 2, 3, 4, 2, 3, 0, 0};
    for (int p = 1; p <= 9; ++p) E.Yexp[p] = y[p];
    E.BlockOffset[1] = 1;
    E.BlockOffset[2] = 0;
    E.BlockWeight[2] = 0;
    E.BlockOffset[3] = 2;
    E.BlockWeight[3] = 2;
    E.BlockOffset[4] = 0.5L;  // its experimental values are all 0
  }
};

TEST_F(ObjectiveTest, HamiltonRFactorsOfBlocksAndSystem) {
  E.TotalRFactor = 12.5L;
  // The old TotalRFactor is copied to PrevRFactor before the new one is formed.
  CalcObjective(E);
  EXPECT_EQ(E.PrevRFactor, 12.5L);
  // SSR: 0.25 + 0.25 + 1; 9 + 16; 0 + 1; 0.25 + 0.25. SY2: 6.5; 25; 13; 0.
  ExpectRel(100 * std::sqrt(1.5L / 6.5L), E.BlockRFactor[1], kTight);
  ExpectRel(100, E.BlockRFactor[2], kTight);  // weight 0 keeps its own R-factor
  ExpectRel(100 * std::sqrt(1 / 13.0L), E.BlockRFactor[3], kTight);
  EXPECT_EQ(E.BlockRFactor[4], 0.0L);  // no defined R-factor
  // Block 2 has weight 0 and adds nothing; blocks 1 and 4 count once and block 3 counts twice.
  ExpectRel(1.5L + 2 * 1 + 0.5L, E.WeightedSSR, kTight);
  // Total R uses the weighted SSR over the weighted SY2: 4/(6.5 + 2·13); block 4 adds no SY2.
  ExpectRel(100 * std::sqrt(4 / (6.5L + 2 * 13)), E.TotalRFactor, kTight);

  const long double first = E.TotalRFactor;
  E.BlockOffset[1] = 1.25L;
  CalcObjective(E);
  EXPECT_EQ(E.PrevRFactor, first);
  EXPECT_NE(E.TotalRFactor, first);
}

TEST_F(ObjectiveTest, SystemWhoseExperimentalValuesAreAllZero) {
  // Every SY2 is 0, so every R-factor is 0, but the residuals are still summed.
  for (int p = 1; p <= 9; ++p) E.Yexp[p] = 0;
  CalcObjective(E);
  for (int b = 1; b <= 4; ++b) EXPECT_EQ(E.BlockRFactor[b], 0.0L);
  EXPECT_EQ(E.TotalRFactor, 0.0L);
  // Each residual is the block offset: 3·1², none for weight 0, 2·(2·2²), 2·0.5².
  ExpectRel(3 + 0 + 2 * 8 + 0.5L, E.WeightedSSR, kTight);
}

// Fo(1) of a type-0 block is its offset, which is then Ycalc at each of its points.
TEST_F(ObjectiveTest, UnpacksBeforeItCalculates) {
  E.FitOffset[1] = 1;
  E.ParamScale = 1;
  TransformParams(E, 1);
  E.FitVector[1] = std::asinh(1.0L / 3);
  CalcObjective(E);
  ExpectRel(1.0L / 3, E.BlockOffset[1], kTight);
  ExpectRel(1.0L / 3, E.Ycalc[2], kTight);
}

// Quantities 1 to 3 are AV(1,1), lgBETA(3) and Fo(2).
class CheckFitFlagsTest : public EngineTest {
 protected:
  void SetUp() override {
    E.NumSpecies = 4;
    E.NumBlocks = 3;
    E.NumReagents = 2;
    E.FitAddValue(1, 1) = 1;
    E.FitLgBeta[3] = 1;
    E.FitOffset[2] = 1;
    E.FitPurity[1] = 1;  // quantity 4, which has no Jacobian column
  }
};

TEST_F(CheckFitFlagsTest, LinksToQuantitiesWithAColumnPass) {
  // 10, 25 and 39 name quantities 1, 2 and 3.
  E.FitAddValue(2, 1) = 10;
  E.FitAddValue(3, 3) = 25;
  E.FitAddValue(4, 2) = 39;
  EXPECT_TRUE(CheckFitFlags(E));
  EXPECT_TRUE(host_.Boxes.empty());
  EXPECT_EQ(E.ErrCode, 0);
}

TEST_F(CheckFitFlagsTest, LinksThatNameNoFittedQuantityAreRefused) {
  struct Case {
    int s, b, flag;
    const char* text;
  };
  const Case cases[] = {
      {2, 1, 5,
       "Incorrect link of additive value AV(2,1): flag 5 - the number of the fitted parameter (flag div 10) is 0."},
      {4, 3, 40,
       "Incorrect link of additive value AV(4,3): flag 40 - no fitted additive value, lgBETA or block parameter "
       "has the number 4 (there are 3)."},
      {3, 2, 255,
       "Incorrect link of additive value AV(3,2): flag 255 - no fitted additive value, lgBETA or block parameter "
       "has the number 25 (there are 3)."},
  };
  for (const Case& c : cases) {
    host_.Boxes.clear();
    E.ErrCode = 0;
    E.FitAddValue(c.s, c.b) = static_cast<byte>(c.flag);
    EXPECT_FALSE(CheckFitFlags(E));
    ASSERT_EQ(host_.Boxes.size(), 1u);
    EXPECT_EQ(host_.Boxes[0].Caption, "Input Experimental Data");
    EXPECT_EQ(host_.Boxes[0].Kind, MsgKind::Error);
    EXPECT_EQ(host_.Boxes[0].Text, c.text);
    EXPECT_EQ(E.ErrCode, 1);
    // The flag is reset so that the next case has only its own bad link.
    E.FitAddValue(c.s, c.b) = 0;
  }
}

TEST_F(CheckFitFlagsTest, AtMost255FlaggedQuantities) {
  // Flags of all four kinds: 190 additive values, 62 lgBETA, 1 offset, 2 purities.
  E.NumSpecies = 64;
  // 3 blocks times 63 species gives 189 additive values, plus AV(1,1) makes 190.
  for (int b = 1; b <= 3; ++b) {
    for (int s = 2; s <= 64; ++s) E.FitAddValue(s, b) = 1;
  }
  for (int s = 2; s <= 64; ++s) E.FitLgBeta[s] = s == 3 ? 1 : 0;
  for (int s = 4; s <= 64; ++s) E.FitLgBeta[s] = 1;
  E.FitPurity[2] = 1;
  EXPECT_TRUE(CheckFitFlags(E));  // 255
  // One more flag makes 256, which CheckFitFlags rejects with a single error box.
  E.FitLgBeta[2] = 1;             // 256
  EXPECT_FALSE(CheckFitFlags(E));
  ASSERT_EQ(host_.Boxes.size(), 1u);
  EXPECT_EQ(host_.Boxes[0].Caption, "Input Experimental Data");
  EXPECT_EQ(host_.Boxes[0].Text, "Too many fitted parameters: 256 - it is more than 255");
  EXPECT_EQ(E.ErrCode, 1);
  // The packing refuses such a system too, rather than overrun the byte count.
  E.ParamScale = 1;
  EXPECT_THROW(TransformParams(E, 1), ERangeError);
}

}  // namespace
}  // namespace svx

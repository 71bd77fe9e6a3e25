/*
 * Computes the calculated values and the R-factor objective, and moves the fitted quantities
 * between the model and FitVector. TransformParams(E, 1) packs each quantity flagged 1 through
 * asinh in a fixed order: additive values block by block, then lgBETA, block parameters and
 * purities. TransformParams(E, 2) unpacks them with sinh and fills linked additive values from the
 * slot their flag names. CalcObjective unpacks FitVector first and then walks every block's points
 * in order through CalcPointValue, which runs CALC (and CALCI for difference blocks) before
 * CalcProperty. CheckFitFlags checks the counts and links when a system is read.
 */
#include "Objective.h"

#include <cmath>
#include <string>

#include "Errors.h"
#include "ExpLn.h"
#include "NumText.h"
#include "Speciation.h"

namespace svx {

namespace {

// Counts of the quantities flagged with 1, by kind, in packing order.
struct FlagCounts {
  int AddValues = 0;
  int LgBetas = 0;
  int BlockParams = 0;
  int Purities = 0;
  // Links may name only slots 1..WithColumn, because purities are packed after the other three
  // kinds.
  int WithColumn() const { return AddValues + LgBetas + BlockParams; }
  int All() const { return WithColumn() + Purities; }
};

FlagCounts CountFlags(const Engine& E) {
  FlagCounts c;
  for (int b = 1; b <= E.NumBlocks; ++b) {
    for (int s = 1; s <= E.NumSpecies; ++s) {
      if (E.FitAddValue(s, b) == 1) ++c.AddValues;
    }
  }
  for (int s = 1; s <= E.NumSpecies; ++s) {
    if (E.FitLgBeta[s] == 1) ++c.LgBetas;
  }
  for (int b = 1; b <= E.NumBlocks; ++b) {
    if (E.FitOffset[b] == 1) ++c.BlockParams;
  }
  for (int i = 1; i <= E.NumReagents; ++i) {
    if (E.FitPurity[i] == 1) ++c.Purities;
  }
  return c;
}

// asinh(x) by ln(sqrt(x^2 + 1) + x), taken at |x| so that a large negative
// value does not cancel to ln(0).
extended PackValue(extended x) {
  const extended a = std::fabs(x);
  const extended v = Ln(std::sqrt(a * a + 1) + a);
  return x < 0 ? -v : v;
}

// This is sinh, the inverse of PackValue: PackValue(0.5) = ln(1.118 + 0.5) = 0.4812, and
// UnpackValue(0.4812) gives 0.5 back.
extended UnpackValue(extended x) { return (Exp(x) - Exp(-x)) * 0.5L; }

// The block parameter that FitOffset[b] flags.
extended& BlockParam(Engine& E, int b) { return E.DataType[b] == 1 ? E.BlockParamA[b] : E.BlockOffset[b]; }

}  // namespace

// SpeciesConc must already be solved for CurPoint. Type 8 sums AddValue·log10(c) and skips species
// whose concentration is not positive; the other types sum c·AddValue.
extended CalcProperty(Engine& E, word b) {
  extended sum = 0;
  if (E.DataType[b] == 8) {
    for (int s = 1; s <= E.NumSpecies; ++s) {
      const extended c = E.SpeciesConc[s];
      if (c > 0) sum += E.AddValue(s, b) * Ln(c) / E.Ln10;
    }
  } else {
    for (int s = 1; s <= E.NumSpecies; ++s) sum += E.SpeciesConc[s] * E.AddValue(s, b);
  }
  if (E.DataType[b] == 1) sum *= E.BlockParamA[b];
  return E.PointScale[E.CurPoint] * sum + E.BlockOffset[b];
}

// Only the first CalciSpecies species are used. Neither the offset, the type-1 factor nor the
// type-8 log form is applied.
extended CalcPrevProperty(Engine& E, word b) {
  extended sum = 0;
  for (int s = 1; s <= E.CalciSpecies; ++s) sum += E.PrevSpeciesConc[s] * E.AddValue(s, b);
  return E.PrevPointScale[E.CurPoint] * sum;
}

extended CalcPointValue(Engine& E, int b, int p, int i) {
  const word block = static_cast<word>(b);
  E.CurPoint = static_cast<word>(p);
  CALC(E);
  const extended Y = CalcProperty(E, block);
  E.Ycalc[p] = Y;
  if (E.DataType[b] == 1) E.Ycalc[p] = -E.BlockFactor[b] * Ln(Y) / E.Ln10;
  if (E.DiffY[b] == 1) {
    // The state before the first addition is the initial solution with its own
    // reactant and species sets; from the second point on it is the previous point.
    if (E.DataType[b] == 5 && i == 1) {
      // CalciReactants and CalciSpecies keep their values between calls. Point i = 1 sets the
      // initial sets, i = 2 restores the full ones, and later points keep those. A type-5 block's
      // points must therefore be evaluated in order from i = 1.
      E.CalciReactants = E.InitNumReactants[b];
      E.CalciSpecies = E.InitNumSpecies[b];
      E.ReuseFreeConc = 0;
    } else if (E.DataType[b] == 5 && i == 2) {
      E.CalciReactants = E.NumReactants;
      E.CalciSpecies = E.NumSpecies;
      E.ReuseFreeConc = 0;
    }
    CALCI(E);
    E.Ycalc[p] = Y - CalcPrevProperty(E, block);
  }
  CheckFloatFaults();
  return Y;
}

void TransformParams(Engine& E, byte mode) {
  if (mode != 1 && mode != 2) return;
  const FlagCounts counts = CountFlags(E);
  // NFit and the link numbers are bytes; CheckFitFlags refuses such a system
  // when it is read, so this only guards the tables.
  if (counts.All() > MaxFitted) throw ERangeError();

  int k = 0;
  if (mode == 1) {
    // Each packed slot is asinh(ParamScale·value), while unpacking applies no scale. Both callers
    // shown set ParamScale to 1 before packing.
    const extended S = E.ParamScale;
    auto pack = [&](extended value) { E.FitVector[++k] = PackValue(S * value); };
    for (int b = 1; b <= E.NumBlocks; ++b) {
      for (int s = 1; s <= E.NumSpecies; ++s) {
        if (E.FitAddValue(s, b) == 1) pack(E.AddValue(s, b));
      }
    }
    for (int s = 1; s <= E.NumSpecies; ++s) {
      if (E.FitLgBeta[s] == 1) pack(E.LgBeta[s]);
    }
    for (int b = 1; b <= E.NumBlocks; ++b) {
      if (E.FitOffset[b] == 1) pack(BlockParam(E, b));
    }
    for (int i = 1; i <= E.NumReagents; ++i) {
      if (E.FitPurity[i] == 1) pack(E.ReagentPurity[i]);
    }
  } else {
    for (int b = 1; b <= E.NumBlocks; ++b) {
      for (int s = 1; s <= E.NumSpecies; ++s) {
        const byte flag = E.FitAddValue(s, b);
        if (flag == 1) {
          E.AddValue(s, b) = UnpackValue(E.FitVector[++k]);
        } else if (flag >= 2) {
          // A link that names no packed quantity leaves the value as it is.
          const int m = flag / 10;
          if (m >= 1 && m <= counts.All()) E.AddValue(s, b) = UnpackValue(E.FitVector[m]);
        }
      }
    }
    for (int s = 1; s <= E.NumSpecies; ++s) {
      if (E.FitLgBeta[s] == 1) E.LgBeta[s] = UnpackValue(E.FitVector[++k]);
    }
    for (int b = 1; b <= E.NumBlocks; ++b) {
      if (E.FitOffset[b] == 1) BlockParam(E, b) = UnpackValue(E.FitVector[++k]);
    }
    for (int i = 1; i <= E.NumReagents; ++i) {
      if (E.FitPurity[i] == 1) E.ReagentPurity[i] = UnpackValue(E.FitVector[++k]);
    }
  }
  // k counts only quantities flagged 1, so NFit equals counts.All() in both modes.
  E.NFit = static_cast<byte>(k);
  CheckFloatFaults();
}

void CalcObjective(Engine& E) {
  ClearFloatFaults();
  E.PrevRFactor = E.TotalRFactor;
  TransformParams(E, 2);
  extended weightedSSR = 0;
  extended weightedSY2 = 0;
  // p runs on across blocks, so Yexp and Ycalc hold block 1's points first, then block 2's.
  int p = 0;
  for (int b = 1; b <= E.NumBlocks; ++b) {
    extended ssr = 0;
    extended sy2 = 0;
    for (int i = 1; i <= E.BlockPoints[b]; ++i) {
      ++p;
      CalcPointValue(E, b, p, i);
      // Yexp of 1 and 2 against Ycalc of 1.1 and 1.9 give ssr 0.02, sy2 5 and a block R-factor of
      // 100·sqrt(0.004), about 6.32.
      const extended r = E.Yexp[p] - E.Ycalc[p];
      ssr += r * r;
      sy2 += E.Yexp[p] * E.Yexp[p];
    }
    // Hamilton's R-factor is undefined for a block whose experimental values
    // are all 0; it is reported as 0 and adds nothing to the total's denominator.
    E.BlockRFactor[b] = sy2 > 0 ? 100 * std::sqrt(ssr / sy2) : 0;
    weightedSSR += E.BlockWeight[b] * ssr;
    weightedSY2 += E.BlockWeight[b] * sy2;
  }
  E.WeightedSSR = weightedSSR;
  // Each block's sums are weighted by BlockWeight before the division, so the total is not an
  // average of the block R-factors.
  E.TotalRFactor = weightedSY2 > 0 ? 100 * std::sqrt(weightedSSR / weightedSY2) : 0;
  CheckFloatFaults();
}

bool CheckFitFlags(Engine& E) {
  const FlagCounts counts = CountFlags(E);
  if (counts.All() > MaxFitted) {
    ShowErrorBox(E, "Input Experimental Data",
                 "Too many fitted parameters: " + IntText(counts.All()) + " - it is more than " + IntText(MaxFitted));
    E.ErrCode = 1;
    return false;
  }
  for (int b = 1; b <= E.NumBlocks; ++b) {
    for (int s = 1; s <= E.NumSpecies; ++s) {
      const int flag = E.FitAddValue(s, b);
      if (flag < 2) continue;
      const int m = flag / 10;
      // With five packed additive values, lgBETA and block parameters, flag 25 names the second of
      // them, and flag 65 is refused.
      if (m >= 1 && m <= counts.WithColumn()) continue;
      std::string text =
          "Incorrect link of additive value AV(" + IntText(s) + "," + IntText(b) + "): flag " + IntText(flag);
      if (m == 0) {
        text += " - the number of the fitted parameter (flag div 10) is 0.";
      } else {
        text += " - no fitted additive value, lgBETA or block parameter has the number " + IntText(m) + " (there are " +
                IntText(counts.WithColumn()) + ").";
      }
      ShowErrorBox(E, "Input Experimental Data", text);
      E.ErrCode = 1;
      return false;
    }
  }
  return true;
}

}  // namespace svx

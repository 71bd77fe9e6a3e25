// One-by-one fitting cycles: every flagged quantity is fitted alone, the others
// held fixed, cycle after cycle until the R-factor settles; then the flags get
// their values back.
#pragma once

#include <functional>

#include "Model.h"

namespace svx {

// The flags that were exactly 1 when the fit phase began (1), all others 0.
struct OneByOneFlags {
  Table2<byte, MaxSpecies, MaxBlocks> AddValue;
  Table1<byte, MaxSpecies> LgBeta;
  Table1<byte, MaxBlocks> Offset;
  integer NVar = 0;
};

// Saves the flags of additive values, lgBETA and block parameters and counts
// the quantities that take part (purities and links never do).
void SaveOneByOneFlags(Engine& E, OneByOneFlags& saved);

// The cycles. `singleFit` fits the one quantity whose flag is set (the
// method's own single fit); it runs once per quantity per cycle. Cycles that a
// cancel cut short end with a line that says so (gradient cycles only when
// their R-factor had not settled, since a gradient fit is never cut itself).
void RunOneByOneCycles(Engine& E, const OneByOneFlags& saved, const std::function<void()>& singleFit);

// Every flag of the three lists := 1 where it was saved as 1, else 0.
void RestoreOneByOneFlags(Engine& E, const OneByOneFlags& saved);

// The single fit of the simplex and Monte Carlo methods: the one quantity and
// every flagged purity packed, fitted by `fit`, and unpacked.
void PackedSingleFit(Engine& E, const std::function<void(Engine&)>& fit);

}  // namespace svx

#include "OneByOne.h"

#include <cmath>

#include "Errors.h"
#include "NumText.h"
#include "Objective.h"

namespace svx {

namespace {

// Calls `visit(flag, saved)` for every quantity of the three lists in the
// packing order: additive values (block outer, species inner), lgBETA, block
// parameters.
template <class Saved, class Visit>
void ForEachQuantity(Engine& E, Saved& saved, Visit visit) {
  for (int b = 1; b <= E.NumBlocks; ++b) {
    for (int s = 1; s <= E.NumSpecies; ++s) visit(E.FitAddValue(s, b), saved.AddValue(s, b));
  }
  for (int s = 1; s <= E.NumSpecies; ++s) visit(E.FitLgBeta[s], saved.LgBeta[s]);
  for (int b = 1; b <= E.NumBlocks; ++b) visit(E.FitOffset[b], saved.Offset[b]);
}

}  // namespace

void SaveOneByOneFlags(Engine& E, OneByOneFlags& saved) {
  saved.NVar = 0;
  ForEachQuantity(E, saved, [&](byte& flag, byte& keep) {
    keep = flag == 1 ? 1 : 0;
    saved.NVar += keep;
  });
}

void RunOneByOneCycles(Engine& E, const OneByOneFlags& saved, const std::function<void()>& singleFit) {
  for (integer cycle = 1;; ++cycle) {
    E.host().ProcessMessages();
    extended savedRF = 0;
    for (integer v = 1; v <= saved.NVar; ++v) {
      integer k = 0;
      ForEachQuantity(E, saved, [&](byte& flag, const byte& kept) {
        k += kept;
        flag = (kept == 1 && k == v) ? 1 : 0;
      });
      savedRF = E.TotalRFactor;
      E.TotalRFactor = 0;
      singleFit();
      ++E.OneByOneCycles;
    }
    // The change over the last single fit of the cycle; not a number also stops.
    const extended change = std::fabs(E.TotalRFactor - savedRF);
    const bool settled = !(change > static_cast<extended>(E.DeltaRF));
    if (E.CancelRequested != 0) {
      // Gradient fits run to their end, so their cycles were cut short only
      // when the R-factor had not settled, and this line alone tells of it.
      // The other methods' fits stop at the cancel: the change they leave
      // says nothing of where the cycles would have ended.
      if (E.CalcMode != 1 || !settled) {
        CheckFloatFaults();
        E.OutFile.WriteLn("One-by-one cycles cancelled by the user after cycle " + IntText(cycle) + " (" +
                          IntText(static_cast<long long>(cycle) * saved.NVar) + " single fits).");
      }
      return;
    }
    if (settled) return;
  }
}

void RestoreOneByOneFlags(Engine& E, const OneByOneFlags& saved) {
  ForEachQuantity(E, saved, [](byte& flag, const byte& kept) { flag = kept == 1 ? 1 : 0; });
}

void PackedSingleFit(Engine& E, const std::function<void(Engine&)>& fit) {
  E.ParamScale = 1;
  TransformParams(E, 1);
  E.StageIncomplete = 1;
  fit(E);
  TransformParams(E, 2);
}

}  // namespace svx

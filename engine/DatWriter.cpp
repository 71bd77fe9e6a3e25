/*
 * Writes the current system as text that ReadDat can read back, item for item in the reader's
 * order. The header counts come first, then per-block points, types and offset/factor/weight,
 * stoichiometric rows and reagents. Block data follows by type, then model values and flags, Step
 * and Eps, and closing items for types 0 and 1. The system count and title line come before these,
 * ahead of what ReadDat itself reads. ListOut ends each item with a comma and wraps long lists,
 * and the reader treats line breaks and commas alike as separators.
 */
#include "DatWriter.h"

#include <string>

#include "NumText.h"

namespace svx {

namespace {

std::string Int3(long long n) { return IntText(n, 3); }
std::string Real(extended x) { return SciText(x, 15); }

// Items of one list, each followed by ","; a line break after every
// `every`-th item, counted from the start of the list.
class ListOut {
 public:
  // Each list gets its own counter, so wrapping restarts per list. With every = 10, breaks follow
  // items 10, 20 and so on; every = 0 never breaks.
  ListOut(TextFile& f, int every) : f_(f), every_(every) {}
  void Item(const std::string& text) {
    f_.Write(text);
    f_.Write(",");
    if (every_ > 0 && ++count_ % every_ == 0) f_.WriteLn();
  }

 private:
  TextFile& f_;
  int every_;
  int count_ = 0;
};

constexpr int kItemsPerLine = 10;
constexpr int kBlocksPerLine = 5;
constexpr int kNoBreak = 0;

bool IsTitrationType(int t) { return t == 1 || t == 2 || t == 5 || t == 6 || t == 7 || t == 8; }

}  // namespace

void WriteDat(Engine& E) {
  TextFile& f = E.CurOutFile;
  const int nr = E.NumReactants, ns = E.NumSpecies, nb = E.NumBlocks, ng = E.NumReagents;

  f.WriteLn(IntText(E.NumSystems, 5));
  f.WriteLn(E.SystemTitle);
  f.WriteLn(IntText(E.NumCalcModels, 5) + "," + Int3(E.DatHeaderCode));
  f.WriteLn(Int3(nr) + "," + Int3(ns) + "," + Int3(nb));

  {
    ListOut points(f, kItemsPerLine);
    for (int b = 1; b <= nb; ++b) points.Item(Int3(E.BlockPoints[b]));
    // The type list follows the point list without a line break between them, and the reader does
    // not depend on where lines break.
    ListOut types(f, kItemsPerLine);
    for (int b = 1; b <= nb; ++b) types.Item(Int3(E.DataType[b]));
    f.WriteLn();
  }

  for (int b = 1; b <= nb; ++b) {
    // Three reals per block, with a break after every fifth block.
    f.Write(Real(E.BlockOffset[b]) + "," + Real(E.BlockFactor[b]) + "," + Real(E.BlockWeight[b]) + ",");
    if (b % kBlocksPerLine == 0) f.WriteLn();
  }
  f.WriteLn();

  for (int i = 1; i <= ns; ++i) {
    ListOut row(f, kItemsPerLine);
    for (int j = 1; j <= nr; ++j) row.Item(Int3(E.Stoich(i, j)));
    f.WriteLn();
  }

  f.WriteLn(Int3(ng));
  {
    // Reagent species and print controls each go on one unbroken line.
    ListOut species(f, kNoBreak);
    for (int r = 1; r <= ng; ++r) species.Item(Int3(E.ReagentSpecies[r]));
    f.WriteLn();
    ListOut print(f, kNoBreak);
    for (int j = 1; j <= nr; ++j) print.Item(Int3(E.PrintControl[j]));
    f.WriteLn();
  }

  // Type-2 blocks carry titration data like the other titration types, so
  // that the text reads back as it was.
  int first = 1;
  for (int b = 1; b <= nb; ++b) {
    const int n = E.BlockPoints[b];
    const int t = E.DataType[b];
    if (IsTitrationType(t)) {
      ListOut init(f, kItemsPerLine);
      for (int r = 1; r <= ng; ++r) init.Item(Real(E.ReagentInitConc[r]));
      f.WriteLn(Real(E.InitVolume));
      ListOut titrant(f, kItemsPerLine);
      for (int r = 1; r <= ng; ++r) titrant.Item(Real(E.ReagentTitrantConc[r]));
      f.WriteLn();
      ListOut volumes(f, kItemsPerLine);
      for (int p = first; p < first + n; ++p) volumes.Item(Real(E.AddedVolume[p]));
      f.WriteLn();
      ListOut values(f, kItemsPerLine);
      for (int p = first; p < first + n; ++p) values.Item(Real(E.Yexp[p]));
      f.WriteLn();
      // Only types 5 and 6 carry the two counts before the first addition, matching
      // ReadTitrationBlock.
      if (t == 5 || t == 6) f.WriteLn(Int3(E.InitNumReactants[b]) + "," + Int3(E.InitNumSpecies[b]) + ",");
    } else if (t == -1 || t == 0) {
      ListOut values(f, kItemsPerLine);
      for (int p = first; p < first + n; ++p) values.Item(Real(E.Yexp[p]));
      f.WriteLn();
      for (int r = 1; r <= ng; ++r) {
        ListOut conc(f, kItemsPerLine);
        for (int p = first; p < first + n; ++p) conc.Item(Real(E.TotalConc(p, r)));
        f.WriteLn();
      }
    }
    first += n;
  }

  for (int b = 1; b <= nb; ++b) {
    ListOut values(f, kItemsPerLine);
    for (int i = 1; i <= ns; ++i) values.Item(Real(E.AddValue(i, b)));
    f.WriteLn();
    ListOut flags(f, kItemsPerLine);
    for (int i = 1; i <= ns; ++i) flags.Item(Int3(E.FitAddValue(i, b)));
    f.WriteLn();
  }

  {
    ListOut beta(f, kItemsPerLine);
    for (int i = 1; i <= ns; ++i) beta.Item(Real(E.LgBeta[i]));
    f.WriteLn();
    ListOut flags(f, kItemsPerLine);
    for (int i = 1; i <= ns; ++i) flags.Item(Int3(E.FitLgBeta[i]));
    f.WriteLn();
    ListOut offsets(f, kItemsPerLine);
    for (int b = 1; b <= nb; ++b) offsets.Item(Int3(E.FitOffset[b]));
    f.WriteLn();
  }

  f.WriteLn(Real(E.Step) + "," + Real(E.Eps));

  // Only types 0 and 1 have closing items; the reader derives the scales of the other types.
  first = 1;
  for (int b = 1; b <= nb; ++b) {
    const int n = E.BlockPoints[b];
    if (E.DataType[b] == 0) {
      ListOut scale(f, kItemsPerLine);
      for (int p = first; p < first + n; ++p) scale.Item(Real(E.PointScale[p]));
      f.WriteLn();
    } else if (E.DataType[b] == 1) {
      f.WriteLn(Real(E.BlockParamA[b]));
    }
    first += n;
  }
}

}  // namespace svx

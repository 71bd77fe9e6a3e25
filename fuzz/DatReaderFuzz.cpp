// libFuzzer target: arbitrary bytes as the input copy of a DAT run, read the
// way the run driver reads it (system count, title, then one system).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "DatReader.h"
#include "FuzzSupport.h"
#include "NumText.h"

namespace svx::fuzz {
namespace {

struct Fixture {
  PrivateFolder dir;
  CountingHost host{dir.path().string()};
  std::unique_ptr<Engine> engine = std::make_unique<Engine>();
  std::string input = dir.file("CURRENT.DA~");
  std::string echo = dir.file("INIT_INP.TMP");

  Fixture() { engine->Host = &host; }
};

// What a reader reads before it writes it, and the run state a driver sets.
void ResetRunState(Engine& E) {
  E.ErrCode = 0;
  E.StageIncomplete = 0;
  E.SystemDone = 0;
  E.LineNo = 0;
  E.CurChar = 0;
  E.InputWord.clear();
  // A system without reagents takes X of type -1 and 2 blocks from the first
  // reagent's column; keep that column the same for every input.
  for (int p = 0; p <= MaxPoints; ++p) E.TotalConc(p, 1) = 0;
}

bool IsTitration(int t) { return t == 1 || t == 2 || t == 5 || t == 6 || t == 7 || t == 8; }
bool IsBatch(int t) { return t == -1 || t == 0; }

// What the later stages rely on in a system that was read without error.
void RequireSoundSystem(const Engine& E) {
  Require(E.SystemDone == 1, "SystemDone not set after a successful read");
  Require(E.NumBlocks >= 1 && E.NumBlocks <= MaxBlocks, "block count out of range");
  Require(E.NumReactants <= MaxReactants, "reactant count out of range");
  Require(E.NumSpecies <= MaxSpecies, "species count out of range");
  Require(E.NumReagents <= E.NumSpecies && E.NumReagents <= MaxReagents, "reagent count out of range");
  const int nr = E.NumReactants, ns = E.NumSpecies, ng = E.NumReagents;
  for (int r = 1; r <= ng; ++r) {
    Require(E.ReagentSpecies[r] >= 1 && E.ReagentSpecies[r] <= ns, "reagent species number out of range");
    Require(E.FitPurity[r] <= 1 && E.ReagentPurity[r] == 1, "reagent purity not reset");
  }
  int points = 0;
  for (int b = 1; b <= E.NumBlocks; ++b) points += E.BlockPoints[b];
  Require(points <= MaxPoints, "more points than the point tables hold");

  int first = 1;
  for (int b = 1; b <= E.NumBlocks; ++b) {
    const int t = E.DataType[b];
    const int last = first + E.BlockPoints[b] - 1;
    RequireFinite(E.BlockOffset[b], "BlockOffset");
    RequireFinite(E.BlockFactor[b], "BlockFactor");
    RequireFinite(E.BlockWeight[b], "BlockWeight");
    for (int i = 1; i <= ns; ++i) RequireFinite(E.AddValue(i, b), "AddValue");
    if (t == 1) RequireFinite(E.BlockParamA[b], "BlockParamA");
    if (t == 5 || t == 6) {
      Require(E.InitNumReactants[b] <= nr && E.InitNumSpecies[b] <= ns, "counts before the first addition");
    }
    if (IsTitration(t) || IsBatch(t)) {
      for (int p = first; p <= last; ++p) {
        RequireFinite(E.Yexp[p], "Yexp");
        RequireFinite(E.PointScale[p], "PointScale");
        for (int r = 1; r <= ng; ++r) RequireFinite(E.TotalConc(p, r), "TotalConc");
        if (IsTitration(t)) RequireFinite(E.AddedVolume[p], "AddedVolume");
        if (t == 5) Require(E.PointScale[p] > 0, "a total volume that is not positive");
        if (t == 5 || t == 6) {
          RequireFinite(E.PrevPointScale[p], "PrevPointScale");
          Require(E.PrevPointScale[p] > 0, "a previous total volume that is not positive");
          for (int r = 1; r <= ng; ++r) RequireFinite(E.PrevTotalConc(p, r), "PrevTotalConc");
        }
      }
    }
    first = last + 1;
  }
  for (int i = 1; i <= ns; ++i) RequireFinite(E.LgBeta[i], "LgBeta");
  RequireFinite(E.Step, "Step");
  RequireFinite(E.Eps, "Eps");
}

}  // namespace
}  // namespace svx::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace svx;
  using namespace svx::fuzz;
  static Fixture fx;
  Engine& E = *fx.engine;
  ResetRunState(E);
  fx.host.Boxes = 0;
  WriteBytes(fx.input, data, size);

  E.InFile.Assign(fx.input);
  E.InFile.Reset();
  E.EchoFile.Assign(fx.echo);
  E.EchoFile.Rewrite();

  // The system count: trailing blanks go, a failed conversion shows error 1
  // and the run goes on with the digits read.
  std::string count = E.InFile.ReadLine();
  while (!count.empty() && count.back() == ' ') count.pop_back();
  E.LineNo = 1;
  integer systems = 0;
  if (ValInt(count, systems) != 0) ReportInputError(E, 1, E.LineNo);
  E.NumSystems = static_cast<word>(systems);
  E.EchoFile.WriteLn(IntText(E.NumSystems));

  // The first system, whatever the count says.
  E.SystemTitle = E.InFile.ReadLine();
  ++E.LineNo;
  E.EchoFile.WriteLn(E.SystemTitle);
  // The reader runs even at the end of the copy, as in the run driver.
  E.StageIncomplete = 1;
  fx.host.Boxes = 0;
  if (CallReader([&] { ReadDat(E); }) == Ending::Returned) {
    RequireReaderOutcome(E, fx.host, {"Input Experimental Data", "Data Input for SOLVARIX"});
    if (E.ErrCode == 0) RequireSoundSystem(E);
  }

  CloseAndRequireClosed(E);
  RequireUnchanged(fx.input, data, size);
  return 0;
}

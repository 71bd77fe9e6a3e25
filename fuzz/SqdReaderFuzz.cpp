// libFuzzer target: arbitrary bytes as the input copy of an SQD run, read the
// way the run driver reads it (line 1 is the title, then the one system).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "SqdReader.h"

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

void ResetRunState(Engine& E) {
  E.ErrCode = 0;
  E.StageIncomplete = 0;
  E.SystemDone = 0;
  E.LineNo = 0;
  // An electrode type the reader does not know would keep the earlier data type.
  E.DataType[1] = 0;
}

// What the later stages rely on in a system that was read without error.
void RequireSoundSystem(const Engine& E) {
  Require(E.SystemDone == 1 && E.NumBlocks == 1, "block count or SystemDone after a successful read");
  const int nr = E.NumReactants, ns = E.NumSpecies, ng = E.NumReagents;
  Require(nr >= 1 && nr <= MaxReactants, "reactant count out of range");
  Require(ns >= nr && ns <= MaxSpecies, "species count out of range");
  Require((ng == nr || ng == nr + 1) && ng <= MaxReagents && ng <= ns, "reagent count out of range");
  Require(E.DataType[1] == 1 || E.DataType[1] == 8, "data type " + std::to_string(E.DataType[1]));
  Require(E.BlockPoints[1] <= MaxPoints, "more points than the point tables hold");
  Require(E.InitVolume > 0, "initial volume not positive");
  Require(E.Step >= 0 && E.Step <= 1, "step out of range");
  RequireFinite(E.Temperature, "Temperature");
  RequireFinite(E.BlockOffset[1], "BlockOffset");
  for (int r = 1; r <= ng; ++r) {
    Require(E.ReagentSpecies[r] >= 1 && E.ReagentSpecies[r] <= ns, "reagent species number out of range");
    RequireFinite(E.ReagentInitConc[r], "ReagentInitConc");
    RequireFinite(E.ReagentTitrantConc[r], "ReagentTitrantConc");
  }
  for (int s = 1; s <= ns; ++s) {
    RequireFinite(E.LgBeta[s], "LgBeta");
    RequireFinite(E.AddValue(s, 1), "AddValue");
  }
  for (int p = 1; p <= E.BlockPoints[1]; ++p) {
    RequireFinite(E.Yexp[p], "Yexp");
    RequireFinite(E.AddedVolume[p], "AddedVolume");
    Require(E.PointScale[p] == 1, "PointScale");
    for (int r = 1; r <= ng; ++r) RequireFinite(E.TotalConc(p, r), "TotalConc");
  }
}

}  // namespace
}  // namespace svx::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace svx;
  using namespace svx::fuzz;
  static Fixture fx;
  Engine& E = *fx.engine;
  ResetRunState(E);
  WriteBytes(fx.input, data, size);

  E.InFile.Assign(fx.input);
  E.InFile.Reset();
  E.EchoFile.Assign(fx.echo);
  E.EchoFile.Rewrite();

  E.NumSystems = 1;
  E.SystemTitle = E.InFile.ReadLine();
  E.LineNo = 1;
  E.EchoFile.WriteLn(E.SystemTitle);
  // The reader runs even at the end of the copy, as in the run driver.
  E.StageIncomplete = 1;
  fx.host.Boxes = 0;
  if (CallReader([&] { ReadSqd(E); }) == Ending::Returned) {
    RequireReaderOutcome(E, fx.host, {"Data Input in SUPERQUQD Format", "Input Experimental Data",
                                      "Data Input for SOLVARIX"});
    if (E.ErrCode == 0) RequireSoundSystem(E);
  }

  CloseAndRequireClosed(E);
  RequireUnchanged(fx.input, data, size);
  return 0;
}

// Helpers shared by the DAT reader and writer tests: reading a system the way
// the run driver does, and the tables a system defines as a flat list.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "DatReader.h"
#include "NumText.h"
#include "TestSupport.h"

namespace svx::test {

// Reads the next title line and the system after it, as the run driver does.
inline void ReadNextSystem(Engine& e) {
  e.SystemTitle = e.InFile.ReadLine();
  ++e.LineNo;
  e.StageIncomplete = 1;
  ReadDat(e);
}

// Writes `text` (LF lines become CR LF) as the input copy `name`, opens the
// echo file `echo`, reads line 1 into NumSystems and reads the first system.
inline void ReadFirstSystem(Engine& e, const std::string& name, const std::string& text,
                            const std::string& echo = "INIT_INP.TMP") {
  WriteFile(name, Crlf(text));
  e.InFile.Assign(name);
  e.InFile.Reset();
  e.EchoFile.Assign(echo);
  e.EchoFile.Rewrite();
  integer count = 0;
  ValInt(e.InFile.ReadLine(), count);
  e.NumSystems = static_cast<word>(count);
  e.LineNo = 1;
  ReadNextSystem(e);
}

using Fields = std::vector<std::pair<std::string, extended>>;

// Every value a DAT system defines (reagent purity marks and the species
// mark apart), named, in reading order.
inline Fields SystemTables(const Engine& e) {
  Fields f;
  auto add = [&f](std::string name, extended v) { f.emplace_back(std::move(name), v); };
  auto idx = [](const char* name, int i) { return std::string(name) + "[" + std::to_string(i) + "]"; };
  auto idx2 = [](const char* name, int i, int j) {
    return std::string(name) + "[" + std::to_string(i) + "," + std::to_string(j) + "]";
  };
  add("NumCalcModels", e.NumCalcModels);
  add("DatHeaderCode", e.DatHeaderCode);
  add("NumReactants", e.NumReactants);
  add("NumSpecies", e.NumSpecies);
  add("NumBlocks", e.NumBlocks);
  add("NumReagents", e.NumReagents);
  int points = 0;
  for (int b = 1; b <= e.NumBlocks; ++b) {
    add(idx("BlockPoints", b), e.BlockPoints[b]);
    add(idx("DataType", b), e.DataType[b]);
    add(idx("BlockOffset", b), e.BlockOffset[b]);
    add(idx("BlockFactor", b), e.BlockFactor[b]);
    add(idx("BlockWeight", b), e.BlockWeight[b]);
    add(idx("FitOffset", b), e.FitOffset[b]);
    add(idx("DiffY", b), e.DiffY[b]);
    if (e.DataType[b] == 1) add(idx("BlockParamA", b), e.BlockParamA[b]);
    if (e.DataType[b] == 5 || e.DataType[b] == 6) {
      add(idx("InitNumReactants", b), e.InitNumReactants[b]);
      add(idx("InitNumSpecies", b), e.InitNumSpecies[b]);
    }
    for (int i = 1; i <= e.NumSpecies; ++i) {
      add(idx2("AddValue", i, b), e.AddValue(i, b));
      add(idx2("FitAddValue", i, b), e.FitAddValue(i, b));
    }
    points += e.BlockPoints[b];
  }
  for (int i = 1; i <= e.NumSpecies; ++i) {
    for (int j = 1; j <= e.NumReactants; ++j) add(idx2("Stoich", i, j), e.Stoich(i, j));
    add(idx("LgBeta", i), e.LgBeta[i]);
    add(idx("FitLgBeta", i), e.FitLgBeta[i]);
  }
  for (int r = 1; r <= e.NumReagents; ++r) {
    add(idx("ReagentSpecies", r), e.ReagentSpecies[r]);
    add(idx("ReagentPurity", r), e.ReagentPurity[r]);
    add(idx("ReagentInitConc", r), e.ReagentInitConc[r]);
    add(idx("ReagentTitrantConc", r), e.ReagentTitrantConc[r]);
  }
  for (int j = 1; j <= e.NumReactants; ++j) add(idx("PrintControl", j), e.PrintControl[j]);
  for (int p = 1; p <= points; ++p) {
    add(idx("AddedVolume", p), e.AddedVolume[p]);
    add(idx("Yexp", p), e.Yexp[p]);
    add(idx("PointScale", p), e.PointScale[p]);
    add(idx("PrevPointScale", p), e.PrevPointScale[p]);
    for (int r = 1; r <= e.NumReagents; ++r) {
      add(idx2("TotalConc", p, r), e.TotalConc(p, r));
      add(idx2("PrevTotalConc", p, r), e.PrevTotalConc(p, r));
    }
  }
  add("InitVolume", e.InitVolume);
  add("Step", e.Step);
  add("Eps", e.Eps);
  add("BatchMonotonic", e.BatchMonotonic);
  return f;
}

}  // namespace svx::test

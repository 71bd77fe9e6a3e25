// What the objective and fit benchmarks share: a program-wide count of
// allocations, a host that counts iterations, a scratch folder, the example
// inputs read through the engine's own reader, a larger titration built as a
// DAT text, and a copy of the quantities a fit moves.
//
// Include in one source per program: it replaces the global operator new.
#pragma once

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <random>
#include <stdexcept>
#include <string>

#include "DatReader.h"
#include "Errors.h"
#include "Model.h"
#include "NumText.h"
#include "Objective.h"

// Every allocation of the program is counted, so that "nothing per point or
// per evaluation" shows as a counter of zero. (GCC takes the replaced pair for
// a mismatch once both are inlined.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
inline std::atomic<long> allocations{0};

void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace svx::bench {

// Counts the iterations of a fit by its ProcessMessages calls (one at the
// start of each iteration) and keeps the allocation count at the first and
// the last of them: what lies between is the cost of whole iterations, without
// the opening and closing report lines. Keeps no text, so that it allocates
// nothing itself.
class CountingHost : public EngineHost {
 public:
  explicit CountingHost(std::string folder) : folder_(std::move(folder)) {}

  MsgResult ShowMessage(const MessageBoxRequest& /*request*/) override {
    ++Boxes;
    return MsgResult::Ok;
  }
  void ProcessMessages() override {
    if (Calls == 0) FirstAllocs = allocations;
    LastAllocs = allocations;
    ++Calls;
  }
  bool HasFitForm() const override { return FitForm; }
  void SetCurIter(const std::string& text) override { benchmark::DoNotOptimize(text.size()); }
  void SetValFitFun(const std::string& text) override { benchmark::DoNotOptimize(text.size()); }
  std::string ProgramFolder() const override { return folder_; }

  void StartFit() {
    Calls = 0;
    FirstAllocs = LastAllocs = 0;
  }
  // Allocations per iteration between the first and the last ProcessMessages.
  double AllocsPerIteration() const {
    return Calls > 1 ? static_cast<double>(LastAllocs - FirstAllocs) / (Calls - 1) : 0.0;
  }

  bool FitForm = false;
  int Boxes = 0;
  long Calls = 0;
  long FirstAllocs = 0, LastAllocs = 0;

 private:
  std::string folder_;
};

// A temporary folder, removed with the object.
class ScratchDir {
 public:
  ScratchDir() {
    std::random_device rd;
    for (;;) {
      path_ = std::filesystem::temp_directory_path() / ("svx-bench-" + std::to_string(rd()));
      if (std::filesystem::create_directory(path_)) break;
    }
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// The example inputs are copied beside the programs.
inline std::filesystem::path ExamplePath(const std::string& name) {
  return std::filesystem::canonical("/proc/self/exe").parent_path() / name;
}

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads the first system of a DAT text as a run does: the input copy without
// "/" comments, the system count, the title, ReadDat and the fit-flag check.
inline void ReadSystem(Engine& E, const std::string& text, const ScratchDir& dir) {
  TextFile copy;
  copy.Assign(dir.file("CURRENT.DA~"));
  copy.Rewrite();
  std::string::size_type start = 0;
  while (start < text.size()) {
    std::string::size_type end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string::size_type slash = line.find('/');
    if (slash != std::string::npos) line.erase(slash);
    copy.WriteLn(line);
    start = end + 1;
  }
  copy.Close();

  E.Ln10 = std::log(10.0L);
  E.InFile.Assign(dir.file("CURRENT.DA~"));
  E.InFile.Reset();
  E.EchoFile.Assign(dir.file("INIT_INP.TMP"));
  E.EchoFile.Rewrite();
  integer count = 0;
  ValInt(E.InFile.ReadLine(), count);
  E.NumSystems = static_cast<word>(count);
  E.SystemTitle = E.InFile.ReadLine();
  E.LineNo = 2;
  E.StageIncomplete = 1;
  ClearFloatFaults();
  ReadDat(E);
  const bool read = E.ErrCode == 0 && E.StageIncomplete == 0 && CheckFitFlags(E);
  E.InFile.Close();
  E.EchoFile.Close();
  if (!read) throw std::runtime_error("the input was refused: " + E.SystemTitle);
}

inline int TotalPoints(const Engine& E) {
  int n = 0;
  for (int b = 1; b <= E.NumBlocks; ++b) n += E.BlockPoints[b];
  return n;
}

// A DAT text appended piece by piece (GCC 12 at -O3 takes "text" +
// std::string for an overlapping copy): add(piece), add.num(x, decimals)
// for " x" with that many decimals.
class DatText {
 public:
  void operator()(const std::string& piece) { text_ += piece; }
  void num(extended x, int decimals) {
    text_ += ' ';
    text_ += FixedText(x, 0, decimals);
  }
  const std::string& str() const { return text_; }

 private:
  std::string text_;
};

// Metal M, ligand L and H+: ML, ML2, HL, H2L, MOH, OH and MHL. Two pH
// titrations of 100 points with 0.1 M base (M:L 1:2.5 with 1 mM excess acid,
// and 1:1.25), each past its last equivalence point. The pH values are the
// model's at the true constants plus a small deterministic noise; the five
// fitted lgBETA start off their true values.
inline void ReadLargeTitration(Engine& E, const ScratchDir& dir) {
  constexpr int kPoints = 100;
  struct Block {
    double M, L, H, V0, dV;
  };
  const Block blocks[] = {{0.001, 0.0025, 0.006, 20, 0.02}, {0.002, 0.0025, 0.007, 25, 0.025}};
  const char* const trueLgBeta = "0 0 0 8 14.5 9.6 11.9 -8 -13.8 13";
  const extended startLgBeta[] = {0, 0, 0, 0, 8.3L, 14.2L, 9.5L, 12.1L, -8, -13.8L, 12.7L};

  DatText add;
  add("1\n");
  add("Metal, ligand and proton: two pH titrations of 100 points\n");
  add("1 2\n");
  add("3 10 2\n");
  add.num(kPoints, 0);
  add.num(kPoints, 0);
  add("\n1 1\n");
  add("0 1 1  0 1 1\n");
  add("1 0 0\n0 1 0\n0 0 1\n1 1 0\n1 2 0\n0 1 1\n0 1 2\n1 0 -1\n0 0 -1\n1 1 1\n");
  add("3\n1 2 3\n1 1 1\n");
  for (const Block& b : blocks) {
    add.num(b.M, 4);
    add.num(b.L, 5);
    add.num(b.H, 4);
    add.num(b.V0, 1);
    add("\n0 0 -0.1\n0");
    for (int p = 2; p <= kPoints; ++p) add.num(b.dV, 3);
    add("\n");
    for (int p = 1; p <= kPoints; ++p) add(" 7");  // pH, replaced below
    add("\n");
  }
  for (int b = 1; b <= 2; ++b) add("0 0 1 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0\n");
  add(trueLgBeta);
  add("\n0 0 0 1 1 1 1 0 0 1\n0 0\n0.05 1e-10\n1\n1\n");
  ReadSystem(E, add.str(), dir);

  E.CalcMode = 2;
  E.ReuseFreeConc = 0;
  ClearFloatFaults();
  int p = 0;
  for (int b = 1; b <= E.NumBlocks; ++b) {
    for (int i = 1; i <= E.BlockPoints[b]; ++i) {
      ++p;
      CalcPointValue(E, b, p, i);
      E.Yexp[p] = E.Ycalc[p] + 0.002L * std::sin(2.39996L * p);
    }
  }
  for (int s = 1; s <= E.NumSpecies; ++s) E.LgBeta[s] = startLgBeta[s];
  E.ReuseFreeConc = 0;
}

// A tetraprotic acid H4L (reactants L and H; species L, H, HL, H2L, H3L, H4L
// and OH) in two pH titrations of 250 points with 0.1 M base, each from pH
// about 2.5 to past the last equivalence point: a DAT text whose pH values are
// the model's at the chosen constants (lgBETA 10.2, 16.4, 19.1, 21.1, -13.8)
// plus a small deterministic noise. The four protonation constants are fitted
// from start values 0.2 to 0.3 off.
inline std::string TetraproticTitrationDat(const ScratchDir& dir) {
  constexpr int kPoints = 250;
  struct Block {
    double L, H, V0, dV;
  };
  const Block blocks[] = {{0.002, 0.010, 25, 0.012}, {0.001, 0.0045, 20, 0.01}};
  const extended trueLgBeta[] = {0, 0, 0, 10.2L, 16.4L, 19.1L, 21.1L, -13.8L};
  const char* const startLgBeta = "0 0 10.0 16.7 18.8 21.4 -13.8";

  // pH values stand in the text as "@" until the model has given them.
  auto text = [&](const std::string& pH) {
    DatText add;
    add("1\n");
    add("Tetraprotic acid H4L: two pH titrations of 250 points\n");
    add("1 2\n");
    add("2 7 2\n");
    add.num(kPoints, 0);
    add.num(kPoints, 0);
    add("\n1 1\n");
    add("0 1 1  0 1 1\n");
    add("1 0\n0 1\n1 1\n1 2\n1 3\n1 4\n0 -1\n");
    add("2\n1 2\n1 1\n");
    std::size_t next = 0;
    for (const Block& b : blocks) {
      add.num(b.L, 4);
      add.num(b.H, 4);
      add.num(b.V0, 1);
      add("\n0 -0.1\n0");
      for (int p = 2; p <= kPoints; ++p) add.num(b.dV, 3);
      add("\n");
      for (int p = 1; p <= kPoints; ++p) {
        const std::size_t end = pH.find(' ', next);
        add(" " + pH.substr(next, end - next));
        next = end + 1;
      }
      add("\n");
    }
    for (int b = 1; b <= 2; ++b) add("0 1 0 0 0 0 0\n0 0 0 0 0 0 0\n");
    add(startLgBeta);
    add("\n0 0 1 1 1 1 0\n0 0\n0.05 1e-10\n1\n1\n");
    return add.str();
  };

  std::string placeholders;
  for (int p = 1; p <= 2 * kPoints; ++p) placeholders += "7 ";
  auto E = std::make_unique<Engine>();
  ReadSystem(*E, text(placeholders), dir);
  for (int s = 1; s <= E->NumSpecies; ++s) E->LgBeta[s] = trueLgBeta[s];
  E->CalcMode = 2;
  E->ReuseFreeConc = 0;
  ClearFloatFaults();
  std::string pH;
  int p = 0;
  for (int b = 1; b <= E->NumBlocks; ++b) {
    for (int i = 1; i <= E->BlockPoints[b]; ++i) {
      ++p;
      CalcPointValue(*E, b, p, i);
      pH += FixedText(E->Ycalc[p] + 0.002L * std::sin(2.39996L * p), 0, 4) + " ";
    }
  }
  CheckFloatFaults();
  return text(pH);
}

// Reads an example, the larger titration or the tetraprotic acid by name
// ("TEST", "H2A", "Large", "Tetraprotic").
inline void ReadNamedSystem(Engine& E, const std::string& name, const ScratchDir& dir) {
  if (name == "Large") {
    ReadLargeTitration(E, dir);
  } else if (name == "Tetraprotic") {
    ReadSystem(E, TetraproticTitrationDat(dir), dir);
  } else {
    ReadSystem(E, ReadText(ExamplePath(name + ".DAT")), dir);
  }
}

// Runs a benchmark's body; an exception ends it with its text as the error.
template <class Body>
void Guarded(benchmark::State& state, Body body) {
  try {
    body();
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

// The program folder of a run: the input and "IN.IN" (naming the input and
// "<input name>.OUT"), and the working folder while it lives.
class RunFolder {
 public:
  RunFolder(const std::string& inputName, const std::string& inputText) : old_(std::filesystem::current_path()) {
    {
      std::ofstream input(dir_.path() / inputName, std::ios::binary);
      input << inputText;
      if (!input) throw std::runtime_error("cannot write " + inputName);
    }
    TextFile control;
    control.Assign(dir_.file("IN.IN"));
    control.Rewrite();
    control.WriteLn(inputName);
    control.WriteLn(std::filesystem::path(inputName).stem().string() + ".OUT");
    control.Close();
    std::filesystem::current_path(dir_.path());
  }
  ~RunFolder() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
  }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  std::string path() const { return dir_.path().string(); }

 private:
  ScratchDir dir_;
  std::filesystem::path old_;
};

// The quantities a fit moves, so that every repetition starts where the first did.
struct FitStart {
  Table1<extended, MaxSpecies> LgBeta;
  Table2<extended, MaxSpecies, MaxBlocks> AddValue;
  Table1<extended, MaxBlocks> BlockOffset;
  Table1<extended, MaxBlocks> BlockParamA;
  Table1<extended, MaxReagents> ReagentPurity;

  void Save(const Engine& E) {
    LgBeta = E.LgBeta;
    AddValue = E.AddValue;
    BlockOffset = E.BlockOffset;
    BlockParamA = E.BlockParamA;
    ReagentPurity = E.ReagentPurity;
  }
  // Also the run state a fit leaves behind: the next speciation starts afresh.
  void Restore(Engine& E) const {
    E.LgBeta = LgBeta;
    E.AddValue = AddValue;
    E.BlockOffset = BlockOffset;
    E.BlockParamA = BlockParamA;
    E.ReagentPurity = ReagentPurity;
    E.ReuseFreeConc = 0;
    E.TotalRFactor = 0;
    E.PrevRFactor = 0;
    E.CancelRequested = 0;
  }
};

}  // namespace svx::bench

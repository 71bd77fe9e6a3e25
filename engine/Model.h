// The model tables of the current chemical system, the shared run state, the
// engine's text files and the tokenizer state: one record, `Engine`.
// Tables are 1-based and sized max+1; entry 0 is unused unless a table says so.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "Host.h"
#include "TextFile.h"

#ifdef SVX_CHECK_BOUNDS
#include <cstdio>
#define SVX_INDEX_CHECK(cond)                                                       \
  do {                                                                              \
    if (!(cond)) {                                                                  \
      std::fprintf(stderr, "table index out of bounds: %s (%s:%d)\n", #cond, __FILE__, \
                   __LINE__);                                                       \
      std::abort();                                                                 \
    }                                                                               \
  } while (0)
#else
#define SVX_INDEX_CHECK(cond) ((void)0)
#endif

namespace svx {

using byte = std::uint8_t;
using shortint = std::int8_t;
using word = std::uint16_t;
using integer = std::int32_t;
using extended = long double;
using single = float;

constexpr int MaxReactants = 50;
constexpr int MaxSpecies = 100;
constexpr int MaxBlocks = 100;
constexpr int MaxPoints = 3300;
constexpr int MaxFitParams = 600;
constexpr int MaxWordLen = 32;
constexpr int MaxReagents = MaxReactants;  // every per-reagent table has 50 entries

// A table with indices 0..N.
template <class T, int N>
class Table1 {
 public:
  T& operator[](int i) {
    SVX_INDEX_CHECK(i >= 0 && i <= N);
    return v_[i];
  }
  const T& operator[](int i) const {
    SVX_INDEX_CHECK(i >= 0 && i <= N);
    return v_[i];
  }
  static constexpr int High = N;

 private:
  T v_[N + 1]{};
};

// A table with indices 0..R, 0..C; the first index is the outer one.
template <class T, int R, int C>
class Table2 {
 public:
  T& operator()(int i, int j) {
    SVX_INDEX_CHECK(i >= 0 && i <= R && j >= 0 && j <= C);
    return v_[i * (C + 1) + j];
  }
  const T& operator()(int i, int j) const {
    SVX_INDEX_CHECK(i >= 0 && i <= R && j >= 0 && j <= C);
    return v_[i * (C + 1) + j];
  }

 private:
  T v_[(R + 1) * (C + 1)]{};
};

// A large extended matrix with indices 0..rows, 0..cols, allocated once with
// the record. calloc leaves untouched pages unmapped, so an Engine is cheap
// to make even though the matrices are large.
class BigMatrix {
 public:
  BigMatrix(int rows, int cols)
      : rows_(rows),
        cols_(cols),
        v_(static_cast<extended*>(std::calloc(static_cast<std::size_t>(rows + 1) * (cols + 1),
                                              sizeof(extended)))) {
    if (!v_) throw std::bad_alloc();
  }
  extended& operator()(int i, int j) {
    SVX_INDEX_CHECK(i >= 0 && i <= rows_ && j >= 0 && j <= cols_);
    return v_.get()[static_cast<std::size_t>(i) * (cols_ + 1) + j];
  }
  const extended& operator()(int i, int j) const {
    SVX_INDEX_CHECK(i >= 0 && i <= rows_ && j >= 0 && j <= cols_);
    return v_.get()[static_cast<std::size_t>(i) * (cols_ + 1) + j];
  }
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }

 private:
  struct Free {
    void operator()(extended* p) const { std::free(p); }
  };
  int rows_, cols_;
  std::unique_ptr<extended, Free> v_;
};

struct Engine {
  Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The outside world; a SilentHost when none is set.
  EngineHost& host();
  EngineHost* Host = nullptr;

  // 1. System header and counts.
  word NumSystems = 0;
  word NumCalcModels = 0;
  byte DatHeaderCode = 0;
  byte NumReactants = 0;
  byte NumSpecies = 0;
  byte NumBlocks = 0;
  byte NumReagents = 0;

  // 2. Species tables.
  Table2<shortint, MaxSpecies, MaxReactants> Stoich;
  Table1<extended, MaxSpecies> LgBeta;
  Table1<byte, MaxSpecies> FitLgBeta;
  Table2<extended, MaxSpecies, MaxBlocks> AddValue;
  Table2<byte, MaxSpecies, MaxBlocks> FitAddValue;
  std::string ReactantName[MaxReactants + 1];

  // 3. Reagent tables.
  Table1<byte, MaxReagents> ReagentSpecies;
  Table1<byte, MaxReactants> PrintControl;
  Table1<extended, MaxReagents> ReagentInitConc;
  Table1<extended, MaxReagents> ReagentTitrantConc;
  Table1<extended, MaxReagents> ReagentPurity;
  Table1<byte, MaxReagents> FitPurity;

  // 4. Block tables.
  Table1<word, MaxBlocks> BlockPoints;
  Table1<shortint, MaxBlocks> DataType;
  Table1<extended, MaxBlocks> BlockOffset;
  Table1<extended, MaxBlocks> BlockFactor;
  Table1<extended, MaxBlocks> BlockWeight;
  Table1<extended, MaxBlocks> BlockParamA;
  Table1<byte, MaxBlocks> FitOffset;
  Table1<byte, MaxBlocks> DiffY;
  Table1<byte, MaxBlocks> InitNumReactants;
  Table1<byte, MaxBlocks> InitNumSpecies;
  Table1<extended, MaxBlocks> BlockRFactor;

  // 5. Point tables (system-wide point numbers).
  Table1<extended, MaxPoints> AddedVolume;
  Table1<extended, MaxPoints> Yexp;
  Table1<extended, MaxPoints> Ycalc;
  Table1<extended, MaxPoints> PointScale;
  Table2<extended, MaxPoints, MaxReagents> TotalConc;  // row 0: interpolated point
  Table1<extended, MaxPoints> PrevPointScale;
  Table2<extended, MaxPoints, MaxReagents> PrevTotalConc;

  // 6. Per-system scalars and reader scratch.
  extended InitVolume = 0;
  extended SumVolume = 0;
  extended SumY = 0;
  extended Step = 0;
  extended Eps = 0;
  extended Temperature = 0;
  byte BatchMonotonic = 0;
  byte SpeciesDotMark = 0;
  byte SystemDone = 0;

  // 7. Speciation working state.
  word CurPoint = 0;
  byte CalciReactants = 0;
  byte CalciSpecies = 0;
  integer ReuseFreeConc = 0;
  Table1<extended, MaxSpecies> SpeciesConc;
  Table1<extended, MaxSpecies> PrevSpeciesConc;
  Table1<extended, MaxReactants> ReactantTotal;
  Table1<extended, MaxReactants> PrevReactantTotal;
  Table1<extended, MaxReactants> LnFreeConc;
  Table1<extended, MaxReactants> PrevLnFreeConc;
  Table1<extended, MaxReactants*(MaxReactants + 1) / 2> PackedMatrix;
  Table1<extended, MaxSpecies> SolveVector;
  byte SolveError = 0;
  byte CalcMode = 0;
  byte SimplexFallbackNoted = 0;

  // 8. Fitting and statistics state.
  Table1<extended, MaxFitParams> FitVector;
  extended ParamScale = 0;
  byte NFit = 0;
  extended TotalRFactor = 0;
  extended PrevRFactor = 0;
  extended WeightedSSR = 0;
  extended Ln10 = 0;
  BigMatrix Jacobian{MaxPoints, MaxFitParams};
  BigMatrix SvdU{MaxPoints, MaxFitParams};
  BigMatrix SvdV{MaxPoints, MaxFitParams};
  Table1<extended, MaxPoints> SvdW;
  Table1<extended, MaxPoints> SvdWork;
  byte McNearBorder = 0;
  byte McRepeatCount = 0;
  integer OneByOneCycles = 0;
  std::string FitFunText;

  // Simplex fitting method.
  BigMatrix SimplexVertices{MaxFitParams, MaxFitParams};
  Table1<extended, MaxFitParams> SimplexValues;

  // Gradient fitting method.
  Table1<extended, MaxPoints> SingularValues;
  Table1<extended, MaxPoints> ColumnScale;
  Table1<byte, 300> RankLog;
  word FitIteration = 0;
  extended SingularThreshold = 0;

  // Monte Carlo fitting method.
  integer MonteCarloIteration = 0;

  // 9. Run interface between the workbench and the engine.
  byte CancelRequested = 0;
  byte SingleStep = 0;
  byte OneByOne = 0;
  single DeltaRF = 0;
  integer ErrCode = 0;
  integer StageIncomplete = 0;
  byte InputIsSqd = 0;

  // 10. Run file names, text files and tokenizer state.
  std::string InputFileName, OutputFileName;
  std::string PfpFileName, TtcFileName, RacFileName;
  std::string WorkFileName, CurOutFileName;
  std::string LineBuffer, SystemTitle;
  TextFile InFile;
  TextFile OutFile;
  TextFile EchoFile;
  TextFile TtcFile, PfpFile, RacFile;
  TextFile CurOutFile;
  char CurChar = 0;
  std::string InputWord;
  integer LineNo = 0;

  // 11. Workbench flags kept with the engine's data.
  std::string SelectedInputFile, SelectedOutputFile;
  byte StartScreenPending = 0;
  byte HistoryPending = 0;
  byte RegPlotReady = 0;
  byte ReactantRejected = 0;
  byte InputSaved = 0;
};

// Closes InFile when open for input, then OutFile, EchoFile, TtcFile, PfpFile,
// RacFile and CurOutFile when open for output. A failing close raises
// EInOutError and leaves the files after it open.
void CloseAllFiles(Engine& E);

// True when the named file exists, is a regular file and can be opened for
// reading and writing; the file is neither created nor changed, and the test
// never waits.
bool CanOpenFile(const std::string& name);

// Decimal text with a leading "0" when it has a single digit ("5" gives "05").
std::string IntToStr2(word value);

// The text with its letters a..z upper-cased; other bytes stay as they are.
std::string AnsiUpperCase(std::string text);

// Makes the program's own folder the working folder (EInOutError on failure).
void SetProgramFolder(Engine& E);

// The error box of the platform's MessageBoxA: no owner window, error icon, OK.
void ShowErrorBox(Engine& E, const std::string& caption, const std::string& text);

// The platform's MessageDlg with one OK button; its caption names the kind
// ("Information", "Error", "Warning", "Confirm").
void MessageDlg(Engine& E, const std::string& text, MsgKind kind = MsgKind::Information);

}  // namespace svx

/*
 * Parses one system of the DAT input format, token by token, into the Engine's arrays and echoes
 * each stored value into EchoFile. ReadDat runs five stage readers in a chain: header,
 * stoichiometry and reagents, block data, model values and closing data. The first reader that
 * returns false stops the chain. Each stage depends on counts that earlier stages set: NumSpecies,
 * NumReagents, NumBlocks, BlockPoints and DataType. All readers share the tokenizer state CurChar,
 * InputWord and LineNo through ReadWord. A refusal shows a box that sets ErrCode to 1, and its
 * false return unwinds the chain before SystemDone is set.
 */
#include "DatReader.h"

#include <cstdint>
#include <string>

#include "Errors.h"
#include "NumText.h"

namespace svx {

namespace {

const char* const kInputCaption = "Input Experimental Data";
const char* const kLimitCaption = "Data Input for SOLVARIX";
// Message text is cut to this many characters before the box shows it.
constexpr std::size_t kMaxBoxText = 255;
// Used as the upper bound where a specific limit is tested right after the read, so an oversized
// count reports its own code (6, 8, 9, 10, 12) instead of code 1.
constexpr integer kNoLimit = INT32_MAX;

std::string LinePrefix(integer line) { return "The DATA file error at reading line >= " + IntText(line); }

// Every refusal path goes through here, so ErrCode is 1 whenever a box was shown.
void ShowInputBox(Engine& E, const std::string& caption, const std::string& text) {
  ShowErrorBox(E, caption, text.substr(0, kMaxBoxText));
  E.ErrCode = 1;
}

// Refusals beyond the numbered codes, in the same form: the line, then what is wrong.
bool Refuse(Engine& E, const std::string& what) {
  // Returns false so that a caller can write `return Refuse(...)` and unwind in one step.
  ShowInputBox(E, kInputCaption, LinePrefix(E.LineNo) + ": " + what);
  return false;
}

// Types 1, 2, 5, 6, 7 and 8 read titration data and types -1 and 0 read batch data. Blocks of any
// other type read no data, but their points still count.
bool IsTitrationType(int t) { return t == 1 || t == 2 || t == 5 || t == 6 || t == 7 || t == 8; }
bool IsBatchType(int t) { return t == -1 || t == 0; }
bool IsKnownType(int t) { return IsTitrationType(t) || IsBatchType(t); }

// The echo into "INIT_INP.TMP": every value as it was stored.
void EchoText(Engine& E, const std::string& text, bool comma) { E.EchoFile.Write(comma ? text + "," : text); }
void EchoInt(Engine& E, integer v, bool comma = true) { EchoText(E, IntText(v), comma); }
// Reals are echoed with 15 significant digits. The last item of an echo line passes comma = false.
void EchoReal(Engine& E, extended x, bool comma = true) { EchoText(E, SciText(x, 15), comma); }
void EchoEnd(Engine& E) { E.EchoFile.WriteLn(); }

// An integer item. A failed conversion shows `code`; a value outside lo..hi
// (the width of its table, or no negatives for counts and indices) shows
// code 1, so that nothing is narrowed into a wrong value.
bool ReadInteger(Engine& E, integer code, integer lo, integer hi, integer& v) {
  ReadWord(E);
  // ErrCode takes ValInt's result, so it is 0 after a successful conversion.
  E.ErrCode = ValInt(E.InputWord, v);
  if (E.ErrCode != 0) {
    ReportInputError(E, code, E.LineNo);
    return false;
  }
  // The range test comes after a successful conversion. For example, a stoichiometric entry of
  // -200 converts but lies outside -128..127, so it shows code 1 rather than the conversion code
  // 3.
  if (v < lo || v > hi) {
    ReportInputError(E, 1, E.LineNo);
    return false;
  }
  return true;
}

// An integer item that may carry a "." mark: the token is cut before its
// first "." and `marked` tells whether there was one.
bool ReadMarkedInteger(Engine& E, integer& v, bool& marked) {
  ReadWord(E);
  // The token is cut at its first dot: "12." gives 12 and "3.5" gives 3, both marked. `marked` is
  // set even when the conversion then fails, so callers record the mark before they test the
  // result.
  const std::string::size_type dot = E.InputWord.find('.');
  marked = dot != std::string::npos;
  if (marked) E.InputWord.erase(dot);
  E.ErrCode = ValInt(E.InputWord, v);
  if (E.ErrCode != 0 || v < 0) {
    ReportInputError(E, 1, E.LineNo);
    return false;
  }
  return true;
}

bool ReadReal(Engine& E, extended& x) {
  ReadWord(E);
  // "5." becomes "5" before conversion; "5.0" is left as it is.
  StripTrailingDot(E);
  E.ErrCode = ValReal(E.InputWord, x);
  if (E.ErrCode != 0) {
    ReportInputError(E, 1, E.LineNo);
    return false;
  }
  return true;
}

// A list of reals echoed on one line.
template <class Store>
bool ReadRealList(Engine& E, int count, Store store) {
  // `store` receives the 1-based position k. On a failing item, the items before it stay stored
  // and echoed, but the echo line is not ended.
  for (int k = 1; k <= count; ++k) {
    extended x;
    if (!ReadReal(E, x)) return false;
    store(k, x);
    EchoReal(E, x);
  }
  EchoEnd(E);
  return true;
}

// A list of fit flags (0..255) echoed on one line.
template <class Store>
bool ReadFlagList(Engine& E, int count, Store store) {
  for (int k = 1; k <= count; ++k) {
    integer v;
    // The range 0..255 makes the cast to byte exact.
    if (!ReadInteger(E, 1, 0, UINT8_MAX, v)) return false;
    store(k, static_cast<byte>(v));
    EchoInt(E, v);
  }
  EchoEnd(E);
  return true;
}

bool ReadHeader(Engine& E) {
  integer v;
  // The model count fits a word (0..65535) and the header code fits a byte.
  if (!ReadInteger(E, 1, 0, UINT16_MAX, v)) return false;
  E.NumCalcModels = static_cast<word>(v);
  EchoInt(E, v);
  if (!ReadInteger(E, 1, 0, UINT8_MAX, v)) return false;
  E.DatHeaderCode = static_cast<byte>(v);
  EchoInt(E, v, false);
  EchoEnd(E);

  if (!ReadInteger(E, 1, 0, kNoLimit, v)) return false;
  if (v > MaxReactants) {
    ReportInputError(E, 6, E.LineNo);
    return false;
  }
  E.NumReactants = static_cast<byte>(v);
  EchoInt(E, v);

  bool marked;
  // The mark is reset before the read so that a token which fails to convert still records whether
  // it carried a dot.
  E.SpeciesDotMark = 0;
  const bool converted = ReadMarkedInteger(E, v, marked);
  if (marked) E.SpeciesDotMark = 1;
  if (!converted) return false;
  if (v > MaxSpecies) {
    ReportInputError(E, 7, E.LineNo);
    return false;
  }
  E.NumSpecies = static_cast<byte>(v);
  EchoInt(E, v);

  if (!ReadInteger(E, 1, 0, kNoLimit, v)) return false;
  if (v > MaxBlocks) {
    ReportInputError(E, 8, E.LineNo);
    return false;
  }
  // Zero blocks is refused with code 14 after the upper limit has been tested.
  if (v < 1) {
    ReportInputError(E, 14, E.LineNo);
    return false;
  }
  E.NumBlocks = static_cast<byte>(v);
  EchoInt(E, v, false);
  EchoEnd(E);

  // Each block's count is tested alone (code 9, with the count as the value), and then the running
  // total is tested (code 10), so points of all blocks share one index range starting at 1.
  integer total = 0;
  for (int b = 1; b <= E.NumBlocks; ++b) {
    if (!ReadInteger(E, 1, 0, kNoLimit, v)) return false;
    if (v > MaxPoints) {
      ReportInputError(E, 9, v);
      return false;
    }
    total += v;
    if (total > MaxPoints) {
      ReportInputError(E, 10, E.LineNo);
      return false;
    }
    E.BlockPoints[b] = static_cast<word>(v);
    EchoInt(E, v);
  }
  for (int b = 1; b <= E.NumBlocks; ++b) {
    if (!ReadInteger(E, 1, INT8_MIN, INT8_MAX, v)) return false;
    E.DataType[b] = static_cast<shortint>(v);
    EchoInt(E, v);
    // Code 11 sets ErrCode to 1, but the loop reads the remaining types.
    if (!IsKnownType(v)) ReportInputError(E, 11, E.LineNo);  // reading goes on
  }
  EchoEnd(E);

  // Offset, factor and weight come as three reals per block, and all of them go on one echo line.
  for (int b = 1; b <= E.NumBlocks; ++b) {
    extended x;
    if (!ReadReal(E, x)) return false;
    E.BlockOffset[b] = x;
    EchoReal(E, x);
    if (!ReadReal(E, x)) return false;
    E.BlockFactor[b] = x;
    EchoReal(E, x);
    if (!ReadReal(E, x)) return false;
    E.BlockWeight[b] = x;
    EchoReal(E, x);
  }
  EchoEnd(E);
  return true;
}

bool ReadStoichAndReagents(Engine& E) {
  integer v;
  for (int i = 1; i <= E.NumSpecies; ++i) {
    for (int j = 1; j <= E.NumReactants; ++j) {
      // A token that fails to convert shows code 3; a value outside the shortint range shows code
      // 1. Each species row is echoed on its own line.
      if (!ReadInteger(E, 3, INT8_MIN, INT8_MAX, v)) return false;
      E.Stoich(i, j) = static_cast<shortint>(v);
      EchoInt(E, v);
    }
    EchoEnd(E);
  }

  if (!ReadInteger(E, 1, 0, kNoLimit, v)) return false;
  // The reagent count is bounded first by the species count (code 12), then by MaxReagents.
  if (v > E.NumSpecies) {
    ReportInputError(E, 12, v);
    return false;
  }
  if (v > MaxReagents) {
    return Refuse(E, IntText(v) + " - too many reagents, it is more than " + IntText(MaxReagents) + ".");
  }
  E.NumReagents = static_cast<byte>(v);
  EchoInt(E, v, false);
  EchoEnd(E);

  for (int r = 1; r <= E.NumReagents; ++r) {
    // The defaults are set before the read: purity 1 and no fit. A token such as "3." sets
    // FitPurity to 1 for reagent 3's species entry.
    E.FitPurity[r] = 0;
    E.ReagentPurity[r] = 1.0L;
    bool marked;
    const bool converted = ReadMarkedInteger(E, v, marked);
    if (marked) E.FitPurity[r] = 1;
    if (!converted) return false;
    if (v > E.NumSpecies) {
      ReportInputError(E, 13, v);
      return false;
    }
    // Species are indexed from 1, so 0 is refused even though it passes the range test.
    if (v == 0) {
      return Refuse(
          E, "0 - incorrect species number of reagent " + IntText(r) + " (species are numbered from 1).");
    }
    E.ReagentSpecies[r] = static_cast<byte>(v);
    EchoInt(E, v);
  }
  EchoEnd(E);

  for (int j = 1; j <= E.NumReactants; ++j) {
    if (!ReadInteger(E, 1, 0, UINT8_MAX, v)) return false;
    E.PrintControl[j] = static_cast<byte>(v);
    EchoInt(E, v);
  }
  EchoEnd(E);
  return true;
}

// A system whose blocks hold no point at all has nothing to fit: error 1 where
// its first points should stand.
bool RefuseNoPoints(Engine& E) {
  ReportInputError(E, 1, E.LineNo);
  return false;
}

// Titration data of block b, whose n points start at point `first`.
bool ReadTitrationBlock(Engine& E, int b, int first, int n, bool systemHasPoints) {
  // The items come in this order: the initial concentration of each reagent, the initial volume,
  // the titrant concentration of each reagent, n added volumes and n measured values. Types 5 and
  // 6 then add two counts.
  const int ng = E.NumReagents;
  const int last = first + n - 1;
  extended x;
  for (int r = 1; r <= ng; ++r) {
    if (!ReadReal(E, x)) return false;
    E.ReagentInitConc[r] = x;
    EchoReal(E, x);
  }
  if (!ReadReal(E, x)) return false;
  E.InitVolume = x;
  // Written as !(x > 0) so that a NaN volume is refused as well as zero or negative ones.
  if (!(E.InitVolume > 0)) {
    ReportInputError(E, 4, E.LineNo);
    return false;
  }
  EchoReal(E, x, false);
  EchoEnd(E);
  if (!ReadRealList(E, ng, [&](int r, extended v) { E.ReagentTitrantConc[r] = v; })) return false;
  // The no-points test comes after the titrant concentrations, so the box names the line where the
  // first added volume should stand.
  if (!systemHasPoints) return RefuseNoPoints(E);

  // The total volume divides the concentrations below: refuse a volume that
  // brings it to 0 or below at the line where it stands. The sum runs in the
  // same order as SumVolume, so the test sees exactly the divisor.
  extended sum = 0;
  for (int p = first; p <= last; ++p) {
    if (!ReadReal(E, x)) return false;
    E.AddedVolume[p] = x;
    sum = sum + x;
    // For example, with InitVolume 10 and added volumes 2, -5, -8, the running sums are 2, -3 and
    // -11. The totals are then 12, 7 and -1, so the third volume is refused at its own line.
    if (!(E.InitVolume + sum > 0)) {
      return Refuse(E, GeneralText(x, E.host().DecimalSeparator()) +
                           " - the added volume brings the total volume of the block to " +
                           GeneralText(E.InitVolume + sum, E.host().DecimalSeparator()) + ".");
    }
    EchoReal(E, x);
  }
  EchoEnd(E);
  if (!ReadRealList(E, n, [&](int k, extended v) { E.Yexp[first + k - 1] = v; })) return false;

  // Each point's concentration is (c0·V0 + ct·Vsum)/(V0 + Vsum). For example, c0 = 0.01, V0 = 10,
  // ct = 0.1 and Vsum = 2 give 0.3/12 = 0.025. PointScale keeps the total volume. Any float fault
  // here becomes an exception at the check point.
  ClearFloatFaults();
  E.SumVolume = 0;
  for (int p = first; p <= last; ++p) {
    E.SumVolume = E.SumVolume + E.AddedVolume[p];
    E.PointScale[p] = E.InitVolume + E.SumVolume;
    for (int r = 1; r <= ng; ++r) {
      E.TotalConc(p, r) =
          (E.ReagentInitConc[r] * E.InitVolume + E.ReagentTitrantConc[r] * E.SumVolume) / E.PointScale[p];
    }
  }
  CheckFloatFaults();

  const int t = E.DataType[b];
  if (t != 5 && t != 6) return true;
  // DiffY is set for types 5 and 6 here. ReadClosingData clears it again for type 6.
  E.DiffY[b] = 1;
  integer v;
  if (!ReadInteger(E, 1, 0, UINT8_MAX, v)) return false;
  // The counts before the first addition may not exceed NumReactants and NumSpecies.
  if (v > E.NumReactants) {
    return Refuse(E, IntText(v) +
                         " - the number of reactants before the first addition is greater than the number of "
                         "basic components " +
                         IntText(E.NumReactants) + ".");
  }
  E.InitNumReactants[b] = static_cast<byte>(v);
  EchoInt(E, v);
  if (!ReadInteger(E, 1, 0, UINT8_MAX, v)) return false;
  if (v > E.NumSpecies) {
    return Refuse(E, IntText(v) +
                         " - the number of species before the first addition is greater than the number of "
                         "species in solution " +
                         IntText(E.NumSpecies) + ".");
  }
  E.InitNumSpecies[b] = static_cast<byte>(v);
  EchoInt(E, v);
  EchoEnd(E);

  // A block without points has no state before a first addition.
  if (n == 0) return true;
  // Each point gets the state before its own addition. Point `first` gets the initial volume and
  // concentrations, and point p+1 gets point p's values. With scales S1, S2 and S3, the previous
  // scales are V0, S1 and S2.
  E.PrevPointScale[first] = E.InitVolume;
  for (int r = 1; r <= ng; ++r) E.PrevTotalConc(first, r) = E.ReagentInitConc[r];
  for (int p = first; p < last; ++p) {
    E.PrevPointScale[p + 1] = E.PointScale[p];
    for (int r = 1; r <= ng; ++r) E.PrevTotalConc(p + 1, r) = E.TotalConc(p, r);
  }
  return true;
}

// Batch data of a block whose n points start at point `first`.
bool ReadBatchBlock(Engine& E, int first, int n, bool systemHasPoints) {
  // Batch items come in this order: n measured values, then one line of n total concentrations for
  // each reagent.
  const int ng = E.NumReagents;
  const int last = first + n - 1;
  if (!systemHasPoints) return RefuseNoPoints(E);
  if (!ReadRealList(E, n, [&](int k, extended v) { E.Yexp[first + k - 1] = v; })) return false;
  for (int r = 1; r <= ng; ++r) {
    if (!ReadRealList(E, n, [&](int k, extended v) { E.TotalConc(first + k - 1, r) = v; })) return false;
  }

  // An empty block has no curve to show.
  if (n == 0) {
    E.BatchMonotonic = 0;
    return true;
  }
  // Stays 1 unless some reagent's concentration steps against the direction from its first to its
  // last point. For example, 1, 3, 2, 4 rises overall but falls from 3 to 2, so the flag becomes
  // 0. A reagent whose first and last values are equal never clears it.
  E.BatchMonotonic = 1;
  for (int r = 1; r <= ng; ++r) {
    const extended f = E.TotalConc(first, r);
    const extended l = E.TotalConc(last, r);
    for (int p = first; p < last; ++p) {
      const extended here = E.TotalConc(p, r);
      const extended next = E.TotalConc(p + 1, r);
      if ((l < f && next > here) || (l > f && next < here)) E.BatchMonotonic = 0;
    }
  }
  return true;
}

bool ReadBlockData(Engine& E) {
  int total = 0;
  // The total is taken before any block is read, so a system whose blocks are all empty is refused
  // at its first titration or batch block.
  for (int b = 1; b <= E.NumBlocks; ++b) total += E.BlockPoints[b];
  const bool systemHasPoints = total > 0;
  int first = 1;
  for (int b = 1; b <= E.NumBlocks; ++b) {
    // DiffY is cleared for every block before its reader runs; only the titration reader sets it.
    E.DiffY[b] = 0;
    const int n = E.BlockPoints[b];
    const int t = E.DataType[b];
    if (IsTitrationType(t)) {
      if (!ReadTitrationBlock(E, b, first, n, systemHasPoints)) return false;
    } else if (IsBatchType(t)) {
      if (!ReadBatchBlock(E, first, n, systemHasPoints)) return false;
    }
    // `first` advances even for unknown types, which keeps point indices in step with BlockPoints.
    first += n;
  }
  // Blocks of unknown types read no data, so no reader above refused.
  return systemHasPoints || RefuseNoPoints(E);
}

// Reads, for each block, one value and one fit flag per species, then LgBeta and its flags, one
// offset flag per block, and finally Step and Eps on one line.
bool ReadModelValues(Engine& E) {
  const int ns = E.NumSpecies;
  for (int b = 1; b <= E.NumBlocks; ++b) {
    if (!ReadRealList(E, ns, [&](int i, extended v) { E.AddValue(i, b) = v; })) return false;
    if (!ReadFlagList(E, ns, [&](int i, byte v) { E.FitAddValue(i, b) = v; })) return false;
  }
  if (!ReadRealList(E, ns, [&](int i, extended v) { E.LgBeta[i] = v; })) return false;
  if (!ReadFlagList(E, ns, [&](int i, byte v) { E.FitLgBeta[i] = v; })) return false;
  if (!ReadFlagList(E, E.NumBlocks, [&](int b, byte v) { E.FitOffset[b] = v; })) return false;

  extended x;
  if (!ReadReal(E, x)) return false;
  E.Step = x;
  EchoReal(E, x);
  if (!ReadReal(E, x)) return false;
  E.Eps = x;
  EchoReal(E, x, false);
  EchoEnd(E);
  return true;
}

bool ReadClosingData(Engine& E) {
  // Completes each block by type. Type 0 reads its point scales, and type 1 reads one parameter
  // with scale 1. Types -1 and 2 take the reciprocal of reagent 1's total concentration. Type 6
  // turns values into running sums. Types 7 and 8 set fixed scales.
  int first = 1;
  for (int b = 1; b <= E.NumBlocks; ++b) {
    const int n = E.BlockPoints[b];
    const int last = first + n - 1;
    switch (E.DataType[b]) {
      case 0:
        if (!ReadRealList(E, n, [&](int k, extended v) { E.PointScale[first + k - 1] = v; })) return false;
        break;
      case 1: {
        extended x;
        if (!ReadReal(E, x)) return false;
        E.BlockParamA[b] = x;
        EchoReal(E, x, false);
        EchoEnd(E);
        for (int p = first; p <= last; ++p) E.PointScale[p] = 1;
        break;
      }
      case -1:
      case 2:
        ClearFloatFaults();
        for (int p = first; p <= last; ++p) {
          // A concentration that is zero or negative gives scale 0 rather than a division.
          E.PointScale[p] = E.TotalConc(p, 1) > 0 ? 1 / E.TotalConc(p, 1) : 0;
        }
        CheckFloatFaults();
        break;
      case 6:
        E.DiffY[b] = 0;
        ClearFloatFaults();
        E.SumY = 0;
        // For example, measured values 1, 2, 3 become 1, 3, 6, the cumulative value at each point.
        for (int p = first; p <= last; ++p) {
          E.SumY = E.SumY + E.Yexp[p];
          E.Yexp[p] = E.SumY;
        }
        CheckFloatFaults();
        break;
      case 7:
        E.DiffY[b] = 0;
        for (int p = first; p <= last; ++p) E.PointScale[p] = E.BlockFactor[b];
        break;
      case 8:
        E.DiffY[b] = 0;
        for (int p = first; p <= last; ++p) E.PointScale[p] = 1;
        break;
      default:
        break;  // type 5 keeps the total volume and DiffY = 1
    }
    first += n;
  }
  return true;
}

}  // namespace

bool IsSeparator(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == ','; }

void ReadWord(Engine& E) {
  E.InputWord.clear();
  while (IsSeparator(E.CurChar) && !E.InFile.Eof()) {
    E.CurChar = E.InFile.ReadChar();
    if (E.CurChar == '\r') ++E.LineNo;
  }
  while (!IsSeparator(E.CurChar) && !E.InFile.Eof()) {
    E.InputWord.push_back(E.CurChar);
    // One box per overlong token: a runaway token must not ask for an OK per character.
    if (E.InputWord.size() == MaxWordLen + 1) ReportInputError(E, 2, E.LineNo);
    E.CurChar = E.InFile.ReadChar();
    if (E.CurChar == '\r') ++E.LineNo;
  }
}

void StripTrailingDot(Engine& E) {
  std::string& w = E.InputWord;
  // The dot is removed only when the word's first dot is its last character: "1.2." is kept as it
  // is.
  if (!w.empty() && w.find('.') == w.size() - 1) w.pop_back();
}

// Code 6 uses its own caption. Code 1 and any unlisted code show only the line prefix.
void ReportInputError(Engine& E, integer code, integer value) {
  std::string caption = kInputCaption;
  std::string text;
  switch (code) {
    case 2:
      text = LinePrefix(value) + ":" + " too long the input number(word).";
      break;
    case 3:
      text = LinePrefix(value) + ":" + " see input of stoichiometric matrix.";
      break;
    case 4:
      text = LinePrefix(value) + ": " + GeneralText(E.InitVolume, E.host().DecimalSeparator()) +
             " - incorrect value of titrated volume.";
      break;
    case 6:
      caption = kLimitCaption;
      text = "Too many basic components (reatants), it is more than " + IntText(MaxReactants);
      break;
    case 7:
      text = "Too many species in solution - more than " + IntText(MaxSpecies);
      break;
    case 8:
      text = "Too many experimental blocks - more than " + IntText(MaxBlocks) +
             " or the number of titration curves is greater than " + IntText(MaxBlocks);
      break;
    case 9:
      text = "The number of data points in block is " + IntText(value) + " more than " + IntText(MaxPoints);
      break;
    case 10:
      text = "The number of data points is greater than " + IntText(MaxPoints);
      break;
    case 11:
      text = "Incorrect data type - impossible experimental method; see Help.";
      break;
    case 12:
      text = "The number of inputing reagents (" + IntText(value) +
             ") is greater than the number of species in solution " + IntText(E.NumSpecies);
      break;
    case 13:
      text = "The number of input reagent (" + IntText(value) +
             ") is greater than the number of all species in solution (" + IntText(E.NumSpecies) + ")";
      break;
    case 14:
      text = "Incorrect number of experimental blocks: " + IntText(MaxBlocks);
      break;
    default:
      text = LinePrefix(value);
      break;  // code 1
  }
  ShowInputBox(E, caption, text);
}

void ReadDat(Engine& E) {
  // Primes CurChar before the first ReadWord, counting a CR like ReadWord does.
  E.CurChar = E.InFile.ReadChar();
  if (E.CurChar == '\r') ++E.LineNo;
  // The stages short-circuit in order, so no stage runs on counts that an earlier stage failed to
  // set.
  if (!ReadHeader(E) || !ReadStoichAndReagents(E) || !ReadBlockData(E) || !ReadModelValues(E) ||
      !ReadClosingData(E)) {
    return;
  }
  // The character after the last value's separator, so that the next title is read whole.
  E.CurChar = E.InFile.ReadChar();
  // Set only when all five stages succeeded.
  E.SystemDone = 1;
  E.StageIncomplete = 0;
}

}  // namespace svx

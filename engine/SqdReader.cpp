#include "SqdReader.h"

#include <cmath>
#include <string>

#include "DatReader.h"
#include "Errors.h"
#include "ExpLn.h"
#include "NumText.h"

namespace svx {

namespace {

constexpr const char* SqdCaption = "Data Input in SUPERQUQD Format";

// A point whose total volume (initial volume + titre) is not greater than 0;
// 21 is free in the table of messages.
constexpr integer TitreVolumeCode = 21;

// Fixed-column fields of the current input line. A field takes the next
// characters of the line and is shorter when the line ends first; the line end
// is consumed only by SkipRest. Every field is echoed as read, and every line
// end that is consumed is echoed too, so the echo repeats the input's lines.
class SqdLine {
 public:
  explicit SqdLine(Engine& E) : E_(E) {}

  std::string Field(std::size_t width) {
    Load();
    std::string field = line_.substr(pos_, width);
    pos_ += field.size();
    E_.EchoFile.Write(field);
    return field;
  }

  // Skips the rest of the current line (the whole line when no field was taken).
  void SkipRest() {
    Load();
    loaded_ = false;
    E_.EchoFile.WriteLn();
  }

 private:
  void Load() {
    if (loaded_) return;
    line_ = E_.InFile.ReadLine();
    pos_ = 0;
    loaded_ = true;
  }

  Engine& E_;
  std::string line_;
  std::size_t pos_ = 0;
  bool loaded_ = false;
};

bool IsBlankOrMissing(const std::string& field, std::size_t column) {
  return field.size() < column || field[column - 1] == ' ';
}

// Converts one column of an I5 field (one digit) into ErrCode's convention.
integer ColumnDigit(Engine& E, const std::string& field, std::size_t column) {
  integer digit = 0;
  E.ErrCode = field.size() < column ? 1 : ValInt(field.substr(column - 1, 1), digit);
  return digit;
}

// True when the conversion failed; the error has then been reported.
bool FailInt(Engine& E, const std::string& field, integer& value, integer code) {
  E.ErrCode = ValInt(field, value);
  if (E.ErrCode == 0) return false;
  ReportSqdError(E, code, E.LineNo);
  return true;
}

bool FailReal(Engine& E, const std::string& field, extended& value, integer code) {
  E.ErrCode = ValReal(field, value);
  if (E.ErrCode == 0) return false;
  ReportSqdError(E, code, E.LineNo);
  return true;
}

// Section 5: species beyond the reactants, up to the line whose first field is short.
// False when reading stopped at an error.
bool ReadSpecies(Engine& E, SqdLine& in) {
  const int nr = E.NumReactants;
  E.NumSpecies = E.NumReactants;
  for (int i = 1; i <= nr; ++i) {
    E.LgBeta[i] = 0;
    E.FitLgBeta[i] = 0;
    for (int k = 1; k <= nr; ++k) E.Stoich(i, k) = i == k ? 1 : 0;
  }
  for (;;) {
    E.LineNo = 5;
    const std::string beta = in.Field(10);
    if (beta.size() < 10) {
      E.LineNo = 6;
      in.SkipRest();
      return true;
    }
    extended lgBeta = 0;
    if (FailReal(E, beta, lgBeta, 3)) return false;
    if (E.NumSpecies + 1 > MaxSpecies) {
      ReportSqdError(E, 24, E.NumSpecies + 1);
      return false;
    }
    const int s = ++E.NumSpecies;
    E.LgBeta[s] = lgBeta;
    for (int k = 1; k <= nr; ++k) {
      integer coef = 0;
      if (FailInt(E, in.Field(5), coef, 4)) return false;
      if (coef < -128 || coef > 127) {  // would not fit the table's width
        ReportSqdError(E, 4, E.LineNo);
        return false;
      }
      E.Stoich(s, k) = static_cast<shortint>(coef);
    }
    extended key = 0;
    if (FailReal(E, in.Field(5), key, 5)) return false;
    in.SkipRest();
    if (key < 0) {
      --E.NumSpecies;  // dropped; the next species takes its row
    } else {
      const extended whole = std::trunc(key);
      if (whole > 2147483647.0L) {  // no integer part to keep as a flag
        ReportSqdError(E, 5, E.LineNo);
        return false;
      }
      E.FitLgBeta[s] = static_cast<byte>(static_cast<integer>(whole) & 0xFF);
    }
  }
}

// Section 7: one line per reagent (reagent j is reactant j). The negative burette
// concentration, if any, is returned in negReagent / negConc.
bool ReadReagents(Engine& E, SqdLine& in, int& negReagent, extended& negConc) {
  E.LineNo = 7;
  negReagent = 0;
  negConc = 0;
  for (int j = 1; j <= E.NumReactants; ++j) {
    const std::string first = in.Field(5);
    const integer species = ColumnDigit(E, first, 5);
    if (E.ErrCode != 0 || species == 0) {  // species 0 names nothing
      ReportSqdError(E, 6, E.LineNo);
      return false;
    }
    if (species > E.NumSpecies) {
      ReportInputError(E, 13, species);
      return false;
    }
    E.ReagentSpecies[j] = static_cast<byte>(species);
    if (IsBlankOrMissing(first, 3)) {
      E.PrintControl[j] = 0;
    } else {
      const integer print = ColumnDigit(E, first, 3);
      if (E.ErrCode != 0) {
        ReportSqdError(E, 7, E.LineNo);
        return false;
      }
      E.PrintControl[j] = static_cast<byte>(print);
    }

    if (FailReal(E, in.Field(10), E.ReagentInitConc[j], 8)) return false;
    extended burette = 0;
    if (FailReal(E, in.Field(10), burette, 9)) return false;
    if (burette < 0) {
      if (negReagent != 0) {
        ReportSqdError(E, 26, j);
        return false;
      }
      negReagent = j;
      negConc = -burette;
      burette = 0;
    }
    E.ReagentTitrantConc[j] = burette;

    E.FitPurity[j] = 0;
    E.ReagentPurity[j] = 1.0L;
    for (int key = 1; key <= 2; ++key) {
      const std::string field = in.Field(5);
      if (IsBlankOrMissing(field, 5)) {
        E.FitPurity[j] = 0;
      } else {
        const integer flag = ColumnDigit(E, field, 5);
        if (E.ErrCode != 0) {
          ReportSqdError(E, 10, E.LineNo);
          return false;
        }
        E.FitPurity[j] = static_cast<byte>(flag);
      }
    }
    in.SkipRest();
  }
  return true;
}

// The base given as a negative burette concentration of a reactant is carried
// by the species that is minus one of that reactant alone (OH for H+).
bool AddNegativeReagent(Engine& E, int j, extended conc) {
  int carrier = 0;
  for (int s = 1; s <= E.NumSpecies && carrier == 0; ++s) {
    bool alone = E.Stoich(s, j) == -1;
    for (int k = 1; k <= E.NumReactants && alone; ++k) {
      if (k != j && E.Stoich(s, k) != 0) alone = false;
    }
    if (alone) carrier = s;
  }
  if (carrier == 0 || E.NumReagents >= MaxReagents) {
    ReportSqdError(E, 26, j);
    return false;
  }
  const int r = ++E.NumReagents;
  E.ReagentSpecies[r] = static_cast<byte>(carrier);
  E.ReagentInitConc[r] = 0;
  E.ReagentTitrantConc[r] = conc;
  // A purity left from an earlier system must not scale the added base.
  E.FitPurity[r] = 0;
  E.ReagentPurity[r] = 1.0L;
  return true;
}

}  // namespace

void ReportSqdError(Engine& E, integer code, integer value) {
  const std::string n = IntText(value);
  const std::string look = "Data input error. Please, look line " + n;
  std::string text;
  switch (code) {
    case 2: text = look + " -temperature"; break;
    case 3: text = look + " -formation constant"; break;
    case 4: text = look + " -stoichiometric coef."; break;
    case 5: text = look + " -KEY value"; break;
    case 6: text = look + " -index of reactant"; break;
    case 7: text = look + " -print control for species"; break;
    case 8: text = look + " -millimoles of reactant"; break;
    case 9: text = look + " -reactant in burette"; break;
    case 10: text = look + " -refinement KEY"; break;
    case 11: text = look + " -JCOUL for coulometry"; break;
    case 12: text = look + " -Initial volume"; break;
    case 13: text = look + " -Error in titre volume"; break;
    case 14: text = look + " -Type of electrode"; break;
    case 15: text = look + " -Transferred electrons"; break;
    case 16: text = look + " -IFC index"; break;
    case 17: text = look + " -EZERO potential"; break;
    case 18: text = look + " -SIGMAE error"; break;
    case 19: text = look + " -LOCK for standard electrode"; break;
    case 20: text = look + " -SLOPE factor"; break;
    case TitreVolumeCode: text = look + " -TITRE volume (total volume not greater than 0)"; break;
    case 22: text = look + " -EMFC first electrode"; break;
    case 23: text = look + " -JUMP flag"; break;
    case 24: text = "Data input error. " + n + " -Too many reactions."; break;
    case 25: text = "Data input error. " + n + " -Too many experimental points."; break;
    case 26: text = "Data input error. " + n + " -Reagent: a problem of negative concentration."; break;
    default: text = look; break;  // code 1
  }
  if (text.size() > 255) text.resize(255);
  ShowErrorBox(E, SqdCaption, text);
  E.ErrCode = 1;
}

void ReadSqd(Engine& E) {
  SqdLine in(E);
  E.NumBlocks = 1;
  E.SpeciesDotMark = 0;
  E.SystemDone = 1;
  E.NumCalcModels = 1;
  E.DatHeaderCode = 2;

  // Section 2: the third field is the number of reactants.
  E.LineNo = 2;
  in.Field(5);
  in.Field(5);
  integer reactants = 0;
  if (FailInt(E, in.Field(5), reactants, 1)) return;
  if (reactants < 0) {
    ReportSqdError(E, 1, E.LineNo);
    return;
  }
  if (reactants > MaxReactants) {
    ReportInputError(E, 6, E.LineNo);
    return;
  }
  E.NumReactants = static_cast<byte>(reactants);
  E.NumReagents = E.NumReactants;
  in.Field(5);
  in.SkipRest();

  // Section 3: reactant names, taken as read.
  E.LineNo = 3;
  for (int j = 1; j <= E.NumReactants; ++j) {
    E.ReactantName[j] = in.Field(12);
    in.SkipRest();
  }

  // Section 4: temperature.
  E.LineNo = 4;
  if (FailReal(E, in.Field(10), E.Temperature, 2)) return;
  in.SkipRest();

  // Sections 5 and 6, then 7.
  if (!ReadSpecies(E, in)) return;
  int negReagent = 0;
  extended negConc = 0;
  if (!ReadReagents(E, in, negReagent, negConc)) return;
  if (negReagent != 0 && !AddNegativeReagent(E, negReagent, negConc)) return;

  // Section 8.
  E.LineNo = 8;
  in.SkipRest();

  // Section 9: JCOUL, initial volume, titre error; millimoles become concentrations.
  E.LineNo = 9;
  integer jcoul = 0;
  if (FailInt(E, in.Field(5), jcoul, 11)) return;
  if (FailReal(E, in.Field(10), E.InitVolume, 12)) return;
  if (!(E.InitVolume > 0)) {
    ReportSqdError(E, 12, E.LineNo);
    return;
  }
  extended titreError = 0;
  if (FailReal(E, in.Field(10), titreError, 13)) return;
  in.SkipRest();
  // Fields of ten characters still reach the ends of the extended range, so
  // the derived values are checked as the DAT reader checks its own.
  ClearFloatFaults();
  for (int r = 1; r <= E.NumReagents; ++r) E.ReagentInitConc[r] = E.ReagentInitConc[r] / E.InitVolume;
  CheckFloatFaults();

  // Section 10: the electrode.
  E.LineNo = 10;
  const std::string electrode = in.Field(5);
  if (!IsBlankOrMissing(electrode, 1)) {
    const integer type = ColumnDigit(E, electrode, 1);
    if (E.ErrCode != 0 || type > 1) {  // only glass (0) and type-1 electrodes are known
      ReportSqdError(E, 14, E.LineNo);
      return;
    }
    E.DataType[1] = static_cast<shortint>(type == 1 ? 1 : 8);
  } else {
    E.DataType[1] = 8;
  }
  if (!IsBlankOrMissing(electrode, 3)) {
    ColumnDigit(E, electrode, 3);  // transferred electrons: tested, not used
    if (E.ErrCode != 0) {
      ReportSqdError(E, 15, E.LineNo);
      return;
    }
  }
  integer ifc = 1;
  if (!IsBlankOrMissing(electrode, 5)) {
    ifc = ColumnDigit(E, electrode, 5);
    if (E.ErrCode != 0) {
      ReportSqdError(E, 16, E.LineNo);
      return;
    }
    if (ifc == 0) ifc = 1;
  }
  if (ifc > E.NumReactants) {
    ReportSqdError(E, 16, E.LineNo);
    return;
  }
  extended ezero = 0;
  if (FailReal(E, in.Field(10), ezero, 17)) return;
  E.BlockOffset[1] = E.DataType[1] == 8 ? ezero : 0;
  extended sigmae = 0;
  if (FailReal(E, in.Field(10), sigmae, 18)) return;
  integer lock = 0;
  if (const std::string field = in.Field(5); !field.empty()) {
    if (FailInt(E, field, lock, 19)) return;
  }
  extended slope = 0;
  if (const std::string field = in.Field(10); !field.empty()) {
    if (FailReal(E, field, slope, 20)) return;
  }
  if (slope == 0) slope = 1.0L;
  in.SkipRest();

  // Section 11.
  E.LineNo = 11;
  in.SkipRest();

  // Section 12: the points, up to the line whose TITRE is short or not a number.
  E.LineNo = 12;
  int n = 0;
  extended prevTitre = 0;
  for (;;) {
    const std::string titreField = in.Field(10);
    extended titre = 0;
    if (titreField.size() < 10) break;
    E.ErrCode = ValReal(titreField, titre);
    if (E.ErrCode != 0) {
      E.ErrCode = 0;
      break;
    }
    extended emf = 0;
    if (FailReal(E, in.Field(10), emf, 22)) return;
    in.Field(10);  // second electrode: echoed only
    integer jump = 0;
    if (const std::string field = in.Field(5); !field.empty()) {
      if (FailInt(E, field, jump, 23)) return;
    }
    in.SkipRest();
    if ((jump & 0xFF) != 0) continue;
    if (n + 1 > MaxPoints) {
      ReportSqdError(E, 25, n + 1);
      return;
    }
    // Guarded per point only: a titre field that fails to convert may leave the flags raised.
    ClearFloatFaults();
    const extended total = E.InitVolume + titre;
    if (!(total > 0)) {
      ReportSqdError(E, TitreVolumeCode, E.LineNo);
      return;
    }
    ++n;
    E.Yexp[n] = emf;
    E.PointScale[n] = 1.0L;
    E.AddedVolume[n] = titre - prevTitre;
    prevTitre = titre;
    for (int r = 1; r <= E.NumReagents; ++r) {
      E.TotalConc(n, r) = (E.ReagentInitConc[r] * E.InitVolume + E.ReagentTitrantConc[r] * titre) / total;
    }
    CheckFloatFaults();
  }
  // A titration without a single point leaves nothing to fit.
  if (n == 0) {
    ReportSqdError(E, 1, E.LineNo);
    return;
  }
  E.LineNo = 13;

  // The block.
  E.BlockPoints[1] = static_cast<word>(n);
  for (int s = 1; s <= E.NumSpecies; ++s) {
    E.AddValue(s, 1) = 0;
    E.FitAddValue(s, 1) = 0;
  }
  E.DiffY[1] = 0;
  E.BlockWeight[1] = 1.0L;
  E.BlockFactor[1] = 1.0L;
  if (E.DataType[1] == 1) {
    E.AddValue(ifc, 1) = 1.0L;
    E.BlockParamA[1] = 1.0L;
  } else {
    // Nernst slope in mV: ln 10 * R T / F, with F/R = 11.6048 K/mV.
    ClearFloatFaults();
    E.AddValue(ifc, 1) = Ln(10.0L) * (E.Temperature + 273.15L) / 11.6048L * slope;
    CheckFloatFaults();
  }
  E.FitOffset[1] = (lock & 0xFF) != 0 ? 1 : 0;
  E.Eps = 1e-20L;

  // Section 13: the rest of the ending line, then the step.
  in.SkipRest();
  extended step = 0;
  E.ErrCode = ValReal(in.Field(10), step);
  in.SkipRest();
  if (E.ErrCode != 0) {
    E.ErrCode = 0;
    step = 0.08L;
  } else if (step < 0 || step > 1) {
    step = 0.08L;
  }
  E.Step = step;
  E.StageIncomplete = 0;
}

}  // namespace svx

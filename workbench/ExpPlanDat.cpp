/*
 * Turns a DAT file's text into a scratch engine's tables, and a tested system back into DAT text
 * and a file. PlanReader::Load skips the count and title lines, then reads Header, Matrix and
 * Values in the file's order. Every token comes through Get_Wrd, which uses Next so that LineNo
 * follows the text, and every refusal shows its box and sets error_. SaveData first runs
 * Unwritable, which stops at the first value the layout would spoil, then writes the fields in the
 * reader's order through Layout, so the reader takes a saved system back. WriteFileWhole puts
 * those bytes on disk.
 */
#include "ExpPlanDat.h"

#include <algorithm>
#include <cstdint>
#include <functional>

#include <QDir>
#include <QFileInfo>

#include "Boxes.h"
#include "Errors.h"
#include "NumText.h"
#include "WholeFile.h"

namespace svx {

namespace {

// Upper bound for counts that are limited only by a check after the read, such as MaxReactants or
// MaxPoints.
constexpr integer kNoLimit = INT32_MAX;

QString LineText(integer line) { return QString::number(line); }

// The reader over the whole text of the file.
class PlanReader {
 public:
  // Only a reference to the text is kept, so the text must outlive the reader; LoadData builds the
  // reader as a temporary inside the call.
  PlanReader(Engine& scratch, const QByteArray& text) : S(scratch), text_(text) {}

  bool Load(QStringList& lost);

 private:
  char Next();
  std::string SkipLine();
  void Get_Wrd();
  void AboutErr(int code, integer number);
  bool Refuse(const QString& what);
  bool Warn(const char* what);
  bool Integer(int code, integer lo, integer hi, integer& v);
  bool MarkedInteger(integer& v, bool& marked);
  bool Real(extended& x);
  bool Header();
  bool Matrix();
  bool Values();

  Engine& S;
  // Reference to the caller's bytes; it is never copied or changed.
  const QByteArray& text_;
  // Index of the next byte to read; Next and SkipLine are the only places that advance it.
  qsizetype pos_ = 0;
  // The character read last, so that the LF of a CR LF pair is not counted as a second line.
  char prev_ = 0;
  // Set once Next is asked for a byte past the end; Get_Wrd's loops stop on it.
  bool atEnd_ = false;
  // Set by every box, including warnings that let reading go on; Load refuses the system when it
  // is set.
  bool error_ = false;
  integer systems_ = 1;
};

// The next character; every line end counts once (CR, LF, or CR LF).
char PlanReader::Next() {
  // Past the end no byte is consumed and EofChar is returned each time, so further calls are
  // harmless.
  if (pos_ >= text_.size()) {
    atEnd_ = true;
    return EofChar;
  }
  const char c = text_[pos_++];
  // In "a\r\nb" the CR counts and the LF after it does not, so LineNo rises by one; a lone LF or a
  // lone CR also counts once.
  if (c == '\r' || (c == '\n' && prev_ != '\r')) ++S.LineNo;
  prev_ = c;
  return c;
}

// Returns the line's text without its line end and consumes a CR LF pair as one end; at the end of
// the text it returns what it has gathered without setting atEnd_.
std::string PlanReader::SkipLine() {
  std::string line;
  while (pos_ < text_.size()) {
    const char c = Next();
    if (c == '\n') break;
    if (c == '\r') {
      if (pos_ < text_.size() && text_[pos_] == '\n') Next();
      break;
    }
    line.push_back(c);
  }
  return line;
}

// Leaves S.CurChar on the gap after the token, so the next call begins with that separator.
void PlanReader::Get_Wrd() {
  S.InputWord.clear();
  while (!atEnd_ && Gap(S.CurChar)) {
    // A "/" comment is skipped up to its CR or LF, and that line end is then skipped as an
    // ordinary gap.
    if (S.CurChar == '/') {
      while (!atEnd_ && S.CurChar != '\r' && S.CurChar != '\n') S.CurChar = Next();
    } else {
      S.CurChar = Next();
    }
  }
  // The last character of a file without a final line end belongs to its token.
  while (!atEnd_ && !Gap(S.CurChar)) {
    S.InputWord.push_back(S.CurChar);
    // One box per overlong token, as the engine's reader shows it.
    if (S.InputWord.size() == MaxWordLen + 1) AboutErr(2, S.LineNo);
    S.CurChar = Next();
  }
}

void PlanReader::AboutErr(int code, integer number) {
  QString text;
  switch (code) {
    case 2: text = QStringLiteral("Error: line >= ") + LineText(number) + ":" + " too long input number (word)."; break;
    case 3:
      text = QStringLiteral("Error: line >= ") + LineText(number) + ":" + " see input of stoichiometric matrix.";
      break;
    case 6:
      text = QStringLiteral("Too many basic components (reactants): it is more than ") + QString::number(MaxReactants);
      break;
    case 7: text = QStringLiteral("Too many species in solution: it is more than ") + QString::number(MaxSpecies); break;
    case 9:
      text = QStringLiteral("The number of data points in block is ") + QString::number(number) + " more than " +
             QString::number(MaxPoints);
      break;
    case 12:
      text = QStringLiteral("The number of input reagents (") + QString::number(number) +
             ") is more than the number of species in solution " + QString::number(S.NumSpecies);
      break;
    case 13:
      text = QStringLiteral("The number of input reagents (") + QString::number(number) +
             ") is more than the number of all species in solution (" + QString::number(S.NumSpecies) + ")";
      break;
    default: text = QStringLiteral("The DATA file: error at line >= ") + LineText(number); break;
  }
  MessageDlg(text, MsgDlgType::Warning);
  // Both ErrCode and error_ are set, so a caller may check either one.
  S.ErrCode = 1;
  error_ = true;
}

// Refusals beyond the numbered codes, as the engine's reader words them.
bool PlanReader::Refuse(const QString& what) {
  MessageDlg(QStringLiteral("The DATA file: error at line >= ") + LineText(S.LineNo) + ": " + what,
             MsgDlgType::Warning);
  S.ErrCode = 1;
  error_ = true;
  return false;
}

// Unlike AboutErr and Refuse, this leaves ErrCode alone; error_ still makes Load refuse the
// system.
bool PlanReader::Warn(const char* what) {
  MessageDlg(QStringLiteral("Current version of Solvarix is interactive for ") + QLatin1String(what),
             MsgDlgType::Warning);
  error_ = true;
  return false;
}

// An integer item, range-checked before it is narrowed: a failed conversion
// shows `code`, a value outside lo..hi code 1.
bool PlanReader::Integer(int code, integer lo, integer hi, integer& v) {
  Get_Wrd();
  S.ErrCode = ValInt(S.InputWord, v);
  if (S.ErrCode != 0) {
    AboutErr(code, S.LineNo);
    return false;
  }
  // The range check runs on the full integer before any narrowing. A matrix entry of 200 is
  // outside INT8 and gives code 3, "see input of stoichiometric matrix"; other items give code 1.
  if (v < lo || v > hi) {
    AboutErr(code == 3 ? 3 : 1, S.LineNo);
    return false;
  }
  return true;
}

// A count or index that may carry a "." mark: cut before its first ".".
bool PlanReader::MarkedInteger(integer& v, bool& marked) {
  // "3." gives 3 with the mark set. Negative values are refused, so the later checks against
  // maxima need no lower bound.
  Get_Wrd();
  const std::string::size_type dot = S.InputWord.find('.');
  marked = dot != std::string::npos;
  if (marked) S.InputWord.erase(dot);
  S.ErrCode = ValInt(S.InputWord, v);
  if (S.ErrCode != 0 || v < 0) {
    AboutErr(1, S.LineNo);
    return false;
  }
  return true;
}

bool PlanReader::Real(extended& x) {
  Get_Wrd();
  // A token such as "5." loses its final dot before conversion, while "1.5" is left as it is.
  PlanStripTrailingDot(S.InputWord);
  S.ErrCode = ValReal(S.InputWord, x);
  if (S.ErrCode != 0) {
    AboutErr(1, S.LineNo);
    return false;
  }
  return true;
}

bool PlanReader::Header() {
  integer v;
  // Bounds match the narrowing types (word, byte), so a value that passes cannot wrap.
  if (!Integer(1, 0, UINT16_MAX, v)) return false;
  S.NumCalcModels = static_cast<word>(v);
  // The count is forced to 1 and reading goes on, so any later errors still get their boxes before
  // Load refuses the system.
  if (v != 1) {
    // Read to the end all the same, and refused there.
    Warn("one calc. model only");
    S.NumCalcModels = 1;
  }
  if (!Integer(1, 0, UINT8_MAX, v)) return false;
  S.DatHeaderCode = static_cast<byte>(v);

  if (!Integer(1, 0, kNoLimit, v)) return false;
  if (v > MaxReactants) {
    AboutErr(6, S.LineNo);
    return false;
  }
  S.NumReactants = static_cast<byte>(v);
  bool marked;
  // A mark on the species count is accepted and ignored.
  if (!MarkedInteger(v, marked)) return false;
  if (v > MaxSpecies) {
    AboutErr(7, S.LineNo);
    return false;
  }
  S.NumSpecies = static_cast<byte>(v);

  // Any integer passes here; only the value 1 is accepted just below.
  if (!Integer(1, INT32_MIN, kNoLimit, v)) return false;
  if (v != 1) {
    S.NumBlocks = 1;
    return Warn("one block data only");
  }
  S.NumBlocks = 1;
  if (!Integer(1, 0, kNoLimit, v)) return false;
  if (v > MaxPoints) {
    AboutErr(9, v);
    return false;
  }
  // Points are limited to MaxPoints and 0 is allowed, which leaves the value lists of Values
  // empty.
  S.BlockPoints[1] = static_cast<word>(v);
  if (!Integer(1, INT32_MIN, kNoLimit, v)) return false;
  if (v != -1) return Warn("batch NMR data only");
  S.DataType[1] = -1;
  return Real(S.BlockOffset[1]) && Real(S.BlockFactor[1]) && Real(S.BlockWeight[1]);
}

bool PlanReader::Matrix() {
  integer v;
  for (int i = 1; i <= S.NumSpecies; ++i) {
    // The matrix is read species by species, one entry per reactant in each row.
    for (int j = 1; j <= S.NumReactants; ++j) {
      if (!Integer(3, INT8_MIN, INT8_MAX, v)) return false;
      S.Stoich(i, j) = static_cast<shortint>(v);
    }
  }
  if (!Integer(1, 0, kNoLimit, v)) return false;
  // A reagent count above NumSpecies gets box 12; only after that is it checked against
  // MaxReagents.
  if (v > S.NumSpecies) {
    AboutErr(12, v);
    return false;
  }
  if (v > MaxReagents) {
    return Refuse(QString::number(v) + " - too many reagents, it is more than " + QString::number(MaxReagents) + ".");
  }
  S.NumReagents = static_cast<byte>(v);
  for (int r = 1; r <= S.NumReagents; ++r) {
    S.FitPurity[r] = 0;
    S.ReagentPurity[r] = 1.0L;
    bool marked;
    // The mark is read even when the conversion fails; a "2." marks reagent r for purity fitting.
    const bool converted = MarkedInteger(v, marked);
    if (marked) S.FitPurity[r] = 1;
    if (!converted) return false;
    if (v > S.NumSpecies) {
      AboutErr(13, v);
      return false;
    }
    if (v == 0) {
      return Refuse(QStringLiteral("0 - incorrect species number of reagent ") + QString::number(r) +
                    " (species are numbered from 1).");
    }
    S.ReagentSpecies[r] = static_cast<byte>(v);
  }
  // The grids have one concentration column per reactant, which is its reagent.
  bool identity = S.NumReagents == S.NumReactants;
  for (int r = 1; identity && r <= S.NumReagents; ++r) identity = S.ReagentSpecies[r] == r;
  if (!identity) return Warn("one reagent per reactant, in the order of the reactants, only");
  for (int j = 1; j <= S.NumReactants; ++j) {
    if (!Integer(1, 0, UINT8_MAX, v)) return false;
    S.PrintControl[j] = static_cast<byte>(v);
  }
  return true;
}

bool PlanReader::Values() {
  const int n = S.BlockPoints[1];
  const int ns = S.NumSpecies;
  // Concentrations follow the Yexp list reagent by reagent, all points of one reagent before the
  // next.
  for (int p = 1; p <= n; ++p) {
    if (!Real(S.Yexp[p])) return false;
  }
  for (int r = 1; r <= S.NumReagents; ++r) {
    for (int p = 1; p <= n; ++p) {
      if (!Real(S.TotalConc(p, r))) return false;
    }
  }
  integer v;
  for (int i = 1; i <= ns; ++i) {
    if (!Real(S.AddValue(i, 1))) return false;
  }
  for (int i = 1; i <= ns; ++i) {
    if (!Integer(1, 0, UINT8_MAX, v)) return false;
    S.FitAddValue(i, 1) = static_cast<byte>(v);
  }
  for (int i = 1; i <= ns; ++i) {
    if (!Real(S.LgBeta[i])) return false;
  }
  for (int i = 1; i <= ns; ++i) {
    if (!Integer(1, 0, UINT8_MAX, v)) return false;
    S.FitLgBeta[i] = static_cast<byte>(v);
  }
  if (!Integer(1, 0, UINT8_MAX, v)) return false;
  S.FitOffset[1] = static_cast<byte>(v);
  if (!Real(S.Step) || !Real(S.Eps)) return false;
  // Each point is scaled by 1/c of reagent 1: c = 0.5 gives 2, and a c of 0 or below gives 0, so
  // nothing is divided by 0.
  for (int p = 1; p <= n; ++p) S.PointScale[p] = S.TotalConc(p, 1) > 0 ? 1 / S.TotalConc(p, 1) : 0;
  S.DiffY[1] = 0;
  S.CurChar = Next();
  return true;
}

bool PlanReader::Load(QStringList& lost) {
  S.ErrCode = 0;
  S.LineNo = 0;
  // Line 1, the system count, only tells whether further systems follow; the title is rebuilt.
  std::string count = SkipLine();
  // Without a "/" find gives npos; the min with the size turns the erase into a no-op.
  count.erase(std::min(count.find('/'), count.size()));
  while (!count.empty() && count.back() == ' ') count.pop_back();
  if (ValInt(count, systems_) != 0) systems_ = 1;
  // The title line is skipped; the window builds its own title.
  SkipLine();
  S.CurChar = Next();
  // error_ catches warnings that did not stop reading, such as a model count other than 1 or an
  // overlong token.
  if (!Header() || !Matrix() || !Values() || error_) return false;

  lost.clear();
  // Fit flags above 1 count as links; 0 and 1 are kept by the window.
  bool links = S.FitOffset[1] > 1;
  for (int i = 1; i <= S.NumSpecies; ++i) links = links || S.FitAddValue(i, 1) > 1 || S.FitLgBeta[i] > 1;
  if (links) lost << QStringLiteral("fit links");
  bool purity = false;
  for (int r = 1; r <= S.NumReagents; ++r) purity = purity || S.FitPurity[r] != 0;
  if (purity) lost << QStringLiteral("reagent purity flags");
  // 0, 1 and 1 are the only block values that are not reported.
  if (S.BlockOffset[1] != 0 || S.BlockFactor[1] != 1 || S.BlockWeight[1] != 1) {
    lost << QStringLiteral("block offset, factor and weight");
  }
  bool print = false;
  for (int j = 1; j <= S.NumReactants; ++j) print = print || S.PrintControl[j] != 1;
  if (print) lost << QStringLiteral("print control");
  if (S.DatHeaderCode != 2) lost << QStringLiteral("header code");
  if (systems_ > 1) lost << QStringLiteral("further systems");
  return true;
}

// Layout pieces of the writer.
class Layout {
 public:
  void Line(const std::string& text) {
    out_ += text;
    out_ += "\r\n";
  }
  // A list: each value followed by ",", a line end after every tenth and at the end.
  void List(int count, const std::function<std::string(int)>& text) {
    // 23 values give lines of 10, 10 and 3. With exactly 20 the final line end follows the one
    // after the 20th, which leaves an empty line; the reader skips it as gaps.
    for (int k = 1; k <= count; ++k) {
      out_ += text(k);
      out_ += ",";
      if (k % 10 == 0) out_ += "\r\n";
    }
    out_ += "\r\n";
  }
  QByteArray Bytes() const { return QByteArray::fromStdString(out_); }

 private:
  std::string out_;
};

// The token that a field's text gives the reader (blanks are separators).
std::string Token(const std::string& field) { return field.substr(std::min(field.find_first_not_of(' '), field.size())); }

// Uses the same limit as the reader's box in Get_Wrd, so a value passes here only when it reads
// back without that box.
bool TooLong(const std::string& field) { return Token(field).size() > static_cast<std::size_t>(MaxWordLen); }

// A non-zero value that the field writes with nothing but zeros.
bool WrittenAsZero(extended x, const std::string& field) {
  // At 8 decimals, 1e-9 becomes "0.00000000" and is caught; its negative "-0.00000000" is caught
  // too.
  return x != 0 && field.find_first_of("123456789") == std::string::npos;
}

bool Refused(const QString& text) {
  MessageDlg(text, MsgDlgType::Information);
  // Returns true so that Unwritable can hand back the refusal in one step.
  return true;
}

const char* const kTooLong = " (the number is too long for the DAT file)";

// The first value that the layout cannot hold, with its box.
bool Unwritable(const Engine& E, const QStringList& reactants) {
  // Values are checked in the order they are written: properties, concentrations, shifts, log
  // betas, step. Only the first problem gets a box.
  const int n = E.BlockPoints[1];
  for (int p = 1; p <= n; ++p) {
    if (TooLong(FixedText(E.Yexp[p], 15, 8))) {
      return Refused(QStringLiteral("Incorrect exp. PROPERTY for experimental point ") + QString::number(p) + kTooLong);
    }
  }
  for (int k = 1; k <= E.NumReagents; ++k) {
    for (int p = 1; p <= n; ++p) {
      const extended c = E.TotalConc(p, k);
      const std::string field = FixedText(c, 12, 8);
      const QString where = QStringLiteral("Incorrect concentration: Exp. point ") + QString::number(p) + "; Reactant " +
                            reactants.value(k - 1);
      if (TooLong(field)) return Refused(where + kTooLong);
      if (WrittenAsZero(c, field)) {
        return Refused(where + " (it would be written as 0: the DAT file keeps 8 decimals of a concentration)");
      }
    }
  }
  for (int s = 1; s <= E.NumSpecies; ++s) {
    if (TooLong(FixedText(E.AddValue(s, 1), 15, 6))) {
      return Refused(QStringLiteral("Incorrect NMR Shift for Compound ") + QString::number(s) + kTooLong);
    }
  }
  for (int s = 1; s <= E.NumSpecies; ++s) {
    if (TooLong(FixedText(E.LgBeta[s], 12, 5))) {
      return Refused(QStringLiteral("Incorrect Log BETA for Compound ") + QString::number(s) + kTooLong);
    }
  }
  const std::string step = FixedText(E.Step, 8, 5);
  if (TooLong(step)) return Refused(QStringLiteral("Incorrect Step") + kTooLong);
  // A step of 0 stops the simplex at its start: it is refused like one that would be written as 0.
  if (step.find_first_of("123456789") == std::string::npos) {
    return Refused(QStringLiteral("Incorrect Step (it would be written as 0: the DAT file keeps 5 decimals of the step)"));
  }
  return false;
}

}  // namespace

// The "/" ends a token; Get_Wrd then treats it as the start of a comment.
bool Gap(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == ',' || c == '/'; }

void PlanStripTrailingDot(std::string& token) {
  // "12." becomes "12"; "1.2." is left as it is, because its first dot is not its last character.
  if (!token.empty() && token.find('.') == token.size() - 1) token.pop_back();
}

bool LoadData(Engine& S, const QByteArray& text, QStringList& lost) { return PlanReader(S, text).Load(lost); }

QString LostWarning(const QStringList& lost) {
  return QStringLiteral("Current version of Solvarix keeps no ") + lost.join(QStringLiteral(", ")) +
         " in the interactive data input.";
}

std::optional<QByteArray> SaveData(const Engine& E, const QString& title, const QStringList& reactants) {
  // Nothing is laid out until every value has passed, so a refusal returns no partial text.
  if (Unwritable(E, reactants)) return std::nullopt;
  const int nr = E.NumReactants, ns = E.NumSpecies, ng = E.NumReagents, n = E.BlockPoints[1];
  Layout f;
  // The six lines up to the block values hold the header items in the order Header reads them.
  f.Line(IntText(E.NumSystems));
  f.Line(title.toLocal8Bit().toStdString());
  f.Line(IntText(E.NumCalcModels) + "," + IntText(E.DatHeaderCode));
  f.Line(IntText(nr) + "," + IntText(ns) + "," + IntText(E.NumBlocks));
  // The data type line ends with a comma, which the reader treats as a gap.
  f.Line(IntText(n) + "," + IntText(E.DataType[1]) + ",");
  f.Line(FixedText(E.BlockOffset[1], 15, 6) + "," + FixedText(E.BlockFactor[1], 15, 6) + "," +
         FixedText(E.BlockWeight[1], 15, 6));
  for (int i = 1; i <= ns; ++i) {
    std::string row;
    for (int j = 1; j <= nr; ++j) row += IntText(E.Stoich(i, j)) + ",";
    f.Line(row);
  }
  f.Line(IntText(ng));
  std::string species, print;
  for (int r = 1; r <= ng; ++r) species += IntText(E.ReagentSpecies[r]) + ",";
  for (int j = 1; j <= nr; ++j) print += IntText(E.PrintControl[j]) + ",";
  f.Line(species);
  f.Line(print);
  f.List(n, [&](int p) { return FixedText(E.Yexp[p], 15, 8); });
  for (int k = 1; k <= ng; ++k) f.List(n, [&](int p) { return FixedText(E.TotalConc(p, k), 12, 8); });
  f.List(ns, [&](int s) { return FixedText(E.AddValue(s, 1), 15, 6); });
  f.List(ns, [&](int s) { return IntText(E.FitAddValue(s, 1)); });
  f.List(ns, [&](int s) { return FixedText(E.LgBeta[s], 12, 5); });
  f.List(ns, [&](int s) { return IntText(E.FitLgBeta[s]); });
  f.List(1, [&](int) { return IntText(E.FitOffset[1]); });
  // Eps is written in scientific form because fixed decimals could write a tiny tolerance such as
  // 1e-20 as zero.
  f.Line(FixedText(E.Step, 8, 5) + "," + SciText(E.Eps, 15));
  return f.Bytes();
}

QString BackupFileName(const QString& target) {
  const QFileInfo info(target);
  // "plan.dat" gives "plan.BAK", "a.b.dat" gives "a.b.BAK", and a name without an extension gets
  // ".BAK" added.
  QString bare = info.fileName();
  const qsizetype dot = bare.lastIndexOf(QLatin1Char('.'));
  if (dot >= 0) bare.truncate(dot);
  return QDir(info.absolutePath()).filePath(bare + QStringLiteral(".BAK"));
}

void WriteFileWhole(const QString& target, const QByteArray& bytes, bool backup) {
  WholeFileWriter out(target, {true, false});
  // The bytes go to the temporary file first; a failure here leaves the target untouched.
  if (const int code = out.Write(bytes); code != 0) throw WriteError(code, target);
  // The old file is kept as .BAK without losing its name: at every instant
  // the name holds the old file or the new one.
  if (backup && out.BackUpTarget(BackupFileName(out.Target())) != 0) throw Exception("Unable to create backup file.");
  // Commit comes last, so the target is replaced only after the write and any backup have
  // succeeded.
  if (const int code = out.Commit(); code != 0) throw WriteError(code, target);
}

}  // namespace svx

/*
 * Tests the DAT reader by feeding it small texts and checking the engine's tables, its echo file
 * and the error boxes that `host_` records. Most cases start from `kBase` or `kMain` and change
 * one line with `ReplaceLine`, cut the text with `KeepLines`, or build it with `OneBlock` and
 * `Body`. They then read it through the fixture's `Read`, which reads the first system under the
 * name CURRENT.DA~. `ExpectRead` and `ExpectOneBox` state the two outcomes: a clean read, or one
 * error box that ends reading with ErrCode and StageIncomplete at 1.
 */
#include "DatReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DatTestSupport.h"
#include "TestSupport.h"

namespace svx {
namespace {

using test::ReadFile;
using test::ReadFirstSystem;
using test::ReadNextSystem;
using test::SystemTables;

// Caption of the reader's boxes; `kLimit` is the caption that only the reactant-count limit uses
// in the cases below.
const std::string kInput = "Input Experimental Data";
const std::string kLimit = "Data Input for SOLVARIX";

std::string At(int line) { return "The DATA file error at reading line >= " + std::to_string(line); }

// Items 3 onwards of a system of 2 reactants, 2 species and one block, by line:
// 3 header, 4 counts, 5 points, 6 data type, 7 block values, 8-9 stoichiometry,
// 10 reagents, 11 species numbers, 12 print control, 13 on: the block data,
// then additive values, their flags, lgBETA, their flags, offset flag, step
// and tolerance, and the closing data.
std::string Body(int type, int points, const std::string& blockData, const std::string& closing, int ng = 1) {
  std::string s = "1 2\n2 2 1\n" + std::to_string(points) + "\n" + std::to_string(type) +
                  "\n0 2 1\n1 0\n0 1\n" + std::to_string(ng) + "\n" + (ng == 1 ? "1" : "1 2") + "\n1 1\n" +
                  blockData + "\n" + "0.5 0.25\n1 0\n1.5 2.5\n0 1\n1\n0.1 1E-6\n";
  // Types whose block has no closing data pass an empty `closing`, which adds no line, so the line
  // numbers of the block comment still hold.
  if (!closing.empty()) s += closing + "\n";
  return s;
}

std::string OneBlock(int type, int points, const std::string& blockData, const std::string& closing,
                     int ng = 1) {
  return "1\nT\n" + Body(type, points, blockData, closing, ng);
}

// A type-1 block of 3 points with 2 reagents: the last line, 23, is the parameter a.
const std::string kBase = OneBlock(1, 3, "0.01 0.02 10\n0.1 0\n0 1 1\n5 6 7", "0.5", 2);

// Lines are numbered from 1. Every line, including the last, comes out ending in "\n".
std::string ReplaceLine(const std::string& text, int line, const std::string& with) {
  std::istringstream in(text);
  std::string out, l;
  for (int n = 1; std::getline(in, l); ++n) out += (n == line ? with : l) + "\n";
  return out;
}

// Keeps the first `lines` lines, so the reader meets the end of the file in the middle of a
// system.
std::string KeepLines(const std::string& text, int lines) {
  std::istringstream in(text);
  std::string out, l;
  for (int n = 1; n <= lines && std::getline(in, l); ++n) out += l + "\n";
  return out;
}

// For a text ending in "\n" this equals `E.LineNo` after a read that consumed the last line end.
int LineCount(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

// Three types of block in one system: 1 (points 1-3), 0 (4-5), 2 (6-7).
const std::string kMain =
    "1\n"
    "Main path\n"
    "1 2\n"
    "2 3 3\n"
    "3 2 2\n"
    "1 0 2\n"
    "1 0 2 0.5 1 1 0 0.5 1\n"
    "1 0\n0 1\n1 1\n"
    "2\n"
    "1 2.\n"
    "1 1\n"
    "0.01 0.02 10\n0.1 0\n0 1 1\n5 6 7\n"
    "1.5 2.5\n0.1 0.2\n0.3 0.4\n"
    "0 0.05 20\n0.5 0.05\n5 5\n8 9\n"
    "0 0 1.5\n0 0 1\n0.1 0.2 0.3\n1 1 0\n0 0 0\n0 0 0\n"
    "0 0 3.5\n"
    "0 0 1\n"
    "1 0 0\n"
    "0.1 1E-6\n"
    "0.75\n"
    "2 4\n";

// The tolerance is relative, so an expected 0 must match exactly. It covers the rounding of values
// the reader derives with divisions.
void ExpectRel(extended actual, extended expected, const std::string& what) {
  EXPECT_NEAR(static_cast<double>(actual), static_cast<double>(expected),
              1e-15 * std::fabs(static_cast<double>(expected)))
      << what;
}

class DatReaderTest : public test::EngineTest {
 protected:
  void Read(const std::string& text) { ReadFirstSystem(E, "CURRENT.DA~", text); }
  // The echo file is closed before it is read back, so the text compared is everything the reader
  // wrote to it.
  std::string Echo() {
    E.EchoFile.Close();
    return ReadFile(file("INIT_INP.TMP"));
  }
  void ExpectRead() {
    EXPECT_EQ(E.ErrCode, 0);
    EXPECT_EQ(E.StageIncomplete, 0);
    EXPECT_EQ(E.SystemDone, 1);
  }
  // One error box; `stops`: the reading ended there.
  void ExpectOneBox(const std::string& caption, const std::string& text, bool stops = true) {
    ASSERT_EQ(host_.Boxes.size(), 1u) << text;
    EXPECT_EQ(host_.Boxes[0].Caption, caption);
    EXPECT_EQ(host_.Boxes[0].Text, text);
    EXPECT_EQ(host_.Boxes[0].Kind, MsgKind::Error);
    EXPECT_EQ(host_.Boxes[0].Buttons, MsgButtons::Ok);
    if (stops) {
      EXPECT_EQ(E.ErrCode, 1);
      EXPECT_EQ(E.StageIncomplete, 1);
    }
  }
};

// `StripTrailingDot` drops a final dot only when the rest of the word has no other dot. "5."
// becomes "5" and "1E5." becomes "1E5", but "1.5." stays as it is and "." becomes empty.
TEST(DatTokenizer, SeparatorsAndTrailingDot) {
  for (char c : std::string(" \t\r\n,")) EXPECT_TRUE(IsSeparator(c)) << int(c);
  for (char c : std::string(".;/-0a")) EXPECT_FALSE(IsSeparator(c)) << c;

  const std::pair<const char*, const char*> cases[] = {
      {"5.", "5"}, {"1.5.", "1.5."}, {"1.5", "1.5"}, {".5", ".5"},
      {".", ""},   {"", ""},         {"12", "12"},   {"1E5.", "1E5"},
  };
  auto e = std::make_unique<Engine>();
  for (const auto& [in, out] : cases) {
    e->InputWord = in;
    StripTrailingDot(*e);
    EXPECT_EQ(e->InputWord, out) << in;
  }
}

// `ReadWord` leaves `CurChar` on the separator that ended the word. It counts a line end only when
// it passes one: "-x" is reached after "\r\n\r\n", so LineNo goes from 0 to 2.
TEST_F(DatReaderTest, ReadWordSplitsOnRunsOfSeparatorsAndCountsLines) {
  test::WriteFile(file("w.txt"), "  12,,ab\t\r\n\r\n-x \r\n");
  E.InFile.Assign("w.txt");
  E.InFile.Reset();
  E.CurChar = E.InFile.ReadChar();
  ReadWord(E);
  EXPECT_EQ(E.InputWord, "12");
  EXPECT_EQ(E.CurChar, ',');
  ReadWord(E);
  EXPECT_EQ(E.InputWord, "ab");
  EXPECT_EQ(E.CurChar, '\t');
  EXPECT_EQ(E.LineNo, 0);
  ReadWord(E);
  EXPECT_EQ(E.InputWord, "-x");
  EXPECT_EQ(E.LineNo, 2);
  ReadWord(E);
  EXPECT_EQ(E.InputWord, "");  // the end of the file
  EXPECT_EQ(E.LineNo, 3);
  EXPECT_TRUE(host_.Boxes.empty());
}

TEST_F(DatReaderTest, MainPathFillsTheTables) {
  Read(kMain);
  ExpectRead();
  EXPECT_TRUE(host_.Boxes.empty());
  // Equality shows the reader consumed the line end after the last value, no more and no less.
  EXPECT_EQ(E.LineNo, LineCount(kMain));
  EXPECT_EQ(E.CurChar, '\n');  // the line end after the last value is consumed
  EXPECT_EQ(E.SystemTitle, "Main path");

  EXPECT_EQ(E.NumCalcModels, 1);
  EXPECT_EQ(E.DatHeaderCode, 2);
  EXPECT_EQ(E.NumReactants, 2);
  EXPECT_EQ(E.NumSpecies, 3);
  EXPECT_EQ(E.NumBlocks, 3);
  EXPECT_EQ(E.SpeciesDotMark, 0);
  EXPECT_EQ(E.BlockPoints[1], 3);
  EXPECT_EQ(E.BlockPoints[3], 2);
  EXPECT_EQ(E.DataType[1], 1);
  EXPECT_EQ(E.DataType[2], 0);
  EXPECT_EQ(E.DataType[3], 2);
  EXPECT_EQ(E.BlockOffset[1], 1);
  EXPECT_EQ(E.BlockWeight[1], 2);
  EXPECT_EQ(E.BlockOffset[2], 0.5L);
  EXPECT_EQ(E.BlockFactor[3], 0.5L);
  EXPECT_EQ(E.Stoich(1, 1), 1);
  EXPECT_EQ(E.Stoich(2, 1), 0);
  EXPECT_EQ(E.Stoich(3, 2), 1);
  EXPECT_EQ(E.NumReagents, 2);
  EXPECT_EQ(E.ReagentSpecies[2], 2);
  EXPECT_EQ(E.FitPurity[1], 0);
  EXPECT_EQ(E.FitPurity[2], 1);
  EXPECT_EQ(E.ReagentPurity[2], 1.0L);
  EXPECT_EQ(E.PrintControl[2], 1);

  // Block 1, type 1: (0.01 * 10 + 0.1 * V) / (10 + V) and 0.02 * 10 / (10 + V) for V = 0, 1, 2.
  ExpectRel(E.TotalConc(1, 1), 0.01L, "T(1,1)");
  ExpectRel(E.TotalConc(2, 1), 0.2L / 11, "T(2,1)");
  ExpectRel(E.TotalConc(3, 1), 0.025L, "T(3,1)");
  ExpectRel(E.TotalConc(3, 2), 0.2L / 12, "T(3,2)");
  EXPECT_EQ(E.Yexp[3], 7);
  for (int p = 1; p <= 3; ++p) EXPECT_EQ(E.PointScale[p], 1) << p;
  EXPECT_EQ(E.BlockParamA[1], 0.75L);
  EXPECT_EQ(E.DiffY[1], 0);

  // Block 2, type 0: observed values, totals by reagent, X values at the end.
  EXPECT_EQ(E.Yexp[4], 1.5L);
  EXPECT_EQ(E.Yexp[5], 2.5L);
  EXPECT_EQ(E.TotalConc(4, 1), 0.1L);
  EXPECT_EQ(E.TotalConc(5, 1), 0.2L);
  EXPECT_EQ(E.TotalConc(4, 2), 0.3L);
  EXPECT_EQ(E.TotalConc(5, 2), 0.4L);
  // These come from the closing data "2 4" of the batch block.
  EXPECT_EQ(E.PointScale[4], 2);
  EXPECT_EQ(E.PointScale[5], 4);
  // Both reagents' totals rise across the block (0.1 to 0.2 and 0.3 to 0.4).
  EXPECT_EQ(E.BatchMonotonic, 1);

  // Block 3, type 2: totals 0.5 * 5 / 25 = 0.1 and 0.5 * 10 / 30 = 1/6; X = 1 / total of reagent 1.
  EXPECT_EQ(E.AddedVolume[6], 5);
  ExpectRel(E.TotalConc(6, 1), 0.1L, "T(6,1)");
  ExpectRel(E.TotalConc(7, 1), 1.0L / 6, "T(7,1)");
  ExpectRel(E.TotalConc(7, 2), 0.05L, "T(7,2)");
  // X is 1 / 0.1 = 10 and 1 / (1/6) = 6.
  ExpectRel(E.PointScale[6], 10, "X6");
  ExpectRel(E.PointScale[7], 6, "X7");
  EXPECT_EQ(E.Yexp[7], 9);
  // The single reagent tables hold the last titration block.
  EXPECT_EQ(E.ReagentInitConc[1], 0);
  EXPECT_EQ(E.ReagentInitConc[2], 0.05L);
  EXPECT_EQ(E.ReagentTitrantConc[1], 0.5L);
  EXPECT_EQ(E.InitVolume, 20);

  EXPECT_EQ(E.AddValue(3, 1), 1.5L);
  EXPECT_EQ(E.FitAddValue(3, 1), 1);
  EXPECT_EQ(E.AddValue(2, 2), 0.2L);
  EXPECT_EQ(E.FitAddValue(2, 2), 1);
  EXPECT_EQ(E.FitAddValue(3, 2), 0);
  EXPECT_EQ(E.LgBeta[3], 3.5L);
  EXPECT_EQ(E.FitLgBeta[3], 1);
  EXPECT_EQ(E.FitOffset[1], 1);
  EXPECT_EQ(E.FitOffset[2], 0);
  EXPECT_EQ(E.Step, 0.1L);
  EXPECT_EQ(E.Eps, 1e-6L);
}

// The echo joins integers with commas and writes reals as " d.dddddd" with a four-digit signed
// exponent. Lines end in CRLF, and some keep a trailing comma.
TEST_F(DatReaderTest, EchoOfASmallSystem) {
  Read(
      "1\nEcho\n1 2\n1 2 2\n2 1\n1 0\n0 1 1 0.5 2 1\n1\n2\n1\n1\n1\n"
      "0.01 10\n0.1\n0 1\n5 6\n"
      "7\n0.02\n"
      "0 1\n1 0\n0 0.5\n0 1\n"
      "0 3\n0 1\n1 0\n0.1 1E-6\n"
      "0.25\n3\n");
  ExpectRead();
  EXPECT_EQ(
      Echo(),
      test::Crlf(
          "1,2\n"
          "1,2,2\n"
          "2,1,1,0,\n"
          " 0.000000E+0000, 1.000000E+0000, 1.000000E+0000, 5.000000E-0001, 2.000000E+0000, 1.000000E+0000,\n"
          "1,\n"
          "2,\n"
          "1\n"
          "1,\n"
          "1,\n"
          " 1.000000E-0002, 1.000000E+0001\n"
          " 1.000000E-0001,\n"
          " 0.000000E+0000, 1.000000E+0000,\n"
          " 5.000000E+0000, 6.000000E+0000,\n"
          " 7.000000E+0000,\n"
          " 2.000000E-0002,\n"
          " 0.000000E+0000, 1.000000E+0000,\n"
          "1,0,\n"
          " 0.000000E+0000, 5.000000E-0001,\n"
          "0,1,\n"
          " 0.000000E+0000, 3.000000E+0000,\n"
          "0,1,\n"
          "1,0,\n"
          " 1.000000E-0001, 1.000000E-0006\n"
          " 2.500000E-0001\n"
          " 3.000000E+0000,\n"));
}

// Every item after the title is rejoined with one kind of separator run. Each layout must give the
// same tables and the same echo, since the echo is rebuilt from the values and not copied from the
// input.
TEST_F(DatReaderTest, LayoutOfSeparatorsAndLinesDoesNotMatter) {
  Read(kMain);
  ExpectRead();
  const test::Fields expected = SystemTables(E);
  const std::string echo = Echo();

  std::istringstream in(kMain);
  std::string head, title, rest, line;
  std::getline(in, head);
  std::getline(in, title);
  std::vector<std::string> items;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    for (std::string w; words >> w;) items.push_back(w);
  }
  auto join = [&](const std::string& sep) {
    std::string s = head + "\n" + title + "\n";
    for (std::size_t i = 0; i < items.size(); ++i) s += items[i] + (i + 1 < items.size() ? sep : "\n");
    return s;
  };
  const std::string layouts[] = {join("\n"), join(","), join(" \t,,\n\n , ")};
  for (std::size_t k = 0; k < std::size(layouts); ++k) {
    auto owner = std::make_unique<Engine>();
    Engine& other = *owner;
    const std::string name = "layout" + std::to_string(k);
    ReadFirstSystem(other, name + ".dat", layouts[k], name + ".tmp");
    EXPECT_EQ(other.ErrCode, 0) << k;
    EXPECT_EQ(other.StageIncomplete, 0) << k;
    EXPECT_EQ(SystemTables(other), expected) << k;
    EXPECT_EQ(other.FitPurity[2], 1) << k;
    other.EchoFile.Close();
    EXPECT_EQ(ReadFile(file(name + ".tmp")), echo) << k;
  }
}

// A token longer than 32 characters shows one box at its 33rd character, however
// long it is, and is still read whole ("000...07" reads as 7).
TEST_F(DatReaderTest, TokensOf32CharactersAndMore) {
  const struct {
    std::size_t length;
    std::size_t boxes;
  } cases[] = {{32, 0}, {33, 1}, {35, 1}, {40, 1}, {100000, 1}};
  for (const auto& c : cases) {
    host_.Boxes.clear();
    const std::string token = std::string(c.length - 1, '0') + "7";
    Read(ReplaceLine(kBase, 3, token + " 2"));
    ASSERT_EQ(host_.Boxes.size(), c.boxes) << c.length;
    for (const auto& box : host_.Boxes) {
      EXPECT_EQ(box.Caption, kInput);
      EXPECT_EQ(box.Text, At(2) + ": too long the input number(word).");
    }
    ExpectRead();  // reading goes on and the token is still converted
    EXPECT_EQ(E.NumCalcModels, 7) << c.length;
    EXPECT_EQ(E.DatHeaderCode, 2) << c.length;
    EXPECT_EQ(E.LineNo, LineCount(kBase)) << c.length;
  }
}

// Each overlong token has its own box, at the line it stands on.
TEST_F(DatReaderTest, EveryOverlongTokenShowsItsOwnBox) {
  const std::string zeros(60, '0');
  std::string text = ReplaceLine(kBase, 3, zeros + "1 " + zeros + "2");
  // The box comes at the 33rd character, before the line end is consumed, so this token on the
  // last line (23) reports 22.
  text = ReplaceLine(text, 23, "0.5" + zeros);
  Read(text);
  ASSERT_EQ(host_.Boxes.size(), 3u);
  EXPECT_EQ(host_.Boxes[0].Text, At(2) + ": too long the input number(word).");
  EXPECT_EQ(host_.Boxes[1].Text, At(2) + ": too long the input number(word).");
  EXPECT_EQ(host_.Boxes[2].Text, At(22) + ": too long the input number(word).");
  ExpectRead();
  EXPECT_EQ(E.NumCalcModels, 1);
  EXPECT_EQ(E.DatHeaderCode, 2);
  EXPECT_EQ(E.BlockParamA[1], 0.5L);  // the last value: the read went to its end
}

TEST_F(DatReaderTest, DotMarks) {
  // A dot after the species count sets `SpeciesDotMark`. The dot after species number 2 marks
  // reagent 2's purity as fitted.
  Read(ReplaceLine(ReplaceLine(kBase, 4, "2 2. 1"), 11, "1 2."));
  ExpectRead();
  EXPECT_EQ(E.NumSpecies, 2);
  EXPECT_EQ(E.SpeciesDotMark, 1);
  EXPECT_EQ(E.FitPurity[1], 0);
  EXPECT_EQ(E.FitPurity[2], 1);
  EXPECT_EQ(E.ReagentSpecies[2], 2);

  // The read resets purities to 1 whatever an earlier run left. "2.0" also sets the mark, and
  // "10." is still read as a volume of 10.
  E.ReagentPurity[1] = E.ReagentPurity[2] = 0.5L;  // as a fit may leave them
  Read(ReplaceLine(ReplaceLine(kBase, 4, "2 2.0 1"), 13, "0.01 0.02 10."));
  ExpectRead();
  EXPECT_EQ(E.SpeciesDotMark, 1);
  EXPECT_EQ(E.FitPurity[2], 0);
  EXPECT_EQ(E.ReagentPurity[1], 1.0L);
  EXPECT_EQ(E.ReagentPurity[2], 1.0L);
  EXPECT_EQ(E.InitVolume, 10);

  // A text without dots clears the mark, so it does not carry over from the previous read.
  Read(kBase);
  EXPECT_EQ(E.SpeciesDotMark, 0);
}

TEST_F(DatReaderTest, UnknownDataTypeIsReportedAndReadingGoesOn) {
  // A sentinel value: it must survive, which shows no closing data was read for the unknown type.
  E.PointScale[1] = 42;
  Read(OneBlock(3, 2, "", ""));
  ExpectOneBox(kInput, "Incorrect data type - impossible experimental method; see Help.", false);
  // The reading went on: neither block data nor closing data, the rest in sequence.
  ExpectRead();
  EXPECT_EQ(E.DataType[1], 3);
  EXPECT_EQ(E.PointScale[1], 42);
  EXPECT_EQ(E.DiffY[1], 0);
  EXPECT_EQ(E.AddValue(1, 1), 0.5L);
  EXPECT_EQ(E.AddValue(2, 1), 0.25L);
  EXPECT_EQ(E.FitAddValue(1, 1), 1);
  EXPECT_EQ(E.LgBeta[2], 2.5L);
  EXPECT_EQ(E.FitLgBeta[2], 1);
  EXPECT_EQ(E.FitOffset[1], 1);
  EXPECT_EQ(E.Eps, 1e-6L);
}

// For types 2 and -1, scale is 1 / total: 1/0.01 = 100, 11/0.2 = 55 and 1/0.025 = 40. Types 5 and
// 6 use the total volume 10 + V. Type 7 takes the block factor. Type 6 accumulates the observed
// values into 1, 3, 6. With an initial concentration of 0 the first total is 0, and type 2 gives
// it a scale of 0.
TEST_F(DatReaderTest, TitrationTypesDeriveTheirPointValues) {
  // Initial volume 10, titrant 0.1, added volumes 0, 1, 1, observed 1, 2, 3, block factor 2.
  const extended withConc[3] = {0.01L, 0.2L / 11, 0.025L};
  const extended noConc[3] = {0, 0.1L / 11, 0.2L / 12};
  const struct {
    int type;
    const char* initConc;
    extended scale[3];
    extended yexp[3];
    int diffY;
  } cases[] = {
      {1, "0.01", {1, 1, 1}, {1, 2, 3}, 0},    {2, "0.01", {100, 55, 40}, {1, 2, 3}, 0},
      {2, "0", {0, 110, 60}, {1, 2, 3}, 0},    {5, "0.01", {10, 11, 12}, {1, 2, 3}, 1},
      {6, "0.01", {10, 11, 12}, {1, 3, 6}, 0}, {7, "0.01", {2, 2, 2}, {1, 2, 3}, 0},
      {8, "0.01", {1, 1, 1}, {1, 2, 3}, 0},
  };
  for (const auto& c : cases) {
    const std::string data =
        std::string(c.initConc) + " 10\n0.1\n0 1 1\n1 2 3" + (c.type == 5 || c.type == 6 ? "\n2 1" : "");
    Read(OneBlock(c.type, 3, data, c.type == 1 ? "0.5" : ""));
    const std::string what = "type " + std::to_string(c.type) + " conc " + c.initConc;
    ExpectRead();
    const extended* conc = std::string(c.initConc) == "0" ? noConc : withConc;
    for (int p = 1; p <= 3; ++p) {
      ExpectRel(E.TotalConc(p, 1), conc[p - 1], what + " TotalConc " + std::to_string(p));
      ExpectRel(E.PointScale[p], c.scale[p - 1], what + " PointScale " + std::to_string(p));
      EXPECT_EQ(E.Yexp[p], c.yexp[p - 1]) << what << " Yexp " << p;
    }
    EXPECT_EQ(E.DiffY[1], c.diffY) << what;
    if (c.type == 1) {
      EXPECT_EQ(E.BlockParamA[1], 0.5L);
    }
    if (c.type == 5) {
      EXPECT_EQ(E.InitNumReactants[1], 2);
      EXPECT_EQ(E.InitNumSpecies[1], 1);
      // Each point's previous values are those of the point before it. The first point pairs with
      // itself.
      const extended prevScale[3] = {10, 10, 11};
      const extended prevConc[3] = {0.01L, 0.01L, 0.2L / 11};
      for (int p = 1; p <= 3; ++p) {
        ExpectRel(E.PrevPointScale[p], prevScale[p - 1], "PrevPointScale");
        ExpectRel(E.PrevTotalConc(p, 1), prevConc[p - 1], "PrevTotalConc");
      }
    }
  }
}

TEST_F(DatReaderTest, BatchMonotonicity) {
  const struct {
    const char* conc;  // 4 totals of reagent 1, then of reagent 2
    int ng;
    int monotonic;
  } cases[] = {
      {"1 2 3 4", 1, 1},          {"4 3 2 1", 1, 1},          {"1 1 2 2", 1, 1},
      {"2 2 2 2", 1, 1},          {"1 5 0 1", 1, 1},  // first = last: not tested
      {"1 3 3 2", 1, 0},          {"4 1 2 3", 1, 0},  // rises then falls, falls then rises
      {"1 2 3 4\n4 3 5 1", 2, 0}, {"1 2 3 4\n4 3 2 2", 2, 1},
  };
  for (const auto& c : cases) {
    // The flag starts opposite to the expected result, so each case shows the read set it.
    E.BatchMonotonic = 1 - c.monotonic;
    // Four observed values, the totals line or lines, and four X values as closing data.
    Read(OneBlock(0, 4, std::string("9 8 7 6\n") + c.conc, "2 4 6 8", c.ng));
    ExpectRead();
    EXPECT_EQ(E.BatchMonotonic, c.monotonic) << c.conc;
  }
  // These checks apply to the last case read, the one with two reagents.
  EXPECT_EQ(E.Yexp[4], 6);
  EXPECT_EQ(E.TotalConc(4, 2), 2);
  EXPECT_EQ(E.PointScale[2], 4);

  // A titration block leaves the flag alone.
  for (byte flag : {byte{0}, byte{1}}) {
    E.BatchMonotonic = flag;
    Read(kBase);
    EXPECT_EQ(E.BatchMonotonic, flag);
  }

  // Type -1: X is 1 / total of reagent 1, or 0 where that total is not positive.
  Read(OneBlock(-1, 4, "9 8 7 6\n0.5 0.25 0 -2", ""));
  ExpectRead();
  EXPECT_EQ(E.PointScale[1], 2);
  EXPECT_EQ(E.PointScale[2], 4);
  EXPECT_EQ(E.PointScale[3], 0);
  EXPECT_EQ(E.PointScale[4], 0);
}

struct ErrorCase {
  int line;
  const char* with;
  // A reference to `kInput` or `kLimit`, which outlive the array.
  const std::string& caption;
  std::string text;
};

TEST_F(DatReaderTest, ErrorCodesShowTheirMessages) {
  // Each case replaces one line of `kBase` and must give exactly one box that stops reading. The
  // texts with numbers such as 258 or 65539 show the range message quoting the value as written,
  // even where it is wider than its table's type.
  const ErrorCase cases[] = {
      // code 1: a failed conversion, at the line end or before it
      {3, "x 2", kInput, At(2)},
      {5, "3x", kInput, At(5)},
      {5, "3.", kInput, At(5)},
      {4, "2 .5 1", kInput, At(3)},
      {13, "0.01 0.02 1.5.", kInput, At(13)},
      // code 3
      {9, "0 y", kInput, At(9) + ": see input of stoichiometric matrix."},
      // code 4
      {13, "0.01 0.02 0", kInput, At(13) + ": 0 - incorrect value of titrated volume."},
      {13, "0.01 0.02 -2.5 ", kInput, At(12) + ": -2.5 - incorrect value of titrated volume."},
      // codes 6 to 14 (10 and 11 below)
      {4, "51 2 1", kLimit, "Too many basic components (reatants), it is more than 50"},
      {4, "2 101 1", kInput, "Too many species in solution - more than 100"},
      {4, "2 2 101", kInput,
       "Too many experimental blocks - more than 100 or the number of titration curves is greater than 100"},
      {5, "3301", kInput, "The number of data points in block is 3301 more than 3300"},
      {4, "2 2 2\n3000 301", kInput, "The number of data points is greater than 3300"},
      {10, "3", kInput,
       "The number of inputing reagents (3) is greater than the number of species in solution 2"},
      {11, "1 5", kInput,
       "The number of input reagent (5) is greater than the number of all species in solution (2)"},
      {4, "2 2 0", kInput, "Incorrect number of experimental blocks: 100"},
      // range tests on the value read, before it is narrowed to its table
      {4, "300 2 1", kLimit, "Too many basic components (reatants), it is more than 50"},
      {4, "2 356 1", kInput, "Too many species in solution - more than 100"},
      {4, "2 2 257", kInput,
       "Too many experimental blocks - more than 100 or the number of titration curves is greater than 100"},
      {5, "65539", kInput, "The number of data points in block is 65539 more than 3300"},
      {10, "258", kInput,
       "The number of inputing reagents (258) is greater than the number of species in solution 2"},
      {11, "1 258", kInput,
       "The number of input reagent (258) is greater than the number of all species in solution (2)"},
      // negative counts and indices, and integers too wide for their table: code 1
      {4, "-1 2 1", kInput, At(3)},
      {4, "2 -2 1", kInput, At(3)},
      {4, "2 2 -1", kInput, At(4)},
      {5, "-3", kInput, At(5)},
      {10, "-1", kInput, At(10)},
      {11, "1 -2", kInput, At(11)},
      {3, "70000 2", kInput, At(2)},
      {3, "1 256", kInput, At(3)},
      {6, "200", kInput, At(6)},
      {6, "-129", kInput, At(6)},
      {8, "1 -129", kInput, At(8)},
      {8, "128 0", kInput, At(7)},
      {12, "1 256", kInput, At(12)},
      {18, "1 256", kInput, At(18)},
      {20, "0 -1", kInput, At(20)},
      {21, "256", kInput, At(21)},
      // species number 0, and added volumes that empty the vessel
      {11, "1 0", kInput,
       At(11) + ": 0 - incorrect species number of reagent 2 (species are numbered from 1)."},
      {15, "0 1 -11", kInput, At(15) + ": -11 - the added volume brings the total volume of the block to 0."},
      {15, "0 -20 1", kInput,
       At(14) + ": -20 - the added volume brings the total volume of the block to -10."},
  };
  for (const auto& c : cases) {
    host_.Boxes.clear();
    Read(ReplaceLine(kBase, c.line, c.with));
    SCOPED_TRACE(std::string("line ") + std::to_string(c.line) + ": " + c.with);
    ExpectOneBox(c.caption, c.text);
  }
}

TEST_F(DatReaderTest, InitialVolumeUsesTheUsersDecimalSeparator) {
  // The volume in the message is written with the host's separator: -2.5 appears as -2,5. The
  // report is At(13) because the value ends its line.
  host_.Separator = ',';
  Read(ReplaceLine(kBase, 13, "0.01 0.02 -2.5"));
  ExpectOneBox(kInput, At(13) + ": -2,5 - incorrect value of titrated volume.");
}

TEST_F(DatReaderTest, EchoEndsAtTheLastValueThatPassed) {
  // Reagent count 2 and species number 1 are echoed, but the refused 5 is not.
  Read(ReplaceLine(kBase, 11, "1 5"));
  const std::string echo = Echo();
  EXPECT_TRUE(echo.ends_with("0,1,\r\n2\r\n1,")) << echo;
}

TEST_F(DatReaderTest, TruncatedFile) {
  const struct {
    int keep;
    std::string text;
  } cases[] = {
      {8, At(8) + ": see input of stoichiometric matrix."},
      {2, At(2)},
      {12, At(12)},
      {22, At(22)},
  };
  for (const auto& c : cases) {
    host_.Boxes.clear();
    Read(KeepLines(kBase, c.keep));
    SCOPED_TRACE(c.keep);
    ExpectOneBox(kInput, c.text);
  }
}

TEST_F(DatReaderTest, TooManyReagentsAreRefused) {
  // 60 species, so that 51 reagents pass the test against the species count.
  std::string text = "1\nT\n1 2\n1 60 1\n1\n8\n0 1 1\n";
  for (int i = 0; i < 60; ++i) text += "1\n";
  text += "51\n";
  Read(text);
  ExpectOneBox(kInput, At(68) + ": 51 - too many reagents, it is more than 50.");
  // The refused count is not stored.
  EXPECT_EQ(E.NumReagents, 0);
}

TEST_F(DatReaderTest, CountsBeforeTheFirstAdditionAreTestedAgainstTheSystem) {
  const std::string data = "0.01 10\n0.1\n0\n1\n";
  Read(OneBlock(5, 1, data + "3 1", ""));
  ExpectOneBox(kInput,
               At(16) +
                   ": 3 - the number of reactants before the first addition is greater than the number of "
                   "basic components 2.");
  host_.Boxes.clear();
  Read(OneBlock(6, 1, data + "2 3", ""));
  ExpectOneBox(kInput,
               At(17) +
                   ": 3 - the number of species before the first addition is greater than the number of "
                   "species in solution 2.");
  host_.Boxes.clear();
  Read(OneBlock(6, 1, data + "2 256", ""));
  // 256 is too wide for its table, so the code 1 message comes without a text.
  ExpectOneBox(kInput, At(17));
}

TEST_F(DatReaderTest, BlocksWithoutPointsAfterAFullSystem) {
  // 3300 points in block 1, then empty blocks of types 5 and 0.
  std::string text = "1\nT\n1 2\n1 1 3\n3300 0 0\n8 5 0\n0 1 1 0 1 1 0 1 1\n1\n1\n1\n1\n0.01 10\n0.1\n";
  // Block 1 is of type 8 and holds the full 3300 points. Its added volumes are 0 and then 0.001
  // each, and blocks 2 and 3 have none.
  for (int p = 0; p < 3300; ++p) text += p == 0 ? "0" : " 0.001";
  text += "\n";
  for (int p = 0; p < 3300; ++p) text += p == 0 ? "1" : " 1";
  text += "\n0.02 5\n0\n\n\n1 1\n\n\n0\n0\n0\n0\n0\n0\n0\n0\n0 0 0\n0.1 1E-6\n";
  E.BatchMonotonic = 1;
  Read(text);
  ExpectRead();
  EXPECT_TRUE(host_.Boxes.empty());
  EXPECT_EQ(E.BlockPoints[1], 3300);
  EXPECT_EQ(E.BlockPoints[2], 0);
  EXPECT_EQ(E.DiffY[2], 1);
  // The single reagent tables hold the last titration block: the empty type 5 block's "0.02 5".
  EXPECT_EQ(E.InitVolume, 5);
  EXPECT_EQ(E.BatchMonotonic, 0);  // an empty batch block has nothing to show
  EXPECT_EQ(E.PointScale[3300], 1);
  // Point 3300 has 3299 additions of 0.001 = 3.299. This gives (0.01 * 10 + 0.1 * 3.299) / (10 +
  // 3.299).
  ExpectRel(E.TotalConc(3300, 1), (0.1L + 0.1L * 3.299L) / (10 + 3.299L), "T(3300,1)");
}

// A system without a single point is refused where its first points should
// stand; an empty block beside one with points is read (above).
TEST_F(DatReaderTest, SystemWithoutPointsShowsErrorOne) {
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> boxes;
  } cases[] = {
      // titration: after the titrant concentrations of line 14
      {"titration", OneBlock(1, 0, "0.01 0.02 10\n0.1 0\n\n", "0.5", 2), {At(14)}},
      // batch: the observed values would follow the print control of line 12
      {"batch", OneBlock(0, 0, "\n", ""), {At(12)}},
      // a type that reads no block data: after its own box, at the end of the block data
      {"unknown type", OneBlock(3, 0, "", ""),
       {"Incorrect data type - impossible experimental method; see Help.", At(12)}},
      {"two empty blocks",
       "1\nT\n1 2\n1 1 2\n0 0\n8 0\n0 1 1 0 1 1\n1\n1\n1\n1\n0.01 10\n0.1\n\n\n\n", {At(13)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host_.Boxes.clear();
    Read(c.text);
    ASSERT_EQ(host_.Boxes.size(), c.boxes.size());
    for (std::size_t i = 0; i < c.boxes.size(); ++i) EXPECT_EQ(host_.Boxes[i].Text, c.boxes[i]);
    EXPECT_EQ(host_.Boxes.back().Caption, kInput);
    EXPECT_EQ(E.ErrCode, 1);
    EXPECT_EQ(E.StageIncomplete, 1);
  }
}

TEST_F(DatReaderTest, SecondSystemStartsAfterTheLastValuesLineEnd) {
  const std::string first = Body(8, 3, "0.01 10\n0.1\n0 1 1\n1 2 3", "");
  const std::string second = Body(1, 3, "0.02 20\n0.1\n0 1 1\n4 5 6", "0.5");
  Read("2\nFirst\n" + first + "Second\n" + second);
  ExpectRead();
  EXPECT_EQ(E.NumSystems, 2);
  // The count line and the first title, plus the first body.
  EXPECT_EQ(E.LineNo, 2 + LineCount(first));
  ReadNextSystem(E);
  ExpectRead();
  EXPECT_EQ(E.SystemTitle, "Second");
  // One more line end for the second title.
  EXPECT_EQ(E.LineNo, 3 + LineCount(first) + LineCount(second));
  EXPECT_EQ(E.InitVolume, 20);
  EXPECT_EQ(E.Yexp[3], 6);
  EXPECT_EQ(E.BlockParamA[1], 0.5L);

  // A blank after the last value leaves the line end for the next title, which is then empty.
  std::string spaced = first;
  // The space goes before the final "\n". The read stops at the space, so the rest of that line is
  // taken as the next title, and "Second" then fails as the first value of the body.
  spaced.insert(spaced.size() - 1, " ");
  Read("2\nFirst\n" + spaced + "Second\n" + second);
  ExpectRead();
  ReadNextSystem(E);
  EXPECT_EQ(E.SystemTitle, "");
  ExpectOneBox(kInput, At(3 + LineCount(first)));
}

}  // namespace
}  // namespace svx

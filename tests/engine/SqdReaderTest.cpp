/*
 * Tests the SQD reader by building SQD text section by section through the Sqd struct, writing it
 * to TEST.SQD and calling ReadSqd the way the run driver does: the title line is consumed first,
 * StageIncomplete is set, then the reader runs and all files are closed. A good read is checked
 * through the tables in E (species, stoichiometry, reagents, electrode, points, total
 * concentrations, step), through the echo file INIT_INP.TMP and through the absence of message
 * boxes. A failure is checked through ErrCode, StageIncomplete left at 1 and exactly one error box
 * with its caption and text. A parameterized suite gives one case per error message, and a last
 * test covers derived values that overflow, which throw EOverflow instead of showing a box.
 */
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "DatReader.h"
#include "Errors.h"
#include "Model.h"
#include "NumText.h"
#include "SqdReader.h"
#include "TestSupport.h"

namespace svx {

namespace {

using test::Crlf;
using test::EngineTest;
using test::ReadFile;
using test::WriteFile;

// This is the default bound of ExpectRel. Cases whose expected value comes from a difference of
// binary titres, such as 0.35 - 0.2, widen it to 1e-16 or more.
constexpr long double kExact = 1e-17L;  // relative, for a few extended operations

// Right-aligns s in w columns with leading blanks; a longer string is returned whole, not cut.
// Example: Pad("1", 5) gives "    1".
std::string Pad(const std::string& s, std::size_t w) {
  return s.size() >= w ? s : std::string(w - s.size(), ' ') + s;
}
// Five- and ten-column fields, so that generated lines keep the column layout of the hand-written
// SQD lines.
std::string I5(const std::string& s) { return Pad(s, 5); }
std::string F10(const std::string& s) { return Pad(s, 10); }

// An SQD file by its sections. The default is a diprotic acid H2L (0.1 mmol,
// with 0.05 mmol HCl beside it: 0.25 mmol H in all) in 25 mL, titrated with
// 0.1 M KOH given as a burette concentration of -0.1 for H; the base is carried
// by OH (L 0, H -1). The glass electrode reads H, reactant 2.
//                    1         2         3         4
//           1234567890123456789012345678901234567890
struct Sqd {
  std::string title = "H2L + HCl titrated with KOH, 25 C, 0.1 M KNO3";
  // The third five-column field is the reactant count (the ManyReactants lines and the
  // ReactantCount errors set it). The echo keeps only the first 20 columns, so the trailing text
  // is never read.
  std::string counts = "    1    0    2    1    9 not read";
  // One name per reactant. The echo and ReactantName keep 12 characters, so the second name
  // becomes "Proton      ".
  std::vector<std::string> names = {"L", "Proton      not part of the name"};
  // A ten-column field. The unit text after it is not echoed, and a digit in the degree field that
  // is not a number fails with "-temperature".
  std::string temperature = "    25.000  deg C";
  // lgBETA in ten columns, one five-column coefficient per reactant, then KEY. The names after the
  // fields are not echoed.
  std::vector<std::string> species = {
      "     9.500    1    1    1  HL",
      "    13.500    1    2    1  H2L",
      "   -13.780    0   -1    0  OH",
  };
  // An empty line ends the species list, and so does a short first field such as "END".
  std::string speciesEnd = "";
  // Print control in columns 1-3, species index in 4-5, then millimoles, burette concentration and
  // two keys; the second key becomes FitPurity. The -0.1 of reagent 2 makes the reader add a third
  // reagent for the base.
  std::vector<std::string> reagents = {
      "  1 1     0.100     0.000    0    0",
      "  1 2     0.250    -0.100    0    1",
  };
  std::string section8 = "    1    1    0";
  // JCOUL, initial volume in mL and titre error. The unit text is not echoed.
  std::string section9 = "    0    25.000     0.002  mL";
  // Electrode type (blank here), IFC species index, E0 in mV, SIGMAE, LOCK and slope factor.
  std::string section10 = "    2   400.000     0.100    1     1.000";
  std::string section11 = "    0";
  // Cumulative titre in mL, first-electrode EMF, then an optional second-electrode field and JUMP
  // in columns 31-35. The 1.2 mL point is jumped; the last line's JUMP 0 keeps it.
  std::vector<std::string> points = {
      "     0.000   250.000",
      "     0.500   240.000",
      "     1.000   225.000",
      "     1.200   218.000              1",
      "     1.500   200.000",
      "     2.000   150.000    -1.000    0",
  };
  // Only its first 10 characters are read, as the echo "END OF DAT" shows.
  std::string pointsEnd = "END OF DATA";
  // Read as one ten-column field. Out-of-range or unreadable text falls back to 0.08.
  std::string step = "     0.100";
  // Counts lines from the title on. Example: 14 keeps title, counts, two names, temperature, three
  // species, the empty end line, two reagents and sections 8, 9 and 10, so the file ends after the
  // electrode line.
  int keepLines = -1;  // cut the file after so many lines

  // Joins the sections with LF, applies keepLines, then converts every line end to CRLF through
  // Crlf.
  std::string Text() const {
    std::string t = title + "\n" + counts + "\n";
    for (const auto& l : names) t += l + "\n";
    t += temperature + "\n";
    for (const auto& l : species) t += l + "\n";
    t += speciesEnd + "\n";
    for (const auto& l : reagents) t += l + "\n";
    t += section8 + "\n" + section9 + "\n" + section10 + "\n" + section11 + "\n";
    for (const auto& l : points) t += l + "\n";
    t += pointsEnd + "\n" + step + "\n";
    // Walks past keepLines newlines and drops everything after the last one kept.
    if (keepLines >= 0) {
      std::size_t at = 0;
      for (int i = 0; i < keepLines; ++i) at = t.find('\n', at) + 1;
      t.resize(at);
    }
    return Crlf(t);
  }
};

// A point line: titre and EMF (the second electrode and JUMP left out).
std::string Point(double titre, double emf) {
  // The titre and the EMF, each right-aligned in ten columns, as the first two fields of a point
  // line.
  return F10(FixedText(titre, 10, 4)) + F10(FixedText(emf, 10, 3));
}

class SqdReaderTest : public EngineTest {
 protected:
  // What the run driver does: title line, StageIncomplete, then ReadSqd.
  void Read(const Sqd& sqd) { ReadText(sqd.Text()); }
  // LineNo is set to 1 because the title was already taken. The echo file is rewritten on every
  // call, so Echo sees only this read. A good read clears StageIncomplete; a failing read leaves
  // it at 1.
  void ReadText(const std::string& text) {
    WriteFile(file("TEST.SQD"), text);
    E.InFile.Assign("TEST.SQD");
    E.InFile.Reset();
    E.SystemTitle = E.InFile.ReadLine();
    E.LineNo = 1;
    E.EchoFile.Assign("INIT_INP.TMP");
    E.EchoFile.Rewrite();
    E.StageIncomplete = 1;
    ReadSqd(E);
    CloseAllFiles(E);
  }
  // This is valid only after ReadText has closed the files.
  std::string Echo() { return ReadFile(file("INIT_INP.TMP")); }
  // A good read means ErrCode 0, StageIncomplete cleared and no box shown at all.
  void ExpectRead() {
    EXPECT_EQ(E.ErrCode, 0);
    EXPECT_EQ(E.StageIncomplete, 0);
    for (const auto& b : host_.Boxes) ADD_FAILURE() << "unexpected box: " << b.Text;
  }
  // Exactly one Ok-only error box under the SQD caption, with StageIncomplete left set.
  void ExpectError(const std::string& text) {
    EXPECT_EQ(E.ErrCode, 1);
    EXPECT_EQ(E.StageIncomplete, 1);
    ASSERT_EQ(host_.Boxes.size(), 1u);
    EXPECT_EQ(host_.Boxes[0].Caption, "Data Input in SUPERQUQD Format");
    EXPECT_EQ(host_.Boxes[0].Text, text);
    EXPECT_EQ(host_.Boxes[0].Kind, MsgKind::Error);
    EXPECT_EQ(host_.Boxes[0].Buttons, MsgButtons::Ok);
  }
};

// The bound is relative to the expected value, so an expected 0 demands an exact 0.
void ExpectRel(long double actual, long double expected, long double rel = kExact) {
  EXPECT_LE(std::fabs(actual - expected), std::fabs(expected) * rel)
      << "actual " << FixedText(actual, 30, 24) << ", expected " << FixedText(expected, 30, 24);
}

// Shows the reader in full on the default file. Later tests change one section at a time against
// this baseline.
TEST_F(SqdReaderTest, DiproticAcidTitrationFillsTheTables) {
  Read(Sqd{});
  ExpectRead();
  EXPECT_EQ(E.SystemTitle, "H2L + HCl titrated with KOH, 25 C, 0.1 M KNO3");
  EXPECT_EQ(E.NumBlocks, 1);
  EXPECT_EQ(E.NumCalcModels, 1);
  EXPECT_EQ(E.DatHeaderCode, 2);
  EXPECT_EQ(E.SystemDone, 1);
  EXPECT_EQ(E.SpeciesDotMark, 0);
  EXPECT_EQ(E.NumReactants, 2);
  EXPECT_EQ(E.ReactantName[1], "L");
  EXPECT_EQ(E.ReactantName[2], "Proton      ");
  EXPECT_EQ(E.Temperature, 25.0L);

  // Species: L, H, HL, H2L, OH.
  ASSERT_EQ(E.NumSpecies, 5);
  // The reactants come first as free species with lgBETA 0 and are never fitted. The listed
  // species follow in file order: HL, H2L, OH.
  const int stoich[5][2] = {{1, 0}, {0, 1}, {1, 1}, {1, 2}, {0, -1}};
  const long double lgBeta[5] = {0, 0, 9.5L, 13.5L, -13.78L};
  // KEY 1 marks HL and H2L as fitted; OH has KEY 0.
  const int fit[5] = {0, 0, 1, 1, 0};
  for (int s = 1; s <= 5; ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(E.Stoich(s, 1), stoich[s - 1][0]);
    EXPECT_EQ(E.Stoich(s, 2), stoich[s - 1][1]);
    ExpectRel(E.LgBeta[s], lgBeta[s - 1]);
    EXPECT_EQ(E.FitLgBeta[s], fit[s - 1]);
  }

  // Reagents: L, H, and the base carried by OH.
  ASSERT_EQ(E.NumReagents, 3);
  // Reagent 3 is the added base. It is species 5, the only species that is minus reactant 2 alone
  // (0, -1).
  EXPECT_EQ(E.ReagentSpecies[1], 1);
  EXPECT_EQ(E.ReagentSpecies[2], 2);
  EXPECT_EQ(E.ReagentSpecies[3], 5);
  // The printed control value 1 of both reagent lines, read from columns 1-3.
  EXPECT_EQ(E.PrintControl[1], 1);
  EXPECT_EQ(E.PrintControl[2], 1);
  EXPECT_EQ(E.FitPurity[1], 0);
  EXPECT_EQ(E.FitPurity[2], 1);
  EXPECT_EQ(E.FitPurity[3], 0);
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(E.ReagentPurity[r], 1.0L);
  // The initial concentration is millimoles over the initial volume of 25 mL.
  ExpectRel(E.ReagentInitConc[1], 0.004L);  // 0.1 mmol / 25 mL
  ExpectRel(E.ReagentInitConc[2], 0.01L);   // 0.25 mmol / 25 mL
  // The negative burette value leaves reagent 2 with a titrant of 0 and passes its magnitude, 0.1
  // M, to the base.
  EXPECT_EQ(E.ReagentInitConc[3], 0.0L);
  EXPECT_EQ(E.ReagentTitrantConc[1], 0.0L);
  EXPECT_EQ(E.ReagentTitrantConc[2], 0.0L);
  ExpectRel(E.ReagentTitrantConc[3], 0.1L);
  EXPECT_EQ(E.InitVolume, 25.0L);

  // Electrode: glass (type 8), E0 refined, Nernst slope on H.
  EXPECT_EQ(E.DataType[1], 8);
  EXPECT_EQ(E.BlockOffset[1], 400.0L);
  EXPECT_EQ(E.FitOffset[1], 1);
  // The Nernst slope lands on AddValue of the IFC species only, here H (species 2).
  EXPECT_NEAR(static_cast<double>(E.AddValue(2, 1)), 59.158, 5e-4);
  for (int s : {1, 3, 4, 5}) EXPECT_EQ(E.AddValue(s, 1), 0.0L);
  for (int s = 1; s <= 5; ++s) EXPECT_EQ(E.FitAddValue(s, 1), 0);
  EXPECT_EQ(E.DiffY[1], 0);
  EXPECT_EQ(E.BlockWeight[1], 1.0L);
  EXPECT_EQ(E.BlockFactor[1], 1.0L);

  // Points: the titre 1.2 is jumped.
  ASSERT_EQ(E.BlockPoints[1], 5);
  const long double titre[5] = {0, 0.5L, 1.0L, 1.5L, 2.0L};
  // Each added volume is the titre minus the previous kept titre, so point 1 adds 0 - 0 = 0.
  const long double added[5] = {0, 0.5L, 0.5L, 0.5L, 0.5L};
  const long double emf[5] = {250, 240, 225, 200, 150};
  for (int p = 1; p <= 5; ++p) {
    SCOPED_TRACE(p);
    // The total volume of a point is the initial volume plus its cumulative titre.
    const long double v = 25.0L + titre[p - 1];
    ExpectRel(E.AddedVolume[p], added[p - 1]);
    EXPECT_EQ(E.Yexp[p], emf[p - 1]);
    EXPECT_EQ(E.PointScale[p], 1.0L);
    // Total millimoles over total millilitres.
    ExpectRel(E.TotalConc(p, 1), 0.1L / v);
    ExpectRel(E.TotalConc(p, 2), 0.25L / v);
    // Base total = 0.1 M times titre over volume. Example: point 5 gives 0.1 * 2.0 / 27 =
    // 0.0074074.
    ExpectRel(E.TotalConc(p, 3), 0.1L * titre[p - 1] / v);
  }
  ExpectRel(E.TotalConc(3, 1), 0.0038461538461538461538462L);  // 0.1 / 26
  ExpectRel(E.TotalConc(5, 3), 0.0074074074074074074074074L);  // 0.2 / 27

  // Step comes from the last line; Eps is set to 1e-20 by the reader itself.
  EXPECT_EQ(E.Step, 0.1L);
  EXPECT_EQ(E.Eps, 1e-20L);
}

// The echo writes each raw field region with CRLF. Titles, names past 12 characters and unit text
// are dropped, sections 8 and 11 appear as empty lines, and the end line is cut to 10 characters.
TEST_F(SqdReaderTest, EchoRepeatsEveryRawFieldLineByLine) {
  Read(Sqd{});
  ExpectRead();
  EXPECT_EQ(Echo(),
            "    1    0    2    1\r\n"
            "L\r\n"
            "Proton      \r\n"
            "    25.000\r\n"
            "     9.500    1    1    1\r\n"
            "    13.500    1    2    1\r\n"
            "   -13.780    0   -1    0\r\n"
            "\r\n"
            "  1 1     0.100     0.000    0    0\r\n"
            "  1 2     0.250    -0.100    0    1\r\n"
            "\r\n"
            "    0    25.000     0.002\r\n"
            "    2   400.000     0.100    1     1.000\r\n"
            "\r\n"
            "     0.000   250.000\r\n"
            "     0.500   240.000\r\n"
            "     1.000   225.000\r\n"
            "     1.200   218.000              1\r\n"
            "     1.500   200.000\r\n"
            "     2.000   150.000    -1.000    0\r\n"
            "END OF DAT\r\n"
            "     0.100\r\n");
}

// The echo is written field by field, so it stops at the bad temperature field with no line end.
TEST_F(SqdReaderTest, EchoEndsWithTheRawFieldThatFailed) {
  Sqd sqd;
  sqd.temperature = "    2S.000";
  Read(sqd);
  ExpectError("Data input error. Please, look line 4 -temperature");
  EXPECT_EQ(Echo(), "    1    0    2    1\r\nL\r\nProton      \r\n    2S.000");
}

// KEY 0 and 2 are stored as given, 1 is fitted, -1 drops the species, and 1.5 keeps its integer
// part. Two reactants plus four kept species give 6.
TEST_F(SqdReaderTest, KeyDecidesWhetherASpeciesIsFittedOrDropped) {
  Sqd sqd;
  sqd.species = {
      "     9.500    1    1    0",    // KEY 0: fixed
      "     1.000    5    5   -1",    // KEY -1: dropped, row taken by the next
      "    13.500    1    2    1",    // KEY 1: fitted
      "    -1.000    0   -1    2",    // KEY 2: fixed
      "     3.000    2    1  1.5",    // KEY 1.5: integer part 1
  };
  Read(sqd);
  ExpectRead();
  ASSERT_EQ(E.NumSpecies, 6);
  EXPECT_EQ(E.FitLgBeta[3], 0);
  EXPECT_EQ(E.FitLgBeta[4], 1);
  EXPECT_EQ(E.LgBeta[4], 13.5L);
  EXPECT_EQ(E.Stoich(4, 1), 1);
  EXPECT_EQ(E.Stoich(4, 2), 2);
  EXPECT_EQ(E.FitLgBeta[5], 2);
  EXPECT_EQ(E.FitLgBeta[6], 1);
  EXPECT_EQ(E.Stoich(6, 1), 2);
  // The base is still found: species 5 is OH.
  EXPECT_EQ(E.ReagentSpecies[3], 5);
}

// "END" is shorter than the ten-column lgBETA or titre field, which is enough to end each list.
TEST_F(SqdReaderTest, ListsEndAtAShortFirstField) {
  Sqd sqd;
  sqd.speciesEnd = "END";
  sqd.pointsEnd = "END";
  Read(sqd);
  ExpectRead();
  EXPECT_EQ(E.NumSpecies, 5);
  EXPECT_EQ(E.BlockPoints[1], 5);
  EXPECT_EQ(E.Step, 0.1L);

  // An empty line ends the point list as well; the step is then the next line.
  Sqd empty;
  // With an empty end line, the step line still follows directly and is read as 0.1.
  empty.pointsEnd = "";
  Read(empty);
  ExpectRead();
  EXPECT_EQ(E.BlockPoints[1], 5);
  EXPECT_EQ(E.Step, 0.1L);
}

// Titres 0.1, 0.2 and 0.35 give increments of 0.1, 0.1 and 0.15. The last one needs the wider
// bound because 0.35 - 0.2 is not exact in binary.
TEST_F(SqdReaderTest, AddedVolumesAreIncrementsOfTheTitre) {
  Sqd sqd;
  sqd.points = {Point(0.1, 240), Point(0.2, 230), Point(0.35, 220)};
  Read(sqd);
  ExpectRead();
  ASSERT_EQ(E.BlockPoints[1], 3);
  ExpectRel(E.AddedVolume[1], 0.1L);
  ExpectRel(E.AddedVolume[2], 0.1L);
  ExpectRel(E.AddedVolume[3], 0.15L, 1e-16L);
  ExpectRel(E.TotalConc(3, 3), 0.1L * 0.35L / 25.35L);
}

// A nonzero low byte of JUMP drops the point: 1 and -1 (low byte 255) are dropped, 0 and 256 are
// kept. That leaves the titres 0.2, 0.3 and 0.6.
TEST_F(SqdReaderTest, JumpSkipsAPointByTheLowByteOfTheFlag) {
  Sqd sqd;
  sqd.points = {
      "     0.100   240.000          " + I5("1"),
      "     0.200   230.000          " + I5("0"),
      "     0.300   220.000          " + I5("256"),  // low byte 0: kept
      "     0.400   210.000          " + I5("-1"),
      "     0.600   200.000",
  };
  Read(sqd);
  ExpectRead();
  ASSERT_EQ(E.BlockPoints[1], 3);
  EXPECT_EQ(E.Yexp[1], 230.0L);
  EXPECT_EQ(E.Yexp[2], 220.0L);
  EXPECT_EQ(E.Yexp[3], 200.0L);
  ExpectRel(E.AddedVolume[1], 0.2L);  // from titre 0: the jumped 0.1 does not count
  // 0.6 - 0.3: the jumped 0.4 mL point does not move the base of the next increment.
  ExpectRel(E.AddedVolume[3], 0.3L, 1e-16L);
}

// One electrode line and the table values it must produce: data type, the species that carries the
// response, the response value, the offset and the offset fit flag.
struct ElectrodeCase {
  const char* name;
  std::string line;
  int dataType;
  int ifc;
  long double response;  // AddValue(ifc, 1)
  long double offset;
  int fitOffset;
};

TEST_F(SqdReaderTest, ElectrodeLineSetsDataTypeResponseAndOffset) {
  // The Nernst slope at 25 C in mV, used by every case except type 1.
  const long double nernst25 = 59.157912715098476L;  // ln 10 * 298.15 / 11.6048
  // A blank type or type 0 gives data type 8; IFC blank or 0 means species 1. Type 1 stores a
  // response of 1 with offset 0. A slope factor of 0 counts as 1, and LOCK is 1 only for a nonzero
  // low byte.
  const ElectrodeCase cases[] = {
      {"type blank, IFC 2", "    2   400.000     0.100    1     1.000", 8, 2, nernst25, 400, 1},
      {"type 0, IFC blank is 1", "0    " + F10("400.000") + F10("0.100") + I5("0"), 8, 1, nernst25, 400, 0},
      {"type 0, IFC 0 is 1", "0 1 0" + F10("400.000") + F10("0.100"), 8, 1, nernst25, 400, 0},
      {"type 1", "1   2" + F10("400.000") + F10("0.100") + I5("1"), 1, 2, 1, 0, 1},
      {"slope factor 0.98", "    2   400.000     0.100    0     0.980", 8, 2, nernst25 * 0.98L, 400, 0},
      {"slope 0 is 1", "    2   400.000     0.100    0     0.000", 8, 2, nernst25, 400, 0},
      {"LOCK 256: low byte 0", "    2   400.000     0.100  256", 8, 2, nernst25, 400, 0},
      {"LOCK -1", "    2   400.000     0.100   -1", 8, 2, nernst25, 400, 1},
      {"LOCK ends the line", "    2   400.000     0.100", 8, 2, nernst25, 400, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sqd sqd;
    sqd.section10 = c.line;
    // Leave something behind that the electrode must overwrite.
    E.DataType[1] = 5;
    E.BlockParamA[1] = 7;
    E.FitOffset[1] = 1;
    Read(sqd);
    ExpectRead();
    EXPECT_EQ(E.DataType[1], c.dataType);
    ExpectRel(E.AddValue(c.ifc, 1), c.response, 1e-15L);
    for (int s = 1; s <= E.NumSpecies; ++s) {
      if (s != c.ifc) {
        EXPECT_EQ(E.AddValue(s, 1), 0.0L) << s;
      }
    }
    EXPECT_EQ(E.BlockOffset[1], c.offset);
    EXPECT_EQ(E.FitOffset[1], c.fitOffset);
    EXPECT_EQ(E.BlockParamA[1], c.dataType == 1 ? 1.0L : 7.0L);
    // E and host_ persist across the loop iterations, so the boxes of one case must not reach the
    // next.
    host_.Boxes.clear();
  }
}

TEST_F(SqdReaderTest, NernstSlopeFollowsTheTemperature) {
  Sqd sqd;
  sqd.temperature = "    37.000";
  Read(sqd);
  ExpectRead();
  // The slope scales with absolute temperature: ln 10 * 310.15 / 11.6048 at 37 C.
  ExpectRel(E.AddValue(2, 1), 61.53891205295251L, 1e-15L);  // ln 10 * 310.15 / 11.6048
}

// Values from 0 to 1 inclusive are kept. Anything above 1, negative, unreadable, empty or with
// trailing text gives 0.08.
TEST_F(SqdReaderTest, StepFallsBackTo008WhenUnreadableOrOutOfRange) {
  const struct {
    std::string field;
    long double step;
  } cases[] = {
      {"     0.100", 0.1L}, {"       0.5", 0.5L}, {"         0", 0.0L},  {"         1", 1.0L},
      {"       1.5", 0.08L}, {"      -0.1", 0.08L}, {"  abcdefgh", 0.08L}, {"", 0.08L},
      {"     0.5 x", 0.08L},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("step field '" + c.field + "'");
    Sqd sqd;
    sqd.step = c.field;
    Read(sqd);
    ExpectRead();
    EXPECT_EQ(E.Step, c.step);
  }
}

// A blank print-control field reads as 0. Missing keys reset FitPurity to 0 even though reagent 2
// was preset to 1 before the read.
TEST_F(SqdReaderTest, ReagentLineColumnsAndKeys) {
  Sqd sqd;
  sqd.reagents = {
      "    1     0.100     0.000    1    0",  // print blank, second key kept
      "  3 2     0.250    -0.100",            // keys missing
  };
  E.FitPurity[2] = 1;
  Read(sqd);
  ExpectRead();
  EXPECT_EQ(E.PrintControl[1], 0);
  EXPECT_EQ(E.PrintControl[2], 3);
  EXPECT_EQ(E.FitPurity[1], 0);
  EXPECT_EQ(E.FitPurity[2], 0);

  // The second key is stored as written (7), and a blank one reads as 0.
  sqd.reagents = {"  1 1     0.100     0.000    0    7", "  1 2     0.250    -0.100    1     "};
  Read(sqd);
  ExpectRead();
  EXPECT_EQ(E.FitPurity[1], 7);
  EXPECT_EQ(E.FitPurity[2], 0);  // blank second key
}

// The added base gets purity 1 and no purity fit whatever reagent 3 held before the read.
TEST_F(SqdReaderTest, AddedBaseReagentDoesNotInheritAnEarlierPurity) {
  E.FitPurity[3] = 1;
  E.ReagentPurity[3] = 0.5L;
  Read(Sqd{});
  ExpectRead();
  EXPECT_EQ(E.ReagentSpecies[3], 5);
  EXPECT_EQ(E.FitPurity[3], 0);
  EXPECT_EQ(E.ReagentPurity[3], 1.0L);
}

// With no negative burette value, the titrant stays on reagent 2. At point 3 (titre 1.0) its total
// is (0.25 + 0.1 * 1.0) / 26.
TEST_F(SqdReaderTest, NoNegativeBuretteConcentrationAddsNoReagent) {
  Sqd sqd;
  sqd.reagents = {"  1 1     0.100     0.000", "  1 2     0.250     0.100"};
  Read(sqd);
  ExpectRead();
  EXPECT_EQ(E.NumReagents, 2);
  ExpectRel(E.ReagentTitrantConc[2], 0.1L);
  ExpectRel(E.TotalConc(3, 2), (0.25L + 0.1L) / 26.0L);
}

// Reactants 1..n with one species that is minus reactant n alone, and no
// negative burette concentration unless asked.
Sqd ManyReactants(int n, bool negative) {
  Sqd sqd;
  sqd.counts = I5("1") + I5("0") + I5(std::to_string(n)) + I5("1");
  sqd.names.assign(n, "X");
  std::string oh = F10("-13.78");
  for (int k = 1; k <= n; ++k) oh += I5(k == n ? "-1" : "0");
  sqd.species = {oh + I5("0")};
  sqd.reagents.clear();
  for (int j = 1; j <= n; ++j) {
    const std::string conc = negative && j == n ? "-0.1" : "0.0";
    // Blank print control, species index in columns 4-5, 0.1 mmol, and a burette of -0.1 only on
    // the last reagent when negative is set.
    sqd.reagents.push_back(I5(std::to_string((j - 1) % 9 + 1)) + F10("0.1") + F10(conc));
  }
  sqd.section10 = I5("1") + F10("400") + F10("0.1");
  return sqd;
}

TEST_F(SqdReaderTest, FiftyReactantsAreTheLimit) {
  // 50 reactants and their single species give 51 species, with no added base.
  Read(ManyReactants(50, false));
  ExpectRead();
  EXPECT_EQ(E.NumReactants, 50);
  EXPECT_EQ(E.NumReagents, 50);
  EXPECT_EQ(E.NumSpecies, 51);
  // Species 50 is reactant 50 itself; species 51 is minus it alone.
  EXPECT_EQ(E.Stoich(50, 50), 1);
  EXPECT_EQ(E.Stoich(51, 50), -1);

  // 49 reactants leave room for the added base.
  Read(ManyReactants(49, true));
  ExpectRead();
  EXPECT_EQ(E.NumReagents, 50);
  EXPECT_EQ(E.ReagentSpecies[50], 50);
  ExpectRel(E.ReagentTitrantConc[50], 0.1L);
}

TEST_F(SqdReaderTest, HundredSpeciesAreTheLimit) {
  Sqd sqd;
  sqd.species.clear();
  // Two reactants plus 97 listed plus the OH line make the 100 species.
  for (int i = 0; i < 97; ++i) sqd.species.push_back(F10(std::to_string(i)) + I5("1") + I5("1") + I5("0"));
  sqd.species.push_back("   -13.780    0   -1    0");  // the 100th species carries the base
  Read(sqd);
  ExpectRead();
  EXPECT_EQ(E.NumSpecies, 100);
  EXPECT_EQ(E.ReagentSpecies[3], 100);
  // Species 99 is the 97th listed line, i = 96.
  EXPECT_EQ(E.LgBeta[99], 96.0L);
}

TEST_F(SqdReaderTest, ThreeThousandThreeHundredPointsAreTheLimit) {
  Sqd sqd;
  sqd.points.clear();
  // MaxPoints kept points at 0.001 mL steps, so the last titre is 3.3 mL.
  for (int p = 1; p <= MaxPoints; ++p) sqd.points.push_back(Point(0.001 * p, 300 - 0.01 * p));
  // A jumped point is inserted after the tenth, so the list has MaxPoints + 1 lines but only
  // MaxPoints kept points.
  sqd.points.insert(sqd.points.begin() + 10, Point(0.0105, 1) + F10("") + I5("1"));  // jumped
  Read(sqd);
  ExpectRead();
  ASSERT_EQ(E.BlockPoints[1], MaxPoints);
  ExpectRel(E.TotalConc(MaxPoints, 3), 0.1L * 3.3L / 28.3L, 1e-15L);
  // 0.011 - 0.010: the jumped line between them changes nothing.
  ExpectRel(E.AddedVolume[11], 0.001L, 1e-12L);
}

// Error messages, one case per code and reason.

struct ErrorCase {
  const char* name;
  std::function<void(Sqd&)> change;
  std::string caption;
  std::string text;
};

// Lets gtest print a case by its name.
std::ostream& operator<<(std::ostream& os, const ErrorCase& c) { return os << c.name; }

const std::string kSqd = "Data Input in SUPERQUQD Format";
// The numbers after "look line" are SQD section numbers (9 for the volume line, 10 for the
// electrode, 12 for points), not counts of file lines.
const std::string kLook = "Data input error. Please, look line ";

// Most cases show the SQD caption. Too many reactants and a reagent species above the species
// count use other captions. A file cut after the temperature fails at the reagent section, and a
// titre of -25 mL makes a total volume of 25 - 25 = 0.
const ErrorCase kErrorCases[] = {
    {"ReactantCount", [](Sqd& s) { s.counts = "    1    0    x    1"; }, kSqd, kLook + "2"},
    {"ReactantCountBlank", [](Sqd& s) { s.counts = "    1    0     "; }, kSqd, kLook + "2"},
    {"ReactantCountNegative", [](Sqd& s) { s.counts = "    1    0   -1    1"; }, kSqd, kLook + "2"},
    {"FiftyOneReactants", [](Sqd& s) { s = ManyReactants(51, false); }, "Data Input for SOLVARIX",
     "Too many basic components (reatants), it is more than 50"},
    {"Temperature", [](Sqd& s) { s.temperature = "   25.0 C "; }, kSqd, kLook + "4 -temperature"},
    {"FormationConstant", [](Sqd& s) { s.species[1] = "    13,500    1    2    1"; }, kSqd,
     kLook + "5 -formation constant"},
    {"StoichiometricCoef", [](Sqd& s) { s.species[2] = "   -13.780    0  -1     0"; }, kSqd,
     kLook + "5 -stoichiometric coef."},
    {"StoichiometricCoefOutOfWidth", [](Sqd& s) { s.species[2] = "   -13.780    0  200    0"; }, kSqd,
     kLook + "5 -stoichiometric coef."},
    {"StoichiometricCoefMissing", [](Sqd& s) { s.species[2] = "   -13.780    0"; }, kSqd,
     kLook + "5 -stoichiometric coef."},
    {"Key", [](Sqd& s) { s.species[0] = "     9.500    1    1    y"; }, kSqd, kLook + "5 -KEY value"},
    {"KeyMissing", [](Sqd& s) { s.species[0] = "     9.500    1    1"; }, kSqd, kLook + "5 -KEY value"},
    {"KeyTooLargeForAFlag", [](Sqd& s) { s.species[0] = "     9.500    1    1 1e30"; }, kSqd,
     kLook + "5 -KEY value"},
    {"HundredAndOneSpecies",
     [](Sqd& s) {
       // Three default species plus 96 make 99 listed; with the 2 reactants that is 101.
       for (int i = 0; i < 96; ++i) s.species.push_back("     1.000    1    1    0");
     },
     kSqd, "Data input error. 101 -Too many reactions."},
    {"ReagentSpeciesBlank", [](Sqd& s) { s.reagents[0] = "  1       0.100     0.000"; }, kSqd,
     kLook + "7 -index of reactant"},
    {"ReagentSpeciesMissing", [](Sqd& s) { s.reagents[1] = "  1"; }, kSqd, kLook + "7 -index of reactant"},
    {"ReagentSpeciesZero", [](Sqd& s) { s.reagents[1] = "  1 0     0.250    -0.100"; }, kSqd,
     kLook + "7 -index of reactant"},
    {"ReagentSpeciesNotADigit", [](Sqd& s) { s.reagents[1] = "  1 +     0.250    -0.100"; }, kSqd,
     kLook + "7 -index of reactant"},
    {"FileEndsBeforeTheSpecies", [](Sqd& s) { s.keepLines = 5; },
     kSqd, kLook + "7 -index of reactant"},
    {"ReagentSpeciesAboveSpeciesCount", [](Sqd& s) { s.reagents[1] = "  1 6     0.250    -0.100"; },
     "Input Experimental Data",
     "The number of input reagent (6) is greater than the number of all species in solution (5)"},
    {"PrintControl", [](Sqd& s) { s.reagents[0] = "  p 1     0.100     0.000"; }, kSqd,
     kLook + "7 -print control for species"},
    {"Millimoles", [](Sqd& s) { s.reagents[0] = "  1 1     0.1OO     0.000"; }, kSqd,
     kLook + "7 -millimoles of reactant"},
    {"Burette", [](Sqd& s) { s.reagents[1] = "  1 2     0.250   -0.100 "; }, kSqd,
     kLook + "7 -reactant in burette"},
    {"RefinementKey", [](Sqd& s) { s.reagents[1] = "  1 2     0.250    -0.100    0    Y"; }, kSqd,
     kLook + "7 -refinement KEY"},
    {"TwoNegativeBurette", [](Sqd& s) { s.reagents[0] = "  1 1     0.100    -0.010"; }, kSqd,
     "Data input error. 2 -Reagent: a problem of negative concentration."},
    {"NoSpeciesCarriesTheBase", [](Sqd& s) { s.species[2] = "   -13.780    1   -1    0"; }, kSqd,
     "Data input error. 2 -Reagent: a problem of negative concentration."},
    {"BaseWouldBeTheFiftyFirstReagent", [](Sqd& s) { s = ManyReactants(50, true); }, kSqd,
     "Data input error. 50 -Reagent: a problem of negative concentration."},
    {"Jcoul", [](Sqd& s) { s.section9 = "    .    25.000     0.002"; }, kSqd, kLook + "9 -JCOUL for coulometry"},
    {"InitialVolumeZero", [](Sqd& s) { s.section9 = "    0     0.000     0.002"; }, kSqd,
     kLook + "9 -Initial volume"},
    {"InitialVolumeNegative", [](Sqd& s) { s.section9 = "    0   -25.000     0.002"; }, kSqd,
     kLook + "9 -Initial volume"},
    {"InitialVolumeMissing", [](Sqd& s) { s.section9 = "    0"; }, kSqd, kLook + "9 -Initial volume"},
    {"TitreError", [](Sqd& s) { s.section9 = "    0    25.000     0.0.2"; }, kSqd,
     kLook + "9 -Error in titre volume"},
    {"ElectrodeTypeNotADigit", [](Sqd& s) { s.section10 = "G   2   400.000     0.100"; }, kSqd,
     kLook + "10 -Type of electrode"},
    {"ElectrodeTypeTwo", [](Sqd& s) { s.section10 = "2   2   400.000     0.100"; }, kSqd,
     kLook + "10 -Type of electrode"},
    {"ElectrodeTypeNine", [](Sqd& s) { s.section10 = "9   2   400.000     0.100"; }, kSqd,
     kLook + "10 -Type of electrode"},
    {"TransferredElectrons", [](Sqd& s) { s.section10 = "  e 2   400.000     0.100"; }, kSqd,
     kLook + "10 -Transferred electrons"},
    {"IfcNotADigit", [](Sqd& s) { s.section10 = "    H   400.000     0.100"; }, kSqd, kLook + "10 -IFC index"},
    {"IfcAboveReactants", [](Sqd& s) { s.section10 = "    3   400.000     0.100"; }, kSqd,
     kLook + "10 -IFC index"},
    {"Ezero", [](Sqd& s) { s.section10 = "    2     400mV     0.100"; }, kSqd, kLook + "10 -EZERO potential"},
    {"EzeroMissing", [](Sqd& s) { s.section10 = "    2"; }, kSqd, kLook + "10 -EZERO potential"},
    {"Sigmae", [](Sqd& s) { s.section10 = "    2   400.000          "; }, kSqd, kLook + "10 -SIGMAE error"},
    {"LockFiveBlanks", [](Sqd& s) { s.section10 = "    2   400.000     0.100          1.000"; }, kSqd,
     kLook + "10 -LOCK for standard electrode"},
    {"LockShortBlank", [](Sqd& s) { s.section10 = "    2   400.000     0.100   "; }, kSqd,
     kLook + "10 -LOCK for standard electrode"},
    {"Slope", [](Sqd& s) { s.section10 = "    2   400.000     0.100    1     1.0 0"; }, kSqd,
     kLook + "10 -SLOPE factor"},
    {"SlopeBlanks", [](Sqd& s) { s.section10 = "    2   400.000     0.100    1   "; }, kSqd,
     kLook + "10 -SLOPE factor"},
    {"Emfc", [](Sqd& s) { s.points[2] = "     1.000   225.0mV"; }, kSqd, kLook + "12 -EMFC first electrode"},
    {"EmfcMissing", [](Sqd& s) { s.points[2] = "     1.000"; }, kSqd, kLook + "12 -EMFC first electrode"},
    {"Jump", [](Sqd& s) { s.points[3] = "     1.200   218.000" + F10("") + I5("J"); }, kSqd,
     kLook + "12 -JUMP flag"},
    {"TotalVolumeZero", [](Sqd& s) { s.points[3] = "   -25.000   218.000"; }, kSqd,
     kLook + "12 -TITRE volume (total volume not greater than 0)"},
    {"TotalVolumeNegative", [](Sqd& s) { s.points[0] = "   -30.000   218.000"; }, kSqd,
     kLook + "12 -TITRE volume (total volume not greater than 0)"},
    // Nothing to fit: no point line at all, only points left out, or the file ends after the electrode.
    {"NoPoints", [](Sqd& s) { s.points.clear(); }, kSqd, kLook + "12"},
    {"EveryPointJumped", [](Sqd& s) { s.points = {"     1.200   218.000              1"}; }, kSqd,
     kLook + "12"},
    {"EndsAfterTheElectrodeLine", [](Sqd& s) { s.keepLines = 14; }, kSqd, kLook + "12"},
    {"ThreeThousandThreeHundredAndOnePoints",
     [](Sqd& s) {
       // MaxPoints + 1 points with none jumped, one more than the table holds.
       s.points.clear();
       for (int p = 1; p <= MaxPoints + 1; ++p) s.points.push_back(Point(0.001 * p, 200));
     },
     kSqd, "Data input error. 3301 -Too many experimental points."},
};

// The reader fixture, parameterized by one error case.
class SqdErrorTest : public SqdReaderTest, public ::testing::WithParamInterface<ErrorCase> {};

// Kind is checked but Buttons is not, unlike ExpectError.
TEST_P(SqdErrorTest, ShowsItsMessageAndStops) {
  const ErrorCase& c = GetParam();
  Sqd sqd;
  c.change(sqd);
  Read(sqd);
  EXPECT_EQ(E.ErrCode, 1);
  EXPECT_EQ(E.StageIncomplete, 1);
  ASSERT_EQ(host_.Boxes.size(), 1u);
  EXPECT_EQ(host_.Boxes[0].Caption, c.caption);
  EXPECT_EQ(host_.Boxes[0].Text, c.text);
  EXPECT_EQ(host_.Boxes[0].Kind, MsgKind::Error);
}

// Each instance is named after its case, so a failure shows which message broke.
INSTANTIATE_TEST_SUITE_P(EveryCode, SqdErrorTest, ::testing::ValuesIn(kErrorCases),
                         [](const auto& param) { return std::string(param.param.name); });

// The non-numeric titre ends the point list with no error. The next point line then becomes the
// step line, and its first field, 1.000, is a step in range.
TEST_F(SqdReaderTest, TitreFieldThatIsNotANumberEndsTheListSilently) {
  Sqd sqd;
  sqd.points.insert(sqd.points.begin() + 2, "  end of titration");
  Read(sqd);
  ExpectRead();
  EXPECT_EQ(E.BlockPoints[1], 2);
  EXPECT_EQ(E.Step, 1.0L);  // the line after the ending line is the step line: titre 1.000
}


// Inputs found by fuzzing the reader. Ten-character fields still reach the
// ends of the extended range; a derived value that overflows raises EOverflow,
// as in the DAT reader, and the run driver ends the run with its input message.

struct OverflowCase {
  // A case name and its change to the default file.
  const char* name;
  std::function<void(Sqd&)> change;
};

// Each case overflows a derived value. The exception leaves the read with no box shown and
// StageIncomplete still at 1.
TEST_F(SqdReaderTest, FuzzFoundDerivedValuesThatOverflowRaiseEOverflow) {
  const OverflowCase cases[] = {
      // Nernst slope: ln 10 * (T + 273.15) / 11.6048
      {"Temperature", [](Sqd& s) { s.temperature = "1.189E4932"; }},
      {"SlopeFactor", [](Sqd& s) { s.section10 = "    2   400.000     0.100    1" + F10("1E4931"); }},
      // millimoles over the initial volume
      {"Millimoles", [](Sqd& s) {
         // 1e4900 mmol over 1e-4900 mL is 1e9800, beyond the extended range.
         s.reagents[0] = "  1 1" + F10("1E4900") + F10("0.000");
         s.section9 = "    0" + F10("1E-4900") + F10("0.002");
       }},
      // burette concentration times the titre of the fourth point (1.5)
      {"Burette", [](Sqd& s) { s.reagents[0] = "  1 1     0.100" + F10("1E4932"); }},
      // the total volume of a point: initial volume plus titre
      {"TotalVolume", [](Sqd& s) {
         // 1.189E4932 + 1.189E4932 overflows the total volume of the only point.
         s.section9 = "    0" + F10("1.189E4932") + F10("0.002");
         s.points = {F10("1.189E4932") + F10("250")};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Boxes are cleared per case, so each case alone must show none.
    host_.Boxes.clear();
    Sqd sqd;
    c.change(sqd);
    EXPECT_THROW(Read(sqd), EOverflow);
    EXPECT_TRUE(host_.Boxes.empty());
    EXPECT_EQ(E.StageIncomplete, 1);
  }
}

}  // namespace
}  // namespace svx

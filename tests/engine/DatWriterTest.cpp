/*
 * Tests for WriteDat. Each test fills the fixture's Engine `E`, writes one system through
 * `Write()` and then checks the output in one of three ways: against exact CR LF text, line by
 * line, or by reading it back. The layout cases pin where long lists of counts, block values and
 * per-species values break across lines. The round-trip case reads a system with ReadDat, writes
 * it, reads the written copy into a second Engine and compares every table SystemTables lists.
 */
#include "DatWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "DatReader.h"
#include "DatTestSupport.h"
#include "NumText.h"
#include "TestSupport.h"

namespace svx {
namespace {

using test::Crlf;
using test::ReadFile;

class DatWriterTest : public test::EngineTest {
 protected:
  // Opens CURRENT.OU~ afresh, so each call replaces the previous output. The file is closed before
  // ReadFile so the read sees the whole system. The returned text keeps its CR LF endings.
  std::string Write() {
    E.CurOutFile.Assign("CURRENT.OU~");
    E.CurOutFile.Rewrite();
    WriteDat(E);
    E.CurOutFile.Close();
    return ReadFile(file("CURRENT.OU~"));
  }

  // Counts and one block of `type` with `points` points and no reagents.
  void Blocks(int nb, int type, int points) {
    // Only the counts a layout needs are set; the types and point counts go to blocks 1..nb, which
    // are 1-based like every engine table.
    E.NumSystems = 1;
    E.SystemTitle = "Blocks";
    E.NumReactants = 1;
    E.NumSpecies = 1;
    E.NumBlocks = static_cast<byte>(nb);
    for (int b = 1; b <= nb; ++b) {
      E.BlockPoints[b] = static_cast<word>(points);
      E.DataType[b] = static_cast<shortint>(type);
    }
  }
};

// Block 1 is batch data: its Yexp row is followed by one TotalConc row per reagent. Block 2 is
// titration data: initial concentrations and volume, titrant concentrations, added volumes, then
// Yexp.
TEST_F(DatWriterTest, LayoutOfABatchAndATitrationBlock) {
  E.NumSystems = 1;
  E.SystemTitle = "Writer test";
  E.NumCalcModels = 1;
  E.DatHeaderCode = 2;
  E.NumReactants = 2;
  E.NumSpecies = 3;
  E.NumBlocks = 2;
  E.BlockPoints[1] = 3;
  E.BlockPoints[2] = 2;
  E.DataType[1] = -1;
  E.DataType[2] = 1;
  E.BlockFactor[1] = E.BlockWeight[1] = 1;
  E.BlockOffset[2] = -0.5L;
  E.BlockFactor[2] = 2;
  E.BlockWeight[2] = 0.25L;
  E.Stoich(1, 1) = 1;
  E.Stoich(2, 2) = 1;
  E.Stoich(3, 1) = 1;
  E.Stoich(3, 2) = -1;
  E.NumReagents = 2;
  E.ReagentSpecies[1] = 1;
  E.ReagentSpecies[2] = 2;
  E.FitPurity[2] = 1;  // no mark in the written text
  E.PrintControl[1] = 1;
  E.ReagentInitConc[1] = 0.01L;
  E.ReagentInitConc[2] = 0.02L;
  E.InitVolume = 10;
  E.ReagentTitrantConc[1] = 0.1L;
  // Points are numbered across blocks, so point 5 is the second point of block 2 (3 + 2). That is
  // why the titration's added volumes read 0, 1.
  E.AddedVolume[5] = 1;
  for (int p = 1; p <= 3; ++p) {
    E.Yexp[p] = p;
    E.TotalConc(p, 1) = 0.1L * p;
    E.TotalConc(p, 2) = 0.01L;
  }
  E.Yexp[4] = 5;
  E.Yexp[5] = 6;
  // AddValue and FitAddValue are written one block per row pair: values across species, then their
  // fit flags. For block 1 that gives 0, 0, 1.5 and then 0, 0, 1.
  E.AddValue(3, 1) = 1.5L;
  E.FitAddValue(3, 1) = 1;
  E.AddValue(3, 2) = -2;
  E.LgBeta[3] = -3.25L;
  E.FitLgBeta[3] = 1;
  E.FitOffset[1] = 1;
  E.Step = 0.1L;
  E.Eps = 1e-6L;
  // BlockParamA belongs to the type 1 block only, and it comes out as the last line, with no
  // trailing comma.
  E.BlockParamA[2] = 0.75L;
  E.LineNo = 17;

  EXPECT_EQ(
      Write(),
      Crlf(
          "    1\n"
          "Writer test\n"
          "    1,  2\n"
          "  2,  3,  2\n"
          "  3,  2, -1,  1,\n"
          " 0.000000E+0000, 1.000000E+0000, 1.000000E+0000,-5.000000E-0001, 2.000000E+0000, 2.500000E-0001,\n"
          "  1,  0,\n"
          "  0,  1,\n"
          "  1, -1,\n"
          "  2\n"
          "  1,  2,\n"
          "  1,  0,\n"
          " 1.000000E+0000, 2.000000E+0000, 3.000000E+0000,\n"
          " 1.000000E-0001, 2.000000E-0001, 3.000000E-0001,\n"
          " 1.000000E-0002, 1.000000E-0002, 1.000000E-0002,\n"
          " 1.000000E-0002, 2.000000E-0002, 1.000000E+0001\n"
          " 1.000000E-0001, 0.000000E+0000,\n"
          " 0.000000E+0000, 1.000000E+0000,\n"
          " 5.000000E+0000, 6.000000E+0000,\n"
          " 0.000000E+0000, 0.000000E+0000, 1.500000E+0000,\n"
          "  0,  0,  1,\n"
          " 0.000000E+0000, 0.000000E+0000,-2.000000E+0000,\n"
          "  0,  0,  0,\n"
          " 0.000000E+0000, 0.000000E+0000,-3.250000E+0000,\n"
          "  0,  0,  1,\n"
          "  1,  0,\n"
          " 1.000000E-0001, 1.000000E-0006\n"
          " 7.500000E-0001\n"));
  // Writing must not advance the input line counter.
  EXPECT_EQ(E.LineNo, 17);
}

// A type 2 block is written like a titration: concentrations and volume, titrant, added volumes,
// Yexp. The type 0 block then gives its Yexp and TotalConc rows.
TEST_F(DatWriterTest, TypeTwoBlocksCarryTitrationDataAndATypeZeroEndHasAComma) {
  E.NumSystems = 2;
  E.SystemTitle = "Type 2";
  E.NumCalcModels = 1;
  E.DatHeaderCode = 2;
  E.NumReactants = 1;
  E.NumSpecies = 1;
  E.NumBlocks = 2;
  E.BlockPoints[1] = 2;
  E.BlockPoints[2] = 1;
  E.DataType[1] = 2;
  E.DataType[2] = 0;
  E.BlockFactor[1] = E.BlockWeight[1] = E.BlockFactor[2] = E.BlockWeight[2] = 1;
  E.Stoich(1, 1) = 1;
  E.NumReagents = 1;
  E.ReagentSpecies[1] = 1;
  E.PrintControl[1] = 1;
  E.ReagentInitConc[1] = 0.001L;
  E.InitVolume = 25;
  E.ReagentTitrantConc[1] = 0.1L;
  E.AddedVolume[1] = E.AddedVolume[2] = 0.5L;
  E.Yexp[1] = 3;
  E.Yexp[2] = 4;
  E.Yexp[3] = 1.25L;
  E.TotalConc(3, 1) = 0.002L;
  E.AddValue(1, 2) = 2;
  E.FitAddValue(1, 2) = 1;
  E.FitOffset[2] = 1;
  E.Step = 0.1L;
  E.Eps = 1e-4L;
  // PointScale of point 3, the only point of the type 0 block, becomes the final line, and that
  // line ends in a comma.
  E.PointScale[3] = 0.5L;

  EXPECT_EQ(
      Write(),
      Crlf(
          "    2\n"
          "Type 2\n"
          "    1,  2\n"
          "  1,  1,  2\n"
          "  2,  1,  2,  0,\n"
          " 0.000000E+0000, 1.000000E+0000, 1.000000E+0000, 0.000000E+0000, 1.000000E+0000, 1.000000E+0000,\n"
          "  1,\n"
          "  1\n"
          "  1,\n"
          "  1,\n"
          " 1.000000E-0003, 2.500000E+0001\n"
          " 1.000000E-0001,\n"
          " 5.000000E-0001, 5.000000E-0001,\n"
          " 3.000000E+0000, 4.000000E+0000,\n"
          " 1.250000E+0000,\n"
          " 2.000000E-0003,\n"
          " 0.000000E+0000,\n"
          "  0,\n"
          " 2.000000E+0000,\n"
          "  1,\n"
          " 0.000000E+0000,\n"
          "  0,\n"
          "  0,  1,\n"
          " 1.000000E-0001, 1.000000E-0004\n"
          " 5.000000E-0001,\n"));
}

TEST_F(DatWriterTest, TwelveBlocksBreakTheCountsAndBlockValues) {
  Blocks(12, 8, 1);
  // Distinct point counts for blocks 10 to 12 show exactly where each line break falls.
  for (int b = 10; b <= 12; ++b) E.BlockPoints[b] = static_cast<word>(b);
  const std::vector<std::string> lines = test::CrlfLines(Write());
  ASSERT_GT(lines.size(), 10u);
  // The 24 tokens of point counts and data types break as 10, 12 and 2. The 36 block values below
  // break as 15, 15 and 6.
  EXPECT_EQ(lines[4], "  1,  1,  1,  1,  1,  1,  1,  1,  1, 10,");
  EXPECT_EQ(lines[5], " 11, 12,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,");
  EXPECT_EQ(lines[6], "  8,  8,");
  const std::string block = " 0.000000E+0000, 0.000000E+0000, 0.000000E+0000,";
  EXPECT_EQ(lines[7], block + block + block + block + block);
  EXPECT_EQ(lines[8], block + block + block + block + block);
  EXPECT_EQ(lines[9], block + block);
  EXPECT_EQ(lines[10], "  0,");  // the stoichiometric row
}

TEST_F(DatWriterTest, SixBlocksOfBlockValuesTakeTwoLinesOfSeparateTokens) {
  Blocks(6, 3, 0);
  // Negative values fill the leading blank, so a token can follow the previous comma with no
  // space. An example is ",-5.000000E-0001".
  const extended offsets[6] = {-1.5L, 2, -3.25e-5L, 4, -5, -6e10L};
  for (int b = 1; b <= 6; ++b) {
    E.BlockOffset[b] = offsets[b - 1];
    E.BlockFactor[b] = 1;
    E.BlockWeight[b] = -0.5L;
  }
  const std::vector<std::string> lines = test::CrlfLines(Write());
  ASSERT_GT(lines.size(), 7u);
  EXPECT_EQ(lines[4], "  0,  0,  0,  0,  0,  0,  3,  3,  3,  3,  3,  3,");
  EXPECT_EQ(lines[5],
            "-1.500000E+0000, 1.000000E+0000,-5.000000E-0001, 2.000000E+0000, 1.000000E+0000,-5.000000E-0001,"
            "-3.250000E-0005, 1.000000E+0000,-5.000000E-0001, 4.000000E+0000, 1.000000E+0000,-5.000000E-0001,"
            "-5.000000E+0000, 1.000000E+0000,-5.000000E-0001,");
  EXPECT_EQ(lines[6], "-6.000000E+0010, 1.000000E+0000,-5.000000E-0001,");
  EXPECT_EQ(lines[7], "  0,");

  // The reader's tokenizer takes every value back as a token of its own.
  E.InFile.Assign("CURRENT.OU~");
  E.InFile.Reset();
  for (int l = 0; l < 5; ++l) E.InFile.ReadLine();
  E.CurChar = E.InFile.ReadChar();
  for (int b = 1; b <= 6; ++b) {
    const extended expected[3] = {offsets[b - 1], 1, -0.5L};
    for (extended x : expected) {
      ReadWord(E);
      extended v = 0;
      EXPECT_EQ(ValReal(E.InputWord, v), 0) << E.InputWord;
      // The tolerance is relative, 1e-6 of the expected value. This covers the seven significant
      // digits written, as in -3.25e-5.
      EXPECT_NEAR(static_cast<double>(v), static_cast<double>(x), 1e-6 * std::fabs(static_cast<double>(x)));
    }
  }
  E.InFile.Close();
}

TEST_F(DatWriterTest, TenValuesOfAListAreFollowedByAnEmptyLine) {
  Blocks(1, 3, 0);
  E.NumSpecies = 10;
  for (int i = 1; i <= 10; ++i) E.LgBeta[i] = i;
  const std::vector<std::string> lines = test::CrlfLines(Write());
  std::string beta;
  // The expected LgBeta line is ten SciText tokens of width 15, each followed by a comma.
  for (int i = 1; i <= 10; ++i) beta += SciText(i, 15) + ",";
  std::size_t k = 0;
  while (k < lines.size() && lines[k] != beta) ++k;
  // If the LgBeta line is never found, k equals lines.size() and this assertion fails rather than
  // indexing past the end.
  ASSERT_LT(k + 4, lines.size());
  EXPECT_EQ(lines[k + 1], "");
  EXPECT_EQ(lines[k + 2], "  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,");
  EXPECT_EQ(lines[k + 3], "");
  EXPECT_EQ(lines[k + 4], "  0,");  // offset flags
}

// Free-format input separated by spaces; ReadFirstSystem turns the LF lines into CR LF. The "."
// after the species count and after the second reagent's species sets SpeciesDotMark and
// FitPurity[2], both checked at the end.
const char* const kRoundTrip =
    "1\n"
    "Round trip\n"
    "1 2\n"
    "2 3. 4\n"
    "3 2 2 2\n"
    "0 1 2 5\n"
    "0.5 1 1 -0.25 1 2 0 1 1 1.5 1 0.5\n"
    "1 0\n0 1\n1 1\n"
    "2\n"
    "1 2.\n"
    "1 0\n"
    "1.5 2.5 3.5\n0.1 0.2 0.3\n0.05 0.04 0.03\n"
    "0.01 0.02 10\n0.1 0\n0 1\n5 6\n"
    "0.01 0.02 10\n0.1 0\n0.5 0.5\n7 8\n"
    "0.01 0.02 10\n0.1 0\n1 1\n9 10\n2 3\n"
    "0 0 1.25\n0 0 1\n0 0 -2.5\n0 0 0\n0.125 0 0\n1 0 0\n0 0 0\n0 0 0\n"
    "0 0 3.14159\n"
    "0 0 1\n"
    "1 0 0 1\n"
    "0.05 1E-7\n"
    "2 4 8\n"
    "0.75\n";

TEST_F(DatWriterTest, WrittenSystemReadsBackToSevenDigits) {
  test::ReadFirstSystem(E, "in.dat", kRoundTrip);
  ASSERT_EQ(E.ErrCode, 0);
  ASSERT_EQ(E.StageIncomplete, 0);
  // Values as a fit leaves them.
  E.LgBeta[3] = 3.5L;
  E.BlockOffset[2] = -0.125L;
  E.BlockParamA[2] = 1.0L / 3;
  E.AddValue(1, 3) = 2.0L / 3;
  E.EchoFile.Close();
  Write();

  // A fresh Engine, so nothing read into `E` can leak into the read-back.
  auto owner = std::make_unique<Engine>();
  Engine& back = *owner;
  back.InFile.Assign("CURRENT.OU~");
  back.InFile.Reset();
  back.EchoFile.Assign("back.tmp");
  back.EchoFile.Rewrite();
  // Skips the NumSystems line as ReadFirstSystem does, but without storing it.
  back.InFile.ReadLine();
  back.LineNo = 1;
  test::ReadNextSystem(back);
  ASSERT_EQ(back.ErrCode, 0);
  ASSERT_EQ(back.StageIncomplete, 0);
  EXPECT_EQ(back.SystemTitle, "Round trip");

  const test::Fields expected = test::SystemTables(E);
  const test::Fields actual = test::SystemTables(back);
  // SystemTables sizes its list from the counts and data types. Equal sizes therefore mean the
  // read-back recovered the same structure.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(actual[k].first, expected[k].first);
    const double x = static_cast<double>(expected[k].second);
    // The bound is 5e-7 of the expected value. Zero values get no slack and must come back
    // exactly.
    EXPECT_NEAR(static_cast<double>(actual[k].second), x, 5e-7 * std::fabs(x)) << expected[k].first;
  }
  // 3.5 has an exact seven-digit text form, so it reads back exactly.
  EXPECT_EQ(back.LgBeta[3], 3.5L);
  // What the layout does not keep: the "." marks.
  EXPECT_EQ(E.SpeciesDotMark, 1);
  EXPECT_EQ(back.SpeciesDotMark, 0);
  EXPECT_EQ(E.FitPurity[2], 1);
  EXPECT_EQ(back.FitPurity[2], 0);
}

}  // namespace
}  // namespace svx

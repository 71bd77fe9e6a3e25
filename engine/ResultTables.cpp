/*
 * Writes, block by block, the report's three tables and the plot data that go with them. The data
 * are appended to the open PFP, TTC and RAC files, and each block gets its own ECP, GAR and REG
 * files. The points of all blocks lie one after another in shared arrays, so each block is passed
 * the index of its first point. CALC is rerun for every printed point, and the BCP files then
 * interpolate reagent totals between neighbouring points.
 */
#include "ResultTables.h"

#include <algorithm>
#include <cmath>

#include "Errors.h"
#include "NumText.h"
#include "ReportNames.h"
#include "Speciation.h"

namespace svx {

namespace {

constexpr int BcpStepsTotal = 500;

void Line(TextFile& f, const std::string& text = std::string()) {
  CheckFloatFaults();
  f.WriteLn(text);
}

// Reactants with no negative coefficient in any species: they get the
// "Cbt" columns and the percentage groups.
struct NonNegative {
  bool Flag[MaxReactants + 1] = {};
  int Count = 0;
};

NonNegative NonNegativeReactants(const Engine& E) {
  NonNegative r;
  for (int j = 1; j <= E.NumReactants; ++j) {
    bool ok = true;
    for (int s = 1; s <= E.NumSpecies; ++s) {
      if (E.Stoich(s, j) < 0) ok = false;
    }
    r.Flag[j] = ok;
    if (ok) ++r.Count;
  }
  return r;
}

// The share of reactant j's total held in species s: coefficient 2, concentration 0.1 and total
// 0.4 give 50; a zero total gives 0.
extended Percentage(const Engine& E, int j, int s) {
  const extended total = E.ReactantTotal[j];
  if (total == 0) return 0;
  return 100 * E.Stoich(s, j) * E.SpeciesConc[s] / total;
}

// The percentage groups of one point: " " after each value in the plot
// files, " | " after each group in the report.
std::string PercentGroups(const Engine& E, const NonNegative& pos, bool report) {
  std::string text;
  for (int j = 1; j <= E.NumReactants; ++j) {
    if (!pos.Flag[j]) continue;
    for (int s = 1; s <= E.NumSpecies; ++s) {
      text += FixedText(Percentage(E, j, s), 7, 2);
      if (!report) text += " ";
    }
    if (report) text += " | ";
  }
  return text;
}

// first is the index of the block's first point in the shared arrays: after a block of 10 points
// the next block starts at 11, and its point i is first + i - 1.
void WriteBlock(Engine& E, int b, int first) {
  const int n = E.BlockPoints[b];
  const NonNegative pos = NonNegativeReactants(E);
  TextFile& out = E.OutFile;

  if (E.NumBlocks > 1) {
    Line(out);
    Line(out, "======================== The Set " + IntText(b, 3) + " of Experimental Data ===================");
  }

  // TABLE 1.
  Line(out);
  Line(out, "TABLE 1: Experimental  Data: Yexp(i); Calculated  Values: Ycalc(i);");
  Line(out, "         Residuals: D(i)=Yexp(i)-Ycalc(i); Residuals in PC: 100*D(i)");
  Line(out);
  Line(out, " No.        Y exp.         Y calc.        Res.        Res.%");
  extended ssr = 0;
  for (int i = 1; i <= n; ++i) {
    const int p = first + i - 1;
    const extended d = E.Yexp[p] - E.Ycalc[p];
    // Res.% is taken relative to Ycalc and is 0 where Ycalc is 0.
    const extended pc = E.Ycalc[p] != 0 ? 100 * d / E.Ycalc[p] : 0;
    ssr += d * d;
    Line(out, IntText(i, 3) + ".  " + FixedText(E.Yexp[p], 14, 6) + " " + FixedText(E.Ycalc[p], 14, 6) + " " +
                  FixedText(d, 14, 6) + "   " + SciText(pc, 12));
  }
  Line(out);
  Line(out, "          Sum of residuals square = " + SciText(ssr, 15));
  if (E.BlockWeight[b] != 1.0L) {
    Line(out, "Wighted sum of residuals square = " + SciText(ssr * E.BlockWeight[b], 15));
  }
  // SD divides by the degrees of freedom n - NFit and is printed only when they are positive; e.g.
  // 12 points with 2 fitted quantities give sqrt(ssr / 10).
  if (E.NFit < n) {
    Line(out);
    Line(out, "Standard deviation of the fit: SD = " + SciText(std::sqrt(ssr / (n - E.NFit)), 15));
  }

  // TABLE 2.
  Line(out);
  Line(out, "TABLE 2: Equilibrium Concentrations of Species in the");
  Line(out, "         Solution  and  Total  Initial Concentrations");
  std::string head = "     ";
  for (int s = 1; s <= E.NumSpecies; ++s) head += "   C(" + IntText(s, 2) + ")      ";
  head += " | ";
  for (int k = 1; k <= E.NumReagents; ++k) head += "   Ct(" + IntText(E.ReagentSpecies[k], 2) + ")     ";
  head += " | ";
  head += "Total volume,ml |";
  for (int j = 1; j <= E.NumReactants; ++j) {
    if (pos.Flag[j]) head += "    Cbt(" + IntText(j, 2) + ")   ";
  }
  Line(out, head);
  // SumVolume restarts for each block and is advanced before CALC, so at point i it holds the
  // volume added over points 1..i of this block.
  E.SumVolume = 0;
  for (int i = 1; i <= n; ++i) {
    const int p = first + i - 1;
    E.SumVolume += E.AddedVolume[p];
    E.CurPoint = static_cast<word>(p);
    CALC(E);
    std::string row = IntText(i, 3) + ". ";
    for (int s = 1; s <= E.NumSpecies; ++s) row += " " + SciText(E.SpeciesConc[s], 13);
    row += " | ";
    for (int k = 1; k <= E.NumReagents; ++k) row += " " + SciText(E.TotalConc(p, k), 13);
    row += " | ";
    row += " " + SciText(E.InitVolume + E.SumVolume, 13);
    row += "  | ";
    for (int j = 1; j <= E.NumReactants; ++j) {
      if (pos.Flag[j]) row += " " + SciText(E.ReactantTotal[j], 13);
    }
    Line(out, row);
  }

  // TABLE 3 and the PFP section.
  Line(out);
  Line(out, "TABLE 3: The Percentage  of Each Basic Component (Cb)");
  Line(out, "         in Each Chemical Species (C) in the Solution");
  std::string head1 = "     ";
  std::string head2 = "     ";
  // Each species column of the second header row is 7 wide, so the group header widens by 7 for
  // each species past the second, e.g. 14 spaces for 4 species.
  const std::string pad(E.NumSpecies >= 3 ? static_cast<std::size_t>(7 * (E.NumSpecies - 2)) : 0, ' ');
  for (int j = 1; j <= E.NumReactants; ++j) {
    if (!pos.Flag[j]) continue;
    head1 += " %Cb(" + IntText(j, 2) + ") in:  " + pad + " | ";
    for (int s = 1; s <= E.NumSpecies; ++s) head2 += "  C(" + IntText(s, 2) + ")";
    head2 += " | ";
  }
  Line(out, head1);
  Line(out, head2);
  // The PFP section opens with the point count, the number of percentage groups and the species
  // per group.
  Line(E.PfpFile, IntText(n) + " " + IntText(pos.Count) + " " + IntText(E.NumSpecies));
  for (int i = 1; i <= n; ++i) {
    const int p = first + i - 1;
    // CALC runs again at every point because the TABLE 2 loop left only the last point's
    // concentrations.
    E.CurPoint = static_cast<word>(p);
    CALC(E);
    Line(out, IntText(i, 3) + ". " + PercentGroups(E, pos, true));
    Line(E.PfpFile, IntText(i, 5) + ".0" + PercentGroups(E, pos, false));
  }

  // TTC section: batch kinds against the point number, titrations against
  // the added volume; other kinds (6 among them) have none.
  const int type = E.DataType[b];
  const bool batch = type == -1 || type == 0;
  const bool titration = type == 1 || type == 2 || type == 5 || type == 7 || type == 8 || type == 9;
  if (batch || titration) {
    Line(E.TtcFile, IntText(n));
    // Pass 0 writes the experimental curve and pass 1 the calculated one, each n rows after the
    // single count line; SumVolume restarts so both passes share the same x values.
    for (int pass = 0; pass < 2; ++pass) {
      E.SumVolume = 0;
      for (int i = 1; i <= n; ++i) {
        const int p = first + i - 1;
        E.SumVolume += E.AddedVolume[p];
        const extended y = pass == 0 ? E.Yexp[p] : E.Ycalc[p];
        const std::string x = batch ? IntText(i, 5) + ".0" : SciText(E.SumVolume, 15);
        Line(E.TtcFile, x + " " + SciText(y, 15));
      }
    }
  }

  // RAC section.
  Line(E.RacFile, IntText(n));
  for (int i = 1; i <= n; ++i) {
    const int p = first + i - 1;
    Line(E.RacFile, SciText(E.Ycalc[p], 15) + " " + SciText(E.Yexp[p] - E.Ycalc[p], 15));
  }

  // The block's own files.
  TextFile f;
  f.Assign(BlockFileName(E.SelectedOutputFile, kEcpFile, b));
  f.Rewrite();
  Line(f, IntText(n));
  // The ECP file holds the count, then n rows of Yexp and n rows of Ycalc, both against the point
  // number.
  for (int i = 1; i <= n; ++i) Line(f, IntText(i, 5) + " " + SciText(E.Yexp[first + i - 1], 15));
  for (int i = 1; i <= n; ++i) Line(f, IntText(i, 5) + " " + SciText(E.Ycalc[first + i - 1], 15));
  f.Close();

  f.Assign(BlockFileName(E.SelectedOutputFile, kGarFile, b));
  f.Rewrite();
  Line(f, IntText(n));
  for (int i = 1; i <= n; ++i) {
    const int p = first + i - 1;
    Line(f, SciText(E.Ycalc[p], 15) + " " + SciText(E.Yexp[p] - E.Ycalc[p], 15));
  }
  f.Close();

  const std::string reg = BlockFileName(E.SelectedOutputFile, kRegFile, b);
  f.Assign(reg);
  f.Rewrite();
  Line(f, "File [" + reg + "] Ycalc. Yexp. ExpPoinNo");
  for (int i = 1; i <= n; ++i) {
    const int p = first + i - 1;
    Line(f, SciText(E.Ycalc[p], 14) + " " + SciText(E.Yexp[p], 14) + " " + IntText(i, 5));
  }
  f.Close();
}

}  // namespace

void WriteResultTables(Engine& E) {
  ClearFloatFaults();
  SetProgramFolder(E);
  int first = 1;
  for (int b = 1; b <= E.NumBlocks; ++b) {
    WriteBlock(E, b, first);
    first += E.BlockPoints[b];
  }
  WriteBcpFiles(E);
}

int BcpSteps(int n) {
  // At least one step: beyond 500 points every point is still written.
  return std::max(1, static_cast<int>(std::trunc(static_cast<extended>(BcpStepsTotal) / n)));
}

// Each of the n - 1 gaps adds K rows to the first point's row: n = 7 gives K = 71 and 1 + 6 * 71 =
// 427 rows.
int BcpRowCount(int n) { return n < 2 ? 0 : 1 + (n - 1) * BcpSteps(n); }

extended InterpolatedTotal(extended from, extended to, int m, int K) {
  // The formula's rounding would leave a total of 0 at the next point as a
  // tiny negative or positive one, which the speciation takes for real.
  if (m == K) return to;
  const extended t = from + m * (to - from) / K;
  // Rounding can still push an inner step past an end; the clamp keeps it inside, so from 0.01 to
  // 0 no step goes below 0.
  return std::clamp(t, std::min(from, to), std::max(from, to));
}

void WriteBcpRow(Engine& E, TextFile& file, int r) {
  const NonNegative pos = NonNegativeReactants(E);
  Line(file, IntText(r, 5) + ".0" + PercentGroups(E, pos, false));
}

void WriteBcpFiles(Engine& E) {
  SetProgramFolder(E);
  int first = 1;
  for (int b = 1; b <= E.NumBlocks; ++b) {
    const int n = E.BlockPoints[b];
    TextFile f;
    f.Assign(BlockFileName(E.SelectedOutputFile, kBcpFile, b));
    f.Rewrite();
    // A block without points has no rows (and no step count).
    if (n > 0) {
      const int K = BcpSteps(n);
      int r = 0;
      const int last = first + n - 1;
      // Only gaps are walked, so a single point writes no row at all; the first point's own row is
      // written once, before the steps of its first gap.
      for (int g = first; g < last; ++g) {
        if (g == first) {
          E.CurPoint = static_cast<word>(g);
          CALC(E);
          WriteBcpRow(E, f, ++r);
        }
        for (int m = 1; m <= K; ++m) {
          for (int k = 1; k <= E.NumReagents; ++k) {
            // The interpolated totals go into row 0 of TotalConc, and CurPoint is set to 0 for
            // CALC, so the rows of the measured points keep their values; r keeps counting across
            // gaps.
            E.TotalConc(0, k) = InterpolatedTotal(E.TotalConc(g, k), E.TotalConc(g + 1, k), m, K);
          }
          E.CurPoint = 0;
          CALC(E);
          WriteBcpRow(E, f, ++r);
        }
      }
    }
    f.Close();
    first += n;
  }
}

}  // namespace svx

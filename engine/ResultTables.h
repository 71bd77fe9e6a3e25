// Result tables of the report (TABLE 1, 2, 3 per block) and the plot-data
// files: the run's PFP, TTC and RAC sections and the ECP, GAR, REG and BCP
// files of every block.
#pragma once

#include <string>

#include "Model.h"

namespace svx {

// Writes every block's tables and plot data, then the BCP files. OutFile,
// PfpFile, TtcFile and RacFile are open for output and stay open.
void WriteResultTables(Engine& E);

// The BCP file of every block: percentages at the points and at K = 500 / n
// (at least 1) interpolated steps between each two of them, the last step of
// each being the next point; 1 + (n - 1) K rows, none for a single point.
void WriteBcpFiles(Engine& E);

// The interpolation steps between two points of a BCP file of n points
// (n > 0), and the rows of that file.
int BcpSteps(int n);
int BcpRowCount(int n);

// Total of step m = 1..K from point g (`from`) to point g+1 (`to`) of a BCP
// file: step K is point g+1's total exactly, and no step leaves [from, to].
extended InterpolatedTotal(extended from, extended to, int m, int K);

// Row r of a BCP file from the SpeciesConc and ReactantTotal that CALC left.
void WriteBcpRow(Engine& E, TextFile& file, int r);

}  // namespace svx

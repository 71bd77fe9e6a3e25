/*
 * Writes the parameter part of the report to OutFile: reactant names for SQD input, the statistics
 * in SvdW, the full parameter table, each fitted quantity with its deviation, then point counts
 * and Hamilton R-factors. Fitted quantities are walked in a fixed order (additive values by block
 * and species, then lgBETA, offsets and purities), and a running counter k takes each one's
 * deviation from SvdW in that order.
 */
#include "ParamReport.h"

#include <string>

#include "Errors.h"
#include "NumText.h"
#include "Objective.h"
#include "Statistics.h"

namespace svx {

namespace {

void Line(Engine& E, const std::string& text = std::string()) {
  CheckFloatFaults();
  E.OutFile.WriteLn(text);
}

// The standard deviation of fitted quantity k; 0 when none is known.
extended StdDev(const Engine& E, int k) { return k >= 1 && k <= E.NFit ? E.SvdW[k] : 0; }

// Only a nonzero deviation is appended, as " (+-" then sdText then ")", so a quantity whose
// deviation is 0 or unknown prints its value alone.
std::string WithDev(const std::string& value, extended sd, const std::string& sdText) {
  return sd != 0 ? value + " (+-" + sdText + ")" : value;
}

}  // namespace

void WriteAllParametersTable(Engine& E) {
  Line(E);
  Line(E, "All Parameter(s) for Equilibrium:");
  Line(E, std::string(80, '='));
  Line(E, "Equilibrium  Stoichiometric Matrix         lgBETA    Additive Value (AV)");
  for (int s = 1; s <= E.NumSpecies; ++s) {
    std::string row = IntText(s, 3) + ".       ";
    for (int j = 1; j <= E.NumReactants; ++j) row += IntText(E.Stoich(s, j), 3);
    row += std::string(static_cast<std::size_t>(3 * (MaxReactants - E.NumReactants)), ' ');
    row += FixedText(E.LgBeta[s], 7, 3);
    for (int b = 1; b <= E.NumBlocks; ++b) row += FixedText(E.AddValue(s, b), 12, 3);
    Line(E, row);
  }
  Line(E, std::string(80, '='));
}

void WriteParamReport(Engine& E) {
  ClearFloatFaults();
  if (E.InputIsSqd == 1) {
    Line(E);
    for (int j = 1; j <= E.NumReactants; ++j) Line(E, "Reactant " + IntText(j, 2) + "- " + E.ReactantName[j]);
    Line(E);
  }

  // Zeroing SvdW[1..NFit] first means any slot the statistics leave unset prints with no
  // deviation, not a value from an earlier call.
  for (int k = 1; k <= E.NFit; ++k) E.SvdW[k] = 0;
  CalcParamStatistics(E);

  WriteAllParametersTable(E);
  Line(E);

  // With nothing fitted (NFit = 0) no quantity is listed; the empty lines stay.
  const bool fitted = E.NFit > 0;
  if (fitted) Line(E, "Fitted Parameter(s) for Equilibrium:");
  Line(E);

  int k = 0;
  for (int b = 1; fitted && b <= E.NumBlocks; ++b) {
    for (int s = 1; s <= E.NumSpecies; ++s) {
      // Flag 0 means not fitted; flag 1 means fitted, taking the next counter value. Any other
      // flag ties the value to quantity flag/10 without advancing k, e.g. flag 30 ties it to
      // quantity 3.
      const byte flag = E.FitAddValue(s, b);
      if (flag == 0) continue;
      // A tied value shows the deviation of its master.
      const extended sd = flag == 1 ? StdDev(E, ++k) : StdDev(E, flag / 10);
      Line(E, WithDev(" AV(" + IntText(s, 2) + "," + IntText(b, 2) + ") = " + FixedText(E.AddValue(s, b), 12, 3), sd,
                      FixedText(sd, 12, 3)));
    }
  }
  Line(E);
  for (int s = 1; fitted && s <= E.NumSpecies; ++s) {
    // Only a flag of exactly 1 takes a counter value here, and k continues from where the additive
    // values left it.
    if (E.FitLgBeta[s] != 1) continue;
    const extended sd = StdDev(E, ++k);
    Line(E, WithDev("lgBETA(" + IntText(s, 2) + ") = " + FixedText(E.LgBeta[s], 12, 3), sd, FixedText(sd, 12, 3)));
  }
  Line(E);
  for (int b = 1; fitted && b <= E.NumBlocks; ++b) {
    if (E.FitOffset[b] != 1) continue;
    const extended sd = StdDev(E, ++k);
    // Data type 1 reports the fitted offset as a(b) from BlockParamA; every other type reports
    // Fo(b) from BlockOffset, both in the same counter slot.
    if (E.DataType[b] == 1) {
      Line(E, WithDev("     a(" + IntText(b, 2) + ") = " + SciText(E.BlockParamA[b], 15), sd, SciText(sd, 15)));
    } else {
      Line(E, WithDev("    Fo(" + IntText(b, 2) + ") = " + SciText(E.BlockOffset[b], 15), sd, SciText(sd, 15)));
    }
  }
  Line(E);
  for (int i = 1; fitted && i <= E.NumReagents; ++i) {
    if (E.FitPurity[i] != 1) continue;
    const extended sd = StdDev(E, ++k);
    Line(E, WithDev("Purity(" + IntText(E.ReagentSpecies[i], 2) + ") = " + FixedText(E.ReagentPurity[i], 7, 3), sd,
                    FixedText(sd, 7, 3)));
  }
  Line(E);

  if (E.NumBlocks > 1) {
    Line(E, "Number of experimental points for each data set:");
    std::string counts;
    for (int b = 1; b <= E.NumBlocks; ++b) counts += " N(" + IntText(b, 2) + ")=" + IntText(E.BlockPoints[b], 3);
    Line(E, counts);
    Line(E, "HAMILTON's R-factor for each data set:");
    std::string rf;
    for (int b = 1; b <= E.NumBlocks; ++b)
      rf += " RF(" + IntText(b, 2) + ")=" + FixedText(E.BlockRFactor[b], 8, 3) + "%";
    Line(E, rf);
  }
  word total = 0;
  for (int b = 1; b <= E.NumBlocks; ++b) total = static_cast<word>(total + E.BlockPoints[b]);
  Line(E, "Number of experimental points: " + IntText(total, 3));
  Line(E, "Total HAMILTON's R-Factor =" + FixedText(E.TotalRFactor, 8, 3) + "%");
}

void WriteFinalParamReport(Engine& E) {
  CalcObjective(E);
  // NFit is cleared only after the objective, so the report lists no fitted quantity and zeroes no
  // SvdW slot.
  if (E.SingleStep == 1) E.NFit = 0;
  WriteParamReport(E);
}

}  // namespace svx

// The common road of every run: the run control file "IN.IN", the input copy
// "CURRENT.DA~", the six output files, the report banner, every system of the
// input (input, fit and final report, result tables, DAT copy) and the time
// lines. `RunGradient`, `RunSimplex` and `RunMonteCarlo` are this road with a
// fit phase of their own, described by a `RunMethod`.
#pragma once

#include <functional>
#include <string>

#include "Model.h"
#include "ReportNames.h"  // the names of the report and its files, which the run takes

namespace svx {

// The protected phases of a run; each has its own set of fixed messages.
enum class RunPhase { Input, Fit, Report };

// What a fitting method adds to the road.
class RunMethod {
 public:
  virtual ~RunMethod() = default;

  // 1 gradient, 2 simplex, 3 Monte Carlo.
  virtual byte CalcMode() const = 0;
  // Line 4 of the banner, with its leading blanks.
  virtual std::string MethodLine() const = 0;
  // Message of the fit and report phases for an invalid floating-point operation.
  virtual std::string FitInvalidOpText() const { return "Try another algorithm, please"; }

  // After the system has been read, before the fit phase (which a system may repeat).
  virtual void AfterInput(Engine& /*E*/) {}
  // The preparation of the fit phase; true when a fit follows.
  virtual bool Prepare(Engine& E) = 0;
  // The fit. The default FitPhase runs Fit under the fit-phase handlers; a
  // method whose fit has unprotected steps overrides FitPhase and protects its
  // pieces with RunProtected. False when a handled exception ended the run.
  virtual bool FitPhase(Engine& E);
  virtual void Fit(Engine& /*E*/) {}
  // The final report of a system, under the report-phase handlers when protected.
  virtual bool FinalReportProtected() const = 0;
  virtual void FinalReport(Engine& E) = 0;
};

// Runs `body` under the handlers of a phase. On an exception of the five
// handled classes (invalid operation, I/O error, conversion error, overflow,
// external exception) shows the phase's fixed message, closes all files and
// returns false; every other exception passes through.
bool RunProtected(Engine& E, RunPhase phase, const RunMethod& method,
                  const std::function<void()>& body);

// One run of a method from "IN.IN" to the time lines. The outcome is ErrCode
// and StageIncomplete (both 0: success); every failure has shown its message.
void RunDriver(Engine& E, RunMethod& method);

// Day name of the date line; 1 = Sunday.
std::string DayName(int dayOfWeek);

// Seconds of the day as hh:mm:ss.mmm of the time lines (milliseconds always in three digits).
std::string ElapsedText(extended seconds);

}  // namespace svx

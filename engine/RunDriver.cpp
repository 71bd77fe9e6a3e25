#include "RunDriver.h"

#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include "DatReader.h"
#include "DatWriter.h"
#include "Errors.h"
#include "ExpLn.h"
#include "FloatEnvironment.h"
#include "NumText.h"
#include "Objective.h"
#include "ResultTables.h"
#include "RunFiles.h"
#include "SqdReader.h"

namespace svx {

namespace {

const char* const kRunControlFile = "IN.IN";
const char* const kInputCopyFile = "CURRENT.DA~";
const char* const kEchoFile = "INIT_INP.TMP";
const char* const kCurOutFile = "CURRENT.OU~";

extended SecondsOfDay(const DateTime& t) {
  return static_cast<extended>(t.Hour) * 3600 + static_cast<extended>(t.Minute) * 60 +
         static_cast<extended>(t.Second) + static_cast<extended>(t.MilliSecond) / 1000;
}

// Milliseconds always in three digits: "00:00:00.09" would read as 90 ms.
std::string ClockText(int h, int m, int s, int ms) {
  std::string milli = std::to_string(ms);
  if (milli.size() < 3) milli.insert(0, 3 - milli.size(), '0');
  return IntToStr2(static_cast<word>(h)) + ":" + IntToStr2(static_cast<word>(m)) + ":" +
         IntToStr2(static_cast<word>(s)) + "." + milli;
}

std::string TrimRightBlanks(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

void Refuse(Engine& E, const std::string& caption, const std::string& text) {
  ShowErrorBox(E, caption, text);
  E.StageIncomplete = 1;
}

void ResetRunState(Engine& E, const RunMethod& method) {
  E.NFit = 0;
  E.TotalRFactor = 0;
  E.ReuseFreeConc = 0;
  E.ErrCode = 0;
  // A failed earlier run must not make a run without systems look failed.
  E.StageIncomplete = 0;
  E.SimplexFallbackNoted = 0;
  // Batch blocks read no volumes: without this, TABLE 2's volume column of a
  // batch system would show a titration of an earlier run of the session.
  E.InitVolume = 0;
  E.AddedVolume = {};
  E.Ln10 = Ln(10.0L);
  E.CalcMode = method.CalcMode();
}

// The input and report names from "IN.IN"; false when the run was refused.
bool ReadRunControlFile(Engine& E) {
  E.WorkFileName = kRunControlFile;
  if (!CanOpenFile(E.WorkFileName)) {
    Refuse(E, "Open File", "Cannot find file '" + std::string(kRunControlFile) + "'");
    return false;
  }
  E.InFile.Assign(E.WorkFileName);
  E.InFile.Reset();
  E.InputFileName = E.InFile.ReadLine();
  E.OutputFileName = E.InFile.ReadLine();
  E.InFile.Close();
  if (HoldsNul(E.InputFileName)) {
    Refuse(E, "Open File", "Cannot open file '" + ShownName(E.InputFileName) + "': " + kNulInName);
    return false;
  }
  if (!CanOpenFile(E.InputFileName)) {
    Refuse(E, "Open File", "Cannot open file '" + E.InputFileName + "'");
    return false;
  }
  // An input that is the input copy would be emptied by the copy before it is read.
  if (SameSpot(FindRewriteTarget(E.InputFileName), FindRewriteTarget(kInputCopyFile))) {
    Refuse(E, "Open File", "Cannot open file '" + E.InputFileName + "': it is the input copy '" + kInputCopyFile + "'");
    return false;
  }
  return true;
}

// Step 6 of the start: each output file is created, written with a test line,
// closed and tested, then created anew, empty, and kept open.
struct OutputFile {
  TextFile* File;
  std::string Name;
  const char* TestLine;
  const char* Caption;
};
using OutputFiles = std::array<OutputFile, 6>;

// The report with its plot files beside it, and the two work files; the echo file comes fifth.
OutputFiles NameOutputFiles(Engine& E) {
  ReportPlotFiles plot = PlotFilesOf(E.OutputFileName);
  E.PfpFileName = std::move(plot.Pfp);
  E.TtcFileName = std::move(plot.Ttc);
  E.RacFileName = std::move(plot.Rac);
  E.CurOutFileName = kCurOutFile;
  return {{{&E.OutFile, E.OutputFileName, "Start OUT File!", "Write into File"},
           {&E.PfpFile, E.PfpFileName, "Start PFP File!", "Write into File"},
           {&E.TtcFile, E.TtcFileName, "Start TTC File!", "Write into File"},
           {&E.RacFile, E.RacFileName, "Start RAC File!", "Write into File"},
           {&E.EchoFile, kEchoFile, "Start INIT.INP.TMP File!", "Read/Write File"},
           {&E.CurOutFile, E.CurOutFileName, "Start CURRENT.OU~ File!", "Read/Write File"}}};
}
constexpr std::size_t kEchoOutput = 4;

// Every file the run writes is judged before the first is made, so that no
// earlier output is emptied by a run that could not end; false when refused.
bool MayWriteEveryFile(Engine& E, const OutputFiles& outputs) {
  RunFiles files;
  files.Reads(kRunControlFile, "the run control file");
  files.Reads(E.InputFileName, "the input file");
  files.Writes(kInputCopyFile, "Read/Write File", RunFileUse::WrittenAndReadAgain);
  for (const OutputFile& out : outputs) files.Writes(out.Name, out.Caption, RunFileUse::WrittenAndReadAgain);
  files.WritesBlockFiles(E.SelectedOutputFile);
  const std::optional<RunFileRefusal> refusal = files.FirstRefusal();
  if (!refusal) return true;
  // The input copy comes first, so the echo file is written file 1 + kEchoOutput.
  if (refusal->Index >= 1 + kEchoOutput) E.WorkFileName = kEchoFile;
  Refuse(E, refusal->Caption, refusal->Text);
  return false;
}

// The input copy without "/" comments, then open for reading: the readers see only the copy.
void CopyInput(Engine& E) {
  E.InFile.Assign(E.InputFileName);
  E.InFile.Reset();
  E.OutFile.Assign(kInputCopyFile);
  E.OutFile.Rewrite();
  while (!E.InFile.Eof()) {
    std::string line = E.InFile.ReadLine();
    const std::string::size_type slash = line.find('/');
    if (slash != std::string::npos) line.erase(slash);
    E.OutFile.WriteLn(line);
  }
  E.InFile.Close();
  E.OutFile.Close();
  E.InFile.Assign(kInputCopyFile);
  E.InFile.Reset();
}

// Each output file is tested with its test line, then created anew and kept
// open; false when one fails its test, with the files before it closed.
bool OpenOutputFiles(Engine& E, const OutputFiles& outputs) {
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const OutputFile& out = outputs[i];
    if (i == kEchoOutput) E.WorkFileName = kEchoFile;
    out.File->Assign(out.Name);
    out.File->Rewrite();
    out.File->WriteLn(out.TestLine);
    out.File->Close();
    if (!CanOpenFile(out.Name)) {
      Refuse(E, out.Caption, "Cannot create file '" + out.Name + "'");
      E.InFile.Close();
      for (std::size_t k = 0; k < i; ++k) outputs[k].File->Close();
      return false;
    }
    out.File->Rewrite();
  }
  return true;
}

void WriteBanner(Engine& E, const RunMethod& method, const DateTime& start) {
  E.OutFile.WriteLn(std::string(30, ' ') + "***  Solvarix  ***");
  E.OutFile.WriteLn("                The calculation of equilibrium constants and");
  E.OutFile.WriteLn("                   related values from experimental data.");
  E.OutFile.WriteLn(method.MethodLine());
  E.OutFile.WriteLn(std::string(16, ' ') + DayName(start.DayOfWeek) + "  " + std::to_string(start.Day) +
                    "/" + std::to_string(start.Month) + "/" + std::to_string(start.Year));
  E.OutFile.WriteLn(std::string(16, ' ') +
                    ClockText(start.Hour, start.Minute, start.Second, start.MilliSecond));
  E.OutFile.WriteLn();
}

void ReadSystemCount(Engine& E) {
  E.LineNo = 0;
  if (E.InputIsSqd != 0) {
    E.NumSystems = 1;
    return;
  }
  const std::string line = TrimRightBlanks(E.InFile.ReadLine());
  E.LineNo = 1;
  integer count = 0;
  E.ErrCode = ValInt(line, count);
  // A count outside 16 bits would wrap (-1 into 65535 systems): refused like a bad number.
  if (E.ErrCode == 0 && (count < 0 || count > 65535)) {
    E.ErrCode = 1;
    count = 0;
  }
  E.NumSystems = static_cast<word>(count);
  if (E.ErrCode != 0) ReportInputError(E, 1, E.LineNo);
  E.EchoFile.WriteLn(IntText(E.NumSystems));
}

// System s from its title to its DAT copy; false when the run ended in it.
bool RunSystem(Engine& E, RunMethod& method, word s) {
  E.SystemTitle = E.InFile.ReadLine();
  E.LineNo += 1;
  E.EchoFile.WriteLn(E.SystemTitle);

  E.OutFile.WriteLn();
  if (E.NumSystems > 1) {
    E.OutFile.WriteLn("<<<<<<<<<<<<<<<<<<<<<<<<<<<< Calculated System:" + IntText(s, 3) +
                      " >>>>>>>>>>>>>>>>>>>>>>>>>>>");
  }
  E.OutFile.WriteLn(E.SystemTitle);
  E.OutFile.WriteLn();

  // Input phase. The reader runs even when the copy is already at its end:
  // a system that the file does not hold is refused as one that ends too
  // early (error 1 at the line after the last one read), rather than
  // fitting and reporting the tables of the system before once more.
  bool refused = false;
  const bool handled = RunProtected(E, RunPhase::Input, method, [&] {
    E.StageIncomplete = 1;
    if (E.InputIsSqd == 1) {
      ReadSqd(E);
    } else {
      ReadDat(E);
    }
    if (E.ErrCode != 0 || E.StageIncomplete != 0) {
      refused = true;
      return;
    }
    // The flags are checked as the method will fit them (a gradient run clears the purities first).
    method.AfterInput(E);
    refused = !CheckFitFlags(E);
  });
  if (!handled) return false;
  if (refused) {
    CloseAllFiles(E);
    return false;
  }
  for (;;) {
    // The reports print this text as the value of the system's own fit: none
    // of an earlier system may stand for it.
    E.FitFunText.clear();
    if (method.Prepare(E) && !method.FitPhase(E)) return false;
    if (method.FinalReportProtected()) {
      if (!RunProtected(E, RunPhase::Report, method, [&] { method.FinalReport(E); })) return false;
    } else {
      method.FinalReport(E);
    }
    WriteResultTables(E);
    WriteDat(E);
    // Both readers set SystemDone for every system they read.
    if (E.SystemDone == 1) return true;
  }
}

void WriteTimeLines(Engine& E, extended t0) {
  E.OutFile.WriteLn();
  E.OutFile.WriteLn(std::string(33, '_'));
  const DateTime end = E.host().Now();
  extended elapsed = SecondsOfDay(end) - t0;
  // Only the times of day are known: a run that passes midnight ends on the next day.
  if (elapsed < 0) elapsed += 86400;
  E.OutFile.WriteLn();
  E.OutFile.WriteLn("FINAL   TIME:   " + ClockText(end.Hour, end.Minute, end.Second, end.MilliSecond));
  E.OutFile.WriteLn("TIME OF COMPUTATIONS: " + ElapsedText(elapsed));
}

}  // namespace

bool RunMethod::FitPhase(Engine& E) {
  return RunProtected(E, RunPhase::Fit, *this, [&] { Fit(E); });
}

bool RunProtected(Engine& E, RunPhase phase, const RunMethod& method,
                  const std::function<void()>& body) {
  const bool input = phase == RunPhase::Input;
  std::string text;
  try {
    ClearFloatFaults();
    body();
    return true;
  } catch (const EInvalidOp&) {
    text = input ? "Input error: Look at input file" : method.FitInvalidOpText();
  } catch (const EInOutError&) {
    text = input ? "Input error: Look at input file" : "Try another algorithm, please";
  } catch (const EConvertError&) {
    text = input ? "Input error: See input file" : "Try another algorithm, please";
  } catch (const EOverflow&) {
    text = input ? "Owerflow at input: Look at input file" : "Owerflow: Try another algorithm, please";
  } catch (const EExternalException&) {
    text = "External exception at the fitting";
  }
  MessageDlg(E, text, MsgKind::Information);
  CloseAllFiles(E);
  return false;
}

std::string DayName(int dayOfWeek) {
  static const char* const kDays[] = {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};
  if (dayOfWeek < 1 || dayOfWeek > 7) return {};
  return kDays[dayOfWeek - 1];
}

std::string ElapsedText(extended seconds) {
  const long long whole = static_cast<long long>(std::trunc(seconds));
  const word hours = static_cast<word>(whole / 3600);
  const long long rest = static_cast<long long>(std::trunc(seconds - 3600.0L * hours));
  const extended frac = seconds - std::trunc(seconds);
  const int ms = static_cast<int>(std::trunc(frac * 1000));
  return ClockText(hours, static_cast<int>(rest / 60), static_cast<int>(rest % 60), ms);
}

void RunDriver(Engine& E, RunMethod& method) {
  const EngineArithmetic arithmetic;  // the caller's settings come back on every way out
  ResetRunState(E, method);
  if (!ReadRunControlFile(E)) return;

  // Input kind; any other extension keeps the kind of the run before.
  const std::string ext = AnsiUpperCase(FileExtension(E.InputFileName)).substr(0, 4);
  if (ext == ".DAT") E.InputIsSqd = 0;
  if (ext == ".SQD") E.InputIsSqd = 1;

  const OutputFiles outputs = NameOutputFiles(E);
  if (!MayWriteEveryFile(E, outputs)) return;
  CopyInput(E);
  if (!OpenOutputFiles(E, outputs)) return;

  const DateTime start = E.host().Now();
  const extended t0 = SecondsOfDay(start);
  WriteBanner(E, method, start);

  ReadSystemCount(E);
  for (word s = 1; s <= E.NumSystems && s != 0; ++s) {
    if (!RunSystem(E, method, s)) return;
  }

  WriteTimeLines(E, t0);
  CloseAllFiles(E);
}

}  // namespace svx

#include "RunDriver.h"

#include <cmath>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

#include "DatReader.h"
#include "DatWriter.h"
#include "Errors.h"
#include "ExpLn.h"
#include "NumText.h"
#include "Objective.h"
#include "ResultTables.h"
#include "SqdReader.h"

namespace svx {

namespace {

const char* const kRunControlFile = "IN.IN";
const char* const kInputCopyFile = "CURRENT.DA~";
const char* const kEchoFile = "INIT_INP.TMP";
const char* const kCurOutFile = "CURRENT.OU~";
// The plot files that the result tables write for each block.
const std::pair<const char*, const char*> kBlockFiles[] = {
    {"", ".ECP"}, {"", ".GAR"}, {"", ".REG"}, {"BC", ".BCP"}};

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

// The extension from the last "." of the file name on (none when the name has no "." after its folder).
std::string FileExt(const std::string& name) {
  const std::string::size_type dot = name.find_last_of('.');
  const std::string::size_type folder = name.find_last_of("/\\:");
  if (dot == std::string::npos || (folder != std::string::npos && folder > dot)) return {};
  return name.substr(dot);
}

std::string UpperCase(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

std::string TrimRightBlanks(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Two names lead to one file when it would lie in one folder under one name,
// letter case aside, or when both are there as one file (hard links).
bool SameSpot(const RewriteTarget& a, const RewriteTarget& b) {
  if (a.Error != 0 || b.Error != 0) return false;
  const bool samePlace =
      a.FolderDev == b.FolderDev && a.FolderIno == b.FolderIno && UpperCase(a.Leaf) == UpperCase(b.Leaf);
  return samePlace || (a.Exists && b.Exists && a.Dev == b.Dev && a.Ino == b.Ino);
}

// A name as a message shows it: a NUL character, which would end the name
// where the system reads it, is written as a backslash and a zero.
std::string Shown(const std::string& name) {
  std::string shown;
  for (const char c : name) {
    if (c == '\0') {
      shown += "\\0";
    } else {
      shown += c;
    }
  }
  return shown;
}

bool HoldsNul(const std::string& name) { return name.find('\0') != std::string::npos; }
const char* const kNulInName = "its name holds a NUL character";

// A file of the run: one it reads (`Role` says which) or one it writes, in
// the order the run creates them (with the caption of its failure box).
struct RunFile {
  std::string Name;
  const char* Caption;
  RewriteTarget Spot;
  const char* Role = nullptr;
  // How a clash names this file.
  std::string Called() const {
    return (Role != nullptr ? std::string(Role) : "the same file as") + " '" + Name + "'";
  }
};

// What stops the run from writing `file`: a name the system cannot take, no
// regular file, a name that leads nowhere, a file the run reads or one it
// wrote before, or a file that may not be written. Empty when nothing does.
std::string Obstacle(const RunFile& file, const std::vector<const RunFile*>& before) {
  if (HoldsNul(file.Name)) return kNulInName;
  if (!IsRegularOrAbsent(file.Name)) return "it is not a regular file";
  if (file.Spot.Error != 0) return IoReasonText(file.Spot.Error);
  for (const RunFile* other : before) {
    if (SameSpot(file.Spot, other->Spot)) return "it is " + other->Called();
  }
  if (file.Spot.WriteError != 0) return IoReasonText(file.Spot.WriteError);
  return {};
}

// Step 6 of the start: each output file is created, written with a test line,
// closed and tested, then created anew, empty, and kept open.
struct OutputFile {
  TextFile* File;
  const std::string* Name;
  const char* TestLine;
  const char* Caption;
};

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

bool IsEmptyReportName(const std::string& name) { return name.empty() || name[0] == '.'; }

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
  // Start of a run.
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

  // The run control file.
  E.WorkFileName = kRunControlFile;
  if (!CanOpenFile(E.WorkFileName)) {
    ShowErrorBox(E, "Open File", "Cannot find file '" + std::string(kRunControlFile) + "'");
    E.StageIncomplete = 1;
    return;
  }
  E.InFile.Assign(E.WorkFileName);
  E.InFile.Reset();
  E.InputFileName = E.InFile.ReadLine();
  E.OutputFileName = E.InFile.ReadLine();
  E.InFile.Close();

  if (HoldsNul(E.InputFileName)) {
    ShowErrorBox(E, "Open File", "Cannot open file '" + Shown(E.InputFileName) + "': " + kNulInName);
    E.StageIncomplete = 1;
    return;
  }
  if (!CanOpenFile(E.InputFileName)) {
    ShowErrorBox(E, "Open File", "Cannot open file '" + E.InputFileName + "'");
    E.StageIncomplete = 1;
    return;
  }
  // An input that is the input copy would be emptied by the copy before it is read.
  const RunFile control{kRunControlFile, "", FindRewriteTarget(kRunControlFile), "the run control file"};
  const RunFile input{E.InputFileName, "", FindRewriteTarget(E.InputFileName), "the input file"};
  const RunFile inputCopy{kInputCopyFile, "Read/Write File", FindRewriteTarget(kInputCopyFile)};
  if (SameSpot(input.Spot, inputCopy.Spot)) {
    ShowErrorBox(E, "Open File",
                 "Cannot open file '" + E.InputFileName + "': it is the input copy '" + kInputCopyFile + "'");
    E.StageIncomplete = 1;
    return;
  }

  // Input kind; any other extension keeps the kind of the run before.
  const std::string ext = UpperCase(FileExt(E.InputFileName)).substr(0, 4);
  if (ext == ".DAT") E.InputIsSqd = 0;
  if (ext == ".SQD") E.InputIsSqd = 1;

  // The output files.
  const std::string::size_type dot = E.OutputFileName.find('.');
  const std::string base = dot == std::string::npos ? E.OutputFileName : E.OutputFileName.substr(0, dot);
  E.PfpFileName = base + ".PFP";
  E.TtcFileName = base + ".TTC";
  E.RacFileName = base + ".RAC";
  E.CurOutFileName = kCurOutFile;
  const std::string echoName = kEchoFile;
  const OutputFile outputs[] = {
      {&E.OutFile, &E.OutputFileName, "Start OUT File!", "Write into File"},
      {&E.PfpFile, &E.PfpFileName, "Start PFP File!", "Write into File"},
      {&E.TtcFile, &E.TtcFileName, "Start TTC File!", "Write into File"},
      {&E.RacFile, &E.RacFileName, "Start RAC File!", "Write into File"},
      {&E.EchoFile, &echoName, "Start INIT.INP.TMP File!", "Read/Write File"},
      {&E.CurOutFile, &E.CurOutFileName, "Start CURRENT.OU~ File!", "Read/Write File"},
  };
  // No file of the run may be anything but a file, lead nowhere or to the
  // input, the run control file or another file of the run, or be one that may
  // not be written: such a run is refused before anything is created, so that
  // no earlier output is emptied by a run that could not end. The plot files
  // of every block the input could hold are among them (the count is not known
  // yet); blocks whose files have one name by the naming rule share it.
  std::vector<RunFile> written;
  written.reserve(1 + std::size(outputs) + 4 * MaxBlocks);
  written.push_back(inputCopy);
  for (const OutputFile& out : outputs) written.push_back({*out.Name, out.Caption, FindRewriteTarget(*out.Name)});
  std::set<std::string> blockNames;
  for (int b = 1; b <= MaxBlocks; ++b) {
    for (const auto& [middle, extension] : kBlockFiles) {
      std::string name = BlockFileName(E.SelectedOutputFile, middle, b, extension);
      if (!blockNames.insert(name).second) continue;
      RewriteTarget spot = FindRewriteTarget(name);
      written.push_back({std::move(name), "Write into File", std::move(spot)});
    }
  }
  // The input copy and the report, PFP, TTC and RAC files come before the echo file.
  const std::size_t firstOfEcho = 5;
  std::vector<const RunFile*> before = {&control, &input};
  for (std::size_t i = 0; i < written.size(); ++i) {
    const std::string obstacle = Obstacle(written[i], before);
    if (!obstacle.empty()) {
      if (i >= firstOfEcho) E.WorkFileName = echoName;
      ShowErrorBox(E, written[i].Caption, "Cannot create file '" + Shown(written[i].Name) + "': " + obstacle);
      E.StageIncomplete = 1;
      return;
    }
    before.push_back(&written[i]);
  }

  // The input copy without "/" comments; the readers see only the copy.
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

  // Each output file is tested with its test line, then created anew and kept open.
  for (std::size_t i = 0; i < std::size(outputs); ++i) {
    const OutputFile& out = outputs[i];
    if (out.File == &E.EchoFile) E.WorkFileName = echoName;
    out.File->Assign(*out.Name);
    out.File->Rewrite();
    out.File->WriteLn(out.TestLine);
    out.File->Close();
    if (!CanOpenFile(*out.Name)) {
      ShowErrorBox(E, out.Caption, "Cannot create file '" + *out.Name + "'");
      E.InFile.Close();
      for (std::size_t k = 0; k < i; ++k) outputs[k].File->Close();
      E.StageIncomplete = 1;
      return;
    }
    out.File->Rewrite();
  }

  // Start time and the banner.
  const DateTime start = E.host().Now();
  const extended t0 = SecondsOfDay(start);
  E.OutFile.WriteLn(std::string(30, ' ') + "***  Solvarix  ***");
  E.OutFile.WriteLn("                The calculation of equilibrium constants and");
  E.OutFile.WriteLn("                   related values from experimental data.");
  E.OutFile.WriteLn(method.MethodLine());
  E.OutFile.WriteLn(std::string(16, ' ') + DayName(start.DayOfWeek) + "  " + std::to_string(start.Day) +
                    "/" + std::to_string(start.Month) + "/" + std::to_string(start.Year));
  E.OutFile.WriteLn(std::string(16, ' ') +
                    ClockText(start.Hour, start.Minute, start.Second, start.MilliSecond));
  E.OutFile.WriteLn();

  // The system count.
  E.LineNo = 0;
  if (E.InputIsSqd == 0) {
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
  } else {
    E.NumSystems = 1;
  }

  for (word s = 1; s <= E.NumSystems && s != 0; ++s) {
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
    if (!handled) return;
    if (refused) {
      CloseAllFiles(E);
      return;
    }
    for (;;) {
      if (method.Prepare(E) && !method.FitPhase(E)) return;
      if (method.FinalReportProtected()) {
        if (!RunProtected(E, RunPhase::Report, method, [&] { method.FinalReport(E); })) return;
      } else {
        method.FinalReport(E);
      }
      WriteResultTables(E);
      WriteDat(E);
      // Both readers set SystemDone for every system they read.
      if (E.SystemDone == 1) break;
    }
  }

  // End of the run.
  E.OutFile.WriteLn();
  E.OutFile.WriteLn(std::string(33, '_'));
  const DateTime end = E.host().Now();
  extended elapsed = SecondsOfDay(end) - t0;
  // Only the times of day are known: a run that passes midnight ends on the next day.
  if (elapsed < 0) elapsed += 86400;
  E.OutFile.WriteLn();
  E.OutFile.WriteLn("FINAL   TIME:   " + ClockText(end.Hour, end.Minute, end.Second, end.MilliSecond));
  E.OutFile.WriteLn("TIME OF COMPUTATIONS: " + ElapsedText(elapsed));
  CloseAllFiles(E);
}

}  // namespace svx

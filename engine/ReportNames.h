// The names of a report and of the files named after it: its base, its PFP,
// TTC and RAC files beside it, and the plot files of its data sets. Only "/"
// parts a folder from a file name; "\" and ":" are characters of the name.
#pragma once

#include <string>

namespace svx {

// The extension of a name: its file name from the last "." on, or "" when
// the file name has no ".".
std::string FileExtension(const std::string& name);
// The name with its extension replaced by `ext` (appended when it has none).
std::string ChangeFileExtension(const std::string& name, const std::string& ext);

// The base of a report: the name up to the first "." of its file name, or the
// whole name when the file name has none.
std::string ReportBase(const std::string& reportName);

// The report that a typed name stands for: its base followed by ".OUT".
std::string ReportFileName(const std::string& typedName);

// A report name that stands for no file: its file name is empty or has
// nothing before its first "." (the part that names the report and its plot
// files).
bool IsEmptyReportName(const std::string& name);
// What is said of such a name.
inline constexpr const char* kNoReportNameText =
    "Please, input correct name of output file: the part before its first \".\" names the report.";

// The report's PFP, TTC and RAC files: its base followed by ".PFP", ".TTC"
// and ".RAC", so they lie beside it.
struct ReportPlotFiles {
  std::string Pfp, Ttc, Rac;
};
ReportPlotFiles PlotFilesOf(const std::string& reportName);

// The plot files of each data set: a middle part ("" or "BC") and an extension.
struct BlockFileKind {
  const char* Middle;
  const char* Ext;
};
inline constexpr BlockFileKind kEcpFile{"", ".ECP"};
inline constexpr BlockFileKind kGarFile{"", ".GAR"};
inline constexpr BlockFileKind kRegFile{"", ".REG"};
inline constexpr BlockFileKind kBcpFile{"BC", ".BCP"};
inline constexpr BlockFileKind kBlockFileKinds[] = {kEcpFile, kGarFile, kRegFile, kBcpFile};

// The name of a data set's plot file: SelectedOutputFile without its
// extension, then `middle` and the block number b, whose extension is then
// replaced by `ext` (so A.B.OUT gives A.ECP for every block).
std::string BlockFileName(const std::string& selectedOutputFile, const std::string& middle, int b,
                          const std::string& ext);
std::string BlockFileName(const std::string& selectedOutputFile, const BlockFileKind& kind, int b);

}  // namespace svx

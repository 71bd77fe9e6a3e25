/*
 * Splits file names into folder, base and extension with plain string searches. From these it
 * builds the report's name, the names of the files beside it and the per-block plot file names.
 */
#include "ReportNames.h"

namespace svx {

namespace {

// Where the file name starts: after the last "/", at 0 without a folder.
std::string::size_type FileNameStart(const std::string& name) { return name.find_last_of('/') + 1; }

// A dot before the file name start belongs to a folder, so "run.v/data" has no extension while
// "run.v/data.dat" has ".dat".
std::string::size_type ExtensionStart(const std::string& name) {
  const std::string::size_type dot = name.find_last_of('.');
  return dot == std::string::npos || dot < FileNameStart(name) ? std::string::npos : dot;
}

}  // namespace

std::string FileExtension(const std::string& name) {
  const std::string::size_type dot = ExtensionStart(name);
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string ChangeFileExtension(const std::string& name, const std::string& ext) {
  const std::string::size_type dot = ExtensionStart(name);
  return (dot == std::string::npos ? name : name.substr(0, dot)) + ext;
}

// Unlike the extension, the base stops at the first dot of the file name: "out/A.B.OUT" gives
// "out/A".
std::string ReportBase(const std::string& reportName) {
  const std::string::size_type dot = reportName.find('.', FileNameStart(reportName));
  return dot == std::string::npos ? reportName : reportName.substr(0, dot);
}

std::string ReportFileName(const std::string& typedName) { return ReportBase(typedName) + ".OUT"; }

bool IsEmptyReportName(const std::string& name) {
  const std::string::size_type start = FileNameStart(name);
  return start == name.size() || name[start] == '.';
}

ReportPlotFiles PlotFilesOf(const std::string& reportName) {
  const std::string base = ReportBase(reportName);
  return {base + ".PFP", base + ".TTC", base + ".RAC"};
}

std::string BlockFileName(const std::string& selectedOutputFile, const std::string& middle, int b,
                          const std::string& ext) {
  // With "A.OUT", middle "BC", block 3 and ".BCP", the inner call gives "A", then "ABC3", which
  // has no dot and so gains ".BCP".
  return ChangeFileExtension(ChangeFileExtension(selectedOutputFile, "") + middle + std::to_string(b), ext);
}

std::string BlockFileName(const std::string& selectedOutputFile, const BlockFileKind& kind, int b) {
  return BlockFileName(selectedOutputFile, kind.Middle, b, kind.Ext);
}

}  // namespace svx

// Whole runs through svx-run in a temporary program folder, and readers of the
// files that a run writes.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace svx::test {

inline std::string Fixture(const std::string& name) {
  return ReadFile(std::string(SVX_TEST_DATA_DIR) + "/" + name);
}

// One of the sample inputs that come with the program.
inline std::string Example(const std::string& name) {
  return ReadFile(std::string(SVX_EXAMPLES_DIR) + "/" + name);
}

struct RunResult {
  int status = -1;
  std::string err;
  std::string out;
};

// Runs svx-run on the folder, with `prefix` before the program (such as a
// change of user or a time limit); its standard output and error go through
// files of `logs`.
inline RunResult RunSvx(const std::filesystem::path& dir, const TempDir& logs, const std::string& args,
                        const std::string& prefix = "") {
  const std::string errFile = logs.file("stderr.txt");
  const std::string outFile = logs.file("stdout.txt");
  const std::string cmd = prefix + "'" + std::string(SVX_RUN_PATH) + "' --dir '" + dir.string() + "' " + args +
                          " 2>'" + errFile + "' >'" + outFile + "'";
  const int raw = std::system(cmd.c_str());
  RunResult r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.err = ReadFile(errFile);
  r.out = ReadFile(outFile);
  return r;
}

class RunHarness : public ::testing::Test {
 protected:
  RunResult Run(const std::string& args = "", const std::string& prefix = "") {
    return RunSvx(dir_.path(), logs_, args, prefix);
  }
  void Input(const std::string& name, const std::string& content, const std::string& report = "CURRENT.OUT") {
    WriteFile(file(name), content);
    WriteFile(file("IN.IN"), name + "\r\n" + report + "\r\n");
  }
  std::string file(const std::string& name) const { return dir_.file(name); }
  std::string Read(const std::string& name) const { return ReadFile(file(name)); }

  TempDir dir_, logs_;
};

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The rows "i.  Yexp Ycalc D R%" of every TABLE 1 of a report, in order.
struct Table1Row {
  int i;
  double yexp, ycalc, d;
};
inline std::vector<Table1Row> Table1Rows(const std::string& report) {
  std::vector<Table1Row> rows;
  bool inTable = false;
  for (const std::string& line : Lines(report)) {
    if (line.rfind("TABLE 1:", 0) == 0) inTable = true;
    if (line.rfind("TABLE 2:", 0) == 0) inTable = false;
    if (!inTable || line.size() < 5 || line.substr(3, 3) != ".  ") continue;
    Table1Row r{};
    if (std::sscanf(line.c_str(), "%d.  %lf %lf %lf", &r.i, &r.yexp, &r.ycalc, &r.d) == 4) rows.push_back(r);
  }
  return rows;
}

// The time lines of a report masked: the banner's date and time, the final
// time and the elapsed time (the identity guard's regenerating script masks alike).
inline std::string MaskTimeLines(const std::string& text) {
  static const std::regex date("^( {16})(Su|Mo|Tu|We|Th|Fr|Sa)  [0-9]+/[0-9]+/[0-9]+(\r?)$");
  static const std::regex clock("^( {16})[0-9]+:[0-9]+:[0-9]+\\.[0-9]+(\r?)$");
  static const std::regex final("^(FINAL   TIME:   ).*[0-9](\r?)$");
  static const std::regex elapsed("^(TIME OF COMPUTATIONS: ).*[0-9](\r?)$");
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const bool ended = end != std::string::npos;
    if (!ended) end = text.size();
    std::string line = text.substr(start, end - start);
    line = std::regex_replace(line, date, "$1<date>$3");
    line = std::regex_replace(line, clock, "$1<time>$2");
    line = std::regex_replace(line, final, "$1<time>$2");
    line = std::regex_replace(line, elapsed, "$1<time>$2");
    out += line;
    if (ended) out += '\n';
    start = end + 1;
  }
  return out;
}

// The species concentrations of every TABLE 2 row of a report, block after
// block: row "i. C(1) .. C(m) | totals | volume | Cbt".
struct Table2Row {
  int i = 0;
  std::vector<long double> C;
};
inline std::vector<Table2Row> Table2Rows(const std::string& report) {
  std::vector<Table2Row> rows;
  bool inTable = false;
  for (const std::string& line : Lines(report)) {
    if (line.rfind("TABLE 2:", 0) == 0) inTable = true;
    if (line.rfind("TABLE 3:", 0) == 0) inTable = false;
    if (!inTable || line.size() < 5 || line.substr(3, 2) != ". ") continue;
    Table2Row r;
    std::istringstream in(line.substr(0, line.find('|')));
    char dot = 0;
    in >> r.i >> dot;
    std::string word;
    while (in >> word) r.C.push_back(std::strtold(word.c_str(), nullptr));
    rows.push_back(r);
  }
  return rows;
}

// The values of "CURRENT.OU~" after its count and title lines, as tokens of the DAT format.
inline std::vector<double> DatCopyValues(const std::string& text) {
  std::vector<std::string> lines = Lines(text);
  std::vector<double> values;
  for (std::size_t k = 2; k < lines.size(); ++k) {
    std::string line = lines[k];
    for (char& c : line) {
      if (c == ',') c = ' ';
    }
    std::istringstream in(line);
    double v;
    while (in >> v) values.push_back(v);
  }
  return values;
}

}  // namespace svx::test

// Whole runs through svx-run in a temporary program folder, and readers of the
// files that a run writes.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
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
};

class RunHarness : public ::testing::Test {
 protected:
  // Runs svx-run on the folder, with `prefix` before the program (such as a change of user).
  RunResult Run(const std::string& args = "", const std::string& prefix = "") {
    const std::string errFile = logs_.file("stderr.txt");
    const std::string cmd = prefix + "'" + std::string(SVX_RUN_PATH) + "' --dir '" + dir_.path().string() + "' " +
                            args + " 2>'" + errFile + "' >/dev/null";
    const int raw = std::system(cmd.c_str());
    RunResult r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.err = ReadFile(errFile);
    return r;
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

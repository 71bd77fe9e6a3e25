// What a user meets when files, folders or numbers are wrong: every run ends
// with a clear message, closes its files and never changes the input.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cfenv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Errors.h"
#include "Gradient.h"
#include "PLEX_EQ.h"
#include "RunHarness.h"

namespace svx {
namespace {

namespace fs = std::filesystem;
using test::Fixture;
using test::Lines;
using test::ReadFile;
using test::RunResult;
using test::Table1Rows;
using test::WriteFile;

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The bytes and modification time of a file; the time is first moved into the
// past so that any write would change it. A folder is told only as one: its
// own time changes when the run makes and removes a file of its own in it.
struct FileState {
  std::string bytes;
  long long sec = 0, nsec = 0;
  bool operator==(const FileState&) const = default;
};
FileState State(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  if (S_ISDIR(st.st_mode)) return {"a folder"};
  return {ReadFile(path), st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}
FileState Freeze(const std::string& path) {
  const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
  ::utimensat(AT_FDCWD, path.c_str(), past, 0);
  return State(path);
}

std::set<std::string> FolderFiles(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// The report without its date and time lines.
std::string Timeless(const std::string& report) {
  std::string out;
  std::size_t k = 0;
  for (const std::string& line : Lines(report)) {
    ++k;
    if (k == 5 || k == 6 || line.rfind("FINAL   TIME:", 0) == 0 || line.rfind("TIME OF COMPUTATIONS:", 0) == 0) continue;
    out += line + "\n";
  }
  return out;
}

class FaultsTest : public test::RunHarness {
 protected:
  // Writes the input and "IN.IN", runs, and checks that the input is unchanged.
  RunResult RunOn(const std::string& name, const std::string& content, const std::string& args = "",
                  const std::string& report = "CURRENT.OUT") {
    Input(name, content, report);
    const FileState before = Freeze(file(name));
    const RunResult r = Run(args);
    EXPECT_TRUE(State(file(name)) == before) << name << " was changed";
    return r;
  }
  // A shell command with its standard error.
  RunResult Shell(const std::string& cmd) {
    const std::string errFile = logs_.file("shell.txt");
    const int raw = std::system((cmd + " 2>'" + errFile + "' >/dev/null").c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(errFile), ""};
  }
  std::string SvxRun() const { return "'" + std::string(SVX_RUN_PATH) + "'"; }
};

// --- Folders and files around the run -------------------------------------

TEST_F(FaultsTest, ReportFolderProblemsAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* report;
    void (*setup)(const fs::path& dir);
    const char* err;
  };
  const Case cases[] = {
      {"RO/R.OUT", [](const fs::path& d) { fs::create_directory(d / "RO"); ::chmod((d / "RO").c_str(), 0555); },
       "Write into File: Cannot create file 'RO/R.OUT': Permission denied\n"},
      {"NOPE/R.OUT", [](const fs::path&) {}, "Write into File: Cannot create file 'NOPE/R.OUT': No such file or directory\n"},
  };
  for (const Case& c : cases) {
    c.setup(dir_.path());
    const RunResult r = RunOn("NMR11.DAT", Fixture("NMR11.DAT"), "", c.report);
    EXPECT_EQ(r.status, 1) << c.report;
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(fs::exists(file("CURRENT.DA~"))) << c.report;
  }
  ::chmod(file("RO").c_str(), 0755);
  EXPECT_TRUE(fs::is_empty(file("RO")));
}

TEST_F(FaultsTest, ReadOnlyWorkingFolderIsRefusedAtTheInputCopy) {
  Input("NMR11.DAT", Fixture("NMR11.DAT"));
  const FileState before = Freeze(file("NMR11.DAT"));
  ::chmod(dir_.path().c_str(), 0555);
  const RunResult r = Run();
  ::chmod(dir_.path().c_str(), 0755);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Read/Write File: Cannot create file 'CURRENT.DA~': Permission denied\n");
  EXPECT_EQ(FolderFiles(dir_.path()), (std::set<std::string>{"IN.IN", "NMR11.DAT"}));
  EXPECT_TRUE(State(file("NMR11.DAT")) == before);
}

// A missing program folder is a usage error of svx-run: nothing runs.
TEST_F(FaultsTest, MissingWorkingFolder) {
  const std::string missing = (dir_.path() / "gone").string();
  const RunResult r = Shell(SvxRun() + " --dir '" + missing + "'");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "svx-run: no such folder '" + missing + "'\n");
  EXPECT_FALSE(fs::exists(missing));
}

// A full working folder: a small file system of its own, filled up. It needs
// a mount namespace, which not every machine grants.
TEST_F(FaultsTest, FullWorkingFolder) {
  if (std::system("unshare -rm true >/dev/null 2>&1") != 0) GTEST_SKIP() << "no mount namespace";
  const fs::path mnt = dir_.path() / "mnt";
  fs::create_directory(mnt);
  WriteFile(file("NMR11.DAT"), Fixture("NMR11.DAT"));
  WriteFile(file("IN.IN"), "NMR11.DAT\r\nCURRENT.OUT\r\n");
  const std::string m = "'" + mnt.string() + "'";
  const std::string script = logs_.file("full.sh");
  WriteFile(script, "mount -t tmpfs -o size=16k none " + m + " || exit 99\n" +
                        "cp '" + file("NMR11.DAT") + "' '" + file("IN.IN") + "' " + m + " || exit 99\n" +
                        "dd if=/dev/zero of=" + m + "/FILL bs=1k 2>/dev/null\n" +
                        SvxRun() + " --dir " + m + "\nrc=$?\n" +
                        "cmp -s '" + file("NMR11.DAT") + "' " + m + "/NMR11.DAT || exit 98\nexit $rc\n");
  const RunResult r = Shell("unshare -rm sh '" + script + "'");
  if (r.status == 99) GTEST_SKIP() << "tmpfs cannot be mounted: " << r.err;
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err, "Solvarix: I/O error 28 (No space left on device): 'CURRENT.DA~'\n");
}

// --- Inputs that are not what they should be ---------------------------------

TEST_F(FaultsTest, InputThatIsAFolderOrBinary) {
  fs::create_directory(file("FOLD.DAT"));
  WriteFile(file("IN.IN"), "FOLD.DAT\r\nCURRENT.OUT\r\n");
  RunResult r = Run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Open File: Cannot open file 'FOLD.DAT'\n");
  EXPECT_EQ(FolderFiles(dir_.path()), (std::set<std::string>{"IN.IN", "FOLD.DAT"}));

  // Its first line is no system count: error 1 at line 1, then no system.
  std::string binary = "\x7f" "ELF\x02\x01\x01";
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 37 + 11) & 0xff);
  r = RunOn("BIN.DAT", binary);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Input Experimental Data: The DATA file error at reading line >= 1\n");
  EXPECT_NE(Read("CURRENT.OUT").find("TIME OF COMPUTATIONS: "), std::string::npos);
}

TEST_F(FaultsTest, LfOnlyInputReadsLikeCrLf) {
  const std::string lf = Fixture("NMR11.DAT");
  ASSERT_EQ(lf.find('\r'), std::string::npos);
  const char* files[] = {"CURRENT.DA~", "INIT_INP.TMP", "CURRENT.OU~", "CURRENT.PFP", "CURRENT.TTC", "CURRENT.RAC"};
  std::vector<std::string> outputs[2];
  for (int k = 0; k < 2; ++k) {
    const RunResult r = RunOn("NMR11.DAT", k == 0 ? lf : test::Crlf(lf));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    outputs[k].push_back(Timeless(Read("CURRENT.OUT")));
    for (const char* name : files) outputs[k].push_back(Read(name));
  }
  EXPECT_EQ(outputs[0], outputs[1]);
  EXPECT_EQ(Table1Rows(outputs[0][0] + "").size(), 10u);
}

TEST_F(FaultsTest, InputThatEndsInTheMiddleOfASystem) {
  const std::vector<std::string> lines = Lines(Fixture("NMR11.DAT"));
  auto head = [&](std::size_t n, const std::string& tail = "") {
    std::string text;
    for (std::size_t k = 0; k < n; ++k) text += lines[k] + "\r\n";
    return text + tail;
  };
  struct Case {
    std::string content;
    const char* err;
  };
  const Case cases[] = {
      {head(8), "Input Experimental Data: The DATA file error at reading line >= 8: see input of stoichiometric matrix.\n"},
      {head(16), "Input Experimental Data: The DATA file error at reading line >= 16\n"},
      // The copy ends the last line, so the cut number lies on line 17.
      {head(16, "7.2749260387 7.38"), "Input Experimental Data: The DATA file error at reading line >= 17\n"},
      // Only the title: the copy is at its end where the values should begin.
      {head(2), "Input Experimental Data: The DATA file error at reading line >= 2\n"},
  };
  for (const Case& c : cases) {
    const RunResult r = RunOn("CUT.DAT", c.content);
    EXPECT_EQ(r.status, 1) << c.content;
    EXPECT_EQ(r.err, c.err) << c.content;
    const std::string report = Read("CURRENT.OUT");
    EXPECT_NE(report.find("Host M, guest L"), std::string::npos);
    EXPECT_EQ(report.find("FINAL   TIME:"), std::string::npos);
  }
}

// A first line that declares more systems than the file holds: the systems
// that are there are fitted and reported once each, then the run fails at the
// first missing one with error 1 for the line after the last one read.
TEST_F(FaultsTest, MoreSystemsDeclaredThanTheFileHolds) {
  // The last values end their lines, so that a following title would be read whole.
  const std::string two = Replace(Replace(Fixture("TWOSYS.DAT"), "2                      / two systems", "3"),
                                  "1                      / parameter a of block 2", "1");
  const std::string one = Replace(Fixture("NMR11.DAT"), "0.1 1e-16              / step, tolerance", "0.1 1e-16");
  auto declare = [&](const std::string& count) {
    return Replace(one, "1                      / one system", count);
  };
  struct Case {
    const char* name;
    std::string input;
    std::size_t present;
    std::size_t errLine;
  };
  const Case cases[] = {
      {"3 declared, 2 present", two, 2, Lines(two).size() + 1},
      {"5 declared, 1 present", declare("5"), 1, Lines(one).size() + 1},
      {"65535 declared, 1 present", declare("65535"), 1, Lines(one).size() + 1},
      // A blank after the last value: the rest of its line is the next title,
      // so the missing system's values should begin on the last line.
      {"5 declared, 1 present, blanks after its last value",
       Replace(Fixture("NMR11.DAT"), "1                      / one system", "5"), 1, Lines(one).size()},
  };
  for (const Case& c : cases) {
    const RunResult r = RunOn("MORE.DAT", c.input);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.err, "Input Experimental Data: The DATA file error at reading line >= " +
                         std::to_string(c.errLine) + "\n")
        << c.name;
    const std::string report = Read("CURRENT.OUT");
    EXPECT_EQ(test::CountOf(report, "All Parameter(s) for Equilibrium:"), c.present) << c.name;
    EXPECT_EQ(test::CountOf(report, "Calculated System:"), c.present + 1) << c.name;
    EXPECT_EQ(report.find("FINAL   TIME:"), std::string::npos) << c.name;
    const std::string copy = Read("CURRENT.OU~");
    EXPECT_EQ(test::CountOf(copy, "Host M, guest L"), 1u) << c.name;
    EXPECT_EQ(test::CountOf(copy, "Diprotic acid"), c.present - 1) << c.name;
  }

  // An SQD file holds one system, after its title line.
  const RunResult r = RunOn("TITLE.SQD", Lines(Fixture("H2L.SQD"))[0] + "\r\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Data Input in SUPERQUQD Format: Data input error. Please, look line 2\n");
  EXPECT_EQ(Read("CURRENT.OUT").find("FINAL   TIME:"), std::string::npos);
}

// No system declared: only the banner and the time lines, whatever follows.
TEST_F(FaultsTest, NoSystemDeclared) {
  const RunResult r = RunOn("ZERO.DAT", Replace(Fixture("NMR11.DAT"), "1                      / one system", "0"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const std::string report = Read("CURRENT.OUT");
  EXPECT_EQ(report.find("Host M, guest L"), std::string::npos);
  EXPECT_NE(report.find("\r\n_________________________________\r\n\r\nFINAL   TIME:   "), std::string::npos);
}

// A runaway token shows its box once and is read whole: the run is the run of
// the plain number.
TEST_F(FaultsTest, OverlongTokenShowsOneBoxAndReadsAsThePlainNumber) {
  const std::string dat = Fixture("NMR11.DAT");
  RunResult r = RunOn("N.DAT", dat);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string plain = Timeless(Read("CURRENT.OUT"));
  for (std::size_t length : {40u, 100000u}) {
    // The point count of line 5, led by zeros.
    r = RunOn("N.DAT", Replace(dat, "10                     / points", std::string(length - 2, '0') + "10"));
    EXPECT_EQ(r.status, 0) << length;
    EXPECT_EQ(r.err, "Input Experimental Data: The DATA file error at reading line >= 4: too long the input "
                     "number(word).\n")
        << length;
    EXPECT_EQ(Timeless(Read("CURRENT.OUT")), plain) << length;
  }
}

TEST_F(FaultsTest, MegabyteLinesAndNulBytes) {
  const std::string dat = Fixture("NMR11.DAT");
  const std::string mb(1 << 20, 'x');
  std::string longLines = Replace(dat, "Host M, guest L", "Host M, guest L " + mb);
  longLines = Replace(longLines, "/ fit lgBETA of ML", "/ " + mb);
  longLines = Replace(longLines, "0.1 1e-16", "0.1" + std::string(1 << 20, ' ') + "1e-16");
  RunResult r = RunOn("LONG.DAT", longLines);
  EXPECT_EQ(r.status, 0) << r.err.substr(0, 200);
  std::string report = Read("CURRENT.OUT");
  EXPECT_NE(report.find("\r\nHost M, guest L " + mb + ": 1:1 complex"), std::string::npos);
  EXPECT_NE(report.find("lgBETA( 3) =        3.000"), std::string::npos);
  EXPECT_EQ(Read("CURRENT.DA~").find("x/"), std::string::npos);

  // A NUL in the title is a character like any other; in a number it ends the number.
  r = RunOn("NUL.DAT", Replace(dat, "Host M, guest L", std::string("Host\0M", 6)));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(Read("CURRENT.OUT").find(std::string("\r\nHost\0M: 1:1", 12)), std::string::npos);
  r = RunOn("NUL.DAT", Replace(dat, "10                     / points", std::string("1\0", 2)));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Input Experimental Data: The DATA file error at reading line >= 5\n");
}

// Numbers beyond the ranges: refused where they do not fit, read where they
// mean the same as a plain number.
TEST_F(FaultsTest, NumbersOutOfRange) {
  const std::string dat = Fixture("NMR11.DAT");
  struct Bad {
    std::string from, to, err;
  };
  const Bad bad[] = {
      {"0.1 1e-16", "0.1 1e5000", "Input Experimental Data: The DATA file error at reading line >= 25\n"},
      {"0 0 2.5 ", "0 0 -1e5000 ", "Input Experimental Data: The DATA file error at reading line >= 22\n"},
      // Ended by its own line end: the line of the number itself.
      {"10                     / points", "4294967306",
       "Input Experimental Data: The DATA file error at reading line >= 5\n"},
      {"10                     / points", "65546",
       "Input Experimental Data: The number of data points in block is 65546 more than 3300\n"},
      {"2 3 1  ", "258 3 1  ", "Data Input for SOLVARIX: Too many basic components (reatants), it is more than 50\n"},
  };
  for (const Bad& b : bad) {
    const RunResult r = RunOn("N.DAT", Replace(dat, b.from, b.to));
    EXPECT_EQ(r.status, 1) << b.to;
    EXPECT_EQ(r.err, b.err) << b.to;
  }

  RunResult r = RunOn("N.DAT", dat);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string plain = Timeless(Read("CURRENT.OUT"));
  const std::pair<std::string, std::string> same[] = {
      {"0 1 1  ", "-0 1 1  "},       {"0 1 1  ", "1e-5000 1 1  "}, {"10   ", "$A   "},
      {"10   ", "0x0A   "},         {"10   ", "xa   "},            {"2 3 1  ", "$2 0X3 $01  "},
  };
  for (const auto& [from, to] : same) {
    r = RunOn("N.DAT", Replace(dat, from, to));
    EXPECT_EQ(r.status, 0) << to << r.err;
    EXPECT_EQ(Timeless(Read("CURRENT.OUT")), plain) << to;
  }
}

// --- Floating-point faults in each phase -------------------------------------

std::string Titration(const std::string& from, const std::string& to) {
  return Replace(Fixture("TITR2.DAT"), from, to);
}

TEST_F(FaultsTest, FloatingPointFaultInEachPhase) {
  // An initial concentration near the largest number: its amount overflows.
  const std::string overflow = Titration("0.01 0.022 20", "1e4932 0.022 20");
  // A negative parameter a: the logarithm of a negative value.
  const std::string negative = Titration("1                      / parameter a of block 1",
                                         "-1                     / parameter a of block 1");
  struct Case {
    const std::string* input;
    const char* args;
    const char* err;
  };
  const Case cases[] = {
      {&overflow, "--method simplex", "Information: Owerflow at input: Look at input file\n"},
      {&overflow, "--method gradient", "Information: Owerflow at input: Look at input file\n"},
      {&overflow, "--method montecarlo", "Information: Owerflow at input: Look at input file\n"},
      {&negative, "--method simplex", "Information: Try another algorithm, please\n"},
      {&negative, "--method gradient", "Information: Try another algorithm, please\n"},
      {&negative, "--method montecarlo", "Information: Change input data or Try another algorithm, please\n"},
      // Without a fit the final report comes first; in simplex and Monte Carlo it is unprotected.
      {&negative, "--method simplex --single", "Information: Invalid floating point operation at the calculations\n"},
      {&negative, "--method montecarlo --single",
       "Information: Invalid floating point operation at the calculations\n"},
  };
  for (const Case& c : cases) {
    const RunResult r = RunOn("F.DAT", *c.input, c.args);
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_EQ(r.err, c.err) << c.args;
    EXPECT_EQ(Read("CURRENT.OUT").find("FINAL   TIME:"), std::string::npos) << c.args;
  }
}

// --- In-process: the files of the engine after each way of ending -------------

// Raises an overflow flag when the gradient's joint pass (step 0) begins, so
// the fault falls in the report phase.
class FaultingHost : public RecordingHost {
 public:
  void ProcessMessages() override {
    if (engine != nullptr && armed && engine->Step == 0) {
      volatile long double big = 1e4930L;
      big = big * big;
    }
  }
  Engine* engine = nullptr;
  bool armed = false;
};

class FaultsInProcessTest : public test::EngineTest {
 protected:
  std::vector<TextFile*> Files() {
    return {&E.InFile, &E.OutFile, &E.PfpFile, &E.TtcFile, &E.RacFile, &E.EchoFile, &E.CurOutFile};
  }
  // Runs; when an exception leaves the driver, the caller closes the files as the run command does.
  std::string RunAndClose(void (*run)(Engine&)) {
    std::string escaped;
    try {
      run(E);
    } catch (const std::exception& e) {
      escaped = e.what();
      CloseAllFiles(E);
    }
    for (TextFile* f : Files()) EXPECT_FALSE(f->IsOpen()) << f->Name();
    return escaped;
  }
};

TEST_F(FaultsInProcessTest, EveryWayOfEndingLeavesNoFileOpen) {
  const std::string nmr = Fixture("NMR11.DAT");
  const std::string negative = Replace(Fixture("TITR2.DAT"), "1                      / parameter a of block 1",
                                       "-1                     / parameter a of block 1");
  struct Case {
    const char* name;
    std::string input, report;
    byte single;
    bool escapes;
  };
  const Case cases[] = {
      {"success", nmr, "A.OUT", 0, false},
      {"reader error", Replace(nmr, "10   ", "x1   "), "A.OUT", 0, false},
      {"fit fault", negative, "A.OUT", 0, false},
      {"report fault", negative, "A.OUT", 1, true},
      {"missing report folder", nmr, "NOPE/A.OUT", 0, false},
  };
  for (const Case& c : cases) {
    WriteFile(file("I.DAT"), c.input);
    WriteFile(file("IN.IN"), "I.DAT\r\n" + c.report + "\r\n");
    const FileState before = Freeze(file("I.DAT"));
    E.SingleStep = c.single;
    const std::string escaped = RunAndClose(RunSimplex);
    EXPECT_EQ(!escaped.empty(), c.escapes) << c.name << ": " << escaped;
    EXPECT_TRUE(State(file("I.DAT")) == before) << c.name;
  }
}

TEST_F(FaultsInProcessTest, OverflowInTheGradientReportPhaseIsHandled) {
  FaultingHost host;
  host.engine = &E;
  E.Host = &host;
  WriteFile(file("I.DAT"), Fixture("NMR11.DAT"));
  WriteFile(file("IN.IN"), "I.DAT\r\nA.OUT\r\n");
  E.OneByOne = 1;
  E.DeltaRF = 1e-7f;
  host.armed = true;
  EXPECT_EQ(RunAndClose(RunGradient), "");
  ASSERT_EQ(host.Boxes.size(), 1u);
  EXPECT_EQ(host.Boxes[0].Text, "Owerflow: Try another algorithm, please");
  EXPECT_EQ(E.StageIncomplete, 1);
  const std::string report = ReadFile(file("A.OUT"));
  EXPECT_NE(report.find("Host M, guest L"), std::string::npos);
  EXPECT_EQ(report.find("FINAL   TIME:"), std::string::npos);
  E.Host = &host_;
}

// --- A run never writes over its input ----------------------------------------

struct Clash {
  const char* name;
  const char* input;  // created with a DAT system
  const char* report;
  const char* caption;
  const char* text;
  const char* link = nullptr;  // a symbolic link to the input, created too
};

void PrintTo(const Clash& c, std::ostream* os) { *os << c.name; }

class RunNeverOverwritesItsInput : public FaultsInProcessTest, public ::testing::WithParamInterface<Clash> {};

TEST_P(RunNeverOverwritesItsInput, RefusesBeforeAnythingIsCreated) {
  const Clash& c = GetParam();
  const fs::path in = fs::path(file(c.input));
  fs::create_directories(in.parent_path());
  WriteFile(in.string(), Fixture("NMR11.DAT"));
  if (c.link != nullptr) fs::create_symlink(c.input, file(c.link));
  WriteFile(file("IN.IN"), std::string(c.input) + "\r\n" + c.report + "\r\n");
  E.SelectedOutputFile = c.report;
  const FileState before = Freeze(in.string());
  const std::set<std::string> files = FolderFiles(dir_.path());
  EXPECT_EQ(RunAndClose(RunSimplex), "");
  ASSERT_EQ(host_.Boxes.size(), 1u);
  EXPECT_EQ(host_.Boxes[0].Caption, c.caption);
  EXPECT_EQ(host_.Boxes[0].Text, c.text);
  EXPECT_EQ(host_.Boxes[0].Kind, MsgKind::Error);
  EXPECT_EQ(E.StageIncomplete, 1);
  EXPECT_EQ(E.ErrCode, 0);
  EXPECT_EQ(FolderFiles(dir_.path()), files);
  EXPECT_TRUE(State(in.string()) == before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunNeverOverwritesItsInput,
    ::testing::Values(
        Clash{"ReportIsTheInput", "X.DAT", "X.DAT", "Write into File",
              "Cannot create file 'X.DAT': it is the input file 'X.DAT'"},
        Clash{"ReportSpelledOtherwise", "X.DAT", "./X.DAT", "Write into File",
              "Cannot create file './X.DAT': it is the input file 'X.DAT'"},
        Clash{"ReportInASubfolder", "sub/X.DAT", "sub/../sub/X.DAT", "Write into File",
              "Cannot create file 'sub/../sub/X.DAT': it is the input file 'sub/X.DAT'"},
        Clash{"ReportIsALinkToTheInput", "X.DAT", "L.OUT", "Write into File",
              "Cannot create file 'L.OUT': it is the input file 'X.DAT'", "L.OUT"},
        Clash{"PfpIsTheInput", "R.PFP", "R.OUT", "Write into File",
              "Cannot create file 'R.PFP': it is the input file 'R.PFP'"},
        Clash{"TtcIsTheInput", "R.TTC", "R.OUT", "Write into File",
              "Cannot create file 'R.TTC': it is the input file 'R.TTC'"},
        Clash{"RacIsTheInput", "R.RAC", "R.OUT", "Write into File",
              "Cannot create file 'R.RAC': it is the input file 'R.RAC'"},
        Clash{"EchoFileIsTheInput", "INIT_INP.TMP", "R.OUT", "Read/Write File",
              "Cannot create file 'INIT_INP.TMP': it is the input file 'INIT_INP.TMP'"},
        Clash{"DatCopyIsTheInput", "./CURRENT.OU~", "R.OUT", "Read/Write File",
              "Cannot create file 'CURRENT.OU~': it is the input file './CURRENT.OU~'"},
        Clash{"InputIsTheInputCopy", "CURRENT.DA~", "R.OUT", "Open File",
              "Cannot open file 'CURRENT.DA~': it is the input copy 'CURRENT.DA~'"},
        Clash{"InputIsTheInputCopySpelledOtherwise", "./CURRENT.DA~", "R.OUT", "Open File",
              "Cannot open file './CURRENT.DA~': it is the input copy 'CURRENT.DA~'"},
        Clash{"ReportIsTheInputCopy", "X.DAT", "CURRENT.DA~", "Write into File",
              "Cannot create file 'CURRENT.DA~': it is the same file as 'CURRENT.DA~'"},
        Clash{"ReportIsItsOwnPfpFile", "X.DAT", "R.PFP", "Write into File",
              "Cannot create file 'R.PFP': it is the same file as 'R.PFP'"},
        Clash{"ReportIsTheEchoFile", "X.DAT", "INIT_INP.TMP", "Read/Write File",
              "Cannot create file 'INIT_INP.TMP': it is the same file as 'INIT_INP.TMP'"},
        Clash{"ReportIsTheInputInOtherLetterCase", "x.dat", "X.DAT", "Write into File",
              "Cannot create file 'X.DAT': it is the input file 'x.dat'"},
        Clash{"BcpFileIsTheInput", "RBC1.BCP", "R.OUT", "Write into File",
              "Cannot create file 'RBC1.BCP': it is the input file 'RBC1.BCP'"}),
    [](const ::testing::TestParamInfo<Clash>& p) { return std::string(p.param.name); });

// The same through svx-run, with the plot files of the blocks: their number is
// not known before the input is read, so the name of any block's file is refused.
struct InputClash {
  const char* name;
  const char* input;
  const char* report;
  const char* err;
};

void PrintTo(const InputClash& c, std::ostream* os) { *os << c.name; }

class RunNeverOverwritesItsInputThroughSvxRun : public FaultsTest, public ::testing::WithParamInterface<InputClash> {};

std::set<std::string> AllFiles(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) names.insert(entry.path().lexically_relative(dir));
  return names;
}

TEST_P(RunNeverOverwritesItsInputThroughSvxRun, RefusesBeforeAnythingIsWritten) {
  const InputClash& c = GetParam();
  fs::create_directories(fs::path(file(c.input)).parent_path());
  const RunResult r = RunOn(c.input, Fixture("NMR11.DAT"), "", c.report);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, c.err);
  const fs::path input = fs::path(c.input).lexically_normal();
  std::set<std::string> expected = {"IN.IN", input.string()};
  if (input.has_parent_path()) expected.insert(input.parent_path().string());
  EXPECT_EQ(AllFiles(dir_.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunNeverOverwritesItsInputThroughSvxRun,
    ::testing::Values(
        InputClash{"EcpFileOfBlockOne", "R1.ECP", "R.OUT",
                   "Write into File: Cannot create file 'R1.ECP': it is the input file 'R1.ECP'\n"},
        InputClash{"GarFileOfBlockOne", "R1.GAR", "R.OUT",
                   "Write into File: Cannot create file 'R1.GAR': it is the input file 'R1.GAR'\n"},
        InputClash{"RegFileOfBlockOne", "R1.REG", "R.OUT",
                   "Write into File: Cannot create file 'R1.REG': it is the input file 'R1.REG'\n"},
        InputClash{"BcpFileOfBlockOne", "RBC1.BCP", "R.OUT",
                   "Write into File: Cannot create file 'RBC1.BCP': it is the input file 'RBC1.BCP'\n"},
        InputClash{"BcpFileOfABlockTheInputDoesNotHave", "RBC57.BCP", "R.OUT",
                   "Write into File: Cannot create file 'RBC57.BCP': it is the input file 'RBC57.BCP'\n"},
        InputClash{"EcpFileOfTheLastPossibleBlock", "R100.ECP", "R.OUT",
                   "Write into File: Cannot create file 'R100.ECP': it is the input file 'R100.ECP'\n"},
        InputClash{"EcpFileInOtherLetterCase", "r1.ecp", "R.OUT",
                   "Write into File: Cannot create file 'R1.ECP': it is the input file 'r1.ecp'\n"},
        InputClash{"EcpFileSpelledOtherwise", "./R1.ECP", "R.OUT",
                   "Write into File: Cannot create file 'R1.ECP': it is the input file './R1.ECP'\n"},
        InputClash{"EcpFileInASubfolder", "sub/r1.ecp", "sub/R.OUT",
                   "Write into File: Cannot create file 'sub/R1.ECP': it is the input file 'sub/r1.ecp'\n"},
        // The base A.B with its block number is A.B1, whose extension is then replaced.
        InputClash{"EcpFileOfAReportWithTwoDots", "A.ECP", "A.B.OUT",
                   "Write into File: Cannot create file 'A.ECP': it is the input file 'A.ECP'\n"},
        InputClash{"PfpFileInOtherLetterCase", "r.pfp", "R.OUT",
                   "Write into File: Cannot create file 'R.PFP': it is the input file 'r.pfp'\n"},
        InputClash{"ReportIsTheInputInOtherLetterCase", "NMR11.DAT", "nmr11.dat",
                   "Write into File: Cannot create file 'nmr11.dat': it is the input file 'NMR11.DAT'\n"},
        InputClash{"DatCopyInOtherLetterCase", "current.ou~", "R.OUT",
                   "Read/Write File: Cannot create file 'CURRENT.OU~': it is the input file 'current.ou~'\n"},
        InputClash{"EchoFileSpelledOtherwise", "./Init_Inp.tmp", "R.OUT",
                   "Read/Write File: Cannot create file 'INIT_INP.TMP': it is the input file './Init_Inp.tmp'\n"},
        InputClash{"InputCopyInOtherLetterCase", "current.da~", "R.OUT",
                   "Open File: Cannot open file 'current.da~': it is the input copy 'CURRENT.DA~'\n"}),
    [](const ::testing::TestParamInfo<InputClash>& p) { return std::string(p.param.name); });

// Names that no block of this report can have are read as any input.
TEST_F(FaultsTest, InputNamedLikeAPlotFileOfNoBlockIsRead) {
  for (const char* input : {"R0.ECP", "R101.ECP", "RBC0.BCP", "S1.ECP", "R1.ECP.DAT"}) {
    fs::remove(file("R1.ECP"));
    const RunResult r = RunOn(input, Fixture("NMR11.DAT"), "", "R.OUT");
    EXPECT_EQ(r.status, 0) << input << ": " << r.err;
    EXPECT_TRUE(fs::exists(file("R1.ECP"))) << input;
  }
}

// --- No file of a run is written over another -----------------------------------

// After a run of NMR11.DAT into R.OUT, one of its names is made to lead to
// another file of the run (a symbolic or a hard link, or the report line of
// the run control file); the next run is refused before it writes anything.
struct FileClash {
  const char* name;
  std::string report;
  void (*arrange)(const fs::path& dir);
  std::string err;
  std::string input = "NMR11.DAT";
  // The run sees the folder a second time as its subfolder B (a bind mount of its own).
  bool folderMountedAsB = false;
};

void PrintTo(const FileClash& c, std::ostream* os) { *os << c.name; }

void Symlink(const fs::path& dir, const char* name, const char* target) {
  fs::remove(dir / name);
  fs::create_symlink(target, dir / name);
}
void HardLink(const fs::path& dir, const char* name, const char* target) {
  fs::remove(dir / name);
  fs::create_hard_link(dir / target, dir / name);
}

// Every file of a folder with its bytes and time, the times first moved into the past.
std::map<std::string, FileState> FreezeFolder(const fs::path& dir) {
  std::map<std::string, FileState> files;
  for (const std::string& name : FolderFiles(dir)) files[name] = Freeze((dir / name).string());
  return files;
}

void ExpectFolderAsBefore(const fs::path& dir, const std::map<std::string, FileState>& before) {
  std::map<std::string, FileState> after;
  for (const std::string& name : FolderFiles(dir)) after[name] = State((dir / name).string());
  for (const auto& [name, state] : before) EXPECT_TRUE(after[name] == state) << name << " was written";
  EXPECT_EQ(after.size(), before.size()) << "a file was made";
}

class RefusedRunTest : public FaultsTest, public ::testing::WithParamInterface<FileClash> {
 protected:
  // Runs NMR11.DAT into R.OUT, arranges the case and runs again: the second run
  // is refused with its message and every file keeps its bytes and its time.
  void ExpectRefusedBeforeAnythingIsWritten() {
    const FileClash& c = GetParam();
    Input("NMR11.DAT", Fixture("NMR11.DAT"), "R.OUT");
    ASSERT_EQ(Run().status, 0);
    const fs::path& dir = dir_.path();
    c.arrange(dir);
    WriteFile(file("IN.IN"), c.input + "\r\n" + c.report + "\r\n");
    const std::map<std::string, FileState> before = FreezeFolder(dir);

    const std::string prefix =
        c.folderMountedAsB
            ? "unshare --mount sh -c 'mount --bind \"$1\" \"$1/B\" && shift && exec \"$@\"' sh '" + dir.string() + "' "
            : "";
    const RunResult r = Run("", prefix);
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    ExpectFolderAsBefore(dir, before);
  }
};

class RunNeverWritesOneOfItsFilesOverAnother : public RefusedRunTest {};

TEST_P(RunNeverWritesOneOfItsFilesOverAnother, RefusesBeforeAnythingIsWritten) {
  ExpectRefusedBeforeAnythingIsWritten();
}

class RunRefusesAFileItCannotWrite : public RefusedRunTest {};

TEST_P(RunRefusesAFileItCannotWrite, RefusesBeforeAnythingIsWritten) {
  if (GetParam().folderMountedAsB && std::system("unshare --mount true >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "no mount namespace may be made here";
  }
  ExpectRefusedBeforeAnythingIsWritten();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunNeverWritesOneOfItsFilesOverAnother,
    ::testing::Values(
        FileClash{"EcpFileLinkedToTheReport", "R.OUT", [](const fs::path& d) { Symlink(d, "R1.ECP", "R.OUT"); },
                  "Write into File: Cannot create file 'R1.ECP': it is the same file as 'R.OUT'\n"},
        FileClash{"BcpFileLinkedToTheReport", "R.OUT", [](const fs::path& d) { Symlink(d, "RBC1.BCP", "R.OUT"); },
                  "Write into File: Cannot create file 'RBC1.BCP': it is the same file as 'R.OUT'\n"},
        FileClash{"RegFileAHardLinkOfThePfpFile", "R.OUT", [](const fs::path& d) { HardLink(d, "R1.REG", "R.PFP"); },
                  "Write into File: Cannot create file 'R1.REG': it is the same file as 'R.PFP'\n"},
        FileClash{"GarFileLinkedToARacFileNotMadeYet", "R.OUT",
                  [](const fs::path& d) {
                    fs::remove(d / "R.RAC");
                    Symlink(d, "R1.GAR", "R.RAC");
                  },
                  "Write into File: Cannot create file 'R1.GAR': it is the same file as 'R.RAC'\n"},
        FileClash{"EcpFilesOfTwoBlocksHardLinked", "R.OUT", [](const fs::path& d) { HardLink(d, "R2.ECP", "R1.ECP"); },
                  "Write into File: Cannot create file 'R2.ECP': it is the same file as 'R1.ECP'\n"},
        FileClash{"ReportIsTheRunControlFile", "IN.IN", [](const fs::path&) {},
                  "Write into File: Cannot create file 'IN.IN': it is the run control file 'IN.IN'\n"},
        FileClash{"ReportIsTheRunControlFileInOtherLetterCase", "in.in", [](const fs::path&) {},
                  "Write into File: Cannot create file 'in.in': it is the run control file 'IN.IN'\n"},
        FileClash{"RacFileAHardLinkOfTheRunControlFile", "R.OUT", [](const fs::path& d) { HardLink(d, "R.RAC", "IN.IN"); },
                  "Write into File: Cannot create file 'R.RAC': it is the run control file 'IN.IN'\n"},
        FileClash{"EchoFileLinkedToTheRunControlFile", "R.OUT",
                  [](const fs::path& d) { Symlink(d, "INIT_INP.TMP", "IN.IN"); },
                  "Read/Write File: Cannot create file 'INIT_INP.TMP': it is the run control file 'IN.IN'\n"},
        FileClash{"InputCopyLinkedToTheRunControlFile", "R.OUT",
                  [](const fs::path& d) { Symlink(d, "CURRENT.DA~", "IN.IN"); },
                  "Read/Write File: Cannot create file 'CURRENT.DA~': it is the run control file 'IN.IN'\n"},
        FileClash{"DatCopyLinkedToTheReport", "R.OUT", [](const fs::path& d) { Symlink(d, "CURRENT.OU~", "R.OUT"); },
                  "Read/Write File: Cannot create file 'CURRENT.OU~': it is the same file as 'R.OUT'\n"},
        FileClash{"TtcFileLinkedToTheInputCopy", "R.OUT", [](const fs::path& d) { Symlink(d, "R.TTC", "CURRENT.DA~"); },
                  "Write into File: Cannot create file 'R.TTC': it is the same file as 'CURRENT.DA~'\n"},
        FileClash{"PfpFileOfTheReportInOtherLetterCase", "x.pfp", [](const fs::path&) {},
                  "Write into File: Cannot create file 'x.PFP': it is the same file as 'x.pfp'\n"}),
    [](const ::testing::TestParamInfo<FileClash>& p) { return std::string(p.param.name); });

void ChmodFile(const fs::path& dir, const char* name, fs::perms perms) { fs::permissions(dir / name, perms); }
const fs::perms kReadOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

// A report of 250 letters: its plot files' names are 254 and 255 characters
// long, but "BC1.BCP" makes 257, more than a name in a folder may have.
const std::string kLongBase(250, 'A');
// A link through a folder link and ".." that reaches R.OUT on a path longer
// than a path may be written whole.
const std::string kFarWayToTheReport = "L/" + [] {
  std::string dots;
  for (int k = 0; k < 2030; ++k) dots += "./";
  return dots;
}() + "../../../R.OUT";

INSTANTIATE_TEST_SUITE_P(
    Cases, RunRefusesAFileItCannotWrite,
    ::testing::Values(
        FileClash{"RacFileReadOnly", "R.OUT", [](const fs::path& d) { ChmodFile(d, "R.RAC", kReadOnly); },
                  "Write into File: Cannot create file 'R.RAC': Permission denied\n"},
        FileClash{"EcpFileReadOnly", "R.OUT", [](const fs::path& d) { ChmodFile(d, "R1.ECP", kReadOnly); },
                  "Write into File: Cannot create file 'R1.ECP': Permission denied\n"},
        FileClash{"DatCopyReadOnly", "R.OUT", [](const fs::path& d) { ChmodFile(d, "CURRENT.OU~", kReadOnly); },
                  "Read/Write File: Cannot create file 'CURRENT.OU~': Permission denied\n"},
        FileClash{"MissingRacFileInAFolderThatTakesNoNewFile", "R.OUT",
                  [](const fs::path& d) {
                    fs::remove(d / "R.RAC");
                    fs::permissions(d, fs::perms::owner_write, fs::perm_options::remove);
                  },
                  "Write into File: Cannot create file 'R.RAC': Permission denied\n"},
        FileClash{"DatCopyALinkToItself", "R.OUT", [](const fs::path& d) { Symlink(d, "CURRENT.OU~", "CURRENT.OU~"); },
                  "Read/Write File: Cannot create file 'CURRENT.OU~': Too many levels of symbolic links\n"},
        FileClash{"GarFileALinkToItself", "R.OUT", [](const fs::path& d) { Symlink(d, "R1.GAR", "R1.GAR"); },
                  "Write into File: Cannot create file 'R1.GAR': Too many levels of symbolic links\n"},
        FileClash{"TwoRegFilesLinkedToEachOther", "R.OUT",
                  [](const fs::path& d) {
                    Symlink(d, "R1.REG", "R2.REG");
                    Symlink(d, "R2.REG", "R1.REG");
                  },
                  "Write into File: Cannot create file 'R1.REG': Too many levels of symbolic links\n"},
        FileClash{"TtcFileALinkIntoAMissingFolder", "R.OUT", [](const fs::path& d) { Symlink(d, "R.TTC", "gone/R.TTC"); },
                  "Write into File: Cannot create file 'R.TTC': No such file or directory\n"},
        FileClash{"PfpFileALinkThroughAFile", "R.OUT", [](const fs::path& d) { Symlink(d, "R.PFP", "NMR11.DAT/x"); },
                  "Write into File: Cannot create file 'R.PFP': Not a directory\n"},
        FileClash{"ReportWhoseBcpFileNameIsTooLong", kLongBase + ".OUT", [](const fs::path&) {},
                  "Write into File: Cannot create file '" + kLongBase + "BC1.BCP': File name too long\n"},
        FileClash{"ReportNameWithANul", std::string("X.PFP\0.OUT", 10), [](const fs::path&) {},
                  "Write into File: Cannot create file 'X.PFP\\0.OUT': its name holds a NUL character\n"},
        FileClash{"InputNameWithANul", "R.OUT", [](const fs::path&) {},
                  "Open File: Cannot open file 'NMR11.DAT\\0.OUT': its name holds a NUL character\n",
                  std::string("NMR11.DAT\0.OUT", 14)},
        FileClash{"EcpFileReachesTheReportNotMadeYetOnAPathTooLongToResolve", "R.OUT",
                  [](const fs::path& d) {
                    fs::create_directories(d / "o/x/y");
                    fs::create_directory_symlink("o/x/y", d / "L");
                    fs::remove(d / "R.OUT");
                    Symlink(d, "R1.ECP", kFarWayToTheReport.c_str());
                  },
                  "Write into File: Cannot create file 'R1.ECP': it is the same file as 'R.OUT'\n"},
        FileClash{"ReportThroughASecondMountIsTheDatCopyNotMadeYet", "B/CURRENT.OU~",
                  [](const fs::path& d) {
                    fs::create_directory(d / "B");
                    fs::remove(d / "CURRENT.OU~");
                  },
                  "Read/Write File: Cannot create file 'CURRENT.OU~': it is the same file as 'B/CURRENT.OU~'\n",
                  "NMR11.DAT", true}),
    [](const ::testing::TestParamInfo<FileClash>& p) { return std::string(p.param.name); });

// --- Files that only their open refuses ---------------------------------------

// Runs as a user who is not root, who is held to a file's mode bits (the
// super-user opens a file whatever they say): svx-run goes through setpriv
// when the tests run as root, in a folder that user may write.
class PlainUserRunTest : public FaultsTest {
 protected:
  static constexpr uid_t kPlainUser = 65534;
  void SetUp() override {
    if (::geteuid() != 0) return;
    if (std::system("command -v setpriv >/dev/null 2>&1") != 0) GTEST_SKIP() << "setpriv is missing";
    prefix_ = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    ::chmod(dir_.path().c_str(), 0777);
    ::chmod(logs_.path().c_str(), 0777);
  }
  void TearDown() override {
    // An append-only or immutable file could not be removed with its folder.
    std::system(("chattr -R -a -i '" + dir_.path().string() + "' >/dev/null 2>&1").c_str());
  }
  // The input and "IN.IN", which the run opens for reading and writing.
  void UserInput(const std::string& report) {
    Input("NMR11.DAT", Fixture("NMR11.DAT"), report);
    for (const char* name : {"IN.IN", "NMR11.DAT"}) ::chmod(file(name).c_str(), 0666);
  }
  RunResult UserRun() { return Run("", prefix_); }

  std::string prefix_;
};

// After a run of NMR11.DAT into R.OUT, one file of the run is made one that
// its mode bits would let the run write but whose open refuses it. The next
// run opens every such file before it writes anything and is refused with
// the system's reason; every file keeps its bytes and its time.
enum class OpenRefuses { AppendOnly, Immutable, WriteOnly, OtherUsersFileInASharedStickyFolder };

struct OpenRefusal {
  const char* name;
  const char* file;
  OpenRefuses how;
  std::string err;
};

void PrintTo(const OpenRefusal& c, std::ostream* os) { *os << c.name; }

class RunTriesEveryFileItWillRewrite : public PlainUserRunTest, public ::testing::WithParamInterface<OpenRefusal> {
 protected:
  // Makes the file so; a reason to skip when this machine cannot.
  std::string Arrange(const OpenRefusal& c) {
    const std::string path = file(c.file);
    switch (c.how) {
      case OpenRefuses::AppendOnly:
      case OpenRefuses::Immutable: {
        const std::string flag = c.how == OpenRefuses::AppendOnly ? "+a" : "+i";
        if (std::system(("chattr " + flag + " '" + path + "' >/dev/null 2>&1").c_str()) != 0) {
          return "chattr " + flag + " is not allowed here";
        }
        return {};
      }
      case OpenRefuses::WriteOnly:
        ::chmod(path.c_str(), 0222);
        return {};
      case OpenRefuses::OtherUsersFileInASharedStickyFolder: {
        // The folder is the plain user's; the file is root's, and writable by all.
        if (::geteuid() != 0) return "a file of another user needs root to be made";
        if (ReadFile("/proc/sys/fs/protected_regular").rfind('0', 0) == 0) {
          return "the system does not protect files in shared folders here (fs.protected_regular = 0)";
        }
        if (::chown(dir_.path().c_str(), kPlainUser, kPlainUser) != 0 || ::chmod(dir_.path().c_str(), 01777) != 0 ||
            ::chown(path.c_str(), 0, 0) != 0 || ::chmod(path.c_str(), 0666) != 0) {
          return "the folder cannot be shared";
        }
        return {};
      }
    }
    return {};
  }
};

TEST_P(RunTriesEveryFileItWillRewrite, RefusesBeforeAnythingIsWritten) {
  const OpenRefusal& c = GetParam();
  UserInput("R.OUT");
  const RunResult first = UserRun();
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_TRUE(fs::exists(file(c.file))) << c.file;
  // The times are set before the flags, which forbid setting them.
  const std::map<std::string, FileState> before = FreezeFolder(dir_.path());
  if (const std::string skip = Arrange(c); !skip.empty()) GTEST_SKIP() << skip;

  const RunResult r = UserRun();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, c.err);
  ExpectFolderAsBefore(dir_.path(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunTriesEveryFileItWillRewrite,
    ::testing::Values(
        OpenRefusal{"ReportAppendOnly", "R.OUT", OpenRefuses::AppendOnly,
                    "Write into File: Cannot create file 'R.OUT': Operation not permitted\n"},
        OpenRefusal{"RacFileAppendOnly", "R.RAC", OpenRefuses::AppendOnly,
                    "Write into File: Cannot create file 'R.RAC': Operation not permitted\n"},
        OpenRefusal{"TtcFileAppendOnly", "R.TTC", OpenRefuses::AppendOnly,
                    "Write into File: Cannot create file 'R.TTC': Operation not permitted\n"},
        OpenRefusal{"EcpFileAppendOnly", "R1.ECP", OpenRefuses::AppendOnly,
                    "Write into File: Cannot create file 'R1.ECP': Operation not permitted\n"},
        OpenRefusal{"BcpFileAppendOnly", "RBC1.BCP", OpenRefuses::AppendOnly,
                    "Write into File: Cannot create file 'RBC1.BCP': Operation not permitted\n"},
        OpenRefusal{"DatCopyAppendOnly", "CURRENT.OU~", OpenRefuses::AppendOnly,
                    "Read/Write File: Cannot create file 'CURRENT.OU~': Operation not permitted\n"},
        OpenRefusal{"InputCopyAppendOnly", "CURRENT.DA~", OpenRefuses::AppendOnly,
                    "Read/Write File: Cannot create file 'CURRENT.DA~': Operation not permitted\n"},
        OpenRefusal{"RegFileImmutable", "R1.REG", OpenRefuses::Immutable,
                    "Write into File: Cannot create file 'R1.REG': Operation not permitted\n"},
        OpenRefusal{"PfpFileWriteOnly", "R.PFP", OpenRefuses::WriteOnly,
                    "Write into File: Cannot create file 'R.PFP': Permission denied\n"},
        OpenRefusal{"RacFileWriteOnly", "R.RAC", OpenRefuses::WriteOnly,
                    "Write into File: Cannot create file 'R.RAC': Permission denied\n"},
        OpenRefusal{"EchoFileWriteOnly", "INIT_INP.TMP", OpenRefuses::WriteOnly,
                    "Read/Write File: Cannot create file 'INIT_INP.TMP': Permission denied\n"},
        OpenRefusal{"DatCopyWriteOnly", "CURRENT.OU~", OpenRefuses::WriteOnly,
                    "Read/Write File: Cannot create file 'CURRENT.OU~': Permission denied\n"},
        OpenRefusal{"InputCopyWriteOnly", "CURRENT.DA~", OpenRefuses::WriteOnly,
                    "Read/Write File: Cannot create file 'CURRENT.DA~': Permission denied\n"},
        OpenRefusal{"RacFileOfAnotherUserInASharedStickyFolder", "R.RAC",
                    OpenRefuses::OtherUsersFileInASharedStickyFolder,
                    "Write into File: Cannot create file 'R.RAC': Permission denied\n"}),
    [](const ::testing::TestParamInfo<OpenRefusal>& p) { return std::string(p.param.name); });

// --- Files that the run will make ----------------------------------------------

// After a run of NMR11.DAT into R.OUT, one file of the run is removed and the
// folder made to give a new file no write bit for its owner (a umask, a
// default ACL), as root and as a user who is not root. The next run makes a
// file of its own there before it writes anything, tests it as it tests its
// files and removes it: it is refused with the system's reason, naming the
// first file it would make there; every file keeps its bytes and its time,
// and nothing of the trial is left.
enum class NewFileMode { Umask0222, Umask0277, DefaultAclReadOnly, AppendOnlyFolderUmask0277 };
enum class RunAs { Root, PlainUser };

struct MissingFile {
  const char* name;
  const char* report;
  const char* missing;  // nullptr: none, but a run may reach further data sets
  std::string err;
};

using NewFileCase = std::tuple<NewFileMode, RunAs, MissingFile>;

std::string ModeName(NewFileMode mode) {
  switch (mode) {
    case NewFileMode::Umask0222: return "Umask0222";
    case NewFileMode::Umask0277: return "Umask0277";
    case NewFileMode::DefaultAclReadOnly: return "DefaultAclReadOnly";
    case NewFileMode::AppendOnlyFolderUmask0277: return "AppendOnlyFolderUmask0277";
  }
  return {};
}

void PrintTo(NewFileMode mode, std::ostream* os) { *os << ModeName(mode); }
void PrintTo(RunAs who, std::ostream* os) { *os << (who == RunAs::Root ? "root" : "a user who is not root"); }
void PrintTo(const MissingFile& c, std::ostream* os) { *os << c.name; }

class RunTriesAFileWhereItWillMakeOne : public PlainUserRunTest, public ::testing::WithParamInterface<NewFileCase> {
 protected:
  void SetUp() override {
    if (std::get<RunAs>(GetParam()) == RunAs::PlainUser) {
      PlainUserRunTest::SetUp();
    } else if (::geteuid() != 0) {
      GTEST_SKIP() << "the tests do not run as root";
    }
  }
  // Makes the folder give new files no write bit; the prefix of the run, or a reason to skip.
  bool Arrange(NewFileMode mode, const fs::path& folder, std::string& prefix, std::string& skip) {
    switch (mode) {
      case NewFileMode::Umask0222: prefix = "umask 0222 && "; return true;
      case NewFileMode::Umask0277: prefix = "umask 0277 && "; return true;
      case NewFileMode::DefaultAclReadOnly:
        if (std::system(("setfacl -d -m u::r-- '" + folder.string() + "' 2>/dev/null").c_str()) != 0) {
          skip = "setfacl is missing or the file system has no ACLs";
          return false;
        }
        return true;
      case NewFileMode::AppendOnlyFolderUmask0277:
        if (std::system(("chattr +a '" + folder.string() + "' >/dev/null 2>&1").c_str()) != 0) {
          skip = "chattr +a is not allowed here";
          return false;
        }
        prefix = "umask 0277 && ";
        return true;
    }
    return false;
  }
};

TEST_P(RunTriesAFileWhereItWillMakeOne, RefusesBeforeAnythingIsWritten) {
  const auto& [mode, who, c] = GetParam();
  const fs::path& dir = dir_.path();
  const fs::path reportFolder = (dir / c.report).parent_path();
  if (reportFolder != dir) {
    fs::create_directories(reportFolder);
    ::chmod(reportFolder.c_str(), 0777);
  }
  UserInput(c.report);
  const std::string user = who == RunAs::PlainUser ? prefix_ : "";
  const RunResult first = Run("", user);
  ASSERT_EQ(first.status, 0) << first.err;
  if (c.missing != nullptr) {
    ASSERT_TRUE(fs::remove(file(c.missing))) << c.missing;
  }
  const fs::path folder = c.missing != nullptr ? fs::path(file(c.missing)).parent_path() : dir;
  std::map<std::string, std::map<std::string, FileState>> before;
  for (const fs::path& f : {dir, reportFolder}) before[f.string()] = FreezeFolder(f);
  std::string prefix, skip;
  if (!Arrange(mode, folder, prefix, skip)) {
    GTEST_SKIP() << skip;
  }

  const RunResult r = Run("", prefix + user);
  std::system(("chattr -a '" + folder.string() + "' >/dev/null 2>&1").c_str());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, c.err);
  for (const auto& [f, files] : before) ExpectFolderAsBefore(f, files);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunTriesAFileWhereItWillMakeOne,
    ::testing::Combine(
        ::testing::Values(NewFileMode::Umask0222, NewFileMode::Umask0277, NewFileMode::DefaultAclReadOnly,
                          NewFileMode::AppendOnlyFolderUmask0277),
        ::testing::Values(RunAs::Root, RunAs::PlainUser),
        ::testing::Values(
            MissingFile{"Report", "R.OUT", "R.OUT", "Write into File: Cannot create file 'R.OUT': Permission denied\n"},
            MissingFile{"PfpFile", "R.OUT", "R.PFP", "Write into File: Cannot create file 'R.PFP': Permission denied\n"},
            MissingFile{"EchoFile", "R.OUT", "INIT_INP.TMP",
                        "Read/Write File: Cannot create file 'INIT_INP.TMP': Permission denied\n"},
            MissingFile{"DatCopy", "R.OUT", "CURRENT.OU~",
                        "Read/Write File: Cannot create file 'CURRENT.OU~': Permission denied\n"},
            MissingFile{"InputCopy", "R.OUT", "CURRENT.DA~",
                        "Read/Write File: Cannot create file 'CURRENT.DA~': Permission denied\n"},
            MissingFile{"EcpFile", "R.OUT", "R1.ECP", "Write into File: Cannot create file 'R1.ECP': Permission denied\n"},
            // The input's count of data sets is not known yet: the second one's files would be made.
            MissingFile{"NoneButTheFilesOfAFurtherDataSet", "R.OUT", nullptr,
                        "Write into File: Cannot create file 'R2.ECP': Permission denied\n"},
            // The report's folder is tried on its own; the working folder's files are all there but R2.ECP's.
            MissingFile{"TtcFileOfAReportInASubfolder", "sub/R.OUT", "sub/R.TTC",
                        "Write into File: Cannot create file 'sub/R.TTC': Permission denied\n"})),
    [](const ::testing::TestParamInfo<NewFileCase>& p) {
      return ModeName(std::get<NewFileMode>(p.param)) +
             (std::get<RunAs>(p.param) == RunAs::Root ? "_Root_" : "_PlainUser_") + std::get<MissingFile>(p.param).name;
    });

// What the trial must not refuse, as root and as a user who is not root: a
// run under umask 0077 that makes a file beside the earlier ones or runs in a
// fresh folder, a default ACL that lets the owner write, an append-only
// folder; none leaves anything of the trial behind.
TEST_F(PlainUserRunTest, RunsThatMakeNewFilesStillRun) {
  const std::set<std::string> all = {"CURRENT.DA~", "CURRENT.OU~", "IN.IN",  "INIT_INP.TMP", "NMR11.DAT", "R.OUT", "R.PFP",
                                     "R.RAC",       "R.TTC",       "R1.ECP", "R1.GAR",       "R1.REG",    "RBC1.BCP"};
  const std::string user = prefix_;
  for (const std::string& as : {std::string(), user}) {
    if (as.empty() && ::geteuid() != 0) continue;
    struct Case {
      const char* what;
      std::string prefix;
      const char* missing;
      const char* arrange;  // a command on the folder, or nullptr
    };
    const Case cases[] = {
        {"a fresh folder under umask 0077", "umask 0077 && ", nullptr, nullptr},
        {"a missing echo file under umask 0077", "umask 0077 && ", "INIT_INP.TMP", nullptr},
        {"a missing report under umask 0077", "umask 0077 && ", "R.OUT", nullptr},
        {"a default ACL that lets the owner write", "", "R.PFP", "setfacl -d -m u::rw-,g::---,o::---"},
        {"an append-only folder", "umask 0022 && ", "R1.ECP", "chattr +a"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (as.empty() ? " as root" : " as a user who is not root"));
      std::system(("chattr -a '" + dir_.path().string() + "' >/dev/null 2>&1").c_str());
      std::system(("setfacl -k '" + dir_.path().string() + "' >/dev/null 2>&1").c_str());
      for (const auto& entry : fs::directory_iterator(dir_.path())) fs::remove_all(entry);
      UserInput("R.OUT");
      if (c.missing != nullptr) {
        ASSERT_EQ(Run("", as).status, 0);
        fs::remove(file(c.missing));
      }
      if (c.arrange != nullptr &&
          std::system((std::string(c.arrange) + " '" + dir_.path().string() + "' >/dev/null 2>&1").c_str()) != 0) {
        continue;  // not allowed here
      }
      const RunResult r = Run("", c.prefix + as);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_NE(Read("R.OUT").find("FINAL   TIME:"), std::string::npos);
      EXPECT_EQ(FolderFiles(dir_.path()), all);
    }
  }
  std::system(("chattr -a '" + dir_.path().string() + "' >/dev/null 2>&1").c_str());
}

// What the tries must not refuse: a plot file only written, never read, may be
// write-only, and a user who is not root runs again into the same report, into
// a new one and into a subfolder.
TEST_F(PlainUserRunTest, OrdinaryRunsStillRun) {
  fs::create_directory(file("sub"));
  ::chmod(file("sub").c_str(), 0777);
  for (const std::string report : {"R.OUT", "R.OUT", "NEW.OUT", "sub/R.OUT"}) {
    UserInput(report);
    const RunResult r = UserRun();
    EXPECT_EQ(r.status, 0) << report << ": " << r.err;
    EXPECT_NE(Read(report).find("FINAL   TIME:"), std::string::npos) << report;
  }
  ::chmod(file("R1.ECP").c_str(), 0222);
  UserInput("R.OUT");
  const RunResult r = UserRun();
  EXPECT_EQ(r.status, 0) << r.err;
  ::chmod(file("R1.ECP").c_str(), 0644);
  EXPECT_EQ(Lines(Read("R1.ECP")).size(), 1u + 2 * 10u);
}

// What the refusals above must not refuse: a second run into the same report,
// a run into a new one, one into a folder reached through a link or by its
// full path, and a report that shares its plot files' folder with the input.
TEST_F(FaultsTest, OrdinaryRunsStillRun) {
  fs::create_directory(file("sub"));
  fs::create_directory_symlink("sub", file("L"));
  const std::string full = fs::absolute(file("sub")).lexically_normal().string();
  for (const std::string& report : std::vector<std::string>{"R.OUT", "R.OUT", "NEW.OUT", "L/R.OUT", full + "/R.OUT", "sub/R.OUT"}) {
    const RunResult r = RunOn("NMR11.DAT", Fixture("NMR11.DAT"), "", report);
    EXPECT_EQ(r.status, 0) << report << ": " << r.err;
    EXPECT_NE(ReadFile(file(report)).find("FINAL   TIME:"), std::string::npos) << report;
  }
  EXPECT_TRUE(fs::exists(file("sub/R1.ECP")));
}

// The report's PFP, TTC and RAC files lie beside it, with the data sets'
// files: the report's name is cut at the first "." of its file name, not of a
// folder's name, and the user's files named after that folder stay as they were.
TEST_F(FaultsTest, PlotFilesLieBesideTheReportInAFolderWhoseNameHoldsADot) {
  fs::create_directories(file("titr.2/res"));
  std::map<std::string, FileState> mine;
  for (const char* name : {"titr.PFP", "titr.TTC", "titr.RAC"}) {
    WriteFile(file(name), "mine\r\n");
    mine[name] = Freeze(file(name));
  }
  const std::string full = fs::absolute(dir_.path()).lexically_normal().string();
  for (const std::string& report : {std::string("titr.2/res/R.OUT"), full + "/titr.2/res/R.OUT",
                                    std::string("./titr.2/res/R.OUT")}) {
    for (const auto& entry : fs::directory_iterator(file("titr.2/res"))) fs::remove(entry);
    const RunResult r = RunOn("NMR11.DAT", Fixture("NMR11.DAT"), "", report);
    ASSERT_EQ(r.status, 0) << report << ": " << r.err;
    // One batch block of 10 points: its RAC section is the count and a row a point.
    EXPECT_EQ(Lines(Read("titr.2/res/R.RAC")).size(), 11u) << report;
    for (const char* name : {"R.OUT", "R.PFP", "R.TTC", "R1.ECP", "R1.GAR", "R1.REG", "RBC1.BCP"}) {
      EXPECT_FALSE(Read(std::string("titr.2/res/") + name).empty()) << report << ": " << name;
    }
    for (const auto& [name, state] : mine) EXPECT_TRUE(State(file(name)) == state) << report << ": " << name;
    EXPECT_EQ(FolderFiles(dir_.path()),
              (std::set<std::string>{"CURRENT.DA~", "CURRENT.OU~", "IN.IN", "INIT_INP.TMP", "NMR11.DAT", "titr.2",
                                     "titr.PFP", "titr.RAC", "titr.TTC"}))
        << report;
  }
}

// A report in a folder beside the program's folder: "../nb/R.OUT" has a name
// before its first "." and writes every file of the report into nb.
TEST_F(FaultsTest, ReportInAFolderBesideTheProgramFolder) {
  const fs::path work = dir_.path() / "work";
  fs::create_directories(work);
  fs::create_directories(dir_.path() / "nb");
  WriteFile((work / "NMR11.DAT").string(), Fixture("NMR11.DAT"));
  WriteFile((work / "IN.IN").string(), "NMR11.DAT\r\n../nb/R.OUT\r\n");
  const RunResult r = test::RunSvx(work, logs_, "");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(FolderFiles(dir_.path() / "nb"), (std::set<std::string>{"R.OUT", "R.PFP", "R.TTC", "R.RAC", "R1.ECP",
                                                                     "R1.GAR", "R1.REG", "RBC1.BCP"}));
  EXPECT_EQ(FolderFiles(work), (std::set<std::string>{"CURRENT.DA~", "CURRENT.OU~", "IN.IN", "INIT_INP.TMP", "NMR11.DAT"}));
}

// Blocks whose files have one name by the naming rule share it: with the
// report A.B.OUT every block writes A.ECP, and the last one's remains.
TEST_F(FaultsTest, BlocksThatShareTheirPlotFilesByTheNamingRuleStillRun) {
  const RunResult r = RunOn("TITR2.DAT", Fixture("TITR2.DAT"), "", "A.B.OUT");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> gar = Lines(Read("A.GAR"));
  const std::vector<std::string> rac = Lines(Read("A.RAC"));
  ASSERT_FALSE(gar.empty());
  // The RAC file holds both blocks' sections in turn; the GAR file only the second.
  const std::size_t first = std::stoul(rac[0]) + 1;
  EXPECT_EQ(gar, std::vector<std::string>(rac.begin() + static_cast<std::ptrdiff_t>(first), rac.end()));
  for (const char* name : {"A.ECP", "A.REG", "A.BCP"}) EXPECT_TRUE(fs::exists(file(name))) << name;
}

// --- Names that are not files ----------------------------------------------------

// A FIFO, a device (through a link), a socket or a folder where the run reads
// or writes a file: the run ends at once with the message of a file that
// cannot be opened there. The run goes through `timeout`, so that an open that
// waits fails the test (status 124) instead of holding it.
struct NotAFileCase {
  const char* name;
  const char* file;  // replaced
  const char* kind;  // as test::MakeNotAFile takes it
  const char* err;
};

void PrintTo(const NotAFileCase& c, std::ostream* os) { *os << c.name; }

class RunRefusesWhatIsNotAFile : public FaultsTest, public ::testing::WithParamInterface<NotAFileCase> {};

TEST_P(RunRefusesWhatIsNotAFile, EndsAtOnceWithItsMessage) {
  const NotAFileCase& c = GetParam();
  const std::string kind = c.kind;
  if (kind.rfind("/dev/", 0) == 0 && !fs::exists(kind)) GTEST_SKIP() << "no " << kind;
  const std::string old = "an earlier report\r\n";
  for (const auto& [name, content] : {std::pair<const char*, std::string>{"TEST.DAT", Fixture("NMR11.DAT")},
                                      {"IN.IN", "TEST.DAT\r\nR.OUT\r\n"},
                                      {"R.OUT", old}}) {
    if (name != std::string(c.file)) WriteFile(file(name), content);
  }
  test::MakeNotAFile(kind, file(c.file));
  struct stat before {};
  ASSERT_EQ(::lstat(file(c.file).c_str(), &before), 0);
  const std::set<std::string> files = FolderFiles(dir_.path());

  const RunResult r = Run("", "timeout 20 ");
  EXPECT_EQ(r.status, 1) << (r.status == 124 ? "the run waited" : "");
  EXPECT_EQ(r.err, c.err);
  struct stat after {};
  ASSERT_EQ(::lstat(file(c.file).c_str(), &after), 0);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_ino, before.st_ino);
  // Refused before anything is written: the earlier report stays as it was.
  EXPECT_EQ(FolderFiles(dir_.path()), files);
  if (std::string(c.file) != "R.OUT") {
    EXPECT_EQ(Read("R.OUT"), old);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunRefusesWhatIsNotAFile,
    ::testing::Values(
        NotAFileCase{"InputIsAFifo", "TEST.DAT", "fifo", "Open File: Cannot open file 'TEST.DAT'\n"},
        NotAFileCase{"InputIsTheZeroDevice", "TEST.DAT", "/dev/zero", "Open File: Cannot open file 'TEST.DAT'\n"},
        NotAFileCase{"InputIsTheRandomDevice", "TEST.DAT", "/dev/urandom", "Open File: Cannot open file 'TEST.DAT'\n"},
        NotAFileCase{"RunControlFileIsAFifo", "IN.IN", "fifo", "Open File: Cannot find file 'IN.IN'\n"},
        NotAFileCase{"RunControlFileIsAFolder", "IN.IN", "folder", "Open File: Cannot find file 'IN.IN'\n"},
        NotAFileCase{"ReportIsAFifo", "R.OUT", "fifo",
                     "Write into File: Cannot create file 'R.OUT': it is not a regular file\n"},
        NotAFileCase{"ReportIsAFolder", "R.OUT", "folder",
                     "Write into File: Cannot create file 'R.OUT': it is not a regular file\n"},
        NotAFileCase{"ReportIsTheFullDevice", "R.OUT", "/dev/full",
                     "Write into File: Cannot create file 'R.OUT': it is not a regular file\n"},
        NotAFileCase{"PfpFileIsAFifo", "R.PFP", "fifo",
                     "Write into File: Cannot create file 'R.PFP': it is not a regular file\n"},
        NotAFileCase{"PfpFileIsASocket", "R.PFP", "socket",
                     "Write into File: Cannot create file 'R.PFP': it is not a regular file\n"},
        NotAFileCase{"TtcFileIsAFifo", "R.TTC", "fifo",
                     "Write into File: Cannot create file 'R.TTC': it is not a regular file\n"},
        NotAFileCase{"TtcFileIsAFolder", "R.TTC", "folder",
                     "Write into File: Cannot create file 'R.TTC': it is not a regular file\n"},
        NotAFileCase{"RacFileIsAFifo", "R.RAC", "fifo",
                     "Write into File: Cannot create file 'R.RAC': it is not a regular file\n"},
        NotAFileCase{"RacFileIsTheNullDevice", "R.RAC", "/dev/null",
                     "Write into File: Cannot create file 'R.RAC': it is not a regular file\n"},
        NotAFileCase{"InputCopyIsAFifo", "CURRENT.DA~", "fifo",
                     "Read/Write File: Cannot create file 'CURRENT.DA~': it is not a regular file\n"},
        NotAFileCase{"EchoFileIsAFifo", "INIT_INP.TMP", "fifo",
                     "Read/Write File: Cannot create file 'INIT_INP.TMP': it is not a regular file\n"},
        NotAFileCase{"EchoFileIsTheZeroDevice", "INIT_INP.TMP", "/dev/zero",
                     "Read/Write File: Cannot create file 'INIT_INP.TMP': it is not a regular file\n"},
        NotAFileCase{"DatCopyIsAFifo", "CURRENT.OU~", "fifo",
                     "Read/Write File: Cannot create file 'CURRENT.OU~': it is not a regular file\n"},
        NotAFileCase{"EcpFileIsAFifo", "R1.ECP", "fifo",
                     "Write into File: Cannot create file 'R1.ECP': it is not a regular file\n"},
        NotAFileCase{"EcpFileIsTheZeroDevice", "R1.ECP", "/dev/zero",
                     "Write into File: Cannot create file 'R1.ECP': it is not a regular file\n"},
        NotAFileCase{"GarFileIsAFifo", "R1.GAR", "fifo",
                     "Write into File: Cannot create file 'R1.GAR': it is not a regular file\n"},
        NotAFileCase{"RegFileIsAFifo", "R1.REG", "fifo",
                     "Write into File: Cannot create file 'R1.REG': it is not a regular file\n"},
        NotAFileCase{"BcpFileIsAFifo", "RBC1.BCP", "fifo",
                     "Write into File: Cannot create file 'RBC1.BCP': it is not a regular file\n"}),
    [](const ::testing::TestParamInfo<NotAFileCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace svx

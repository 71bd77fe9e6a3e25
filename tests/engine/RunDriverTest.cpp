/*
 * Tests the run driver end to end on the shared engine `E`, its recording host `host_` and the
 * temporary folder `dir_` that `EngineTest` provides. Each run needs IN.IN, which names the input
 * on its first line and the report on its second; `WriteRunControl` writes it, and `FixClock` pins
 * the host clock so that the time lines can be compared as exact text. `RunSimplex` exercises the
 * real readers, the objective and the writers. `RunDriver` with a `ProbeMethod` counts the
 * prepare, fit and report calls and throws on demand, so the tests can check how each phase ends.
 * The last tests check `ElapsedText` and `DayName` alone, and the time lines through hosts whose
 * clock returns a start time and then an end time.
 */
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <vector>

#include "Errors.h"
#include "Model.h"
#include "PLEX_EQ.h"
#include "RunDriver.h"
#include "TestSupport.h"


namespace svx {
namespace {

using test::Crlf;
using test::EngineTest;
using test::ReadFile;
using test::WriteFile;

// SVX_TEST_DATA_DIR is a build define naming the folder that holds the test inputs.
std::string Fixture(const std::string& name) { return ReadFile(std::string(SVX_TEST_DATA_DIR) + "/" + name); }

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  // Only the first match is replaced; callers rely on this, for example to give a comment to the
  // first title of two copies and not the second.
  const auto at = text.find(from);
  // A missing `from` fails the test but returns the text unchanged, so the run still goes on and
  // reports any further differences.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// A first line `count`, then the system of NMR11.DAT (title and values) `n` times.
std::string Systems(const std::string& count, int n) {
  // The last value ends its line, so that the next title is read whole.
  const std::string nmr = Replace(Fixture("NMR11.DAT"), "0.1 1e-16              / step, tolerance", "0.1 1e-16");
  // Drops the fixture's own count line, so the copies follow one count line of the caller's
  // choice; Systems("3", 2) declares three systems but holds two.
  const std::string system = nmr.substr(nmr.find('\n') + 1);
  // The count line ends in CRLF, like the other input lines.
  std::string text = count + "\r\n";
  for (int k = 0; k < n; ++k) text += system;
  return text;
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // The search restarts one character after each match, so matches may overlap: "aa" counts 2 in
  // "aaa".
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Only names are collected, not contents; comparing the set before and after a run shows that no
// file was created or removed.
std::set<std::string> FolderFiles(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// The result of chmod is ignored; mode 0444 leaves the file readable but not writable.
void MakeReadOnly(const std::string& path) { ::chmod(path.c_str(), 0444); }

// A method that fits nothing and records what the driver asked of it; it can
// be told to throw in its fit or final report.
class ProbeMethod : public RunMethod {
 public:
  byte CalcMode() const override { return 7; }
  std::string MethodLine() const override { return "  probe method"; }
  // Returning true lets the driver go on to Fit for the system.
  bool Prepare(Engine&) override {
    ++prepares;
    return true;
  }
  void Fit(Engine& E) override {
    ++fits;
    // StageIncomplete is 1 while the fit runs and drops to 0 only if `fitThrows` returns, so a
    // throw leaves it at 1 for the driver to see.
    E.StageIncomplete = 1;
    if (fitThrows) fitThrows();
    E.StageIncomplete = 0;
  }
  // Tells the driver whether an exception from FinalReport is caught by the report phase handler
  // or leaves RunDriver.
  bool FinalReportProtected() const override { return reportProtected; }
  void FinalReport(Engine&) override {
    ++reports;
    if (reportThrows) reportThrows();
  }

  // Read by the tests after a run; with three systems declared and two present, `prepares` and
  // `reports` both end at 2.
  int prepares = 0, fits = 0, reports = 0;
  bool reportProtected = false;
  // An empty function means that phase does not throw.
  std::function<void()> fitThrows, reportThrows;
};

class RunDriverTest : public EngineTest {
 protected:
  // Both names end in CRLF, as in a control file written by hand on the platform the inputs come
  // from.
  void WriteRunControl(const std::string& input, const std::string& output = "CURRENT.OUT") {
    WriteFile(file("IN.IN"), input + "\r\n" + output + "\r\n");
  }
  void FixClock(int h, int m, int s, int ms) {
    // With FixedNow set, the host returns Clock for every time request, so the start and final
    // times are equal and the elapsed time is zero.
    host_.FixedNow = true;
    // The last field 4 is the weekday index that DayName turns into "We" in the banner.
    host_.Clock = DateTime{2025, 3, 5, h, m, s, ms, 4};
  }
  // CURRENT.OUT is the default report name of WriteRunControl.
  std::string Report() const { return ReadFile(file("CURRENT.OUT")); }
};

// The boxes of the file checks before the banner: nothing is created or changed.
struct FileCheckCase {
  // Becomes the test name through the name generator at the end of INSTANTIATE_TEST_SUITE_P.
  const char* name;
  void (*setup)(const test::TempDir& dir);
  const char* text;
};
// Lets gtest print a failing case by its name instead of its raw bytes.
void PrintTo(const FileCheckCase& c, std::ostream* os) { *os << c.name; }

class RunDriverFileCheck : public RunDriverTest, public ::testing::WithParamInterface<FileCheckCase> {};

TEST_P(RunDriverFileCheck, ShowsItsBoxAndEndsTheRunAsFailed) {
  GetParam().setup(dir_);
  const std::set<std::string> before = FolderFiles(dir_.path());
  // A nonzero ErrCode before the run shows that the file checks reset it to 0.
  E.ErrCode = 7;
  RunSimplex(E);
  ASSERT_EQ(host_.Boxes.size(), 1u);
  EXPECT_EQ(host_.Boxes[0].Caption, "Open File");
  EXPECT_EQ(host_.Boxes[0].Text, GetParam().text);
  EXPECT_EQ(host_.Boxes[0].Kind, MsgKind::Error);
  // StageIncomplete 1 is the mark of a run that ended as failed.
  EXPECT_EQ(E.StageIncomplete, 1);
  EXPECT_EQ(E.ErrCode, 0);
  // The folder is unchanged, so neither a report, the input copy nor the work file was made before
  // the refusal.
  EXPECT_EQ(FolderFiles(dir_.path()), before);
  EXPECT_FALSE(E.InFile.IsOpen());
  EXPECT_FALSE(E.OutFile.IsOpen());
}

// A read-only IN.IN gives the same text as a missing one, and an empty IN.IN gives an empty input
// name, shown as ''.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunDriverFileCheck,
    ::testing::Values(
        FileCheckCase{"NoRunControlFile", [](const test::TempDir&) {}, "Cannot find file 'IN.IN'"},
        FileCheckCase{"ReadOnlyRunControlFile",
                      [](const test::TempDir& d) {
                        WriteFile(d.file("A.DAT"), "0\r\n");
                        WriteFile(d.file("IN.IN"), "A.DAT\r\nA.OUT\r\n");
                        MakeReadOnly(d.file("IN.IN"));
                      },
                      "Cannot find file 'IN.IN'"},
        FileCheckCase{"MissingInput",
                      [](const test::TempDir& d) { WriteFile(d.file("IN.IN"), "NONE.DAT\r\nA.OUT\r\n"); },
                      "Cannot open file 'NONE.DAT'"},
        FileCheckCase{"ReadOnlyInput",
                      [](const test::TempDir& d) {
                        WriteFile(d.file("RO.DAT"), "0\r\n");
                        MakeReadOnly(d.file("RO.DAT"));
                        WriteFile(d.file("IN.IN"), "RO.DAT\r\nA.OUT\r\n");
                      },
                      "Cannot open file 'RO.DAT'"},
        FileCheckCase{"EmptyRunControlFile", [](const test::TempDir& d) { WriteFile(d.file("IN.IN"), ""); },
                      "Cannot open file ''"}),
    [](const ::testing::TestParamInfo<FileCheckCase>& p) { return std::string(p.param.name); });

// The report check comes before any file is written, so the old report keeps its text and no work
// file or input copy appears.
TEST_F(RunDriverTest, ReadOnlyReportIsRefusedBeforeTheInputCopy) {
  WriteFile(file("A.DAT"), "0\r\n");
  WriteRunControl("A.DAT", "A.OUT");
  WriteFile(file("A.OUT"), "old report\r\n");
  MakeReadOnly(file("A.OUT"));
  const std::set<std::string> before = FolderFiles(dir_.path());
  RunSimplex(E);
  ASSERT_EQ(host_.Boxes.size(), 1u);
  EXPECT_EQ(host_.Boxes[0].Caption, "Write into File");
  // The box text ends with the system's own reason for the failed create.
  EXPECT_EQ(host_.Boxes[0].Text, "Cannot create file 'A.OUT': Permission denied");
  EXPECT_EQ(host_.Boxes[0].Kind, MsgKind::Error);
  EXPECT_EQ(E.StageIncomplete, 1);
  EXPECT_FALSE(E.InFile.IsOpen());
  EXPECT_EQ(FolderFiles(dir_.path()), before);
  EXPECT_EQ(ReadFile(file("A.OUT")), "old report\r\n");
}

// Cases with a `before` of 1 and 0 for the same kind of name show whether the run sets InputIsSqd
// or keeps the value it found.
TEST_F(RunDriverTest, InputKindFollowsTheFirstFourCharactersOfTheExtension) {
  struct Case {
    const char* input;
    byte before, after;
  };
  // ".DATA" counts as a DAT input and ".Sqd" as SQD in any case, while ".TXT", ".SQ" and no
  // extension leave InputIsSqd as it was.
  const Case cases[] = {
      {"a.dat", 1, 0}, {"b.DATA", 1, 0}, {"c.sqd", 0, 1}, {"d.Sqd", 0, 1},
      {"e.TXT", 1, 1}, {"f.TXT", 0, 0},  {"g.SQ", 1, 1},  {"h", 1, 1},
  };
  // A read-only report stops each run before anything is written, once the kind is known.
  WriteFile(file("R.OUT"), "");
  // One read-only report serves all cases: each run stops at the report check after the kind is
  // set, so only InputIsSqd differs between cases.
  MakeReadOnly(file("R.OUT"));
  for (const Case& c : cases) {
    WriteFile(file(c.input), "0\r\n");
    WriteRunControl(c.input, "R.OUT");
    E.InputIsSqd = c.before;
    // Cleared each time so that the size check sees only the box of this run.
    host_.Boxes.clear();
    RunSimplex(E);
    ASSERT_EQ(host_.Boxes.size(), 1u) << c.input;
    EXPECT_EQ(host_.Boxes[0].Text, "Cannot create file 'R.OUT': Permission denied");
    EXPECT_EQ(E.InputIsSqd, c.after) << c.input;
  }
}

// The copy keeps the blanks before a slash ("0  "), writes LF and CRLF lines alike with CRLF, and
// ends a last line that had no line end.
TEST_F(RunDriverTest, InputCopyCutsEveryLineAtItsFirstSlash) {
  WriteFile(file("A.DAT"),
            "0  / no system\n"
            "\n"
            "Title / with a comment\r\n"
            "/ a whole comment line\n"
            "1 2 3/4 / 5\n"
            "last line without end");
  WriteRunControl("A.DAT");
  // The count 0 means no system is read, so the run ends after the copy with no error.
  FixClock(10, 0, 0, 0);
  RunSimplex(E);
  EXPECT_EQ(ReadFile(file("CURRENT.DA~")),
            "0  \r\n"
            "\r\n"
            "Title \r\n"
            "\r\n"
            "1 2 3\r\n"
            "last line without end\r\n");
  EXPECT_EQ(E.ErrCode, 0);
  EXPECT_EQ(E.StageIncomplete, 0);
}

TEST_F(RunDriverTest, RunWithoutSystemsWritesBannerAndTimeLinesOnly) {
  WriteFile(file("A.DAT"), "0\r\n");
  // A report name with two dots shows that the plot files take only the part before the first dot.
  WriteRunControl("A.DAT", "RES.X.OUT");
  FixClock(9, 5, 3, 7);
  RunSimplex(E);
  EXPECT_TRUE(host_.Boxes.empty());
  EXPECT_EQ(E.ErrCode, 0);
  EXPECT_EQ(E.StageIncomplete, 0);
  // CalcMode 2 is what RunSimplex sets for the Simplex method named in the banner.
  EXPECT_EQ(E.CalcMode, 2);
  EXPECT_EQ(ReadFile(file("RES.X.OUT")),
            Crlf("                              ***  Solvarix  ***\n"
                 "                The calculation of equilibrium constants and\n"
                 "                   related values from experimental data.\n"
                 "                           Fitting method: Simplex\n"
                 "                We  5/3/2025\n"
                 "                09:05:03.007\n"
                 "\n"
                 "\n"
                 "_________________________________\n"
                 "\n"
                 "FINAL   TIME:   09:05:03.007\n"
                 "TIME OF COMPUTATIONS: 00:00:00.000\n"));
  // The plot files are named from the report name up to its first ".".
  for (const char* name : {"RES.PFP", "RES.TTC", "RES.RAC", "CURRENT.OU~"}) {
    EXPECT_EQ(ReadFile(file(name)), "") << name;
  }
  // The work file INIT_INP.TMP holds the input as read, here only its count line.
  EXPECT_EQ(ReadFile(file("INIT_INP.TMP")), "0\r\n");
  EXPECT_EQ(E.PfpFileName, "RES.PFP");
  // Every file of the run is closed once it ends, including the echo and plot files that got no
  // content.
  for (TextFile* f : {&E.InFile, &E.OutFile, &E.EchoFile, &E.PfpFile, &E.TtcFile, &E.RacFile, &E.CurOutFile}) {
    EXPECT_FALSE(f->IsOpen()) << f->Name();
  }
}

// Each field is set to a value a fresh engine would not hold, so the checks after the run show
// that the driver reset it.
TEST_F(RunDriverTest, ResetsTheRunStateAtTheStart) {
  WriteFile(file("A.DAT"), "0\r\n");
  WriteRunControl("A.DAT");
  E.NFit = 3;
  E.TotalRFactor = 5;
  E.ReuseFreeConc = -1;
  E.SimplexFallbackNoted = 1;
  E.InputIsSqd = 1;
  RunSimplex(E);
  EXPECT_EQ(E.NFit, 0);
  EXPECT_EQ(E.TotalRFactor, 0);
  EXPECT_EQ(E.ReuseFreeConc, 0);
  EXPECT_EQ(E.SimplexFallbackNoted, 0);
  // Ln10 is taken in long double; an exact comparison works because both sides call the same
  // function.
  EXPECT_EQ(E.Ln10, std::log(10.0L));
  EXPECT_EQ(E.InputIsSqd, 0);
  EXPECT_EQ(E.InputFileName, "A.DAT");
  EXPECT_EQ(E.OutputFileName, "CURRENT.OUT");
  // The work and copy names stay the same whatever report name IN.IN gives.
  EXPECT_EQ(E.WorkFileName, "INIT_INP.TMP");
  EXPECT_EQ(E.CurOutFileName, "CURRENT.OU~");
}

// A session runs many inputs on one engine: a batch report after a titration
// run must read as the same input run first.
TEST_F(RunDriverTest, AReportDoesNotDependOnTheRunsBeforeIt) {
  // A pinned clock makes the time lines of the two TEST.DAT reports equal, so the whole texts can
  // be compared.
  FixClock(10, 0, 0, 0);
  WriteFile(file("H2A.DAT"), test::ReadFile(std::string(SVX_EXAMPLES_DIR) + "/H2A.DAT"));
  WriteFile(file("TEST.DAT"), test::ReadFile(std::string(SVX_EXAMPLES_DIR) + "/TEST.DAT"));
  // SingleStep keeps each run to one calculation, which is enough to compare the reports.
  E.SingleStep = 1;
  WriteRunControl("TEST.DAT", "FIRST.OUT");
  RunSimplex(E);
  WriteRunControl("H2A.DAT", "TITR.OUT");
  RunSimplex(E);
  // The titration run leaves a positive InitVolume on the engine, the state the third run must not
  // carry into its report.
  ASSERT_GT(E.InitVolume, 0);
  WriteRunControl("TEST.DAT", "AGAIN.OUT");
  RunSimplex(E);
  ASSERT_EQ(E.ErrCode, 0);
  ASSERT_EQ(E.StageIncomplete, 0);
  const std::string first = ReadFile(file("FIRST.OUT"));
  // The first report holds the volume column, so the comparison covers the values a leftover
  // volume would change.
  ASSERT_NE(first.find("Total volume,ml"), std::string::npos);
  EXPECT_EQ(ReadFile(file("AGAIN.OUT")), first);
}

TEST_F(RunDriverTest, EmptySystemCountShowsErrorOneAndEndsWithTheTimeLines) {
  WriteFile(file("A.DAT"), "\r\n");
  WriteRunControl("A.DAT");
  FixClock(12, 0, 0, 0);
  RunSimplex(E);
  ASSERT_EQ(host_.Boxes.size(), 1u);
  EXPECT_EQ(host_.Boxes[0].Caption, "Input Experimental Data");
  EXPECT_EQ(host_.Boxes[0].Text, "The DATA file error at reading line >= 1");
  EXPECT_EQ(E.ErrCode, 1);
  EXPECT_EQ(E.NumSystems, 0);
  const std::string report = Report();
  EXPECT_NE(report.find("Fitting method: Simplex\r\n"), std::string::npos);
  EXPECT_NE(report.find("\r\n_________________________________\r\n\r\nFINAL   TIME:   12:00:00.000\r\n"),
            std::string::npos);
  // The work file holds the count as read, 0, not the blank line of the input.
  EXPECT_EQ(ReadFile(file("INIT_INP.TMP")), "0\r\n");
}

TEST_F(RunDriverTest, SystemCountIgnoresTrailingBlanksAndKeepsTheDigitsOfABadCount) {
  ProbeMethod probe;
  // Trailing blanks after the count are accepted without a box.
  WriteFile(file("A.DAT"), Systems("2   ", 2));
  WriteRunControl("A.DAT");
  RunDriver(E, probe);
  EXPECT_TRUE(host_.Boxes.empty());
  EXPECT_EQ(E.NumSystems, 2);
  EXPECT_EQ(E.ErrCode, 0);
  EXPECT_EQ(probe.reports, 2);

  // The bad count shows error 1 for line 1; the run goes on with its digits,
  // and the readers set ErrCode anew.
  WriteFile(file("A.DAT"), Systems("3x", 3));
  // A second probe starts its counters at zero while the engine is reused.
  ProbeMethod second;
  RunDriver(E, second);
  ASSERT_EQ(host_.Boxes.size(), 1u);
  EXPECT_EQ(host_.Boxes[0].Text, "The DATA file error at reading line >= 1");
  EXPECT_EQ(E.NumSystems, 3);
  EXPECT_EQ(E.ErrCode, 0);
  EXPECT_EQ(E.StageIncomplete, 0);
  EXPECT_EQ(second.reports, 3);
  const std::string title = "Host M, guest L: 1:1 complex ML, NMR shift of M";
  EXPECT_EQ(ReadFile(file("INIT_INP.TMP")).rfind("3\r\n" + title + "\r\n1,2\r\n", 0), 0u);
}

// More systems declared than the input holds, also in the first run after
// start-up (SystemDone still 0): the first missing one is refused as an input
// that ends too early, at the line after the last one read; the systems before
// it keep their reports and none is handled twice.
TEST_F(RunDriverTest, SystemsThatTheInputDoesNotHoldEndTheRunLikeAReaderError) {
  const int systemLines = 25;  // title and values of the system of NMR11.DAT
  const struct {
    const char* name;
    std::string input;
    int present;
  } cases[] = {
      {"none present", "3\r\n", 0},
      {"two of three", Systems("3", 2), 2},
      {"one of 65535", Systems("65535", 1), 1},
  };
  for (const auto& c : cases) {
    // A fresh engine per case has SystemDone 0, as in the first run after start-up; only the host
    // is shared.
    auto owner = std::make_unique<Engine>();
    Engine& e = *owner;
    e.Host = &host_;
    host_.Boxes.clear();
    ProbeMethod probe;
    WriteFile(file("A.DAT"), c.input);
    WriteRunControl("A.DAT");
    ASSERT_EQ(e.SystemDone, 0);
    RunDriver(e, probe);
    EXPECT_EQ(probe.prepares, c.present) << c.name;
    EXPECT_EQ(probe.reports, c.present) << c.name;
    ASSERT_EQ(host_.Boxes.size(), 1u) << c.name;
    EXPECT_EQ(host_.Boxes[0].Caption, "Input Experimental Data");
    // The failing line is the count line, the lines of the systems read, then one: for two of
    // three systems, 1 + 2 * 25 + 1 = 52; for none, 2.
    EXPECT_EQ(host_.Boxes[0].Text,
              "The DATA file error at reading line >= " + std::to_string(1 + c.present * systemLines + 1))
        << c.name;
    EXPECT_EQ(e.ErrCode, 1) << c.name;
    EXPECT_EQ(e.StageIncomplete, 1) << c.name;
    for (TextFile* f : {&e.InFile, &e.OutFile, &e.EchoFile, &e.PfpFile, &e.TtcFile, &e.RacFile, &e.CurOutFile}) {
      EXPECT_FALSE(f->IsOpen()) << c.name << " " << f->Name();
    }
    const std::string report = Report();
    EXPECT_EQ(Count(report, "Host M, guest L"), static_cast<std::size_t>(c.present)) << c.name;
    // The heading of the first missing system is written before its read fails, so there is one
    // heading more than there are systems.
    EXPECT_EQ(Count(report, "Calculated System:"), static_cast<std::size_t>(c.present + 1)) << c.name;
    // A failed run ends without the time lines.
    EXPECT_EQ(report.find("FINAL   TIME:"), std::string::npos) << c.name;
    // The DAT copy holds only the systems that were read.
    EXPECT_EQ(Count(ReadFile(file("CURRENT.OU~")), "Host M, guest L"), static_cast<std::size_t>(c.present))
        << c.name;
  }
}

TEST_F(RunDriverTest, FitPhaseExceptionShowsItsMessageAndEndsTheRun) {
  WriteFile(file("A.DAT"), Systems("2", 2));
  WriteRunControl("A.DAT");
  ProbeMethod probe;
  // The first fit throws, so the run stops there: no report for system 1 and no heading for system
  // 2.
  probe.fitThrows = [] { throw EOverflow(); };
  RunDriver(E, probe);
  ASSERT_EQ(host_.Boxes.size(), 1u);
  EXPECT_EQ(host_.Boxes[0].Caption, "Information");
  EXPECT_EQ(host_.Boxes[0].Text, "Owerflow: Try another algorithm, please");
  EXPECT_EQ(host_.Boxes[0].Kind, MsgKind::Information);
  EXPECT_EQ(E.StageIncomplete, 1);
  EXPECT_EQ(probe.fits, 1);
  EXPECT_EQ(probe.reports, 0);
  EXPECT_FALSE(E.OutFile.IsOpen());
  EXPECT_FALSE(E.InFile.IsOpen());
  EXPECT_EQ(Report().find("FINAL   TIME:"), std::string::npos);
  EXPECT_EQ(Report().find("Calculated System:  2"), std::string::npos);
}

TEST_F(RunDriverTest, ProtectedFinalReportIsHandledAndAnUnprotectedOneLeavesTheDriver) {
  WriteFile(file("A.DAT"), Systems("1", 1));
  WriteRunControl("A.DAT");
  ProbeMethod guarded;
  guarded.reportProtected = true;
  // The protected report phase catches the exception, shows a box and closes the report.
  guarded.reportThrows = [] { throw EInvalidOp(); };
  RunDriver(E, guarded);
  ASSERT_EQ(host_.Boxes.size(), 1u);
  EXPECT_EQ(host_.Boxes[0].Text, "Try another algorithm, please");
  EXPECT_FALSE(E.OutFile.IsOpen());

  ProbeMethod open;
  open.reportThrows = [] { throw EInvalidOp(); };
  // An unprotected report lets the exception leave RunDriver with no new box and the report still
  // open.
  EXPECT_THROW(RunDriver(E, open), EInvalidOp);
  EXPECT_EQ(host_.Boxes.size(), 1u);
  EXPECT_TRUE(E.OutFile.IsOpen());
  // Closes the files the thrown run left open before the next test reuses the folder.
  CloseAllFiles(E);
}

// The fixed messages of the protected phases, and the classes they let pass.
TEST_F(RunDriverTest, PhaseHandlersShowTheirFixedMessages) {
  struct Case {
    RunPhase phase;
    std::function<void()> raise;
    const char* text;
  };
  const std::vector<Case> cases = {
      {RunPhase::Input, [] { throw EInvalidOp(); }, "Input error: Look at input file"},
      {RunPhase::Input, [] { throw EInOutError(5, "io"); }, "Input error: Look at input file"},
      {RunPhase::Input, [] { throw EConvertError("c"); }, "Input error: See input file"},
      {RunPhase::Input, [] { throw EOverflow(); }, "Owerflow at input: Look at input file"},
      {RunPhase::Input, [] { throw EExternalException("x"); }, "External exception at the fitting"},
      {RunPhase::Fit, [] { throw EInvalidOp(); }, "Try another algorithm, please"},
      {RunPhase::Fit, [] { throw EInOutError(5, "io"); }, "Try another algorithm, please"},
      {RunPhase::Fit, [] { throw EConvertError("c"); }, "Try another algorithm, please"},
      {RunPhase::Fit, [] { throw EOverflow(); }, "Owerflow: Try another algorithm, please"},
      {RunPhase::Fit, [] { throw EExternalException("x"); }, "External exception at the fitting"},
      {RunPhase::Report, [] { throw EOverflow(); }, "Owerflow: Try another algorithm, please"},
      {RunPhase::Report, [] { throw EConvertError("c"); }, "Try another algorithm, please"},
  };
  ProbeMethod probe;
  for (const Case& c : cases) {
    host_.Boxes.clear();
    // The report is opened before each case so that the handler's closing of it can be checked.
    E.OutFile.Assign("open.txt");
    E.OutFile.Rewrite();
    // RunProtected returns false once it has handled an exception.
    EXPECT_FALSE(RunProtected(E, c.phase, probe, c.raise)) << c.text;
    ASSERT_EQ(host_.Boxes.size(), 1u) << c.text;
    EXPECT_EQ(host_.Boxes[0].Text, c.text);
    EXPECT_EQ(host_.Boxes[0].Caption, "Information");
    EXPECT_FALSE(E.OutFile.IsOpen()) << c.text;
  }
  host_.Boxes.clear();
  // These classes pass through RunProtected without a box, whatever the phase.
  EXPECT_THROW(RunProtected(E, RunPhase::Fit, probe, [] { throw EZeroDivide(); }), EZeroDivide);
  EXPECT_THROW(RunProtected(E, RunPhase::Input, probe, [] { throw ERangeError(); }), ERangeError);
  EXPECT_THROW(RunProtected(E, RunPhase::Fit, probe, [] { throw EDivByZero(); }), EDivByZero);
  EXPECT_TRUE(host_.Boxes.empty());
  // A body that does not throw makes RunProtected return true.
  EXPECT_TRUE(RunProtected(E, RunPhase::Fit, probe, [] {}));
}

// Runs with the readers, the objective and the writers.

TEST_F(RunDriverTest, ReaderErrorClosesTheFilesAndEndsTheRun) {
  // The count declares two systems; "x" on the values line of the first fails the reader.
  WriteFile(file("A.DAT"), "2\r\nA title\r\n1 2 x\r\n");
  WriteRunControl("A.DAT");
  RunSimplex(E);
  ASSERT_EQ(host_.Boxes.size(), 1u);
  EXPECT_EQ(host_.Boxes[0].Caption, "Input Experimental Data");
  EXPECT_EQ(E.ErrCode, 1);
  EXPECT_EQ(E.StageIncomplete, 1);
  for (TextFile* f : {&E.InFile, &E.OutFile, &E.EchoFile, &E.PfpFile, &E.TtcFile, &E.RacFile, &E.CurOutFile}) {
    EXPECT_FALSE(f->IsOpen()) << f->Name();
  }
  const std::string report = Report();
  // The heading and title of system 1 reach the report before its values are read.
  EXPECT_NE(report.find("Calculated System:  1 >>>>>>>>>>>>>>>>>>>>>>>>>>>\r\nA title\r\n\r\n"), std::string::npos);
  EXPECT_EQ(report.find("Calculated System:  2"), std::string::npos);
  EXPECT_EQ(report.find("FINAL   TIME:"), std::string::npos);
}

TEST_F(RunDriverTest, SystemWithRefusedFitFlagsEndsTheRunLikeAReaderError) {
  // The additive value of L tied to quantity 9, which the system does not have.
  WriteFile(file("A.DAT"), Replace(Fixture("NMR11.DAT"), "0 0 1                  / fit the shift of ML", "0 90 1"));
  WriteRunControl("A.DAT");
  RunSimplex(E);
  ASSERT_EQ(host_.Boxes.size(), 1u);
  EXPECT_EQ(host_.Boxes[0].Caption, "Input Experimental Data");
  EXPECT_EQ(host_.Boxes[0].Text.find("The DATA file error"), std::string::npos) << host_.Boxes[0].Text;
  EXPECT_EQ(E.ErrCode, 1);
  // The flags are refused after the system was read, so the stage counts as complete although
  // ErrCode is 1.
  EXPECT_EQ(E.StageIncomplete, 0);  // the system itself was read completely
  EXPECT_FALSE(E.OutFile.IsOpen());
  EXPECT_FALSE(E.InFile.IsOpen());
  const std::string report = Report();
  // The refusal comes before the objective is first computed.
  EXPECT_EQ(report.find("Initial value of optimized function"), std::string::npos);
  EXPECT_EQ(report.find("FINAL   TIME:"), std::string::npos);
}

TEST_F(RunDriverTest, SqdInputIsOneSystemWhoseFirstLineIsTheTitle) {
  WriteFile(file("X.sqd"), "An SQD title / cut\r\nzz\r\n");
  WriteRunControl("X.sqd");
  RunSimplex(E);
  EXPECT_EQ(E.InputIsSqd, 1);
  EXPECT_EQ(E.NumSystems, 1);
  EXPECT_EQ(E.SystemTitle, "An SQD title ");
  ASSERT_EQ(host_.Boxes.size(), 1u);
  EXPECT_EQ(host_.Boxes[0].Caption, "Data Input in SUPERQUQD Format");
  EXPECT_EQ(host_.Boxes[0].Text, "Data input error. Please, look line 2");
  // The work file begins with the cut title, there being no count line in SQD input.
  EXPECT_EQ(ReadFile(file("INIT_INP.TMP")).rfind("An SQD title \r\n", 0), 0u);
  EXPECT_NE(Report().find("\r\n\r\n\r\nAn SQD title \r\n\r\n"), std::string::npos);
}

// A cancelled fit writes its summary and returns; the run goes on with its
// reports, the result tables, the other systems and the time lines.
class CancelHost : public RecordingHost {
 public:
  using RecordingHost::RecordingHost;
  // Every processing of messages asks to cancel, so each fit stops after its first iteration.
  void ProcessMessages() override {
    RecordingHost::ProcessMessages();
    engine->CancelRequested = 1;
  }
  // Must point to the running engine before the run starts.
  Engine* engine = nullptr;
};

TEST_F(RunDriverTest, CancelledRunCompletesEveryReport) {
  CancelHost cancel(dir_.path().string());
  cancel.engine = &E;
  E.Host = &cancel;
  // Two systems; the title of the first has a comment.
  WriteFile(file("A.DAT"), Replace(Systems("2", 2), "NMR shift of M", "NMR shift / of M"));
  WriteRunControl("A.DAT");
  RunSimplex(E);
  EXPECT_TRUE(cancel.Boxes.empty());
  EXPECT_EQ(E.ErrCode, 0);
  EXPECT_EQ(E.StageIncomplete, 0);
  EXPECT_EQ(E.CancelRequested, 1);
  // One call per system, as each fit is cancelled at its first call.
  EXPECT_EQ(cancel.ProcessMessagesCalls, 2);
  const std::string report = Report();
  EXPECT_EQ(Count(report, "\r\nAfter iteration    1:\r\n"), 2u) << report;
  EXPECT_EQ(Count(report, "\r\nFitting cancelled by the user after iteration 1.\r\n"), 2u) << report;
  EXPECT_EQ(Count(report, "All Parameter(s) for Equilibrium:"), 2u);
  EXPECT_EQ(Count(report, "TABLE 1: "), 2u);
  EXPECT_NE(report.find("Calculated System:  1 >>>>>>>>>>>>>>>>>>>>>>>>>>>\r\nHost M, guest L: 1:1 complex ML, NMR shift \r\n"),
            std::string::npos);
  // The second title has no comment.
  EXPECT_NE(report.find("Calculated System:  2 >>>>>>>>>>>>>>>>>>>>>>>>>>>\r\n"
                        "Host M, guest L: 1:1 complex ML, NMR shift of M\r\n"),
            std::string::npos);
  EXPECT_NE(report.find("FINAL   TIME:"), std::string::npos);
  // The DAT copy holds both systems.
  EXPECT_EQ(Count(ReadFile(file("CURRENT.OU~")), "    2\r\n"), 2u);
}

// The one-by-one report gives the value of the system's own fit: a text left
// by an earlier run (or system) never stands for it, even where no progress
// window exists to receive the values.
TEST_F(RunDriverTest, NoFunctionValueOfAnEarlierRunStandsInAReport) {
  CancelHost cancel(dir_.path().string());
  cancel.engine = &E;
  E.Host = &cancel;
  WriteFile(file("A.DAT"), Fixture("TWOSYS.DAT"));
  WriteRunControl("A.DAT");
  E.OneByOne = 1;
  // A DeltaRF of 0 together with OneByOne selects the one-by-one fitting whose summaries are
  // counted at 558.
  E.DeltaRF = 0;
  E.FitFunText = "9.999E+99";
  RunSimplex(E);
  EXPECT_EQ(E.StageIncomplete, 0);
  const std::string report = Report();
  EXPECT_EQ(Count(report, "Variables are fitted one by one:"), 2u) << report;
  EXPECT_EQ(report.find("9.999E+99"), std::string::npos) << report;
}

TEST_F(RunDriverTest, SingleStepCalculatesOnceAndReportsEverySystem) {
  WriteFile(file("A.DAT"), Fixture("TWOSYS.DAT"));
  WriteRunControl("A.DAT");
  E.SingleStep = 1;
  RunSimplex(E);
  EXPECT_TRUE(host_.Boxes.empty());
  EXPECT_EQ(E.ErrCode, 0);
  EXPECT_EQ(E.StageIncomplete, 0);
  const std::string report = Report();
  EXPECT_EQ(report.find("After iteration"), std::string::npos);
  EXPECT_EQ(Count(report, "All Parameter(s) for Equilibrium:"), 2u);
  // TABLE 1 appears once for the first system's single block and twice for the second's two
  // blocks.
  EXPECT_EQ(Count(report, "TABLE 1: "), 3u);  // one block, then two
  // The tables hold the second system with its initial constants.
  EXPECT_EQ(E.NumBlocks, 2);
  // After the run the engine holds the second system's initial constant; with SingleStep no fit
  // changes it.
  EXPECT_EQ(E.LgBeta[3], 9.5L);
}

TEST(RunDriverText, ElapsedTimeIsHoursMinutesSecondsAndMilliseconds) {
  EXPECT_EQ(ElapsedText(0.5L), "00:00:00.500");
  // 3725.25 s is 1 h (3600 s), 2 min (120 s) and 5.25 s.
  EXPECT_EQ(ElapsedText(3725.25L), "01:02:05.250");
  EXPECT_EQ(ElapsedText(0), "00:00:00.000");
  EXPECT_EQ(ElapsedText(59.75L), "00:00:59.750");
  EXPECT_EQ(ElapsedText(36000 + 600 + 1), "10:10:01.000");
  // Milliseconds below 100 keep their place: 41 ms is not 0.41 s, 1.089 s not 1.89 s.
  EXPECT_EQ(ElapsedText(0.0415L), "00:00:00.041");
  EXPECT_EQ(ElapsedText(1.0895L), "00:00:01.089");
  EXPECT_EQ(ElapsedText(0.0095L), "00:00:00.009");
}

TEST(RunDriverText, DayNamesStartOnSunday) {
  // DayName maps 1 to 7 onto the week starting on Sunday.
  EXPECT_EQ(DayName(1), "Su");
  EXPECT_EQ(DayName(4), "We");
  EXPECT_EQ(DayName(7), "Sa");
}

// A clock that gives the start time first and the end time afterwards.
class TwoTimesHost : public RecordingHost {
 public:
  using RecordingHost::RecordingHost;
  // Only the first call returns the start time; every later call returns the end time.
  DateTime Now() override { return calls++ == 0 ? start : end; }
  DateTime start, end;
  int calls = 0;
};

TEST_F(RunDriverTest, ElapsedTimeOfARunThatPassesMidnightIsNotNegative) {
  TwoTimesHost clock(dir_.path().string());
  // The end falls on the next day, so a difference of times of day alone would be negative.
  clock.start = DateTime{2025, 3, 5, 23, 59, 59, 500, 4};
  clock.end = DateTime{2025, 3, 6, 0, 0, 1, 250, 5};
  E.Host = &clock;
  WriteFile(file("A.DAT"), "0\r\n");
  WriteRunControl("A.DAT");
  RunSimplex(E);
  const std::string report = Report();
  EXPECT_NE(report.find("                23:59:59.500\r\n"), std::string::npos);
  // 0.5 s to midnight and 1.25 s after it give 1.750 s.
  EXPECT_NE(report.find("FINAL   TIME:   00:00:01.250\r\nTIME OF COMPUTATIONS: 00:00:01.750\r\n"),
            std::string::npos);
}

// Every time line of a report writes its milliseconds in three digits (the
// elapsed time's own cases are ElapsedText's above).
TEST_F(RunDriverTest, TimeLinesWriteMillisecondsInThreeDigits) {
  struct Case {
    int startMs, endMs;
    const char* lines[2];
  };
  // Start and end milliseconds below 100 check the zero padding of the banner time and the final
  // time.
  const Case cases[] = {
      {9, 41, {"\r\n                08:00:00.009\r\n", "\r\nFINAL   TIME:   08:00:01.041\r\n"}},
      {0, 9, {"\r\n                08:00:00.000\r\n", "\r\nFINAL   TIME:   08:00:01.009\r\n"}},
      {0, 125, {"\r\n                08:00:00.000\r\n",
                "\r\nFINAL   TIME:   08:00:01.125\r\nTIME OF COMPUTATIONS: 00:00:01.125\r\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[1]);
    // A fresh clock per case restarts its call count, so each run gets start then end.
    TwoTimesHost clock(dir_.path().string());
    clock.start = DateTime{2025, 3, 5, 8, 0, 0, c.startMs, 4};
    clock.end = DateTime{2025, 3, 5, 8, 0, 1, c.endMs, 4};
    E.Host = &clock;
    WriteFile(file("A.DAT"), "0\r\n");
    WriteRunControl("A.DAT");
    RunSimplex(E);
    const std::string report = Report();
    for (const char* line : c.lines) EXPECT_NE(report.find(line), std::string::npos) << report;
  }
}

TEST_F(RunDriverTest, ElapsedTimeOfAnHourLongRun) {
  TwoTimesHost clock(dir_.path().string());
  clock.start = DateTime{2025, 3, 5, 8, 0, 0, 0, 4};
  // 8:00:00.000 to 9:02:05.250 gives one hour, two minutes and 5.25 seconds.
  clock.end = DateTime{2025, 3, 5, 9, 2, 5, 250, 4};
  E.Host = &clock;
  WriteFile(file("A.DAT"), "0\r\n");
  WriteRunControl("A.DAT");
  RunSimplex(E);
  EXPECT_NE(Report().find("FINAL   TIME:   09:02:05.250\r\nTIME OF COMPUTATIONS: 01:02:05.250\r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace svx

/*
 * Tests the engine's shared tables and the small helpers around them. A new Engine must read as
 * zero everywhere, and its fields must keep the widths the tables need. IntToStr2 pads to two
 * digits, and CloseAllFiles closes only what is open. CanOpenFile refuses missing, read-only and
 * non-regular paths without blocking and leaves an existing file untouched. Each float fault
 * reaches its check point as its own exception. Fixture tests build paths with file() inside the
 * folder held by dir_.
 */
#include <sys/stat.h>

#include <cmath>
#include <optional>
#include <string>

#include "Errors.h"
#include "Model.h"
#include "TestSupport.h"

namespace svx {
namespace {

using test::EngineTest;
using test::ReadFile;
using test::WriteFile;

// Probes the last index of each table, so the top index is checked as in range as well as zeroed.
TEST(ModelTables, EverythingIsZeroAtConstruction) {
  auto e = std::make_unique<Engine>();
  EXPECT_EQ(e->NumSpecies, 0);
  EXPECT_EQ(e->LgBeta[MaxSpecies], 0.0L);
  EXPECT_EQ(e->Stoich(MaxSpecies, MaxReactants), 0);
  EXPECT_EQ(e->TotalConc(MaxPoints, MaxReagents), 0.0L);
  EXPECT_EQ(e->Jacobian(MaxPoints, MaxFitParams), 0.0L);
  EXPECT_EQ(e->SimplexVertices(MaxFitParams, MaxFitParams), 0.0L);
  EXPECT_EQ(e->DeltaRF, 0.0f);
  EXPECT_TRUE(e->FitFunText.empty());
  EXPECT_FALSE(e->OutFile.IsOpen());
}

// The null pointer is never dereferenced, because sizeof and decltype leave their operands
// unevaluated.
TEST(ModelTables, WidthsAreThoseOfTheTables) {
  Engine* e = nullptr;
  static_assert(sizeof(e->NumSpecies) == 1 && sizeof(e->NumSystems) == 2);
  static_assert(sizeof(e->Stoich(1, 1)) == 1 && std::is_signed_v<std::remove_reference_t<decltype(e->Stoich(1, 1))>>);
  static_assert(sizeof(e->BlockPoints[1]) == 2 && sizeof(e->DataType[1]) == 1);
  static_assert(sizeof(e->LgBeta[1]) == sizeof(long double) && sizeof(e->DeltaRF) == 4);
  static_assert(sizeof(e->ErrCode) == 4 && sizeof(e->OneByOneCycles) == 4);
  SUCCEED();
}

// Values of two or more digits are not cut: 123 stays "123".
TEST(IntToStr2, PadsSingleDigits) {
  EXPECT_EQ(IntToStr2(0), "00");
  EXPECT_EQ(IntToStr2(5), "05");
  EXPECT_EQ(IntToStr2(9), "09");
  EXPECT_EQ(IntToStr2(10), "10");
  EXPECT_EQ(IntToStr2(123), "123");
}

class CloseAllFilesTest : public EngineTest {};

// The second call checks that closing with nothing open does nothing and does not fail.
TEST_F(CloseAllFilesTest, NothingOpenIsNothingToDo) {
  CloseAllFiles(E);
  CloseAllFiles(E);
  EXPECT_FALSE(E.InFile.IsOpen());
}

// RacFile is closed beforehand, so the call must skip it. The content of out.txt shows WriteLn
// ends lines with CRLF and that the text reaches the disk by the time the file is closed. The
// final call repeats on all-closed files.
TEST_F(CloseAllFilesTest, ClosesWhatIsOpenAndSkipsTheRest) {
  WriteFile(file("in.txt"), "x\r\n");
  E.InFile.Assign("in.txt");
  E.InFile.Reset();
  E.OutFile.Assign("out.txt");
  E.OutFile.Rewrite();
  E.OutFile.WriteLn("line");
  E.RacFile.Assign("rac.txt");
  E.RacFile.Rewrite();
  E.RacFile.Close();  // already closed before the call
  E.CurOutFile.Assign("cur.txt");
  E.CurOutFile.Rewrite();
  CloseAllFiles(E);
  EXPECT_FALSE(E.InFile.IsOpen());
  EXPECT_FALSE(E.OutFile.IsOpen());
  EXPECT_FALSE(E.CurOutFile.IsOpen());
  EXPECT_EQ(ReadFile(file("out.txt")), "line\r\n");
  CloseAllFiles(E);
}

// The test closes InFile itself, so no open file is left for later tests.
TEST_F(CloseAllFilesTest, InFileOpenForOutputIsNotClosed) {
  E.InFile.Assign("odd.txt");
  E.InFile.Rewrite();
  CloseAllFiles(E);
  EXPECT_TRUE(E.InFile.IsOpen());
  E.InFile.Close();
}

class CanOpenFileTest : public EngineTest {};

TEST_F(CanOpenFileTest, MissingReadOnlyAndFolderAreRefused) {
  EXPECT_FALSE(CanOpenFile(file("missing.dat")));
  EXPECT_FALSE(CanOpenFile(""));
  EXPECT_FALSE(CanOpenFile(dir_.path().string()));
  WriteFile(file("ro.dat"), "1");
  ::chmod(file("ro.dat").c_str(), 0444);
  EXPECT_FALSE(CanOpenFile(file("ro.dat")));
}

// What is not a regular file is refused without waiting, even where the system
// would let it be opened for reading and writing.
class CanOpenFileNotAFile : public EngineTest, public ::testing::WithParamInterface<std::string> {};

// InChildWithin returns no value when the call has not answered within the limit. A blocking open,
// as of a FIFO with no writer, then fails the test instead of hanging it.
TEST_P(CanOpenFileNotAFile, IsRefusedWithoutWaiting) {
  const std::string path = file("X.DAT");
  test::MakeNotAFile(GetParam(), path);
  const std::optional<std::string> answer =
      test::InChildWithin(20, [&] { return std::string(CanOpenFile(path) ? "yes" : "no"); });
  ASSERT_TRUE(answer.has_value()) << "the test waits";
  EXPECT_EQ(*answer, "no");
}

INSTANTIATE_TEST_SUITE_P(Kinds, CanOpenFileNotAFile,
                         ::testing::Values("fifo", "/dev/zero", "/dev/urandom", "socket", "folder"),
                         [](const ::testing::TestParamInfo<std::string>& p) {
                           // Test names may not contain '/', so "/dev/zero" becomes "Linkzero".
                           // The other kinds keep their names.
                           return p.param.rfind("/dev/", 0) == 0 ? "Link" + p.param.substr(5) : p.param;
                         });

// Comparing the modification time to the nanosecond shows that CanOpenFile writes nothing to the
// file.
TEST_F(CanOpenFileTest, ExistingFileIsLeftUnchanged) {
  WriteFile(file("a.dat"), "content");
  struct stat before {};
  ::stat(file("a.dat").c_str(), &before);
  EXPECT_TRUE(CanOpenFile(file("a.dat")));
  EXPECT_TRUE(CanOpenFile("a.dat"));  // relative to the working folder
  struct stat after {};
  ::stat(file("a.dat").c_str(), &after);
  EXPECT_EQ(ReadFile(file("a.dat")), "content");
  EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
}

// volatile keeps the compiler from folding these operations, so each fault is raised at run time.
// 1e4000 squared passes the long double maximum of about 1.19e4932. 1e-8000 falls below the
// smallest denormal and only underflows.
TEST(FloatFaults, CheckPointsRaiseByKind) {
  volatile long double zero = 0.0L, big = 1e4000L, minusOne = -1.0L;
  ClearFloatFaults();
  CheckFloatFaults();
  volatile long double r = std::log(minusOne);
  EXPECT_THROW(CheckFloatFaults(), EInvalidOp);
  r = 1.0L / zero;
  EXPECT_THROW(CheckFloatFaults(), EZeroDivide);
  r = big * big;
  EXPECT_THROW(CheckFloatFaults(), EOverflow);
  r = 1e-4000L * 1e-4000L;  // underflow is not a fault
  EXPECT_NO_THROW(CheckFloatFaults());
  (void)r;
}

}  // namespace
}  // namespace svx

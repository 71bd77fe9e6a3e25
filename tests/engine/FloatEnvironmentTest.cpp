// A run computes in the arithmetic that the engine assumes, whatever the
// program around it has set in the x87 and SSE units, and gives the program's
// settings back. The callers' settings are made with the C library's and the
// compiler's own means (fpu_control.h, the SSE intrinsics), and what a unit
// does is read from its arithmetic, not only from its control bits.
#include <fpu_control.h>
#include <pmmintrin.h>
#include <xmmintrin.h>

#include <bit>
#include <cfenv>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "Carlo_EQ.h"
#include "Errors.h"
#include "FloatEnvironment.h"
#include "Gradient.h"
#include "PLEX_EQ.h"
#include "RunDriver.h"
#include "RunHarness.h"

namespace svx {
namespace {

using test::ReadFile;
using test::WriteFile;

// The x87 control word and MXCSR without its raised flags (bits 0-5).
struct Settings {
  fpu_control_t x87;
  unsigned int mxcsr;
};

constexpr unsigned int kMxcsrFlags = 0x3F;
constexpr unsigned int kMxcsrDefault = 0x1F80;  // every exception masked, to nearest, denormals kept

Settings Current() {
  fpu_control_t cw = 0;
  _FPU_GETCW(cw);
  return {cw, _mm_getcsr() & ~kMxcsrFlags};
}

void Set(const Settings& s) {
  // No flag may be pending where a setting unmasks its exception.
  std::feclearexcept(FE_ALL_EXCEPT);
  fpu_control_t cw = s.x87;
  _FPU_SETCW(cw);
  _mm_setcsr(s.mxcsr);
}

// Puts the test program's own settings back, whatever a case left.
class KeepsTheTestsSettings {
 public:
  KeepsTheTestsSettings() : saved_(Current()) {}
  ~KeepsTheTestsSettings() { Set(saved_); }
  KeepsTheTestsSettings(const KeepsTheTestsSettings&) = delete;
  KeepsTheTestsSettings& operator=(const KeepsTheTestsSettings&) = delete;

 private:
  Settings saved_;
};

// What the units do, seen in sums whose rounding tells the setting apart.
struct Arithmetic {
  bool x87At64Bits;        // 1 + 2^-63 is not 1
  bool x87ToNearest;       // 1 + 3/4 of a unit rounds up, 1 + 1/4 down, both signs
  bool sseToNearest;       // the same at 53 bits
  bool sseKeepsDenormals;  // DBL_MIN / 4 is not flushed to zero
  bool sseReadsDenormals;  // the smallest denormal times 4 is not read as 0 times 4
  bool operator==(const Arithmetic&) const = default;
};

Arithmetic Observe() {
  volatile long double one = 1, unit = 0x1p-63L, most = 0x3p-65L, least = 0x1p-65L;
  volatile long double e1 = one + unit, n1 = one + most, n2 = one + least, n3 = -one - most;
  volatile double d1 = 1, dMost = 0x3p-54, dLeast = 0x1p-54;
  volatile double s1 = d1 + dMost, s2 = d1 + dLeast, s3 = -d1 - dMost;
  volatile double smallest = std::numeric_limits<double>::min(), four = 4;
  volatile double denormal = std::numeric_limits<double>::denorm_min();
  volatile double flushed = smallest / four, read = denormal * four;
  return {
      e1 - one == 0x1p-63L,
      n1 == 1 + 0x1p-63L && n2 == 1 && n3 == -1 - 0x1p-63L,
      s1 == 1 + 0x1p-52 && s2 == 1 && s3 == -1 - 0x1p-52,
      // Bits, not ==: a comparison would read the denormal expected as zero too.
      std::bit_cast<std::uint64_t>(static_cast<double>(flushed)) == std::bit_cast<std::uint64_t>(0x1p-1024),
      std::bit_cast<std::uint64_t>(static_cast<double>(read)) == std::bit_cast<std::uint64_t>(0x1p-1072),
  };
}

constexpr Arithmetic kEngines{true, true, true, true, true};

struct Caller {
  const char* name;
  Settings settings;
};

constexpr fpu_control_t kX87Precision = _FPU_EXTENDED;  // the two precision bits
constexpr fpu_control_t kX87Rounding = _FPU_RC_ZERO;    // the two rounding bits
constexpr fpu_control_t kX87At53Bits = (_FPU_DEFAULT & ~kX87Precision) | _FPU_DOUBLE;
constexpr unsigned int kSseFastMath = kMxcsrDefault | _MM_FLUSH_ZERO_ON | _MM_DENORMALS_ZERO_ON;

const std::vector<Caller> kCallers = {
    {"x87 at 53 bits, as a -mpc64 link starts it", {kX87At53Bits, kMxcsrDefault}},
    {"x87 at 24 bits rounding upward", {(_FPU_DEFAULT & ~kX87Precision) | _FPU_SINGLE | _FPU_RC_UP, kMxcsrDefault}},
    {"x87 rounding toward zero", {_FPU_DEFAULT | _FPU_RC_ZERO, kMxcsrDefault}},
    {"SSE flushing denormals and reading them as zero, as a -ffast-math link starts it",
     {_FPU_DEFAULT, kSseFastMath}},
    {"SSE rounding downward", {_FPU_DEFAULT, kMxcsrDefault | _MM_ROUND_DOWN}},
    {"both units off", {kX87At53Bits | _FPU_RC_DOWN, kSseFastMath | _MM_ROUND_UP}},
};

// The engine's settings under a caller's: precision and rounding of the x87
// unit, rounding and the denormal modes of SSE set, every other bit (the
// exception masks) the caller's.
Settings EnginesUnder(const Settings& caller) {
  return {static_cast<fpu_control_t>((caller.x87 & ~(kX87Precision | kX87Rounding)) | _FPU_EXTENDED | _FPU_RC_NEAREST),
          caller.mxcsr & ~(_MM_FLUSH_ZERO_ON | _MM_DENORMALS_ZERO_ON | _MM_ROUND_MASK)};
}

TEST(EngineArithmetic, SetsWhatTheEngineAssumesAndGivesTheCallersSettingsBack) {
  KeepsTheTestsSettings keep;
  ASSERT_TRUE(Observe() == kEngines) << "the test program starts in the engine's arithmetic";
  std::vector<Caller> callers = kCallers;
  // A caller that unmasks an exception keeps it unmasked in the run.
  callers.push_back({"both units off, invalid operations unmasked in both",
                     {(kX87At53Bits | _FPU_RC_DOWN) & ~_FPU_MASK_IM, (kSseFastMath | _MM_ROUND_UP) & ~_MM_MASK_INVALID}});
  for (const Caller& c : callers) {
    Set(c.settings);
    const Arithmetic before = Observe();
    Arithmetic inside{};
    Settings insideSettings{};
    {
      const EngineArithmetic arithmetic;
      inside = Observe();
      insideSettings = Current();
    }
    const Settings after = Current();
    Set({_FPU_DEFAULT, kMxcsrDefault});
    EXPECT_FALSE(before == kEngines) << c.name << ": the setting changes no sum";
    EXPECT_TRUE(inside == kEngines) << c.name;
    EXPECT_EQ(insideSettings.x87, EnginesUnder(c.settings).x87) << c.name;
    EXPECT_EQ(insideSettings.mxcsr, EnginesUnder(c.settings).mxcsr) << c.name;
    EXPECT_EQ(after.x87, c.settings.x87) << c.name;
    EXPECT_EQ(after.mxcsr, c.settings.mxcsr) << c.name;
  }
}

// An exception that leaves the run gives the caller's settings back too, and
// a flag that the run raised stays raised (the x87 word and the SSE word keep
// their flags apart from their settings).
TEST(EngineArithmetic, AnExceptionGivesTheSettingsBackAndRaisedFlagsStay) {
  KeepsTheTestsSettings keep;
  const Settings caller{kX87At53Bits, kSseFastMath};
  Set(caller);
  unsigned int sseFlags = 0;
  int flags = 0;
  try {
    const EngineArithmetic arithmetic;
    volatile double one = 1, zero = 0;
    volatile double q = one / zero;
    static_cast<void>(q);
    throw EZeroDivide();
  } catch (const EZeroDivide&) {
    sseFlags = _mm_getcsr() & kMxcsrFlags;
    flags = std::fetestexcept(FE_ALL_EXCEPT);
  }
  const Settings after = Current();
  Set({_FPU_DEFAULT, kMxcsrDefault});
  EXPECT_EQ(after.x87, caller.x87);
  EXPECT_EQ(after.mxcsr, caller.mxcsr);
  EXPECT_NE(sseFlags & _MM_EXCEPT_DIV_ZERO, 0u);
  EXPECT_NE(flags & FE_DIVBYZERO, 0);
}

enum class Method { Gradient, Simplex, MonteCarlo };

struct RunCase {
  const char* identity;  // the identity guard's stored copy of this run
  Method method;
};

std::set<std::string> FileNames(const std::filesystem::path& dir, const std::set<std::string>& except) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
  for (const std::string& name : except) names.erase(name);
  return names;
}

class EngineArithmeticRunTest : public test::EngineTest {
 protected:
  // NMR11.DAT in this process as svx-run makes it (a progress window that is
  // not shown, the identity guard's Monte Carlo seed), under the caller's settings.
  Settings RunUnder(Engine& e, const Settings& caller, Method method) {
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) std::filesystem::remove_all(entry);
    WriteFile(file("NMR11.DAT"), ReadFile(std::string(SVX_TEST_DATA_DIR) + "/NMR11.DAT"));
    WriteFile(file("IN.IN"), "NMR11.DAT\r\nCURRENT.OUT\r\n");
    host_.FitFormPresent = true;
    host_.FixedSeed = true;
    host_.Seed = 1;
    e.SelectedInputFile = "NMR11.DAT";
    e.SelectedOutputFile = "CURRENT.OUT";
    e.DeltaRF = 1e-6F;
    KeepsTheTestsSettings keep;
    Set(caller);
    switch (method) {
      case Method::Gradient: RunGradient(e); break;
      case Method::Simplex: RunSimplex(e); break;
      case Method::MonteCarlo: RunMonteCarlo(e); break;
    }
    return Current();
  }
};

// A method that fits nothing and sees the arithmetic of the run; its final
// report, unprotected, can throw out of the driver.
class ObservingMethod : public RunMethod {
 public:
  byte CalcMode() const override { return 7; }
  std::string MethodLine() const override { return "  observing method"; }
  bool Prepare(Engine&) override { return true; }
  void Fit(Engine&) override {
    seen = Observe();
    settings = Current();
  }
  bool FinalReportProtected() const override { return false; }
  void FinalReport(Engine&) override {
    if (throws) throw EInvalidOp();
  }

  Arithmetic seen{};
  Settings settings{};
  bool throws = false;
};

TEST_F(EngineArithmeticRunTest, TheDriverComputesInTheEnginesArithmeticAndGivesTheCallersBackOnEveryWayOut) {
  WriteFile(file("NMR11.DAT"), ReadFile(std::string(SVX_TEST_DATA_DIR) + "/NMR11.DAT"));
  WriteFile(file("IN.IN"), "NMR11.DAT\r\nCURRENT.OUT\r\n");
  KeepsTheTestsSettings keep;
  for (const bool throws : {false, true}) {
    for (const Caller& c : kCallers) {
      const std::string what = std::string(c.name) + (throws ? ", the report throwing" : "");
      ObservingMethod method;
      method.throws = throws;
      Set(c.settings);
      if (throws) {
        EXPECT_THROW(RunDriver(E, method), EInvalidOp) << what;
        CloseAllFiles(E);
      } else {
        RunDriver(E, method);
      }
      const Settings after = Current();
      Set({_FPU_DEFAULT, kMxcsrDefault});
      EXPECT_TRUE(method.seen == kEngines) << what;
      EXPECT_EQ(method.settings.x87, EnginesUnder(c.settings).x87) << what;
      EXPECT_EQ(method.settings.mxcsr, EnginesUnder(c.settings).mxcsr) << what;
      EXPECT_EQ(after.x87, c.settings.x87) << what;
      EXPECT_EQ(after.mxcsr, c.settings.mxcsr) << what;
    }
  }
  EXPECT_TRUE(host_.Boxes.empty()) << host_.Boxes.front().Text;
}

// Each method's run of NMR11.DAT under every caller's settings writes every
// file as the identity guard has stored it (time lines masked), and the
// caller has its settings back after the run.
TEST_F(EngineArithmeticRunTest, EveryMethodWritesTheDefaultDigitsUnderEveryCallersSettings) {
  const std::filesystem::path identity = std::string(SVX_TEST_DATA_DIR) + "/../identity/expected";
  const RunCase runs[] = {
      {"NMR11-gradient", Method::Gradient},
      {"NMR11-simplex", Method::Simplex},
      {"NMR11-montecarlo", Method::MonteCarlo},
  };
  for (const RunCase& r : runs) {
    for (const Caller& c : kCallers) {
      const std::string what = std::string(r.identity) + ", " + c.name;
      auto owner = std::make_unique<Engine>();
      Engine& e = *owner;
      e.Host = &host_;
      host_.Boxes.clear();
      const Settings after = RunUnder(e, c.settings, r.method);
      EXPECT_EQ(after.x87, c.settings.x87) << what;
      EXPECT_EQ(after.mxcsr, c.settings.mxcsr) << what;
      EXPECT_EQ(e.ErrCode, 0) << what;
      EXPECT_EQ(e.StageIncomplete, 0) << what;
      EXPECT_TRUE(host_.Boxes.empty()) << what << ": " << host_.Boxes.front().Text;
      // The stored copy holds the run's log (exit status 0, no message: the checks above) and no inputs.
      EXPECT_EQ(FileNames(dir_.path(), {"IN.IN", "NMR11.DAT"}), FileNames(identity / r.identity, {"svx-run.log"}))
          << what;
      for (const std::string& name : FileNames(identity / r.identity, {"svx-run.log"})) {
        if (!std::filesystem::exists(file(name))) continue;
        EXPECT_EQ(test::MaskTimeLines(ReadFile(file(name))), ReadFile((identity / r.identity / name).string()))
            << what << ": " << name;
      }
    }
  }
}

}  // namespace
}  // namespace svx

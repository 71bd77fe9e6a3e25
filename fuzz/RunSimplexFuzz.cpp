// libFuzzer target: arbitrary bytes as the input file that "IN.IN" names, one
// simplex run with SingleStep (one calculation, no fit) on one Engine for the
// whole process, as the workbench keeps it. After every run all engine files
// must be closed or closable by CloseAllFiles, the input file unchanged, and a
// known good run right after it must succeed.
//
// The kind of input follows its first line, as a user would have named it: a
// number makes it a DAT file, anything else an SQD file.
//
// Exceptions of the platform's classes may leave a run: the run command shows
// them and closes the files. With SVX_FUZZ_ESCAPES=abort in the environment
// those that the run command has no message of its own for (they would reach
// the application's default error box) are findings too. Any other exception
// is always a finding.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "FuzzSupport.h"
#include "NumText.h"
#include "PLEX_EQ.h"

namespace svx::fuzz {
namespace {

// Inputs beyond this many bytes are not run: the point counts stay small, so
// that a run without a fit takes milliseconds.
constexpr std::size_t kMaxInput = 4096;

class RunHost : public CountingHost {
 public:
  using CountingHost::CountingHost;
  // Whole runs also show the driver's information boxes.
  MsgResult ShowMessage(const MessageBoxRequest& request) override {
    ++Boxes;
    Require(request.Text.size() <= 1000, "an unreasonably long box text");
    Last = request;
    return MsgResult::Ok;
  }
};

struct Fixture {
  PrivateFolder dir;
  RunHost host{dir.path().string()};
  std::unique_ptr<Engine> engine = std::make_unique<Engine>();
  int home = -1;  // the folder libFuzzer started in, for its own files
  bool escapesAbort = false;
  // The example system that comes with the program: it must run after any input.
  std::string good = ReadBytes(SVX_FUZZ_GOOD_INPUT);

  Fixture() {
    engine->Host = &host;
    home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Require(home >= 0, "cannot keep the starting folder");
    const char* escapes = std::getenv("SVX_FUZZ_ESCAPES");
    escapesAbort = escapes != nullptr && std::string(escapes) == "abort";
  }
};

// Writes the input and "IN.IN", runs, and tells whether the run succeeded.
// Leaves the working folder in the private folder.
bool Run(Fixture& fx, const std::string& inputName, const std::uint8_t* data, std::size_t size) {
  Engine& E = *fx.engine;
  WriteBytes(fx.dir.file(inputName), data, size);
  const std::string control = inputName + "\r\nFUZZ.OUT\r\n";
  WriteBytes(fx.dir.file("IN.IN"), reinterpret_cast<const std::uint8_t*>(control.data()), control.size());
  E.SelectedInputFile = inputName;
  E.SelectedOutputFile = "FUZZ.OUT";
  E.SingleStep = 1;
  E.OneByOne = 0;
  E.CancelRequested = 0;
  E.DeltaRF = 1e-6f;
  fx.host.Boxes = 0;
  Require(::chdir(fx.dir.path().c_str()) == 0, "cannot enter the private folder");
  bool escaped = false;
  try {
    RunSimplex(E);
  } catch (const EInvalidOp&) {
    escaped = true;
  } catch (const EDivByZero&) {
    escaped = true;
  } catch (const ERangeError&) {
    escaped = true;
  } catch (const EOverflow&) {
    escaped = true;
  } catch (const EExternalException&) {
    escaped = true;
  } catch (const Exception& e) {
    if (fx.escapesAbort) Fail(std::string("left the run: ") + typeid(e).name() + ": " + e.what());
    escaped = true;
  } catch (const std::exception& e) {
    Fail(std::string("exception of no platform class left the run: ") + typeid(e).name() + ": " + e.what());
  } catch (...) {
    Fail("exception of no standard class left the run");
  }
  const bool succeeded = !escaped && E.ErrCode == 0 && E.StageIncomplete == 0;
  if (!escaped && !succeeded) Require(fx.host.Boxes > 0, "a failed run without a message");
  // The run command closes the files after a run that failed or was left by an exception.
  CloseAndRequireClosed(E);
  RequireUnchanged(fx.dir.file(inputName), data, size);
  return succeeded;
}

// The system count of a DAT input; false when the first line is no number.
bool SystemCount(const std::uint8_t* data, std::size_t size, integer& count) {
  std::string line;
  for (std::size_t i = 0; i < size && data[i] != '\r' && data[i] != '\n'; ++i) {
    line.push_back(static_cast<char>(data[i]));
  }
  const std::string::size_type slash = line.find('/');
  if (slash != std::string::npos) line.erase(slash);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return ValInt(line, count) == 0;
}

}  // namespace
}  // namespace svx::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace svx::fuzz;
  if (size > kMaxInput) return -1;
  static Fixture fx;
  const auto* good = reinterpret_cast<const std::uint8_t*>(fx.good.data());
  const std::size_t goodSize = fx.good.size();
  static const bool ready = Run(fx, "GOOD.DAT", good, goodSize);
  Require(ready, "the known good system does not run");

  // Any count: a run ends at the first system that the file does not hold.
  svx::integer systems = 0;
  const bool dat = SystemCount(data, size, systems);
  Run(fx, dat ? "INPUT.DAT" : "INPUT.SQD", data, size);
  Require(Run(fx, "GOOD.DAT", good, goodSize), "the run after this input fails");
  Require(::fchdir(fx.home) == 0, "cannot return to the starting folder");
  return 0;
}

// What the fuzz targets share: a private folder made once per process,
// a host that counts the boxes, the exception classes that the run driver ends
// a run on, and the checks that every input must pass whatever it holds.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <typeinfo>
#include <unistd.h>
#include <utility>

#include "Errors.h"
#include "Model.h"

namespace svx::fuzz {

// The private folder of this process, removed also when a finding ends it.
inline std::filesystem::path& FolderToRemove() {
  static std::filesystem::path folder;
  return folder;
}

[[noreturn]] inline void Fail(const std::string& what) {
  std::fprintf(stderr, "FUZZ FINDING: %s\n", what.c_str());
  std::fflush(stderr);
  std::error_code ec;
  if (!FolderToRemove().empty()) std::filesystem::remove_all(FolderToRemove(), ec);
  std::abort();
}

inline void Require(bool ok, const std::string& what) {
  if (!ok) Fail(what);
}

// A folder of this process only, removed when the process ends normally.
class PrivateFolder {
 public:
  PrivateFolder() {
    std::string pattern = (Base() / "svx-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) Fail("cannot make the private folder");
    path_ = pattern;
    FolderToRemove() = path_;
  }
  ~PrivateFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  std::string file(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  // Memory-backed when there is such a folder: every input is written and read back.
  static std::filesystem::path Base() {
    if (std::getenv("TMPDIR") == nullptr && ::access("/dev/shm", W_OK | X_OK) == 0) return "/dev/shm";
    return std::filesystem::temp_directory_path();
  }

  std::filesystem::path path_;
};

inline void WriteBytes(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) Fail("cannot write " + path);
  if (size > 0 && std::fwrite(data, 1, size, f) != size) Fail("cannot write " + path);
  if (std::fclose(f) != 0) Fail("cannot close " + path);
}

inline std::string ReadBytes(const std::string& path) {
  std::string s;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) Fail("cannot read " + path);
  char buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
  std::fclose(f);
  return s;
}

// The input file is read, never written.
inline void RequireUnchanged(const std::string& path, const std::uint8_t* data, std::size_t size) {
  const std::string now = ReadBytes(path);
  Require(now.size() == size && (size == 0 || now.compare(0, size, reinterpret_cast<const char*>(data), size) == 0),
          "the input file was changed");
}

// Counts the boxes and keeps the last; every box is a reader's error box.
class CountingHost : public EngineHost {
 public:
  explicit CountingHost(std::string folder) : folder_(std::move(folder)) {}

  MsgResult ShowMessage(const MessageBoxRequest& request) override {
    ++Boxes;
    Require(!request.Text.empty(), "an empty message box");
    Require(request.Text.size() <= 255, "a box text longer than 255 characters: " + request.Text);
    Require(request.Kind == MsgKind::Error && request.Buttons == MsgButtons::Ok,
            "a reader box that is not an error box with OK: " + request.Text);
    Last = request;
    return MsgResult::Ok;
  }
  std::string ProgramFolder() const override { return folder_; }

  int Boxes = 0;
  MessageBoxRequest Last;

 private:
  std::string folder_;
};

// How a reader call ended.
enum class Ending { Returned, DriverHandles };

// Calls the reader; the five classes that the run driver's input phase
// handles end the run cleanly, anything else leaving the reader is a finding.
template <class Reader>
Ending CallReader(Reader reader) {
  try {
    reader();
    return Ending::Returned;
  } catch (const EInvalidOp&) {
  } catch (const EInOutError&) {
  } catch (const EConvertError&) {
  } catch (const EOverflow&) {
  } catch (const EExternalException&) {
  } catch (const std::exception& e) {
    Fail(std::string("exception the run driver does not handle: ") + typeid(e).name() + ": " + e.what());
  } catch (...) {
    Fail("exception of no standard class left the reader");
  }
  return Ending::DriverHandles;
}

// A reader that returns has either read the system or shown its error box.
inline void RequireReaderOutcome(const Engine& E, const CountingHost& host,
                                 std::initializer_list<const char*> captions) {
  if (E.ErrCode == 0 && E.StageIncomplete == 0) return;
  Require(E.ErrCode == 1 && E.StageIncomplete == 1,
          "the reader returned with ErrCode " + std::to_string(E.ErrCode) + " and StageIncomplete " +
              std::to_string(E.StageIncomplete));
  Require(host.Boxes > 0, "the reader failed without a message box");
  bool known = false;
  for (const char* c : captions) known = known || host.Last.Caption == c;
  Require(known, "the reader's last box has the caption '" + host.Last.Caption + "'");
}

// What the run command does after a failed run: every engine file closed.
inline void CloseAndRequireClosed(Engine& E) {
  try {
    CloseAllFiles(E);
  } catch (const std::exception& e) {
    Fail(std::string("CloseAllFiles raised ") + e.what());
  }
  const TextFile* files[] = {&E.InFile, &E.OutFile, &E.EchoFile, &E.TtcFile,
                             &E.PfpFile, &E.RacFile, &E.CurOutFile};
  for (const TextFile* f : files) Require(!f->IsOpen(), "CloseAllFiles left '" + f->Name() + "' open");
}

inline void RequireFinite(extended x, const std::string& what) {
  Require(std::isfinite(x), what + " is not finite after a successful read");
}

}  // namespace svx::fuzz

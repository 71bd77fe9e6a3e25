// Shared test fixtures: a fresh Engine with a recording host in a temporary
// program folder, and small file helpers.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Model.h"

namespace svx::test {

// A temporary folder that is removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);

// The lines of a file's text, each ended by CR LF; text after the last CR LF
// (a line without its CR LF) fails the test.
std::vector<std::string> CrlfLines(const std::string& text);

// How often `what` stands in `text` (overlapping places count).
std::size_t CountOf(const std::string& text, const std::string& what);

// Replaces every LF that is not already preceded by CR with CR LF.
std::string Crlf(const std::string& text);

// Puts something that is not a regular file at `path`: "fifo", "socket",
// "folder", or a symbolic link to the device named (such as "/dev/zero").
void MakeNotAFile(const std::string& kind, const std::string& path);

// Runs `body` in a child process and gives back its text (an exception's
// message when it throws), or nothing when the child has not finished within
// `seconds`: it is then killed, so that an open that waits fails its test
// instead of holding it.
std::optional<std::string> InChildWithin(int seconds, const std::function<std::string()>& body);

// Every test gets its own Engine, host and program folder, which is also the
// working folder while the test runs.
class EngineTest : public ::testing::Test {
 protected:
  EngineTest();
  ~EngineTest() override;

  std::string file(const std::string& name) const { return dir_.file(name); }

  TempDir dir_;
  RecordingHost host_;
  std::unique_ptr<Engine> engine_;
  Engine& E;

 private:
  std::filesystem::path oldCwd_;
};

}  // namespace svx::test

// A small file system of its own (tmpfs) mounted over a test's folder, to see
// what the workbench's writes do when the disk is full or read-only. Mounting
// needs root, which the tests and CI have; without it a test skips and says why.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace svx::test {

class SmallFileSystem {
 public:
  // Mounts a file system of `size` bytes over the folder `at`, which stays the
  // working folder when it was.
  explicit SmallFileSystem(std::filesystem::path at, std::size_t size = 64 * 1024);
  ~SmallFileSystem();
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool Mounted() const { return mounted_; }
  // Why nothing was mounted.
  const std::string& Why() const { return why_; }

  // Takes the free room with a file of its own until no more than `left`
  // bytes are free (0: the disk is full).
  void Fill(std::size_t left = 0);
  std::size_t Free() const;
  // Makes the whole file system read-only.
  void MakeReadOnly();
  // The folder's entries by name, sorted, without the filling file.
  std::vector<std::string> Names() const;

 private:
  std::filesystem::path at_;
  std::size_t size_;
  bool mounted_ = false;
  bool wasWorkingFolder_ = false;
  std::string why_;
};

// Skips the test, with the reason, where no small file system can be mounted.
#define SVX_NEEDS_SMALL_FILE_SYSTEM(fs) \
  if (!(fs).Mounted()) GTEST_SKIP() << (fs).Why()

}  // namespace svx::test

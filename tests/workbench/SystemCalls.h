// The system calls by which files are replaced, as the code under test makes
// them: rename, link, fsync, fallocate and pwrite of this test program come
// here before the C library's, so that a test sees each call, in order, and
// can make one fail as a disk or a file system would.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace svx::test {

struct SystemCall {
  enum class Kind { Rename, Link, Fsync, Fallocate, Pwrite };
  Kind What;
  std::string Path;    // the file or folder (of a descriptor, as /proc names it)
  std::string To;      // rename and link: the new name
  int Fd = -1;         // fsync, fallocate and pwrite: the descriptor
  std::size_t Count = 0;  // pwrite: the bytes to write (Before may make it fewer)
  int Result = 0;      // after the call: 0, or the error code
};

// Installs itself for its lifetime.
class SystemCallWatch {
 public:
  SystemCallWatch();
  ~SystemCallWatch();
  SystemCallWatch(const SystemCallWatch&) = delete;
  SystemCallWatch& operator=(const SystemCallWatch&) = delete;

  // Before each call: an error code makes the call fail with it, unmade; 0
  // lets it through.
  std::function<int(SystemCall&)> Before;
  // After each call, made or failed.
  std::function<void(const SystemCall&)> After;
  // Every call seen, in order.
  std::vector<SystemCall> Calls;

  // The calls of one kind.
  std::vector<SystemCall> Of(SystemCall::Kind what) const;
};

}  // namespace svx::test

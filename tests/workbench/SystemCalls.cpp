/*
 * Replaces rename, link, fsync, fallocate and pwrite for the whole process with functions that
 * pass each call on to the next definition in symbol lookup. While a SystemCallWatch exists, each
 * such call is first offered to its Before, which may refuse it with an errno. The call is then
 * recorded in Calls and handed to After. The global pointer holds only the most recently
 * constructed watch, and destroying any watch ends all watching.
 */
#include "SystemCalls.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace svx::test {
namespace {

SystemCallWatch* watch = nullptr;
// A call made by a watcher's own code is not watched again.
thread_local bool inWatcher = false;

template <class Fn>
Fn Real(const char* name) {
  void* symbol = ::dlsym(RTLD_NEXT, name);
  Fn fn;
  // A cast cannot portably turn the object pointer from dlsym into a function pointer, so its
  // bytes are copied, with the sizes checked to be equal.
  static_assert(sizeof fn == sizeof symbol);
  std::memcpy(&fn, &symbol, sizeof fn);
  return fn;
}

std::string PathOf(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[PATH_MAX];
  // readlink writes no terminating zero, so the returned length bounds the string; a descriptor it
  // cannot resolve gives an empty path.
  const ssize_t n = ::readlink(link, path, sizeof path - 1);
  return n < 0 ? std::string() : std::string(path, static_cast<std::size_t>(n));
}

// The call through the watch: `make` makes it and gives its result (-1 with
// errno for a failure).
template <class Result, class Make>
Result Watched(SystemCall call, Make make) {
  // Without a watch, or inside the watcher's own hooks, the call goes straight through and is not
  // recorded.
  if (watch == nullptr || inWatcher) return make(call);
  inWatcher = true;
  const int refused = watch->Before ? watch->Before(call) : 0;
  inWatcher = false;
  Result result;
  // A nonzero value from Before refuses the call: the real function never runs, the result is -1,
  // and that value is recorded and left in errno.
  if (refused != 0) {
    result = -1;
    call.Result = refused;
  } else {
    result = make(call);
    call.Result = result < 0 ? errno : 0;
  }
  // errno is saved before recording and After, which may change it, and restored just before
  // returning.
  const int code = errno;
  inWatcher = true;
  watch->Calls.push_back(call);
  if (watch->After) watch->After(call);
  inWatcher = false;
  errno = refused != 0 ? refused : code;
  return result;
}

SystemCall NamedCall(SystemCall::Kind what, const char* from, const char* to) {
  SystemCall call{what, from != nullptr ? from : "", to != nullptr ? to : ""};
  return call;
}

SystemCall DescriptorCall(SystemCall::Kind what, int fd) {
  // The path is looked up before the real call is made.
  SystemCall call{what, PathOf(fd), {}};
  call.Fd = fd;
  return call;
}

}  // namespace

SystemCallWatch::SystemCallWatch() { watch = this; }
SystemCallWatch::~SystemCallWatch() { watch = nullptr; }

std::vector<SystemCall> SystemCallWatch::Of(SystemCall::Kind what) const {
  std::vector<SystemCall> calls;
  for (const SystemCall& c : Calls) {
    if (c.What == what) calls.push_back(c);
  }
  return calls;
}

}  // namespace svx::test

using svx::test::SystemCall;

extern "C" int rename(const char* from, const char* to) noexcept {
  static const auto real = svx::test::Real<int (*)(const char*, const char*)>("rename");
  return svx::test::Watched<int>(svx::test::NamedCall(SystemCall::Kind::Rename, from, to),
                                 [&](const SystemCall&) { return real(from, to); });
}

extern "C" int link(const char* from, const char* to) noexcept {
  static const auto real = svx::test::Real<int (*)(const char*, const char*)>("link");
  return svx::test::Watched<int>(svx::test::NamedCall(SystemCall::Kind::Link, from, to),
                                 [&](const SystemCall&) { return real(from, to); });
}

extern "C" int fsync(int fd) {
  static const auto real = svx::test::Real<int (*)(int)>("fsync");
  return svx::test::Watched<int>(svx::test::DescriptorCall(SystemCall::Kind::Fsync, fd),
                                 [&](const SystemCall&) { return real(fd); });
}

extern "C" int fallocate(int fd, int mode, off_t offset, off_t length) {
  static const auto real = svx::test::Real<int (*)(int, int, off_t, off_t)>("fallocate");
  return svx::test::Watched<int>(svx::test::DescriptorCall(SystemCall::Kind::Fallocate, fd),
                                 [&](const SystemCall&) { return real(fd, mode, offset, length); });
}

extern "C" ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  static const auto real = svx::test::Real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  SystemCall call = svx::test::DescriptorCall(SystemCall::Kind::Pwrite, fd);
  call.Count = count;
  // The real write takes its count from the call that Watched hands over, not from the argument.
  return svx::test::Watched<ssize_t>(call, [&](const SystemCall& c) { return real(fd, buffer, c.Count, offset); });
}

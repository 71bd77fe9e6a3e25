/*
 * Mounts a tmpfs of a set size over a folder for the object's lifetime, so a test can make that
 * folder full or read-only. The constructor mounts it and, on failure, records the reason in why_
 * instead of throwing. The destructor detaches the mount. Fill, MakeReadOnly, Free and Names all
 * act on the mounted folder, so they are meaningful only while Mounted() is true.
 */
#include "SmallFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace svx::test {

namespace {

constexpr char kFiller[] = "FILLER";

std::string Options(std::size_t size) { return "size=" + std::to_string(size) + ",mode=0777"; }

}  // namespace

SmallFileSystem::SmallFileSystem(std::filesystem::path at, std::size_t size) : at_(std::move(at)), size_(size) {
  std::error_code ec;
  // When the working folder cannot be read, this yields false, so the folder is then never entered
  // or left.
  wasWorkingFolder_ = std::filesystem::equivalent(std::filesystem::current_path(ec), at_, ec);
  if (::mount("tmpfs", at_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, Options(size_).c_str()) != 0) {
    why_ = std::string("a small file system cannot be mounted here (mount: ") + std::strerror(errno) +
           "); the tests mount one as root";
    return;
  }
  mounted_ = true;
  // The working folder is the one under the mount until it is entered again.
  if (wasWorkingFolder_) std::filesystem::current_path(at_);
}

SmallFileSystem::~SmallFileSystem() {
  if (!mounted_) return;
  // The working folder is left before detaching and entered again afterwards, so it ends on the
  // folder beneath the mount.
  if (wasWorkingFolder_) std::filesystem::current_path("/");
  ::umount2(at_.c_str(), MNT_DETACH);
  if (wasWorkingFolder_) std::filesystem::current_path(at_);
}

std::size_t SmallFileSystem::Free() const {
  struct statvfs st {};
  if (::statvfs(at_.c_str(), &st) != 0) return 0;
  // Free room is the available blocks times the fragment size; a failed statvfs gives 0, which
  // also ends Fill's loop.
  return static_cast<std::size_t>(st.f_bavail) * st.f_frsize;
}

void SmallFileSystem::Fill(std::size_t left) {
  const int fd = ::open((at_ / kFiller).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  const std::string block(512, '\0');
  while (Free() > left) {
    // Each write asks for no more than the excess over left. A failed or empty write, as on a full
    // disk, ends the loop.
    const std::size_t want = std::min(block.size(), Free() - left);
    if (::write(fd, block.data(), want) <= 0) break;
  }
  ::close(fd);
  EXPECT_LE(Free(), left) << "the file system did not fill";
}

void SmallFileSystem::MakeReadOnly() {
  ASSERT_EQ(::mount("tmpfs", at_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                    Options(size_).c_str()),
            0)
      << std::strerror(errno);
}

std::vector<std::string> SmallFileSystem::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(at_)) {
    const std::string name = entry.path().filename().string();
    if (name != kFiller) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace svx::test

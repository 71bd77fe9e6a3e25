/*
 * Lowers the effective group and user to kNobody while the process runs as root, and restores root
 * when that object ends. Give and InLockedFolder hand a folder and its file to kNobody and then
 * take the folder's write rights away. Give acts only while the effective user is root, so
 * InLockedFolder has to run before a PlainUser is made.
 */
#include "PlainUser.h"

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace svx::test {

PlainUser::PlainUser() : wasRoot_(::geteuid() == 0) {
  if (!wasRoot_) return;
  // The group is changed first: once the effective user is no longer root, setegid would be
  // refused.
  switched_ = ::setegid(kNobody) == 0 && ::seteuid(kNobody) == 0;
  if (!switched_) why_ = std::string("the user cannot be changed here (") + std::strerror(errno) + ")";
  // The change of user hides /proc/self from the process, where the watched
  // calls name their files.
  if (switched_) ::prctl(PR_SET_DUMPABLE, 1);
}

PlainUser::~PlainUser() {
  if (!wasRoot_) return;
  // Root comes back first, since only then may the effective group return to 0.
  EXPECT_EQ(::seteuid(0), 0);
  EXPECT_EQ(::setegid(0), 0);
}

void PlainUser::Give(const std::string& path) {
  if (::geteuid() == 0) {
    EXPECT_EQ(::chown(path.c_str(), kNobody, kNobody), 0) << path;
  }
}

std::string InLockedFolder(const std::string& folder, const std::string& name,
                           const std::function<void(const std::string&)>& make) {
  const std::string path = folder + "/" + name;
  std::filesystem::create_directory(folder);
  make(path);
  PlainUser::Give(folder);
  PlainUser::Give(path);
  ::chmod(folder.c_str(), 0555);
  return path;
}

}  // namespace svx::test

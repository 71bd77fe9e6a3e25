// A folder that takes no new file, as a user without an administrator's
// rights meets it (the tests run as root, to whom every folder is open): the
// user, and the folder handed over to that user.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace svx::test {

// Runs as a user without an administrator's rights for its lifetime, so that a
// folder's missing write right counts.
class PlainUser {
 public:
  static constexpr uid_t kNobody = 65534;
  PlainUser();
  ~PlainUser();
  PlainUser(const PlainUser&) = delete;
  PlainUser& operator=(const PlainUser&) = delete;

  bool Ready() const { return !wasRoot_ || switched_; }
  const std::string& Why() const { return why_; }
  // Hands a file or folder over to the plain user.
  static void Give(const std::string& path);

 private:
  bool wasRoot_;
  bool switched_ = false;
  std::string why_;
};

// The new folder `folder`, which takes no new file from the plain user,
// holding `name` (made by `make`, then handed over to that user); its path.
std::string InLockedFolder(const std::string& folder, const std::string& name,
                           const std::function<void(const std::string&)>& make);

}  // namespace svx::test

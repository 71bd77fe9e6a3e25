#include "RunFiles.h"

#include <cerrno>
#include <climits>
#include <set>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Model.h"
#include "ReportNames.h"
#include "TextFile.h"

namespace svx {

namespace {

// The links the system follows in one lookup before it gives up (ELOOP).
constexpr int kMaxLinks = 40;

// A folder held open for lookups in it; AT_FDCWD stands for the working folder.
class FolderHandle {
 public:
  FolderHandle() = default;
  ~FolderHandle() { Reset(AT_FDCWD); }
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;
  int Get() const { return fd_; }
  void Reset(int fd) {
    if (fd_ != AT_FDCWD) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = AT_FDCWD;
};

// The text of the link `leaf` in `folder`; errno set and false when it cannot be read.
bool ReadLinkAt(int folder, const std::string& leaf, std::string& target) {
  std::string buffer(PATH_MAX, '\0');
  const ssize_t n = ::readlinkat(folder, leaf.c_str(), buffer.data(), buffer.size());
  if (n < 0) return false;
  if (static_cast<std::size_t>(n) >= buffer.size()) {
    errno = ENAMETOOLONG;
    return false;
  }
  target.assign(buffer.data(), static_cast<std::size_t>(n));
  return true;
}

// Opens the existing file as the run will open it, with creation allowed as
// in the run's own open, but never truncated, and closes it again: the error
// code of an open that fails, 0 when it opens.
int TryOpen(const std::string& name, RunFileUse use) {
  const int access = use == RunFileUse::WrittenAndReadAgain ? O_RDWR : O_WRONLY;
  const int fd = OpenRegularFile(name, access | O_CREAT);
  if (fd < 0) return errno != 0 ? errno : EIO;
  ::close(fd);
  return 0;
}

}  // namespace

RewriteTarget FindRewriteTarget(const std::string& name) {
  RewriteTarget target;
  struct stat st {};
  if (name.empty()) {
    target.Error = ENOENT;
    return target;
  }
  // The system's own lookup of the whole name says why it leads nowhere, on
  // whatever road its links take; every name, there or not, is then walked
  // below to the folder it lies in and its name there.
  if (::stat(name.c_str(), &st) != 0 && errno != ENOENT) {
    target.Error = errno;
    return target;
  }
  // Each step opens the folder of the name the way the open would reach it,
  // so that "..", folder links and paths longer than a path may be all
  // resolve as the system resolves them, never by their text.
  FolderHandle folder;
  std::string path = name;
  struct stat leafStat {};
  for (int hop = 0;; ++hop) {
    if (hop > kMaxLinks) {
      target.Error = ELOOP;
      return target;
    }
    const std::string::size_type slash = path.find_last_of('/');
    const std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    const int next = ::openat(folder.Get(), parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (next < 0) {
      target.Error = errno;
      return target;
    }
    folder.Reset(next);
    if (leaf.empty() || leaf == "." || leaf == "..") {
      target.Error = EISDIR;
      return target;
    }
    if (::fstatat(folder.Get(), leaf.c_str(), &leafStat, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) {
        target.Error = errno;
        return target;
      }
      target.Leaf = leaf;
      break;
    }
    if (!S_ISLNK(leafStat.st_mode)) {
      target.Leaf = leaf;
      target.Exists = true;
      target.Dev = leafStat.st_dev;
      target.Ino = leafStat.st_ino;
      break;
    }
    if (!ReadLinkAt(folder.Get(), leaf, path)) {
      target.Error = errno;
      return target;
    }
  }
  struct stat folderStat {};
  if (::fstat(folder.Get(), &folderStat) != 0) {
    target.Error = errno;
    return target;
  }
  target.FolderDev = folderStat.st_dev;
  target.FolderIno = folderStat.st_ino;
  // As the open itself refuses (the read-only attributes), then as the system would.
  if (!OwnerMayWrite(name)) {
    target.WriteError = EACCES;
  } else if (target.Exists ? (leafStat.st_mode & S_IWUSR) == 0 : (folderStat.st_mode & S_IWUSR) == 0) {
    target.WriteError = EACCES;
  } else if (target.Exists ? ::faccessat(folder.Get(), target.Leaf.c_str(), W_OK, 0) != 0
                           : ::faccessat(folder.Get(), ".", W_OK | X_OK, 0) != 0) {
    target.WriteError = errno;
  }
  return target;
}

bool SameSpot(const RewriteTarget& a, const RewriteTarget& b) {
  if (a.Error != 0 || b.Error != 0) return false;
  const bool samePlace =
      a.FolderDev == b.FolderDev && a.FolderIno == b.FolderIno && AnsiUpperCase(a.Leaf) == AnsiUpperCase(b.Leaf);
  return samePlace || (a.Exists && b.Exists && a.Dev == b.Dev && a.Ino == b.Ino);
}

std::string ShownName(const std::string& name) {
  std::string shown;
  for (const char c : name) {
    if (c == '\0') {
      shown += "\\0";
    } else {
      shown += c;
    }
  }
  return shown;
}

bool HoldsNul(const std::string& name) { return name.find('\0') != std::string::npos; }

std::string RunFiles::File::Called() const {
  return (Role != nullptr ? std::string(Role) : "the same file as") + " '" + Name + "'";
}

void RunFiles::Reads(const std::string& name, const char* role) {
  read_.push_back({name, "", RunFileUse::Written, role, FindRewriteTarget(name)});
}

void RunFiles::Writes(const std::string& name, const char* caption, RunFileUse use) {
  written_.push_back({name, caption, use, nullptr, FindRewriteTarget(name)});
}

void RunFiles::WritesBlockFiles(const std::string& selectedOutputFile) {
  std::set<std::string> names;
  for (int b = 1; b <= MaxBlocks; ++b) {
    for (const BlockFileKind& kind : kBlockFileKinds) {
      std::string name = BlockFileName(selectedOutputFile, kind, b);
      if (names.insert(name).second) Writes(name, "Write into File", RunFileUse::Written);
    }
  }
}

std::string RunFiles::Obstacle(const File& file, std::size_t index) const {
  if (HoldsNul(file.Name)) return kNulInName;
  if (!IsRegularOrAbsent(file.Name)) return "it is not a regular file";
  if (file.Spot.Error != 0) return IoReasonText(file.Spot.Error);
  for (const File& other : read_) {
    if (SameSpot(file.Spot, other.Spot)) return "it is " + other.Called();
  }
  for (std::size_t k = 0; k < index; ++k) {
    if (SameSpot(file.Spot, written_[k].Spot)) return "it is " + written_[k].Called();
  }
  if (file.Spot.WriteError != 0) return IoReasonText(file.Spot.WriteError);
  if (file.Spot.Exists) {
    if (const int code = TryOpen(file.Name, file.Use); code != 0) return IoReasonText(code);
  }
  return {};
}

std::optional<RunFileRefusal> RunFiles::FirstRefusal() const {
  for (std::size_t i = 0; i < written_.size(); ++i) {
    const std::string obstacle = Obstacle(written_[i], i);
    if (!obstacle.empty()) {
      return RunFileRefusal{written_[i].Caption, "Cannot create file '" + ShownName(written_[i].Name) + "': " + obstacle, i};
    }
  }
  return std::nullopt;
}

}  // namespace svx

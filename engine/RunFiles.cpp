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

// The open flags of a file the run opens again as `use` says.
int AccessOf(RunFileUse use) { return use == RunFileUse::WrittenAndReadAgain ? O_RDWR : O_WRONLY; }

// Opens the existing file as the run will open it, with creation allowed as
// in the run's own open, but never truncated, and closes it again: the error
// code of an open that fails, 0 when it opens.
int TryOpen(const std::string& name, RunFileUse use) {
  const int fd = OpenRegularFile(name, AccessOf(use) | O_CREAT);
  if (fd < 0) return errno != 0 ? errno : EIO;
  ::close(fd);
  return 0;
}

// Where a rewrite of `name` would write, with `folder` left open on the folder it lies in.
RewriteTarget Resolve(const std::string& name, FolderHandle& folder) {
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

// The test the run makes of a file it made: its read-only attribute (which
// holds for a super-user too), then an open as the run opens it again.
int OpenAgain(int folder, const char* leaf, RunFileUse use) {
  struct stat st {};
  if (::fstatat(folder, leaf, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if ((st.st_mode & S_IWUSR) == 0) return EACCES;
  const int fd = ::openat(folder, leaf, AccessOf(use) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

// A name of the run's own for its trial file; a user's file of that name is
// never touched, since the trial makes its file only where none is.
std::string TrialName(unsigned n) {
  return ".svx-trial-" + std::to_string(::getpid()) + "-" + std::to_string(n);
}
constexpr unsigned kTrialNames = 100;

bool IsAppendOnly(int folder) {
  struct statx sx {};
  return ::statx(folder, "", AT_EMPTY_PATH, 0, &sx) == 0 && (sx.stx_attributes_mask & STATX_ATTR_APPEND) != 0 &&
         (sx.stx_attributes & STATX_ATTR_APPEND) != 0;
}

// An append-only folder takes a new file but lets none be removed, so there
// the trial makes a file without a name, which vanishes when it is closed.
// Where the file system has no such files nothing can be tried.
int TryUnnamedFileIn(int folder, RunFileUse use) {
  const int fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? 0 : errno;
  struct stat st {};
  int code = ::fstat(fd, &st) != 0 ? errno : (st.st_mode & S_IWUSR) == 0 ? EACCES : 0;
  if (code == 0) {
    // Opened again through the system's own link to it, as a name is opened.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const int again = ::open(self.c_str(), AccessOf(use) | O_NONBLOCK | O_CLOEXEC);
    if (again >= 0) {
      ::close(again);
    } else if (errno != ENOENT) {
      code = errno;
    }
  }
  ::close(fd);
  return code;
}

// Makes a file of the run's own in the folder where `name` would be made, as
// the run makes its files, tests it as the run tests them and removes it:
// the error code of the step that refused it, 0 when none did. The folder's
// mode bits do not tell what the umask, a default ACL or the file system give
// a new file; only a file made there shows it.
int TryNewFileBeside(const std::string& name, RunFileUse use) {
  FolderHandle folder;
  const RewriteTarget target = Resolve(name, folder);
  if (target.Error != 0) return target.Error;
  if (IsAppendOnly(folder.Get())) return TryUnnamedFileIn(folder.Get(), use);
  std::string leaf;
  int fd = -1;
  for (unsigned n = 0; fd < 0; ++n) {
    leaf = TrialName(n);
    // The flags and the mode of the run's own creation, so that the umask
    // and the folder's default ACL give the trial file what they give the run's.
    fd = ::openat(folder.Get(), leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || n + 1 == kTrialNames)) return errno;
  }
  struct stat made {};
  const bool known = ::fstat(fd, &made) == 0;
  int code = ::close(fd) != 0 ? errno : 0;
  if (code == 0) code = OpenAgain(folder.Get(), leaf.c_str(), use);
  // Removed whatever refused it, unless another file has taken its name since.
  struct stat now {};
  const bool ours = !known || (::fstatat(folder.Get(), leaf.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                               now.st_dev == made.st_dev && now.st_ino == made.st_ino);
  if (ours && ::unlinkat(folder.Get(), leaf.c_str(), 0) != 0 && code == 0) code = errno;
  return code;
}

}  // namespace

RewriteTarget FindRewriteTarget(const std::string& name) {
  FolderHandle folder;
  return Resolve(name, folder);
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
  // Each folder that gets a new file is tried once, at the first new file of
  // the run there, as the most that is asked of a new file there.
  struct NewFolder {
    dev_t Dev;
    ino_t Ino;
    RunFileUse Use;
    bool Tried;
  };
  std::vector<NewFolder> folders;
  auto folderOf = [&folders](const RewriteTarget& spot) -> NewFolder* {
    for (NewFolder& f : folders) {
      if (f.Dev == spot.FolderDev && f.Ino == spot.FolderIno) return &f;
    }
    return nullptr;
  };
  auto isNew = [](const RewriteTarget& spot) { return spot.Error == 0 && !spot.Exists; };
  for (const File& file : written_) {
    if (!isNew(file.Spot)) continue;
    if (NewFolder* f = folderOf(file.Spot)) {
      if (file.Use == RunFileUse::WrittenAndReadAgain) f->Use = file.Use;
    } else {
      folders.push_back({file.Spot.FolderDev, file.Spot.FolderIno, file.Use, false});
    }
  }
  for (std::size_t i = 0; i < written_.size(); ++i) {
    std::string obstacle = Obstacle(written_[i], i);
    if (obstacle.empty() && isNew(written_[i].Spot)) {
      NewFolder* f = folderOf(written_[i].Spot);
      if (!f->Tried) {
        f->Tried = true;
        if (const int code = TryNewFileBeside(written_[i].Name, f->Use); code != 0) obstacle = IoReasonText(code);
      }
    }
    if (!obstacle.empty()) {
      return RunFileRefusal{written_[i].Caption, "Cannot create file '" + ShownName(written_[i].Name) + "': " + obstacle, i};
    }
  }
  return std::nullopt;
}

}  // namespace svx

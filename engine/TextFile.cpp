#include "TextFile.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Errors.h"

namespace svx {

namespace {
constexpr int kReadPastEnd = 100;
constexpr int kFileNotOpen = 103;
constexpr int kNotForInput = 104;
constexpr int kNotForOutput = 105;

std::string IoMessage(int code, const std::string& name) {
  std::string reason;
  switch (code) {
    case kReadPastEnd: reason = "Read beyond end of file"; break;
    case kFileNotOpen: reason = "File not open"; break;
    case kNotForInput: reason = "File not open for input"; break;
    case kNotForOutput: reason = "File not open for output"; break;
    default: reason = IoReasonText(code); break;
  }
  return "I/O error " + std::to_string(code) + " (" + reason + "): '" + name + "'";
}

bool IsDirectory(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The owner's write bit stands for the read-only attribute of a file or folder,
// so that a read-only file is refused even to a super-user.
bool OwnerMayWrite(const std::string& name) {
  struct stat st {};
  if (::stat(name.c_str(), &st) == 0) return (st.st_mode & S_IWUSR) != 0;
  const std::string::size_type slash = name.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : name.substr(0, slash));
  if (::stat(folder.c_str(), &st) != 0) return true;  // the open reports the missing folder
  return (st.st_mode & S_IWUSR) != 0;
}

int NotARegularFile(const struct stat& st) { return S_ISDIR(st.st_mode) ? EISDIR : kNotARegularFile; }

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
}  // namespace

std::string IoReasonText(int code) {
  return code == kNotARegularFile ? "Not a regular file" : std::strerror(code);
}

bool IsRegularOrAbsent(const std::string& name) {
  struct stat st {};
  // A name that cannot be looked up is left to the open, which says why.
  return ::stat(name.c_str(), &st) != 0 || S_ISREG(st.st_mode);
}

RewriteTarget FindRewriteTarget(const std::string& name) {
  RewriteTarget target;
  struct stat st {};
  // The system's own lookup of the whole name says why it leads nowhere, on
  // whatever road its links take; only a missing last name needs the walk below.
  if (name.empty()) {
    target.Error = ENOENT;
    return target;
  }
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

int OpenRegularFile(const std::string& name, int flags, mode_t mode) {
  // Refused before it is opened: the open of a FIFO waits for its peer, and
  // a device would be read or written without end.
  struct stat st {};
  if (::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    errno = NotARegularFile(st);
    return -1;
  }
  // Never truncated in the open: the name may have changed hands since the
  // test, and only a regular file may be emptied.
  const int fd = ::open(name.c_str(), (flags & ~O_TRUNC) | O_NONBLOCK | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  int code = 0;
  if (::fstat(fd, &st) != 0) {
    code = errno;
  } else if (!S_ISREG(st.st_mode)) {
    code = NotARegularFile(st);
  } else if ((flags & O_TRUNC) != 0 && ::ftruncate(fd, 0) != 0) {
    code = errno;
  } else if (const int status = ::fcntl(fd, F_GETFL); status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    code = errno;
  }
  if (code == 0) return fd;
  ::close(fd);
  errno = code;
  return -1;
}

TextFile::~TextFile() {
  if (file_ != nullptr) std::fclose(file_);
}

void TextFile::Assign(const std::string& name) { name_ = name; }

void TextFile::Fail(int code) const { throw EInOutError(code, IoMessage(code, name_)); }

void TextFile::RequireMode(FileMode mode) const {
  if (mode_ == mode) return;
  if (mode_ == FileMode::Closed) Fail(kFileNotOpen);
  Fail(mode == FileMode::Input ? kNotForInput : kNotForOutput);
}

void TextFile::Open(Access access) {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
    mode_ = FileMode::Closed;
  }
  const bool writes = access != Access::Read;
  if (IsDirectory(name_)) Fail(EISDIR);
  if (writes && !OwnerMayWrite(name_)) Fail(EACCES);
  int flags = writes ? O_WRONLY | O_CREAT : O_RDONLY;
  if (access == Access::Rewrite) flags |= O_TRUNC;
  if (access == Access::Append) flags |= O_APPEND;
  const int fd = OpenRegularFile(name_, flags);
  if (fd < 0) Fail(errno != 0 ? errno : EIO);
  file_ = ::fdopen(fd, writes ? (access == Access::Append ? "ab" : "wb") : "rb");
  if (file_ == nullptr) {
    const int code = errno != 0 ? errno : EIO;
    ::close(fd);
    Fail(code);
  }
  mode_ = writes ? FileMode::Output : FileMode::Input;
}

void TextFile::Rewrite() { Open(Access::Rewrite); }
void TextFile::Reset() { Open(Access::Read); }
void TextFile::Append() { Open(Access::Append); }

void TextFile::Close() {
  if (file_ == nullptr) Fail(kFileNotOpen);
  std::FILE* f = file_;
  file_ = nullptr;
  mode_ = FileMode::Closed;
  if (std::fclose(f) != 0) Fail(errno != 0 ? errno : EIO);
}

bool TextFile::Eof() {
  RequireMode(FileMode::Input);
  const int c = std::getc(file_);
  if (c == EOF) {
    if (std::ferror(file_)) Fail(errno != 0 ? errno : EIO);
    return true;
  }
  std::ungetc(c, file_);
  return false;
}

char TextFile::ReadChar() {
  RequireMode(FileMode::Input);
  const int c = std::getc(file_);
  if (c == EOF) {
    if (std::ferror(file_)) Fail(errno != 0 ? errno : EIO);
    return EofChar;
  }
  return static_cast<char>(c);
}

std::string TextFile::ReadLine() {
  RequireMode(FileMode::Input);
  std::string line;
  for (;;) {
    const int c = std::getc(file_);
    if (c == EOF) {
      if (std::ferror(file_)) Fail(errno != 0 ? errno : EIO);
      break;
    }
    if (c == '\n') break;
    if (c == '\r') {
      const int next = std::getc(file_);
      if (next != '\n' && next != EOF) std::ungetc(next, file_);
      break;
    }
    line.push_back(static_cast<char>(c));
  }
  return line;
}

void TextFile::Write(const std::string& text) {
  RequireMode(FileMode::Output);
  if (text.empty()) return;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) Fail(errno != 0 ? errno : EIO);
}

void TextFile::WriteLn(const std::string& text) {
  Write(text);
  Write("\r\n");
}

}  // namespace svx

/*
 * Opens, reads and writes text files through TextFile, turning every failure into an EInOutError
 * whose message gives the code, its reason and the file name. Open goes through OpenRegularFile,
 * which refuses a name that is no regular file both before and after the open, never blocks in it,
 * and truncates only once the descriptor is known to be regular. The descriptor is then wrapped in
 * a stdio stream, and mode_ records Closed, Input or Output. RequireMode checks mode_ before every
 * read or write.
 */
#include "TextFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Errors.h"

namespace svx {

namespace {
// The codes the class raises itself, beside errno values; for example, code 103 on A.DAT gives
// "I/O error 103 (File not open): 'A.DAT'".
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

// A folder is reported as EISDIR; a FIFO, device or socket as kNotARegularFile.
int NotARegularFile(const struct stat& st) { return S_ISDIR(st.st_mode) ? EISDIR : kNotARegularFile; }

}  // namespace

std::string IoReasonText(int code) {
  return code == kNotARegularFile ? "Not a regular file" : std::strerror(code);
}

bool IsRegularOrAbsent(const std::string& name) {
  struct stat st {};
  // A name that cannot be looked up is left to the open, which says why.
  return ::stat(name.c_str(), &st) != 0 || S_ISREG(st.st_mode);
}

bool OwnerMayWrite(const std::string& name) {
  struct stat st {};
  if (::stat(name.c_str(), &st) == 0) return (st.st_mode & S_IWUSR) != 0;
  const std::string::size_type slash = name.find_last_of('/');
  // The folder is the part before the last slash: "a/b.txt" gives "a", "/x" gives "/", and "x"
  // gives ".".
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : name.substr(0, slash));
  if (::stat(folder.c_str(), &st) != 0) return true;  // the open reports the missing folder
  return (st.st_mode & S_IWUSR) != 0;
}

int OpenRegularFile(const std::string& name, int flags, mode_t mode) {
  // Refused before it is opened: the open of a FIFO waits for its peer, and
  // a device would be read or written without end.
  struct stat st {};
  // A failed stat lets the open go on, so an absent file can still be created.
  if (::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    errno = NotARegularFile(st);
    return -1;
  }
  // Never truncated in the open: the name may have changed hands since the
  // test, and only a regular file may be emptied.
  const int fd = ::open(name.c_str(), (flags & ~O_TRUNC) | O_NONBLOCK | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  int code = 0;
  // Checked again on the descriptor, because the name may now refer to a different file than the
  // one stat saw.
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
  // The code was saved before close, which may overwrite errno.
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
  // A reopen first closes the old stream and marks the file Closed, so a failure below leaves it
  // closed.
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
  // EIO stands in when errno is 0, so Fail never gets code 0.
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
  // The file is marked closed before fclose, so a failed close leaves it closed and the destructor
  // does not close the stream again.
  std::FILE* f = file_;
  file_ = nullptr;
  mode_ = FileMode::Closed;
  if (std::fclose(f) != 0) Fail(errno != 0 ? errno : EIO);
}

bool TextFile::Eof() {
  RequireMode(FileMode::Input);
  // Peeks at one character and pushes it back, so Eof consumes no input.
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
    // A CR ends the line and swallows a following LF; any other character is pushed back, so
    // "a\rb" reads as "a" and then "b".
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

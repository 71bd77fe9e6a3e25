#include "RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Errors.h"

namespace svx {

namespace {

int NotARegularFile(const struct stat& st) { return S_ISDIR(st.st_mode) ? EISDIR : kNotARegularFile; }

}  // namespace

int OpenRegularFile(const QByteArray& native, int flags, mode_t mode) {
  struct stat st {};
  if (::stat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
    errno = NotARegularFile(st);
    return -1;
  }
  // Without O_TRUNC: a name that changed into something else since the test
  // above must not be truncated before fstat has seen it.
  const int fd = ::open(native.constData(), (flags & ~O_TRUNC) | O_NONBLOCK | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  int code = 0;
  if (::fstat(fd, &st) != 0) {
    code = errno;
  } else if (!S_ISREG(st.st_mode)) {
    code = NotARegularFile(st);
  } else if (const int status = ::fcntl(fd, F_GETFL); status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    code = errno;
  } else if ((flags & O_TRUNC) != 0 && ::ftruncate(fd, 0) != 0) {
    code = errno;
  }
  if (code == 0) return fd;
  ::close(fd);
  errno = code;
  return -1;
}

std::optional<QByteArray> ReadWholeFile(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  const int fd = OpenRegularFile(native, O_RDONLY);
  if (fd < 0) return std::nullopt;
  QByteArray bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int code = errno;
      ::close(fd);
      throw EInOutError(code, "Read error on file \"" + native.toStdString() + "\". " + std::strerror(code));
    }
    bytes.append(buffer, n);
  }
  ::close(fd);
  return bytes;
}

}  // namespace svx

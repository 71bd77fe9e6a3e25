#include "RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Errors.h"

namespace svx {

std::optional<QByteArray> ReadWholeFile(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  // Without blocking on a FIFO that has no writer.
  const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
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

#include "RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "Errors.h"

namespace svx {

std::optional<QByteArray> ReadWholeFile(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  const int fd = OpenRegularFile(native.toStdString(), O_RDONLY);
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
      throw EInOutError(code, "Read error on file \"" + native.toStdString() + "\". " + IoReasonText(code));
    }
    bytes.append(buffer, n);
  }
  ::close(fd);
  return bytes;
}

}  // namespace svx

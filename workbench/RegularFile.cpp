/*
 * Reads a file whole through a descriptor from OpenRegularFile, in 64 KiB chunks. A failed open
 * gives nullopt or is turned into EInOutError. That is the same error a failed read gives.
 */
#include "RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <unistd.h>

#include "Errors.h"

namespace svx {

namespace {

[[noreturn]] void ReadFailed(int code, const QByteArray& native) {
  throw EInOutError(code, "Read error on file \"" + native.toStdString() + "\". " + IoReasonText(code));
}

// The whole file; nullopt, or a throw where `openFails`, when it cannot be opened.
std::optional<QByteArray> Read(const QString& path, bool openFails) {
  const QByteArray native = QFile::encodeName(path);
  const std::string name = native.toStdString();  // freed only after errno is read
  const int fd = OpenRegularFile(name, O_RDONLY);
  // errno is read right after the failed open, before anything else can change it.
  if (fd < 0 && openFails) ReadFailed(errno, native);
  if (fd < 0) return std::nullopt;
  QByteArray bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      // A read interrupted by a signal is retried, not taken as a failure.
      if (errno == EINTR) continue;
      // The code is saved before close, which may itself set errno.
      const int code = errno;
      ::close(fd);
      ReadFailed(code, native);
    }
    bytes.append(buffer, n);
  }
  ::close(fd);
  return bytes;
}

}  // namespace

std::optional<QByteArray> ReadWholeFile(const QString& path) { return Read(path, false); }

// Read throws rather than return nullopt when openFails is true, so the optional always holds a
// value here.
QByteArray ReadWholeFileOrFail(const QString& path) { return *Read(path, true); }

}  // namespace svx

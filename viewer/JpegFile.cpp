/*
 * Decodes one JPEG file into a QImage, or returns an error message that names the quoted path.
 * ReadJpegFile checks that the name is a regular file and opens it without blocking. It checks the
 * open descriptor again, then restores blocking reads and passes ownership to a QFile. Only data
 * that begins with the JPEG signature reaches a JPEG-only QImageReader, which can scale the
 * picture down into a given size.
 */
#include "JpegFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fotoview {

namespace {

// Native separators show the path as the platform writes it.
QString Quoted(const QString& path) { return "'" + QDir::toNativeSeparators(path) + "'"; }

// Start of image followed by the first marker: every JPEG stream begins so.
bool HasJpegSignature(QFile& file) {
  const QByteArray head = file.peek(3);
  return head.size() == 3 && static_cast<unsigned char>(head[0]) == 0xFF &&
         static_cast<unsigned char>(head[1]) == 0xD8 && static_cast<unsigned char>(head[2]) == 0xFF;
}

// Qt refuses to decode pictures whose pixels would exceed its allocation limit.
bool BeyondAllocationLimit(QSize size) {
  // The allocation limit is in megabytes, and 0 turns it off. At 4 bytes a pixel, a limit of 256
  // gives 268435456 bytes, so a 10000 x 7000 picture (280000000 bytes) is too large.
  const qint64 limitBytes = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
  return limitBytes > 0 && size.isValid() && qint64(size.width()) * size.height() * 4 > limitBytes;
}

}  // namespace

JpegReadResult ReadJpegFile(const QString& path, QSize fitInto) {
  JpegReadResult result;
  if (!QFileInfo(path).isFile()) {
    result.Error = "Cannot open file " + Quoted(path) + ".";
    return result;
  }
  // Without waiting in open(): the name may have become a FIFO since the test above.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    result.Error = "Cannot open file " + Quoted(path) + " (" + QString::fromLocal8Bit(std::strerror(errno)) + ").";
    return result;
  }
  struct stat st {};
  // fstat on the descriptor sees the file actually opened, not the name tested before.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    result.Error = "Cannot open file " + Quoted(path) + ".";
    return result;
  }
  // A regular file is read as any other, waiting for its disk.
  if (const int status = ::fcntl(fd, F_GETFL); status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    const int code = errno;
    ::close(fd);
    result.Error = "Cannot open file " + Quoted(path) + " (" + QString::fromLocal8Bit(std::strerror(code)) + ").";
    return result;
  }
  QFile file;
  // With AutoCloseHandle the QFile owns fd, so the later returns need no close.
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    result.Error = "Cannot open file " + Quoted(path) + " (" + file.errorString() + ").";
    return result;
  }
  if (!HasJpegSignature(file)) {
    result.Error = "File " + Quoted(path) + " is not a JPEG picture.";
    return result;
  }
  QImageReader reader(&file, "jpeg");
  // Without detection, a file with the signature but other contents fails rather than decoding as
  // another format.
  reader.setAutoDetectImageFormat(false);
  const QSize size = reader.size();
  if (fitInto.isValid() && size.isValid() &&
      (size.width() > fitInto.width() || size.height() > fitInto.height())) {
    reader.setScaledSize(size.scaled(fitInto, Qt::KeepAspectRatio));
  }
  QImage picture;
  if (!reader.read(&picture)) {
    // Only a full-size read reports the picture as too large; a read scaled into fitInto gets the
    // general message.
    if (!fitInto.isValid() && BeyondAllocationLimit(size)) {
      result.Error = QString("The picture in %1 is too large to show (%2 x %3 pixels).")
                         .arg(Quoted(path))
                         .arg(size.width())
                         .arg(size.height());
    } else {
      result.Error = "File " + Quoted(path) + " is not a valid JPEG picture.";
    }
    return result;
  }
  result.Picture = std::move(picture);
  return result;
}

}  // namespace fotoview

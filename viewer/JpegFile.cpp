#include "JpegFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace fotoview {

namespace {

QString Quoted(const QString& path) { return "'" + QDir::toNativeSeparators(path) + "'"; }

// Start of image followed by the first marker: every JPEG stream begins so.
bool HasJpegSignature(QFile& file) {
  const QByteArray head = file.peek(3);
  return head.size() == 3 && static_cast<unsigned char>(head[0]) == 0xFF &&
         static_cast<unsigned char>(head[1]) == 0xD8 && static_cast<unsigned char>(head[2]) == 0xFF;
}

// Qt refuses to decode pictures whose pixels would exceed its allocation limit.
bool BeyondAllocationLimit(QSize size) {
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
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    result.Error = "Cannot open file " + Quoted(path) + " (" + file.errorString() + ").";
    return result;
  }
  if (!HasJpegSignature(file)) {
    result.Error = "File " + Quoted(path) + " is not a JPEG picture.";
    return result;
  }
  QImageReader reader(&file, "jpeg");
  reader.setAutoDetectImageFormat(false);
  const QSize size = reader.size();
  if (fitInto.isValid() && size.isValid() &&
      (size.width() > fitInto.width() || size.height() > fitInto.height())) {
    reader.setScaledSize(size.scaled(fitInto, Qt::KeepAspectRatio));
  }
  QImage picture;
  if (!reader.read(&picture)) {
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

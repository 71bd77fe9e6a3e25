// Reading a JPEG picture file: only JPEG data is decoded, whatever the file's
// name says, and every failure comes back as a message that names the file.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace fotoview {

struct JpegReadResult {
  QImage Picture;
  QString Error;  // empty on success
  bool Ok() const { return Error.isEmpty(); }
};

// Decodes the picture at full size; when `fitInto` is given, a larger picture
// is reduced to fit into it, keeping its proportions. Anything but a regular file is refused
// before it is opened, so a pipe or a device never blocks the viewer.
JpegReadResult ReadJpegFile(const QString& path, QSize fitInto = {});

}  // namespace fotoview

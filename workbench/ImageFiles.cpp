#include "ImageFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QPixmap>
#include <QProcess>
#include <QWidget>

#include <stdexcept>

#include "MDIFrame.h"
#include "WholeFile.h"

namespace svx {

namespace {

constexpr int kJpegQuality = 80;

ProgramLauncher* installed = nullptr;

[[noreturn]] void CannotCreate(const QString& fileName, const QString& reason) {
  const QString text = QStringLiteral("Cannot create file '%1' (%2).").arg(QDir::toNativeSeparators(fileName), reason);
  throw std::runtime_error(text.toLocal8Bit().toStdString());
}

}  // namespace

QImage FormImage(QWidget& form) {
  // A minimised child shows no client area, and grabbing its hidden form
  // would squeeze it through the minimised window's layout.
  if (!form.isVisible()) return {};
  // Three colour components whatever the form shows: a grey window is no
  // grey-scale picture.
  return form.grab().toImage().convertToFormat(QImage::Format_RGB888);
}

void SaveJpegPicture(const QImage& picture, const QString& fileName) {
  QBuffer jpeg;
  jpeg.open(QIODevice::WriteOnly);
  // Qt's JPEG writer is baseline (not progressive) unless asked otherwise.
  QImageWriter writer(&jpeg, "jpeg");
  writer.setQuality(kJpegQuality);
  if (!writer.write(picture)) CannotCreate(fileName, writer.errorString());
  if (const int code = WriteWholeFile(fileName, jpeg.data()); code != 0) CannotCreate(fileName, SystemErrorText(code));
}

bool IsJpgFileName(const QString& fileName) {
  return ExtractFileExt(fileName).toUpper().left(4) == QLatin1String(".JPG");
}

QString ViewerProgram(const QString& programFolder) {
  const QFileInfo viewer(QDir(programFolder).filePath(kViewerProgramName));
  return viewer.isFile() && viewer.isExecutable() ? viewer.absoluteFilePath() : QString();
}

ProgramLauncher& ProgramLauncher::Current() {
  static QtProgramLauncher qtLauncher;
  return installed != nullptr ? *installed : qtLauncher;
}

void ProgramLauncher::Install(ProgramLauncher* launcher) { installed = launcher; }

void QtProgramLauncher::StartDetached(const QString& program, const QStringList& arguments) {
  // Whether it started is not asked: the viewer and the workbench share
  // nothing but the picture.
  QProcess::startDetached(program, arguments);
}

bool StartViewer(const QString& programFolder, const QString& pictureFile) {
  const QFileInfo picture(pictureFile);
  if (!picture.isFile() || !IsJpgFileName(pictureFile)) return false;
  const QString viewer = ViewerProgram(programFolder);
  if (viewer.isEmpty()) return false;
  ProgramLauncher::Current().StartDetached(viewer, {picture.absoluteFilePath(), QStringLiteral("jpg")});
  return true;
}

}  // namespace svx

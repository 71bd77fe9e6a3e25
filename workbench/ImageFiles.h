// Save as Image and Load Image: the picture of a window written as a JPEG
// file, and the picture viewer Fotoview of the program's folder started on one.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

class QWidget;

namespace svx {

// The viewer's program file in the program's folder.
inline const QString kViewerProgramName = QStringLiteral("Fotoview");

// The class library's form image: the form's client area as it is drawn, in
// RGB colour; empty while the form is hidden (its child window minimised).
QImage FormImage(QWidget& form);

// Writes `picture` as a baseline colour JPEG of quality 80, whole or not at
// all: when anything fails, a file of that name stays as it was. A failure
// throws std::runtime_error with a message naming the file.
void SaveJpegPicture(const QImage& picture, const QString& fileName);

// Load Image's test of a name: its extension, upper-cased and cut to four
// characters, is ".JPG" (so ".jpg" and ".JPGX" pass and ".jpeg" does not).
bool IsJpgFileName(const QString& fileName);

// The viewer of the program's folder as an absolute path; empty unless it is
// a regular file that may be executed.
QString ViewerProgram(const QString& programFolder);

// Starts another program without waiting for it. Every program the workbench
// starts goes through the installed launcher, so that tests can record it.
class ProgramLauncher {
 public:
  virtual ~ProgramLauncher() = default;
  // No shell and no quoting: each argument reaches the program as it stands.
  virtual void StartDetached(const QString& program, const QStringList& arguments) = 0;

  // The installed launcher (the Qt one unless a test installed another).
  static ProgramLauncher& Current();
  // Installs `launcher`; nullptr goes back to the Qt one.
  static void Install(ProgramLauncher* launcher);
};

class QtProgramLauncher : public ProgramLauncher {
 public:
  void StartDetached(const QString& program, const QStringList& arguments) override;
};

// Load Image after its dialog: starts the viewer of the program's folder with
// the picture's absolute path and the mode word "jpg", when the picture is a
// regular file with a JPG name and the viewer is there. Otherwise nothing
// happens. True when the viewer was started.
bool StartViewer(const QString& programFolder, const QString& pictureFile);

}  // namespace svx

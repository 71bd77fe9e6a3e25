// Fotoview's one window: shows one JPEG picture, named on the command line or
// chosen through File > Open.
#pragma once

#include <QImage>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include "ViewerBoxes.h"

class QAction;
class QScrollArea;

namespace fotoview {

// The program's name: the caption of its error box.
inline const QString kProgramName = QStringLiteral("Fotoview");

// Pictures up to this size set the window's client area; larger ones scroll.
constexpr int kFitWidth = 800;
constexpr int kFitHeight = 600;

// What the viewer's arguments ask for (the program's own name not among them).
struct CommandLine {
  QString FileName;       // argument 1 without one pair of surrounding quotes
  bool JpgMode = false;   // argument 2 is "jpg" in any case
};
CommandLine ParseCommandLine(const QStringList& arguments);

// The picture control: draws its copy of the picture from its top-left corner
// and is exactly as large as the picture.
class PictureBox : public QWidget {
 public:
  explicit PictureBox(QWidget* parent = nullptr);
  void SetPicture(const QImage& picture);
  const QImage& picture() const { return picture_; }
  QSize sizeHint() const override { return picture_.size(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
};

class TFormJpegImage : public QMainWindow {
  Q_OBJECT

 public:
  // `arguments`: the command line after the program's name; `programFolder`:
  // the viewer's own folder, where a relative picture name is looked for.
  TFormJpegImage(ViewerBoxes& boxes, QStringList arguments, QString programFolder, QWidget* parent = nullptr);

  void FormCreate();
  // Shows the command line's picture; runs once, when the window is first
  // shown, since a window opened behind another one may never be activated.
  void FormActivate();
  void MenuOpenClick();
  void MenuExitClick();
  void MenuHelpClick();

  // Decodes `path` and, only when that succeeds, shows the picture with `name`
  // in the caption; otherwise shows the error box and keeps what was shown.
  bool ShowPictureFile(const QString& name, const QString& path);

  const QImage& picture() const { return Picture; }
  bool loaded() const { return Loaded; }
  bool cmdLineMode() const { return CmdLineMode; }
  QScrollArea* clientArea() const { return ClientArea; }
  PictureBox* imageJpg() const { return ImageJPG; }
  // The last request made of the open dialog.
  const OpenDialogRequest& openPictureDialog() const { return OpenPictureDialog; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ApplySizeRule(QSize picture);
  void SetClientSize(QSize client);

  ViewerBoxes& boxes_;
  const QStringList arguments_;
  const QString programFolder_;
  // Where the open dialog starts: the folder of the last chosen picture, as
  // the dialog leaves it.
  QString dialogFolder_;
  bool shownOnce_ = false;

  QImage Picture;
  bool Loaded = false;
  bool CmdLineMode = false;

  QScrollArea* ClientArea = nullptr;
  PictureBox* ImageJPG = nullptr;
  QAction* MenuOpen = nullptr;
  QAction* MenuExit = nullptr;
  QAction* MenuHelp = nullptr;
  OpenDialogRequest OpenPictureDialog;
};

}  // namespace fotoview
